/*
 * Implements the nodes of a tree control and the collection that adds, finds, copies and clears
 * them. Each node owns its children; top nodes hang from a root that Parent() hides and that
 * itself has no parent, so a null FParent means the root or a node out of the tree. Setters store
 * a value, then ask the control for a new layout, a repaint or both, and some also notify the tree
 * view or sort the siblings again. Adding, moving and deleting go through the control, whose
 * structure callback drops the collection's one-node index cache. Handlers called on the way may
 * delete nodes or the whole tree, so the longer operations check for survival before touching
 * members again.
 */
#include "tools/controls/mcTreeNodes.h"

#include "tools/controls/mcTreeView.h"

#include <QCollator>
#include <QFontMetrics>
#include <QPointer>

#include <algorithm>
#include <optional>

// ---------------------------------------------------------------------------------------------------
// TmcTreeNode

TmcTreeNode::TmcTreeNode(TmcTreeNodes *Owner) : FOwner(Owner), FControl(Owner ? Owner->Control() : nullptr) {}

TmcTreeNode::~TmcTreeNode()
{
    // Set before the members are destroyed, so a Delete() reaching this node while its children
    // are being freed returns at once.
    FDeleting = true;
}

TmcCustomTreeView *TmcTreeNode::TreeView() const
{
    return FOwner ? FOwner->Owner() : nullptr;
}

void TmcTreeNode::SetText(const QString &Value)
{
    // The owner is told before FText changes, so during the notification the node still has its
    // old text. An empty text is passed as a null QVariant.
    if (TmcCustomTreeView *Tree = TreeView())
        Tree->OwnerNotify(this, Value.isEmpty() ? QVariant() : QVariant(Value), 2);
    FText = Value;
    // The stored width belongs to the old text and must go with it.
    FTextWidth = -1;
    if (FControl)
        FControl->StructureChanged();
    Invalidate();
    // Sorting comes last because it reads the new text. When the tree has OnCompare, AlphaSort
    // uses that instead of the text order.
    if (TmcCustomTreeView *Tree = TreeView())
        if (Tree->SortType() == TmcSortType::mcstText || Tree->SortType() == TmcSortType::mcstBoth)
            ReSortSiblings();
}

void TmcTreeNode::SetData(int Value)
{
    FData = Value;
    // Without OnCompare, AlphaSort orders by text alone, so a change of data could not move the
    // node and no sort is needed.
    if (TmcCustomTreeView *Tree = TreeView())
        if ((Tree->SortType() == TmcSortType::mcstData || Tree->SortType() == TmcSortType::mcstBoth) &&
            Tree->OnCompare)
            ReSortSiblings();
}

void TmcTreeNode::SetImageIndex(int Value)
{
    if (TmcCustomTreeView *Tree = TreeView())
        Tree->OwnerNotify(this, Value, 3);
    FImageIndex = Value;
    Invalidate();
}

void TmcTreeNode::SetSelectedIndex(int Value)
{
    FSelectedIndex = Value;
    Invalidate();
}

void TmcTreeNode::SetOverlayIndex(int Value)
{
    FOverlayIndex = Value;
    Invalidate();
}

void TmcTreeNode::SetStateIndex(int Value)
{
    // 0 and -1 both end up as -1, and the conversion comes before the check-box test so that 0 is
    // accepted there too. On a check-box node, 5 is ignored, 0 stores -1 and 1 stores 1.
    if (Value == 0)
        Value = -1;
    // A check-box node shows its box in the state column; other state images would hide it.
    if (FCheckboxType != 0 && Value != -1 && Value != 1)
        return;
    FStateIndex = Value;
    if (FControl)
        FControl->StructureChanged();
    Invalidate();
}

void TmcTreeNode::SetCheckboxType(int Value)
{
    // Setting the same type again must not reset FStateIndex, which the lines below overwrite: 1
    // for a nonzero type, -1 for type 0.
    if (Value == FCheckboxType)
        return;
    FCheckboxType = Value;
    FStateIndex = Value != 0 ? 1 : -1;
    if (FControl)
        FControl->StructureChanged();
    Invalidate();
}

bool TmcTreeNode::TakesPartInCheckMultiSelect() const
{
    const TmcCustomTreeView *Tree = TreeView();
    return Tree && Tree->TakesPartInCheckMultiSelect(this);
}

// Type 2 is a radio: checking it first clears its checked siblings, which for a top node are the
// other top nodes. The siblings' flags are written directly, so DoToggleCheckbox is called only
// for the node that was set.
void TmcTreeNode::SetChecked(bool Value)
{
    if (FCheckboxType == 2) {
        if (!Value) {
            FChecked = false; // an unchecked radio waits for a sibling to be checked; nothing to show
            return;
        }
        if (FParent)
            for (const auto &Sibling : FParent->FChildren)
                if (Sibling.get() != this && Sibling->FChecked) {
                    Sibling->FChecked = false;
                    Sibling->Invalidate();
                }
    }
    // Setting the value the node already has reports no toggle. This stands after the sibling
    // loop, so the radio group is brought in line even then.
    if (FChecked == Value)
        return;
    FChecked = Value;
    // The multi-selection follows the check mark where the tree ties the two together; comparing
    // FMultiSelected first avoids a call that would change nothing. DoToggleCheckbox comes last,
    // when both states are already in place.
    TmcCustomTreeView *Tree = TreeView();
    if (Tree && TakesPartInCheckMultiSelect() && FMultiSelected != Value)
        Tree->SetNodeMultiSelected(this, Value, false);
    Invalidate();
    if (Tree)
        Tree->DoToggleCheckbox(this);
}

void TmcTreeNode::SetGrayed(bool Value)
{
    // Radios are grayed as a group: the loop covers this node as well as its siblings and repaints
    // only those whose state changes.
    if (FCheckboxType == 2 && FParent) {
        for (const auto &Sibling : FParent->FChildren)
            if (Sibling->FGrayed != Value) {
                Sibling->FGrayed = Value;
                Sibling->Invalidate();
            }
        return;
    }
    FGrayed = Value;
    Invalidate();
}

void TmcTreeNode::SetMultiSelected(bool Value)
{
    // With a tree, the tree makes the change; a node without one just keeps the flag.
    if (TmcCustomTreeView *Tree = TreeView())
        Tree->SetNodeMultiSelected(this, Value, true);
    else
        FMultiSelected = Value;
}

void TmcTreeNode::SetExpanded(bool Value)
{
    // Goes straight to the control; the CanExpand and CanCollapse questions are put by
    // ExpandOrCollapse, not here.
    if (FControl)
        FControl->Expand(this, Value);
}

bool TmcTreeNode::Selected() const
{
    return FControl && FControl->Selected() == this;
}

void TmcTreeNode::SetSelected(bool Value)
{
    if (!FControl)
        return;
    // Clearing acts only if this node holds the selection, so SetSelected(false) on one node
    // cannot drop the selection of another. SetDropTarget keeps the same rule for the drop
    // highlight.
    if (Value)
        FControl->Select(this);
    else if (Selected())
        FControl->Select(nullptr);
}

void TmcTreeNode::SetCut(bool Value)
{
    FCut = Value;
    Invalidate();
}

bool TmcTreeNode::DropTarget() const
{
    return FControl && FControl->DropHilite() == this;
}

void TmcTreeNode::SetDropTarget(bool Value)
{
    if (!FControl)
        return;
    if (Value)
        FControl->SetDropHilite(this);
    else if (DropTarget())
        FControl->SetDropHilite(nullptr);
}

void TmcTreeNode::SetHasChildren(bool Value)
{
    // The flag is independent of FChildren: ExpandOrCollapse accepts a node with the flag set and
    // no children yet.
    FHasChildren = Value;
    Invalidate();
}

TmcTreeNode *TmcTreeNode::Parent() const
{
    // The root is the only parent without a parent of its own, so a top node gets null here. Code
    // that needs the real list of siblings must use FParent instead.
    return FParent && FParent->FParent ? FParent : nullptr;
}

TmcTreeNode *TmcTreeNode::GetNextSibling() const
{
    if (!FParent)
        return nullptr;
    const int I = SiblingIndex();
    return I + 1 < FParent->Count() ? FParent->FChildren[I + 1].get() : nullptr;
}

TmcTreeNode *TmcTreeNode::GetPrevSibling() const
{
    if (!FParent)
        return nullptr;
    const int I = SiblingIndex();
    return I > 0 ? FParent->FChildren[I - 1].get() : nullptr;
}

// Walks in tree order, regardless of expansion: first child, else the next sibling of the nearest
// ancestor-or-self that has one. With A holding A1 and A2, followed by B, the order is A, A1, A2,
// B. The climb ends at the root.
TmcTreeNode *TmcTreeNode::GetNext() const
{
    if (!FChildren.empty())
        return FChildren.front().get();
    for (const TmcTreeNode *Node = this; Node && Node->FParent; Node = Node->FParent)
        if (TmcTreeNode *Next = Node->GetNextSibling())
            return Next;
    return nullptr;
}

TmcTreeNode *TmcTreeNode::GetPrev() const
{
    TmcTreeNode *Prev = GetPrevSibling();
    if (!Prev)
        return Parent();
    // The node just before this one in tree order is the last, deepest descendant of the previous
    // sibling, not that sibling itself.
    while (!Prev->FChildren.empty())
        Prev = Prev->FChildren.back().get();
    return Prev;
}

// Visible here means that every ancestor is expanded; whether the node is scrolled into view plays
// no part. The root and nodes out of the tree give false.
bool TmcTreeNode::IsVisible() const
{
    for (const TmcTreeNode *P = Parent(); P; P = P->Parent())
        if (!P->FExpanded)
            return false;
    return FParent != nullptr;
}

TmcTreeNode *TmcTreeNode::GetNextVisible() const
{
    if (!IsVisible())
        return nullptr;
    if (FExpanded && !FChildren.empty())
        return FChildren.front().get();
    // This node is visible, so all its ancestors are expanded and a next sibling found at any
    // level on the way up is visible too.
    for (const TmcTreeNode *Node = this; Node && Node->FParent; Node = Node->FParent)
        if (TmcTreeNode *Next = Node->GetNextSibling())
            return Next;
    return nullptr;
}

TmcTreeNode *TmcTreeNode::GetPrevVisible() const
{
    if (!IsVisible())
        return nullptr;
    TmcTreeNode *Prev = GetPrevSibling();
    if (!Prev)
        return Parent();
    while (Prev->FExpanded && !Prev->FChildren.empty())
        Prev = Prev->FChildren.back().get();
    return Prev;
}

int TmcTreeNode::Level() const
{
    // The root counts as one parent, so starting from -1 gives a top node 0 and its child 1. The
    // root itself gives -1.
    int Level = -1;
    for (const TmcTreeNode *P = FParent; P; P = P->FParent)
        ++Level;
    return Level;
}

int TmcTreeNode::AbsoluteIndex() const
{
    // The cache filled by TmcTreeNodes::Item answers at once; otherwise the tree is walked from
    // its first node, at a cost that grows with the index. Collapsed nodes are counted too.
    if (FOwner && FOwner->FCacheNode == this)
        return FOwner->FCacheIndex;
    if (!FControl)
        return -1;
    int Index = 0;
    for (const TmcTreeNode *Node = FControl->FirstNode(); Node; Node = Node->GetNext(), ++Index)
        if (Node == this)
            return Index;
    return -1;
}

int TmcTreeNode::Index() const
{
    return FParent ? SiblingIndex() : -1;
}

// Needs a non-null FParent. FIndexHint is only a guess at the position, checked against the list
// before it is trusted: with a hint of 10 and two earlier siblings deleted, step 2 finds the node
// at 8 and stores that.
int TmcTreeNode::SiblingIndex() const
{
    // A node inserted or deleted before this one moves it a place: it is looked for near where it
    // was, so deleting many siblings one by one does not renumber them all at every deletion.
    constexpr int kNear = 1024;
    const auto &Siblings = FParent->FChildren;
    const int Count = int(Siblings.size());
    for (int Step = 0; Step <= kNear; ++Step)
        for (const int I : {FIndexHint - Step, FIndexHint + Step})
            if (I >= 0 && I < Count && Siblings[I].get() == this)
                return FIndexHint = I;
    // The node lies more than 1024 places from its hint. One pass corrects the hints of all
    // siblings, so their next lookups succeed at step 0.
    for (int I = 0; I < Count; ++I)
        Siblings[I]->FIndexHint = I;
    return FIndexHint;
}

TmcTreeNode *TmcTreeNode::Item(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw ETreeViewError("List index out of bounds (%d)");
    return FChildren[Index].get();
}

int TmcTreeNode::IndexOf(const TmcTreeNode *Child) const
{
    if (Child && Child->FParent == this)
        return Child->SiblingIndex();
    for (int I = 0; I < Count(); ++I)
        if (FChildren[I].get() == Child)
            return I;
    return -1;
}

// A node counts as part of its own subtree, since the walk starts at the node itself.
bool TmcTreeNode::IsInSubtreeOf(const TmcTreeNode *Node) const
{
    for (const TmcTreeNode *P = this; P; P = P->FParent)
        if (P == Node)
            return true;
    return false;
}

void TmcTreeNode::Expand(bool Recurse)
{
    ExpandOrCollapse(true, Recurse);
}

void TmcTreeNode::Collapse(bool Recurse)
{
    ExpandOrCollapse(false, Recurse);
}

// Asks the tree for permission, tells it, then has the control change the state. A refusal stops
// only this node: with Recurse, the children are still visited.
void TmcTreeNode::ExpandOrCollapse(bool Expanding, bool Recurse)
{
    if (!FControl)
        return;
    TmcCustomTreeView *Tree = TreeView();
    TmcTreeControl *Control = FControl;
    // Every handler below may delete this node, clear the tree or destroy it.
    const TmcTreeControl::Watch Alive(*Control, this);
    if (FHasChildren || !FChildren.empty()) {
        if (!Tree || (Expanding ? Tree->CanExpand(this) : Tree->CanCollapse(this))) {
            if (!Alive)
                return;
            if (Tree) {
                if (Expanding)
                    Tree->Expand(this);
                else
                    Tree->Collapse(this);
                if (!Alive)
                    return;
                Tree->SetInternalExpanding(true);
            }
            // The control's change can destroy the tree view, and the flag may be put back only on
            // one that still exists.
            const QPointer<TmcCustomTreeView> TreeAlive(Tree);
            Control->Expand(this, Expanding);
            if (Tree && TreeAlive)
                Tree->SetInternalExpanding(false);
        }
    }
    // Alive is tested before Count() because a deleted node has no children to read. Count() is
    // read afresh on each pass, so children that handlers add or remove are taken into account.
    if (Recurse)
        for (int I = 0; Alive && I < Count(); ++I)
            FChildren[I]->ExpandOrCollapse(Expanding, true);
}

void TmcTreeNode::EndEdit(bool Cancel)
{
    if (TmcCustomTreeView *Tree = TreeView(); Tree && FControl->EditNode() == this)
        Tree->FinishLabelEdit(Cancel);
}

void TmcTreeNode::MakeVisible()
{
    if (FControl)
        FControl->EnsureVisible(this);
}

QRect TmcTreeNode::DisplayRect(bool TextOnly) const
{
    if (!FControl)
        return {};
    if (!TextOnly)
        return FControl->ItemRect(this);
    QRect Rect = FControl->TextRect(this);
    // For image index -2 the rectangle grows to the left by the image width plus one pixel: with
    // 16-pixel images, a left edge of 40 becomes 23. A null rectangle stays null.
    if (!Rect.isNull() && FImageIndex == -2 && !FControl->ImageSize().isEmpty())
        Rect.setLeft(Rect.left() - FControl->ImageSize().width() - 1);
    return Rect;
}

// A negative result puts the first node before the second, and equal nodes keep their order.
// Compare should look only at its two nodes, because the list of siblings is partly rearranged
// while it runs.
bool TmcTreeNode::CustomSort(const std::function<int(TmcTreeNode *, TmcTreeNode *)> &Compare)
{
    // Held until the method returns, so the tree stays frozen while Compare runs; Clear() refuses
    // to work on a frozen tree. It is optional because a node may have no control.
    std::optional<TmcTreeControl::Freeze> Frozen;
    if (FControl)
        Frozen.emplace(*FControl);
    std::stable_sort(FChildren.begin(), FChildren.end(),
                     [&](const auto &A, const auto &B) { return Compare(A.get(), B.get()) < 0; });
    if (FControl)
        FControl->StructureChanged();
    return true;
}

bool TmcTreeNode::AlphaSort()
{
    TmcCustomTreeView *Tree = TreeView();
    if (Tree && Tree->OnCompare)
        return CustomSort([Tree](TmcTreeNode *A, TmcTreeNode *B) { return Tree->DoCompare(A, B, 0); });
    // The locale's order of the texts, as DoCompare gives it, with each text's collation key made
    // once instead of at every comparison.
    if (FChildren.size() < 2)
        return true;
    const QCollator Collator;
    std::vector<std::pair<QCollatorSortKey, std::unique_ptr<TmcTreeNode>>> Keyed;
    Keyed.reserve(FChildren.size());
    // Each child's ownership passes to Keyed, leaving null entries in FChildren until the loop
    // below refills them, so nothing may read the list in between. Child->Text() is still valid
    // here: std::move is only a cast, and the pointer leaves Child when the pair is built, after
    // the key was made.
    for (auto &Child : FChildren)
        Keyed.emplace_back(Collator.sortKey(Child->Text()), std::move(Child));
    std::stable_sort(Keyed.begin(), Keyed.end(),
                     [](const auto &A, const auto &B) { return A.first.compare(B.first) < 0; });
    for (size_t I = 0; I < Keyed.size(); ++I)
        FChildren[I] = std::move(Keyed[I].second);
    if (FControl)
        FControl->StructureChanged();
    return true;
}

void TmcTreeNode::ReSortSiblings()
{
    // Sorts the whole list this node belongs to, one level only. The nodes stay where they are in
    // memory, so pointers to them remain valid.
    if (FParent)
        FParent->AlphaSort();
}

void TmcTreeNode::Delete()
{
    // Does nothing for the root, for a node out of the tree or for one already being destroyed.
    // The node may be gone after DeleteItem, so nothing may follow that call here.
    if (!FDeleting && FControl && FParent)
        FControl->DeleteItem(this);
}

// Copies the fields directly, without the owner notifications, sorting or toggle report of the
// setters. Children and the place in the tree are left alone.
void TmcTreeNode::Assign(const TmcTreeNode &Source)
{
    FText = Source.FText;
    FTextWidth = -1;
    FData = Source.FData;
    FCheckboxType = Source.FCheckboxType;
    FStringData = Source.FStringData;
    FStringData2 = Source.FStringData2;
    FImageIndex = Source.FImageIndex;
    FSelectedIndex = Source.FSelectedIndex;
    FOverlayIndex = Source.FOverlayIndex;
    FStateIndex = Source.FStateIndex;
    FCut = Source.FCut;
    // The drop highlight belongs to the control, which holds one node for it, so it is set through
    // the control rather than copied as a field.
    if (Source.DropTarget())
        SetDropTarget(true);
    if (Source.Focused())
        SetFocused(true);
    FHasChildren = Source.FHasChildren;
    FChecked = Source.FChecked;
    Invalidate();
}

void TmcTreeNode::MoveTo(TmcTreeNode *Destination, TmcNodeAttachMode Mode)
{
    // Moving a node under itself or one of its descendants would cut that branch loose from the
    // root and make it its own ancestor.
    if (!FControl || !FParent || Destination == this || (Destination && Destination->IsInSubtreeOf(this)))
        return;
    TmcCustomTreeView *Tree = TreeView();
    // The move passes through states no handler should see; their handlers come back however it ends.
    struct Handlers
    {
        TmcCustomTreeView *Tree;
        decltype(Tree->OnChanging) Changing;
        decltype(Tree->OnChange) Change;
        ~Handlers()
        {
            if (Tree) {
                Tree->OnChanging = std::move(Changing);
                Tree->OnChange = std::move(Change);
            }
        }
    } Saved{Tree, Tree ? std::move(Tree->OnChanging) : nullptr, Tree ? std::move(Tree->OnChange) : nullptr};
    // A moved-from handler is not guaranteed to be empty, so both are cleared explicitly. The
    // destructor of Saved puts them back on every return below.
    if (Tree) {
        Tree->OnChanging = nullptr;
        Tree->OnChange = nullptr;
    }

    TmcTreeNode *Root = FControl->Root();
    TmcTreeNode *NewParent = Root;
    TmcTreeNode *After = TmcTreeControl::kLast;
    const bool Child = Mode == TmcNodeAttachMode::naAddChild || Mode == TmcNodeAttachMode::naAddChildFirst;
    // Uses FParent and not Parent(), which would give null for a top node. Without a destination
    // the node goes to the top level in every mode.
    if (Destination)
        NewParent = Child ? Destination : Destination->FParent;
    // A destination out of the tree (its deletion under way) has no place to give.
    if (!NewParent || !FControl->MayAdd(NewParent))
        return;
    // After names the sibling to follow: null means first place, kLast the end. Inserting before
    // the first sibling therefore gives null.
    switch (Mode) {
    case TmcNodeAttachMode::naAdd:
    case TmcNodeAttachMode::naAddChild:
        After = TmcTreeControl::kLast;
        break;
    case TmcNodeAttachMode::naAddFirst:
    case TmcNodeAttachMode::naAddChildFirst:
        After = nullptr;
        break;
    case TmcNodeAttachMode::naInsert:
        After = Destination ? Destination->GetPrevSibling() : nullptr;
        break;
    case TmcNodeAttachMode::naInsertAfter:
        After = Destination ? Destination : TmcTreeControl::kLast;
        break;
    }
    // The node is about to leave the list, so it cannot serve as its own anchor. In A, B, C,
    // moving B before C gives B as the anchor; it is replaced by A, and B returns to its place.
    if (After == this)
        After = GetPrevSibling();

    TmcTreeNode *OldParent = FParent;
    // Self is the node's only owner until Insert takes it over. Every check that can refuse the
    // move comes earlier, so a refused node has not left its place.
    std::unique_ptr<TmcTreeNode> Self = FControl->Unlink(this);
    // A parent that lost its last child is no longer shown as having any. If the node is moving
    // within that same parent, the lines after Insert set the flag again and expand it, so this
    // must come before them.
    if (OldParent != Root && OldParent->FChildren.empty()) {
        OldParent->FHasChildren = false;
        OldParent->FExpanded = false;
    }
    FControl->Insert(std::move(Self), NewParent, After);
    if (NewParent != Root) {
        NewParent->FHasChildren = true;
        FControl->Expand(NewParent, true, false);
    }
    FControl->StructureChanged();
    FControl->InvalidateAll();
}

void TmcTreeNode::Invalidate()
{
    // The root and nodes out of the tree have no row to repaint.
    if (FControl && FParent)
        FControl->InvalidateNode(this);
}

// ---------------------------------------------------------------------------------------------------
// TmcTreeNodes

TmcTreeNodes::TmcTreeNodes(TmcCustomTreeView *Owner, TmcTreeControl *Control)
    : FOwner(Owner), FControl(Control)
{
    // A node that moved, or was sorted or deleted, no longer has the index the cache holds.
    FControl->OnStructureChanged = [this] { FCacheNode = nullptr; };
}

// The callback captures this collection, so it is removed from the control, but only after
// Clear(), whose deletions still need it to drop the cache.
TmcTreeNodes::~TmcTreeNodes()
{
    // The nodes know their collection; none may outlive it.
    Clear();
    FControl->OnStructureChanged = nullptr;
}

// Walks the whole tree at each call, collapsed branches included, so a loop should not use it as
// its condition.
int TmcTreeNodes::Count() const
{
    int Count = 0;
    for (const TmcTreeNode *Node = GetFirstNode(); Node; Node = Node->GetNext())
        ++Count;
    return Count;
}

TmcTreeNode *TmcTreeNodes::Item(int Index) const
{
    if (Index < 0)
        throw ETreeViewError("Invalid index");
    const TmcTreeNode *Node = nullptr;
    int At = 0;
    // A caller walking the nodes by index steps from the last one it read.
    if (FCacheNode && std::abs(Index - FCacheIndex) <= 1) {
        Node = FCacheNode;
        At = FCacheIndex;
        if (Index == At + 1)
            Node = Node->GetNext(), ++At;
        else if (Index == At - 1)
            Node = Node->GetPrev(), --At;
    } else {
        Node = GetFirstNode();
        while (Node && At < Index)
            Node = Node->GetNext(), ++At;
    }
    if (!Node)
        throw ETreeViewError("Invalid index");
    // Reached only with a node found, so a failed lookup leaves the earlier cache entry as it was.
    FCacheNode = Node;
    FCacheIndex = Index;
    return const_cast<TmcTreeNode *>(Node);
}

// A null Parent means the top level; After follows the same rule as in MoveTo. Returns null if the
// control does not allow adding, so callers must check the result.
TmcTreeNode *TmcTreeNodes::InternalAdd(TmcTreeNode *Parent, TmcTreeNode *After, const QString &S, int Data)
{
    if (!FControl->MayAdd(Parent))
        return nullptr;
    std::unique_ptr<TmcTreeNode> Node = CreateNode ? CreateNode(this) : std::make_unique<TmcTreeNode>(this);
    TmcTreeNode *Raw = Node.get();
    // The owner hears of the node before it has its data, text or place in the tree, so a handler
    // must not rely on them.
    if (FOwner) {
        FOwner->OwnerNotify(Raw, QVariant(), 0);
        FOwner->OwnerNotify(Raw, S.isEmpty() ? QVariant() : QVariant(S), 2);
    }
    Raw->FData = Data;
    Raw->FText = S;
    // The new node may shift the index of the cached one.
    FCacheNode = nullptr;
    // Ownership goes to the control here; from now on only Raw may be used.
    FControl->Insert(std::move(Node), Parent, After);
    if (Parent) {
        Parent->FHasChildren = true;
        Parent->Invalidate();
    }
    if (!FOwner || !FOwner->TakesPartInCheckMultiSelect(Raw))
        Raw->FStateIndex = -1;
    FControl->InvalidateNode(Raw);
    return Raw;
}

TmcTreeNode *TmcTreeNodes::Add(TmcTreeNode *Node, const QString &S, int Data)
{
    // Node only names the level: the new node becomes the last of its siblings, not its child.
    return InternalAdd(Node ? Node->Parent() : nullptr, TmcTreeControl::kLast, S, Data);
}

TmcTreeNode *TmcTreeNodes::AddFirst(TmcTreeNode *Node, const QString &S, int Data)
{
    return InternalAdd(Node ? Node->Parent() : nullptr, nullptr, S, Data);
}

TmcTreeNode *TmcTreeNodes::AddChild(TmcTreeNode *Node, const QString &S, int Data)
{
    return InternalAdd(Node, TmcTreeControl::kLast, S, Data);
}

TmcTreeNode *TmcTreeNodes::AddChildFirst(TmcTreeNode *Node, const QString &S, int Data)
{
    return InternalAdd(Node, nullptr, S, Data);
}

TmcTreeNode *TmcTreeNodes::Insert(TmcTreeNode *Node, const QString &S, int Data)
{
    // Before Node, among its siblings; without a node, as the last top node.
    if (!Node)
        return InternalAdd(nullptr, TmcTreeControl::kLast, S, Data);
    // Without a previous sibling the anchor is null, which puts the new node first, right before
    // Node.
    return InternalAdd(Node->Parent(), Node->GetPrevSibling(), S, Data);
}

void TmcTreeNodes::Clear()
{
    // A deletion handler clearing the tree while it is being cleared: the clear under way empties it.
    if (FControl->Clearing())
        return;
    if (FControl->Frozen()) {
        qWarning("A tree cannot be cleared while it is painted, sorted or asked about its nodes");
        return;
    }
    BeginUpdate();
    FControl->SetClearing(true);
    // A deletion handler may destroy the tree, this collection with it.
    const std::shared_ptr<const bool> Life = FControl->Life();
    FControl->Select(nullptr);
    // Taking the last top node each time leaves no later siblings to shift. The flag is read
    // before each access to FControl, since the previous deletion, or the deselection above, may
    // have ended the tree.
    while (*Life)
        if (TmcTreeNode *Last = FControl->Root()->GetLastChild())
            FControl->DeleteItem(Last);
        else
            break;
    // The collection is gone too, so neither its members nor EndUpdate() may be touched.
    if (!*Life)
        return;
    FControl->SetClearing(false);
    FCacheNode = nullptr;
    EndUpdate();
}

// Compares whole texts without regard to case and returns the first match in tree order, or null.
// With VisibleOnly, nodes under collapsed parents are skipped.
TmcTreeNode *TmcTreeNodes::FindNode(const QString &Text, bool VisibleOnly) const
{
    const QString Wanted = Text.toUpper();
    for (TmcTreeNode *Node = GetFirstNode(); Node;
         Node = VisibleOnly ? Node->GetNextVisible() : Node->GetNext())
        if (Node->Text().toUpper() == Wanted)
            return Node;
    return nullptr;
}

void TmcTreeNodes::BeginUpdate()
{
    FControl->BeginUpdate();
    // Calls nest, and only the outermost one switches painting off. After two BeginUpdate() calls,
    // the first EndUpdate() leaves the count at 1 and painting stays off.
    if (FUpdateCount++ == 0 && FOwner)
        FOwner->viewport()->setUpdatesEnabled(false);
}

void TmcTreeNodes::EndUpdate()
{
    // A surplus call is ignored before it reaches the control, which keeps the control's own calls
    // paired as well.
    if (FUpdateCount == 0)
        return;
    FControl->EndUpdate();
    if (--FUpdateCount == 0 && FOwner) {
        FOwner->viewport()->setUpdatesEnabled(true);
        FOwner->viewport()->update();
    }
}

void TmcTreeNodes::Assign(const TmcTreeNodes &Source)
{
    if (!FControl->MayAdd(nullptr))
        return;
    // The copy goes through the serialized form, so this collection builds nodes of its own and
    // shares none with Source. The bytes are complete before ReadData starts changing this tree.
    const QByteArray Bytes = Source.WriteData();
    const std::shared_ptr<const bool> Life = FControl->Life();
    ReadData(Bytes, 1);
    if (!*Life)
        return;
    if (TmcTreeNode *First = GetFirstNode())
        First->SetSelected(true);
    // Selecting the first node can run handlers too, so the flag is checked once more.
    if (*Life)
        FControl->InvalidateAll();
}
