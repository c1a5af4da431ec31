/*
 * Checks the memory layout of the 24-bit bitmap used by the quick tools, its conversion from and
 * to TPixelGraphic, its drawing and the two clamp helpers. MakeBmp fills a bitmap from a function
 * of the coordinates and At reads a pixel back in blue, green, red order, so most checks compare a
 * pixel with the value its position should give. Where a TPixelGraphic or a QImage takes part, the
 * expected triple is turned round to red, green, blue.
 */
#include "tests/tools/QuickPictures.h"

#include "imagelib/core/LibSettings.h"
#include "imagelib/core/PixelGraphic.h"
#include "tools/QuickBMP.h"
#include "tools/QuickRGB.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Depends on both coordinates in each channel, so swapped axes, rows or channels show up; (1, 0),
// for example, gives {37, 8, 201}.
TBGR Hashed(int X, int Y)
{
    return {(X * 37 + Y * 11) & 255, (X * 5 + Y * 71 + 3) & 255, (X * X + Y * 13 + 200) & 255};
}

TEST(QuickBMPTest, RowsArePaddedToFourBytesAndTabledTopDown)
{
    struct Case
    {
        int Width, Height, RowPadding, RowSize;
    };
    // A row is three bytes for each pixel, filled up to a multiple of four: width 5 needs 15 bytes
    // and 1 of padding, width 7 needs 21 and 3, and width 4 needs none.
    const Case Cases[] = {{1, 3, 1, 4},  {2, 2, 2, 8},  {3, 1, 3, 12},
                          {4, 2, 0, 12}, {5, 3, 1, 16}, {7, 2, 3, 24}};
    for (const Case &C : Cases) {
        SCOPED_TRACE("width " + std::to_string(C.Width));
        const TQuickBMP Bmp = MakeBmp(C.Width, C.Height, Hashed);
        EXPECT_EQ(Bmp.RowPadding(), C.RowPadding);
        EXPECT_EQ(Bmp.RowSize(), C.RowSize);
        EXPECT_EQ(Bmp.ImageSize(), C.RowSize * C.Height);
        for (int Y = 0; Y < C.Height; ++Y) {
            // The top row comes first in memory, and rows follow each other without gaps.
            EXPECT_EQ(Bmp.Row(Y), Bmp.Bits() + Y * C.RowSize);
            for (int X = 0; X < C.Width; ++X)
                ASSERT_EQ(At(Bmp, X, Y), Hashed(X, Y)) << "at (" << X << ", " << Y << ")";
            for (int I = 3 * C.Width; I < C.RowSize; ++I)
                EXPECT_EQ(Bmp.Row(Y)[I], 0) << "padding byte " << I << " of row " << Y;
        }
    }
}

TEST(QuickBMPTest, PalettedPicturesAreWidenedAndTheWayBackIsTrueColour)
{
    TPixelGraphic Paletted;
    Paletted.SetSize(3, 2, pgbc8);
    Paletted.SetPaletteCount(2);
    Paletted.SetPaletteEntry(0, RGB(10, 20, 30));
    Paletted.SetPaletteEntry(1, RGB(200, 150, 100));
    // Palette indexes alternate along the running count, so row 0 is 0, 1, 0 and row 1 is 1, 0, 1;
    // a row mixed up with its neighbour would show.
    for (int I = 0; I < 6; ++I)
        Paletted.SetPixel(I % 3, I / 3, I % 2);
    const TQuickBMP Bmp(Paletted);
    EXPECT_EQ(At(Bmp, 0, 0), (TBGR{30, 20, 10}));
    EXPECT_EQ(At(Bmp, 1, 0), (TBGR{100, 150, 200}));
    EXPECT_EQ(At(Bmp, 0, 1), (TBGR{100, 150, 200}));

    TPixelGraphic Back;
    Bmp.AssignTo(Back);
    ASSERT_EQ(Back.GetBitCount(), pgbc24);
    ASSERT_EQ(Back.GetWidth(), 3);
    ASSERT_EQ(Back.GetHeight(), 2);
    // The way back gives 24 bits instead of a palette, so colours are compared and not indexes.
    for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < 3; ++X)
            EXPECT_EQ(Back.GetPixelColor(X, Y), Paletted.GetPixelColor(X, Y))
                << "at (" << X << ", " << Y << ")";
}

TEST(QuickBMPTest, TrueColourPicturesComeBackUnchanged)
{
    // Written over a paletted picture of another size, which becomes a 24-bit one.
    TPixelGraphic Picture;
    Picture.SetSize(7, 9, pgbc8);
    const TQuickBMP Bmp = MakeBmp(5, 3, Hashed);
    Bmp.AssignTo(Picture);
    ASSERT_EQ(Picture.GetBitCount(), pgbc24);
    ASSERT_EQ(Picture.GetWidth(), 5);
    ASSERT_EQ(Picture.GetHeight(), 3);
    EXPECT_EQ(Picture.GetGamma(), ScreenGamma);
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 5; ++X) {
            const TBGR P = Hashed(X, Y);
            EXPECT_EQ(Picture.GetPixelColor(X, Y), RGB(P[2], P[1], P[0])) << "at (" << X << ", " << Y << ")";
        }
}

TEST(QuickBMPTest, ABitmapOfAGivenSizeHasClearedPadding)
{
    const TQuickBMP Bmp(5, 2);
    EXPECT_EQ(Bmp.RowSize(), 16);
    // Five pixels take bytes 0 to 14, so byte 15 is the only padding byte of the row.
    for (int Y = 0; Y < 2; ++Y)
        EXPECT_EQ(Bmp.Row(Y)[15], 0);
    // With no width the size is 0 even though the height is 4.
    const TQuickBMP None(0, 4);
    EXPECT_EQ(None.ImageSize(), 0);
}

TEST(QuickBMPTest, AnEmptyPictureGivesAnEmptyBitmap)
{
    const TPixelGraphic Empty;
    const TQuickBMP Bmp(Empty);
    EXPECT_EQ(Bmp.Width(), 0);
    EXPECT_EQ(Bmp.Height(), 0);
    EXPECT_EQ(Bmp.ImageSize(), 0);
    TPixelGraphic Back;
    // Starts as a picture with pixels, so ending up empty proves that the assignment cleared it.
    Back.SetSize(2, 2, pgbc8);
    Bmp.AssignTo(Back);
    EXPECT_TRUE(Back.GetEmpty());
}

TEST(QuickBMPTest, DrawPutsTheBitmapUnscaledAtTheGivenPoint)
{
    const TQuickBMP Bmp = MakeBmp(3, 2, Hashed);
    QImage Canvas(8, 6, QImage::Format_RGB32);
    Canvas.fill(Qt::black);
    {
        // The painter has its own scope because it must be finished before the canvas is read.
        QPainter Painter(&Canvas);
        Bmp.Draw(Painter, 4, 3);
    }
    // The bitmap covers columns 4 to 6 and rows 3 to 4. The three black checks lie just left,
    // right and below, and would catch scaling or an offset of one.
    EXPECT_EQ(Canvas.pixel(3, 3), qRgb(0, 0, 0));
    for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < 3; ++X) {
            const TBGR P = Hashed(X, Y);
            EXPECT_EQ(Canvas.pixel(4 + X, 3 + Y), qRgb(P[2], P[1], P[0])) << "at (" << X << ", " << Y << ")";
        }
    EXPECT_EQ(Canvas.pixel(7, 3), qRgb(0, 0, 0));
    EXPECT_EQ(Canvas.pixel(4, 5), qRgb(0, 0, 0));
}

TEST(QuickBMPTest, Clamps)
{
    EXPECT_EQ(ClampByte(-7), 0);
    EXPECT_EQ(ClampByte(300), 255);
    EXPECT_EQ(ClampByte(128), 128);
    EXPECT_EQ(ClampInt(5, 0, 3), 3);
    EXPECT_EQ(ClampInt(-1, 0, 3), 0);
    EXPECT_EQ(ClampInt(2, 0, 3), 2);
    EXPECT_EQ(ClampInt(4, 5, 3), 3); // the upper bound is tested first
    // With crossed bounds, 1 is not above the upper bound 3, so the lower bound decides and gives
    // 5.
    EXPECT_EQ(ClampInt(1, 5, 3), 5);
}

} // namespace
