// The view's display copy: when one is made for the screen's depth and the stretch mode, how it
// reaches the view from its thread, and that a copy for an older picture is never shown.
#include "imagelib/gui/DisplayCopy.h"
#include "ViewTestSupport.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr TColor kRed = RGB(255, 0, 0);
constexpr TColor kBlue = RGB(0, 0, 255);

// Paints until the view holds a display copy (its build runs on the thread).
bool WaitForCopy(TPGImage &View)
{
    return QTest::qWaitFor(
        [&] {
            (void)GrabViewport(View);
            return View.PeekDisplayCopy() != nullptr;
        },
        20000);
}

std::unique_ptr<TPixelGraphic> MakePaletted(TPGBitCount BitCount, TPaletteIdent Ident)
{
    auto Graphic = std::make_unique<TPixelGraphic>();
    Graphic->SetSize(16, 8, BitCount);
    Graphic->SetPaletteIdent(Ident);
    return Graphic;
}

TEST(DisplayCopy, FastStretchOnATrueColourScreenNeverMakesACopy)
{
    const TTestScreen Screen(24);
    auto View = MakeShownView(100, 100);
    View->SetStretch(sAlwaysKAR);
    View->SetPixelGraphic(MakeSolid(300, 100, kRed));
    (void)GrabViewport(*View);
    QCoreApplication::processEvents();
    EXPECT_EQ(View->PeekDisplayCopy(), nullptr);
}

TEST(DisplayCopy, SynchronousPreciseCopyFollowsThePaintBoxSize)
{
    const TTestScreen Screen(24);
    auto View = MakeShownView(100, 100);
    View->SetUseThread(false);
    View->SetStretch(sAlwaysKAR);
    View->SetStretchMode(smPrecise);
    View->SetPixelGraphic(MakeSolid(200, 100, kBlue));
    // The first paint already shows the copy, built inside the paint.
    QImage Image = GrabViewport(*View);
    ASSERT_NE(View->PeekDisplayCopy(), nullptr);
    EXPECT_EQ(View->PeekDisplayCopy()->GetBitCount(), pgbc24);
    EXPECT_EQ(View->PeekDisplayCopy()->GetWidth(), 100);
    EXPECT_EQ(View->PeekDisplayCopy()->GetHeight(), 50);
    EXPECT_EQ(GrabbedColor(Image, 50, 25), kBlue);

    View->resize(60, 60);
    Image = GrabViewport(*View);
    ASSERT_NE(View->PeekDisplayCopy(), nullptr);
    EXPECT_EQ(View->PeekDisplayCopy()->GetWidth(), 60);
    EXPECT_EQ(View->PeekDisplayCopy()->GetHeight(), 30);

    // At its own size the picture needs no copy.
    View->SetStretch(sNeverKAR);
    (void)GrabViewport(*View);
    EXPECT_EQ(View->PeekDisplayCopy(), nullptr);
}

// A picture whose colour follows the position in steps of 24 columns and 16 rows, never wrapping:
// red counts the column steps, green the row steps. Rows are written whole, as a test of a
// 24-megapixel picture cannot afford a call per pixel.
std::unique_ptr<TPixelGraphic> MakeRamp(int Width, int Height)
{
    auto Graphic = std::make_unique<TPixelGraphic>();
    Graphic->SetSize(Width, Height, pgbc24);
    std::vector<std::uint8_t> Row(std::size_t(Width) * 3);
    for (int X = 0; X < Width; ++X) {
        Row[std::size_t(X) * 3] = 128;
        Row[std::size_t(X) * 3 + 2] = std::uint8_t(X / 24);
    }
    for (int Y = 0; Y < Height; ++Y) {
        for (int X = 0; X < Width; ++X)
            Row[std::size_t(X) * 3 + 1] = std::uint8_t(Y / 16);
        std::copy(Row.begin(), Row.end(), Graphic->GetScanLine(Y));
    }
    return Graphic;
}

TColor RampColor(int X, int Y)
{
    return RGB(X / 24, Y / 16, 128);
}

bool Near(TColor A, TColor B)
{
    return std::abs(GetRValue(A) - GetRValue(B)) <= 1 && std::abs(GetGValue(A) - GetGValue(B)) <= 1 &&
           GetBValue(A) == GetBValue(B);
}

// A 200 x 150 view showing Picture zoomed 16 times in precise mode, configured by Setup first.
std::unique_ptr<TPGImage> ZoomedPreciseView(const TPixelGraphic &Picture,
                                            const std::function<void(TPGImage &)> &Setup)
{
    auto View = MakeShownView(200, 150);
    Setup(*View);
    View->SetStretchMode(smPrecise);
    View->SetStretch(sZoomKAR);
    View->SetZoomFactor(16);
    View->AssignPixelGraphic(&Picture);
    return View;
}

// Zoomed 16 times in precise mode a 6000 x 4000 picture takes a paint box of 96000 x 64000 pixels;
// the copy holds only the part in view, wherever the view is scrolled, and the view shows the
// picture there. Tiles repeat the whole box, so a tiled view draws the picture as fast mode does.
TEST(DisplayCopy, ZoomedPreciseCopyHoldsOnlyThePartInView)
{
    const TTestScreen Screen(24);
    const auto Big = MakeRamp(6000, 4000);
    ASSERT_EQ(Big->GetPixelColor(4799, 3199), RampColor(4799, 3199));
    for (const bool Threaded : {false, true}) {
        SCOPED_TRACE(Threaded ? "built on the thread" : "built in the paint");
        auto View = ZoomedPreciseView(*Big, [&](TPGImage &View) { View.SetUseThread(Threaded); });
        ASSERT_EQ(View->GetPicBox()->size(), QSize(96000, 64000));
        const QSize Client = View->viewport()->size();
        for (const QPoint Scroll : {QPoint(0, 0), QPoint(48000, 32000)}) {
            SCOPED_TRACE(Scroll.x());
            View->horizontalScrollBar()->setValue(Scroll.x());
            View->verticalScrollBar()->setValue(Scroll.y());
            // Before the copy of the part arrives the picture itself stands in for it.
            const QPoint Probe(100, 70), InPicture = (Scroll + Probe) / 16;
            EXPECT_TRUE(Near(GrabbedColor(GrabViewport(*View), Probe.x(), Probe.y()),
                             RampColor(InPicture.x(), InPicture.y())));
            ASSERT_TRUE(WaitForCopy(*View));
            const TPixelGraphic &Copy = *View->PeekDisplayCopy();
            EXPECT_LE(Copy.GetWidth(), Client.width());
            EXPECT_LE(Copy.GetHeight(), Client.height());
            EXPECT_LE(std::int64_t(Copy.GetWidth()) * Copy.GetHeight(), kMaxDisplayCopyPixels);
            const QImage Image = GrabViewport(*View);
            for (const QPoint At :
                 {QPoint(8, 8), QPoint(100, 70), QPoint(Client.width() - 9, Client.height() - 9)}) {
                const QPoint InPicture = (Scroll + At) / 16;
                EXPECT_TRUE(
                    Near(GrabbedColor(Image, At.x(), At.y()), RampColor(InPicture.x(), InPicture.y())))
                    << "at " << At.x() << "," << At.y() << ": " << std::hex
                    << GrabbedColor(Image, At.x(), At.y());
            }
        }
        // A mirrored box shows its other side, for which the copy is built.
        View->SetFlipHorizontal(true);
        ASSERT_TRUE(WaitForCopy(*View));
        const QImage Mirrored = GrabViewport(*View);
        const int MirroredX = (96000 - 1 - (48000 + 100)) / 16;
        EXPECT_TRUE(Near(GrabbedColor(Mirrored, 100, 70), RampColor(MirroredX, (32000 + 70) / 16)))
            << std::hex << GrabbedColor(Mirrored, 100, 70);
        View->SetFlipHorizontal(false);

        View->SetTiling(tRepeat);
        const QImage Tiled = GrabViewport(*View);
        QCoreApplication::processEvents();
        EXPECT_EQ(View->PeekDisplayCopy(), nullptr);
        const QPoint InPicture = (QPoint(48000, 32000) + QPoint(100, 70)) / 16;
        EXPECT_TRUE(Near(GrabbedColor(Tiled, 100, 70), RampColor(InPicture.x(), InPicture.y())));
    }
}

// With the old copy kept on screen during a rebuild, a copy of one part of a large paint box covers
// nothing of the part in view after a scroll, a flip or a smaller zoom; until the new copy arrives
// the view shows the picture there, not the pixels of the previous paint.
TEST(DisplayCopy, AKeptCopyOfAnotherPartGivesWayToThePicture)
{
    const TTestScreen Screen(24);
    const auto Big = MakeRamp(6000, 4000);
    struct TCase
    {
        const char *What;
        std::function<void(TPGImage &)> Change;
        std::function<QPoint(QPoint)> InPicture; // the picture's pixel shown at a point of the view
    } const Cases[] = {
        {"scrolled",
         [](TPGImage &View) {
             View.horizontalScrollBar()->setValue(100);
             View.verticalScrollBar()->setValue(80);
         },
         [](QPoint At) { return (At + QPoint(100, 80)) / 16; }},
        {"mirrored", [](TPGImage &View) { View.SetFlipVertical(true); },
         [](QPoint At) { return QPoint(At.x(), 64000 - 1 - At.y()) / 16; }},
        {"zoomed out", [](TPGImage &View) { View.SetZoomFactor(0.5); }, [](QPoint At) { return At * 2; }},
    };
    for (const TCase &Case : Cases) {
        SCOPED_TRACE(Case.What);
        auto View = ZoomedPreciseView(*Big, [](TPGImage &View) { View.SetKeepOldPaintPixelGraphic(true); });
        ASSERT_TRUE(WaitForCopy(*View));
        Case.Change(*View);
        // This paint starts the new build; its copy can only arrive after it.
        const QImage Image = GrabViewport(*View);
        const QSize Client = View->viewport()->size();
        std::optional<QPoint> Wrong;
        for (int Y = 0; Y < Client.height() && !Wrong; Y += 10)
            for (int X = 0; X < Client.width() && !Wrong; X += 10) {
                const QPoint In = Case.InPicture(QPoint(X, Y));
                if (!Near(GrabbedColor(Image, X, Y), RampColor(In.x(), In.y())))
                    Wrong = QPoint(X, Y);
            }
        EXPECT_FALSE(Wrong) << "at " << Wrong->x() << "," << Wrong->y() << ": " << std::hex
                            << GrabbedColor(Image, Wrong->x(), Wrong->y());
    }
}

TEST(DisplayCopy, WhenAPalettedScreenNeedsACopy)
{
    struct
    {
        const char *Name;
        int Depth;
        TPGBitCount BitCount;
        TPaletteIdent Ident;
        TPaletteIdent ViewPalette8; // Palette8BitSys8BitGraphic
        bool Copy;
        TPGBitCount CopyBitCount;
    } const Cases[] = {
        {"8bit_screen_true_colour", 8, pgbc24, pTrueColor, pOptimized252Sys16, true, pgbc8},
        {"8bit_screen_source_palette", 8, pgbc8, pGray256, pSource, false, pgbc8},
        {"8bit_screen_same_palette", 8, pgbc8, pGray256, pGray256, false, pgbc8},
        {"8bit_screen_other_palette", 8, pgbc8, pGray256, pOptimized252Sys16, true, pgbc8},
        {"4bit_screen_system_colours", 4, pgbc4, pSys16, pOptimized252Sys16, false, pgbc4},
        {"4bit_screen_gray", 4, pgbc8, pGray256, pOptimized252Sys16, true, pgbc4},
        {"4bit_screen_true_colour", 4, pgbc24, pTrueColor, pOptimized252Sys16, true, pgbc4},
        {"24bit_screen_paletted", 24, pgbc8, pGray256, pOptimized252Sys16, false, pgbc8},
    };
    for (const auto &C : Cases) {
        const TTestScreen Screen(C.Depth);
        auto View = MakeShownView(60, 60);
        View->SetUseThread(false);
        View->SetPalette8BitSys8BitGraphic(C.ViewPalette8);
        View->SetPixelGraphic(C.BitCount == pgbc24 ? MakeSolid(16, 8, kRed)
                                                   : MakePaletted(C.BitCount, C.Ident));
        (void)GrabViewport(*View);
        const TPixelGraphic *Copy = View->PeekDisplayCopy();
        ASSERT_EQ(Copy != nullptr, C.Copy) << C.Name;
        if (!Copy)
            continue;
        EXPECT_EQ(Copy->GetBitCount(), C.CopyBitCount) << C.Name;
        EXPECT_EQ(Copy->GetWidth(), 16) << C.Name;
        if (C.Depth == 4) {
            EXPECT_EQ(Copy->GetPaletteIdent(), pSys16) << C.Name;
        }
    }
}

TEST(DisplayCopy, EightBitScreenCopyTakesTheChosenPalette)
{
    // A paletted picture of its own colours: only a copy of its palette keeps them.
    auto MakeOwnPalette = [] {
        auto Graphic = std::make_unique<TPixelGraphic>();
        Graphic->SetSize(16, 8, pgbc8);
        Graphic->SetPaletteCount(4);
        for (int I = 0; I < 4; ++I)
            Graphic->SetPaletteEntry(I, RGB(10 + 60 * I, 200 - 40 * I, 33 * I));
        for (int Y = 0; Y < 8; ++Y)
            for (int X = 0; X < 16; ++X)
                Graphic->SetPixel(X, Y, X / 4);
        return Graphic;
    };
    struct
    {
        const char *Name;
        bool TrueColour;
        TStretchMode Mode; // smPrecise with the picture fitted into 60 x 30
        TPaletteIdent Palette24, Palette8;
        bool Allow24BitStretch;
        TPaletteIdent WantIdent; // pUnknown: the picture's own palette
    } const Cases[] = {
        {"fixed_palette_for_true_colour", true, smFast, pGray256, pOptimized252Sys16, false, pGray256},
        {"fixed_palette_for_paletted", false, smFast, pOptimized252Sys16, pSpecial216, false, pSpecial216},
        {"source_palette_scaled", false, smPrecise, pOptimized252Sys16, pSource, false, pUnknown},
        {"optimal_through_24bit_stretch", true, smPrecise, pOptimized252Sys16, pOptimized252Sys16, true,
         pOptimized252Sys16},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Name);
        const TTestScreen Screen(8);
        auto View = MakeShownView(60, 60);
        View->SetUseThread(false);
        View->SetStretch(sAlwaysKAR);
        View->SetStretchMode(C.Mode);
        View->SetAllow24BitStretch(C.Allow24BitStretch);
        View->SetPalette8BitSys24BitGraphic(C.Palette24);
        View->SetPalette8BitSys8BitGraphic(C.Palette8);
        View->SetPixelGraphic(C.TrueColour ? MakeSolid(16, 8, kRed) : MakeOwnPalette());
        (void)GrabViewport(*View);
        const TPixelGraphic *Copy = View->PeekDisplayCopy();
        ASSERT_NE(Copy, nullptr);
        EXPECT_EQ(Copy->GetBitCount(), pgbc8);
        EXPECT_EQ(Copy->GetWidth(), C.Mode == smFast ? 16 : 60);
        EXPECT_EQ(Copy->GetHeight(), C.Mode == smFast ? 8 : 30);
        if (C.WantIdent == pUnknown) {
            EXPECT_EQ(Copy->Palette(), View->PeekPixelGraphic()->Palette());
            EXPECT_EQ(Copy->GetPixelColor(59, 29), View->PeekPixelGraphic()->GetPixelColor(15, 7));
        } else if (C.WantIdent == pOptimized252Sys16) {
            // The palette computed from the picture's one colour holds a colour close to it.
            const TColor Shown = Copy->GetPixelColor(30, 15);
            EXPECT_GE(GetRValue(Shown), 240);
            EXPECT_LE(GetGValue(Shown), 8);
            EXPECT_LE(GetBValue(Shown), 8);
        } else {
            EXPECT_EQ(Copy->GetPaletteIdent(), C.WantIdent);
        }
    }
}

TEST(DisplayCopy, ThreadedCopyArrivesAsAnEvent)
{
    const TTestScreen Screen(8);
    auto View = MakeShownView(100, 100);
    View->SetPixelGraphic(MakeSolid(64, 48, kRed));
    (void)GrabViewport(*View);
    ASSERT_TRUE(WaitForCopy(*View));
    EXPECT_EQ(View->PeekDisplayCopy()->GetBitCount(), pgbc8);
    EXPECT_EQ(View->PeekDisplayCopy()->GetWidth(), 64);
    // Lending the picture stops the (finished) thread but keeps the copy.
    EXPECT_NE(View->GetPixelGraphic(), nullptr);
    EXPECT_NE(View->PeekDisplayCopy(), nullptr);
}

TEST(DisplayCopy, ReduceOnLoadReplacesThePictureOnce)
{
    const TTestScreen Screen(8);
    auto View = MakeShownView(100, 100);
    View->SetReduceOnLoad(true);
    View->SetPixelGraphic(MakeSolid(64, 48, kRed));
    const TPixelGraphic *Loaded = View->PeekPixelGraphic();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            (void)GrabViewport(*View);
            return View->PeekPixelGraphic() != Loaded;
        },
        20000));
    const TPixelGraphic *Reduced = View->PeekPixelGraphic();
    EXPECT_EQ(Reduced->GetBitCount(), pgbc8);
    EXPECT_EQ(View->PeekDisplayCopy(), nullptr);
    for (int I = 0; I < 5; ++I) {
        (void)GrabViewport(*View);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(View->PeekPixelGraphic(), Reduced);
    EXPECT_EQ(View->PeekDisplayCopy(), nullptr);
}

TEST(DisplayCopy, ReplacementOnLoadLaysTheViewOutAgain)
{
    // The copy is built for one paint box, the view is resized before it arrives; the reduced
    // picture replaces the loaded one, and the view must show it, not a placeholder.
    const TTestScreen Screen(24);
    auto View = MakeShownView(100, 100);
    View->SetReduceOnLoad(true);
    View->SetStretch(sAlwaysKAR);
    View->SetStretchMode(smPrecise);
    View->SetPicBoxColor(QColor(255, 255, 0));
    View->SetPixelGraphic(MakeSolid(200, 100, kBlue));
    const TPixelGraphic *Loaded = View->PeekPixelGraphic();
    (void)GrabViewport(*View);
    View->resize(80, 80);
    ASSERT_TRUE(QTest::qWaitFor([&] { return View->PeekPixelGraphic() != Loaded; }, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(View->GetPictureWidth(), 100);
    EXPECT_EQ(View->GetPictureHeight(), 50);
    EXPECT_EQ(View->GetPicBox()->size(), QSize(80, 40));
    const QImage Image = GrabViewport(*View);
    EXPECT_EQ(GrabbedColor(Image, 40, 20), kBlue);
}

TEST(DisplayCopy, ACopyOfAnOlderBuildIsFreedUnseen)
{
    const TTestScreen Screen(24);
    auto View = MakeShownView(100, 100);
    View->SetStretch(sAlwaysKAR);
    View->SetStretchMode(smPrecise);
    View->SetPixelGraphic(MakeSolid(200, 100, kBlue));
    ASSERT_TRUE(WaitForCopy(*View));
    // A late result of generation 0 (older than every build) holding a red picture.
    QCoreApplication::postEvent(View.get(), new TDisplayCopyReadyEvent(0, MakeSolid(100, 50, kRed)));
    QCoreApplication::postEvent(View.get(), new TDisplayCopyProgressEvent(0, 3, 50));
    QCoreApplication::processEvents();
    ASSERT_NE(View->PeekDisplayCopy(), nullptr);
    EXPECT_EQ(View->PeekDisplayCopy()->GetPixelColor(5, 5), kBlue);
    EXPECT_EQ(View->ProgressStage(), 1);
    EXPECT_EQ(GrabbedColor(GrabViewport(*View), 50, 25), kBlue);
}

TEST(DisplayCopy, APictureReplacedDuringItsBuildNeverShowsTheOldCopy)
{
    const TTestScreen Screen(24);
    auto View = MakeShownView(100, 100);
    View->SetStretch(sAlwaysKAR);
    View->SetStretchMode(smPrecise);
    View->SetPicBoxColor(QColor(255, 255, 0));
    for (int Round = 0; Round < 40; ++Round) {
        View->SetPixelGraphic(MakeSolid(400, 200, kRed));
        (void)GrabViewport(*View);
        // Let the old build run for a moment: sometimes it is stopped midway, sometimes its copy
        // is shown first, and sometimes its copy waits in the queue when the new picture comes.
        if (Round % 4 == 3)
            QThread::msleep(50);
        for (int I = 0; I < Round % 3; ++I) {
            QThread::msleep(Round % 5);
            QCoreApplication::processEvents();
        }
        View->SetPixelGraphic(MakeSolid(400, 200, kBlue));
        bool SawRed = false;
        const bool Arrived = QTest::qWaitFor(
            [&] {
                const QImage Image = GrabViewport(*View);
                SawRed = SawRed || GrabbedColor(Image, 50, 25) == kRed;
                return View->PeekDisplayCopy() != nullptr;
            },
            20000);
        ASSERT_TRUE(Arrived) << "round " << Round;
        EXPECT_FALSE(SawRed) << "round " << Round;
        EXPECT_EQ(View->PeekDisplayCopy()->GetPixelColor(10, 10), kBlue) << "round " << Round;
        EXPECT_EQ(GrabbedColor(GrabViewport(*View), 50, 25), kBlue) << "round " << Round;
    }
}

TEST(DisplayCopy, KeptOldCopyStaysUntilItsSuccessorArrives)
{
    const TTestScreen Screen(24);
    auto View = MakeShownView(100, 100);
    View->SetKeepOldPaintPixelGraphic(true);
    View->SetStretch(sAlwaysKAR);
    View->SetStretchMode(smPrecise);
    View->SetPixelGraphic(MakeSolid(200, 100, kRed));
    ASSERT_TRUE(WaitForCopy(*View));
    View->SetPixelGraphic(MakeSolid(200, 100, kBlue));
    ASSERT_NE(View->PeekDisplayCopy(), nullptr);
    EXPECT_EQ(View->PeekDisplayCopy()->GetPixelColor(1, 1), kRed);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            (void)GrabViewport(*View);
            return View->PeekDisplayCopy()->GetPixelColor(1, 1) == kBlue;
        },
        20000));
}

TEST(DisplayCopy, KeptCopyShowsTheClocksOfItsRebuild)
{
    // On an 8-bit screen the rebuild first counts the colours of every row of the new picture,
    // which takes long enough to report progress before its copy is done.
    const TTestScreen Screen(8);
    auto View = MakeShownView(200, 200);
    View->SetKeepOldPaintPixelGraphic(true);
    View->SetStretch(sAlwaysKAR);
    View->SetStretchMode(smPrecise);
    View->SetProgressClockLineColor(QColor(0, 255, 0));
    View->SetPixelGraphic(MakeSolid(400, 200, kRed));
    ASSERT_TRUE(WaitForCopy(*View));
    const TColor Kept = View->PeekDisplayCopy()->GetPixelColor(1, 1);
    auto Large = std::make_unique<TPixelGraphic>();
    Large->SetSize(6000, 3000, pgbc24);
    for (int Y = 0; Y < 3000; ++Y) {
        std::uint8_t *Row = Large->GetScanLine(Y);
        for (int X = 0; X < 6000; ++X)
            Row[3 * X] = 255; // blue, stored blue-green-red
    }
    View->SetPixelGraphic(std::move(Large));
    (void)GrabViewport(*View);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return View->ProgressPercent() > 0 || View->PeekDisplayCopy()->GetPixelColor(1, 1) != Kept; },
        20000));
    if (View->PeekDisplayCopy()->GetPixelColor(1, 1) != Kept)
        GTEST_SKIP() << "the copy was built before it reported progress";
    const QImage Image = GrabViewport(*View);
    EXPECT_EQ(GrabbedColor(Image, 20, 80), Kept);            // the kept copy
    EXPECT_EQ(GrabbedColor(Image, 100, 50), RGB(0, 255, 0)); // the middle clock's hands
}

TEST(DisplayCopy, ABuildStoppedToLendThePictureStartsAgainByItself)
{
    const TTestScreen Screen(8);
    auto View = MakeShownView(100, 100);
    View->SetPixelGraphic(MakePicture(1200, 900, [](int X, int Y) { return RGB(X, Y, X ^ Y); }));
    (void)GrabViewport(*View);
    // Lending stops the running build; its copy is lost, and the view must not wait for it.
    ASSERT_NE(View->GetPixelGraphic(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return View->PeekDisplayCopy() != nullptr; }, 20000));
}

TEST(DisplayCopy, ViewDestroyedWhileBuilding)
{
    const TTestScreen Screen(8);
    for (int Round = 0; Round < 10; ++Round) {
        auto View = MakeShownView(100, 100);
        View->SetPixelGraphic(MakeSolid(300, 300, kRed));
        (void)GrabViewport(*View);
        if (Round % 2)
            QThread::msleep(1);
        View.reset();
        QCoreApplication::processEvents();
    }
}

} // namespace

namespace {

// Collects what a build posts.
class TRecorder : public QObject
{
public:
    std::vector<std::pair<int, int>> Progress; // stage, percent
    std::unique_ptr<TPixelGraphic> Copy;
    int Ready = 0;

protected:
    bool event(QEvent *Event) override
    {
        if (Event->type() == TDisplayCopyProgressEvent::EventType()) {
            auto *P = static_cast<TDisplayCopyProgressEvent *>(Event);
            Progress.emplace_back(P->Stage, P->Percent);
            return true;
        }
        if (Event->type() == TDisplayCopyReadyEvent::EventType()) {
            ++Ready;
            Copy = std::move(static_cast<TDisplayCopyReadyEvent *>(Event)->Graphic);
            return true;
        }
        return QObject::event(Event);
    }
};

TEST(DisplayCopyBuild, PaletteThenStretchReportTheirStages)
{
    const auto Source = MakePicture(600, 400, [](int X, int Y) { return RGB(X * 7, Y * 3, (X ^ Y) & 0xFF); });
    TRecorder Recorder;
    TCreatePaintPGThread Thread(false);
    Thread.Window = &Recorder;
    Thread.Generation = 7;
    Thread.Source = Source.get();
    Thread.OptimalPalette = true;
    Thread.Result = std::make_unique<TPixelGraphic>();
    Thread.Result->SetSize(300, 200, pgbc8);
    Thread.HookProgress(*Thread.Result);
    Thread.start(); // on its own thread, as the view runs it
    Thread.wait();
    QCoreApplication::processEvents();
    ASSERT_EQ(Recorder.Ready, 1);
    ASSERT_NE(Recorder.Copy, nullptr);
    EXPECT_EQ(Recorder.Copy->GetBitCount(), pgbc8);
    EXPECT_GT(Recorder.Copy->GetPaletteCount(), 16);
    EXPECT_FALSE(Recorder.Copy->GetOnProgress()) << "the copy must not call back into its builder";
    int LastStage = 1;
    for (const auto &[Stage, Percent] : Recorder.Progress) {
        EXPECT_TRUE(Stage == 1 || Stage == 2) << Stage;
        EXPECT_GE(Stage, LastStage);
        EXPECT_GE(Percent, 0);
        EXPECT_LE(Percent, 100);
        LastStage = Stage;
    }
}

TEST(DisplayCopyBuild, StoppedBuildHandsNothingOver)
{
    const auto Source = MakeSolid(600, 400, kRed);
    TRecorder Recorder;
    TCreatePaintPGThread Thread(false);
    Thread.Window = &Recorder;
    Thread.Source = Source.get();
    Thread.Result = std::make_unique<TPixelGraphic>();
    Thread.Result->SetSize(300, 200, pgbc24);
    Thread.HookProgress(*Thread.Result);
    Thread.start();
    Thread.requestInterruption();
    Thread.wait();
    QCoreApplication::processEvents();
    if (!Thread.HandedOver())
        EXPECT_EQ(Recorder.Ready, 0);
    else
        EXPECT_EQ(Recorder.Ready, 1); // finished before it was told to stop
}

TEST(DisplayCopyBuild, SamePalettedSizeIsRemappedThroughATable)
{
    auto Source = std::make_unique<TPixelGraphic>();
    Source->SetSize(40, 30, pgbc8);
    Source->SetPaletteIdent(pGray256);
    for (int Y = 0; Y < 30; ++Y)
        for (int X = 0; X < 40; ++X)
            Source->SetPixel(X, Y, (X * 7 + Y * 3) & 0xFF);
    TCreatePaintPGThread Thread(false);
    Thread.Post = false;
    std::unique_ptr<TPixelGraphic> Copy;
    Thread.Done = [&](std::unique_ptr<TPixelGraphic> G) { Copy = std::move(G); };
    Thread.Source = Source.get();
    Thread.OptimalPalette = true;
    Thread.Result = std::make_unique<TPixelGraphic>();
    Thread.Result->SetSize(40, 30, pgbc8);
    Thread.Build();
    ASSERT_NE(Copy, nullptr);
    // Each pixel takes the copy's palette entry nearest to the source's colour, found without the
    // cache as the table was.
    Copy->SetPaletteCacheEnabled(false);
    for (int Y = 0; Y < 30; ++Y)
        for (int X = 0; X < 40; ++X) {
            const TColor Want = Copy->GetPaletteEntry(Copy->NearestPaletteIndex(Source->GetPixelColor(X, Y)));
            ASSERT_EQ(Copy->GetPixelColor(X, Y), Want) << X << "," << Y;
        }
}

} // namespace
