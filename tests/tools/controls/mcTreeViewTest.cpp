// The owner-drawn tree driven as a user would: check boxes and radio buttons, multi-selection, hit
// tests, the delayed change event, its pixels in the Fusion style, hints and URL nodes.
#include "PointerWindow.h"
#include "TreeFixture.h"

#include "tools/controls/mcTreeView.h"

#include "platform/shell/ShellFolder.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// ---------------------------------------------------------------------------------------------------
// Check boxes and radio buttons

TEST_F(TreeTest, CheckBoxCyclesByPressAndSpace)
{
    TmcTreeNode *Node = Tree->Items()->Add(nullptr, "box");
    Node->SetCheckboxType(1);
    Tree->SetSelected(Node);
    int Toggles = 0;
    Tree->OnToggleCheckbox = [&](TmcCustomTreeView *, TmcTreeNode *) { ++Toggles; };
    struct State
    {
        // The state a node should show after one press: Checked and Grayed are compared
        // separately, since the middle step of a three-state box has both set.
        bool Checked, Grayed;
    };
    // A row holds the expected states in press order, counted from an unchecked box. With two
    // states the box flips between checked and unchecked; with three it goes checked, checked and
    // grayed, unchecked, and then checked again.
    const struct
    {
        bool ThreeState, ByKey;
        std::vector<State> Cycle;
    } Cases[] = {
        {false, false, {{true, false}, {false, false}, {true, false}}},
        {false, true, {{true, false}, {false, false}}},
        {true, false, {{true, false}, {true, true}, {false, false}, {true, false}}},
        {true, true, {{true, false}, {true, true}, {false, false}}},
    };
    for (const auto &Case : Cases) {
        // Every row starts from an unchecked box. The first row ends checked, so without this
        // reset the first press of the second row would uncheck the box and miss the expected
        // {true, false}.
        Node->LoadCheckState(false, false);
        // Sets or clears the three-state bit and leaves the other options as they are. The cast to
        // TmcTreeViewOptions before ~ makes the complement a flag set, not a plain enum value.
        Tree->SetOptions(Case.ThreeState ? Tree->Options() | tvo3StateCheckbox
                                         : Tree->Options() & ~TmcTreeViewOptions(tvo3StateCheckbox));
        for (size_t Step = 0; Step < Case.Cycle.size(); ++Step) {
            // Space carries no position and acts on the selected node, which is why Node is
            // selected before the loop; the mouse path presses the box itself.
            if (Case.ByKey)
                Key(Qt::Key_Space);
            else
                Click(BoxOf(Node));
            EXPECT_EQ(Node->Checked(), Case.Cycle[Step].Checked) << Case.ThreeState << Case.ByKey << Step;
            EXPECT_EQ(Node->Grayed(), Case.Cycle[Step].Grayed) << Case.ThreeState << Case.ByKey << Step;
        }
    }
    EXPECT_GT(Toggles, 0);
    // Read-only trees keep their boxes.
    Tree->SetReadOnly(true);
    // Before is false here, as the last row ends unchecked and leaves the three-state option on.
    // Were both inputs to get through, the box would end checked and grayed, so they cannot cancel
    // out as they would with two states.
    const bool Before = Node->Checked();
    Click(BoxOf(Node));
    Key(Qt::Key_Space);
    EXPECT_EQ(Node->Checked(), Before);
}

// Radio buttons are nodes with checkbox type 2, and siblings under one parent form the group.
// Checking one unchecks the others, and the gray state is shared by the group.
TEST_F(TreeTest, RadioButtonsCheckOneSiblingAndGrayTogether)
{
    TmcTreeNode *Parent = Tree->Items()->Add(nullptr, "group");
    std::vector<TmcTreeNode *> Radios;
    for (const char *Name : {"r1", "r2", "r3"}) {
        Radios.push_back(Tree->Items()->AddChild(Parent, Name));
        Radios.back()->SetCheckboxType(2);
    }
    // The radios need visible rows before BoxOf can give a point to press.
    Parent->Expand(false);
    std::vector<TmcTreeNode *> Toggled;
    Tree->OnToggleCheckbox = [&](TmcCustomTreeView *, TmcTreeNode *N) { Toggled.push_back(N); };

    Click(BoxOf(Radios[0]));
    Click(BoxOf(Radios[2]));
    EXPECT_FALSE(Radios[0]->Checked());
    EXPECT_TRUE(Radios[2]->Checked());
    Click(BoxOf(Radios[2]));
    EXPECT_TRUE(Radios[2]->Checked()) << "pressing a checked radio again leaves it checked";
    // Three presses give two reports: the press on the already checked r3 adds none, and neither
    // does r1 losing its check when r3 is pressed.
    EXPECT_EQ(Toggled, (std::vector<TmcTreeNode *>{Radios[0], Radios[2]}));

    // Graying one radio is enough: the setter passes the state on to its siblings, which the loop
    // below checks on all three.
    Radios[1]->SetGrayed(true);
    for (TmcTreeNode *R : Radios)
        EXPECT_TRUE(R->Grayed());
    Click(BoxOf(Radios[1]));
    EXPECT_TRUE(Radios[1]->Checked());
    for (TmcTreeNode *R : Radios)
        EXPECT_FALSE(R->Grayed()) << "checking a radio by press ungrays its group";
}

// The state index depends on the checkbox type. A plain node stores what it is given, except that
// 0 becomes -1; a check-box node moves between -1 and 1. The steps below build on each other, so
// their order matters.
TEST_F(TreeTest, StateIndexRules)
{
    TmcTreeNode *Plain = Tree->Items()->Add(nullptr, "plain");
    Plain->SetStateIndex(0);
    EXPECT_EQ(Plain->StateIndex(), -1);
    Plain->SetStateIndex(3);
    EXPECT_EQ(Plain->StateIndex(), 3);
    Plain->SetCheckboxType(1);
    // The change to type 1 replaces the stored 3 with 1.
    EXPECT_EQ(Plain->StateIndex(), 1);
    Plain->SetStateIndex(2);
    EXPECT_EQ(Plain->StateIndex(), 1) << "a check-box node takes only -1 and 1";
    Plain->SetStateIndex(-1);
    EXPECT_EQ(Plain->StateIndex(), -1);
    Plain->SetCheckboxType(0);
    // Going back to type 0 does not restore the earlier 3; the index stays at -1.
    EXPECT_EQ(Plain->StateIndex(), -1);
}

// ---------------------------------------------------------------------------------------------------
// Multi-selection

class MultiSelect : public TreeTest
{
protected:
    // Builds top with kid 0 to kid 4 below it, then other beside top. With MultiSelectLevel 1 the
    // kids can be multi-selected, while top and other, at level 0, cannot. The base SetUp has to
    // come first because everything after it uses Tree.
    void SetUp() override
    {
        TreeTest::SetUp();
        Top = Tree->Items()->Add(nullptr, "top");
        for (int I = 0; I < 5; ++I)
            Kids.push_back(Tree->Items()->AddChild(Top, QString("kid %1").arg(I)));
        Other = Tree->Items()->Add(nullptr, "other");
        Top->Expand(false);
        Tree->MultiSelectAttributes()->SetEnabled(true);
        // With the check boxes off, a plain Space is not taken as a toggle, and marks come from
        // presses and Ctrl+Space.
        Tree->MultiSelectAttributes()->SetMultiSelectCheckbox(false);
        Tree->MultiSelectAttributes()->SetMultiSelectLevel(1);
        Show();
    }
    // The order of the result counts in the comparisons. Nodes added one by one come in the order
    // they were picked, as in {kid 4, kid 2} below, not in tree order.
    std::vector<TmcTreeNode *> Picked() { return Tree->SelectedNodes(); }
    TmcTreeNode *Top, *Other;
    std::vector<TmcTreeNode *> Kids;
};

// Follows three things that move separately: the multi-selection (Picked), the single selected
// node (Selected) and the anchor for Shift runs (LastSelected). Each press starts from the state
// the one before it left.
TEST_F(MultiSelect, CtrlShiftAndPlainPresses)
{
    using V = std::vector<TmcTreeNode *>;
    Click(LabelOf(Kids[1]));
    EXPECT_EQ(Picked(), V{Kids[1]});
    Click(LabelOf(Kids[3]), Qt::ControlModifier);
    EXPECT_EQ(Picked(), (V{Kids[1], Kids[3]}));
    // This press removes kid 1 from the multi-selection and still makes it the anchor, so the
    // Shift press on kid 3 below selects kids 1 to 3.
    Click(LabelOf(Kids[1]), Qt::ControlModifier);
    EXPECT_EQ(Picked(), V{Kids[3]}) << "Ctrl takes a node out again";
    EXPECT_EQ(Tree->LastSelected(), Kids[1]) << "every press without Shift sets the anchor";
    Click(LabelOf(Kids[3]), Qt::ShiftModifier);
    EXPECT_EQ(Picked(), (V{Kids[1], Kids[2], Kids[3]})) << "Shift keeps only the run from the anchor";
    EXPECT_EQ(Tree->Selected(), Kids[3]);
    // A Shift press leaves the anchor where it was, so a further Shift press would again measure
    // its run from kid 1.
    EXPECT_EQ(Tree->LastSelected(), Kids[1]);
    Click(LabelOf(Kids[4]));
    EXPECT_EQ(Picked(), V{Kids[4]}) << "a plain press keeps only the pressed node";
    Click(LabelOf(Other));
    EXPECT_EQ(Picked(), V{Kids[4]}) << "a level outside MultiSelectLevel leaves the selection alone";
    EXPECT_EQ(Tree->Selected(), Other);
    // The selected node is now other, at level 0, so Ctrl+Space has nothing it may add and kid 4
    // stays the one picked node.
    Key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(Picked(), V{Kids[4]});
    // Selecting from code moves the selected node but does not empty the multi-selection as a
    // plain press would: kid 4 is still picked afterwards.
    Tree->SetSelected(Kids[2]);
    Key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(Picked(), (V{Kids[4], Kids[2]})) << "Ctrl+Space adds the selected node";
    // The event is built and sent by hand so that its accepted flag can be read afterwards. A Qt
    // event starts out accepted, so false means that the handling ignored it.
    QKeyEvent Plain(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(Tree.get(), &Plain);
    EXPECT_FALSE(Plain.isAccepted()) << "a plain Space off the check-box path is not the tree's";
    EXPECT_EQ(Picked(), (V{Kids[4], Kids[2]}));
}

TEST_F(MultiSelect, ASecondPressOnTheLabelOfAReadOnlyTreeNeitherEditsNorPicks)
{
    // Label editing is switched on so that the read-only state is what has to stop the second
    // press from opening an editor.
    Tree->SetOptions(Tree->Options() | tvoEditText);
    Tree->SetReadOnly(true);
    Click(LabelOf(Kids[1]));
    ASSERT_EQ(Picked(), std::vector<TmcTreeNode *>{Kids[1]});
    // On a writable tree this Ctrl press would take kid 1 out of the multi-selection, as in the
    // test above; here it has to stay picked.
    Click(LabelOf(Kids[1]), Qt::ControlModifier);
    // Waits 50 ms past the double-click interval, so an editor that opens with a delay would be
    // there by the time it is looked for.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    EXPECT_FALSE(Tree->IsEditing());
    EXPECT_EQ(Picked(), std::vector<TmcTreeNode *>{Kids[1]});
}

// With AutoUnselect off, a plain press neither picks the pressed node nor drops the others. Ctrl
// presses alone build {kid 0, kid 2}, and the plain press on kid 4 just moves the selected node.
TEST_F(MultiSelect, WithoutAutoUnselectAPlainPressOnlyMoves)
{
    Tree->MultiSelectAttributes()->SetAutoUnselect(false);
    Click(LabelOf(Kids[0]));
    EXPECT_TRUE(Picked().empty());
    Click(LabelOf(Kids[0]), Qt::ControlModifier);
    Click(LabelOf(Kids[2]), Qt::ControlModifier);
    Click(LabelOf(Kids[4]));
    EXPECT_EQ(Picked(), (std::vector<TmcTreeNode *>{Kids[0], Kids[2]}));
    EXPECT_EQ(Tree->Selected(), Kids[4]);
}

TEST_F(MultiSelect, EveryLevelAndCheckBoxMarks)
{
    // Level -1 admits nodes of every level, so other at level 0 and the kids at level 1 can be
    // marked together and both show a check box.
    Tree->MultiSelectAttributes()->SetMultiSelectLevel(-1);
    Tree->MultiSelectAttributes()->SetMultiSelectCheckbox(true);
    EXPECT_TRUE(Tree->ShowsCheck(Other));
    EXPECT_TRUE(Tree->ShowsCheck(Kids[0]));
    Click(LabelOf(Other));
    Click(LabelOf(Kids[2]), Qt::ControlModifier);
    EXPECT_EQ(Picked(), (std::vector<TmcTreeNode *>{Other, Kids[2]}));
    EXPECT_TRUE(Kids[2]->Checked()) << "the check box shows the multi-selection";
    // Space on the check-box path toggles the mark through Checked.
    Key(Qt::Key_Space);
    // The Ctrl press left kid 2 as the selected node, so Space acts on it; clearing its check also
    // takes it out of the multi-selection.
    EXPECT_FALSE(Kids[2]->MultiSelected());
    Tree->MultiSelectAttributes()->SetMultiSelectLevel(0);
    EXPECT_TRUE(Picked().empty()) << "a new level empties the multi-selection";
    // The kids are at level 1 and the allowed level is now 0, so they lose their boxes, and the
    // state index reads -1 again.
    EXPECT_FALSE(Tree->ShowsCheck(Kids[0]));
    EXPECT_EQ(Kids[0]->StateIndex(), -1);
}

// ---------------------------------------------------------------------------------------------------
// Hit tests and rectangles

TEST_F(TreeTest, HitTestsWithAndWithoutAnImageColumn)
{
    TImageList Images(16, 16);
    QImage Red(16, 16, QImage::Format_RGB32);
    Red.fill(Qt::red);
    Images.Add(Red);
    Tree->SetImages(&Images);
    TmcTreeNode *Parent = Tree->Items()->Add(nullptr, "with image");
    TmcTreeNode *Bare = Tree->Items()->AddChild(Parent, "no image column");
    // Image index -2 gives the node no image column at all: its text moves left into the place
    // where the image would be drawn.
    Bare->SetImageIndex(-2);
    Bare->SetCheckboxType(1);
    Parent->Expand(false);
    TmcTreeControl *C = Tree->Control();
    const int H = Tree->GetItemHeight();

    const QRect WithText = Parent->DisplayRect(true);
    const QRect BareText = Bare->DisplayRect(true);
    // Text starts 18 pixels after ImageLeft when there is a 16-pixel image and 1 pixel after it
    // when there is none.
    EXPECT_EQ(WithText.left(), C->ImageLeft(Parent) + 18);
    EXPECT_EQ(BareText.left(), C->ImageLeft(Bare) + 1) << "text starts where the image would be";

    // The vertical middles of the first and second row; with a row height of 20 they are 10 and
    // 30.
    const int Row1 = H / 2, Row2 = H + H / 2;
    const struct
    {
        QPoint At;
        // A set of flags, because a point on an item reports both the part that was hit and
        // htOnItem. The whole set is compared, so a missing or an extra flag fails the case.
        THitTests Want;
        const char *What;
    } Cases[] = {
        {{C->ImageLeft(Parent) + 4, Row1}, THitTests(htOnIcon) | htOnItem, "image of an image node"},
        {{C->ImageLeft(Bare) + 4, Row2}, THitTests(htOnLabel) | htOnItem, "image area of ImageIndex -2"},
        {{C->StateLeft(Bare) + 4, Row2}, THitTests(htOnStateIcon) | htOnItem, "check box"},
        {{C->ButtonCellLeft(Parent) + 7, Row1}, htOnButton, "expand button"},
        {{C->ButtonCellLeft(Bare) + 2, Row2}, htOnIndent, "indent"},
        {{WithText.right() + 5, Row1}, htOnRight, "right of the label"},
        {{10, H * 5}, htNowhere, "below the last row"},
        {{10, -1}, htAbove, "above"},
        {{10, 500}, htBelow, "below the client"},
        {{-3, 5}, htToLeft, "left"},
        {{500, 5}, htToRight, "right"},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(int(Tree->GetHitTestInfoAt(Case.At.x(), Case.At.y())), int(Case.Want)) << Case.What;
    // The empty image area belongs to the node's row, so looking up the node there finds it as
    // well.
    EXPECT_EQ(Tree->GetNodeAt(C->ImageLeft(Bare) + 4, Row2), Bare);
}

TEST_F(TreeTest, SecondPressOnTheSelectedLabelEditsIt)
{
    // The list holds no picture but sets a 16-pixel image width. With ImageIndex -2 on the node, a
    // press in that area counts as a press on the label.
    TImageList Images(16, 16);
    Tree->SetImages(&Images);
    Tree->SetOptions(Tree->Options() | tvoEditText);
    TmcTreeNode *Node = Tree->Items()->Add(nullptr, "old");
    Node->SetImageIndex(-2);
    QString Edited;
    // S is passed by reference and the handler has the last word: the editor delivers "new", the
    // handler appends "!", and the node stores "new!".
    Tree->OnEdited = [&](TmcCustomTreeView *, TmcTreeNode *, QString &S) {
        Edited = S;
        S += "!";
    };
    Show();
    const QPoint OnImageArea(Tree->Control()->ImageLeft(Node) + 3, Node->DisplayRect(false).center().y());
    // The first press selects the node; the second, on a label already selected, starts the edit.
    // The editor opens after a delay, so its arrival is polled for.
    Click(OnImageArea);
    EXPECT_FALSE(Tree->IsEditing());
    Click(OnImageArea);
    QTRY_VERIFY(Tree->IsEditing());
    // The editor lines up with the text, which here begins in the image area.
    EXPECT_EQ(Tree->LabelEditor()->x(), Node->DisplayRect(true).left());
    Tree->LabelEditor()->setText("new");
    QTest::keyClick(Tree->LabelEditor(), Qt::Key_Return);
    EXPECT_FALSE(Tree->IsEditing());
    EXPECT_EQ(Edited, "new");
    EXPECT_EQ(Node->Text(), "new!");
}

// ---------------------------------------------------------------------------------------------------
// Change events, expansion

TEST_F(TreeTest, ChangeDelayZeroAndFiveHundred)
{
    std::vector<TmcTreeNode *> Changes;
    Tree->OnChange = [&](TmcCustomTreeView *, TmcTreeNode *N) { Changes.push_back(N); };
    TmcTreeNode *A = Tree->Items()->Add(nullptr, "a");
    TmcTreeNode *B = Tree->Items()->Add(nullptr, "b");
    TmcTreeNode *C = Tree->Items()->Add(nullptr, "c");
    Tree->SetSelected(A);
    EXPECT_EQ(Changes, std::vector<TmcTreeNode *>{A}) << "ChangeDelay 0 reports at once";

    Changes.clear();
    // A wait long beside the test's own steps, so a loaded machine cannot end it early; only B's
    // report, dropped when C restarts the wait, would come first.
    Tree->SetChangeDelay(3000);
    // Selecting B starts a wait of 3000 ms. C is selected about 200 ms later and starts it afresh,
    // so a single report, for C, is due at about 3200 ms.
    Tree->SetSelected(B);
    QTest::qWait(200);
    Tree->SetSelected(C);
    EXPECT_TRUE(Changes.empty()) << "nothing is reported before the wait";
    QTRY_COMPARE_WITH_TIMEOUT(Changes.size(), size_t(1), 120000);
    EXPECT_EQ(Changes.front(), C) << "each selection restarts the wait";

    // Changing refused by OnChanging keeps the selection.
    Tree->OnChanging = [](TmcCustomTreeView *, TmcTreeNode *, bool &Allow) { Allow = false; };
    // The handler clears Allow through its reference, and the selection stays on C. It is
    // installed this late because it would have blocked the earlier selections too.
    Tree->SetSelected(A);
    EXPECT_EQ(Tree->Selected(), C);
}

TEST_F(TreeTest, DoubleClickExpandsOnlyWithTheOption)
{
    TmcTreeNode *Parent = Tree->Items()->Add(nullptr, "parent");
    Tree->Items()->AddChild(Parent, "child");
    int DoubleClicks = 0;
    // The comparison adds 1 when the event names Parent and 0 for another node, so a count of 2
    // also proves that the right node was passed.
    Tree->OnDblClick = [&](TmcCustomTreeView *, TmcTreeNode *N, Qt::MouseButton, Qt::KeyboardModifiers, int,
                           int) { DoubleClicks += N == Parent; };
    // The option is cleared explicitly, so the first half does not depend on the tree's defaults.
    // OnDblClick fires in both halves; the option decides just whether the node expands.
    Tree->SetOptions(Tree->Options() & ~TmcTreeViewOptions(tvoExpandOnDblClk));
    QTest::mouseDClick(Port(), Qt::LeftButton, {}, LabelOf(Parent));
    EXPECT_EQ(DoubleClicks, 1);
    EXPECT_FALSE(Parent->Expanded());
    Tree->SetOptions(Tree->Options() | tvoExpandOnDblClk);
    QTest::mouseDClick(Port(), Qt::LeftButton, {}, LabelOf(Parent));
    EXPECT_EQ(DoubleClicks, 2);
    EXPECT_TRUE(Parent->Expanded());
}

// A three-dimensional button acts on release, not on press. Pressing draws it down, leaving it
// draws it up again, and a release elsewhere drops the action.
TEST_F(TreeTest, HeldThreeDimensionalButtonTogglesOnlyWhenReleasedOnIt)
{
    Tree->SetOptions(Tree->Options() | tvoExpandButtons3D);
    TmcTreeNode *Parent = Tree->Items()->Add(nullptr, "parent");
    Tree->Items()->AddChild(Parent, "child");
    const QPoint Button = ButtonOf(Parent);
    // The picture of the button at rest has to be taken before the press, as both later
    // comparisons are made against it.
    const QImage Up = Pixels();
    Press(Button);
    EXPECT_FALSE(Parent->Expanded());
    EXPECT_NE(Pixels(), Up) << "the held button is drawn pressed";
    QTest::mouseMove(Port(), LabelOf(Parent));
    Move(LabelOf(Parent));
    EXPECT_EQ(Pixels(), Up) << "dragged off, it is drawn up again";
    Release(LabelOf(Parent));
    EXPECT_FALSE(Parent->Expanded());
    Press(Button);
    Release(Button);
    EXPECT_TRUE(Parent->Expanded());
}

TEST_F(TreeTest, MoveToKeepsTheSubtreeAndHandlers)
{
    TmcTreeNode *A = Tree->Items()->Add(nullptr, "a");
    TmcTreeNode *A1 = Tree->Items()->AddChild(A, "a1");
    Tree->Items()->AddChild(A1, "a11");
    TmcTreeNode *B = Tree->Items()->Add(nullptr, "b");
    int Changes = 0;
    Tree->OnChange = [&](TmcCustomTreeView *, TmcTreeNode *) { ++Changes; };
    // The node takes its child a11 along, which Count shows as 1. The old parent a is left without
    // children, and the new parent b is opened by the move.
    A1->MoveTo(B, TmcNodeAttachMode::naAddChild);
    EXPECT_EQ(A1->Parent(), B);
    EXPECT_EQ(A1->Count(), 1);
    EXPECT_FALSE(A->HasChildren());
    EXPECT_TRUE(B->Expanded());
    EXPECT_TRUE(Tree->OnChange != nullptr);
    A->MoveTo(A, TmcNodeAttachMode::naAddChild);
    // A1 is below B by now, so this move would make B its own ancestor. It is refused, and B stays
    // a top node.
    B->MoveTo(A1, TmcNodeAttachMode::naAddChild);
    EXPECT_EQ(B->Parent(), nullptr) << "never into its own subtree";
    // naInsert places B directly before A, so the top order becomes b, a; sorting by text below
    // turns it round again.
    B->MoveTo(A, TmcNodeAttachMode::naInsert);
    EXPECT_EQ(Tree->Items()->GetFirstNode(), B);

    // Sorting by text through the locale.
    Tree->SetSortType(TmcSortType::mcstText);
    EXPECT_EQ(Tree->Items()->GetFirstNode(), A);
}

// ---------------------------------------------------------------------------------------------------
// Pixels

QString Where(QPoint P, QColor Got, QColor Want)
{
    // Gives a message such as "at (7, 20): #ffffff where #800000 was wanted".
    return QString("at (%1, %2): %3 where %4 was wanted").arg(P.x()).arg(P.y()).arg(Got.name(), Want.name());
}

TEST_F(TreeTest, PixelsOfLinesButtonsBoxesSelectionAndUrls)
{
    Tree->SetColor(Qt::white);
    Tree->SetLineColor(QColor(128, 0, 0));
    // Without tvoHideSelection the selection is still drawn when the tree has no focus, which the
    // inactive colour check further down relies on.
    Tree->SetOptions(Tree->Options() & ~TmcTreeViewOptions(tvoHideSelection));
    TmcTreeNode *Parent = Tree->Items()->Add(nullptr, "parent");
    TmcTreeNode *Box = Tree->Items()->AddChild(Parent, "box");
    TmcTreeNode *Url = Tree->Items()->AddChild(Parent, "WWWWWW");
    Tree->Items()->Add(nullptr, "last");
    Box->SetCheckboxType(1);
    Url->SetStringData("http://example.org/");
    Parent->Expand(false);
    Show();
    const int H = Tree->GetItemHeight();
    // The column of the connecting line and of the button's centre. The offset H / 4 + 2 is capped
    // at 6, which it reaches at a row height of 16; a row of 12 gives 5.
    const int LineX = Tree->Control()->ButtonCellLeft(Parent) + 1 + std::min(H / 4 + 2, 6);

    QImage Image = Pixels();
    // The dotted line joining the top nodes passes the child rows: every second pixel.
    const QPoint Dot(LineX, H + 2), Gap(LineX, H + 3);
    const QColor DotColor = Image.pixelColor(Dot), GapColor = Image.pixelColor(Gap);
    // Which of the two neighbouring pixels carries the dot is left open, so one of them must have
    // the line colour and the next check demands that they differ.
    EXPECT_TRUE(DotColor == QColor(128, 0, 0) || GapColor == QColor(128, 0, 0))
        << Where(Dot, DotColor, QColor(128, 0, 0)).toStdString();
    EXPECT_NE(DotColor, GapColor);
    // The expanded button: white inside, a dark frame, a black minus and no vertical stroke.
    const int Half = std::max(H / 2, 8) / 2;
    // The centre is rounded up to an even pixel: a row of 18 gives 9 and then 10, a row of 20
    // gives 10. Half is 4 for a row of 18, as 18 / 2 is 9 and 9 / 2 is 4.
    const int Cy = H / 2 + ((H / 2) & 1);
    EXPECT_EQ(Image.pixelColor(LineX, Cy), QColor(Qt::black));
    EXPECT_EQ(Image.pixelColor(LineX, Cy - Half + 1), QColor(Qt::white))
        << "no vertical stroke when expanded";
    EXPECT_EQ(Image.pixel(LineX - Half, Cy), Tree->palette().color(QPalette::Dark).rgb());

    // The check box changes when checked.
    const QRect BoxArea(Tree->Control()->StateLeft(Box) + 1, H, 14, H);
    const QImage Unchecked = Image.copy(BoxArea);
    Box->SetChecked(true);
    EXPECT_NE(Pixels().copy(BoxArea), Unchecked);
    EXPECT_NE(Unchecked.pixel(0, H / 2), QColor(Qt::white).rgb()) << "the box's frame";

    // Selection: highlight while focused, the inactive colour once the focus leaves.
    Tree->SetSelected(Parent);
    const QPoint InLabel(Parent->DisplayRect(true).right() - 1, Cy - 4);
    // Pending events are handled before the picture is taken, so a focus change or repaint still
    // waiting does not leave old colours in it.
    QApplication::processEvents();
    const QColor Highlight = Tree->palette().color(QPalette::Highlight);
    EXPECT_EQ(Pixels().pixelColor(InLabel), Highlight)
        << Where(InLabel, Pixels().pixelColor(InLabel), Highlight).toStdString();
    Tree->SetInactiveFocusColor(QColor(0, 200, 0));
    Tree->clearFocus();
    QApplication::processEvents();
    EXPECT_EQ(Pixels().pixelColor(InLabel), QColor(0, 200, 0));

    // A URL node is blue and underlined.
    Tree->SetOptions(Tree->Options() | tvoAutoURL);
    Image = Pixels();
    // The rectangle is pulled in by two pixels on the left and one on the other sides, so its
    // border is not counted.
    const QRect Text = Url->DisplayRect(true).adjusted(2, 1, -1, -1);
    int Blue = 0;
    for (int Y = Text.top(); Y <= Text.bottom(); ++Y)
        for (int X = Text.left(); X <= Text.right(); ++X)
            Blue += Image.pixelColor(X, Y) == QColor(Qt::blue);
    // The count takes pixels that are exactly blue. More of them than one full row of the area
    // holds means that the underline alone cannot satisfy the check.
    EXPECT_GT(Blue, Text.width()) << "text and underline in blue";
}

// ---------------------------------------------------------------------------------------------------
// Hints and URLs

TEST_F(TreeTest, HintsOnlyForCutOffText)
{
    // The tree is made so narrow that the second text runs past its right edge, while "short"
    // still fits.
    Tree->resize(120, 100);
    TmcTreeNode *Short = Tree->Items()->Add(nullptr, "short");
    TmcTreeNode *Long = Tree->Items()->Add(nullptr, "a text far too long for this little tree");
    Show();
    Move(LabelOf(Short));
    EXPECT_EQ(Tree->HintWindow(), nullptr);
    // The real cursor is moved as well as the move event sent, because the hint depends on where
    // the cursor is: the end of this test closes it by moving the cursor alone.
    QCursor::setPos(Port()->mapToGlobal(QPoint(20, Long->DisplayRect(false).center().y())));
    Move(QPoint(20, Long->DisplayRect(false).center().y()));
    ASSERT_NE(Tree->HintWindow(), nullptr);
    const QRect Text = Long->DisplayRect(true);
    EXPECT_EQ(Tree->HintWindow()->width(), Tree->Control()->TextWidth(Long->Text()) + 6);
    // The hint covers the cut-off text in place, shifted 1 pixel left and 2 up: text at (20, 16)
    // puts the hint at (19, 14), both in viewport coordinates.
    EXPECT_EQ(Tree->HintWindow()->pos(), Port()->mapToGlobal(Text.topLeft() - QPoint(1, 2)));
    // It closes on its own after more than sixteen ticks of 250 ms.
    QTRY_VERIFY_WITH_TIMEOUT(Tree->HintWindow() == nullptr, 6000);
    // After the hint has closed on its own, moving to another node and back brings it up again.
    Move(LabelOf(Short));
    Move(QPoint(20, Long->DisplayRect(false).center().y()));
    ASSERT_NE(Tree->HintWindow(), nullptr);
    QCursor::setPos(Port()->mapToGlobal(QPoint(500, 500)));
    QTRY_VERIFY_WITH_TIMEOUT(Tree->HintWindow() == nullptr, 1000);
}

TEST_F(TreeTest, AClickOnACutOffItemGoesThroughItsHintToTheTree)
{
    Tree->resize(120, 100);
    Tree->Items()->Add(nullptr, "short");
    TmcTreeNode *Long = Tree->Items()->Add(nullptr, "a text far too long for this little tree");
    Show();
    const QPoint At(30, Long->DisplayRect(false).center().y());
    QCursor::setPos(Port()->mapToGlobal(At));
    Move(At);
    ASSERT_NE(Tree->HintWindow(), nullptr);
    const QPoint Global = Port()->mapToGlobal(At);
    // Makes sure the hint really covers the point; otherwise the click would reach the tree
    // without having to pass the hint.
    ASSERT_TRUE(Tree->HintWindow()->geometry().contains(Global));
    QWindow *Reached = WindowAt(Global);
    ASSERT_NE(Reached, nullptr);
    // The click goes to whichever window is found at that screen point, in that window's own
    // coordinates, not straight to the tree.
    QTest::mouseClick(Reached, Qt::LeftButton, {}, Reached->mapFromGlobal(Global));
    EXPECT_EQ(Tree->Selected(), Long);
}

TEST_F(TreeTest, UrlNodesShowTheHandAndOpenThroughTheShell)
{
    // The shell environment is not tied to the tree, so the test must put it back. The replacement
    // also holds a reference to the local Opened and must not stay in place after the test ends.
    const ShellEnvironment Saved = GetShellEnvironment();
    ShellEnvironment Environment = Saved;
    std::vector<QUrl> Opened;
    // Records the address and reports success, so no browser is started.
    Environment.OpenUrl = [&](const QUrl &Url) {
        Opened.push_back(Url);
        return true;
    };
    SetShellEnvironment(Environment);
    Tree->SetOptions(Tree->Options() | tvoAutoURL);
    TmcTreeNode *Url = Tree->Items()->Add(nullptr, "site");
    Url->SetStringData("http://example.org/");
    TmcTreeNode *Plain = Tree->Items()->Add(nullptr, "plain");
    Move(LabelOf(Url));
    EXPECT_EQ(Port()->cursor().shape(), Qt::PointingHandCursor);
    Move(LabelOf(Plain));
    EXPECT_EQ(Port()->cursor().shape(), Qt::ArrowCursor);
    Click(LabelOf(Plain));
    Click(LabelOf(Url));
    SetShellEnvironment(Saved);
    // One entry means that the click on the plain node opened nothing and the click on the URL
    // node opened its address once.
    EXPECT_EQ(Opened, std::vector<QUrl>{QUrl("http://example.org/")});
}

struct TBranches
{
    // The nodes the tests act on; p1 and q11 exist to make p and q1 expandable and are reached
    // through the tree if needed.
    TmcTreeNode *P, *Q, *Q1;
};

// Two branches for the single-expand style: p holding p1, and q holding q1, which holds q11.
TBranches AutoExpandBranches(TmcTreeView &Tree)
{
    TmcTreeNodes *Items = Tree.Items();
    TmcTreeNode *P = Items->Add(nullptr, "p");
    Items->AddChild(P, "p1");
    TmcTreeNode *Q = Items->Add(nullptr, "q");
    TmcTreeNode *Q1 = Items->AddChild(Q, "q1");
    Items->AddChild(Q1, "q11");
    Tree.SetAutoExpand(true);
    return {P, Q, Q1};
}

TEST_F(TreeTest, AutoExpandOpensTheSelectedBranchAndClosesTheOneBefore)
{
    // The names are bound by position, so they must follow the order of the members in TBranches.
    const auto [P, Q, Q1] = AutoExpandBranches(*Tree);
    Show();
    Click(LabelOf(P));
    EXPECT_TRUE(P->Expanded());
    Click(LabelOf(Q));
    EXPECT_TRUE(Q->Expanded());
    EXPECT_FALSE(P->Expanded());
    // Going down the open branch keeps it open.
    Key(Qt::Key_Down);
    // Down moves from q to its child q1. Because q1 lies inside q, q stays open, and q1 opens as
    // the newly selected node.
    EXPECT_EQ(Tree->Selected(), Q1);
    EXPECT_TRUE(Q->Expanded());
    EXPECT_TRUE(Q1->Expanded());
}

// Collapsing the branch that holds the selection moves the selection up to the collapsed node; with
// AutoExpand that move must not open the branch again.
TEST_F(TreeTest, AutoExpandLeavesABranchTheUserCollapsedClosed)
{
    struct TCase
    {
        const char *Name;
        // The node is a parameter because each round builds new nodes. The lambdas that use Tree
        // reach it through this when they run, so they act on the tree of the current round.
        std::function<void(TmcTreeNode *)> Collapse;
    };
    const TCase Cases[] = {
        {"its button", [this](TmcTreeNode *Q) { Click(ButtonOf(Q)); }},
        {"its three-dimensional button",
         [this](TmcTreeNode *Q) {
             Tree->SetOptions(Tree->Options() | tvoExpandButtons3D);
             Click(ButtonOf(Q));
         }},
        {"the node's Collapse", [](TmcTreeNode *Q) { Q->Collapse(false); }},
        {"Left on the node",
         [this](TmcTreeNode *Q) {
             // Left works on the selected node, so the selection goes from q1 up to q before the
             // key is sent.
             Tree->SetSelected(Q);
             Key(Qt::Key_Left);
         }},
    };
    for (const TCase &Case : Cases) {
        // Gives each way of collapsing a fresh tree, so neither open branches nor the
        // three-dimensional button option carry over from the round before.
        SetUp();
        const auto [P, Q, Q1] = AutoExpandBranches(*Tree);
        Show();
        Tree->SetSelected(Q1);
        // Selecting q1 must have opened q; if it were closed already, the collapse below would
        // prove nothing.
        ASSERT_TRUE(Q->Expanded()) << Case.Name;
        Case.Collapse(Q);
        EXPECT_FALSE(Q->Expanded()) << Case.Name;
        EXPECT_EQ(Tree->Selected(), Q) << Case.Name;
        // Choosing another node still opens it and closes the one chosen before.
        Click(LabelOf(P));
        EXPECT_TRUE(P->Expanded()) << Case.Name;
        EXPECT_FALSE(Q->Expanded()) << Case.Name;
        Click(LabelOf(Q));
        EXPECT_TRUE(Q->Expanded()) << Case.Name;
        EXPECT_FALSE(P->Expanded()) << Case.Name;
    }
}

TEST_F(TreeTest, OnClickComesWithALeftClickBeforeOnMouseUp)
{
    TmcTreeNode *A = Tree->Items()->Add(nullptr, "a");
    QStringList Events;
    Tree->OnClick = [&](TmcCustomTreeView *) { Events << "click"; };
    Tree->OnMouseUp = [&](TmcCustomTreeView *, TmcTreeNode *, Qt::MouseButton, Qt::KeyboardModifiers, int,
                          int) { Events << "up"; };
    Show();
    Click(LabelOf(A));
    Click(LabelOf(A), {}, Qt::RightButton);
    // The left click gives "click" and then "up"; the right click gives just the second "up".
    EXPECT_EQ(Events, QStringList({"click", "up", "up"}));
}

TEST_F(TreeTest, AddChildFirstAndInsertPlaceTheNewNode)
{
    TmcTreeNodes *Items = Tree->Items();
    TmcTreeNode *A = Items->Add(nullptr, "a");
    TmcTreeNode *B = Items->Add(nullptr, "b");
    Items->AddChild(A, "a2");
    Items->AddChildFirst(A, "a1");
    // Insert places the new node directly before the given one, at the same level: "a0" goes in
    // front of "a1" as a child of a. With a null node it appends at the end of the top level.
    Items->Insert(B, "before b");
    Items->Insert(A, "first");
    Items->Insert(A->GetFirstChild(), "a0");
    Items->Insert(nullptr, "last");
    QStringList Order;
    for (TmcTreeNode *N = Items->GetFirstNode(); N; N = N->GetNext())
        Order << QString(N->Level(), '-') + N->Text();
    // GetNext walks depth first, children before the next sibling, and the prefix holds one dash
    // per level, so "-a0" is a child and "a" a top node.
    EXPECT_EQ(Order, QStringList({"first", "a", "-a0", "-a1", "-a2", "before b", "b", "last"}));
}

TEST_F(TreeTest, AStateListOfOneImageGivesWayToTheTreesOwnColumn)
{
    TImageList One(24, 24);
    QImage Picture(24, 24, QImage::Format_ARGB32);
    Picture.fill(Qt::red);
    One.Add(Picture);
    Tree->SetStateImages(&One);
    TmcTreeNode *A = Tree->Items()->Add(nullptr, "a");
    A->SetCheckboxType(1);
    Show();
    (void)Port()->grab();
    // Drawing the tree makes it drop the one-image list. The state column is then 16 pixels wide,
    // not the 24 of the list.
    EXPECT_EQ(Tree->StateImages(), nullptr);
    EXPECT_EQ(Tree->Control()->StateWidth(), 16);
    EXPECT_EQ(One.Count(), 1); // the owner's list keeps its image
}

TEST_F(TreeTest, DeletionTellsTheOwnerAndMovesTheSelection)
{
    std::vector<int> Codes;
    Tree->SetOwnerNotify(
        [&](TmcCustomTreeView *, TmcTreeNode *, const QVariant &, int Code) { Codes.push_back(Code); });
    TmcTreeNode *A = Tree->Items()->Add(nullptr, "a");
    TmcTreeNode *B = Tree->Items()->Add(nullptr, "b");
    // Adding a node reports code 0 and then code 2, so two nodes give 0, 2, 0, 2. Code 1 comes
    // with a deletion, as checked below.
    EXPECT_EQ(Codes, (std::vector<int>{0, 2, 0, 2}));
    int Deleted = 0;
    Tree->OnDeletion = [&](TmcCustomTreeView *, TmcTreeNode *) { ++Deleted; };
    Tree->SetSelected(A);
    A->Delete();
    EXPECT_EQ(Deleted, 1);
    EXPECT_EQ(Codes.back(), 1);
    // The selection moves on to the next node when the selected one is deleted; after Clear there
    // is none left, and it becomes null.
    EXPECT_EQ(Tree->Selected(), B);
    Tree->Items()->Clear();
    EXPECT_EQ(Deleted, 2);
    EXPECT_EQ(Tree->Selected(), nullptr);
}

TEST_F(TreeTest, TheHorizontalRangeReachesTheEndOfEveryRowShown)
{
    // Rows are measured once they are shown: a wide last row widens the range when it comes into view
    // and keeps it while the page shows other rows; renamed, deleted or hidden it stops counting.
    enum class TShown { ByScrollBar, BySelection };
    enum class TGoes { Renamed, Deleted, Collapsed };
    const struct
    {
        TShown Shown;
        TGoes Goes;
    } Cases[] = {{TShown::ByScrollBar, TGoes::Renamed},
                 {TShown::BySelection, TGoes::Deleted},
                 {TShown::ByScrollBar, TGoes::Collapsed}};
    for (const auto &Case : Cases) {
        SCOPED_TRACE(int(Case.Goes));
        // A new tree for each case, as the one before was left renamed, cut or collapsed.
        SetUp();
        TmcTreeNode *Top = Tree->Items()->Add(nullptr, "top");
        for (int I = 0; I < 100; ++I)
            Tree->Items()->AddChild(Top, I == 99 ? QString(60, 'W') : QStringLiteral("n"));
        TmcTreeNode *Wide = Top->GetLastChild();
        Top->Expand(false);
        Show();
        QScrollBar *H = Tree->horizontalScrollBar();
        // Grabbing the viewport paints the rows and so measures them. Events are handled before it
        // to settle the layout and after it so that a range change caused by the painting has
        // taken effect when the maximum is read.
        auto Range = [&] {
            QApplication::processEvents();
            (void)Port()->grab();
            QApplication::processEvents();
            return H->maximum();
        };
        // The wide row is the last of 100 children and has not been shown yet, so it does not
        // count.
        EXPECT_EQ(Range(), 0);

        if (Case.Shown == TShown::ByScrollBar)
            Tree->verticalScrollBar()->setValue(Tree->verticalScrollBar()->maximum());
        else
            Key(Qt::Key_End);
        const int Range1 = Range();
        // Adding the scroll position turns the viewport coordinate into one within the full
        // content, and the + 1 is there because QRect::right() is the last pixel inside. An end at
        // 700 in a viewport 300 wide gives a range of 400.
        const int End = Wide->DisplayRect(true).right() + 1 + H->value();
        EXPECT_GT(Range1, 0);
        EXPECT_EQ(Range1, End - Port()->width());
        Tree->verticalScrollBar()->setValue(0);
        EXPECT_EQ(Range(), Range1);

        // Scrolled fully right, the tree must also bring its offset back to 0 once the wide row
        // stops counting, not just shrink the range.
        H->setValue(H->maximum());
        ASSERT_EQ(Tree->Control()->XOffset(), Range1);
        switch (Case.Goes) {
        case TGoes::Renamed:
            Wide->SetText("n");
            break;
        case TGoes::Deleted:
            // Wide points to a deleted node from here on and must not be used again in this round.
            Wide->Delete();
            break;
        case TGoes::Collapsed:
            Top->Collapse(false);
            break;
        }
        EXPECT_EQ(Range(), 0);
        EXPECT_EQ(Tree->Control()->XOffset(), 0);
    }
}

} // namespace
