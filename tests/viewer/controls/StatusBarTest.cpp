#include "viewer/controls/StatusBar.h"
#include "common/HandlerTable.h"
#include "common/QtPrinters.h"
#include "common/UserInput.h"
#include "platform/keyboard/LockKeys.h"
#include "tools/controls/WindowClosing.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <functional>
#include <limits>

namespace {

// Any two of these colours differ by more than 100 in at least one channel, so a count with a
// tolerance of 100 never takes one pure colour for another. Ink and GaugeBlue, for instance, are
// 200 apart in blue.
const QColor Face(240, 240, 240);
const QColor Ink(0, 0, 0);
const QColor Gray(128, 128, 128);
const QColor GaugeBlue(0, 0, 200);
const QColor GaugeText(255, 255, 0);

// A bar with a fixed palette and size, so that the colours and positions in the tests don't depend
// on the desktop's style.
class StatusBarTest : public ::testing::Test
{
protected:
    StatusBarTest()
    {
        QPalette Palette = Bar.palette();
        Palette.setColor(QPalette::Window, Face);
        Palette.setColor(QPalette::WindowText, Ink);
        // Lock key panels use this colour for their text while the key is off.
        Palette.setColor(QPalette::Disabled, QPalette::Text, Gray);
        Bar.setPalette(Palette);
        // Without the grip the last panel can run to the right edge of the bar.
        Bar.setSizeGripEnabled(false);
        Bar.resize(400, 24);
    }
    // The readers capture locals of a test body, so none may outlive it.
    ~StatusBarTest() override { SetLockKeyReader(nullptr); }

    // Appends a panel. The width is set before the type because some types choose their own: a
    // lock key panel or a glyph panel replaces the 100 given here.
    TmvStatusPanel *Add(TmvStatusPanelType Type, int Width = 100)
    {
        TmvStatusPanel *Panel = Bar.Panels().Add();
        Panel->SetWidth(Width);
        Panel->SetPanelType(Type);
        return Panel;
    }

    // Paints the bar afresh on each call. The fixed format without alpha lets pixels be compared
    // as plain numbers.
    QImage Render() { return Bar.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Leaves out one pixel on each side, so the panel's edge doesn't take part in the comparisons.
    QRect Inner(int Index) { return Bar.PanelRect(Index).adjusted(1, 1, -1, -1); }

    // The pixels a panel should show: its background and the text drawn as the panel draws it.
    QImage Expected(int Index, const QString &Text, int Flags, const QColor &Color)
    {
        const QRect Area = Inner(Index);
        QPixmap Pixmap(Area.size());
        Pixmap.fill(Face);
        QPainter Painter(&Pixmap);
        Painter.setFont(Bar.font());
        Painter.setPen(Color);
        QRect TextArea(QPoint(0, 0), Area.size());
        // A right-aligned text ends one pixel before the edge, so the reference has to do the
        // same.
        if (Flags & Qt::AlignRight)
            TextArea.setRight(TextArea.right() - 1);
        Painter.drawText(TextArea, Flags, Text);
        Painter.end();
        return Pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Compares a panel's inner area with an expected image, naming the first difference.
    void ExpectPanel(int Index, const QImage &Wanted)
    {
        const QImage Shown = Render().copy(Inner(Index));
        // Must hold before the loops, which read both images with the same coordinates. On failure
        // it leaves this helper only; the test goes on.
        ASSERT_EQ(Shown.size(), Wanted.size());
        for (int Y = 0; Y < Shown.height(); ++Y) {
            for (int X = 0; X < Shown.width(); ++X) {
                if (Shown.pixel(X, Y) != Wanted.pixel(X, Y)) {
                    ADD_FAILURE() << "panel " << Index << " differs at " << X << "," << Y << ": "
                                  << QColor(Shown.pixel(X, Y)).name().toStdString() << " instead of "
                                  << QColor(Wanted.pixel(X, Y)).name().toStdString();
                    // One failure is enough; a shifted text would otherwise report hundreds of
                    // pixels.
                    return;
                }
            }
        }
    }

    // Pixels of a colour; with a tolerance, also the blended edges of anti-aliased text.
    int CountColor(const QImage &Image, const QRect &Area, const QColor &Color, int Tolerance = 0)
    {
        int Count = 0;
        for (int Y = Area.top(); Y <= Area.bottom(); ++Y) {
            for (int X = Area.left(); X <= Area.right(); ++X) {
                const QColor Pixel(Image.pixel(X, Y));
                // Adds 1 when all three channels are within the tolerance. For Ink and 100, the
                // pixel (100, 100, 100) counts and (101, 0, 0) does not.
                Count += std::abs(Pixel.red() - Color.red()) <= Tolerance &&
                         std::abs(Pixel.green() - Color.green()) <= Tolerance &&
                         std::abs(Pixel.blue() - Color.blue()) <= Tolerance;
            }
        }
        return Count;
    }

    TmvStatusBar Bar;
};

// The flags of a plain, left-aligned panel text.
constexpr int Left = Qt::AlignVCenter | Qt::TextSingleLine | Qt::AlignLeft;

} // namespace

TEST_F(StatusBarTest, TextPanelsDrawTheirTextByAlignment)
{
    TmvStatusPanel *Plain = Add(TmvStatusPanelType::sptNormal);
    TmvStatusPanel *Right = Add(TmvStatusPanelType::sptNormal);
    // The last panel is stretched to the bar's end, so an extra one is added to let those before
    // it keep their set width. Many tests below do the same.
    Add(TmvStatusPanelType::sptNormal);
    Plain->SetText("Files: 12");
    Right->SetText("3.2 MB");
    Right->SetAlignment(TAlignment::taRightJustify);
    ExpectPanel(0, Expected(0, "Files: 12", Left, Ink));
    ExpectPanel(1, Expected(1, "3.2 MB", Qt::AlignVCenter | Qt::TextSingleLine | Qt::AlignRight, Ink));
    ExpectPanel(2, Expected(2, "", Left, Ink));
    const QImage Shown = Render();
    const QRect Area = Inner(1);
    // The strip is one pixel wide and as high as the area, so a count equal to the height means
    // the column is empty.
    EXPECT_EQ(CountColor(Shown, QRect(Area.right(), Area.top(), 1, Area.height()), Face), Area.height())
        << "a right-aligned text keeps a pixel free at the right edge";
    EXPECT_EQ(Bar.PanelRect(2).right(), Bar.width() - 1) << "the last panel reaches the right edge";
}

TEST_F(StatusBarTest, EllipsisPanelsShortenAndHintTheFullText)
{
    TmvStatusPanel *Text = Add(TmvStatusPanelType::sptEllipsisText, 80);
    TmvStatusPanel *Path = Add(TmvStatusPanelType::sptEllipsisPath, 120);
    const QString Long = "A rather long text that cannot fit";
    const QString File = "/home/user/Pictures/Holidays/2023/beach.jpg";
    Text->SetText(Long);
    Path->SetText(File);
    const QFontMetrics Metrics(Bar.font());
    // The text is shortened to the inner width, not the panel's full width; a difference would
    // move the dots.
    ExpectPanel(0, Expected(0, Metrics.elidedText(Long, Qt::ElideRight, Inner(0).width()), Left, Ink));
    const QImage Shown = Render();
    EXPECT_GT(CountColor(Shown, Inner(1), Ink), 0);

    // The three dots are only a marker. HintAt replaces them with the panel's full text.
    EXPECT_EQ(Text->Hint(), "...");
    QRect HintRect;
    EXPECT_EQ(Bar.HintAt(Bar.PanelRect(0).center(), &HintRect), Long);
    EXPECT_EQ(HintRect, Bar.PanelRect(0));
    // The handler receives the hint with the marker already replaced and may still change it,
    // which is why the result holds the whole file name.
    Path->OnHintText = [](TmvStatusBar *, TmvStatusPanel *, QString &Hint) { Hint = "changed " + Hint; };
    EXPECT_EQ(Bar.HintAt(Bar.PanelRect(1).center(), nullptr), "changed " + File);
}

TEST_F(StatusBarTest, BarHintCoversThePanelsWithoutHints)
{
    Add(TmvStatusPanelType::sptNormal)->SetHint("first");
    Add(TmvStatusPanelType::sptNormal);
    Add(TmvStatusPanelType::sptNormal);
    Add(TmvStatusPanelType::sptNormal)->SetHint("last");
    Bar.resize(500, 24);
    Bar.setToolTip("the bar");
    QRect Rect;
    // Panels 1 and 2 have no hint of their own, so pointing at either gives the bar's tool tip.
    // The area runs from just after panel 0 to just before panel 3, so the tip need not change
    // between the two.
    EXPECT_EQ(Bar.HintAt(Bar.PanelRect(1).center(), &Rect), "the bar");
    EXPECT_EQ(Rect.left(), Bar.PanelRect(0).right() + 1);
    EXPECT_EQ(Rect.right(), Bar.PanelRect(3).left() - 1);
    EXPECT_TRUE(Rect.contains(Bar.PanelRect(2).center())) << "one hint over both panels";
}

TEST_F(StatusBarTest, PercentGaugeChangesTextColourWhereTheBarEnds)
{
    TmvStatusPanel *Gauge = Add(TmvStatusPanelType::sptGauge, 200);
    Add(TmvStatusPanelType::sptNormal);
    Gauge->GaugeAttrs().SetColor(GaugeBlue);
    Gauge->GaugeAttrs().SetTextColor(GaugeText);
    // Choosing the gauge type centres the text without a call to SetAlignment.
    EXPECT_EQ(Gauge->Alignment(), TAlignment::taCenter);
    const QRect Area = Inner(0);
    // What must be visible at one position: the gauge colour, the bar colour, and the text in
    // either of its two colours.
    struct Case
    {
        int Position;
        bool BlueShown, FaceShown, InkText, YellowText;
    };
    // At 0 only the bar colour and dark text may appear, at 100 only the gauge colour and its own
    // text colour. The row for 50 comes last because the checks after the loop use the position it
    // leaves behind.
    for (const Case &Row : {Case{0, false, true, true, false}, Case{100, true, false, false, true},
                            Case{50, true, true, false, false}}) {
        Gauge->GaugeAttrs().SetPosition(Row.Position);
        const QImage Shown = Render();
        EXPECT_EQ(CountColor(Shown, Area, GaugeBlue) > 0, Row.BlueShown) << Row.Position;
        EXPECT_EQ(CountColor(Shown, Area, Face) > 0, Row.FaceShown) << Row.Position;
        // At 50 the text has both colours, so its two flags in the table are not used and each
        // half is checked below.
        if (Row.Position != 50) {
            EXPECT_EQ(CountColor(Shown, Area, Ink, 100) > 0, Row.InkText) << Row.Position;
            EXPECT_EQ(CountColor(Shown, Area, GaugeText, 100) > 0, Row.YellowText) << Row.Position;
        }
    }
    // At 50% the left half is the gauge and the right half the bar; the centred text "50%"
    // straddles the edge in both colours.
    const QImage Half = Render();
    const QRect Filled(Area.left(), Area.top(), Area.width() / 2, Area.height());
    // Takes the rest of the width, so an odd column falls to the empty side: 199 splits into 99
    // and 100.
    const QRect Empty(Area.left() + Area.width() / 2, Area.top(), Area.width() - Area.width() / 2,
                      Area.height());
    EXPECT_EQ(CountColor(Half, Filled, Face), 0);
    EXPECT_EQ(CountColor(Half, Empty, GaugeBlue), 0);
    EXPECT_GT(CountColor(Half, Filled, GaugeText, 100), 0);
    EXPECT_GT(CountColor(Half, Empty, Ink, 100), 0);
    EXPECT_EQ(CountColor(Half, Empty, GaugeText, 100), 0);
    EXPECT_EQ(CountColor(Half, Filled, Ink, 100), 0);

    // A text set by the caller replaces the percentage. At position 0 no gauge lies beneath it, so
    // the plain reference image will do.
    Gauge->SetText("Saving");
    Gauge->GaugeAttrs().SetPosition(0);
    ExpectPanel(0, Expected(0, "Saving", Qt::AlignVCenter | Qt::TextSingleLine | Qt::AlignHCenter, Ink));
}

TEST_F(StatusBarTest, IndeterminateGaugeWaitsForEnabledAndMoves)
{
    TmvStatusPanel *Gauge = Add(TmvStatusPanelType::sptNormal, 120);
    Add(TmvStatusPanelType::sptNormal);
    Gauge->GaugeAttrs().SetColor(GaugeBlue);
    // The style is set before the panel becomes a gauge, since it is the change of type that finds
    // an endless style and leaves the panel disabled.
    Gauge->GaugeAttrs().SetStyle(TmvGaugeStyle::gsIndeterminate);
    Gauge->SetPanelType(TmvStatusPanelType::sptGauge);
    EXPECT_FALSE(Gauge->Enabled()) << "an endless gauge starts disabled";
    // A disabled gauge needs no timer, and nothing of it is drawn.
    EXPECT_EQ(Bar.Panels().Timer(), nullptr);
    EXPECT_EQ(CountColor(Render(), Inner(0), GaugeBlue), 0);

    Gauge->SetEnabled(true);
    ASSERT_TRUE(Bar.Panels().Timer());
    EXPECT_EQ(Bar.Panels().Timer()->interval(), 50);
    // Gives the distance from the panel's inner left edge to the first column that holds the gauge
    // colour, or -1 if there is none. It renders to find out, so calling it also moves the ball.
    auto BallLeft = [&] {
        const QImage Shown = Render();
        const QRect Area = Inner(0);
        for (int X = Area.left(); X <= Area.right(); ++X)
            for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
                if (QColor(Shown.pixel(X, Y)) == GaugeBlue)
                    return X - Area.left();
        return -1;
    };
    const int First = BallLeft();
    const int Second = BallLeft();
    EXPECT_GE(First, 0);
    EXPECT_EQ(Second - First, Gauge->GaugeAttrs().Speed()) << "one step of Speed pixels per drawing";
    // 40 drawings of 4 pixels make 160, enough to cross a panel of 120 once, so the ball must be
    // on its way back.
    for (int Step = 0; Step < 40; ++Step)
        Render();
    EXPECT_LT(Gauge->GaugeStep(), 0) << "it turns at the right edge";
    // The ball has to stay inside the panel, with at least 10 pixels to the right of its left
    // side.
    EXPECT_LT(BallLeft() + 10, Inner(0).width());

    // Both values are refused and the default of 4 stays.
    Gauge->GaugeAttrs().SetSpeed(0);
    Gauge->GaugeAttrs().SetSpeed(-3);
    EXPECT_EQ(Gauge->GaugeAttrs().Speed(), 4) << "a speed must be positive";
    Gauge->SetEnabled(false);
    // Offset and direction are both reset, so a gauge that was moving left starts again from the
    // left edge, moving right.
    EXPECT_EQ(Gauge->GaugeOffset(), 0) << "disabling resets it to the left";
    EXPECT_EQ(Gauge->GaugeStep(), 4);
    EXPECT_EQ(Bar.Panels().Timer(), nullptr);
}

TEST_F(StatusBarTest, GaugeOfTheLargestSpeedKeepsTurning)
{
    for (const TmvGaugeStyle Style : {TmvGaugeStyle::gsIndeterminate, TmvGaugeStyle::gsIndeterminate2}) {
        // Each style starts with a new panel, free of the offset and direction the previous one
        // ended with.
        Bar.Panels().Clear();
        TmvStatusPanel *Gauge = Add(TmvStatusPanelType::sptGauge, 120);
        Add(TmvStatusPanelType::sptNormal);
        Gauge->GaugeAttrs().SetStyle(Style);
        // Adding this step to any offset above zero would pass the range of int, so the gauge must
        // reach its edges without relying on such a sum.
        Gauge->GaugeAttrs().SetSpeed(std::numeric_limits<int>::max());
        Gauge->SetEnabled(true);
        QList<int> Steps;
        for (int Tick = 0; Tick < 4; ++Tick) {
            Render();
            Steps << Gauge->GaugeStep();
        }
        const int Max = std::numeric_limits<int>::max();
        // Each step is longer than the panel, so every drawing ends at an edge and flips the sign.
        // The first move goes right, hence -Max after it.
        EXPECT_EQ(Steps, (QList<int>{-Max, Max, -Max, Max})) << "it turns at each edge";
    }
}

TEST_F(StatusBarTest, ColourRampLeadsWithItsBrightEnd)
{
    TmvStatusPanel *Gauge = Add(TmvStatusPanelType::sptGauge, 300);
    Add(TmvStatusPanelType::sptNormal);
    Gauge->GaugeAttrs().SetColor(GaugeBlue);
    Gauge->GaugeAttrs().SetStyle(TmvGaugeStyle::gsIndeterminate2);
    Gauge->SetEnabled(true);
    ASSERT_TRUE(Bar.Panels().Timer());
    const QImage Shown = Render();
    const QRect Area = Inner(0);
    const int Y = Area.center().y();
    // Read after the drawing, because the offset has moved by then and tells where this image
    // shows the ramp.
    const int Start = Area.left() + Gauge->GaugeOffset();
    // Moving right: from the bar colour at its tail to the gauge colour at its head.
    EXPECT_EQ(QColor(Shown.pixel(Start, Y)), Face);
    // The ramp is 100 pixels wide, so 99 is its last pixel and its head.
    EXPECT_EQ(QColor(Shown.pixel(Start + 99, Y)), GaugeBlue);
    // Halfway between (240, 240, 240) and (0, 0, 200) lies about (120, 120, 220): less blue than
    // the bar, but still with red that the pure gauge colour lacks.
    EXPECT_LT(QColor(Shown.pixel(Start + 50, Y)).blue(), Face.blue());
    EXPECT_GT(QColor(Shown.pixel(Start + 50, Y)).red(), 0);
}

TEST_F(StatusBarTest, DateAndTimeTickWithTheSharedTimer)
{
    // Two seconds before midnight, so a few ticks are enough to reach a new day.
    QDateTime Now(QDate(2024, 3, 9), QTime(23, 59, 58));
    // Captures Now by reference, so changing the variable sets the bar's time.
    Bar.Panels().Clock = [&] { return Now; };
    TmvStatusPanel *Date = Add(TmvStatusPanelType::sptNormal, 120);
    // Set before the type, as the text is made when the panel becomes a date panel.
    Date->SetDateFormat("yyyy-MM-dd");
    Date->SetPanelType(TmvStatusPanelType::sptDate);
    EXPECT_EQ(Date->Text(), "2024-03-09");
    ASSERT_TRUE(Bar.Panels().Timer());
    EXPECT_EQ(Bar.Panels().Timer()->interval(), 60000);

    TmvStatusPanel *Time = Add(TmvStatusPanelType::sptNormal, 120);
    Time->SetTimeFormat("hh:mm:ss");
    Time->SetPanelType(TmvStatusPanelType::sptTime);
    // All timed panels share one timer, which takes the shortest interval needed: a date alone is
    // content with a minute, a time needs a second.
    EXPECT_EQ(Bar.Panels().Timer()->interval(), 1000);
    EXPECT_EQ(Time->Text(), "23:59:58");
    ExpectPanel(1, Expected(1, "23:59:58", Left, Ink));

    Now = Now.addSecs(1);
    // Called directly, so the test doesn't have to wait for the real timer.
    Bar.Panels().TimerTick();
    EXPECT_EQ(Time->Text(), "23:59:59");
    EXPECT_EQ(Date->Text(), "2024-03-09");
    // 23:59:59 plus two seconds is 00:00:01 on the 10th, so midnight itself is skipped and the
    // date must still change.
    Now = Now.addSecs(2);
    Bar.Panels().TimerTick();
    EXPECT_EQ(Date->Text(), "2024-03-10") << "the first tick of the new day";
    EXPECT_EQ(Time->Text(), "00:00:01");
    ExpectPanel(0, Expected(0, "2024-03-10", Left, Ink));

    TmvStatusPanel *Both = Add(TmvStatusPanelType::sptNormal, 160);
    Both->SetDateFormat("dd.MM.yy");
    Both->SetTimeFormat("hh:mm");
    Both->SetPanelType(TmvStatusPanelType::sptDateTime);
    EXPECT_EQ(Both->Text(), "00:00 10.03.24") << "time, a space, then date";

    // The higher index goes first, as deleting panel 1 would move panel 2 into its place. Only the
    // date panel remains, and the interval returns to a minute.
    Bar.Panels().Delete(2);
    Bar.Panels().Delete(1);
    EXPECT_EQ(Bar.Panels().Timer()->interval(), 60000);
    Date->SetPanelType(TmvStatusPanelType::sptNormal);
    EXPECT_EQ(Bar.Panels().Timer(), nullptr) << "the last timed panel frees the timer";
}

TEST_F(StatusBarTest, LockKeyPanelsFollowTheKeyboard)
{
    bool CapsOn = true;
    // Reports Caps Lock as CapsOn says and other keys as off, so the two panels show different
    // states.
    SetLockKeyReader([&](TLockKey Key) { return Key == TLockKey::CapsLock && CapsOn; });
    TmvStatusPanel *Caps = Add(TmvStatusPanelType::sptCapsLock);
    TmvStatusPanel *Num = Add(TmvStatusPanelType::sptNumLock);
    Add(TmvStatusPanelType::sptNormal);
    EXPECT_EQ(Caps->Text(), " CAPS ");
    EXPECT_EQ(Num->Text(), " NUM ");
    EXPECT_TRUE(Caps->AutoFit());
    // The panel fits its own text plus 6 pixels, whatever width it was given before.
    EXPECT_EQ(Caps->Width(), QFontMetrics(Bar.font()).horizontalAdvance(" CAPS ") + 6);
    constexpr int Centred = Qt::AlignVCenter | Qt::TextSingleLine | Qt::AlignHCenter;
    ExpectPanel(0, Expected(0, " CAPS ", Centred, Ink));
    ExpectPanel(1, Expected(1, " NUM ", Centred, Gray));
    // Only the reader's answer changes and no event is sent, so the grey text shows that the key
    // is read while the panel is drawn.
    CapsOn = false;
    ExpectPanel(0, Expected(0, " CAPS ", Centred, Gray));

    // A press redraws the panels of its key once; the repeats of a held key do not.
    Bar.show();
    // The redraws counted below need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Bar));
    int CapsDrawn = 0;
    Bar.OnDrawPanel = [&](TmvStatusBar *, TmvStatusPanel *Panel, QPainter &, const QRect &) {
        CapsDrawn += Panel == Caps;
    };
    // Keys are sent to the window and not to the bar, because the bar has to notice them without
    // having the focus.
    QWindow *Window = Bar.windowHandle();
    ASSERT_TRUE(Window);
    QKeyEvent Press(QEvent::KeyPress, Qt::Key_CapsLock, Qt::NoModifier);
    // The last argument marks the event as a repeat; in all else it equals Press.
    QKeyEvent Repeat(QEvent::KeyPress, Qt::Key_CapsLock, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(Window, &Press);
    QCoreApplication::sendEvent(Window, &Repeat);
    QCoreApplication::sendEvent(Window, &Repeat);
    // No events are processed in between, so the redraw must happen while the press is being
    // handled.
    EXPECT_EQ(CapsDrawn, 1);

    // Switching to another application and back refreshes every lock panel; the first key after
    // the switch redraws them all once more.
    int AllDrawn = 0;
    Bar.OnDrawPanel = [&](TmvStatusBar *, TmvStatusPanel *Panel, QPainter &, const QRect &) {
        AllDrawn += Panel == Caps || Panel == Num;
    };
    QApplicationStateChangeEvent Away(Qt::ApplicationInactive);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &Away);
    // Lets queued repaints run. The window system may add some of its own, so the check asks for
    // at least one drawing of each panel and not for an exact count.
    QCoreApplication::processEvents();
    EXPECT_GE(AllDrawn, 2);
    const int AfterSwitch = AllDrawn;
    QKeyEvent Other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(Window, &Other);
    // One more drawing for Caps and one for Num, though the key pressed is neither.
    EXPECT_EQ(AllDrawn, AfterSwitch + 2);
    QCoreApplication::sendEvent(Window, &Other);
    EXPECT_EQ(AllDrawn, AfterSwitch + 2) << "only the first key after the switch";
}

TEST_F(StatusBarTest, MonitorLibraryIsOptional)
{
    TmvStatusPanel *Num = Add(TmvStatusPanelType::sptNumLock);
    Bar.SetUseMonitorDLL(true);
    EXPECT_FALSE(Bar.UseMonitorDLL()) << "falls back to the key watch without a message";
    // Works without the library: code 144 belongs to the Num Lock panel, and the second argument
    // is the new state.
    Bar.MonitorNotification(144, 1);
    EXPECT_TRUE(Num->KeyOn());
    Bar.MonitorNotification(144, 0);
    EXPECT_FALSE(Num->KeyOn());
}

namespace {

// The test library, loaded under the monitor library's name before the bar looks for it.
class FakeMonitorLibrary
{
public:
    // Take stays null if the library or its function can't be found, and Loaded then returns
    // false.
    FakeMonitorLibrary() : Handle(dlopen(MORVANE_FAKE_KEYBOARD_MONITOR, RTLD_NOW | RTLD_LOCAL))
    {
        if (Handle)
            Take = reinterpret_cast<TakeFn>(dlsym(Handle, "TakeMonitorCalls"));
    }
    ~FakeMonitorLibrary()
    {
        if (Handle)
            dlclose(Handle);
    }
    // A copy would close the same handle a second time.
    FakeMonitorLibrary(const FakeMonitorLibrary &) = delete;
    FakeMonitorLibrary &operator=(const FakeMonitorLibrary &) = delete;

    // Must be true before Calls is used, as that calls Take without a check.
    bool Loaded() const { return Take != nullptr; }
    // The registrations and deregistrations since the last look.
    QStringList Calls()
    {
        char Text[1024];
        Take(Text, sizeof Text);
        // The library returns its calls as lines of text. Empty lines are dropped, so no calls
        // give an empty list.
        return QString::fromLatin1(Text).split('\n', Qt::SkipEmptyParts);
    }

private:
    using TakeFn = std::size_t (*)(char *, std::size_t);
    void *Handle;
    // Its null initialiser runs before the constructor's body, so the address found there is kept.
    TakeFn Take = nullptr;
};

} // namespace

TEST_F(StatusBarTest, MonitorRegistrationFollowsTheBarsWindow)
{
    FakeMonitorLibrary Library;
    ASSERT_TRUE(Library.Loaded());
    Bar.SetUseMonitorDLL(true);
    ASSERT_TRUE(Bar.UseMonitorDLL());
    Add(TmvStatusPanelType::sptNumLock);
    // Registrations are tied to the native window, so the test follows its id.
    const QString First = QString::number(Bar.internalWinId());
    EXPECT_EQ(Library.Calls(), QStringList{"register " + First});
    // The message number the library supplies while the bar is registered; it falls back to 0 at
    // the end of the test.
    EXPECT_EQ(Bar.MonitorMessage(), 0xC0DEu);

    // New window flags make Qt destroy the bar's window and make it again when it is shown.
    Bar.setWindowFlags(Bar.windowFlags() | Qt::Tool);
    Bar.show();
    const QString Second = QString::number(Bar.internalWinId());
    // The old window is deregistered first, by its own id, and only then is the new one
    // registered.
    EXPECT_EQ(Library.Calls(), (QStringList{"deregister " + First, "register " + Second}));
    EXPECT_EQ(Bar.MonitorMessage(), 0xC0DEu);

    // This was the only lock key panel, so the bar no longer needs the monitor.
    Bar.Panels().Delete(0);
    EXPECT_EQ(Library.Calls(), QStringList{"deregister " + Second});
    EXPECT_EQ(Bar.MonitorMessage(), 0u);
}

TEST_F(StatusBarTest, GlyphIsCentredWithItsCornerColourTransparent)
{
    // A square of 4 by 4 green pixels on a magenta ground. Magenta fills the corners, so it must
    // vanish and leave exactly 16 green pixels.
    QImage Glyph(8, 8, QImage::Format_RGB32);
    Glyph.fill(QColor(255, 0, 255));
    for (int Y = 2; Y < 6; ++Y)
        for (int X = 2; X < 6; ++X)
            Glyph.setPixel(X, Y, qRgb(0, 160, 0));
    TmvStatusPanel *Panel = Add(TmvStatusPanelType::sptGlyph);
    Panel->SetGlyph(Glyph);
    // The panel takes the glyph's width plus 4 in place of the 100 it was given.
    EXPECT_EQ(Panel->Width(), 8 + 4);
    Add(TmvStatusPanelType::sptNormal);
    const QImage Shown = Render();
    EXPECT_EQ(CountColor(Shown, Inner(0), QColor(255, 0, 255)), 0);
    EXPECT_EQ(CountColor(Shown, Inner(0), QColor(0, 160, 0)), 16);
    const QRect Area = Inner(0);
    // Centring gives the glyph's left side, and the last 2 skips its magenta margin. With an inner
    // width of 10 that is 1 + 2, the fourth column.
    const int X = Area.left() + (Area.width() - 8) / 2 + 2;
    const int Y = Area.top() + (Area.height() - 8) / 2 + 2;
    EXPECT_EQ(QColor(Shown.pixel(X, Y)), QColor(0, 160, 0));
}

TEST_F(StatusBarTest, OwnerDrawAndDisabledPanels)
{
    TmvStatusPanel *Owner = Add(TmvStatusPanelType::sptOwnerDraw);
    TmvStatusPanel *Off = Add(TmvStatusPanelType::sptNormal);
    Add(TmvStatusPanelType::sptNormal);
    // Paints two pixels inside the given area, so the red found below can only come from this
    // handler.
    Owner->OnDrawPanel = [](TmvStatusBar *, TmvStatusPanel *, QPainter &Canvas, const QRect &Rect) {
        Canvas.fillRect(Rect.adjusted(2, 2, -2, -2), Qt::red);
    };
    Off->SetText("hidden");
    Off->SetEnabled(false);
    const QImage Shown = Render();
    EXPECT_GT(CountColor(Shown, Inner(0), Qt::red), 0);
    // A disabled text panel keeps its place but shows only its background.
    ExpectPanel(1, Expected(1, "", Left, Ink));
    Bar.setEnabled(false);
    EXPECT_FALSE(Off->Enabled());
    // The panel's own setting is stored though the bar hides it: Enabled stays false now and turns
    // true as soon as the bar is enabled again.
    Off->SetEnabled(true);
    EXPECT_FALSE(Off->Enabled()) << "a disabled bar disables its panels";
    Bar.setEnabled(true);
    EXPECT_TRUE(Off->Enabled());
}

TEST_F(StatusBarTest, ClicksReachThePanelThenTheBar)
{
    Add(TmvStatusPanelType::sptNormal);
    TmvStatusPanel *Second = Add(TmvStatusPanelType::sptNormal);
    QStringList Order;
    Second->OnClick = [&](TmvStatusPanel *Panel) { Order << QString("panel %1").arg(Panel->Index()); };
    QObject::connect(&Bar, &TmvStatusBar::Click, [&] { Order << "bar"; });
    QTest::mouseClick(&Bar, Qt::LeftButton, Qt::NoModifier, Bar.PanelRect(1).center());
    // The panel's handler runs before the bar's signal, and the panel already knows its index
    // there.
    EXPECT_EQ(Order, (QStringList{"panel 1", "bar"}));
}

TEST_F(StatusBarTest, CollectionIndexNamesAndAssign)
{
    EXPECT_EQ(Bar.Version(), "TmvStatusBar v1.0");
    TmvStatusPanel *Text = Add(TmvStatusPanelType::sptNormal);
    Text->SetText("Ready");
    TmvStatusPanel *Caps = Add(TmvStatusPanelType::sptCapsLock);
    // The collection holds two panels, so 2 is the first index past the end.
    EXPECT_THROW(Bar.Panels().GetItem(2), std::out_of_range);
    EXPECT_THROW(Bar.Panels().GetItem(-1), std::out_of_range);
    EXPECT_EQ(Text->DisplayName(), "Ready");
    // Named by its type although it has a text of its own, " CAPS ".
    EXPECT_EQ(Caps->DisplayName(), "sptCapsLock");
    // Moves the panel to the front and pushes the text panel to index 1, the order the copy must
    // show as well.
    Caps->SetIndex(0);
    EXPECT_EQ(Bar.Panels().GetItem(0), Caps);

    TmvStatusBar Copy;
    Copy.SetPanels(Bar.Panels());
    ASSERT_EQ(Copy.Panels().Count(), 2);
    EXPECT_EQ(Copy.Panels().GetItem(0)->PanelType(), TmvStatusPanelType::sptCapsLock);
    EXPECT_EQ(Copy.Panels().GetItem(1)->Text(), "Ready");

    Text->GaugeAttrs().SetPosition(30);
    // Differs from the default of 4, so the last check can tell a copied speed from one left
    // alone.
    Text->GaugeAttrs().SetSpeed(9);
    TmvStatusPanel *Target = Copy.Panels().GetItem(1);
    Target->GaugeAttrs().Assign(Text->GaugeAttrs());
    EXPECT_EQ(Target->GaugeAttrs().Position(), 30);
    EXPECT_EQ(Target->GaugeAttrs().Speed(), 4) << "the speed is not copied";
}

namespace {

// A bar in a window of its own (the window is what a box lets close), with three text panels and an
// owner-drawn one.
class StatusBarHandlers : public ::testing::Test
{
public:
    // What a handler does to the bar while the bar is still calling it.
    enum class TBody { DeletePanel, Clear, Destroy };

    // Window is null if a body has already destroyed it, and deleting null does nothing. The bar
    // is its child and goes with it.
    ~StatusBarHandlers() override { delete Window.data(); }

    // Makes a new window and bar for each combination, so damage done by one can't reach the next.
    void Build()
    {
        delete Window.data();
        Window = new QWidget;
        Window->resize(420, 60);
        Bar = new TmvStatusBar(Window);
        Bar->setSizeGripEnabled(false);
        Bar->setGeometry(0, 20, 400, 24);
        for (int Index = 0; Index < 4; ++Index) {
            TmvStatusPanel *Panel = Bar->Panels().Add();
            Panel->SetWidth(90);
            // Each text is different, so a check can tell which panel was deleted.
            Panel->SetText(QString("panel %1").arg(Index));
            Panel->SetHint(QString("hint %1").arg(Index));
        }
        Bar->Panels()[3]->SetPanelType(TmvStatusPanelType::sptOwnerDraw);
        UserInput::Activate(Bar);
        // Handles the first paint and other start-up events now, before a handler is set.
        QApplication::processEvents();
        Ran = 0;
    }

    // Acts only on the first call. Painting may call a handler again, and by then the panel passed
    // in may no longer be one the body can act on.
    void Run(TmvStatusPanel *Panel)
    {
        if (Ran++)
            return;
        switch (Body) {
        case TBody::DeletePanel:
            Bar->Panels().Delete(Panel->Index());
            break;
        case TBody::Clear:
            Bar->Panels().Clear();
            break;
        case TBody::Destroy:
            // Destroys the bar along with its window while the handler is still on the stack.
            RunBoxWhileClosing(Window);
            break;
        }
    }

    QPoint Centre(int Index) const { return Bar->PanelRect(Index).center(); }

    // Both clear themselves when their widget is destroyed, which is how the test notices it.
    QPointer<QWidget> Window;
    QPointer<TmvStatusBar> Bar;
    TBody Body = TBody::DeletePanel;
    int Ran = 0;
    int After = 0; // set by each handler after its body, on the handler's own captures
};

} // namespace

// Each handler, reached as the user or the window system reaches it, with a body that deletes the
// panel it is about, empties the bar or lets its window go while a box runs.
TEST_F(StatusBarHandlers, HandlersMayDeleteTheirPanelClearOrDestroyTheBar)
{
    using T = StatusBarHandlers;
    const auto ClickPanel = [](int Index) {
        // Index is copied, since the returned function is used after this call has ended.
        return [Index](T &F) { UserInput::Click(F.Bar, F.Centre(Index)); };
    };
    // A resting pointer gives the bar the tool-tip event Qt sends for it.
    const auto HoverPanel = [](int Index) {
        return [Index](T &F) {
            QHelpEvent Help(QEvent::ToolTip, F.Centre(Index), F.Bar->mapToGlobal(F.Centre(Index)));
            QCoreApplication::sendEvent(F.Bar, &Help);
        };
    };
    const auto Paint = [](T &F) {
        // Asks for a repaint and waits until the event loop delivers it, so the handler runs
        // inside a real paint event.
        F.Bar->update();
        EXPECT_TRUE(QTest::qWaitFor([&F] { return F.Ran > 0; }, 60000));
    };
    const struct
    {
        const char *Name;
        int Panel; // the panel the handler is set on and the user points at
        // Hook installs the handler on a fresh bar, and Act then does what makes the bar call it.
        std::function<void(T &, int)> Hook;
        std::function<void(T &)> Act;
    } Handlers[] = {
        {"OnClick of a panel", 1,
         [](T &F, int Index) {
             // Run may delete the panel that stores this handler. The increment after it still
             // uses a capture, so the bar has to keep the handler alive until it returns.
             int &After = F.After;
             F.Bar->Panels()[Index]->OnClick = [&F, &After](TmvStatusPanel *P) {
                 F.Run(P);
                 ++After;
             };
         },
         ClickPanel(1)},
        {"Click of the bar", 1,
         [](T &F, int Index) {
             // The signal carries no panel, so the one to delete is looked up beforehand.
             TmvStatusPanel *Clicked = F.Bar->Panels()[Index];
             QObject::connect(F.Bar, &TmvStatusBar::Click, F.Bar, [&F, Clicked] { F.Run(Clicked); });
         },
         ClickPanel(1)},
        {"OnHintText of a panel", 2,
         [](T &F, int Index) {
             int &After = F.After;
             F.Bar->Panels()[Index]->OnHintText = [&F, &After](TmvStatusBar *, TmvStatusPanel *P,
                                                               QString &Text) {
                 F.Run(P);
                 // Written after the body has run, so the string must not belong to the deleted
                 // panel.
                 Text = "changed";
                 ++After;
             };
         },
         HoverPanel(2)},
        {"OnDrawPanel of an owner-drawn panel", 3,
         [](T &F, int Index) {
             int &After = F.After;
             F.Bar->Panels()[Index]->OnDrawPanel = [&F, &After](TmvStatusBar *, TmvStatusPanel *P,
                                                                QPainter &Canvas, const QRect &Rect) {
                 F.Run(P);
                 // Draws after the body, so the painter must remain usable even when the panel or
                 // the bar is gone.
                 Canvas.fillRect(Rect, Qt::red);
                 ++After;
             };
         },
         Paint},
        {"OnDrawPanel of the bar", 0,
         [](T &F, int Index) {
             TmvStatusPanel *Wanted = F.Bar->Panels()[Index];
             // Called for each panel that is drawn, so it waits for the wanted one. With
             // DeletePanel or Clear the panels change while the bar is going through them.
             F.Bar->OnDrawPanel = [&F, Wanted](TmvStatusBar *, TmvStatusPanel *P, QPainter &, const QRect &) {
                 if (P == Wanted)
                     F.Run(P);
             };
         },
         Paint},
    };
    const HandlerTable::TBody<TBody> Bodies[] = {{TBody::DeletePanel, "deletes the panel"},
                                                 {TBody::Clear, "clears the bar"},
                                                 {TBody::Destroy, "lets the window go"}};
    HandlerTable::ForEach(Handlers, Bodies, [&](const auto &Handler, const auto &Body) {
        Build();
        // The lambda's parameter hides the member of the same name, hence this->.
        this->Body = Body.Kind;
        // Kept as a copy, as the panel may be gone when the text is compared.
        const QString Text = Bar->Panels()[Handler.Panel]->Text();
        Handler.Hook(*this, Handler.Panel);
        Handler.Act(*this);
        // Lets repaints and deletions that the body left in the queue run before the bar is
        // examined.
        QTest::qWait(20);
        EXPECT_GE(Ran, 1);
        // With the window destroyed there is no bar left to check, so this combination ends here.
        if (HandlerTable::ControlGone(Body.Kind == TBody::Destroy, Window, Window))
            return;
        ASSERT_FALSE(Bar.isNull());
        if (Body.Kind == TBody::Clear) {
            EXPECT_EQ(Bar->Panels().Count(), 0);
        } else {
            EXPECT_EQ(Bar->Panels().Count(), 3);
            // Three panels are left of four, and none may carry the old text, so the right one was
            // removed.
            for (int Index = 0; Index < Bar->Panels().Count(); ++Index)
                EXPECT_NE(Bar->Panels()[Index]->Text(), Text);
        }
        // The bar still answers: a new panel shows, clicks and hints.
        TmvStatusPanel *Fresh = Bar->Panels().Add();
        Fresh->SetWidth(50);
        Fresh->SetHint("fresh");
        int Clicks = 0;
        Fresh->OnClick = [&Clicks](TmvStatusPanel *) { ++Clicks; };
        const int Last = Bar->Panels().Count() - 1;
        // Clicks 5 pixels from the left side and not in the centre, because the last panel is
        // stretched. The point then lies within the 50 pixels set above.
        UserInput::Click(Bar, QPoint(Bar->PanelRect(Last).left() + 5, Centre(Last).y()));
        EXPECT_EQ(Clicks, 1);
        QRect Area;
        EXPECT_EQ(Bar->HintAt(QPoint(Bar->PanelRect(Last).left() + 5, Centre(Last).y()), &Area), "fresh");
        // The bar's own draw handler may still be installed here. Ran is above 0, so painting once
        // more doesn't repeat the body.
        EXPECT_FALSE(Bar->grab().isNull());
    });
}
