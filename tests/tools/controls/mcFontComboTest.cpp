// The tree combo and the font combo with injected fonts: keys and typing, the mouse in the popup,
// cancelling, the recent fonts and their line, the preview hint and the combo nodes' stream.
#include "PointerWindow.h"

#include "tools/controls/mcFontCombo.h"
#include "platform/screen/ScreenInfo.h"

#include "common/FusionStyle.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QStyle>
#include <QSignalSpy>
#include <QtEndian>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks a font combo and a plain tree combo by sending them simulated keys and mouse events, then
// reading back the text, the tree's selection and the recent fonts. FakeFonts takes the place of
// the system's fonts through SetFontSource, so sorting, completion and node counts have fixed
// results. FontComboTest shows the combo in an active window, and its helpers open the list and
// turn tree rows into points on the drop-down's window. TreeComboTest calls navigation, node
// images and streaming directly on a combo it never shows. The last test deletes a combo from
// inside its own signals.
std::vector<TmcFontFamilyInfo> FakeFonts()
{
    std::vector<TmcFontFamilyInfo> Fonts;
    // The names are not in alphabetical order, so a sorted tree shows that the combo did the
    // sorting. Tests rely on the position of Courier (index 1) and on there being twelve names.
    for (const char *Name : {"Verdana", "Courier", "Arial", "Times", "Bookman", "Comic", "Georgia", "Helvetica",
                             "Impact", "Tahoma", "Symbol", "Wingdings"}) {
        TmcFontFamilyInfo Info;
        Info.Family = Name;
        Fonts.push_back(Info);
    }
    Fonts[1].SmoothlyScalable = false; // Courier: a bitmap font
    Fonts.push_back(TmcFontFamilyInfo{}); // an empty name adds nothing
    return Fonts;
}

// Holds the combo under test and a second edit. Both are children of the window, which deletes
// them. A style set on a widget does not pass to its children, so the combo gets its own.
class TWindow : public QWidget
{
public:
    TWindow()
    {
        setStyle(Fusion());
        resize(300, 200);
        Font = new TmcFontCombo(this);
        Font->setStyle(Fusion());
        Font->setGeometry(10, 10, 177, 21);
        // The source must be in place before anything loads the list, since the combo fills it on
        // first use.
        Font->SetFontSource(&FakeFonts);
        Other = new QLineEdit(this);
        Other->setGeometry(10, 150, 100, 21);
    }
    TmcFontCombo *Font;
    QLineEdit *Other;
};

// Member order matters: Override refers to Screen, and Window is built after both, so it is also
// destroyed before the screen override ends. Combo is just a reference to the window's child.
class FontComboTest : public ::testing::Test
{
protected:
    TFakeScreenInfo Screen{24, 16};
    TScreenInfoOverride Override{Screen};
    TWindow Window;
    TmcFontCombo &Combo = *Window.Font;

    void SetUp() override
    {
        Window.move(100, 100);
        Window.show();
        Window.activateWindow();
        // The combo can take the focus only in an active window. A failed assertion in SetUp keeps
        // the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
        Combo.setFocus();
        ASSERT_TRUE(Combo.hasFocus());
    }

    // Opens the list and waits until the combo has the focus again, as the tests go on sending
    // keys to the combo and not to the popup. A failed assertion leaves this helper only; the
    // calling test carries on.
    void DropDown()
    {
        Combo.DropDown();
        QTest::qWait(20);
        ASSERT_TRUE(QTest::qWaitFor([this] { return Combo.hasFocus(); }, 1000));
        ASSERT_TRUE(Combo.IsDroppedDown());
    }
    // Opens the list, types the start of Name and accepts.
    void Choose(const QString &Name)
    {
        DropDown();
        // Three letters must single out the font: "Com" gives Comic and "Cou" gives Courier,
        // whereas "Co" would stop at Comic for both. A new fake font sharing its first three
        // letters with another can break callers.
        QTest::keyClicks(&Combo, Name.left(3));
        ASSERT_EQ(Combo.text(), Name);
        QTest::keyClick(&Combo, Qt::Key_Return);
        ASSERT_FALSE(Combo.IsDroppedDown());
    }
    // Walks the nodes from the very first one, so copies of recent fonts come before the ordinary
    // list.
    QStringList NodeTexts()
    {
        QStringList Texts;
        for (TmcTreeNode *N = Combo.Items()->GetFirstNode(); N; N = N->GetNext())
            Texts << N->Text();
        return Texts;
    }
    QWidget *Viewport() { return Combo.TreeView()->viewport(); }
    // The mouse as the window system reports it, on the drop-down's window at a viewport point.
    QWindow *Popup() { return Combo.PopupPanel()->windowHandle(); }
    // Events go to the popup's native window, so a viewport point has to be mapped to the panel
    // first. Qt then delivers the event to the widget under it, as with a real mouse.
    QPoint OnPopup(QPoint Pos) { return Viewport()->mapTo(Combo.PopupPanel(), Pos); }
    void Move(QPoint Pos) { QTest::mouseMove(Popup(), OnPopup(Pos)); }
    void Press(QPoint Pos) { QTest::mousePress(Popup(), Qt::LeftButton, {}, OnPopup(Pos)); }
    void Release(QPoint Pos) { QTest::mouseRelease(Popup(), Qt::LeftButton, {}, OnPopup(Pos)); }
    // The centre is in viewport coordinates, as Move, Press and Release expect. It holds only
    // until the tree scrolls, so ask for it after any EnsureVisible.
    QPoint RowCentre(TmcTreeNode *Node)
    {
        return Combo.TreeView()->Control()->ItemRect(Node).center();
    }
};

TEST_F(FontComboTest, FirstDropDownLoadsTheFamiliesSortedWithTheirGlyphsAndOnAddFontMayRefuse)
{
    std::vector<std::pair<QString, TmcComboFontType>> Reported;
    // The handler sees a font before it becomes a node and can refuse it through Accept. Here that
    // drops Impact.
    Combo.OnAddFont = [&](TmcCustomFontCombo *, const QString &Name, TmcComboFontType Kind,
                          const TmcFontFamilyInfo &Info, bool &Accept) {
        Reported.emplace_back(Name, Kind);
        EXPECT_EQ(Info.Family, Name);
        if (Name == "Impact")
            Accept = false;
    };
    EXPECT_EQ(Combo.text(), "");
    EXPECT_EQ(Combo.Items()->Count(), 0) << "nothing is enumerated before first use";
    DropDown();
    // Twelve named fonts and the nameless one: the handler is asked about an empty name too,
    // although no node comes of it.
    EXPECT_EQ(Reported.size(), 13u);
    // Reports come in the order of the source, not sorted: Verdana is 0 and Courier is 1. Courier
    // is mcftOther because its SmoothlyScalable is false.
    EXPECT_EQ(Reported[1], std::make_pair(QString("Courier"), TmcComboFontType::mcftOther));
    EXPECT_EQ(Reported[0].second, TmcComboFontType::mcftTrueType);
    // Eleven nodes: thirteen entries less the refused Impact and the empty name.
    EXPECT_EQ(NodeTexts(), QStringList({"Arial", "Bookman", "Comic", "Courier", "Georgia", "Helvetica", "Symbol",
                                        "Tahoma", "Times", "Verdana", "Wingdings"}));
    // A scalable font has image 0, a bitmap font has -1, that is, no glyph.
    EXPECT_EQ(Combo.TreeView()->FindNode("ARIAL", false)->ImageIndex(), 0);
    EXPECT_EQ(Combo.TreeView()->FindNode("COURIER", false)->ImageIndex(), -1);
    EXPECT_EQ(Combo.TreeView()->Selected(), nullptr) << "an empty text selects nothing";
    EXPECT_EQ(Combo.TreeView()->TopItem(), Combo.Items()->GetFirstNode());
    QTest::keyClick(&Combo, Qt::Key_Escape);
    EXPECT_EQ(Combo.text(), "");
}

// Each key extends the matched part, and the combo fills in the rest as selected text. For "cou"
// the text goes Comic, Comic, Courier and the caret ends at 3, with "rier" selected. For "tix" the
// x matches nothing, so Times stays with the caret at 2.
TEST_F(FontComboTest, TypingCompletesToTheFirstMatchingFont)
{
    struct Case
    {
        const char *Keys;
        const char *Text;
        int Caret; // the typed part; the rest is selected
    };
    const Case Cases[] = {
        {"t", "Tahoma", 1}, {"ti", "Times", 2}, {"TI", "Times", 2}, {"tix", "Times", 2}, // no match: dropped
        {"co", "Comic", 2}, {"cou", "Courier", 3}, {"w", "Wingdings", 1},
    };
    for (const Case &C : Cases) {
        // Emptying the text starts the match afresh; otherwise the keys would continue from the
        // previous case.
        Combo.setText(QString());
        QTest::keyClicks(&Combo, C.Keys);
        EXPECT_EQ(Combo.text(), C.Text) << C.Keys;
        EXPECT_EQ(Combo.cursorPosition(), C.Caret) << C.Keys;
        EXPECT_EQ(Combo.selectedText(), QString(C.Text).mid(C.Caret)) << C.Keys;
        ASSERT_NE(Combo.TreeView()->Selected(), nullptr);
        EXPECT_EQ(Combo.TreeView()->Selected()->Text(), C.Text);
    }
    // Backspace gives one matched letter back; typing then completes anew.
    Combo.setText(QString());
    QTest::keyClicks(&Combo, "cou");
    // The match shrinks from "cou" to "co" but the text stays Courier, although typing "co" from
    // scratch gives Comic. The next m makes "com", which is searched anew and finds Comic.
    QTest::keyClick(&Combo, Qt::Key_Backspace);
    EXPECT_EQ(Combo.text(), "Courier");
    EXPECT_EQ(Combo.selectedText(), "urier");
    QTest::keyClick(&Combo, 'm');
    EXPECT_EQ(Combo.text(), "Comic");
}

TEST_F(FontComboTest, KeysMoveThroughTheFontsAndSkipUnselectableNodes)
{
    // Loads the families without opening the list. Before this the tree is empty and FindNode
    // would have no Bookman to return.
    Combo.LoadIfNeeded();
    static_cast<TmcTreeComboTreeNode *>(Combo.TreeView()->FindNode("BOOKMAN", false))->SetSelectable(false);
    struct Case
    {
        Qt::Key Key;
        const char *Text;
    };
    // Closed, in list style every moving key chooses at once.
    const Case Cases[] = {{Qt::Key_Down, "Arial"},  {Qt::Key_Down, "Comic"},    {Qt::Key_Up, "Arial"},
                          {Qt::Key_End, "Wingdings"}, {Qt::Key_Up, "Verdana"}, {Qt::Key_Home, "Arial"},
                          {Qt::Key_Up, "Arial"},    {Qt::Key_PageDown, ""},     {Qt::Key_End, "Wingdings"},
                          {Qt::Key_Down, "Wingdings"}};
    // Each key starts from where the one before it ended, so the cases cannot be reordered. Trail
    // lists the earlier keys in a failure message.
    std::string Trail;
    for (const Case &C : Cases) {
        QTest::keyClick(&Combo, C.Key);
        // An empty Text leaves the result unchecked. It is used for PageDown, and the End after it
        // brings the selection back to a known node.
        if (*C.Text) {
            EXPECT_EQ(Combo.text(), C.Text) << Trail;
        }
        Trail += " " + std::to_string(int(C.Key));
    }
    EXPECT_TRUE(Combo.isModified());
}

// With the option off, Delete and Backspace leave the text alone even when all of it is selected.
// With it on, Delete empties the whole text wherever the caret is: at position 2 in "Arial" it
// does not just remove the "i".
TEST_F(FontComboTest, DeleteEmptiesTheTextOnlyWithAllowClearKey)
{
    Choose("Arial");
    for (Qt::Key Key : {Qt::Key_Delete, Qt::Key_Backspace}) {
        Combo.selectAll();
        QTest::keyClick(&Combo, Key);
        EXPECT_EQ(Combo.text(), "Arial") << "a list's text is always a font's";
    }
    Combo.SetAllowClearKey(true);
    Combo.setCursorPosition(2);
    QTest::keyClick(&Combo, Qt::Key_Delete);
    EXPECT_EQ(Combo.text(), "");
    EXPECT_EQ(Combo.TreeView()->Selected(), nullptr);
    EXPECT_TRUE(Combo.isModified());
}

TEST_F(FontComboTest, EscapeAndAnOutsidePressRestoreTheTextAndLeaveTheRecentFonts)
{
    // Choosing Georgia puts a copy of it at the top, so the list begins Georgia, Arial, Bookman.
    // Two Downs from the copy therefore reach Bookman.
    Choose("Georgia");
    const QStringList Recent = Combo.RecentFonts();
    DropDown();
    QTest::keyClick(&Combo, Qt::Key_Down);
    QTest::keyClick(&Combo, Qt::Key_Down);
    EXPECT_EQ(Combo.text(), "Bookman") << "down from the recent copy at the top";
    QTest::keyClick(&Combo, Qt::Key_Escape);
    EXPECT_FALSE(Combo.IsDroppedDown());
    EXPECT_EQ(Combo.text(), "Georgia");
    EXPECT_EQ(Combo.RecentFonts(), Recent);
    // Cancelling puts back the tree's selection as well as the text.
    EXPECT_EQ(Combo.TreeView()->Selected()->Text(), "Georgia");

    DropDown();
    QTest::keyClick(&Combo, Qt::Key_Down);
    EXPECT_NE(Combo.text(), "Georgia");
    // The panel is a top-level window, so its geometry is in screen coordinates. The point 20
    // pixels to its right is mapped into the main window, which receives the click.
    const QPoint Outside = Window.mapFromGlobal(Combo.PopupPanel()->geometry().topRight() + QPoint(20, 0));
    QTest::mouseClick(Window.windowHandle(), Qt::LeftButton, {}, Outside);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Combo.IsDroppedDown());
    EXPECT_EQ(Combo.text(), "Georgia");
    EXPECT_EQ(Combo.RecentFonts(), Recent);
}

// The recent list runs from newest to oldest. Seven fonts are chosen, so a limit of 6 pushes out
// Arial, the first one. Zero and negative limits keep none.
TEST_F(FontComboTest, RecentFontsFollowMaxMRU)
{
    const QStringList Order{"Arial", "Comic", "Georgia", "Helvetica", "Symbol", "Tahoma", "Times"};
    struct Case
    {
        int MaxMRU;
        QStringList Recent;
    };
    const Case Cases[] = {{6, {"Times", "Tahoma", "Symbol", "Helvetica", "Georgia", "Comic"}}, {0, {}}, {-1, {}}, {-5, {}}};
    for (const Case &C : Cases) {
        // Clears what the previous case left behind, as the fixture's combo is shared by the whole
        // table.
        Combo.SetRecentFonts({});
        Combo.setText(QString());
        Combo.SetMaxMRU(C.MaxMRU);
        for (const QString &Name : Order)
            Choose(Name);
        EXPECT_EQ(Combo.RecentFonts(), C.Recent) << C.MaxMRU;
        EXPECT_EQ(NodeTexts().mid(0, C.Recent.size()), C.Recent) << "the recent copies lead the list";
        // Recent fonts are copies, so the twelve ordinary nodes remain: a limit of 6 gives 18
        // nodes.
        EXPECT_EQ(NodeTexts().size(), 12 + C.Recent.size());
    }
    // Choosing a recent font again moves it up without a copy; a lower MaxMRU trims at once.
    Combo.SetMaxMRU(6);
    // Choosing Comic from Times, Arial, Comic moves it to the front and keeps the other two in
    // order. Lowering the limit to 2 then drops Arial, now the oldest.
    Combo.SetRecentFonts({"Times", "Arial", "Comic"});
    Choose("Comic");
    EXPECT_EQ(Combo.RecentFonts(), QStringList({"Comic", "Times", "Arial"}));
    EXPECT_EQ(Combo.TreeView()->Selected(), Combo.Items()->GetFirstNode()) << "the recent copy is selected";
    // The combo's own GetFirstNode passes over the recent copies, while Items()->GetFirstNode()
    // returns the first copy, here Comic.
    EXPECT_EQ(Combo.GetFirstNode()->Text(), "Arial") << "typing searches the ordinary list";
    Combo.SetMaxMRU(2);
    EXPECT_EQ(Combo.RecentFonts(), QStringList({"Comic", "Times"}));
    EXPECT_EQ(NodeTexts().mid(0, 3), QStringList({"Comic", "Times", "Arial"}));
    // A font is one entry whatever the case it was stored in.
    Combo.setProperty("RecentFonts", QStringList({"arial", "times"}));
    Choose("Times");
    // The match ignores case and the stored spelling wins: choosing "Times" moves the existing
    // "times" to the front and adds no second entry.
    EXPECT_EQ(Combo.RecentFonts(), QStringList({"times", "arial"}));
    // The third node is the first ordinary font, which keeps its own spelling.
    EXPECT_EQ(NodeTexts().mid(0, 3), QStringList({"times", "arial", "Arial"}));
}

TEST_F(FontComboTest, ALineSeparatesTheRecentFontsFromTheOthers)
{
    Combo.SetRecentFonts({"Times", "Comic"});
    DropDown();
    QTest::qWait(20);
    // There are two recent fonts, so the node after the first is the last copy, next to the
    // ordinary list.
    TmcTreeNode *LastRecent = Combo.Items()->GetFirstNode()->GetNext();
    const QRect Row = Combo.TreeView()->Control()->ItemRect(LastRecent);
    const QImage Shot = Viewport()->grab().toImage();
    const QColor Line = Combo.TreeView()->palette().color(QPalette::Dark);
    const int X = Viewport()->width() - 3; // right of every text
    // The separator is two dark lines with a gap. QRect::bottom() is the row's last pixel line,
    // and that is the gap; one line lies just above it and the other on the first pixel line of
    // the next row.
    EXPECT_EQ(Shot.pixel(X, Row.bottom() - 1), Line.rgb()) << "under the last recent font";
    EXPECT_EQ(Shot.pixel(X, Row.bottom() + 1), Line.rgb()) << "over the first ordinary font";
    EXPECT_NE(Shot.pixel(X, Row.bottom()), Line.rgb());
    EXPECT_NE(Shot.pixel(X, Row.top() - 1), Line.rgb()) << "no line between recent fonts";
    QTest::keyClick(&Combo, Qt::Key_Escape);
}

TEST_F(FontComboTest, MovingOverTheListSelectsAndShowsThePreviewHintInTheFont)
{
    Combo.SetImmediateHints(true);
    THintManager &Hints = THintManager::Instance();
    // The hint manager is one shared object and the open list changes its window class and pause.
    // The values from before are kept to check that closing restores them.
    const int Pause = Hints.HintPause();
    const THintWindowClass Plain = Hints.HintWindowClass();
    DropDown();
    EXPECT_EQ(Hints.HintWindowClass(), &TmcToolTip::Create);
    EXPECT_EQ(Hints.HintPause(), 0);

    TmcTreeNode *Times = Combo.TreeView()->FindNode("TIMES", false);
    // Scrolling moves the rows, so Times must be brought into view before its centre is taken.
    Combo.TreeView()->Control()->EnsureVisible(Times);
    const QPoint At = RowCentre(Times);
    // The first move is where the list opened under the pointer: no choice yet.
    Move(At + QPoint(0, 1));
    EXPECT_EQ(Combo.TreeView()->Selected(), nullptr);
    // The second move has to be to a different point, here one pixel away on the same row, so that
    // it counts as movement of the pointer.
    Move(At);
    ASSERT_EQ(Combo.TreeView()->Selected(), Times);
    EXPECT_EQ(Combo.text(), "") << "hovering does not choose";
    auto *Tip = qobject_cast<TmcToolTip *>(Hints.HintWindow());
    ASSERT_NE(Tip, nullptr);
    EXPECT_TRUE(Tip->isVisible());
    EXPECT_EQ(Tip->Text(), "Times");
    // The preview's font is the shared hint font, set to the family under the pointer.
    EXPECT_EQ(HintFont().family(), "Times");
    EXPECT_EQ(HintFont().pointSize(), 12);
    EXPECT_EQ(Tip->font(), HintFont()) << "the tip writes in the hint font";

    // A click chooses the hovered font; closing gives back the hint class and pause.
    Press(At);
    Release(At);
    EXPECT_FALSE(Combo.IsDroppedDown());
    EXPECT_EQ(Combo.text(), "Times");
    EXPECT_EQ(Combo.RecentFonts(), QStringList{"Times"});
    EXPECT_EQ(Hints.HintWindowClass(), Plain);
    EXPECT_EQ(Hints.HintPause(), Pause);
    EXPECT_EQ(Hints.HintWindow(), nullptr);
}

// The preview lies below the pointer, over the list: the pointer reaching it still moves over the list,
// and a click there chooses the font under it.
TEST_F(FontComboTest, ThePreviewLetsThePointerThroughToTheList)
{
    Combo.SetImmediateHints(true);
    DropDown();
    TmcTreeNode *First = Combo.Items()->GetFirstNode();
    const QPoint At = RowCentre(First);
    Move(At + QPoint(0, 1));
    Move(At);
    QWidget *Tip = THintManager::Instance().HintWindow();
    ASSERT_NE(Tip, nullptr);
    ASSERT_TRUE(Tip->isVisible());
    const QPoint Global = Tip->geometry().center();
    const QPoint Local = Viewport()->mapFromGlobal(Global);
    // Finds the row covered by the middle of the preview. It must not be the row already selected,
    // or the selection check after the move would prove nothing.
    TmcTreeNode *Under = Combo.TreeView()->GetNodeAt(Local.x(), Local.y());
    ASSERT_NE(Under, nullptr);
    ASSERT_NE(Under, First);
    // Asks which window the pointer would reach at that point instead of assuming the popup, since
    // this is what the test is about.
    QWindow *Reached = WindowAt(Global);
    ASSERT_NE(Reached, nullptr);
    QTest::mouseMove(Reached, Reached->mapFromGlobal(Global));
    EXPECT_EQ(Combo.TreeView()->Selected(), Under);
    // The window is looked up again because the move has changed the selection, and the preview
    // goes with it.
    Reached = WindowAt(Global);
    ASSERT_NE(Reached, nullptr);
    QTest::mouseClick(Reached, Qt::LeftButton, {}, Reached->mapFromGlobal(Global));
    EXPECT_FALSE(Combo.IsDroppedDown());
    EXPECT_EQ(Combo.text(), Under->Text());
}

TEST_F(FontComboTest, ComingOntoTheListPreviewsTheChosenFont)
{
    Combo.SetImmediateHints(true);
    Choose("Georgia");
    DropDown();
    // After Choose the list opens with the chosen font selected, so there is something to preview
    // before any node is hovered.
    TmcTreeNode *Chosen = Combo.TreeView()->Selected();
    ASSERT_NE(Chosen, nullptr);
    // The first move over the open list selects nothing; the selected font's preview shows all the same.
    Move(RowCentre(Chosen));
    auto *Tip = qobject_cast<TmcToolTip *>(THintManager::Instance().HintWindow());
    ASSERT_NE(Tip, nullptr);
    EXPECT_TRUE(Tip->isVisible());
    EXPECT_EQ(Tip->Text(), "Georgia");
    QTest::keyClick(&Combo, Qt::Key_Escape);
    EXPECT_EQ(THintManager::Instance().HintWindow(), nullptr);
}

TEST_F(FontComboTest, HoldingTheButtonBelowTheListScrollsEvery50msAndTheReleaseAcceptsAtTheNextTick)
{
    DropDown();
    TmcPopupTreeView *Tree = Combo.TreeView();
    TmcTreeNode *Arial = Combo.Items()->GetFirstNode();
    Move(RowCentre(Arial) + QPoint(0, 1));
    Move(RowCentre(Arial));
    Press(RowCentre(Arial));
    ASSERT_EQ(Tree->Selected(), Arial);
    // Below the list by more than the combo's height.
    const QPoint Below(20, Viewport()->height() + Combo.height() + 5);
    Move(Below);
    EXPECT_EQ(Tree->Selected()->Text(), "Bookman") << "one step at once";
    EXPECT_TRUE(Tree->ScrollTimerRunning());
    QTest::qWait(130);
    // Indexes count from zero: Arial is 0, and the step made at once leads to Bookman at 1. Ticks
    // of 50 ms add about two more in 130 ms; the range 2 to 5 allows for late or extra ticks.
    const int Index = Tree->Selected()->AbsoluteIndex();
    EXPECT_GE(Index, 2);
    EXPECT_LE(Index, 5);
    EXPECT_EQ(Combo.text(), "") << "scrolling does not choose yet";
    Release(Below);
    // The release itself does not close the list. The next timer tick does, so the test has to
    // wait for it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Combo.IsDroppedDown(); }, 500));
    EXPECT_FALSE(Tree->ScrollTimerRunning());
    EXPECT_FALSE(Combo.text().isEmpty());
    EXPECT_EQ(Combo.text(), Tree->Selected()->Text());
}

// A plain tree combo with a nested tree, for the rules of NavigateTree.
class TreeComboTest : public ::testing::Test
{
protected:
    TFakeScreenInfo Screen{24, 16};
    TScreenInfoOverride Override{Screen};
    TmcCustomTreeCombo Combo;

    // Upper-cases the text for FindNode, so the tests can name nodes as they were added.
    TmcTreeNode *Node(const char *Text) { return Combo.TreeView()->FindNode(QString(Text).toUpper(), false); }

    void SetUp() override
    {
        Combo.setStyle(Fusion());
        TmcTreeNodes *Items = Combo.Items();
        // The tree is a (a1, a2), b, c (c1), d. Depth first that reads a, a1, a2, b, c, c1, d, the
        // order the navigation and stream tests expect.
        TmcTreeNode *A = Items->Add(nullptr, "a");
        Items->AddChild(A, "a1");
        Items->AddChild(A, "a2");
        Items->Add(nullptr, "b");
        TmcTreeNode *C = Items->Add(nullptr, "c");
        Items->AddChild(C, "c1");
        Items->Add(nullptr, "d");
    }
};

TEST_F(TreeComboTest, NavigateTreeWhileClosedWalksDepthFirstAndSkipsUnselectableNodes)
{
    // With b out of reach, Down from a2 lands on c and Up from c lands on a2. Down from a enters
    // its children although nothing here has expanded it.
    static_cast<TmcTreeComboTreeNode *>(Node("b"))->SetSelectable(false);
    struct Case
    {
        const char *Start;
        Qt::Key Key;
        const char *Result; // the popup selection after, "" for none
        bool Moved;
    };
    const Case Cases[] = {
        {"", Qt::Key_Down, "a", true},   {"", Qt::Key_End, "d", true},    {"a", Qt::Key_Down, "a1", true},
        {"a2", Qt::Key_Down, "c", true}, {"c", Qt::Key_Up, "a2", true},    {"a1", Qt::Key_End, "d", true},
        {"d", Qt::Key_Home, "a", true},  {"d", Qt::Key_Down, "d", false},  {"a", Qt::Key_Up, "a", false},
    };
    for (const Case &C : Cases) {
        // Sets the start anew, so unlike the font combo's key table these cases do not depend on
        // each other. At either end the selection stays and NavigateTree returns false.
        Combo.TreeView()->SetSelected(*C.Start ? Node(C.Start) : nullptr);
        const bool Moved = Combo.NavigateTree(Combo.TreeView()->Selected(), C.Key);
        TmcTreeNode *Sel = Combo.TreeView()->Selected();
        EXPECT_EQ(Sel ? Sel->Text() : QString(), C.Result) << C.Start << " " << C.Key;
        EXPECT_EQ(Moved, C.Moved) << C.Start << " " << C.Key;
    }
    // Only leaves may be chosen with the option.
    Combo.SetTreeComboOptions(tcoExpandOnDropDown | tcoLeavesSelectable);
    Combo.TreeView()->SetSelected(nullptr);
    EXPECT_TRUE(Combo.NavigateTree(nullptr, Qt::Key_Home));
    EXPECT_EQ(Combo.TreeView()->Selected()->Text(), "a1");
    // The handler combines its answer with the value passed in, so it can refuse a node but not
    // allow one already refused. From a1, Down then passes a2 (handler), b (its flag) and c (has a
    // child) and reaches c1.
    Combo.OnCheckSelectable = [](TmcCustomTreeCombo *, TmcTreeNode *N, bool &Selectable) {
        Selectable = Selectable && N->Text() != "a2";
    };
    EXPECT_TRUE(Combo.NavigateTree(Node("a1"), Qt::Key_Down));
    EXPECT_EQ(Combo.TreeView()->Selected()->Text(), "c1");
}

// The image index is looked up by text without regard to case. Renaming c to e carries the entry
// along, so the old name answers -1; deleting the node removes the entry.
TEST_F(TreeComboTest, NodesKeepTheirImageIndexByText)
{
    Node("c")->SetImageIndex(4);
    EXPECT_EQ(Combo.NodeImageIndex("C"), 4);
    Node("c")->SetText("e");
    EXPECT_EQ(Combo.NodeImageIndex("c"), -1);
    EXPECT_EQ(Combo.NodeImageIndex("e"), 4);
    Node("e")->Delete();
    EXPECT_EQ(Combo.NodeImageIndex("e"), -1);
}

TEST_F(TreeComboTest, ComboNodesStreamTheirSelectableFlagAndAPlainTreeReadsThem)
{
    static_cast<TmcTreeComboTreeNode *>(Node("a1"))->SetSelectable(false);
    const QByteArray Data = Combo.Items()->WriteData();
    // The first record: Size = 1 + 39 + 1 + 4; its children and then the block: Int32 1, one byte each.
    EXPECT_EQ(qFromLittleEndian<qint32>(Data.constData() + 4), 45);

    TmcTreeView Plain;
    // A plain tree knows nothing of the selectable flags in the data, yet it must still find all
    // seven nodes in their places.
    Plain.Items()->ReadData(Data, 1);
    QStringList Texts;
    for (TmcTreeNode *N = Plain.Items()->GetFirstNode(); N; N = N->GetNext())
        Texts << N->Text();
    EXPECT_EQ(Texts, QStringList({"a", "a1", "a2", "b", "c", "c1", "d"}));

    TmcCustomTreeCombo Copy;
    Copy.Items()->ReadData(Data, 1);
    // The cast is valid because a combo's tree creates this node type; the nodes of the plain tree
    // above must not be cast this way.
    auto *A1 = static_cast<TmcTreeComboTreeNode *>(Copy.TreeView()->FindNode("A1", false));
    auto *A2 = static_cast<TmcTreeComboTreeNode *>(Copy.TreeView()->FindNode("A2", false));
    EXPECT_FALSE(A1->Selectable());
    EXPECT_TRUE(A2->Selectable());
    // Writing the copy gives the same bytes, so reading lost neither nodes nor flags.
    EXPECT_EQ(Copy.Items()->WriteData(), Data);
}

// A drop-down or close-up handler may destroy the combo (a box whose event loop lets its window
// close); the combo then stops at once instead of going on through freed memory.
TEST(TreeComboHandlers, AComboDestroyedByItsDropDownOrCloseUpHandlerStops)
{
    TFakeScreenInfo Screen{24, 16};
    TScreenInfoOverride Override{Screen};
    for (const bool InCloseUp : {false, true}) {
        QWidget Window;
        Window.setGeometry(100, 100, 300, 100);
        // The QPointer turns null when the combo is deleted. A deleted child also leaves its
        // parent, so the window does not delete it a second time.
        QPointer<TmcCustomTreeCombo> Combo = new TmcCustomTreeCombo(&Window);
        Combo->setStyle(Fusion());
        Combo->Items()->Add(nullptr, "a");
        Window.show();
        // Runs a nested event loop inside the signal, and the zero timer deletes the combo there
        // while its DropDown or CloseUp is still on the call stack. The loop ends after 30 ms and
        // control returns into that call.
        const auto Destroy = [&Combo] {
            QTimer::singleShot(0, [&Combo] { delete Combo.data(); });
            QEventLoop Loop;
            QTimer::singleShot(30, &Loop, &QEventLoop::quit);
            Loop.exec();
        };
        if (InCloseUp) {
            Combo->DropDown();
            ASSERT_TRUE(Combo->IsDroppedDown());
            QObject::connect(Combo.data(), &TmcCustomCombo::ClosedUp, Destroy);
            Combo->CloseUp(true);
        } else {
            QObject::connect(Combo.data(), &TmcCustomCombo::DroppingDown, Destroy);
            Combo->DropDown();
        }
        // Null shows that the handler really ran and deleted the combo; getting here shows that
        // the interrupted call returned.
        EXPECT_TRUE(Combo.isNull()) << (InCloseUp ? "close-up" : "drop-down");
    }
}

} // namespace
