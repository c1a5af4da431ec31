/*
 * Drives the base combo through a minimal descendant and checks where its drop-down opens, what
 * keys, clicks and focus changes do to it, and that handlers may empty or destroy it. TTestCombo
 * supplies row counts and sizes and records its CloseUp calls. Presses handed to TListControl are
 * recorded and passed back to CheckCancelMode, which decides whether the drop-down closes.
 * TComboWindow adds a second control to take the focus and collects keys the combo lets through.
 * Tests show and focus the window first, and turn the event loop wherever opening is queued.
 */
#include "tools/controls/mcCombo.h"
#include "common/UserInput.h"
#include "platform/screen/ScreenInfo.h"

#include "common/FusionStyle.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Declared ahead because the list control keeps a pointer to the combo, while the combo in turn
// creates the control.
class TTestCombo;

// The drop-down's control: it takes what the mouse watch hands it, and a press outside ends the
// drop-down as the tree combo's tree does.
class TListControl : public QWidget
{
public:
    explicit TListControl(TTestCombo *Combo, QWidget *Parent) : QWidget(Parent), FCombo(Combo)
    {
        // A press on the list must not take the focus from the combo, since losing the focus
        // closes the drop-down.
        setFocusPolicy(Qt::NoFocus);
    }
    // Positions of the presses received, in this control's own coordinates.
    std::vector<QPoint> Presses;

protected:
    // Defined below TTestCombo, as its body needs that class complete.
    void mousePressEvent(QMouseEvent *Event) override;

private:
    TTestCombo *FCombo;
};

// The smallest descendant: a list of Rows rows of ItemSize each.
class TTestCombo : public TmcCustomCombo
{
public:
    explicit TTestCombo(QWidget *Parent) : TmcCustomCombo(Parent)
    {
        PrepareDropDownContainer(FContainer);
        auto *layout = new QVBoxLayout(&FContainer);
        // One pixel on each side. This is the 2 added to the sizes the tests expect, and the
        // reason a click at (10, 10) on the container arrives at (9, 9).
        layout->setContentsMargins(1, 1, 1, 1);
        // Owned by the container, which is a member of the combo, so it needs no deletion of its
        // own.
        Control = new TListControl(this, &FContainer);
        layout->addWidget(Control);
    }

    int Rows = 20;
    // The size of one row: x is its width, y its height.
    QPoint ItemSize{60, 13};
    bool Editable = true;
    // The Select argument of each CloseUp call in order, true for accepting. Calls made while
    // nothing is dropped down are recorded too, so tests clear it after their setup.
    std::vector<bool> CloseUps;
    TListControl *Control;

    QWidget *Container() { return &FContainer; }
    bool IsDroppedDown() const override { return FContainer.isVisible(); }
    void CloseUp(bool Select) override
    {
        CloseUps.push_back(Select);
        TmcCustomCombo::CloseUp(Select);
        // Where the tree combo raises OnCloseUp.
        const QPointer<TTestCombo> Self(this);
        // Handlers run in here and may destroy the combo, so Self is tested before the member
        // AfterCloseUp is read.
        DoCloseUp(Select);
        if (Self && AfterCloseUp)
            AfterCloseUp();
    }
    // An extra step for a test to run at the very end of CloseUp, while the key or focus event
    // that caused it is still being handled.
    std::function<void()> AfterCloseUp;
    using TmcCustomCombo::CheckCancelMode;

protected:
    QWidget *GetDropDownControl() override { return Control; }
    QWidget *GetDropDownContainer() override { return &FContainer; }
    int GetItemCount() override { return Rows; }
    QPoint GetItemSize() override { return ItemSize; }
    bool IsEditable() override { return Editable; }
    void PaintItem(QPainter &, const QRect &, const QString &) override {}

private:
    QWidget FContainer;
};

void TListControl::mousePressEvent(QMouseEvent *Event)
{
    // Recorded before the cancel check, so a press that leaves the drop-down open is counted as
    // well.
    Presses.push_back(Event->position().toPoint());
    FCombo->CheckCancelMode(Event->globalPosition().toPoint());
}

// A window holding a combo and a second control, counting the keys that reach it.
class TComboWindow : public QWidget
{
public:
    TComboWindow()
    {
        setStyle(Fusion());
        resize(300, 120);
        Combo = new TTestCombo(this);
        Combo->setStyle(Fusion());
        Combo->setGeometry(10, 10, 120, 22);
        Other = new QLineEdit(this);
        Other->setGeometry(10, 60, 120, 22);
    }
    // A plain pointer that does not clear itself: whoever deletes the combo must also set it to
    // null if it is to be tested later.
    TTestCombo *Combo;
    QLineEdit *Other;
    // Keys the combo left unhandled, which Qt then passes on to the parent widget.
    std::vector<int> Keys;

    // Moves, shows and activates the window and gives the combo the focus. It may be called again
    // on a window already showing, as the tables do for each case.
    void ShowActiveAt(const QPoint &Pos)
    {
        move(Pos);
        show();
        activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(this));
        Combo->setFocus();
        ASSERT_TRUE(Combo->hasFocus());
    }

protected:
    void keyPressEvent(QKeyEvent *Event) override
    {
        // QTest presses the modifier keys themselves first.
        if (Event->key() != Qt::Key_Alt && Event->key() != Qt::Key_Control && Event->key() != Qt::Key_Shift)
            Keys.push_back(Event->key());
    }
};

// Puts the fake metrics in place before the window is built and removes them after it is gone,
// through the order of the members.
class ComboTest : public ::testing::Test
{
protected:
    // The tests below find the 16 again as the width of the button.
    TFakeScreenInfo Screen{24, 16};
    TScreenInfoOverride Override{Screen};
    TComboWindow Window;
    // Bound once to the first combo. After that combo is deleted the reference is dead, and only
    // Window.Combo may be used.
    TTestCombo &Combo = *Window.Combo;

    QRect Desk() const { return QGuiApplication::primaryScreen()->geometry(); }

    // Drops down and lets the window system settle: some (the offscreen one among them) activate
    // the drop-down's window when it shows, and the combo takes the activation back.
    void DropDownAndSettle()
    {
        Combo.DropDown();
        QTest::qWait(20);
        // Input sent before the focus is back could close the drop-down through the focus loss, so
        // this waits up to a second for it.
        ASSERT_TRUE(QTest::qWaitFor([this] { return Combo.hasFocus(); }, 1000));
        ASSERT_TRUE(Combo.IsDroppedDown());
    }
};

TEST_F(ComboTest, ButtonSitsAtTheRightInsideTheFrameAndTheTextStopsShortOfIt)
{
    Window.ShowActiveAt({50, 50});
    const QRect button = Combo.ButtonContainer()->geometry();
    EXPECT_EQ(button.width(), 16) << "the scroll bar's width";
    // Relative to its container, which the button fills completely.
    EXPECT_EQ(Combo.Button()->geometry(), QRect(0, 0, 16, button.height()));
    EXPECT_LE(button.right(), Combo.width() - 1);
    EXPECT_GE(button.right(), Combo.width() - 4) << "inside the frame";
    EXPECT_EQ(Combo.textMargins().right(), 16 + 1) << "one pixel between the text and the button";

    Combo.setFrame(false);
    Combo.resize(121, 22);
    // Without a frame the button starts one pixel higher and is one pixel taller, so its lower
    // edge stays at the container's: -1 + (height + 1) = height.
    EXPECT_EQ(Combo.Button()->geometry(), QRect(0, -1, 16, Combo.ButtonContainer()->height() + 1));
    EXPECT_EQ(Combo.textMargins().left(), 1);
    EXPECT_EQ(Combo.textMargins().top(), 1);
}

// Where the drop-down opens: below the combo, lined up with its right edge near the screen's right
// edge, and above it near the bottom.
TEST_F(ComboTest, DropDownPlacementAtTheScreenEdges)
{
    // NearRight and NearBottom choose the screen edge the window is put at; RowWidth decides
    // whether the drop-down is wider than the combo.
    struct Case
    {
        const char *Name;
        bool NearRight, NearBottom;
        int RowWidth;
    } cases[] = {
        {"middle", false, false, 60},
        {"right edge, wide rows", true, false, 200},
        {"right edge, narrow rows", true, false, 60},
        {"bottom edge", false, true, 60},
        {"bottom right corner", true, true, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The combo sits 10 pixels inside the window. Near the bottom its top is about 50 pixels
        // above the screen's edge, which leaves some 28 below it, too few for a list 106 high.
        const QPoint at(c.NearRight ? Desk().right() - 200 : 100, c.NearBottom ? Desk().bottom() - 60 : 100);
        Window.ShowActiveAt(at);
        Combo.ItemSize = {c.RowWidth, 13};
        Combo.DropDown();
        const QPoint p = Combo.mapToGlobal(QPoint(0, 0));
        // Never narrower than the combo's 120. Rows of 200 give 200 + 2 + 32 = 234, while rows of
        // 60 give 94 and so end up at 120.
        const int w = std::max(120, c.RowWidth + 2 + 2 * 16);
        const int h = 8 * 13 + 2;
        // Wide rows at the right edge would overrun the screen, so x becomes p.x() + 120 - 234,
        // 114 to the left of the combo. The 120 wide list still fits and keeps the combo's left
        // edge.
        const int x = Desk().right() + 1 - w < p.x() ? p.x() + 120 - w : p.x();
        const int y = c.NearBottom ? p.y() - h : p.y() + 22;
        EXPECT_EQ(Combo.Container()->geometry(), QRect(x, y, w, h));
        if (c.NearRight && c.RowWidth == 200) {
            // QRect::right() is the last pixel inside, hence 119 for a width of 120.
            EXPECT_EQ(Combo.Container()->geometry().right(), p.x() + 119) << "right edges line up";
        }
        EXPECT_TRUE(Combo.hasFocus()) << "the drop-down takes no focus";
        Combo.CloseUp(true);
        EXPECT_FALSE(Combo.Container()->isVisible());
    }
}

TEST_F(ComboTest, DropDownHeightFollowsDropDownCountAndRows)
{
    Window.ShowActiveAt({100, 100});
    EXPECT_EQ(Combo.GetDropDownCount(), 8);
    // The height is the smaller of Count and Rows times 13, plus 2: 106 for eight rows, 41 for
    // three, 262 for twenty. An empty list takes the combo's height of 22 instead of rows, and a
    // count of -1 leaves only the margins.
    struct Case
    {
        int Count, Rows, Height;
    } cases[] = {{8, 20, 8 * 13 + 2}, {8, 3, 3 * 13 + 2}, {8, 0, 22 + 2}, {20, 20, 20 * 13 + 2}, {-1, 5, 2}};
    for (const Case &c : cases) {
        Combo.SetDropDownCount(c.Count);
        Combo.Rows = c.Rows;
        Combo.DropDown();
        EXPECT_EQ(Combo.Container()->height(), c.Height) << c.Count << " / " << c.Rows;
        Combo.CloseUp(false);
    }
}

TEST_F(ComboTest, DropDownRaisesItsEventBeforeMeasuring)
{
    Window.ShowActiveAt({100, 100});
    Combo.Rows = 0;
    // The slot runs inside DropDown. Had the list been measured before the signal, it would have
    // the empty list's height of 24 instead of 4 * 13 + 2 = 54.
    QObject::connect(&Combo, &TmcCustomCombo::DroppingDown, [this] { Combo.Rows = 4; });
    Combo.DropDown();
    EXPECT_EQ(Combo.Container()->height(), 4 * 13 + 2);
    EXPECT_TRUE(Combo.Container()->windowFlags().testFlag(Qt::Tool));
    // The drop-down must not take the activation, as the combo keeps the focus and handles the
    // keys while it is open.
    EXPECT_TRUE(Combo.Container()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
}

// The keyboard: what each key does to the drop-down, and whether the window behind sees it.
TEST_F(ComboTest, KeyTable)
{
    // Dropped and Modified are the state before the key. The rest is expected afterwards: whether
    // the list is open, which close-ups were recorded, and whether the window saw the key.
    struct Case
    {
        const char *Name;
        bool Dropped, Modified;
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        bool DroppedAfter;
        std::vector<bool> CloseUps;
        bool ReachesWindow;
    } cases[] = {
        {"Alt+Down opens", false, false, Qt::Key_Down, Qt::AltModifier, true, {}, false},
        {"Alt+Up opens too", false, false, Qt::Key_Up, Qt::AltModifier, true, {}, false},
        {"Alt+Up closes accepting", true, false, Qt::Key_Up, Qt::AltModifier, false, {true}, false},
        {"Alt+Down closes accepting", true, false, Qt::Key_Down, Qt::AltModifier, false, {true}, false},
        {"Enter closes accepting", true, false, Qt::Key_Return, {}, false, {true}, false},
        {"keypad Enter closes accepting",
         true,
         true,
         Qt::Key_Enter,
         Qt::KeypadModifier,
         false,
         {true},
         false},
        {"Escape closes dropping", true, true, Qt::Key_Escape, {}, false, {false}, false},
        {"Alt+Enter stays open and ends here", true, false, Qt::Key_Return, Qt::AltModifier, true, {}, false},
        {"Escape undoes an edit", false, true, Qt::Key_Escape, {}, false, {}, false},
        {"Escape goes to the window", false, false, Qt::Key_Escape, {}, false, {}, true},
        {"Enter goes to the window", false, true, Qt::Key_Return, {}, false, {}, true},
        // Tab closes, and the focus leaving closes again.
        {"Tab closes accepting", true, false, Qt::Key_Tab, {}, false, {true, true}, false},
    };
    Window.ShowActiveAt({100, 100});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Combo.setFocus();
        // Each case starts from the same text. setText also resets the modified flag, so the
        // case's own flag is set further down.
        Combo.setText("Arial");
        Combo.setCursorPosition(2);
        if (c.Dropped)
            Combo.DropDown();
        Combo.setModified(c.Modified);
        // Cleared last, so that nothing the preparation did counts towards the case.
        Combo.CloseUps.clear();
        Window.Keys.clear();
        QTest::keyClick(&Combo, c.Key, c.Mods);
        EXPECT_EQ(Combo.IsDroppedDown(), c.DroppedAfter);
        EXPECT_EQ(Combo.CloseUps, c.CloseUps);
        // On failure this prints the first key that reached the window, or 0 if none did.
        EXPECT_EQ(!Window.Keys.empty(), c.ReachesWindow) << (Window.Keys.empty() ? 0 : Window.Keys[0]);
        // Undoing an edit is seen from two effects, the flag cleared and the whole text selected;
        // the drop-down plays no part in it.
        if (c.Key == Qt::Key_Escape && c.Modified && !c.Dropped) {
            EXPECT_FALSE(Combo.isModified());
            EXPECT_EQ(Combo.selectedText(), "Arial");
        }
        // Cases that leave the list open are closed here, so the next one starts closed.
        if (Combo.IsDroppedDown())
            Combo.CloseUp(false);
        EXPECT_EQ(Combo.text(), "Arial");
    }
}

TEST_F(ComboTest, ReadOnlyComboSwallowsEveryCharacterAlsoWhileDroppedDown)
{
    Window.ShowActiveAt({100, 100});
    QApplication::clipboard()->setText("pasted");
    Combo.setText("Arial");
    Combo.SetReadOnly(true);
    // The same keys are tried closed and then open, as opening the list must not lift the
    // read-only state.
    for (const bool dropped : {false, true}) {
        if (dropped)
            Combo.DropDown();
        EXPECT_TRUE(Combo.isReadOnly()) << "dropped down " << dropped;
        // The end of "Arial", so Backspace would have a letter to remove.
        Combo.setCursorPosition(5);
        QTest::keyClicks(&Combo, "xy 1");
        QTest::keyClick(&Combo, Qt::Key_Backspace);
        QTest::keyClick(&Combo, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(&Combo, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(&Combo, Qt::Key_Delete);
        EXPECT_EQ(Combo.text(), "Arial") << "dropped down " << dropped;
    }
    Combo.CloseUp(true);
    Combo.SetReadOnly(false);
    EXPECT_FALSE(Combo.isReadOnly());
    Combo.setCursorPosition(5);
    // The same kind of typing now works, which shows that it was the read-only state that held the
    // text back.
    QTest::keyClicks(&Combo, "x");
    EXPECT_EQ(Combo.text(), "Arialx");
}

TEST_F(ComboTest, NotEditableComboSwallowsTypingButKeepsMovingKeys)
{
    Window.ShowActiveAt({100, 100});
    QApplication::clipboard()->setText("pasted");
    Combo.Editable = false;
    Combo.setText("Arial");
    Combo.setCursorPosition(5);
    QTest::keyClicks(&Combo, "x ");
    // Carries no key code, only text, so a combo that recognised typing by key code alone would
    // let it through.
    QKeyEvent accented(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("é"));
    QApplication::sendEvent(&Combo, &accented);
    QTest::keyClick(&Combo, Qt::Key_Backspace);
    QTest::keyClick(&Combo, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&Combo, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Combo.text(), "Arial");
    // Moving keys are not swallowed: the cursor goes from 5 to 4.
    QTest::keyClick(&Combo, Qt::Key_Left);
    EXPECT_EQ(Combo.cursorPosition(), 4);
}

// The mouse watch: presses outside the drop-down are handed to its control at clamped positions;
// presses on it are left alone; the watch goes away at close-up.
TEST_F(ComboTest, PressOutsideTheDropDownCancelsIt)
{
    Window.ShowActiveAt({100, 100});
    EXPECT_EQ(TmcCustomCombo::ComboMouseHook(), nullptr);
    DropDownAndSettle();
    ASSERT_NE(TmcCustomCombo::ComboMouseHook(), nullptr);

    // The click is given to the window rather than to a widget, so it takes the path of real
    // input, on which the watch can see it.
    QWindow *popup = Combo.Container()->windowHandle();
    ASSERT_NE(popup, nullptr);
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(10, 10));
    QCoreApplication::processEvents();
    EXPECT_TRUE(Combo.IsDroppedDown()) << "a click on the drop-down stays there";
    ASSERT_EQ(Combo.Control->Presses.size(), 1u);
    // The press arrives once and unclamped, moved only by the one pixel margin.
    EXPECT_EQ(Combo.Control->Presses[0], QPoint(9, 9));

    // Right of the drop-down and above its top, on the window.
    Combo.Control->Presses.clear();
    // Twenty pixels right of the drop-down and forty above its top. In the control's coordinates y
    // would be -41 with the margin, which is clamped to -1.
    const QPoint outside = Window.mapFromGlobal(Combo.Container()->geometry().topRight() + QPoint(20, -40));
    QTest::mouseClick(Window.windowHandle(), Qt::LeftButton, {}, outside);
    QCoreApplication::processEvents();
    ASSERT_EQ(Combo.Control->Presses.size(), 1u);
    EXPECT_EQ(Combo.Control->Presses[0].y(), -1) << "negative coordinates are clamped";
    EXPECT_GT(Combo.Control->Presses[0].x(), 0);
    EXPECT_FALSE(Combo.IsDroppedDown());
    // A press outside drops the choice, unlike a focus loss or a moved window, which accept it.
    EXPECT_EQ(Combo.CloseUps, std::vector<bool>{false});
    QCoreApplication::processEvents();
    EXPECT_EQ(TmcCustomCombo::ComboMouseHook(), nullptr);
}

TEST_F(ComboTest, PressOnTheComboDoesNotCancel)
{
    Window.ShowActiveAt({100, 100});
    DropDownAndSettle();
    // (20, 20) lies on the combo, which covers 10 to 130 across and 10 to 32 down. The press is
    // still handed to the control, and it is CheckCancelMode that leaves the list open.
    QTest::mouseClick(Window.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    QCoreApplication::processEvents();
    EXPECT_TRUE(Combo.IsDroppedDown());
    EXPECT_EQ(Combo.Control->Presses.size(), 1u);
}

// Title-bar clicks never reach the program: the window moving or losing activation stands for them.
TEST_F(ComboTest, MovingTheWindowClosesAccepting)
{
    Window.ShowActiveAt({100, 100});
    DropDownAndSettle();
    // A real change of position from (100, 100); moving to the same place would raise no move
    // event.
    Window.move(120, 110);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Combo.IsDroppedDown());
    EXPECT_EQ(Combo.CloseUps, std::vector<bool>{true});
}

TEST_F(ComboTest, DeactivatingTheWindowClosesAccepting)
{
    QWidget other;
    other.setGeometry(500, 400, 50, 50);
    Window.ShowActiveAt({100, 100});
    DropDownAndSettle();
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QCoreApplication::processEvents();
    EXPECT_FALSE(Combo.IsDroppedDown());
    // Only the first close-up is judged, as the activation and the focus may each cause one.
    ASSERT_FALSE(Combo.CloseUps.empty());
    EXPECT_TRUE(Combo.CloseUps.front());
}

TEST_F(ComboTest, ButtonOpensAndClosesAndPaintsItsFace)
{
    Window.ShowActiveAt({100, 100});
    // The focus starts elsewhere, so that the press on the button has to bring it to the combo.
    Window.Other->setFocus();
    Combo.CloseUps.clear(); // leaving the combo closes up, dropped down or not
    QSignalSpy spy(&Combo, &TmcCustomCombo::DroppingDown);
    QTest::mousePress(Combo.Button(), Qt::LeftButton);
    EXPECT_TRUE(Combo.hasFocus()) << "the button focuses the combo";
    EXPECT_EQ(Combo.Button()->State(), TButtonState::bsDown);
    QTest::mouseRelease(Combo.Button(), Qt::LeftButton);
    EXPECT_EQ(Combo.Button()->State(), TButtonState::bsUp);
    EXPECT_FALSE(Combo.IsDroppedDown()) << "the drop-down follows as a queued call";
    // Turns the event loop for the queued drop-down and for the focus to settle afterwards.
    QTest::qWait(20);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Combo.hasFocus(); }, 1000));
    EXPECT_TRUE(Combo.IsDroppedDown());
    EXPECT_EQ(spy.count(), 1);
    // Closing is not queued: the list is gone as soon as the click returns, with one accepting
    // close-up.
    QTest::mouseClick(Combo.Button(), Qt::LeftButton);
    EXPECT_FALSE(Combo.IsDroppedDown());
    EXPECT_EQ(Combo.CloseUps, std::vector<bool>{true});

    // Dragging off the pressed button lets it up.
    QTest::mousePress(Combo.Button(), Qt::LeftButton);
    // Built by hand so that the move carries the held left button, at a point left of the button's
    // edge.
    QMouseEvent away(QEvent::MouseMove, QPointF(-5, 5), Combo.Button()->mapToGlobal(QPointF(-5, 5)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(Combo.Button(), &away);
    EXPECT_EQ(Combo.Button()->State(), TButtonState::bsUp);
    QTest::mouseRelease(Combo.Button(), Qt::LeftButton);
    // If that press queued a drop-down, it opens here and is closed at once, so the painting below
    // starts with the list closed.
    QCoreApplication::processEvents();
    Combo.CloseUp(false);

    // The ellipsis face: its middle dot lies at the button's centre, in black.
    Combo.SetButtonStyle(2);
    const QImage face = Combo.Button()->grab().toImage();
    const int w = Combo.Button()->width(), h = Combo.Button()->height();
    // With a width of 16 the pixel looked at is x = 7. A height of 18, for example, would give y =
    // 19 / 2 - 1 = 8.
    EXPECT_EQ(face.pixel(w / 2 - 1, (h + 1) / 2 - 1), qRgb(0, 0, 0));
    Combo.SetButtonStyle(1);
    const QImage arrow = Combo.Button()->grab().toImage();
    EXPECT_NE(arrow, face);
}

TEST_F(ComboTest, ListStyleShowsAnArrowAndNoCaretAndOpensOnAClick)
{
    Window.ShowActiveAt({100, 100});
    // The program's own cursor, set before the style changes so that the end of the test can see
    // it restored.
    Combo.setCursor(Qt::PointingHandCursor);
    Combo.SetStyle(TmcComboStyle::csDropDownList);
    EXPECT_TRUE(Combo.isReadOnly()) << "no caret in list style";
    QTest::mouseMove(&Combo, QPoint(20, 10));
    EXPECT_EQ(Combo.cursor().shape(), Qt::ArrowCursor);
    // Focus leaves and returns, as regaining it is a moment at which the caret could be switched
    // back on.
    Window.Other->setFocus();
    Combo.setFocus();
    EXPECT_TRUE(Combo.isReadOnly()) << "focus brings no caret back";

    QTest::mouseClick(&Combo, Qt::LeftButton, {}, QPoint(20, 10));
    // The click only queues the opening, so the loop must turn before the list shows. The closing
    // click further down needs no such turn.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Combo.IsDroppedDown());
    QTest::mouseClick(&Combo, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_FALSE(Combo.IsDroppedDown());
    EXPECT_TRUE(Combo.isReadOnly());

    // A double click opens with its first press and closes with its second.
    Combo.CloseUps.clear();
    QTest::mouseClick(&Combo, Qt::LeftButton, {}, QPoint(20, 10));
    QCoreApplication::processEvents();
    ASSERT_TRUE(Combo.IsDroppedDown());
    // Qt reports the second press of a double click as this event instead of another press, so
    // handling presses alone would leave the list open.
    QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(20, 10), Combo.mapToGlobal(QPointF(20, 10)),
                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Combo, &second);
    EXPECT_FALSE(Combo.IsDroppedDown());
    EXPECT_EQ(Combo.CloseUps, std::vector<bool>{true});

    Combo.SetStyle(TmcComboStyle::csDropDown);
    EXPECT_FALSE(Combo.isReadOnly());
    QTest::mouseMove(&Combo, QPoint(22, 10));
    EXPECT_EQ(Combo.cursor().shape(), Qt::PointingHandCursor) << "the cursor the program set comes back";
}

TEST_F(ComboTest, FocusLossClosesAccepting)
{
    Window.ShowActiveAt({100, 100});
    Combo.DropDown();
    // The close-up happens inside setFocus, with no turn of the event loop in between.
    Window.Other->setFocus();
    EXPECT_FALSE(Combo.IsDroppedDown());
    EXPECT_EQ(Combo.CloseUps, std::vector<bool>{true});
}

TEST_F(ComboTest, DestroyingTheDroppedComboTakesTheWatchAway)
{
    Window.ShowActiveAt({100, 100});
    Combo.DropDown();
    ASSERT_NE(TmcCustomCombo::ComboMouseHook(), nullptr);
    // The widget removes itself from its parent, so the window does not delete it again. From here
    // on the fixture's Combo reference must not be used.
    delete Window.Combo;
    EXPECT_EQ(TmcCustomCombo::ComboMouseHook(), nullptr);
    // A click after the combo has gone: a watch left behind would hand it to the deleted object.
    QTest::mouseClick(Window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
}

// A handler that shows a modal box: while its loop runs, the window the combo sits on goes away.
class ComboHandlerLoopTest : public ComboTest
{
protected:
    void RunLoopThatDestroysTheCombo()
    {
        // The timer is only queued here and fires inside the loop below, so the combo dies while
        // its own handler is still on the stack.
        QTimer::singleShot(0, [this] {
            delete Window.Combo;
            // Cleared by hand for the tests, which take a null pointer as proof that the deletion
            // ran.
            Window.Combo = nullptr;
        });
        QEventLoop loop;
        QTimer::singleShot(30, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

TEST_F(ComboHandlerLoopTest, ComboDestroyedWhileItsDropDownHandlerRunsALoop)
{
    Window.ShowActiveAt({100, 100});
    QObject::connect(&Combo, &TmcCustomCombo::DroppingDown, [this] { RunLoopThatDestroysTheCombo(); });
    // When the handler returns, DropDown is running on a destroyed object. It has to notice this,
    // and must neither show a list nor install the watch.
    Combo.DropDown();
    EXPECT_EQ(Window.Combo, nullptr);
    EXPECT_EQ(TmcCustomCombo::ComboMouseHook(), nullptr);
}

TEST_F(ComboTest, AQueuedDropDownLeavesAHiddenComboClosed)
{
    Window.ShowActiveAt({100, 100});
    Combo.PostDropDown();
    // The request is still queued when the window hides, so the visibility has to be checked when
    // it is carried out, not when it is posted.
    Window.hide();
    QTest::qWait(20);
    EXPECT_FALSE(Combo.IsDroppedDown());
    EXPECT_EQ(TmcCustomCombo::ComboMouseHook(), nullptr);
}

TEST_F(ComboHandlerLoopTest, ComboDestroyedWhileItsCloseUpHandlerRunsALoopOnFocusLoss)
{
    Window.ShowActiveAt({100, 100});
    DropDownAndSettle();
    Combo.AfterCloseUp = [this] { RunLoopThatDestroysTheCombo(); };
    // The deletion happens inside the combo's own focus-out handling, which must touch nothing of
    // the combo after the close-up.
    Window.Other->setFocus();
    EXPECT_EQ(Window.Combo, nullptr);
}

TEST_F(ComboHandlerLoopTest, ComboDestroyedWhileItsCloseUpHandlerRunsALoopOnTab)
{
    Window.ShowActiveAt({100, 100});
    DropDownAndSettle();
    Combo.AfterCloseUp = [this] { RunLoopThatDestroysTheCombo(); };
    // Only the press: no release can go to a combo that is gone.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // Here the key handling is on the stack as well: Tab closes the list first, and the combo is
    // gone before the focus could move on.
    QApplication::sendEvent(&Combo, &tab);
    EXPECT_EQ(Window.Combo, nullptr);
}

// Each handler the combo publishes, reached by the user's clicks and keys, with a body that empties the
// combo (its text and its rows) or destroys it while a box of its own runs.
TEST_F(ComboHandlerLoopTest, HandlersMayEmptyOrDestroyTheCombo)
{
    enum class TBody { Empty, Destroy };
    const auto Open = [this] { UserInput::Key(Window.Combo, Qt::Key_Down, Qt::AltModifier); };
    // Wraps an action so that the list is opened before it. The result is called later, once for
    // each run, and finds the combo through Window each time because the combo is replaced between
    // runs.
    const auto OpenFirst = [this, Open](std::function<void()> Then) {
        return [this, Open, Then] {
            Open();
            // Also stops waiting when the combo has gone. A failed assertion leaves only this
            // lambda, not the test.
            ASSERT_TRUE(QTest::qWaitFor([this] { return !Window.Combo || Window.Combo->hasFocus(); }, 60000));
            if (Window.Combo && Window.Combo->IsDroppedDown())
                Then();
        };
    };
    const auto Button = [this] {
        // A real click on the button, used both for opening and, behind OpenFirst, for closing.
        UserInput::Click(Window.Combo->Button(), Window.Combo->Button()->rect().center());
    };
    const auto Key = [this](Qt::Key K, Qt::KeyboardModifiers Mods = {}) {
        return [this, K, Mods] { UserInput::Key(Window.Combo, K, Mods); };
    };
    const struct
    {
        const char *Name;
        bool DropDown; // the handler is DroppingDown, else ClosedUp
        std::function<void()> Act;
    } Cases[] = {
        {"drop-down, the button", true,
         [Button] {
             Button();
             // The button only queues the drop-down, so its handler runs during this wait.
             QTest::qWait(20);
         }},
        {"drop-down, Alt+Down", true, Open},
        {"drop-down, a click on a list-style combo", true,
         [this] {
             Window.Combo->SetStyle(TmcComboStyle::csDropDownList);
             UserInput::Click(Window.Combo, QPoint(20, 10));
             QTest::qWait(20);
         }},
        {"close-up, Escape", false, OpenFirst(Key(Qt::Key_Escape))},
        {"close-up, Enter", false, OpenFirst(Key(Qt::Key_Return))},
        {"close-up, Alt+Up", false, OpenFirst(Key(Qt::Key_Up, Qt::AltModifier))},
        {"close-up, Tab", false, OpenFirst(Key(Qt::Key_Tab))},
        {"close-up, the button", false, OpenFirst(Button)},
        {"close-up, a click on another control", false,
         OpenFirst([this] { UserInput::Click(Window.Other, QPoint(5, 5)); })},
    };
    for (const auto &Case : Cases) {
        // The emptying run comes first and leaves the combo in place; the destroying run removes
        // it, so the next case has to make a new one.
        for (const TBody Body : {TBody::Empty, TBody::Destroy}) {
            SCOPED_TRACE(std::string(Case.Name) + (Body == TBody::Empty ? ", empties it" : ", destroys it"));
            if (!Window.Combo) {
                Window.Combo = new TTestCombo(&Window);
                Window.Combo->setStyle(Window.style());
                Window.Combo->setGeometry(10, 10, 120, 22);
                // A child added to a window that is already showing stays hidden until it is shown
                // itself.
                Window.Combo->show();
            }
            // A list-style case may have left its style on a combo that survived, so style, text
            // and rows are set anew for each run.
            Window.Combo->SetStyle(TmcComboStyle::csDropDown);
            Window.Combo->setText("some text");
            Window.Combo->Rows = 20;
            Window.ShowActiveAt({100, 100});
            int Ran = 0;
            const auto Handler = [this, &Ran, Body] {
                // The body runs only on the first call, while later ones are still counted.
                // Without this a second ClosedUp, as Tab raises, would run the destroying body
                // with the combo already gone.
                if (Ran++)
                    return;
                if (Body == TBody::Destroy) {
                    RunLoopThatDestroysTheCombo();
                    return;
                }
                // Text and rows go while the combo is in the middle of opening or closing, so a
                // row count it read earlier no longer holds.
                Window.Combo->clear();
                Window.Combo->Rows = 0;
            };
            // With the combo as both sender and context the connection ends with it, so a
            // destroying run has nothing to disconnect.
            const QMetaObject::Connection Connection =
                Case.DropDown
                    ? QObject::connect(Window.Combo, &TmcCustomCombo::DroppingDown, Window.Combo, Handler)
                    : QObject::connect(Window.Combo, &TmcCustomCombo::ClosedUp, Window.Combo, Handler);
            Case.Act();
            QTest::qWait(20);
            // Leaving the combo closes it up once more, dropped down or not: Tab raises ClosedUp twice.
            EXPECT_GE(Ran, 1);
            if (Body == TBody::Destroy) {
                EXPECT_EQ(Window.Combo, nullptr);
                EXPECT_EQ(TmcCustomCombo::ComboMouseHook(), nullptr);
                // There is no combo left to try out, and the disconnect below is not needed.
                continue;
            }
            ASSERT_NE(Window.Combo, nullptr);
            EXPECT_TRUE(Window.Combo->text().isEmpty());
            // The combo still opens and closes, and its watch goes when it closes.
            if (Window.Combo->IsDroppedDown())
                UserInput::Key(Window.Combo, Qt::Key_Escape);
            // The list-style case is brought back to the plain style, so that the check is the
            // same for all cases.
            Window.Combo->SetStyle(TmcComboStyle::csDropDown);
            Window.Combo->setFocus();
            UserInput::Key(Window.Combo, Qt::Key_Down, Qt::AltModifier);
            EXPECT_TRUE(Window.Combo->IsDroppedDown());
            UserInput::Key(Window.Combo, Qt::Key_Escape);
            EXPECT_FALSE(Window.Combo->IsDroppedDown());
            EXPECT_EQ(TmcCustomCombo::ComboMouseHook(), nullptr);
            // The handler holds a reference to Ran, which ends with this pass, while the combo
            // lives on into the next one.
            QObject::disconnect(Connection);
        }
    }
}

} // namespace
