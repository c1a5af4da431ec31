#pragma once
// Small fast bitmaps for the effects' tests, made pixel by pixel from a function of the position.

#include "imagelib/core/PixelGraphic.h"
#include "tools/QuickBMP.h"

#include <array>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

using TBGR = std::array<int, 3>; // blue, green, red

inline TQuickBMP MakeBmp(int W, int H, const std::function<TBGR(int, int)> &Pixel)
{
    TPixelGraphic G;
    G.SetSize(W, H, pgbc24);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            const TBGR P = Pixel(X, Y);
            for (int C = 0; C < 3; ++C)
                G.GetScanLine(Y)[3 * X + C] = std::uint8_t(P[std::size_t(C)]);
        }
    return TQuickBMP(G);
}

inline TBGR At(const TQuickRGB &Bmp, int X, int Y)
{
    const std::uint8_t *P = Bmp.Row(Y) + 3 * X;
    return {P[0], P[1], P[2]};
}

inline std::string Show(const TBGR &P)
{
    std::ostringstream Out;
    Out << "(" << P[0] << ", " << P[1] << ", " << P[2] << ")";
    return Out.str();
}

// The first pixel where two bitmaps of one size differ, or an empty text.
inline std::string FirstDifference(const TQuickRGB &A, const TQuickRGB &B)
{
    for (int Y = 0; Y < A.Height(); ++Y)
        for (int X = 0; X < A.Width(); ++X)
            if (At(A, X, Y) != At(B, X, Y))
                return "at (" + std::to_string(X) + ", " + std::to_string(Y) + "): " + Show(At(A, X, Y)) +
                       " vs " + Show(At(B, X, Y));
    return {};
}
