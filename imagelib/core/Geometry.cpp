// Mirroring in place and framing with a soft border.

#include "PixelGraphic.h"
#include "PixelRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace pixelrows;

namespace {

// Returns the stored bits, which are a palette index below 24 bits. The leftmost pixel has the
// highest bits of a byte: at 1 bit, X = 10 is byte 1 shifted right by 5; at 4 bits, X = 5 is the
// low half of byte 2.
int RawAt(const std::uint8_t *Row, TPGBitCount Bits, int X)
{
    switch (Bits) {
    case pgbc1:
        return (Row[X >> 3] >> (7 - (X & 7))) & 1;
    case pgbc4:
        return (X & 1) ? (Row[X >> 1] & 0x0F) : (Row[X >> 1] >> 4);
    case pgbc8:
        return Row[X];
    default:
        return Row[3 * X] | (Row[3 * X + 1] << 8) | (Row[3 * X + 2] << 16);
    }
}

// Leaves the neighbours in a shared byte untouched. At 4 bits V must be 0..15, since for an odd X
// it is ORed in unmasked and a larger value would spill into the pixel on its left.
void SetRawAt(std::uint8_t *Row, TPGBitCount Bits, int X, int V)
{
    switch (Bits) {
    case pgbc1: {
        const std::uint8_t bit = std::uint8_t(0x80 >> (X & 7));
        Row[X >> 3] = std::uint8_t(V ? (Row[X >> 3] | bit) : (Row[X >> 3] & ~bit));
        break;
    }
    case pgbc4:
        Row[X >> 1] = std::uint8_t((X & 1) ? ((Row[X >> 1] & 0xF0) | V) : ((Row[X >> 1] & 0x0F) | (V << 4)));
        break;
    case pgbc8:
        Row[X] = std::uint8_t(V);
        break;
    default:
        Row[3 * X] = std::uint8_t(V);
        Row[3 * X + 1] = std::uint8_t(V >> 8);
        Row[3 * X + 2] = std::uint8_t(V >> 16);
        break;
    }
}

void MirrorRow(std::uint8_t *Row, TPGBitCount Bits, int Width)
{
    if (Bits == pgbc8) {
        std::reverse(Row, Row + Width);
        return;
    }
    if (Bits == pgbc24) {
        for (int l = 0, r = Width - 1; l < r; ++l, --r)
            std::swap_ranges(Row + 3 * l, Row + 3 * l + 3, Row + 3 * r);
        return;
    }
    // Pixels that share a byte go one at a time: reversing whole bytes would keep the order inside
    // each byte and, at a width like 10, bring padding bits to the left edge.
    for (int l = 0, r = Width - 1; l < r; ++l, --r) {
        const int a = RawAt(Row, Bits, l);
        SetRawAt(Row, Bits, l, RawAt(Row, Bits, r));
        SetRawAt(Row, Bits, r, a);
    }
}

// Its own inverse, which lets FlipVertical take a column back by swapping it a second time.
void SwapColumn(TPixelGraphic &G, int X, int Y0, int Y1)
{
    const int a = RawAt(G.GetScanLine(Y0), G.GetBitCount(), X);
    SetRawAt(G.GetScanLine(Y0), G.GetBitCount(), X, RawAt(G.GetScanLine(Y1), G.GetBitCount(), X));
    SetRawAt(G.GetScanLine(Y1), G.GetBitCount(), X, a);
}

// The byte range of the columns X0..X1 in a row; columns are whole bytes only in strips whose
// first column starts a byte.
std::pair<std::size_t, std::size_t> ColumnBytes(TPGBitCount Bits, int X0, int X1)
{
    const int bits = BitsPerPixelOf(Bits);
    // The second value is one past the last byte. At 1 bit, columns 64..99 give 64 / 8 = 8 and 99
    // / 8 + 1 = 13, so bytes 8 to 12 are covered.
    return {std::size_t(X0) * bits / 8, (std::size_t(X1) * bits + bits - 1) / 8 + 1};
}

} // namespace

void TPixelGraphic::FlipHorizontal()
{
    if (GetEmpty() || FWidth <= 0 || FHeight <= 0)
        return;
    ProgressStart();
    for (int y = 0; y < FHeight; ++y) {
        MirrorRow(GetScanLine(y), FBitCount, FWidth);
        if (Progress(y, FHeight - 1))
            break;
    }
    ProgressEnd();
    Changed();
}

void TPixelGraphic::FlipVertical()
{
    if (GetEmpty() || FWidth <= 0 || FHeight <= 0)
        return;
    ProgressStart();
    if (!FOnProgress) {
        // Nobody can stop it half way, so whole rows change places.
        std::vector<std::uint8_t> tmp(static_cast<std::size_t>(FRowSize));
        for (int y = 0; y < FHeight / 2; ++y) {
            std::uint8_t *a = GetScanLine(y), *b = GetScanLine(FHeight - 1 - y);
            std::memcpy(tmp.data(), a, tmp.size());
            std::memcpy(a, b, tmp.size());
            std::memcpy(b, tmp.data(), tmp.size());
        }
    } else {
        // Progress and abort go by column. Columns are mirrored a strip at a time, and after an
        // abort the strip's columns beyond the current one are mirrored back.
        constexpr int kStrip = 64;
        bool aborted = false;
        for (int x0 = 0; x0 < FWidth && !aborted; x0 += kStrip) {
            const int x1 = std::min(FWidth, x0 + kStrip) - 1;
            // A strip of 64 columns fills whole bytes at every depth (8, 32, 64 or 192), so the
            // swap does not reach into the next strip.
            const auto [from, to] = ColumnBytes(FBitCount, x0, x1);
            for (int y = 0; y < FHeight / 2; ++y)
                std::swap_ranges(GetScanLine(y) + from, GetScanLine(y) + to,
                                 GetScanLine(FHeight - 1 - y) + from);
            for (int x = x0; x <= x1; ++x) {
                if (Progress(x, FWidth - 1)) {
                    // Columns up to x keep their new order and later strips were not begun, so the
                    // picture ends up mirrored from the left edge through x.
                    for (int undo = x + 1; undo <= x1; ++undo)
                        for (int y = 0; y < FHeight / 2; ++y)
                            SwapColumn(*this, undo, y, FHeight - 1 - y);
                    aborted = true;
                    break;
                }
            }
        }
    }
    ProgressEnd();
    Changed();
}

void TPixelGraphic::AddBorder(bool Ellipse, int BorderWidth, TColor Color, const TPixelGraphic &Source)
{
    // Resizing and writing this picture would destroy the source while it is being read, so a copy
    // takes its place.
    if (&Source == this) {
        TPixelGraphic copy;
        copy.Assign(this);
        AddBorder(Ellipse, BorderWidth, Color, copy);
        return;
    }
    // Every row is written unless a progress handler stops the work; the rows it leaves stay 0.
    const bool unwritten = !FOnProgress;
    if (unwritten)
        SetSize(Source.GetWidth(), Source.GetHeight(), FBitCount);
    else
        SetSizeCleared(Source.GetWidth(), Source.GetHeight(), FBitCount);
    const int w = FWidth, h = FHeight;
    if (GetEmpty() || w <= 0 || h <= 0) {
        Changed();
        return;
    }
    // A border of no width leaves the copy; a width of 1 is a one-pixel frame, like the fade of
    // width 2 whose inner row has weight 0.
    if ((w < 3 || h < 3) && BorderWidth > 0) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                SetPixelColor(x, y, Color);
        Changed();
        return;
    }
    const int cr = GetRValue(Color), cg = GetGValue(Color), cb = GetBValue(Color);
    // Kept at 1 or more because the weights are divided by it. With BorderWidth 5, fade is 4 and
    // rows 0 to 4 get 1024, 768, 512, 256 and 0; with BorderWidth 1, bw is 2 and the weights are
    // 1024 and 0.
    const std::int64_t fade = std::max(BorderWidth - 1, 1);
    const int bw = BorderWidth == 1 ? 2 : BorderWidth;
    // The weight runs from 0 (pixel kept) to 1024 (border colour), and fractions are cut off: 200
    // blended towards 0 at weight 256 gives 200 * 768 / 1024 = 150.
    auto blend = [&](std::uint8_t *p, int weight) {
        p[0] = std::uint8_t((p[0] * (1024 - weight) + cb * weight) / 1024);
        p[1] = std::uint8_t((p[1] * (1024 - weight) + cg * weight) / 1024);
        p[2] = std::uint8_t((p[2] * (1024 - weight) + cr * weight) / 1024);
    };
    using Ext = long double;
    // Both the centre and the half-axes of the ellipse, measured between pixel centres: a width of
    // 5 gives 2. When a border is drawn both are at least 1, as smaller pictures have returned
    // above, so b / a is defined.
    const Ext a = Ext(w - 1) / 2, b = Ext(h - 1) / 2;

    auto rectangleRow = [&](int y, std::uint8_t *row) {
        if (BorderWidth <= 0)
            return;
        for (int x = 0; x < w; ++x) {
            std::uint8_t *p = row + 3 * std::size_t(x);
            // The four tests are independent, so a pixel near a corner is blended once for its row
            // and again for its column.
            if (y < bw)
                blend(p, int(std::int64_t(bw - 1 - y) * 1024 / fade));
            if (y > h - bw)
                blend(p, int(std::int64_t(bw + y - h) * 1024 / fade));
            if (x < bw)
                blend(p, int(std::int64_t(bw - 1 - x) * 1024 / fade));
            if (x > w - bw)
                blend(p, int(std::int64_t(bw + x - w) * 1024 / fade));
        }
    };
    auto ellipseRow = [&](int y, std::uint8_t *row) {
        if (BorderWidth <= 0)
            return;
        const Ext dy = y - b;
        for (int x = 0; x < w; ++x) {
            std::uint8_t *p = row + 3 * std::size_t(x);
            const Ext dx = x - a;
            // (ex, ey) is where the ray from the centre through the pixel meets the ellipse.
            // Straight above or below the centre there is no slope to compute, so the point is the
            // top or bottom end.
            Ext ex = 0, ey = dy < 0 ? -b : b;
            if (dx != 0) {
                const Ext slope = dy / dx;
                ex = (dx < 0 ? -b : b) / std::sqrt((b / a) * (b / a) + slope * slope);
                ey = ex * slope;
            }
            if (std::fabs(dx) > std::fabs(ex) || std::fabs(dy) > std::fabs(ey)) {
                blend(p, 1024);
                continue;
            }
            // Distance to that point, with the squares weighted by b / a and a / b; in a square
            // picture it is the plain distance. With BorderWidth 5, d = 1 gives weight 3 * 1024 /
            // 4 = 768, and a d of 4 or more leaves the pixel alone.
            const Ext d = std::sqrt((dx - ex) * (dx - ex) * b / a + (dy - ey) * (dy - ey) * a / b);
            if (BorderWidth == 1) {
                if (d < 1)
                    blend(p, 1024);
            } else if (d < BorderWidth - 1) {
                blend(p, int(std::floor((BorderWidth - 1 - d) * 1024 / (BorderWidth - 1))));
            }
        }
    };

    const auto table = ColorTable(Source);
    auto makeWorker = [&]() -> TRowWorker {
        return [&](int y, std::uint8_t *row) {
            ReadRow(Source, table, y, 0, w, row);
            if (Ellipse)
                ellipseRow(y, row);
            else
                rectangleRow(y, row);
        };
    };
    try {
        TRowStore store(*this);
        ProgressStart();
        RunRows(0, h - 1, 3 * std::size_t(w), ThreadsFor(std::int64_t(w) * h * (Ellipse ? 8 : 1)), makeWorker,
                [&](int y, const std::uint8_t *row) {
                    store.Store(y, 0, w - 1, row);
                    return !Progress(y, h - 1);
                });
    } catch (...) {
        // Failing part way leaves zero rather than memory nobody wrote.
        if (unwritten)
            ZeroPixels();
        throw;
    }
    ProgressEnd();
    Changed();
}
