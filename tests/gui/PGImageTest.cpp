// The picture view: ownership, layout on a real widget, loading and saving, and painting
// (centring, tiling, mirroring) checked on the pixels of a grabbed view.
#include "ViewTestSupport.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/formats/StandardFormats.h"

#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace {

constexpr TColor kRed = RGB(255, 0, 0);
constexpr TColor kBlue = RGB(0, 0, 255);

TEST(PGImage, OwnsLendsAndCopies)
{
    TPGImage View;
    auto Picture = MakeSolid(20, 10, kRed);
    // The raw pointer is read before the move, because Picture is null afterwards. It only serves
    // to show that the view keeps this very object and not a copy of it.
    TPixelGraphic *Raw = Picture.get();
    View.SetPixelGraphic(std::move(Picture));
    EXPECT_EQ(View.GetPixelGraphic(), Raw);
    EXPECT_EQ(View.GetPictureWidth(), 20);
    EXPECT_EQ(View.GetPictureHeight(), 10);

    // The copy belongs to the caller and has to be a separate object with the same size and
    // pixels, so it stays usable after the view drops its own picture.
    const std::unique_ptr<TPixelGraphic> Copy = View.CopyPixelGraphic();
    ASSERT_NE(Copy.get(), Raw);
    EXPECT_EQ(Copy->GetWidth(), 20);
    EXPECT_EQ(Copy->GetPixelColor(3, 3), kRed);

    // The caller keeps its own picture; the view holds a copy.
    const auto Mine = MakeSolid(7, 5, kBlue);
    View.AssignPixelGraphic(Mine.get());
    EXPECT_NE(View.PeekPixelGraphic(), Mine.get());
    EXPECT_EQ(View.PeekPixelGraphic()->GetPixelColor(1, 1), kBlue);
    EXPECT_EQ(View.GetPictureWidth(), 7);

    // The lent picture handed back, changed, stays the view's and is laid out again.
    TPixelGraphic *Lent = View.GetPixelGraphic();
    // The resize goes through the lent pointer, so the view's own picture changes in place from 7
    // x 5 to 9 x 3.
    Lent->SetSize(9, 3, pgbc24);
    // For the length of this call two owners name the same object. That works only if
    // SetPixelGraphic recognises the picture it already holds and neither deletes it as the old
    // picture nor lets the argument delete it.
    View.SetPixelGraphic(std::unique_ptr<TPixelGraphic>(Lent));
    EXPECT_EQ(View.PeekPixelGraphic(), Lent);
    EXPECT_EQ(View.GetPictureWidth(), 9);

    // Null is a valid argument and means no picture: the view becomes empty and the reported width
    // falls to 0.
    View.SetPixelGraphic(nullptr);
    EXPECT_TRUE(View.IsEmpty());
    EXPECT_EQ(View.GetPictureWidth(), 0);
}

TEST(PGImage, ChangesToTheLentPictureLayTheViewOut)
{
    TPGImage View;
    // Both spies are attached before the first picture arrives, so the counts below start from
    // zero and include that arrival.
    QSignalSpy Changes(&View, &TPGImage::OnPixelGraphicChange);
    QSignalSpy AutoSizes(&View, &TPGImage::OnNewAutoSize);
    View.SetPixelGraphic(MakeSolid(20, 10, kRed));
    EXPECT_EQ(Changes.count(), 1);
    // Fires although AutoSize is off, with the size the view would take.
    ASSERT_EQ(AutoSizes.count(), 1);
    // The frame lies on both sides, so its width counts twice: with a frame 1 pixel wide, a 20 x
    // 10 picture asks for 22 x 12.
    EXPECT_EQ(AutoSizes[0][0].toInt(), 20 + 2 * View.frameWidth());
    EXPECT_EQ(AutoSizes[0][1].toInt(), 10 + 2 * View.frameWidth());

    TPixelGraphic *Lent = View.GetPixelGraphic();
    // The whole bracket has to reach the view as a single change: the count of picture changes
    // goes from 1 to 2, and by the end of the bracket the paint box already has the new size.
    Lent->BeginUpdate();
    Lent->SetSize(30, 40, pgbc24);
    Lent->EndUpdate();
    EXPECT_EQ(View.GetPictureWidth(), 30);
    EXPECT_EQ(View.GetPictureHeight(), 40);
    EXPECT_EQ(View.GetPicBox()->size(), QSize(30, 40));
    EXPECT_EQ(Changes.count(), 2);
}

TEST(PGImage, AutoSizeTakesThePictureSizeWithinLimits)
{
    TPGImage View;
    // Without a frame the widget's size equals the picture's size, so the expected values need no
    // frame added.
    View.setFrameShape(QFrame::NoFrame);
    View.SetAutoSize(true);
    View.SetPixelGraphic(MakeSolid(60, 30, kRed));
    EXPECT_EQ(View.size(), QSize(60, 30));
    // A new limit applies at once to the picture already shown; it does not wait for the next
    // picture.
    View.SetAutoSizeMaxWidth(50);
    // Too wide: the height makes room for the horizontal scroll bar.
    EXPECT_EQ(View.size(), QSize(50, 30 + TQtScreenInfo().HorzScrollBarHeight()));
}

TEST(PGImage, StretchSetsThePaintBoxAndReportsZoom)
{
    // Declared before the view, so it is destroyed after it and stays in force for the view's
    // whole life. The other tests that show a view keep the same order.
    const TTestScreen Screen(24);
    auto View = MakeShownView(200, 100);
    QSignalSpy Zooms(View.get(), &TPGImage::OnZoomFactorChange);
    View->SetPixelGraphic(MakeSolid(400, 100, kRed));
    EXPECT_EQ(View->GetPicBox()->size(), QSize(400, 100));
    EXPECT_EQ(Zooms.count(), 0);

    View->SetStretch(sAlwaysKAR);
    // Keeping the ratio takes the smaller of the two scales: 200 / 400 = 0.5 and 100 / 100 = 1, so
    // 400 x 100 becomes 200 x 50.
    EXPECT_EQ(View->GetPicBox()->size(), QSize(200, 50));
    EXPECT_DOUBLE_EQ(View->EffectiveZoom(), 0.5);
    EXPECT_EQ(Zooms.count(), 1);
    View->SetStretch(sAlways);
    EXPECT_EQ(View->GetPicBox()->size(), QSize(200, 100));
    // Filling the view scales the width by 0.5 and the height by 1. No single factor describes
    // that, and -1 says so.
    EXPECT_DOUBLE_EQ(View->EffectiveZoom(), -1.0);
    View->SetStretch(sZoomKAR);
    View->SetZoomFactor(0.25);
    // 400 x 100 times 0.25 is 100 x 25, independent of the size of the view.
    EXPECT_EQ(View->GetPicBox()->size(), QSize(100, 25));
    // Coordinates between the paint box and the picture scale both ways.
    EXPECT_EQ(View->PicBoxToPictureX(10), 40);
    EXPECT_EQ(View->PictureToPicBoxY(99), 24);

    // A resize arranges again.
    View->SetStretch(sAlwaysKAR);
    View->resize(100, 100);
    // At 100 pixels across the scales are 100 / 400 = 0.25 and 100 / 100 = 1, so the smaller one
    // gives 100 x 25.
    EXPECT_EQ(View->GetPicBox()->size(), QSize(100, 25));
}

// The paint box a real view lays out: its rectangle in the viewport (scrolled when centring puts
// the scroll position mid-way) and the effective zoom. Scroll bars are 16 pixels.
TEST(PGImage, StretchTableOnAView)
{
    // A fixed bar size lets the table hold literal numbers that do not depend on the desktop style
    // the test runs under.
    const TFakeScreenInfo Bars(24, 16);
    const TScreenInfoOverride Screen(Bars);
    // In several rows a scroll bar feeds back into the size. For longer_edge, 100 x 100 in 200 x
    // 100 scales by 2 to 200 x 200; that needs a vertical bar, which leaves 184 across, so the
    // factor becomes 1.84 and the box 184 x 184. For shrink_longer_edge, 400 x 290 first scales by
    // 0.5 to 200 x 145, again too tall; with 184 across the factor is 0.46, and 290 * 0.46 = 133.4
    // gives 133.
    struct
    {
        const char *Name;
        TStretch Stretch;
        // Only the sZoomKAR rows depend on this. There 101 x 33 at 1.5 is 151.5 x 49.5 and is
        // expected rounded to 152 x 50, while a factor of 0 gives the same layout as 1.0.
        double ZoomFactor;
        int PW, PH;
        // The view size includes the frame on both sides: 204 x 104 with a frame of 2 leaves 200 x
        // 100 for the picture, and 4 x 4 with a frame of 2 leaves nothing to fit it into.
        int ViewW, ViewH, Frame;
        bool Centre;
        // A negative position is a scroll offset. For enlarge_wide the horizontal bar leaves a
        // height of 84, the box is 300 x 84, and the middle of the scroll range is (300 - 200) / 2
        // = 50, so x is -50. In the longer_edge row (184 - 100) / 2 = 42 gives y = -42.
        QRect Box;
        // The value is -1 where width and height scale differently, as in shrink_tall: 150 x 300
        // becomes 150 x 100, with the width kept and the height cut to a third.
        double Zoom;
    } const Cases[] = {
        {"never_framed", sNeverKAR, 1.0, 300, 50, 204, 104, 2, false, {0, 0, 300, 50}, 1.0},
        {"always_kar_framed_centred", sAlwaysKAR, 1.0, 400, 100, 204, 104, 2, true, {0, 25, 200, 50}, 0.5},
        {"always_fills", sAlways, 1.0, 50, 50, 200, 100, 0, true, {0, 0, 200, 100}, -1.0},
        {"shrink_tall_centred", sShrink, 1.0, 150, 300, 200, 100, 0, true, {25, 0, 150, 100}, -1.0},
        {"enlarge_wide_scrolled_to_middle",
         sEnlarge,
         1.0,
         300,
         50,
         200,
         100,
         0,
         true,
         {-50, 0, 300, 84},
         -1.0},
        {"enlarge_kar_centred", sEnlargeKAR, 1.0, 50, 20, 200, 100, 0, true, {0, 10, 200, 80}, 4.0},
        {"longer_edge_scrolled_to_middle",
         sAlwaysLongerEdgeKAR,
         1.0,
         100,
         100,
         200,
         100,
         0,
         true,
         {0, -42, 184, 184},
         1.84},
        {"shrink_longer_edge",
         sShrinkLongerEdgeKAR,
         1.0,
         400,
         290,
         200,
         100,
         0,
         false,
         {0, 0, 184, 133},
         0.46},
        {"zoom_centred", sZoomKAR, 1.5, 101, 33, 200, 100, 0, true, {24, 25, 152, 50}, 1.5},
        {"zoom_zero_is_100_percent", sZoomKAR, 0.0, 101, 33, 200, 100, 0, false, {0, 0, 101, 33}, 1.0},
        {"no_area_keeps_picture_size", sAlwaysKAR, 1.0, 50, 40, 4, 4, 2, false, {0, 0, 50, 40}, 1.0},
        {"empty_picture_centred", sAlways, 1.0, 0, 0, 200, 100, 0, true, {100, 50, 0, 0}, 1.0},
    };
    for (const auto &C : Cases) {
        TPGImage View;
        // The line width below makes the frame exactly as thick as the table says, because a plain
        // box frame is as wide as its line.
        View.setFrameStyle(C.Frame ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
        View.setLineWidth(C.Frame);
        // The size and all settings are in place before the picture arrives, so the box checked
        // below is the one laid out for that picture. The view is never shown; the layout must not
        // depend on it.
        View.resize(C.ViewW, C.ViewH);
        View.SetStretch(C.Stretch);
        View.SetZoomFactor(C.ZoomFactor);
        View.SetCenter(C.Centre);
        // The row without a size passes a picture object with no area, not null. The view then
        // holds a picture, but its box is 0 x 0 and sits at the middle of the view, (100, 50).
        if (C.PW > 0)
            View.SetPixelGraphic(MakeSolid(C.PW, C.PH, kRed));
        else
            View.SetPixelGraphic(std::make_unique<TPixelGraphic>());
        EXPECT_EQ(View.GetPicBox()->geometry(), C.Box) << C.Name;
        EXPECT_NEAR(View.EffectiveZoom(), C.Zoom, 1e-9) << C.Name;
    }
}

TEST(PGImage, LargePictureScrollsAndCentresItsScrollPosition)
{
    const TTestScreen Screen(24);
    auto View = MakeShownView(100, 100);
    View->SetPixelGraphic(MakeSolid(300, 40, kRed));
    EXPECT_TRUE(View->PictureScrollable());
    EXPECT_EQ(View->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(View->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The scroll range is the part of the picture that does not fit: 300 - 100 = 200. The height
    // of 40 fits even beside the horizontal bar, so no vertical bar is needed.
    EXPECT_EQ(View->horizontalScrollBar()->maximum(), 200);
    EXPECT_EQ(View->horizontalScrollBar()->value(), 0);

    View->SetCenter(true);
    // The horizontal bar takes its height from the viewport, and vertical centring has to use what
    // is left. With a 16 pixel bar that is 84, so the picture starts at (84 - 40) / 2 = 22.
    const int ClientHeight = 100 - TQtScreenInfo().HorzScrollBarHeight();
    // A picture wider than the view cannot be centred by moving its box, so centring puts the
    // scroll position in the middle of the range 0 to 200.
    EXPECT_EQ(View->horizontalScrollBar()->value(), (300 - 100) / 2);
    EXPECT_EQ(View->GetPicBox()->pos(), QPoint(-100, (ClientHeight - 40) / 2));
}

TEST(PGImage, ALayoutKeepsTheScrollPositionUnlessRearrangeAlways)
{
    const TTestScreen Screen(24);
    auto View = MakeShownView(100, 100);
    View->SetPixelGraphic(MakeSolid(300, 300, kRed));
    View->horizontalScrollBar()->setValue(50);
    // This must hold first: the checks after the next layout mean something only if the box really
    // was scrolled away from 0.
    ASSERT_EQ(View->GetPicBox()->x(), -50);
    // A display setting lays the view out again without moving the picture.
    View->SetDither(false);
    EXPECT_EQ(View->horizontalScrollBar()->value(), 50);
    EXPECT_EQ(View->GetPicBox()->x(), -50);
    // From here on a layout starts again at the top left corner. Dither goes from false back to
    // true below, so that call is again a real change of the setting and causes a layout.
    View->SetRearrangeAlways(true);
    View->SetDither(true);
    EXPECT_EQ(View->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(View->GetPicBox()->x(), 0);

    // Without automatic scrolling the picture keeps its size and the bars stay away.
    View->SetAutoScroll(false);
    EXPECT_EQ(View->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(View->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(View->GetPicBox()->size(), QSize(300, 300));
    EXPECT_FALSE(View->PictureScrollable());
}

TEST(PGImage, ProgressOfTheOwnedPictureReachesTheHost)
{
    TPGImage View;
    View.SetPixelGraphic(MakeSolid(4, 4, kRed));
    TPixelGraphic *Lent = View.GetPixelGraphic();
    std::vector<std::string> Calls;
    // The view passes its picture's progress on and names the picture as sender, so a host can
    // follow it without connecting to the picture itself.
    QObject::connect(&View, &TPGImage::OnPixelGraphicProgressStart, [&](TPixelGraphic *Sender) {
        EXPECT_EQ(Sender, Lent);
        Calls.push_back("start");
    });
    QObject::connect(&View, &TPGImage::OnPixelGraphicProgress,
                     [&](TPixelGraphic *, int Step, int Max, bool &Abort) {
                         Calls.push_back(std::to_string(Step) + "/" + std::to_string(Max));
                         // Abort is a reference, and the host's answer travels back through it
                         // into the return value of Progress: step 1 leaves it false, step 2 sets
                         // it and Progress returns true.
                         Abort = Step >= 2;
                     });
    QObject::connect(&View, &TPGImage::OnPixelGraphicProgressEnd,
                     [&](TPixelGraphic *) { Calls.push_back("end"); });
    Lent->ProgressStart();
    EXPECT_FALSE(Lent->Progress(1, 4));
    EXPECT_TRUE(Lent->Progress(2, 4));
    // The end is still reported after an abort, so a host that opened something at the start gets
    // its chance to close it.
    Lent->ProgressEnd();
    EXPECT_EQ(Calls, (std::vector<std::string>{"start", "1/4", "2/4", "end"}));
}

TEST(PGImage, PaletteOfTheShownPicture)
{
    TPGImage View;
    View.SetUseThread(false);
    EXPECT_EQ(View.GetPalette(), nullptr);
    View.SetPixelGraphic(MakeSolid(4, 4, kRed));
    EXPECT_EQ(View.GetPalette(), nullptr);
    // The system's own palettes are left to the system.
    auto Paletted = std::make_unique<TPixelGraphic>();
    Paletted->SetSize(4, 4, pgbc4);
    Paletted->SetPaletteIdent(pSys16);
    View.SetPixelGraphic(std::move(Paletted));
    EXPECT_EQ(View.GetPalette(), nullptr);
    // The pointer is empty after the move above, so it takes a new picture here; the one with the
    // system palette now belongs to the view.
    Paletted = std::make_unique<TPixelGraphic>();
    Paletted->SetSize(4, 4, pgbc8);
    Paletted->SetPaletteIdent(pGray256);
    View.SetPixelGraphic(std::move(Paletted));
    ASSERT_NE(View.GetPalette(), nullptr);
    // An 8 bit picture with a palette of its own is the case in which the view hands one out, with
    // one entry for each of the 256 pixel values.
    EXPECT_EQ(View.GetPalette()->size(), 256u);
}

TEST(PGImage, AChangeOfTheScreenMakesANewDisplayCopy)
{
    // Not const, because its colour depth changes below. The override has to read this very
    // object, since the second display copy is expected to follow the change.
    TFakeScreenInfo Fake(8, TQtScreenInfo().HorzScrollBarHeight());
    const TScreenInfoOverride Screen(Fake);
    auto View = MakeShownView(60, 60);
    // The display copy is examined straight after the grab, so it must not be left to a thread
    // that may finish later.
    View->SetUseThread(false);
    View->SetPixelGraphic(MakePicture(20, 20, PatternColor));
    (void)GrabViewport(*View);
    ASSERT_NE(View->PeekDisplayCopy(), nullptr);
    EXPECT_EQ(View->PeekDisplayCopy()->GetBitCount(), pgbc8);
    // The screen drops to 16 colours and says its mode changed.
    Fake.SetColorDepth(4);
    QScreen *Primary = QGuiApplication::primaryScreen();
    // The geometry passed is the current one, so nothing moves. What counts is the notification,
    // which must make the view drop its copy; the next paint then builds one in 4 bits.
    emit Primary->geometryChanged(Primary->geometry());
    (void)GrabViewport(*View);
    ASSERT_NE(View->PeekDisplayCopy(), nullptr);
    EXPECT_EQ(View->PeekDisplayCopy()->GetBitCount(), pgbc4);
}

TEST(PGImage, CentredPictureWithFilledMargins)
{
    const TTestScreen Screen(24);
    auto View = MakeShownView(100, 80);
    View->SetColor(QColor(0, 255, 0));
    View->SetPixelGraphic(MakePicture(20, 10, PatternColor));
    View->SetCenter(true);
    const QImage Image = GrabViewport(*View);
    // The picture starts at (100 - 20) / 2 = 40 and (80 - 10) / 2 = 35, so (39, 35) is the last
    // margin pixel before its left edge and would show a box placed one pixel too far left.
    EXPECT_EQ(GrabbedColor(Image, 39, 35), RGB(0, 255, 0));
    EXPECT_EQ(GrabbedColor(Image, 0, 0), RGB(0, 255, 0));
    EXPECT_EQ(GrabbedColor(Image, 99, 79), RGB(0, 255, 0));
    for (int Y = 0; Y < 10; ++Y)
        for (int X = 0; X < 20; ++X)
            ASSERT_EQ(GrabbedColor(Image, 40 + X, 35 + Y), PatternColor(X, Y)) << X << "," << Y;
}

TEST(PGImage, FlipAndMirroredTilingDrawTheRightPixels)
{
    const TTestScreen Screen(24);
    struct
    {
        const char *Name;
        TTiling Tiling;
        bool FlipH, FlipV;
        int ViewSize;        // 30: tiles drawn through the transform, 40: through mirrored copies
        bool Centre = false; // the tiles then reach up and left of the picture too
    } const Cases[] = {
        {"flip_horizontal_one_tile", tNone, true, false, 10},
        {"flip_both_one_tile", tNone, true, true, 10},
        {"repeat", tRepeat, false, false, 30},
        {"mirror_3x3_transform", tMirror, false, false, 30},
        {"mirror_4x4_copies", tMirror, false, false, 40},
        {"mirror_horizontal_flipped", tMirrorHorizontal, false, true, 40},
        {"mirror_vertical", tMirrorVertical, false, false, 40},
        {"centred_mirror_transform", tMirror, false, false, 25, true},
        {"centred_mirror_copies_flipped", tMirror, true, false, 35, true},
        {"centred_flip_margins_filled", tNone, false, true, 25, true},
    };
    for (const auto &C : Cases) {
        // A new view for each row keeps the tiling and flip settings of one row out of the next.
        auto View = MakeShownView(C.ViewSize, C.ViewSize);
        View->SetColor(QColor(0, 255, 0));
        View->SetPixelGraphic(MakePicture(10, 10, PatternColor));
        View->SetCenter(C.Centre);
        View->SetTiling(C.Tiling);
        View->SetFlipHorizontal(C.FlipH);
        View->SetFlipVertical(C.FlipV);
        // The division drops the half pixel, so a view of 25 puts the picture at 7 and one of 35
        // puts it at 12.
        const int Offset = C.Centre ? (C.ViewSize - 10) / 2 : 0;
        const QImage Image = GrabViewport(*View);
        for (int Y = 0; Y < C.ViewSize; ++Y)
            for (int X = 0; X < C.ViewSize; ++X) {
                // The picture itself is column 0, row 0. In centred rows pixels left of it or
                // above it give negative values, which need floor: for X = 3 and Offset = 7,
                // floor(-0.4) is -1, whereas integer division would give 0 and count the pixel as
                // part of the picture.
                const int Column = int(std::floor((X - Offset) / 10.0)),
                          Row = int(std::floor((Y - Offset) / 10.0));
                if (C.Tiling == tNone && (Column != 0 || Row != 0)) {
                    ASSERT_EQ(GrabbedColor(Image, X, Y), RGB(0, 255, 0))
                        << C.Name << " margin at " << X << "," << Y;
                    continue;
                }
                const bool MirrorColumns = C.Tiling == tMirrorHorizontal || C.Tiling == tMirror;
                const bool MirrorRows = C.Tiling == tMirrorVertical || C.Tiling == tMirror;
                // A flip and a mirrored column cancel each other, hence the comparison with != as
                // an exclusive or. The test for an odd column compares with 0 and not with 1,
                // because -1 % 2 is -1 in C++.
                const bool H = C.FlipH != (MirrorColumns && Column % 2 != 0);
                const bool V = C.FlipV != (MirrorRows && Row % 2 != 0);
                // This is the position inside the tile, 0 to 9 for negative columns too: X = 3,
                // Offset = 7 and Column = -1 give 3 - 7 + 10 = 6, and in a mirrored column the
                // pixel comes from picture column 9 - 6 = 3.
                const int LX = X - Offset - 10 * Column, LY = Y - Offset - 10 * Row;
                const int PX = H ? 9 - LX : LX, PY = V ? 9 - LY : LY;
                ASSERT_EQ(GrabbedColor(Image, X, Y), PatternColor(PX, PY))
                    << C.Name << " at " << X << "," << Y;
            }
    }
}

TEST(PGImage, TilingAPictureFittedToNoHeightStillFillsTheView)
{
    const TTestScreen Screen(24);
    auto View = MakeShownView(50, 50);
    View->SetColor(QColor(0, 255, 0));
    View->SetStretch(sAlwaysKAR);
    View->SetTiling(tRepeat);
    // 1000 x 1 fitted to 50 pixels across is 50 x 0: no tile to draw, the margins must be filled.
    View->SetPixelGraphic(MakeSolid(1000, 1, kRed));
    // This is the premise of the test: if the fit ever gave a height of 1, the pixels below would
    // check ordinary tiling instead.
    ASSERT_EQ(View->GetPicBox()->height(), 0);
    const QImage Image = GrabViewport(*View);
    // Every seventh pixel, from 0 to 49 in both directions, covers the edges and the middle
    // without reading the whole view.
    for (int Y = 0; Y < 50; Y += 7)
        for (int X = 0; X < 50; X += 7)
            ASSERT_EQ(GrabbedColor(Image, X, Y), RGB(0, 255, 0)) << X << "," << Y;
}

TEST(PGImage, EmptyViewShowsThePlaceholderFrame)
{
    const TTestScreen Screen(24);
    auto View = MakeShownView(60, 60);
    View->SetColor(QColor(0, 255, 0));
    // The box colours differ from the margin colour, so a box painted over the middle would show
    // in the pixel checked below.
    View->SetPicBoxColor(QColor(255, 255, 0));
    View->SetPicBoxFrameColor(QColor(0, 0, 0));
    // A picture whose copy never arrives leaves the box empty; here the empty view's box is 0 x 0
    // and only the margins show.
    const QImage Image = GrabViewport(*View);
    EXPECT_EQ(GrabbedColor(Image, 30, 30), RGB(0, 255, 0));
}

TEST(PGImage, ProgressClocksByAreaSize)
{
    const TTestScreen Screen(24);
    const QColor Line(255, 0, 0), Face(0, 0, 255);
    struct
    {
        const char *Name;
        // The rows sit on both sides of the limits: 20 shows no clock and 21 shows one, 100 still
        // shows one and 101 shows five.
        int Size;
        bool Visible, FiveClocks;
        int Clocks; // 0, 1 (middle) or 5
    } const Cases[] = {
        {"too_small_for_a_clock", 20, true, true, 0}, {"one_clock", 21, true, true, 1},
        {"still_one_clock", 100, true, true, 1},      {"five_clocks", 101, true, true, 5},
        {"five_clocks_off", 101, true, false, 1},     {"clocks_hidden", 150, false, true, 0},
    };
    for (const auto &C : Cases) {
        auto View = MakeShownView(200, 200);
        View->SetPixelGraphic(MakeSolid(C.Size, C.Size, kRed));
        View->SetProgressClockVisible(C.Visible);
        View->SetProgress5Clocks(C.FiveClocks);
        View->SetProgressClockLineColor(Line);
        View->SetProgressClockBkColor(Face);
        // The clocks are drawn on a plain white image and not through a paint of the view, so any
        // pixel that is not white comes from them.
        QImage Image(200, 200, QImage::Format_RGB32);
        Image.fill(Qt::white);
        {
            // The painter ends with this block, before the pixels of the image are read.
            QPainter Painter(&Image);
            View->DrawProgressClocks(Painter);
        }
        const int S = C.Size;
        // These are top left corners of clocks 15 pixels across. Half of that, 7, centres the
        // middle one, and S - 20 leaves the same 5 pixels at the far edges as at the near ones:
        // for S = 101 a corner clock starts at 81 and ends at 95.
        const QPoint Middle(S / 2 - 7, S / 2 - 7),
            Corners[] = {{5, 5}, {S - 20, 5}, {5, S - 20}, {S - 20, S - 20}};
        // At stage 1 and 0 percent both hands point up from the centre (x + 7, y + 7).
        auto ClockAt = [&](QPoint P) {
            // Three points identify a clock: one on the upward hands, one on the face beside them,
            // and one on the rim straight above the centre.
            return Image.pixelColor(P.x() + 7, P.y() + 3) == Line &&
                   Image.pixelColor(P.x() + 10, P.y() + 10) == Face &&
                   Image.pixelColor(P.x() + 7, P.y()) == Line;
        };
        EXPECT_EQ(ClockAt(Middle), C.Clocks > 0) << C.Name;
        // The corners are checked in the other rows too, where they must not hold a clock.
        for (const QPoint &P : Corners)
            EXPECT_EQ(ClockAt(P), C.Clocks == 5) << C.Name << " at " << P.x() << "," << P.y();
        if (C.Clocks == 0) {
            // ClockAt is also false for a clock drawn in the wrong colours or place, so the
            // untouched middle pixel confirms that nothing was drawn there.
            EXPECT_EQ(Image.pixelColor(S / 2, S / 2), QColor(Qt::white)) << C.Name;
        }
    }
}

TEST(PGImage, LoadAndSave)
{
    // The formats have to be registered before the first save or load of a .bmp file in this test.
    RegisterStandardFileFormats();
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const std::string Path = Dir.filePath("p.bmp").toStdString();
    MakeSolid(12, 8, kBlue)->SaveToFile(Path);

    TPGImage View;
    View.SetShowHourGlass(false);
    // Setting the name also loads the file, so both the name and the picture are checked right
    // after it.
    View.SetFileName(Path);
    EXPECT_EQ(View.FileName(), Path);
    EXPECT_EQ(View.GetPictureWidth(), 12);
    EXPECT_EQ(View.PeekPixelGraphic()->GetPixelColor(2, 2), kBlue);
    // The loaded picture is hooked: a change lays the view out again.
    View.GetPixelGraphic()->SetSize(5, 5, pgbc24);
    // This change is not wrapped in BeginUpdate and EndUpdate; the test announces it itself, and
    // the view must then have taken the new width.
    View.GetPixelGraphic()->Changed();
    EXPECT_EQ(View.GetPictureWidth(), 5);

    const std::string Saved = Dir.filePath("q.bmp").toStdString();
    View.SaveToFile(Saved);
    // Saving under another name makes that name the view's own.
    EXPECT_EQ(View.FileName(), Saved);

    // A name without a file part leaves the view empty and takes the name.
    const std::string Folder = Dir.path().toStdString() + "/";
    View.LoadFromFile(Folder);
    EXPECT_TRUE(View.IsEmpty());
    EXPECT_EQ(View.FileName(), Folder);

    TPGImage Empty;
    try {
        // A try block is used because the text of the exception is checked as well as its type.
        // FAIL returns from the test and does not throw, so the handler below cannot swallow it.
        Empty.SaveToFile(Saved);
        FAIL() << "saving an empty view";
    } catch (const EPGEmpty &E) {
        EXPECT_STREQ(E.what(), "PixelGraphic is empty");
    }
}

TEST(PGImage, FailedLoadEmptiesTheViewAndReportsTheChangeFirst)
{
    RegisterStandardFileFormats();
    TPGImage View;
    View.SetShowHourGlass(false);
    View.SetPixelGraphic(MakeSolid(4, 4, kRed));
    // The value -1 cannot come from the counter, so it would show that the handler below never
    // ran.
    int ChangesBeforeThrow = -1;
    int Changes = 0;
    // Connected after the first picture was set, so only the change caused by the failed load is
    // counted.
    QObject::connect(&View, &TPGImage::OnPixelGraphicChange, [&] { ++Changes; });
    try {
        View.SetFileName("/nonexistent/folder/missing.bmp");
        FAIL() << "loading a missing file";
    } catch (const std::exception &) {
        // The count is copied as soon as the exception arrives. A value of 1 shows that the view
        // had already reported losing its old picture before the exception left SetFileName.
        ChangesBeforeThrow = Changes;
    }
    EXPECT_EQ(ChangesBeforeThrow, 1);
    EXPECT_TRUE(View.IsEmpty());
    // The name that failed is not kept, unlike a name that ends in a folder, which the view takes
    // without an error.
    EXPECT_TRUE(View.FileName().empty());
    EXPECT_EQ(View.GetPictureWidth(), 0);
}

TEST(PGImage, PaintEventsFramePaint)
{
    const TTestScreen Screen(24);
    auto View = MakeShownView(30, 30);
    View->SetPixelGraphic(MakeSolid(10, 10, kRed));
    std::vector<std::string> Order;
    QObject::connect(View.get(), &TPGImage::OnPainting, [&] { Order.push_back("painting"); });
    QObject::connect(View.get(), &TPGImage::OnPaint, [&] { Order.push_back("paint"); });
    (void)GrabViewport(*View);
    // The grab may cause more than one paint, so more entries are allowed; the order is read from
    // the first two.
    ASSERT_GE(Order.size(), 2u);
    EXPECT_EQ(Order[0], "painting");
    EXPECT_EQ(Order[1], "paint");
}

TEST(PGImage, PaletteOutsideItsRangeIsRefused)
{
    TPGImage View;
    // The two settings accept different ranges: pSource is refused here but accepted by the 8 bit
    // setting below, which in turn refuses pTrueColor.
    EXPECT_THROW(View.SetPalette8BitSys24BitGraphic(pSource), EPixelGraphic);
    EXPECT_THROW(View.SetPalette8BitSys8BitGraphic(pTrueColor), EPixelGraphic);
    View.SetPalette8BitSys8BitGraphic(pSource);
    EXPECT_EQ(View.Palette8BitSys8BitGraphic(), pSource);
}

// Each event the view publishes, raised as the host's user raises it (a load, a new picture, a change
// of the lent picture, a repaint), with a body that replaces the picture, empties the view or lets its
// window go (a box in whose event loop the host closes it).
class PGImageHandlers : public ::testing::Test
{
public:
    enum class TBody { Replace, Clear, Destroy };

    PGImageHandlers()
    {
        RegisterStandardFileFormats();
        EXPECT_TRUE(Dir.isValid());
        MakeSolid(24, 16, kBlue)->SaveToFile(Path);
    }
    // Window is null if a body has already closed it, and deleting null does nothing. The view is
    // a child of the window and goes with it.
    ~PGImageHandlers() override { delete Window.data(); }

    // Gives each combination of event and body a fresh window with a 20 x 10 red picture, since
    // the body before may have destroyed the last one.
    void Build()
    {
        delete Window.data();
        Window = new QWidget;
        Window->resize(200, 200);
        View = new TPGImage(Window);
        View->setFrameShape(QFrame::NoFrame);
        View->SetShowHourGlass(false);
        View->SetPixelGraphic(MakeSolid(20, 10, kRed));
        View->SetAutoSize(true);
        Window->show();
        (void)QTest::qWaitForWindowExposed(Window);
        // Events left over from showing the window are handled here, before the handler under test
        // is connected, so that they do not use up its one run.
        QApplication::processEvents();
        Ran = 0;
        // Connected before the handler under test, so Qt calls it first. When that handler
        // replaces the picture from inside this signal, the nested signal stores its newer size
        // last; in the opposite order the outer signal would overwrite it with the old size.
        QObject::connect(View.data(), &TPGImage::OnNewAutoSize, View.data(),
                         [this](int W, int H) { LastAutoSize = QSize(W, H); });
    }

    void Run(TBody Body)
    {
        // Only the first call acts; later ones are just counted. Without this, a body that sets a
        // picture would raise the same event again and recurse without end.
        if (Ran++)
            return;
        switch (Body) {
        case TBody::Replace:
            View->SetPixelGraphic(MakeSolid(7, 5, kGreen));
            break;
        case TBody::Clear:
            View->SetPixelGraphic(nullptr);
            break;
        case TBody::Destroy: {
            // The deletion is queued and then happens inside the wait below, while the view is
            // still in the middle of raising its event. The captured pointer is a QPointer, so it
            // reads null if the window has gone already.
            QTimer::singleShot(0, [W = Window] {
                if (W)
                    W->deleteLater();
            });
            EXPECT_TRUE(QTest::qWaitFor([this] { return Window.isNull(); }, 60000));
            break;
        }
        }
    }

    static constexpr TColor kGreen = RGB(0, 255, 0);
    const TTestScreen Screen{24};
    QTemporaryDir Dir;
    // Built from Dir, so it has to stay declared after it: members are initialised in the order of
    // their declaration.
    const std::string Path = Dir.filePath("p.bmp").toStdString();
    QPointer<QWidget> Window;
    // This and Window turn null when their objects are destroyed, which is how the test learns
    // that the view has gone without touching it.
    QPointer<TPGImage> View;
    QSize LastAutoSize;
    int Ran = 0;
};

// Destroying the view from inside its own paint is refused at once, not left to freed memory.
TEST(PGImageHandlersDeathTest, APaintHandlerThatDestroysTheViewStopsTheProgram)
{
    // In this style the child process starts the test program anew and does not just continue from
    // a fork, which matters in a program that may already have threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, which must end with this text in its error output. The
    // view and window of the parent process are not involved.
    EXPECT_DEATH(
        {
            const TTestScreen Screen(24);
            auto *Window = new QWidget;
            auto *View = new TPGImage(Window);
            View->SetPixelGraphic(MakeSolid(20, 10, kRed));
            QObject::connect(View, &TPGImage::OnPainting, View, [Window] { delete Window; });
            Window->show();
            (void)QTest::qWaitForWindowExposed(Window);
            View->viewport()->repaint();
        },
        "destroyed while it paints");
}

TEST_F(PGImageHandlers, EveryEventMayReplaceThePictureEmptyTheViewOrCloseItsWindow)
{
    using T = PGImageHandlers;
    using TConnect = std::function<void(T &, std::function<void()>)>;
    // The signals have different parameters, but the connected lambda takes none and Qt drops the
    // rest, so one helper serves them all. The view is looked up when the connection is made,
    // because Build creates a new one each time.
    const auto On = [](auto Signal) -> TConnect {
        return [Signal](T &F, std::function<void()> Run) {
            QObject::connect(F.View.data(), Signal, F.View.data(), [Run] { Run(); });
        };
    };
    const auto Load = [](T &F) { F.View->LoadFromFile(F.Path); };
    const auto NewPicture = [](T &F) { F.View->SetPixelGraphic(MakeSolid(30, 20, kBlue)); };
    const auto LentChange = [](T &F) {
        TPixelGraphic *Lent = F.View->GetPixelGraphic();
        Lent->BeginUpdate();
        Lent->SetSize(12, 12, pgbc24);
        Lent->EndUpdate();
    };
    const auto Repaint = [](T &F) { F.View->viewport()->repaint(); };
    const struct
    {
        const char *Name;
        TConnect Connect;
        std::function<void(T &)> Trigger;
        // Marks events raised during a paint, where the expected outcome is the opposite: a change
        // of the picture must be refused, not carried out.
        bool InPaint;
    } Cases[] = {
        {"new auto size, a load", On(&TPGImage::OnNewAutoSize), Load, false},
        {"new auto size, a new picture", On(&TPGImage::OnNewAutoSize), NewPicture, false},
        {"new auto size, a change of the lent picture", On(&TPGImage::OnNewAutoSize), LentChange, false},
        {"picture change, a load", On(&TPGImage::OnPixelGraphicChange), Load, false},
        {"picture change, a new picture", On(&TPGImage::OnPixelGraphicChange), NewPicture, false},
        {"picture change, a change of the lent picture", On(&TPGImage::OnPixelGraphicChange), LentChange,
         false},
        {"progress start, a load", On(&TPGImage::OnPixelGraphicProgressStart), Load, false},
        {"progress, a load", On(&TPGImage::OnPixelGraphicProgress), Load, false},
        {"progress end, a load", On(&TPGImage::OnPixelGraphicProgressEnd), Load, false},
        {"painting, a repaint", On(&TPGImage::OnPainting), Repaint, true},
        {"paint, a repaint", On(&TPGImage::OnPaint), Repaint, true},
    };
    const struct
    {
        TBody Body;
        const char *Name;
    } Bodies[] = {{TBody::Replace, "replaces the picture"},
                  {TBody::Clear, "empties the view"},
                  {TBody::Destroy, "closes the window"}};
    for (const auto &Case : Cases) {
        for (const auto &Body : Bodies) {
            // The view is painting: destroying it then is against its rule (see the header).
            if (Case.InPaint && Body.Body == TBody::Destroy)
                continue;
            SCOPED_TRACE(std::string(Case.Name) + ", " + Body.Name);
            Build();
            // The body is captured by value, so the handler does not refer to the loop variable.
            Case.Connect(*this, [this, B = Body.Body] { Run(B); });
            Case.Trigger(*this);
            QApplication::processEvents();
            // At least one call shows that the trigger really raised the event. There may be more,
            // since a body that changes the picture can raise it again.
            EXPECT_GE(Ran, 1);
            if (Body.Body == TBody::Destroy) {
                EXPECT_TRUE(Window.isNull());
                continue;
            }
            ASSERT_FALSE(View.isNull());
            const TPixelGraphic *Shown = View->PeekPixelGraphic();
            if (Case.InPaint) {
                // Refused: the paint under way keeps the picture it draws.
                ASSERT_NE(Shown, nullptr);
                EXPECT_EQ(Shown->GetWidth(), 20);
                // The grab paints once more and calls the handler again, but Ran is no longer 0,
                // so it does nothing. Red at (3, 3) shows that the first picture is still drawn.
                EXPECT_EQ(GrabbedColor(GrabViewport(*View), 3, 3), kRed);
                continue;
            }
            // The layout is the one of the picture the view holds now, whichever change came last.
            EXPECT_EQ(View->GetPictureWidth(), Shown ? Shown->GetWidth() : 0);
            EXPECT_EQ(View->GetPicBox()->width(), View->GetPictureWidth());
            // The view has no frame and sizes itself, so its size must equal the last one it
            // announced, even when announcements were nested.
            EXPECT_EQ(View->size(), LastAutoSize);
            // And the view goes on showing what it is given.
            Ran = 1;
            View->SetPixelGraphic(MakeSolid(9, 9, kGreen));
            EXPECT_EQ(View->GetPictureWidth(), 9);
            EXPECT_EQ(View->size(), LastAutoSize);
            EXPECT_EQ(GrabbedColor(GrabViewport(*View), 4, 4), kGreen);
        }
    }
}

} // namespace
