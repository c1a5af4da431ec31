#include "tools/QuickFX.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

std::uint64_t TQuickRandom::Next()
{
    // A 64-bit counter scrambled by two multiply-xorshift rounds: every seed gives a full-period,
    // well-mixed stream, and one step costs a few multiplications.
    std::uint64_t Z = (FState += 0x9E3779B97F4A7C15u);
    Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9u;
    Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBu;
    return Z ^ (Z >> 31);
}

std::int64_t TQuickRandom::Random(std::int64_t N)
{
    if (N <= 0)
        return 0;
    return std::int64_t((unsigned __int128)Next() * std::uint64_t(N) >> 64);
}

TQuickRandom &ThreadRandom()
{
    thread_local TQuickRandom Generator = [] {
        std::random_device Device;
        return TQuickRandom(std::uint64_t(Device()) << 32 | Device());
    }();
    return Generator;
}

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.14159274f;

void RequireSameSize(const TQuickRGB &Src, const TQuickRGB &Dst, const char *Effect)
{
    if (Src.Width() != Dst.Width() || Src.Height() != Dst.Height())
        throw std::invalid_argument(std::string(Effect) + ": the two bitmaps differ in size");
}

void CopyPixels(const TQuickRGB &Src, TQuickRGB &Dst)
{
    if (&Src != &Dst && Src.ImageSize() > 0)
        std::memcpy(Dst.Bits(), Src.Bits(), std::size_t(Src.ImageSize()));
}

// One direction of a bilinear sample: the two neighbouring columns (or rows) and their weights.
struct TSampleAxis
{
    int I0;
    int I1;
    float W0;
    float W1;
};

TSampleAxis SampleAxis(float F, int Size)
{
    const std::int64_t I = std::int64_t(F);
    TSampleAxis A;
    if (F >= 0) {
        A.W1 = F - float(I);
        A.W0 = 1 - A.W1;
    } else {
        A.W0 = float(I) - F;
        A.W1 = 1 - A.W0;
    }
    // Points outside the picture wrap round into it; the neighbour past the last column or row
    // is the first one.
    const std::int64_t Wrapped = I < 0 ? Size - 1 - (-I) % Size : I > Size - 1 ? I % Size : I;
    A.I0 = int(Wrapped);
    A.I1 = Wrapped + 1 < Size ? A.I0 + 1 : 0;
    return A;
}

// Writes the bilinear sample of Src at (Fx, Fy) to Out. A point that is not a number, or lies so
// far out that it has no integer position, has no source and gives black.
void Sample(const TQuickRGB &Src, float Fx, float Fy, std::uint8_t *Out)
{
    constexpr float kLimit = 0x1p62f;
    if (!(std::fabs(Fx) < kLimit && std::fabs(Fy) < kLimit)) {
        Out[0] = Out[1] = Out[2] = 0;
        return;
    }
    const TSampleAxis Col = SampleAxis(Fx, Src.Width());
    const TSampleAxis Row = SampleAxis(Fy, Src.Height());
    const std::uint8_t *R0 = Src.Row(Row.I0);
    const std::uint8_t *R1 = Src.Row(Row.I1);
    const int C0 = 3 * Col.I0;
    const int C1 = 3 * Col.I1;
    const float W00 = Col.W0 * Row.W0, W10 = Col.W1 * Row.W0, W01 = Col.W0 * Row.W1, W11 = Col.W1 * Row.W1;
    for (int C = 0; C < 3; ++C) {
        const float Sum = W00 * R0[C0 + C] + W10 * R0[C1 + C] + W01 * R1[C0 + C] + W11 * R1[C1 + C];
        Out[C] = std::uint8_t(ClampByte(int(std::nearbyint(Sum))));
    }
}

// A double too large for a single becomes an infinity of its sign, as the hardware rounds it.
float ToSingle(double Value)
{
    if (std::fabs(Value) > std::numeric_limits<float>::max() && std::isfinite(Value))
        return Value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return float(Value);
}

bool Stopped(const TQuickStop &Stop, int Row, int Rows)
{
    return Stop && Stop(Row, Rows);
}

std::uint8_t EmbossMix(std::uint8_t P, std::uint8_t Q)
{
    return std::uint8_t((P + 255 - Q) >> 1);
}

// The sample of a mosaic block: the middle rounded up, kept inside the block (a block one pixel
// across samples itself, not its neighbour) and inside the picture.
std::int64_t MosaicSample(std::int64_t Start, int BlockSize, int Size)
{
    const std::int64_t Offset = std::min<std::int64_t>(BlockSize / 2 + BlockSize % 2, BlockSize - 1);
    return std::min<std::int64_t>(Start + Offset, Size - 1);
}

} // namespace

void ColorNoise(TQuickBMP &Bmp, int Amount, TQuickRandom &Random)
{
    if (Amount <= 1)
        return;
    const int Half = Amount / 2;
    const int Bytes = 3 * Bmp.Width();
    for (int Y = 0; Y < Bmp.Height(); ++Y) {
        std::uint8_t *P = Bmp.Row(Y);
        for (int I = 0; I < Bytes; ++I)
            P[I] = std::uint8_t(ClampByte(P[I] + (int(Random.Random(Amount)) - Half)));
    }
}

void MonoNoise(TQuickBMP &Bmp, int Amount, TQuickRandom &Random)
{
    if (Amount <= 1)
        return;
    const int Half = Amount / 2;
    for (int Y = 0; Y < Bmp.Height(); ++Y) {
        std::uint8_t *P = Bmp.Row(Y);
        for (int X = 0; X < Bmp.Width(); ++X, P += 3) {
            const int D = int(Random.Random(Amount)) - Half;
            for (int C = 0; C < 3; ++C)
                P[C] = std::uint8_t(ClampByte(P[C] + D));
        }
    }
}

void Spray(const TQuickBMP &Src, TQuickBMP &Dst, int Radius, TQuickRandom &Random)
{
    RequireSameSize(Src, Dst, "Spray");
    if (Radius <= 1) {
        CopyPixels(Src, Dst);
        return;
    }
    const std::int64_t MaxX = Src.Width() - 1, MaxY = Src.Height() - 1;
    for (int Y = 0; Y < Dst.Height(); ++Y) {
        std::uint8_t *Out = Dst.Row(Y);
        for (int X = 0; X < Dst.Width(); ++X, Out += 3) {
            const std::int64_t C = Random.Random(Radius);
            const std::int64_t Sx = std::clamp<std::int64_t>(X + C - Random.Random(2 * C), 0, MaxX);
            const std::int64_t Sy = std::clamp<std::int64_t>(Y + C - Random.Random(2 * C), 0, MaxY);
            std::memcpy(Out, Src.Row(int(Sy)) + 3 * Sx, 3);
        }
    }
}

void Emboss(TQuickBMP &Bmp, const TQuickStop &Stop)
{
    const int W = Bmp.Width(), H = Bmp.Height();
    if (W == 0 || H == 0)
        return;
    // The two bottom rows share one partner, the second pixel of the bottom row, kept before that
    // row changes; a picture one pixel wide has no second pixel and takes its first.
    const std::uint8_t *Corner = Bmp.Row(H - 1) + 3 * std::min(1, W - 1);
    const std::array<std::uint8_t, 3> Bottom = {Corner[0], Corner[1], Corner[2]};
    const int Bytes = 3 * W;
    // Partners lie in the row below, which is still unchanged when a row is worked.
    const int Diagonal = 3 * std::max(0, W - 2);
    for (int Y = 0; Y < H; ++Y) {
        if (Stopped(Stop, Y, H))
            return;
        std::uint8_t *P = Bmp.Row(Y);
        if (Y < H - 2) {
            const std::uint8_t *Next = Bmp.Row(Y + 1);
            for (int I = 0; I < Diagonal; ++I)
                P[I] = EmbossMix(P[I], Next[I + 3]);
            const std::uint8_t *Last = Next + 3 * (W - 1);
            for (int I = Diagonal; I < Bytes; ++I)
                P[I] = EmbossMix(P[I], Last[I % 3]);
        } else {
            for (int I = 0; I < Bytes; ++I)
                P[I] = EmbossMix(P[I], Bottom[std::size_t(I % 3)]);
        }
    }
}

void Mosaic(TQuickBMP &Bmp, int XSize, int YSize)
{
    if (XSize <= 0 || YSize <= 0)
        return;
    const int W = Bmp.Width(), H = Bmp.Height();
    for (std::int64_t By = 0; By < H; By += YSize) {
        const int Rows = int(std::min<std::int64_t>(YSize, H - By));
        const std::uint8_t *SampleRow = Bmp.Row(int(MosaicSample(By, YSize, H)));
        for (std::int64_t Bx = 0; Bx < W; Bx += XSize) {
            const int Cols = int(std::min<std::int64_t>(XSize, W - Bx));
            std::array<std::uint8_t, 3> Color;
            std::memcpy(Color.data(), SampleRow + 3 * MosaicSample(Bx, XSize, W), 3);
            std::uint8_t *First = Bmp.Row(int(By)) + 3 * Bx;
            for (int X = 0; X < Cols; ++X)
                std::memcpy(First + 3 * X, Color.data(), 3);
            for (int Y = 1; Y < Rows; ++Y)
                std::memcpy(Bmp.Row(int(By) + Y) + 3 * Bx, First, std::size_t(Cols) * 3);
        }
    }
}

void Fisheye(const TQuickBMP &Src, TQuickBMP &Dst, double Amount, const TQuickStop &Stop)
{
    RequireSameSize(Src, Dst, "Fisheye");
    if (Src.Width() == 0 || Src.Height() == 0)
        return;
    const float Cx = Src.Width() * 0.5f, Cy = Src.Height() * 0.5f;
    const float F = ToSingle(Amount * Dst.Width());
    for (int Y = 0; Y < Dst.Height(); ++Y) {
        if (Stopped(Stop, Y, Dst.Height()))
            return;
        std::uint8_t *Out = Dst.Row(Y);
        const float Dy = float(Y) - Cy;
        for (int X = 0; X < Dst.Width(); ++X, Out += 3) {
            const float Dx = float(X) - Cx;
            const float R = std::sqrt(Dx * Dx + Dy * Dy);
            if (R == 0) {
                Sample(Src, Cx, Cy, Out);
            } else if (F >= 0 && R >= F) {
                // The lens draws the whole plane inside radius F; at F it would reach infinity
                // and past it turn back, so these points show nothing.
                Out[0] = Out[1] = Out[2] = 0;
            } else {
                // (1 / (1 - r / F) - 1) x F / 2, written so that a lens too large for a single
                // magnifies twice, as its limit does, instead of giving infinity times zero.
                const float Q = R * 0.5f / (1 - R / F);
                Sample(Src, Cx + Dx * Q / R, Cy + Dy * Q / R, Out);
            }
        }
    }
}

void Swirl(const TQuickBMP &Src, TQuickBMP &Dst, int Amount, const TQuickStop &Stop)
{
    RequireSameSize(Src, Dst, "Swirl");
    const float Cx = (Src.Width() - 1) * 0.5f, Cy = (Src.Height() - 1) * 0.5f;
    for (int Y = 0; Y < Src.Height(); ++Y) {
        if (Stopped(Stop, Y, Src.Height()))
            return;
        std::uint8_t *Out = Dst.Row(Y);
        const float Dy = float(Y) - Cy;
        for (int X = 0; X < Src.Width(); ++X, Out += 3) {
            const float Dx = float(X) - Cx;
            const float R = std::sqrt(Dx * Dx + Dy * Dy);
            if (R == 0) {
                Sample(Src, Cx, Cy, Out);
                continue;
            }
            // An amount of 0 would twist infinitely fast; it is taken as no twist at all.
            const float Twist = Amount == 0 ? 0.0f : R / float(Amount);
            // The source lies at angle PolarAngle(dx, dy) + B at distance r; turning (dx, dy) by B
            // gives it without the arc tangent, and with one sine and cosine a pixel.
            const float B = kHalfPi - Twist;
            const float CosB = std::cos(B), SinB = std::sin(B);
            Sample(Src, Cx + Dx * CosB - Dy * SinB, Cy + Dy * CosB + Dx * SinB, Out);
        }
    }
}

float PolarAngle(float X, float Y)
{
    if (X == 0)
        return Y > 0 ? kHalfPi : -kHalfPi;
    const float Angle = std::atan(Y / X);
    return X < 0 ? Angle + kPi : Angle;
}
