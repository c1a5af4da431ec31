// The plain tree combo in a window: handlers that close the window while the combo is still at work,
// the drop-down outliving its combo's window, image lists going away, many nodes.
#include "tools/controls/mcTreeCombo.h"
#include "platform/screen/ScreenInfo.h"

#include "WindowClosing.h"
#include "common/FusionStyle.h"
#include "common/UserInput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A window on the heap, since some cases let a handler close it; the combo holds a nested tree.
class TreeComboWindowTest : public ::testing::Test
{
public: // the case tables act on the fixture
    TFakeScreenInfo Screen{24, 16};
    TScreenInfoOverride Override{Screen};
    QPointer<QWidget> Window;
    QPointer<TmcCustomTreeCombo> Combo;

    ~TreeComboWindowTest() override { delete Window.data(); }

    void SetUp() override { Build(); }
    // A new window, in place of one a case let go.
    void Build()
    {
        delete Window.data();
        Window = new QWidget;
        Combo = new TmcCustomTreeCombo(Window);
        Window->setStyle(Fusion());
        Window->setGeometry(100, 100, 300, 200);
        Combo->setStyle(Fusion());
        Combo->setGeometry(10, 10, 150, 21);
        TmcTreeNodes *Items = Combo->Items();
        TmcTreeNode *A = Items->Add(nullptr, "alpha");
        Items->AddChild(A, "alpha one");
        Items->AddChild(A, "alpha two");
        Items->Add(nullptr, "beta");
        Items->Add(nullptr, "gamma");
        Items->Add(nullptr, "delta");
        Window->show();
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
        Combo->setFocus();
    }

    TmcTreeNode *Node(const char *Text) { return Combo->TreeView()->FindNode(QString(Text).toUpper(), false); }
    void DropDown()
    {
        Combo->DropDown();
        QTest::qWait(20);
        ASSERT_TRUE(Combo->IsDroppedDown());
    }
    QWidget *Viewport() { return Combo->TreeView()->viewport(); }
    QWindow *Popup() { return Combo->PopupPanel()->windowHandle(); }
    QPoint OnPopup(QPoint Pos) { return Viewport()->mapTo(Combo->PopupPanel(), Pos); }
    QPoint RowCentre(TmcTreeNode *N) { return Combo->TreeView()->Control()->ItemRect(N).center(); }
    void Move(QPoint Pos) { QTest::mouseMove(Popup(), OnPopup(Pos)); }
    void Press(QPoint Pos) { QTest::mousePress(Popup(), Qt::LeftButton, {}, OnPopup(Pos)); }
    void Release(QPoint Pos) { QTest::mouseRelease(Popup(), Qt::LeftButton, {}, OnPopup(Pos)); }
};

// A handler that shows a box lets the window close inside the box's event loop; whatever the combo
// or its popup tree was doing must stop there instead of going on through freed memory.
TEST_F(TreeComboWindowTest, HandlersThatLetTheWindowCloseEndTheInput)
{
    struct Case
    {
        const char *Name;
        bool OnSelectionChange; // else on close-up
        std::function<void(TreeComboWindowTest &)> Act;
    };
    const Case Cases[] = {
        {"click on a node", false,
         [](TreeComboWindowTest &T) {
             T.DropDown();
             const QPoint At = T.RowCentre(T.Node("beta"));
             T.Press(At);
             T.Release(At);
         }},
        {"press outside", false,
         [](TreeComboWindowTest &T) {
             T.DropDown();
             const QPoint Outside = T.Window->mapFromGlobal(T.Combo->PopupPanel()->geometry().topRight() + QPoint(20, 0));
             QTest::mouseClick(T.Window->windowHandle(), Qt::LeftButton, {}, Outside);
             QTest::qWait(60);
         }},
        {"release after scrolling", false,
         [](TreeComboWindowTest &T) {
             T.DropDown();
             const QPoint At = T.RowCentre(T.Node("alpha"));
             T.Move(At + QPoint(0, 1));
             T.Move(At);
             T.Press(At);
             const QPoint Below(20, T.Viewport()->height() + T.Combo->height() + 5);
             T.Move(Below);
             T.Release(Below);
             QTest::qWait(150);
         }},
        {"Down key", true, [](TreeComboWindowTest &T) { QTest::keyClick(T.Combo, Qt::Key_Down); }},
        {"typed letter", true, [](TreeComboWindowTest &T) { QTest::keyClick(T.Combo, 'g'); }},
        {"Down while open", true,
         [](TreeComboWindowTest &T) {
             T.Combo->SetStyle(TmcComboStyle::csDropDown);
             T.DropDown();
             QTest::keyClick(T.Combo, Qt::Key_Down);
         }},
    };
    for (const Case &C : Cases) {
        Build();
        QWidget *W = Window;
        // Once: the window going takes the focus from the combo, which closes up once more.
        if (C.OnSelectionChange)
            QObject::connect(Combo.data(), &TmcCustomTreeCombo::SelectionChange, W, [W] { RunBoxWhileClosing(W); },
                             Qt::SingleShotConnection);
        else
            QObject::connect(Combo.data(), &TmcCustomCombo::ClosedUp, W, [W] { RunBoxWhileClosing(W); },
                             Qt::SingleShotConnection);
        C.Act(*this);
        QTest::qWait(20);
        EXPECT_TRUE(Window.isNull()) << C.Name;
        EXPECT_EQ(TmcCustomCombo::ComboMouseHook(), nullptr) << C.Name;
    }
}

// Without expanding on drop-down, a press on a node's button in the list opens it (and closes it
// again), so its children can be chosen.
TEST_F(TreeComboWindowTest, AButtonInTheListOpensAndClosesItsNode)
{
    Combo->SetTreeComboOptions(0);
    DropDown();
    TmcTreeNode *Alpha = Node("alpha");
    ASSERT_FALSE(Alpha->Expanded());
    const QPoint Button(Combo->TreeView()->Control()->ButtonCellLeft(Alpha) + 7, RowCentre(Alpha).y());
    UserInput::Click(Viewport(), Button);
    EXPECT_TRUE(Alpha->Expanded());
    EXPECT_TRUE(Combo->IsDroppedDown());
    UserInput::Click(Viewport(), Button);
    EXPECT_FALSE(Alpha->Expanded());
    UserInput::Click(Viewport(), Button);
    UserInput::Click(Viewport(), RowCentre(Node("alpha two")));
    EXPECT_FALSE(Combo->IsDroppedDown());
    EXPECT_EQ(Combo->text(), "alpha two");
}

// A list freed while the combo and its tree hold it is let go: nothing paints from it afterwards.
TEST_F(TreeComboWindowTest, AnImageListThatGoesAwayIsNoLongerDrawn)
{
    QImage Red(16, 16, QImage::Format_ARGB32);
    Red.fill(Qt::red);
    auto *Images = new TImageList(16, 16);
    Images->Add(Red);
    auto *States = new TImageList(16, 16);
    States->Add(Red);
    States->Add(Red);
    Node("beta")->SetImageIndex(0);
    Node("beta")->SetStateIndex(1);
    Combo->SetImages(Images);
    Combo->TreeView()->SetStateImages(States);
    Combo->setText("beta");
    const int Indent = Combo->textMargins().left();
    DropDown();
    delete Images;
    delete States;
    EXPECT_EQ(Combo->Images(), nullptr);
    EXPECT_EQ(Combo->TreeView()->StateImages(), nullptr);
    EXPECT_EQ(Combo->textMargins().left(), Indent - 18) << "the image area closes up";
    Combo->grab();
    Combo->TreeView()->viewport()->grab();
    QTest::keyClick(Combo, Qt::Key_Escape);
}

// The drop-down is a window of its own: it must not stay on the screen, nor its watch on the
// application, when the combo or its window is hidden or the combo disabled without the focus.
TEST_F(TreeComboWindowTest, TheDropDownGoesWithTheCombo)
{
    struct Case
    {
        const char *Name;
        std::function<void(TreeComboWindowTest &)> Act;
    };
    const Case Cases[] = {
        {"window hidden", [](TreeComboWindowTest &T) { T.Window->hide(); }},
        {"combo hidden", [](TreeComboWindowTest &T) { T.Combo->hide(); }},
        {"combo disabled", [](TreeComboWindowTest &T) { T.Combo->setEnabled(false); }},
    };
    for (const Case &C : Cases) {
        Window->show();
        Combo->show();
        Combo->setEnabled(true);
        Combo->clearFocus();
        DropDown();
        C.Act(*this);
        QTest::qWait(20);
        EXPECT_FALSE(Combo->PopupPanel()->isVisible()) << C.Name;
        EXPECT_EQ(TmcCustomCombo::ComboMouseHook(), nullptr) << C.Name;
    }
    // Deleting the combo while its drop-down is open takes the watch away.
    DropDown();
    delete Combo.data();
    EXPECT_EQ(TmcCustomCombo::ComboMouseHook(), nullptr);
}


// The node images are kept by name, not searched: filling, renaming and clearing many thousand nodes
// took over a minute when every change searched them all. Equally named nodes answer in the order made.
TEST_F(TreeComboWindowTest, NodeImagesStayQuickForManyNodesAndKeepTheirOrder)
{
    TmcTreeNodes *Items = Combo->Items();
    QElapsedTimer Clock;
    Clock.start();
    Items->BeginUpdate();
    for (int I = 0; I < 40000; ++I)
        Items->Add(nullptr, QString("node %1").arg(I));
    for (int I = 0; I < 2000; ++I)
        Items->Item(I * 2)->SetText(QString("renamed %1").arg(I));
    Items->EndUpdate();
    EXPECT_EQ(Combo->NodeImageIndex("RENAMED 7"), 0);
    EXPECT_EQ(Combo->NodeImageIndex("node 14"), -1);
    EXPECT_EQ(Combo->NodeImageIndex("node 15"), 0);
    Items->Clear();
    EXPECT_LT(Clock.elapsed(), 3 * 60 * 1000); // a hang guard, not a measure

    TmcTreeNode *First = Items->Add(nullptr, "Same");
    TmcTreeNode *Second = Items->Add(nullptr, "same");
    TmcTreeNode *Other = Items->Add(nullptr, "other");
    First->SetImageIndex(1);
    Second->SetImageIndex(2);
    Other->SetImageIndex(3);
    EXPECT_EQ(Combo->NodeImageIndex("SAME"), 1);
    Other->SetText("same"); // made last, so it stays behind the others
    EXPECT_EQ(Combo->NodeImageIndex("same"), 1);
    First->Delete();
    EXPECT_EQ(Combo->NodeImageIndex("same"), 2);
    Second->SetText("");
    EXPECT_EQ(Combo->NodeImageIndex("same"), 2) << "an empty text leaves the entry";
}

// The drop-down is measured with the tree expanded, so a long child's text fits when it first opens.
TEST_F(TreeComboWindowTest, TheFirstDropDownIsWideEnoughForCollapsedChildren)
{
    Combo->Items()->AddChild(Node("beta"), "a rather long child text that is wider than the combo");
    ASSERT_FALSE(Node("beta")->Expanded());
    // A drop-down handler's nodes count too.
    QObject::connect(Combo.data(), &TmcCustomCombo::DroppingDown, Combo.data(), [this] {
        if (!Node("gamma")->HasChildren())
            Combo->Items()->AddChild(Node("gamma"), "an even longer child text that a handler adds as it drops down");
    });
    DropDown();
    EXPECT_TRUE(Node("gamma")->Expanded());
    TmcTreeNode *Long = Node("gamma")->GetFirstChild();
    const QRect Text = Combo->TreeView()->Control()->TextRect(Long);
    EXPECT_GT(Viewport()->width(), Text.right());
    QTest::keyClick(Combo, Qt::Key_Escape);
}

// The drop-down window has a one-pixel border in the frame colour around the tree.
TEST_F(TreeComboWindowTest, TheDropDownHasAOnePixelBorder)
{
    DropDown();
    const QImage Shot = Combo->PopupPanel()->grab().toImage();
    const QRgb Frame = Combo->PopupPanel()->palette().color(QPalette::WindowText).rgb();
    const QRgb Back = Combo->TreeView()->palette().color(QPalette::Base).rgb();
    const int R = Shot.width() - 1, B = Shot.height() - 1;
    for (const QPoint At : {QPoint(0, 0), QPoint(R, 0), QPoint(0, B), QPoint(R, B), QPoint(R / 2, B)})
        EXPECT_EQ(Shot.pixel(At), Frame) << At.x() << "," << At.y();
    EXPECT_EQ(Shot.pixel(R - 1, B - 1), Back);
    QTest::keyClick(Combo, Qt::Key_Escape);
}

// In the editable style a text that names no node is the user's: accepting keeps it, cancelling
// gives back the text the combo opened with.
TEST_F(TreeComboWindowTest, AcceptingKeepsATypedTextThatNamesNoNode)
{
    Combo->SetStyle(TmcComboStyle::csDropDown);
    struct Case
    {
        const char *Keys;
        Qt::Key Close;
        const char *Text;
    };
    const Case Cases[] = {
        {"zz", Qt::Key_Return, "zz"},   {"gx", Qt::Key_Return, "gx"}, {"g", Qt::Key_Return, "gamma"},
        {"gx", Qt::Key_Escape, "beta"}, {"zz", Qt::Key_Tab, "zz"},
    };
    for (const Case &C : Cases) {
        Combo->setFocus();
        Combo->setText("beta");
        DropDown();
        Combo->selectAll();
        QTest::keyClicks(Combo, C.Keys);
        QTest::keyClick(Combo, C.Close);
        EXPECT_FALSE(Combo->IsDroppedDown()) << C.Keys;
        EXPECT_EQ(Combo->text(), C.Text) << C.Keys << " " << C.Close;
        TmcTreeNode *Sel = Combo->TreeView()->Selected();
        EXPECT_EQ(Sel ? Sel->Text() : QString(), Node(C.Text) ? C.Text : "") << C.Keys << " " << C.Close;
    }
}

// With no node to choose, keys, typing and the mouse choose nothing and the drop-down stays open.
TEST_F(TreeComboWindowTest, NothingIsChosenWhenNoNodeIsSelectable)
{
    Combo->SetStyle(TmcComboStyle::csDropDownList);
    Combo->OnCheckSelectable = [](TmcCustomTreeCombo *, TmcTreeNode *, bool &Selectable) { Selectable = false; };
    for (const bool Dropped : {false, true}) {
        if (Dropped)
            DropDown();
        for (const Qt::Key Key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_PageUp})
            QTest::keyClick(Combo, Key, Qt::ControlModifier);
        QTest::keyClicks(Combo, "ab");
        EXPECT_EQ(Combo->text(), "") << Dropped;
        EXPECT_EQ(Combo->TreeView()->Selected(), nullptr) << Dropped;
    }
    const QPoint At = RowCentre(Node("beta"));
    Move(At + QPoint(0, 1));
    Move(At);
    Press(At);
    Release(At);
    EXPECT_TRUE(Combo->IsDroppedDown());
    EXPECT_EQ(Combo->TreeView()->Selected(), nullptr);
    QTest::keyClick(Combo, Qt::Key_Return);
    EXPECT_EQ(Combo->text(), "");
}

// A combo whose typing starts from a node other than the tree's first, as the font combo's does.
class TSecondTopCombo : public TmcCustomTreeCombo
{
public:
    TmcTreeNode *GetFirstNode() override { return Items()->GetFirstNode()->GetNextSibling(); }
};

// Typing from a node above it: the search ends, finding what there is or nothing.
TEST(TreeComboTyping, ASearchStartingAboveTheFirstNodeEnds)
{
    TFakeScreenInfo Screen{24, 16};
    TScreenInfoOverride Override{Screen};
    TSecondTopCombo Combo;
    TmcTreeNode *A = Combo.Items()->Add(nullptr, "alpha");
    TmcTreeNode *A1 = Combo.Items()->AddChild(A, "alpha one");
    Combo.Items()->Add(nullptr, "beta");
    Combo.TreeView()->SetSelected(A1);
    Combo.setText("alpha one");
    Combo.setCursorPosition(0);
    QTest::keyClick(&Combo, 'z');
    EXPECT_EQ(Combo.text(), "zalpha one") << "no node starts so: typed as it is";
    EXPECT_EQ(Combo.TreeView()->Selected(), nullptr);
    Combo.TreeView()->SetSelected(A1);
    Combo.selectAll();
    QTest::keyClick(&Combo, 'b');
    EXPECT_EQ(Combo.text(), "beta");
}

} // namespace
