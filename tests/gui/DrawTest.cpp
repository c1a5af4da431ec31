/*
 * Draws small test pictures onto a background-filled QImage through a QPainter and compares the
 * result, pixel by pixel, with the colours the depth case calls for. FirstMismatch gives an empty
 * string when a rectangle matches, so a failing check prints what differed. Each painter sits in
 * its own block because painting has to end before the canvas is read. A last test compares buffer
 * addresses to see when the QImage made from a picture uses the picture's own memory.
 */
#include "TestPictures.h"
#include "imagelib/gui/PixelGraphicImage.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Must stay equal to the colour Canvas fills with, or untouched pixels would count as mismatches.
constexpr TColor kBackground = RGB(1, 2, 3);

QImage Canvas(int Width, int Height)
{
    QImage Image(Width, Height, QImage::Format_RGB32);
    Image.fill(QColor(1, 2, 3));
    return Image;
}

class DrawTest : public testing::TestWithParam<TDepthCase>
{
};

TEST_P(DrawTest, NaturalSizeShowsTopRowFirstThroughThePalette)
{
    const TDepthCase &Case = GetParam();
    const auto Graphic = MakeTestPicture(Case);
    QImage Image = Canvas(5, 3);
    {
        QPainter Painter(&Image);
        DrawPixelGraphic(Painter, *Graphic, QRect(0, 0, 5, 3));
    }
    EXPECT_EQ(
        FirstMismatch(Image, QRect(0, 0, 5, 3), [&](int X, int Y) { return ExpectedColor(Case, X, Y); }), "");
}

TEST_P(DrawTest, StretchedIntoARectangleTakesTheNearestPixel)
{
    const TDepthCase &Case = GetParam();
    const auto Graphic = MakeTestPicture(Case);
    // 5 x 3 into 10 x 9 at (2, 1): every source pixel becomes a 2 x 3 block, the rest stays.
    QImage Image = Canvas(14, 12);
    {
        QPainter Painter(&Image);
        DrawPixelGraphic(Painter, *Graphic, QRect(2, 1, 10, 9));
    }
    // The lambda gets coordinates relative to the rectangle: canvas pixel (5, 5) arrives as (3, 4)
    // and maps to source pixel (1, 1).
    EXPECT_EQ(FirstMismatch(Image, QRect(2, 1, 10, 9),
                            [&](int X, int Y) { return ExpectedColor(Case, X / 2, Y / 3); }),
              "");
    EXPECT_EQ(FirstMismatch(Image, QRect(0, 0, 14, 1), [](int, int) { return kBackground; }), "");
    EXPECT_EQ(FirstMismatch(Image, QRect(12, 0, 2, 12), [](int, int) { return kBackground; }), "");
    EXPECT_EQ(FirstMismatch(Image, QRect(0, 10, 14, 2), [](int, int) { return kBackground; }), "");
}

INSTANTIATE_TEST_SUITE_P(Depths, DrawTest, testing::ValuesIn(kDepthCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST(DrawEmptyTest, EmptyPictureDrawsNothing)
{
    TPixelGraphic Graphic;
    QImage Image = Canvas(4, 4);
    {
        QPainter Painter(&Image);
        DrawPixelGraphic(Painter, Graphic, QRect(0, 0, 4, 4));
    }
    EXPECT_EQ(FirstMismatch(Image, Image.rect(), [](int, int) { return kBackground; }), "");
}

TEST(MemoryImageTest, SharesThePicturesMemoryWhereQtCanHoldIt)
{
    for (const TDepthCase &Case : kDepthCases) {
        SCOPED_TRACE(Case.Name);
        const auto Graphic = MakeTestPicture(Case);
        const QImage Image = PixelGraphicMemoryImage(*Graphic);
        const std::uint8_t *Bits = Graphic->GetBits();
        // QImage has no 4-bit format, so that depth cannot share its buffer. constBits is used
        // because bits could detach the image and change the address.
        EXPECT_EQ(Image.constBits() == Bits, Case.BitCount != pgbc4);
    }
}

} // namespace
