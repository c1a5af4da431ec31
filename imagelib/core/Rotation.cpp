// Rotation by any angle, with or without bilinear smoothing, in extended precision.
//
// Quarter turns use exact sines and cosines: the library's extended sine of 180 degrees is not
// 0, which would add a row and a column to fitted sizes and shift the picture by a pixel.

#include "PixelGraphic.h"
#include "PixelRows.h"
#include "UpdateBracket.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

using namespace pixelrows;

namespace {

using Ext = long double;

// Floor, ceiling and rounding (halves to even) of values within the int range, without the
// library calls that would dominate the inner loop.
int FloorL(Ext X)
{
    const int t = int(X);
    return Ext(t) > X ? t - 1 : t;
}
int CeilL(Ext X)
{
    const int t = int(X);
    return Ext(t) < X ? t + 1 : t;
}
int RoundL(Ext X)
{
    // Past 2^63 the 64-bit mantissa holds no fraction bits, so the addition itself rounds to the
    // nearest whole number, halves to even.
    constexpr Ext kShift = 0x1p63L;
    return X >= 0 ? int((X + kShift) - kShift) : -int((-X + kShift) - kShift);
}

// The number of clockwise quarter turns when Angle is a whole multiple of 90 degrees, else -1.
int QuarterTurns(Ext Angle)
{
    if (Angle != std::trunc(Angle) || std::fmod(Angle, Ext(90)) != 0)
        return -1;
    const Ext q = std::fmod(Angle / 90, Ext(4));
    return (int(q) + 4) % 4;
}

void SinCos(Ext Angle, Ext &S, Ext &C)
{
    static constexpr int kSin[4] = {0, 1, 0, -1};
    static constexpr int kCos[4] = {1, 0, -1, 0};
    const int q = QuarterTurns(Angle);
    if (q >= 0) {
        S = kSin[q];
        C = kCos[q];
        return;
    }
    const Ext rad = Angle * std::numbers::pi_v<Ext> / 180;
    S = std::sin(rad);
    C = std::cos(rad);
}

struct TRotation
{
    Ext C = 1, S = 0;
    int DestCX = 0, DestCY = 0, SrcCX = 0, SrcCY = 0;
    int ReadX0 = 0, ReadX1 = -1, ReadY0 = 0, ReadY1 = -1; // readable source area, inclusive
    int BoxX0 = 0, BoxX1 = -1;
    bool Smooth = false;
};

// Reads colours of a source or target row as blue, green, red, whatever the depth.
class TColorReader
{
public:
    explicit TColorReader(const TPixelGraphic &G) : FG(G), FTable(ColorTable(G)) {}
    void At(int X, int Y, std::uint8_t *Out) const
    {
        const std::uint8_t *row = FG.GetScanLine(Y);
        if (FG.GetBitCount() == pgbc24) {
            std::memcpy(Out, row + 3 * std::size_t(X), 3);
            return;
        }
        int raw = 0;
        switch (FG.GetBitCount()) {
        case pgbc8:
            raw = row[X];
            break;
        case pgbc4:
            raw = (X & 1) ? (row[X >> 1] & 0x0F) : (row[X >> 1] >> 4);
            break;
        default:
            raw = (row[X >> 3] >> (7 - (X & 7))) & 1;
            break;
        }
        const TColor c = FTable[raw];
        Out[0] = std::uint8_t(GetBValue(c));
        Out[1] = std::uint8_t(GetGValue(c));
        Out[2] = std::uint8_t(GetRValue(c));
    }
    void Row(int Y, int X0, int Count, std::uint8_t *Out) const { ReadRow(FG, FTable, Y, X0, Count, Out); }

private:
    const TPixelGraphic &FG;
    std::array<TColor, 256> FTable;
};

// Computes one target row: colours of the box's columns, and a mask of the pixels written.
// Colors starts as the target's own colours; InPlace tells that it already is the target's row.
void RotateRow(const TRotation &R, const TColorReader &Source, const TColorReader &Target, int Y,
               std::uint8_t *Colors, std::uint8_t *Mask, bool InPlace)
{
    const int n = R.BoxX1 - R.BoxX0 + 1;
    if (!InPlace)
        Target.Row(Y, R.BoxX0, n, Colors);
    std::fill(Mask, Mask + n, std::uint8_t(0));
    const Ext dy = Ext(Y) - R.DestCY;
    auto readable = [&R](int x, int y) {
        return x >= R.ReadX0 && x <= R.ReadX1 && y >= R.ReadY0 && y <= R.ReadY1;
    };
    for (int i = 0; i < n; ++i) {
        const Ext dx = Ext(R.BoxX0 + i) - R.DestCX;
        const Ext sx = dx * R.C + dy * R.S + R.SrcCX;
        const Ext sy = -dx * R.S + dy * R.C + R.SrcCY;
        std::uint8_t *out = Colors + 3 * std::size_t(i);
        if (!R.Smooth) {
            // Far outside, the conversion to int would overflow; those pixels are not readable.
            if (!(sx > R.ReadX0 - 1 && sx < R.ReadX1 + 1 && sy > R.ReadY0 - 1 && sy < R.ReadY1 + 1))
                continue;
            const int x = RoundL(sx), y = RoundL(sy);
            if (!readable(x, y))
                continue;
            Source.At(x, y, out);
            Mask[i] = 1;
            continue;
        }
        if (!(sx > R.ReadX0 - 1 && sx < R.ReadX1 + 1 && sy > R.ReadY0 - 1 && sy < R.ReadY1 + 1))
            continue;
        const int x0 = FloorL(sx), x1 = CeilL(sx), y0 = FloorL(sy), y1 = CeilL(sy);
        const bool in00 = readable(x0, y0), in01 = readable(x0, y1), in10 = readable(x1, y0),
                   in11 = readable(x1, y1);
        if (!in00 && !in01 && !in10 && !in11)
            continue;
        const Ext wx0 = x0 == x1 ? Ext(0.5) : 1 - (sx - x0);
        const Ext wx1 = x0 == x1 ? Ext(0.5) : 1 - (x1 - sx);
        const Ext wy0 = y0 == y1 ? Ext(0.5) : 1 - (sy - y0);
        const Ext wy1 = y0 == y1 ? Ext(0.5) : 1 - (y1 - sy);
        std::uint8_t own[3] = {out[0], out[1], out[2]};
        std::uint8_t c00[3], c01[3], c10[3], c11[3];
        auto neighbour = [&](bool in, int x, int y, std::uint8_t *c) {
            if (in)
                Source.At(x, y, c);
            else
                std::memcpy(c, own, 3);
        };
        neighbour(in00, x0, y0, c00);
        neighbour(in01, x0, y1, c01);
        neighbour(in10, x1, y0, c10);
        neighbour(in11, x1, y1, c11);
        for (int k = 0; k < 3; ++k) {
            const Ext sum = wx0 * wy0 * c00[k] + wx0 * wy1 * c01[k] + wx1 * wy0 * c10[k] + wx1 * wy1 * c11[k];
            out[k] = std::uint8_t(std::clamp(RoundL(sum), 0, 255));
        }
        Mask[i] = 1;
    }
}

// Restores a setting on every path.
class TSmoothRotateGuard
{
public:
    TSmoothRotateGuard(TPixelGraphic &G, bool Value) : FG(G), FOld(G.GetSmoothRotate())
    {
        G.SetSmoothRotate(Value);
    }
    ~TSmoothRotateGuard() { FG.SetSmoothRotate(FOld); }
    TSmoothRotateGuard(const TSmoothRotateGuard &) = delete;
    TSmoothRotateGuard &operator=(const TSmoothRotateGuard &) = delete;

private:
    TPixelGraphic &FG;
    bool FOld;
};

} // namespace

void TPixelGraphic::RotateFrom(bool FitSize, const TPixelGraphic &Source, long double Angle)
{
    if (&Source == this) {
        TPixelGraphic copy;
        copy.Assign(this);
        RotateFrom(FitSize, copy, Angle);
        return;
    }
    TPGUpdateBracket update(*this);
    if (!std::isfinite(Angle))
        return;
    const int sw = Source.GetWidth(), sh = Source.GetHeight();
    const int quarter = QuarterTurns(Angle);
    bool unwritten = false;
    if (FitSize) {
        int w, h;
        if (quarter >= 0) {
            w = quarter % 2 ? sh : sw;
            h = quarter % 2 ? sw : sh;
        } else {
            Ext s, c;
            SinCos(Angle, s, c);
            const Ext xs[4] = {0, Ext(sw) * c, -Ext(sh) * s, Ext(sw) * c - Ext(sh) * s};
            const Ext ys[4] = {0, Ext(sw) * s, Ext(sh) * c, Ext(sw) * s + Ext(sh) * c};
            w = CeilL(*std::max_element(xs, xs + 4)) - FloorL(*std::min_element(xs, xs + 4));
            h = CeilL(*std::max_element(ys, ys + 4)) - FloorL(*std::min_element(ys, ys + 4));
        }
        // A quarter turn covers every target pixel; any other angle leaves corners that stay 0, and
        // so do the rows a progress handler stops the turn before.
        unwritten = quarter >= 0 && !FOnProgress;
        if (unwritten)
            SetSize(w, h, FBitCount);
        else
            SetSizeCleared(w, h, FBitCount);
    }
    int destCX = FWidth / 2, destCY = FHeight / 2;
    const int srcCX = sw / 2, srcCY = sh / 2;
    if (quarter >= 0) {
        // Turn about the true centres, (size - 1) / 2 in pixel coordinates, so that a quarter turn
        // moves every pixel onto a pixel; kept only when it lands on whole pixels.
        Ext s, c;
        SinCos(Angle, s, c);
        const Ext ox = srcCX - Ext(sw - 1) / 2, oy = srcCY - Ext(sh - 1) / 2;
        const Ext cx = ox * c - oy * s + Ext(FWidth - 1) / 2;
        const Ext cy = ox * s + oy * c + Ext(FHeight - 1) / 2;
        if (cx == std::trunc(cx) && cy == std::trunc(cy)) {
            destCX = int(cx);
            destCY = int(cy);
        }
    }
    try {
        RotateRectFrom(destCX, destCY, Angle, srcCX, srcCY, 0, 0, sw, sh, Source);
    } catch (...) {
        // A turn that fails part way (a handler that throws, a thread that cannot start) leaves
        // zero rather than memory nobody wrote.
        if (unwritten)
            ZeroPixels();
        throw;
    }
}

void TPixelGraphic::RotateRectFrom(int DestCX, int DestCY, long double Angle, int SrcCX, int SrcCY, int SrcX,
                                   int SrcY, int SrcWidth, int SrcHeight, const TPixelGraphic &Source)
{
    if (GetEmpty() || Source.GetEmpty() || FWidth <= 0 || FHeight <= 0 || !std::isfinite(Angle))
        return;
    if (&Source == this) {
        TPixelGraphic copy;
        copy.Assign(this);
        RotateRectFrom(DestCX, DestCY, Angle, SrcCX, SrcCY, SrcX, SrcY, SrcWidth, SrcHeight, copy);
        return;
    }
    TRotation r;
    SinCos(Angle, r.S, r.C);
    r.DestCX = DestCX;
    r.DestCY = DestCY;
    r.SrcCX = SrcCX;
    r.SrcCY = SrcCY;

    const Ext cornersX[4] = {Ext(SrcX), Ext(SrcX) + SrcWidth, Ext(SrcX), Ext(SrcX) + SrcWidth};
    const Ext cornersY[4] = {Ext(SrcY), Ext(SrcY), Ext(SrcY) + SrcHeight, Ext(SrcY) + SrcHeight};
    Ext minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const Ext x = (cornersX[i] - SrcCX) * r.C - (cornersY[i] - SrcCY) * r.S + DestCX;
        const Ext y = (cornersX[i] - SrcCX) * r.S + (cornersY[i] - SrcCY) * r.C + DestCY;
        minX = i ? std::min(minX, x) : x;
        maxX = i ? std::max(maxX, x) : x;
        minY = i ? std::min(minY, y) : y;
        maxY = i ? std::max(maxY, y) : y;
    }
    // Clip in extended precision first: a box far outside would not fit an int.
    const Ext bx0 = std::max<Ext>(std::floor(minX), 0), bx1 = std::min<Ext>(std::ceil(maxX), FWidth - 1);
    const Ext by0 = std::max<Ext>(std::floor(minY), 0), by1 = std::min<Ext>(std::ceil(maxY), FHeight - 1);
    if (!(bx0 <= bx1))
        return;
    const int boxX0 = int(bx0), boxX1 = int(bx1);
    const int boxY0 = by0 <= by1 ? int(by0) : 0, boxY1 = by0 <= by1 ? int(by1) : -1;
    r.BoxX0 = boxX0;
    r.BoxX1 = boxX1;
    r.ReadX0 = std::max(SrcX, 0);
    r.ReadX1 = int(std::min<std::int64_t>(std::int64_t(SrcX) + SrcWidth - 1, Source.GetWidth() - 1));
    r.ReadY0 = std::max(SrcY, 0);
    r.ReadY1 = int(std::min<std::int64_t>(std::int64_t(SrcY) + SrcHeight - 1, Source.GetHeight() - 1));
    const TSmoothRotateGuard smooth(*this, QuarterTurns(Angle) >= 0 ? false : FSmoothRotate);
    r.Smooth = FSmoothRotate;

    const TColorReader source(Source);
    const TColorReader target(*this);
    TRowStore store(*this);
    ProgressStart();
    if (boxY0 <= boxY1) {
        const int n = boxX1 - boxX0 + 1;
        const int threads = ThreadsFor(std::int64_t(n) * (boxY1 - boxY0 + 1) * (r.Smooth ? 16 : 4));
        if (FBitCount == pgbc24 && !FOnProgress) {
            // Rows are independent and nobody watches: each worker turns its rows in place.
            auto makeWorker = [&]() -> TRowWorker {
                auto mask = std::make_shared<std::vector<std::uint8_t>>(std::size_t(n));
                return [&r, &source, &target, mask](int y, std::uint8_t *row) {
                    RotateRow(r, source, target, y, row, mask->data(), true);
                };
            };
            RunRowsInPlace(boxY0, boxY1, threads, makeWorker,
                           [&](int y) { return GetScanLine(y) + 3 * std::size_t(boxX0); });
        } else {
            auto makeWorker = [&]() -> TRowWorker {
                return [&r, &source, &target, n](int y, std::uint8_t *buffer) {
                    RotateRow(r, source, target, y, buffer, buffer + 3 * std::size_t(n), false);
                };
            };
            RunRows(boxY0, boxY1, 4 * std::size_t(n), threads, makeWorker,
                    [&](int y, const std::uint8_t *buffer) {
                        store.Store(y, boxX0, boxX1, buffer, buffer + 3 * std::size_t(n));
                        return !Progress(y - boxY0, boxY1 - boxY0);
                    });
        }
    }
    ProgressEnd();
    Changed();
}
