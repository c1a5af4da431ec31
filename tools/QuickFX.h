#pragma once
// Pixel effects over fast bitmaps. The in-place ones change the bitmap they are given; the others
// read Src and write Dst, which must be another bitmap of the same size (else std::invalid_argument).

#include "tools/QuickBMP.h"

#include <cstdint>
#include <functional>

// A small seedable generator, so that an effect can be repeated exactly (tests seed it).
class TQuickRandom
{
public:
    explicit TQuickRandom(std::uint64_t Seed) : FState(Seed) {}
    // 0 <= r < N; 0 when N <= 0.
    std::int64_t Random(std::int64_t N);

private:
    std::uint64_t Next();
    std::uint64_t FState;
};

// This thread's generator, seeded once from the system's entropy.
TQuickRandom &ThreadRandom();

// Asked before each row of the long effects with the row and the number of rows; true stops the effect
// there, leaving the bitmap it writes part done.
using TQuickStop = std::function<bool(int Row, int Rows)>;

// Noise amounts and spray radii of 1 or less change nothing.
void ColorNoise(TQuickBMP &Bmp, int Amount, TQuickRandom &Random = ThreadRandom());
void MonoNoise(TQuickBMP &Bmp, int Amount, TQuickRandom &Random = ThreadRandom());
void Spray(const TQuickBMP &Src, TQuickBMP &Dst, int Radius, TQuickRandom &Random = ThreadRandom());
void Emboss(TQuickBMP &Bmp, const TQuickStop &Stop = {});
// Blocks of XSize x YSize in one colour; nothing when either size is 0 or less.
void Mosaic(TQuickBMP &Bmp, int XSize, int YSize);
// Magnifies the centre; Amount x width is the radius that the whole plane is drawn into. Points at
// or past that radius have no source and are black, and so is every point but the centre for an
// amount that is not a number.
void Fisheye(const TQuickBMP &Src, TQuickBMP &Dst, double Amount, const TQuickStop &Stop = {});
// Twists by one radian per Amount pixels from the centre, on top of a quarter turn; Amount 0 gives
// the quarter turn alone.
void Swirl(const TQuickBMP &Src, TQuickBMP &Dst, int Amount, const TQuickStop &Stop = {});
// The angle of (X, Y) in -pi/2 .. 3 pi/2.
float PolarAngle(float X, float Y);
