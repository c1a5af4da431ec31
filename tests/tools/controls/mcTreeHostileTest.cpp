// Handlers that delete what they are given, edits cut short, and large streams.
#include "TreeFixture.h"
#include "TreeStreamBytes.h"

#include "tools/controls/mcTreeView.h"

#include "platform/shell/ShellFolder.h"

#include <QLineEdit>

#include <functional>
#include <utility>

namespace {

using TreeHostile = TreeTest;

// The handler frees the node while the press that hit it is still being handled. With multiple
// selection on, the press has an anchor to keep in LastSelected, and that must end null, not
// pointing at the freed node.
TEST_F(TreeHostile, MouseDownHandlerDeletesThePressedNode)
{
    TmcTreeNode *A = Tree->Items()->Add(nullptr, "a");
    Tree->Items()->Add(nullptr, "b");
    Tree->MultiSelectAttributes()->SetEnabled(true);
    Tree->OnMouseDown = [](TmcCustomTreeView *, TmcTreeNode *Node, Qt::MouseButton, Qt::KeyboardModifiers,
                           int, int) {
        if (Node)
            Node->Delete();
    };
    Show();
    Click(LabelOf(A));
    EXPECT_EQ(Tree->Items()->Count(), 1);
    EXPECT_EQ(Tree->LastSelected(), nullptr);
    // A Shift press afterwards finds no anchor to run from.
    Tree->OnMouseDown = nullptr;
    TmcTreeNode *B = Tree->Items()->GetFirstNode();
    Click(LabelOf(B), Qt::ShiftModifier);
    EXPECT_EQ(Tree->Selected(), B);
}

// A deletion handler told of a node that is out of the tree already may still turn to it (select it,
// mark it as the drop target or the hot item, start editing it); the tree takes none of that up, so
// it holds no pointer to the node once it is freed.
TEST_F(TreeHostile, ADeletionHandlerTurningToItsNodeLeavesTheTreeNothingOfIt)
{
    // Each case hands the dying node back by a different entry point: the view, the node itself,
    // or the inner control. A guard in only one of them would leave the others able to store the
    // pointer.
    const std::pair<const char *, std::function<void(TmcTreeNode *)>> Cases[] = {
        {"the view selects it", [this](TmcTreeNode *Node) { Tree->SetSelected(Node); }},
        {"the node selects itself", [](TmcTreeNode *Node) { Node->SetSelected(true); }},
        {"drop target", [](TmcTreeNode *Node) { Node->SetDropTarget(true); }},
        {"hot item", [this](TmcTreeNode *Node) { Tree->Control()->SetHotItem(Node); }},
        {"edit", [this](TmcTreeNode *Node) { Tree->Control()->BeginEdit(Node); }},
    };
    for (const auto &[Name, TurnTo] : Cases) {
        SCOPED_TRACE(Name);
        // GoogleTest has already run SetUp once before the body. Running it again here gives each
        // case its own start, so nothing a previous case left selected or marked can decide the
        // checks.
        SetUp();
        TmcTreeNode *A = Tree->Items()->Add(nullptr, "a");
        TmcTreeNode *B = Tree->Items()->Add(nullptr, "b");
        Show();
        Tree->OnDeletion = [&TurnTo](TmcCustomTreeView *, TmcTreeNode *Node) { TurnTo(Node); };
        A->Delete();
        // The handler comes off before the Clear below, which deletes B and would otherwise turn
        // to B as well. It also holds TurnTo by reference, which is good only for this pass of the
        // loop.
        Tree->OnDeletion = nullptr;
        EXPECT_EQ(Tree->Items()->Count(), 1);
        EXPECT_EQ(Tree->Selected(), nullptr);
        EXPECT_EQ(Tree->DropTarget(), nullptr);
        EXPECT_EQ(Tree->Control()->HotItem(), nullptr);
        EXPECT_EQ(Tree->Control()->EditNode(), nullptr);
        // Painting, selecting and clearing look at the selection, the drop target and the hot item.
        (void)Port()->grab();
        Tree->SetSelected(B);
        Tree->Items()->Clear();
        EXPECT_EQ(Tree->Items()->Count(), 0);
    }
}

// A is selected first, so that the click on C is a real change of selection and raises OnChange in
// the middle of the press. The handler acts on C alone, because OnChange may also report other
// nodes.
TEST_F(TreeHostile, ChangeHandlerDeletesThePressedNode)
{
    TmcTreeNode *A = Tree->Items()->Add(nullptr, "a");
    Tree->Items()->Add(nullptr, "b");
    TmcTreeNode *C = Tree->Items()->Add(nullptr, "c");
    Tree->MultiSelectAttributes()->SetEnabled(true);
    Tree->SetSelected(A);
    // The count is read straight after the click, so the change must not be left waiting on a
    // delay.
    Tree->SetChangeDelay(0);
    Tree->OnChange = [C](TmcCustomTreeView *, TmcTreeNode *Node) {
        if (Node == C)
            Node->Delete();
    };
    Show();
    Click(LabelOf(C));
    EXPECT_EQ(Tree->Items()->Count(), 2);
    // C is freed by now. Only its address is compared here, and it must not be dereferenced.
    EXPECT_NE(Tree->LastSelected(), C);
}

TEST_F(TreeHostile, MouseUpHandlerDeletesAUrlNode)
{
    Tree->SetOptions(Tree->Options() | tvoAutoURL);
    TmcTreeNode *A = Tree->Items()->Add(nullptr, "a");
    A->SetStringData("http://example.invalid/");
    Tree->Items()->Add(nullptr, "b");
    const ShellEnvironment Saved = GetShellEnvironment();
    ShellEnvironment Environment = Saved;
    int Opened = 0;
    // Stands in for the real opener, so a click on the URL node launches nothing on the machine
    // running the tests.
    Environment.OpenUrl = [&](const QUrl &) {
        ++Opened;
        return true;
    };
    SetShellEnvironment(Environment);
    Tree->OnMouseUp = [](TmcCustomTreeView *, TmcTreeNode *Node, Qt::MouseButton, Qt::KeyboardModifiers, int,
                         int) {
        if (Node)
            Node->Delete();
    };
    Show();
    Click(LabelOf(A));
    SetShellEnvironment(Saved);
    EXPECT_EQ(Tree->Items()->Count(), 1);
}

TEST_F(TreeHostile, ToggleHandlerDeletesTheToggledNode)
{
    TmcTreeNode *A = Tree->Items()->Add(nullptr, "a");
    A->SetCheckboxType(2);
    Tree->Items()->Add(nullptr, "b");
    Tree->OnToggleCheckbox = [](TmcCustomTreeView *, TmcTreeNode *Node) { Node->Delete(); };
    Show();
    Click(BoxOf(A));
    EXPECT_EQ(Tree->Items()->Count(), 1);
    // The same by Space, on a node that starts checked and on one that does not, with three states.
    Tree->SetOptions(Tree->Options() | tvo3StateCheckbox);
    // Each pass adds one node to the lone "b" and Space has the handler delete it, so the count
    // goes 1, 2, 1. A count of 2 would mean that Space never reached the toggle handler.
    for (const bool Checked : {false, true}) {
        TmcTreeNode *C = Tree->Items()->Add(nullptr, "c");
        C->SetCheckboxType(1);
        // The deleting handler is already in place and C is used on the next line, so this relies
        // on loading a state without raising OnToggleCheckbox.
        C->LoadCheckState(Checked, true);
        Tree->SetSelected(C);
        QTest::keyClick(Tree.get(), Qt::Key_Space);
        EXPECT_EQ(Tree->Items()->Count(), 1) << Checked;
    }
}

TEST_F(TreeHostile, DeletingTheEditedNodeClearingOrReadingClosesTheEditor)
{
    // The stream in the last case holds one top node, "b", with no children: first the count of
    // top nodes, then each node with its text and its number of children.
    const std::pair<const char *, std::function<void(TmcTreeNode *)>> Cases[] = {
        {"delete", [](TmcTreeNode *Edited) { Edited->Delete(); }},
        {"clear", [this](TmcTreeNode *) { Tree->Items()->Clear(); }},
        {"read", [this](TmcTreeNode *) { Tree->Items()->ReadData(Bytes().I32(1).Node("b", 0).Data, 1); }},
    };
    Tree->SetOptions(Tree->Options() | tvoEditText);
    Show();
    for (const auto &[Name, Interrupt] : Cases) {
        Tree->Items()->Clear();
        TmcTreeNode *A = Tree->Items()->Add(nullptr, "a");
        Tree->Items()->Add(nullptr, "c");
        Tree->SetSelected(A);
        Tree->setFocus();
        QTest::keyClick(Tree.get(), Qt::Key_F2);
        ASSERT_TRUE(Tree->IsEditing()) << Name;
        // In all three cases A is gone after this call, so nothing below may use it.
        Interrupt(A);
        QApplication::processEvents();
        // An editor still open at this point gets Return, so the check below covers what a commit
        // does once its node is gone.
        if (Tree->IsEditing())
            QTest::keyClick(Tree->LabelEditor(), Qt::Key_Return);
        EXPECT_FALSE(Tree->IsEditing()) << Name;
        // Space reaches the tree again.
        TmcTreeNode *B = Tree->Items()->Add(nullptr, "box");
        B->SetCheckboxType(1);
        Tree->SetSelected(B);
        Tree->setFocus();
        QTest::keyClick(Tree.get(), Qt::Key_Space);
        EXPECT_TRUE(B->Checked()) << Name;
    }
}

// Opening the second edit must drop the first without committing it: A keeps its text, OnEdited
// stays silent and the edit belongs to B.
TEST_F(TreeHostile, AnEditStartedOverAnOpenOneCancelsTheOldNotBlanksIt)
{
    Tree->SetOptions(Tree->Options() | tvoEditText);
    TmcTreeNode *A = Tree->Items()->Add(nullptr, "a");
    TmcTreeNode *B = Tree->Items()->Add(nullptr, "b");
    int Edited = 0;
    Tree->OnEdited = [&](TmcCustomTreeView *, TmcTreeNode *, QString &) { ++Edited; };
    ASSERT_TRUE(Tree->Control()->BeginEdit(A));
    ASSERT_TRUE(Tree->Control()->BeginEdit(B));
    EXPECT_EQ(A->Text(), "a");
    EXPECT_EQ(Edited, 0);
    EXPECT_EQ(Tree->Control()->EditNode(), B);
}

TEST_F(TreeHostile, AsteriskExpandsOnlyTheSelectedSubtree)
{
    TmcTreeNode *P = Tree->Items()->Add(nullptr, "p");
    // This is the last child of P, so in depth-first order Q comes right after "l1". An expansion
    // that ran past the end of the selected subtree would open Q next.
    TmcTreeNode *Last = Tree->Items()->AddChild(P, "last");
    Tree->Items()->AddChild(Last, "l1");
    TmcTreeNode *Q = Tree->Items()->Add(nullptr, "q");
    Tree->Items()->AddChild(Q, "q1");
    P->Expand(false);
    Tree->SetSelected(Last);
    Show();
    QTest::keyClick(Tree.get(), Qt::Key_Asterisk);
    EXPECT_TRUE(Last->Expanded());
    EXPECT_FALSE(Q->Expanded());
}

TEST_F(TreeHostile, LargeStreamsReadAndClearWithoutRebuildingTheRowsPerNode)
{
    // Flat, and a chain as deep as a stream may nest.
    Bytes Flat;
    Flat.I32(20000);
    for (int I = 0; I < 20000; ++I)
        Flat.Node("x", 0);
    Bytes Deep;
    Deep.I32(1);
    // Each node announces one child and the node at I = 999 announces none, which makes a single
    // chain of 1000 nodes under one top node.
    for (int I = 0; I < 1000; ++I)
        Deep.Node("d", I < 999 ? 1 : 0);
    Show();
    for (const QByteArray *Stream : {&Flat.Data, &Deep.Data}) {
        const int Before = Tree->Control()->VisibleRebuilds();
        Tree->Items()->ReadData(*Stream, 1);
        // The counter only has meaning as a difference. The same limit of 2 holds for 20000 nodes
        // as for 1000, so a rebuild for each node added fails at once.
        EXPECT_LE(Tree->Control()->VisibleRebuilds() - Before, 2);
        EXPECT_EQ(Tree->Items()->WriteData(), *Stream);
        // Opens the whole chain, so that the clear below starts from a row for every node and not
        // just for the top one.
        Tree->FullExpand();
        (void)Port()->grab();
        const int BeforeClear = Tree->Control()->VisibleRebuilds();
        Tree->Items()->Clear();
        EXPECT_LE(Tree->Control()->VisibleRebuilds() - BeforeClear, 2);
        EXPECT_EQ(Tree->Items()->Count(), 0);
    }
}

} // namespace
