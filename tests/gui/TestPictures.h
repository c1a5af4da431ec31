#pragma once
// Small pictures with a known pattern at every depth, and their expected colours.

#include "imagelib/core/PixelGraphic.h"

#include <QImage>

#include <memory>
#include <string>

struct TDepthCase
{
    const char *Name;
    TPGBitCount BitCount;
    int PaletteCount; // short palettes leave indices that take Palette[0]
};

inline constexpr TDepthCase kDepthCases[] = {
    {"1bit", pgbc1, 2},
    {"4bit_short_palette", pgbc4, 12},
    {"8bit_short_palette", pgbc8, 5},
    {"24bit", pgbc24, 0},
};

inline TColor TestPaletteColor(int I)
{
    return RGB(10 * I + 5, 255 - 7 * I, (I * 37) % 256);
}

// Raw value of pixel (X, Y): an index that runs past a short palette, or a colour at 24 bits.
inline int TestPixelValue(const TDepthCase &Case, int X, int Y)
{
    switch (Case.BitCount) {
    case pgbc1:
        return (X + Y) % 2;
    case pgbc4:
        return (X + 3 * Y) % 16;
    case pgbc8:
        return (X + 3 * Y) % 9;
    default:
        return int(RGB(40 * X + 3, 80 * Y + 7, 11 * (X + Y)));
    }
}

inline TColor ExpectedColor(const TDepthCase &Case, int X, int Y)
{
    const int Value = TestPixelValue(Case, X, Y);
    if (Case.BitCount == pgbc24)
        return TColor(Value);
    return TestPaletteColor(Value < Case.PaletteCount ? Value : 0);
}

// A Width x Height picture of the case's pattern (rows differ, so a picture drawn upside down shows).
inline std::unique_ptr<TPixelGraphic> MakeTestPicture(const TDepthCase &Case, int Width = 5, int Height = 3)
{
    auto Graphic = std::make_unique<TPixelGraphic>();
    Graphic->SetSize(Width, Height, Case.BitCount);
    if (Case.BitCount != pgbc24) {
        Graphic->SetPaletteCount(Case.PaletteCount);
        for (int I = 0; I < Case.PaletteCount; ++I)
            Graphic->SetPaletteEntry(I, TestPaletteColor(I));
    }
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            Graphic->SetPixel(X, Y, TestPixelValue(Case, X, Y));
    return Graphic;
}

inline TColor ColorOf(QRgb Rgb)
{
    return RGB(qRed(Rgb), qGreen(Rgb), qBlue(Rgb));
}

// "" when every pixel of Image inside Area equals Expected(x, y) (in picture coordinates of the
// area), else the first difference.
template <typename F> std::string FirstMismatch(const QImage &Image, const QRect &Area, F Expected)
{
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
        for (int X = Area.left(); X <= Area.right(); ++X) {
            const TColor Got = ColorOf(Image.pixel(X, Y));
            const TColor Want = Expected(X - Area.left(), Y - Area.top());
            if (Got != Want) {
                char Text[128];
                std::snprintf(Text, sizeof Text, "at (%d, %d): got %06X, want %06X", X, Y, unsigned(Got),
                              unsigned(Want));
                return Text;
            }
        }
    return {};
}
