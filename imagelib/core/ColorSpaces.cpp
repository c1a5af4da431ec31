// Colour-space conversions of the table filters.

#include "Exceptions.h"
#include "Filters.h"
#include "LangStr.h"

#include <algorithm>
#include <cmath>

double MaxExt(double A, double B, double C)
{
    return std::max(A, std::max(B, C));
}

double MinExt(double A, double B, double C)
{
    return std::min(A, std::min(B, C));
}

namespace {

// The hue shared by HSV and HLS; the tests go in this order so that ties take the first.
double HueOf(double R, double G, double B, double Max, double D)
{
    // D is Max - Min and must not be 0, so callers settle greys first. The offsets 2 and 4 put
    // green at 120 and blue at 240 degrees.
    double H;
    if (R == Max)
        H = (G - B) / D;
    else if (G == Max)
        H = 2 + (B - R) / D;
    else
        H = 4 + (R - G) / D;
    H *= 60;
    // Only the red branch can be negative: R = 1, G = 0, B = 0.5 gives -0.5, so -30 and then 330.
    if (H < 0)
        H += 360;
    return H;
}

// A colour without saturation has no hue, so both inverse conversions insist on UndefinedHue here
// rather than ignore a stray angle.
void CheckUndefinedHue(double H)
{
    if (H != UndefinedHue)
        throw EPGSaturationHue(GetLangStr(40));
}

} // namespace

void RGBToHSV(double R, double G, double B, double &H, double &S, double &V)
{
    const double Max = MaxExt(R, G, B), Min = MinExt(R, G, B);
    V = Max;
    S = Max != 0 ? (Max - Min) / Max : 0;
    H = S == 0 ? UndefinedHue : HueOf(R, G, B, Max, Max - Min);
}

void HSVToRGB(double H, double S, double V, double &R, double &G, double &B)
{
    if (S == 0) {
        CheckUndefinedHue(H);
        R = G = B = V;
        return;
    }
    // Far above one turn the subtraction would take ages (or never end at infinity); the
    // remainder is the same turn.
    if (H >= 720)
        H = std::fmod(H, 360.0);
    while (H >= 360)
        H -= 360;
    H /= 60;
    int I = FloorExt(H);
    const double F = H - I;
    const double P = V * (1 - S), Q = V * (1 - S * F), T = V * (1 - S * (1 - F));
    // A hue below 0 is no hue of ours, but it still names a sector: the one it lies in by turns.
    I = ((I % 6) + 6) % 6;
    switch (I) {
    case 0:
        R = V, G = T, B = P;
        break;
    case 1:
        R = Q, G = V, B = P;
        break;
    case 2:
        R = P, G = V, B = T;
        break;
    case 3:
        R = P, G = Q, B = V;
        break;
    case 4:
        R = T, G = P, B = V;
        break;
    default:
        R = V, G = P, B = Q;
        break;
    }
}

void RGBToHLS(double R, double G, double B, double &H, double &L, double &S)
{
    const double Max = MaxExt(R, G, B), Min = MinExt(R, G, B);
    L = (Max + Min) / 2;
    if (Max == Min) {
        S = 0;
        H = UndefinedHue;
        return;
    }
    const double D = Max - Min;
    // With components in 0..1 neither divisor is 0, since Max + Min reaches 0 or 2 only when both
    // are equal, and that case has returned.
    S = L <= 0.5 ? D / (Max + Min) : D / (2 - Max - Min);
    H = HueOf(R, G, B, Max, D);
}

// One channel along the hue circle: it climbs from M1 to M2 until 60, stays until 180, falls back
// until 240 and rests at M1. Only one turn is corrected, enough for a hue of 0..360 shifted by
// 120.
double HLSValue(double M1, double M2, double Hue)
{
    if (Hue > 360)
        Hue -= 360;
    else if (Hue < 0)
        Hue += 360;
    if (Hue < 60)
        return M1 + (M2 - M1) * Hue / 60;
    if (Hue < 180)
        return M2;
    if (Hue < 240)
        return M1 + (M2 - M1) * (240 - Hue) / 60;
    return M1;
}

void HLSToRGB(double H, double L, double S, double &R, double &G, double &B)
{
    const double M2 = L <= 0.5 ? L * (1 + S) : L + S - L * S;
    // L is the midpoint of M1 and M2. H = 0, L = 0.5, S = 1 gives M2 = 1, M1 = 0 and so pure red.
    const double M1 = 2 * L - M2;
    if (S == 0) {
        CheckUndefinedHue(H);
        R = G = B = L;
        return;
    }
    R = HLSValue(M1, M2, H + 120);
    G = HLSValue(M1, M2, H);
    B = HLSValue(M1, M2, H - 120);
}

void RGBToYCbCr(double R, double G, double B, double &Y, double &Cb, double &Cr)
{
    // The Y weights add up to 1 and those of Cb and Cr to 0, so a grey has both differences at 0;
    // no offset is added to them.
    Y = 0.299 * R + 0.587 * G + 0.114 * B;
    Cb = -0.169 * R - 0.331 * G + 0.5 * B;
    Cr = 0.5 * R - 0.419 * G - 0.081 * B;
}

void YCbCrToRGB(double Y, double Cb, double Cr, double &R, double &G, double &B)
{
    R = Y + 1.403 * Cr;
    G = Y - 0.344 * Cb - 0.714 * Cr;
    B = Y + 1.773 * Cb;
}

void RGBToCMY(std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t &C, std::uint8_t &M,
              std::uint8_t &Y)
{
    C = std::uint8_t(255 - R);
    M = std::uint8_t(255 - G);
    Y = std::uint8_t(255 - B);
}

void CMYToRGB(std::uint8_t C, std::uint8_t M, std::uint8_t Y, std::uint8_t &R, std::uint8_t &G,
              std::uint8_t &B)
{
    R = std::uint8_t(255 - C);
    G = std::uint8_t(255 - M);
    B = std::uint8_t(255 - Y);
}
