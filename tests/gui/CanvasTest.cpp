#include "TestPictures.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/gui/PGCanvas.h"

#include <gtest/gtest.h>

namespace {

constexpr TColor kRed = RGB(255, 0, 0);
constexpr TColor kGreen = RGB(0, 255, 0);

std::string PixelsNotAsExpected(TPixelGraphic &Graphic, const QRect &Painted, int PaintedValue,
                                const std::function<int(int, int)> &Before)
{
    for (int Y = 0; Y < Graphic.GetHeight(); ++Y)
        for (int X = 0; X < Graphic.GetWidth(); ++X) {
            const int Want = Painted.contains(X, Y) ? PaintedValue : Before(X, Y);
            if (Graphic.GetPixel(X, Y) != Want)
                return "at (" + std::to_string(X) + ", " + std::to_string(Y) + "): got " +
                       std::to_string(Graphic.GetPixel(X, Y)) + ", want " + std::to_string(Want);
        }
    return {};
}

TEST(CanvasTest, PaintsA24BitPictureInPlaceRightSideUp)
{
    const TDepthCase &Case = kDepthCases[3];
    auto Graphic = MakeTestPicture(Case, 6, 5);
    int Changes = 0;
    Graphic->SetOnPixelGraphicChange([&](TPixelGraphic *) { ++Changes; });
    const std::uint8_t *Bits = Graphic->GetBits();
    {
        TPGCanvas Canvas(*Graphic);
        Canvas.Painter().fillRect(QRect(1, 0, 2, 2), QColor(255, 0, 0));
        Canvas.Painter().setPen(QColor(255, 0, 0));
        Canvas.Painter().drawLine(0, 4, 5, 4); // the bottom row
        EXPECT_EQ(Changes, 0);
    }
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Graphic->GetBits(), Bits);
    const auto Before = [&](int X, int Y) { return TestPixelValue(Case, X, Y); };
    // Row 4 is the line, so treat it as painted too.
    for (int X = 0; X < 6; ++X)
        EXPECT_EQ(Graphic->GetPixel(X, 4), int(kRed)) << X;
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 6; ++X)
            EXPECT_EQ(Graphic->GetPixel(X, Y), QRect(1, 0, 2, 2).contains(X, Y) ? int(kRed) : Before(X, Y))
                << "at (" << X << ", " << Y << ")";
}

struct TPalettedCase
{
    const char *Name;
    TPGBitCount BitCount;
};

class PalettedCanvasTest : public testing::TestWithParam<TPalettedCase>
{
};

TEST_P(PalettedCanvasTest, WritesPaintedPixelsBackThroughThePalette)
{
    // Entries 0 and 2 are both black: untouched pixels must keep their own index.
    const std::vector<TColor> Palette = {RGB(0, 0, 0), kGreen, RGB(0, 0, 0), kRed};
    const bool OneBit = GetParam().BitCount == pgbc1;
    const int Count = OneBit ? 2 : 4;
    TPixelGraphic Graphic;
    Graphic.SetSize(9, 4, GetParam().BitCount);
    Graphic.SetPaletteCount(Count);
    for (int I = 0; I < Count; ++I)
        Graphic.SetPaletteEntry(I, Palette[I]);
    const auto Before = [&](int X, int Y) { return OneBit ? 0 : (X + Y) % 3 == 1 ? 2 : 0; };
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 9; ++X)
            Graphic.SetPixel(X, Y, Before(X, Y));
    int Changes = 0;
    Graphic.SetOnPixelGraphicChange([&](TPixelGraphic *) { ++Changes; });

    const QRect Painted(3, 0, 4, 2);
    {
        TPGCanvas Canvas(Graphic);
        // Near red and near green: matched to the nearest entry.
        Canvas.Painter().fillRect(Painted, OneBit ? QColor(10, 240, 5) : QColor(250, 4, 3));
    }
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(PixelsNotAsExpected(Graphic, Painted, OneBit ? 1 : 3, Before), "");
}

INSTANTIATE_TEST_SUITE_P(Depths, PalettedCanvasTest,
                         testing::Values(TPalettedCase{"1bit", pgbc1}, TPalettedCase{"4bit", pgbc4},
                                         TPalettedCase{"8bit", pgbc8}),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST(CanvasTest, SecondCanvasOnAPictureReleasesTheFirst)
{
    auto Graphic = MakeTestPicture(kDepthCases[3], 4, 4);
    TPGCanvas First(*Graphic);
    First.Painter().fillRect(QRect(0, 0, 1, 1), QColor(255, 0, 0));
    TPGCanvas Second(*Graphic);
    Second.Painter().fillRect(QRect(3, 3, 1, 1), QColor(0, 255, 0));
    EXPECT_FALSE(First.HandleAllocated());
    Second.Release();
    EXPECT_EQ(Graphic->GetPixel(0, 0), int(kRed));
    EXPECT_EQ(Graphic->GetPixel(3, 3), int(kGreen));
    EXPECT_EQ(Graphic->GetPixel(1, 0), TestPixelValue(kDepthCases[3], 1, 0));
}

TEST(CanvasTest, RefusesPicturesItCannotPaint)
{
    TPixelGraphic Empty;
    TPGCanvas OnEmpty(Empty);
    EXPECT_THROW(OnEmpty.Painter(), EPixelGraphic);

    TPixelGraphic NoPalette;
    NoPalette.SetSize(4, 4, pgbc8);
    TPGCanvas OnNoPalette(NoPalette);
    EXPECT_THROW(OnNoPalette.Painter(), EPGNoPalette);
}

} // namespace
