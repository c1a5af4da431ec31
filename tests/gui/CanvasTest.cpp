#include "TestPictures.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/gui/PGCanvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>

namespace {

constexpr TColor kRed = RGB(255, 0, 0);
constexpr TColor kGreen = RGB(0, 255, 0);
constexpr TColor kBlue = RGB(0, 0, 255);

std::string PixelsNotAsExpected(const TPixelGraphic &Graphic, const std::function<int(int, int)> &Want)
{
    for (int Y = 0; Y < Graphic.GetHeight(); ++Y)
        for (int X = 0; X < Graphic.GetWidth(); ++X)
            if (Graphic.GetPixel(X, Y) != Want(X, Y))
                return "at (" + std::to_string(X) + ", " + std::to_string(Y) + "): got " +
                       std::to_string(Graphic.GetPixel(X, Y)) + ", want " + std::to_string(Want(X, Y));
    return {};
}

// Index 2 scattered over index 0 (entries that look alike), and a few of index 1.
int SharedBlackIndex(TPGBitCount BitCount, int X, int Y)
{
    return BitCount == pgbc1 ? 0 : (X + Y) % 3 == 1 ? 2 : (X + Y) % 5 == 0 ? 1 : 0;
}

// A 9 x 4 paletted picture whose entries 0 and 2 are both black, so a pixel matched again by colour
// would show.
std::unique_ptr<TPixelGraphic> MakeSharedBlackPicture(TPGBitCount BitCount)
{
    const std::vector<TColor> Palette = {RGB(0, 0, 0), kGreen, RGB(0, 0, 0), kRed};
    const int Count = BitCount == pgbc1 ? 2 : 4;
    auto Graphic = std::make_unique<TPixelGraphic>();
    Graphic->SetSize(9, 4, BitCount);
    Graphic->SetPaletteCount(Count);
    for (int I = 0; I < Count; ++I)
        Graphic->SetPaletteEntry(I, Palette[I]);
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 9; ++X)
            Graphic->SetPixel(X, Y, SharedBlackIndex(BitCount, X, Y));
    return Graphic;
}

TEST(CanvasTest, PaintsA24BitPictureRightSideUp)
{
    const TDepthCase &Case = kDepthCases[3];
    auto Graphic = MakeTestPicture(Case, 6, 5);
    int Changes = 0;
    Graphic->SetOnPixelGraphicChange([&](TPixelGraphic *) { ++Changes; });
    TPGCanvas &Canvas = GetPGCanvas(*Graphic);
    EXPECT_EQ(&GetPGCanvas(*Graphic), &Canvas) << "a picture keeps one canvas";
    Canvas.Painter().fillRect(QRect(1, 0, 2, 2), QColor(255, 0, 0));
    Canvas.Painter().setPen(QColor(255, 0, 0));
    Canvas.Painter().drawLine(0, 4, 5, 4); // the bottom row
    EXPECT_EQ(Changes, 0);
    Canvas.Release();
    EXPECT_EQ(Changes, 1);
    EXPECT_FALSE(Canvas.HandleAllocated());
    const QRect Painted(1, 0, 2, 2);
    EXPECT_EQ(PixelsNotAsExpected(*Graphic,
                                  [&](int X, int Y) {
                                      return Y == 4 || Painted.contains(X, Y) ? int(kRed)
                                                                              : TestPixelValue(Case, X, Y);
                                  }),
              "");
}

class PalettedCanvasTest : public testing::TestWithParam<TPGBitCount>
{
};

TEST_P(PalettedCanvasTest, WritesPaintedPixelsBackThroughThePalette)
{
    const bool OneBit = GetParam() == pgbc1;
    auto Graphic = MakeSharedBlackPicture(GetParam());
    int Changes = 0;
    Graphic->SetOnPixelGraphicChange([&](TPixelGraphic *) { ++Changes; });

    const QRect Painted(3, 0, 4, 2);
    TPGCanvas &Canvas = GetPGCanvas(*Graphic);
    // Near red and near green: matched to the nearest entry; untouched pixels keep their own index
    // although entries 0 and 2 look alike.
    Canvas.Painter().fillRect(Painted, OneBit ? QColor(10, 240, 5) : QColor(250, 4, 3));
    Canvas.Release();
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(PixelsNotAsExpected(*Graphic,
                                  [&](int X, int Y) {
                                      return Painted.contains(X, Y) ? (OneBit ? 1 : 3)
                                                                    : SharedBlackIndex(GetParam(), X, Y);
                                  }),
              "");
}

INSTANTIATE_TEST_SUITE_P(Depths, PalettedCanvasTest, testing::Values(pgbc1, pgbc4, pgbc8),
                         [](const auto &Info) {
                             return "bits" + std::to_string(BitsPerPixelOf(Info.param));
                         });

// Reads and writes of the pixels between drawing calls see the picture as painted so far, right
// side up, at every depth; what was written directly survives where nothing is painted over it.
TEST(CanvasTest, PixelAccessWhilePaintingSeesTheDrawing)
{
    for (const TDepthCase &Case : kDepthCases) {
        SCOPED_TRACE(Case.Name);
        auto Graphic = MakeTestPicture(Case, 6, 3);
        int Changes = 0;
        Graphic->SetOnPixelGraphicChange([&](TPixelGraphic *) { ++Changes; });
        const int Red = Case.BitCount == pgbc24 ? int(kRed) : Graphic->NearestPaletteIndex(kRed);
        const int Other = Case.BitCount == pgbc24 ? int(kBlue) : Case.BitCount == pgbc1 ? 1 : 3;
        TPGCanvas &Canvas = GetPGCanvas(*Graphic);

        Canvas.Painter().fillRect(QRect(0, 0, 1, 1), QColor(255, 0, 0));
        EXPECT_EQ(Graphic->GetPixel(0, 0), Red);
        EXPECT_EQ(Graphic->GetPixel(0, 2), TestPixelValue(Case, 0, 2)) << "the last row stays the last";
        EXPECT_EQ(Graphic->GetPixelColor(0, 0), Graphic->GetPaletteEntry(Red));
        Graphic->SetPixel(5, 2, Other);
        Canvas.Painter().fillRect(QRect(1, 1, 1, 1), QColor(255, 0, 0));
        EXPECT_EQ(Graphic->GetPixel(1, 1), Red);
        EXPECT_TRUE(Canvas.HandleAllocated());
        EXPECT_EQ(Changes, 0) << "flushing is not a change";
        Canvas.Release();

        EXPECT_EQ(PixelsNotAsExpected(*Graphic,
                                      [&](int X, int Y) {
                                          if ((X == 0 && Y == 0) || (X == 1 && Y == 1))
                                              return Red;
                                          return X == 5 && Y == 2 ? Other : TestPixelValue(Case, X, Y);
                                      }),
                  "");
    }
}

// A pixel written directly after a flush, then painted over with the colour it had before: the
// painting is what the picture shows.
TEST(CanvasTest, PaintingOverADirectWriteLands)
{
    for (const TDepthCase &Case : kDepthCases) {
        SCOPED_TRACE(Case.Name);
        auto Graphic = MakeTestPicture(Case, 6, 3);
        const int Before = Graphic->GetPixel(0, 0);
        const TColor Shown = ExpectedColor(Case, 0, 0);
        const QColor BeforeColour(GetRValue(Shown), GetGValue(Shown), GetBValue(Shown));
        const int Direct = Case.BitCount == pgbc24 ? int(kBlue) : 1 - Before;
        TPGCanvas &Canvas = GetPGCanvas(*Graphic);

        Canvas.Painter().fillRect(QRect(5, 2, 1, 1), QColor(255, 0, 0));
        EXPECT_EQ(Graphic->GetPixel(5, 0), TestPixelValue(Case, 5, 0)); // a flush
        Graphic->SetPixel(0, 0, Direct);
        Canvas.Painter().fillRect(QRect(0, 0, 1, 1), BeforeColour);
        EXPECT_EQ(Graphic->GetPixel(0, 0), Before) << "while painting";
        Graphic->SetPixel(1, 0, Direct); // after the flush: kept, nothing is painted over it
        Canvas.Release();
        EXPECT_EQ(Graphic->GetPixel(0, 0), Before) << "after painting";
        EXPECT_EQ(Graphic->GetPixel(1, 0), Direct);
    }
}

// Scaling shares a large picture's rows out among threads, each reading (or writing) through
// GetScanLine: the first flushes, the others must wait for the painting to be in the rows.
TEST(CanvasTest, ScalingThreadsSeeThePaintingOfSourceAndTarget)
{
    const int Grey = int(RGB(0x80, 0x80, 0x80));
    for (const bool PaintSource : {true, false}) {
        SCOPED_TRACE(PaintSource ? "painted source" : "painted target");
        TPixelGraphic Source;
        Source.SetSize(2048, 1536, pgbc24);
        for (int Y = 0; Y < Source.GetHeight(); ++Y)
            std::memset(Source.GetScanLine(Y), 0x80, std::size_t(Source.GetRowSize()));
        TPixelGraphic Target;
        Target.SetSize(1024, 768, pgbc24);
        TPixelGraphic &Painted = PaintSource ? Source : Target;
        GetPGCanvas(Painted).Painter().fillRect(QRect(0, 0, Painted.GetWidth(), Painted.GetHeight()),
                                                QColor(255, 0, 0));

        Target.StretchFrom(Source);
        GetPGCanvas(Painted).Release();
        // Scaled from the painting, or scaled over it.
        const int Want = PaintSource ? int(kRed) : Grey;
        EXPECT_EQ(PixelsNotAsExpected(Target, [&](int, int) { return Want; }), "");
    }
}

TEST(CanvasTest, DestroyingThePictureWhilePaintingTakesItsCanvas)
{
    auto Painting = MakeTestPicture(kDepthCases[3], 8, 8);
    GetPGCanvas(*Painting).Painter().fillRect(QRect(0, 0, 8, 8), QColor(255, 0, 0));
    auto Paletted = MakeTestPicture(kDepthCases[2], 8, 8);
    GetPGCanvas(*Paletted).Painter().fillRect(QRect(0, 0, 8, 8), QColor(255, 0, 0));
    auto Released = MakeTestPicture(kDepthCases[3], 8, 8);
    GetPGCanvas(*Released).Painter().drawPoint(1, 1);
    GetPGCanvas(*Released).Release();
    int Changes = 0;
    Painting->SetOnPixelGraphicChange([&](TPixelGraphic *) { ++Changes; });

    Painting.reset();
    Paletted.reset();
    Released.reset();
    EXPECT_EQ(Changes, 0) << "a picture that goes fires no change";
    FreeAllPGCanvasHandles(); // no canvas of the dead pictures is left to release
}

// Changes of the pixel memory or the palette end painting first: what was painted lands in the
// pixels with the colours it was painted against, and the next painting starts on the new picture.
TEST(CanvasTest, ResizingOrRepalettingWhilePaintingReleasesTheCanvas)
{
    struct TCase
    {
        const char *Name;
        TPGBitCount BitCount;
        std::function<void(TPixelGraphic &)> Change;
        bool KeepsPixels; // the pixels of before the change are still there to look at
    };
    const TCase Cases[] = {
        {"24bit_other_size", pgbc24, [](TPixelGraphic &G) { G.SetSize(20, 30, pgbc24); }, false},
        {"24bit_same_size", pgbc24, [](TPixelGraphic &G) { G.SetSize(9, 4, pgbc24); }, false},
        {"8bit_other_depth", pgbc8, [](TPixelGraphic &G) { G.SetBitCount(pgbc4); }, false},
        {"8bit_palette_entry", pgbc8, [](TPixelGraphic &G) { G.SetPaletteEntry(1, kBlue); }, true},
        {"4bit_palette_entry", pgbc4, [](TPixelGraphic &G) { G.SetPaletteEntry(1, kBlue); }, true},
        {"8bit_palette_count", pgbc8, [](TPixelGraphic &G) { G.SetPaletteCount(6); }, true},
        {"4bit_palette_ident", pgbc4, [](TPixelGraphic &G) { G.SetPaletteIdent(pSys16); }, true},
    };
    const QRect Painted(3, 0, 4, 2);
    for (const TCase &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto Graphic = Case.BitCount == pgbc24 ? MakeTestPicture(kDepthCases[3], 9, 4)
                                               : MakeSharedBlackPicture(Case.BitCount);
        TPGCanvas &Canvas = GetPGCanvas(*Graphic);
        QPainter &Painter = Canvas.Painter();
        Painter.fillRect(Painted, QColor(250, 4, 3));

        Case.Change(*Graphic);
        EXPECT_FALSE(Canvas.HandleAllocated());
        EXPECT_FALSE(Painter.isActive()) << "the painter no longer paints into the old pixels";
        if (Case.KeepsPixels) {
            EXPECT_EQ(PixelsNotAsExpected(*Graphic,
                                          [&](int X, int Y) {
                                              return Painted.contains(X, Y)
                                                         ? 3
                                                         : SharedBlackIndex(Case.BitCount, X, Y);
                                          }),
                      "");
        }

        Graphic->SetPixel(0, 0, 1);
        Canvas.Painter().fillRect(QRect(Graphic->GetWidth() - 1, Graphic->GetHeight() - 1, 1, 1),
                                  QColor(255, 255, 255));
        Canvas.Release();
        const int White = Graphic->GetBitCount() == pgbc24 ? int(RGB(255, 255, 255))
                                                           : Graphic->NearestPaletteIndex(RGB(255, 255, 255));
        EXPECT_EQ(Graphic->GetPixel(Graphic->GetWidth() - 1, Graphic->GetHeight() - 1), White);
        EXPECT_EQ(Graphic->GetPixel(0, 0), 1);
    }
}

// The release before a change of shape fires the change hook, which may paint again: that painting
// is of the picture as it was and never lands in the new pixels.
TEST(CanvasTest, PaintingBegunByTheChangeHookWhileResizingStaysOutOfTheNewPixels)
{
    struct TCase
    {
        const char *Name;
        TPGBitCount BitCount;
        std::function<void(TPixelGraphic &)> Change;
    };
    const TCase Cases[] = {
        // Cleared, so that the new pixels are known: none of the hook's painting may be in them.
        {"24bit_smaller", pgbc24, [](TPixelGraphic &G) { G.SetSizeCleared(2, 2, pgbc24); }},
        {"8bit_to_4bit", pgbc8, [](TPixelGraphic &G) { G.SetSizeCleared(9, 4, pgbc4); }},
        {"4bit_to_1bit", pgbc4, [](TPixelGraphic &G) { G.SetSizeCleared(9, 4, pgbc1); }},
    };
    for (const TCase &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto Graphic = Case.BitCount == pgbc24 ? MakeTestPicture(kDepthCases[3], 9, 4)
                                               : MakeSharedBlackPicture(Case.BitCount);
        TPGCanvas &Canvas = GetPGCanvas(*Graphic);
        bool Painted = false;
        Graphic->SetOnPixelGraphicChange([&](TPixelGraphic *G) {
            if (!std::exchange(Painted, true))
                GetPGCanvas(*G).Painter().fillRect(QRect(0, 0, 9, 4), QColor(255, 255, 255));
        });
        Canvas.Painter().fillRect(QRect(0, 0, 2, 2), QColor(250, 4, 3));

        Case.Change(*Graphic);
        Graphic->SetOnPixelGraphicChange(nullptr);
        ASSERT_TRUE(Painted);
        EXPECT_EQ(PixelsNotAsExpected(*Graphic, [](int, int) { return 0; }), "") << "the new pixels";
        if (Graphic->GetBitCount() != pgbc24)
            Graphic->SetPaletteIdent(Graphic->GetBitCount() == pgbc1 ? pBlackWhite : pGray16);
        Canvas.Painter().fillRect(QRect(0, 0, 1, 1), QColor(255, 255, 255));
        Canvas.Release();
        const int White = Graphic->GetBitCount() == pgbc24 ? int(RGB(255, 255, 255))
                                                           : Graphic->NearestPaletteIndex(RGB(255, 255, 255));
        EXPECT_EQ(Graphic->GetPixel(0, 0), White) << "painting on the new picture";
        EXPECT_EQ(Graphic->GetPixel(1, 0), 0);
    }
}

// QPainter's own end() is a natural last call of a painting: what was painted still lands.
TEST(CanvasTest, APainterEndedByItsUserStillLands)
{
    for (const TDepthCase &Case : kDepthCases) {
        SCOPED_TRACE(Case.Name);
        auto Graphic = MakeTestPicture(Case, 6, 3);
        const int Red = Case.BitCount == pgbc24 ? int(kRed) : Graphic->NearestPaletteIndex(kRed);
        const int Blue = Case.BitCount == pgbc24 ? int(kBlue) : Graphic->NearestPaletteIndex(kBlue);
        TPGCanvas &Canvas = GetPGCanvas(*Graphic);

        QPainter &Painter = Canvas.Painter();
        Painter.fillRect(QRect(0, 0, 2, 2), QColor(255, 0, 0));
        Painter.end();
        EXPECT_TRUE(Canvas.HandleAllocated());
        EXPECT_EQ(Graphic->GetPixel(1, 1), Red) << "read after end()";
        Canvas.Painter().fillRect(QRect(5, 2, 1, 1), QColor(0, 0, 255));
        Canvas.Painter().end();
        Canvas.Release();
        EXPECT_FALSE(Canvas.HandleAllocated());

        EXPECT_EQ(PixelsNotAsExpected(*Graphic,
                                      [&](int X, int Y) {
                                          if (X < 2 && Y < 2)
                                              return Red;
                                          return X == 5 && Y == 2 ? Blue : TestPixelValue(Case, X, Y);
                                      }),
                  "");
    }
}

// Releasing every canvas fires each picture's change hook, which may destroy another picture that
// is painting: its canvas goes with it and is not released after.
TEST(CanvasTest, ReleasingAllCanvasesSkipsThoseGoneMeanwhile)
{
    auto First = MakeTestPicture(kDepthCases[3], 4, 4);
    auto Second = MakeTestPicture(kDepthCases[3], 4, 4);
    First->SetOnPixelGraphicChange([&](TPixelGraphic *) { Second.reset(); });
    GetPGCanvas(*First).Painter().drawPoint(0, 0);
    GetPGCanvas(*Second).Painter().drawPoint(0, 0);
    FreeAllPGCanvasHandles();
    EXPECT_FALSE(Second);
    EXPECT_FALSE(GetPGCanvas(*First).HandleAllocated());
}

TEST(CanvasTest, RefusesPicturesItCannotPaint)
{
    TPixelGraphic Empty;
    EXPECT_THROW(GetPGCanvas(Empty).Painter(), EPixelGraphic);

    TPixelGraphic NoPalette;
    NoPalette.SetSize(4, 4, pgbc8);
    EXPECT_THROW(GetPGCanvas(NoPalette).Painter(), EPGNoPalette);
    EXPECT_FALSE(GetPGCanvas(NoPalette).HandleAllocated());
}

} // namespace
