// The plain tree control: what a native tree window kept of the items, and its rules for them.
#include "tools/controls/mcTreeNodes.h"

#include <QFontMetrics>
#include <QtGlobal>

#include <algorithm>
#include <utility>

TmcTreeControl::TmcTreeControl() : FRoot(std::make_unique<TmcTreeNode>(nullptr))
{
    FRoot->FControl = this;
    FRoot->FExpanded = true;
    SetFont(FFont);
}

TmcTreeControl::~TmcTreeControl()
{
    *FLife = false;
    FNotify = nullptr;
    // A caller still watching (a handler destroyed the tree under it) sees its node gone.
    for (Watch *W : FWatches) {
        W->FNode = nullptr;
        W->FControlGone = true;
    }
}

TmcTreeNode *TmcTreeControl::Insert(std::unique_ptr<TmcTreeNode> Node, TmcTreeNode *Parent,
                                    TmcTreeNode *After)
{
    if (!Parent)
        Parent = FRoot.get();
    Node->FParent = Parent;
    Node->FControl = this;
    auto Where = Parent->FChildren.end();
    if (!After)
        Where = Parent->FChildren.begin();
    else if (After != kLast)
        if (const int I = Parent->IndexOf(After); I >= 0)
            Where = Parent->FChildren.begin() + I + 1;
    TmcTreeNode *Raw = Node.get();
    Raw->FIndexHint = int(Where - Parent->FChildren.begin());
    Parent->FChildren.insert(Where, std::move(Node));
    StructureChanged();
    return Raw;
}

std::unique_ptr<TmcTreeNode> TmcTreeControl::Unlink(TmcTreeNode *Node)
{
    TmcTreeNode *Parent = Node->FParent;
    const int I = Parent->IndexOf(Node);
    std::unique_ptr<TmcTreeNode> Owned = std::move(Parent->FChildren[I]);
    Parent->FChildren.erase(Parent->FChildren.begin() + I);
    Node->FParent = nullptr;
    StructureChanged();
    return Owned;
}

void TmcTreeControl::Forget(TmcTreeNode *Node)
{
    if (FDropHilite == Node)
        FDropHilite = nullptr;
    if (FHot == Node)
        FHot = nullptr;
    if (FEditNode == Node)
        FEditNode = nullptr;
    if (FSelected == Node)
        FSelected = nullptr;
    if (FWidestNode == Node) {
        FWidestNode = nullptr;
        FWidest = 0;
    }
    for (Watch *W : FWatches)
        if (W->FNode == Node)
            W->FNode = nullptr;
}

TmcTreeControl::Watch::Watch(TmcTreeControl &Control, TmcTreeNode *Node) : FControl(Control), FNode(Node)
{
    FControl.FWatches.push_back(this);
}

TmcTreeControl::Watch::~Watch()
{
    if (!FControlGone)
        std::erase(FControl.FWatches, this);
}

void TmcTreeControl::EndUpdate()
{
    if (FUpdating == 0 || --FUpdating > 0)
        return;
    InvalidateAll();
}

void TmcTreeControl::DeleteItem(TmcTreeNode *Node)
{
    if (FFrozen > 0) {
        qWarning("A tree node cannot be deleted while the tree is painted, sorted or asked about its nodes");
        return;
    }
    // From here the node is on its way out: deleting it again does nothing, and nothing is added under
    // it. Handlers run in here (ending an edit, the selection moving on, the deletion itself) and may
    // delete this node, its parent or every node; each step stops once the node is gone.
    Node->FDeleting = true;
    const Watch Alive(*this, Node);
    if (FEditNode && FEditNode->IsInSubtreeOf(Node))
        EndEdit(true, {});
    while (Alive && !Node->FChildren.empty())
        DeleteItem(Node->FChildren.back().get());
    if (!Alive)
        return;
    if (FSelected == Node) {
        // The selection moves on as a tree moves it: the next sibling, else the one before, else the parent.
        TmcTreeNode *Next = Node->GetNextSibling();
        if (!Next)
            Next = Node->GetPrevSibling();
        if (!Next)
            Next = Node->Parent();
        if (FClearing || !Select(Next)) {
            if (!Alive)
                return;
            if (FSelected == Node)
                FSelected = nullptr;
        }
        if (!Alive)
            return;
    }
    // Out of the tree before its owner hears of it: nothing a deletion handler does to the tree
    // (deleting, clearing) can reach this node again.
    TmcTreeNode *Parent = Node->FParent;
    InvalidateNode(Node);
    Forget(Node);
    std::unique_ptr<TmcTreeNode> Owned = Unlink(Node);
    if (Parent != FRoot.get() && Parent->FChildren.empty()) {
        Parent->FHasChildren = false;
        Parent->FExpanded = false;
    }
    ClampTop();
    InvalidateAll();
    (FNotify ? FNotify : &FNoNotify)->DeleteItem(Node);
    Owned.reset();
}

bool TmcTreeControl::MayAdd(const TmcTreeNode *Parent) const
{
    if (FFrozen > 0 || FClearing) {
        qWarning(
            "No tree node can be added while the tree is cleared, painted, sorted or asked about its nodes");
        return false;
    }
    if (Parent && Parent->FDeleting) {
        qWarning("No tree node can be added under a node being deleted");
        return false;
    }
    return true;
}

void TmcTreeControl::StructureChanged()
{
    FVisibleDirty = true;
    if (OnStructureChanged)
        OnStructureChanged();
    if (FNotify)
        FNotify->LayoutChanged();
}

bool TmcTreeControl::Expand(TmcTreeNode *Node, bool Expand, bool Notify)
{
    if (!Node || Node->FExpanded == Expand)
        return false;
    if (Expand && Node->FChildren.empty() && !Node->FHasChildren)
        return false;
    TmcTreeNotify *To = FNotify ? FNotify : &FNoNotify;
    // The handlers may delete the node, clear the tree or destroy it.
    const Watch Alive(*this, Node);
    if (Notify && !To->ItemExpanding(Node, Expand))
        return false;
    if (!Alive || Node->FExpanded == Expand)
        return false;
    Node->FExpanded = Expand;
    // Collapsing hides the selection; it moves up to the collapsed node.
    if (!Expand && FSelected && FSelected != Node && FSelected->IsInSubtreeOf(Node)) {
        const auto Life = FLife;
        const TmcTreeNode *Outer = std::exchange(FCollapsingTo, Node);
        const bool Moved = Select(Node);
        if (!*Life)
            return false;
        FCollapsingTo = Outer;
        if (!Moved && Alive)
            FSelected = Node;
    }
    if (!Alive)
        return false;
    StructureChanged();
    ClampTop();
    InvalidateAll();
    if (Notify)
        To->ItemExpanded(Node, Expand);
    return true;
}

bool TmcTreeControl::Select(TmcTreeNode *Node)
{
    if (Node == FSelected)
        return true;
    if (!InTree(Node))
        return false;
    TmcTreeNotify *To = FNotify ? FNotify : &FNoNotify;
    // A changing handler may delete the node asked for (or clear or destroy the tree): then there
    // is nothing to select.
    const auto Life = FLife;
    const Watch Alive(*this, Node);
    if (!To->SelChanging(Node) || !*Life || (Node && !Alive))
        return false;
    TmcTreeNode *Old = FSelected;
    FSelected = Node;
    if (Old)
        InvalidateNode(Old);
    if (Node) {
        EnsureVisible(Node);
        if (!Alive)
            return false;
        InvalidateNode(Node);
    }
    To->SelChanged(Node);
    return true;
}

void TmcTreeControl::SetDropHilite(TmcTreeNode *Node)
{
    if (FDropHilite == Node || !InTree(Node))
        return;
    InvalidateNode(FDropHilite);
    FDropHilite = Node;
    InvalidateNode(Node);
}

void TmcTreeControl::SetHotItem(TmcTreeNode *Node)
{
    if (FHot == Node || !InTree(Node))
        return;
    InvalidateNode(FHot);
    FHot = Node;
    InvalidateNode(Node);
}

void TmcTreeControl::SetFont(const QFont &Font)
{
    FFont = Font;
    ++FFontGeneration;
    Relayout();
}

void TmcTreeControl::SetOptions(TmcTreeViewOptions Options)
{
    FOptions = Options;
    Relayout();
}

void TmcTreeControl::SetIndent(int Indent)
{
    FIndent = std::max(Indent, 0);
    Relayout();
}

void TmcTreeControl::SetImageSize(QSize Size)
{
    FImageSize = Size;
    Relayout();
}

void TmcTreeControl::SetStateImageSize(QSize Size)
{
    FStateSize = Size.isEmpty() ? QSize(16, 16) : Size;
    Relayout();
}

void TmcTreeControl::SetClientSize(QSize Size)
{
    FClient = Size;
    ClampTopNow();
}

void TmcTreeControl::Relayout()
{
    // Rows as tall as the text, an image or a state image needs, kept even so the dotted lines of
    // consecutive rows join.
    int Height = std::max({QFontMetrics(FFont).height() + 2, FImageSize.height(), FStateSize.height()});
    FItemHeight = Height + (Height & 1);
    StructureChanged();
    ClampTop();
    InvalidateAll();
}

int TmcTreeControl::TextWidth(const QString &Text, const QFont *Font) const
{
    return QFontMetrics(Font ? *Font : FFont).horizontalAdvance(Text);
}

const std::vector<TmcTreeNode *> &TmcTreeControl::VisibleNodes() const
{
    if (FVisibleDirty) {
        ++FVisibleRebuilds;
        // Every node shown learns its row and its place among its siblings, so finding either is a
        // look, not a search (after many deletions the places it knew are all off).
        ++FVisibleGeneration;
        FVisible.clear();
        std::vector<std::pair<const TmcTreeNode *, size_t>> Open{{FRoot.get(), 0}};
        while (!Open.empty()) {
            auto &[Parent, Next] = Open.back();
            if (Next == Parent->FChildren.size()) {
                Open.pop_back();
                continue;
            }
            TmcTreeNode *Node = Parent->FChildren[Next].get();
            Node->FIndexHint = int(Next++);
            Node->FRow = int(FVisible.size());
            Node->FRowGeneration = FVisibleGeneration;
            FVisible.push_back(Node);
            if (Node->FExpanded && !Node->FChildren.empty())
                Open.emplace_back(Node, 0);
        }
        FVisibleDirty = false;
    }
    if (FClampPending && FUpdating == 0) {
        FClampPending = false;
        FTopIndex = std::clamp(FTopIndex, 0, std::max(0, int(FVisible.size()) - PageRows()));
    }
    return FVisible;
}

int TmcTreeControl::VisibleIndex(const TmcTreeNode *Node) const
{
    const auto &Rows = VisibleNodes();
    if (!Node || Node->FRowGeneration != FVisibleGeneration || Node->FRow < 0 ||
        Node->FRow >= int(Rows.size()) || Rows[Node->FRow] != Node)
        return -1;
    return Node->FRow;
}

int TmcTreeControl::PageRows() const
{
    return std::max(1, ClientSize().height() / std::max(1, FItemHeight));
}

void TmcTreeControl::ClampTopNow()
{
    const int Max = std::max(0, int(VisibleNodes().size()) - PageRows());
    FTopIndex = std::clamp(FTopIndex, 0, Max);
}

void TmcTreeControl::SetTopIndex(int Index)
{
    const int Old = FTopIndex;
    FTopIndex = Index;
    ClampTopNow();
    if (FTopIndex != Old)
        InvalidateAll();
}

TmcTreeNode *TmcTreeControl::TopItem() const
{
    const auto &Rows = VisibleNodes();
    return FTopIndex < int(Rows.size()) ? Rows[FTopIndex] : nullptr;
}

void TmcTreeControl::SetXOffset(int Offset)
{
    const int Clamped = std::clamp(Offset, 0, std::max(0, ContentWidth() - ClientSize().width()));
    if (Clamped == FXOffset)
        return;
    FXOffset = Clamped;
    InvalidateAll();
}

int TmcTreeControl::ContentWidth() const
{
    const auto &Rows = VisibleNodes();
    if (FWidestNode) {
        const int End = RowEnd(FWidestNode);
        // Gone from the rows or narrowed: the rows measured before may all be narrower now.
        FWidest = End < FWidest ? 0 : End;
        if (FWidest == 0)
            FWidestNode = nullptr;
    }
    const int Last = std::min<int>(Rows.size(), FTopIndex + PageRows() + 1);
    for (int Row = FTopIndex; Row < Last; ++Row)
        if (const int End = RowEnd(Rows[Row]); End > FWidest) {
            FWidest = End;
            FWidestNode = Rows[Row];
        }
    return FWidest;
}

int TmcTreeControl::RowEnd(const TmcTreeNode *Node) const
{
    const QRect Label = TextRect(Node);
    return Label.isNull() ? 0 : Label.right() + 1 + FXOffset;
}

void TmcTreeControl::EnsureVisible(TmcTreeNode *Node)
{
    if (!Node)
        return;
    // Expanding the ancestors runs their handlers, which may take the node away.
    const Watch Alive(*this, Node);
    for (TmcTreeNode *P = Node->Parent(); P && Alive; P = Alive ? P->Parent() : nullptr) {
        const Watch Ancestor(*this, P);
        if (!P->FExpanded)
            Expand(P, true);
        if (!Ancestor)
            break;
    }
    if (!Alive || !Node->IsVisible())
        return;
    const int Row = VisibleIndex(Node);
    if (Row < 0)
        return;
    if (Row < FTopIndex)
        SetTopIndex(Row);
    else if (Row >= FTopIndex + PageRows())
        SetTopIndex(Row - PageRows() + 1);
}

QRect TmcTreeControl::ItemRect(const TmcTreeNode *Node) const
{
    const int Row = Node ? VisibleIndex(Node) : -1;
    if (Row < 0)
        return {};
    return QRect(0, (Row - FTopIndex) * FItemHeight, ClientSize().width(), FItemHeight);
}

int TmcTreeControl::ButtonCellLeft(const TmcTreeNode *Node) const
{
    const int Cells = Node->Level() + (FOptions & tvoShowRoot ? 1 : 0);
    return Cells >= 1 ? (Cells - 1) * FIndent - FXOffset : -1;
}

int TmcTreeControl::StateLeft(const TmcTreeNode *Node) const
{
    return (Node->Level() + (FOptions & tvoShowRoot ? 1 : 0)) * FIndent - FXOffset;
}

bool TmcTreeControl::ShowsStateColumn(const TmcTreeNode *Node) const
{
    if (Node->CheckboxType() != 0 || (ShowsCheck && ShowsCheck(Node)))
        return true;
    return Node->StateIndex() > 0 && Node->StateIndex() < StateImageCount;
}

int TmcTreeControl::ImageLeft(const TmcTreeNode *Node) const
{
    return StateLeft(Node) + (ShowsStateColumn(Node) ? FStateSize.width() : 0);
}

QRect TmcTreeControl::TextRect(const TmcTreeNode *Node) const
{
    const QRect Row = ItemRect(Node);
    if (Row.isNull())
        return {};
    const int Left = ImageLeft(Node) + (FImageSize.isEmpty() ? 0 : FImageSize.width() + 2);
    return QRect(Left, Row.top(), TextWidth(Node) + 4, FItemHeight);
}

int TmcTreeControl::TextWidth(const TmcTreeNode *Node) const
{
    if (Node->FWidthGeneration != FFontGeneration || Node->FTextWidth < 0) {
        Node->FTextWidth = TextWidth(Node->Text());
        Node->FWidthGeneration = FFontGeneration;
    }
    return Node->FTextWidth;
}

THitTests TmcTreeControl::HitTest(QPoint Point, TmcTreeNode **Node) const
{
    if (Node)
        *Node = nullptr;
    THitTests Result;
    if (Point.y() < 0)
        Result |= htAbove;
    else if (Point.y() >= ClientSize().height())
        Result |= htBelow;
    if (Point.x() < 0)
        Result |= htToLeft;
    else if (Point.x() >= ClientSize().width())
        Result |= htToRight;
    if (Result)
        return Result;
    const auto &Rows = VisibleNodes();
    const int Row = FTopIndex + Point.y() / FItemHeight;
    if (Row >= int(Rows.size()))
        return htNowhere;
    TmcTreeNode *Hit = Rows[Row];
    if (Node)
        *Node = Hit;
    const int X = Point.x();
    const QRect Label = Hit->DisplayRect(true);
    if (X >= Label.left() && X <= Label.right())
        return THitTests(htOnLabel) | htOnItem;
    if (X > Label.right())
        return htOnRight;
    const int Image = ImageLeft(Hit);
    if (!FImageSize.isEmpty() && X >= Image)
        return THitTests(htOnIcon) | htOnItem;
    const int State = StateLeft(Hit);
    if (ShowsStateColumn(Hit) && X >= State && X < State + FStateSize.width())
        return THitTests(htOnStateIcon) | htOnItem;
    const int Cell = ButtonCellLeft(Hit);
    if ((FOptions & tvoShowButtons) && Hit->HasChildren() &&
        Hit->Level() + (FOptions & tvoShowRoot ? 1 : 0) >= 1 && X >= Cell && X < Cell + FIndent)
        return htOnButton;
    return htOnIndent;
}

bool TmcTreeControl::BeginEdit(TmcTreeNode *Node)
{
    if (!Node || !InTree(Node))
        return false;
    // An edit still open is cancelled: its text is the editor's, which the owner ends first.
    if (FEditNode)
        EndEdit(true, {});
    TmcTreeNotify *To = FNotify ? FNotify : &FNoNotify;
    const Watch Alive(*this, Node);
    if (!To->BeginLabelEdit(Node) || !Alive)
        return false;
    FEditNode = Node;
    return true;
}

void TmcTreeControl::EndEdit(bool Cancel, const QString &Text)
{
    TmcTreeNode *Node = FEditNode;
    if (!Node)
        return;
    FEditNode = nullptr;
    (FNotify ? FNotify : &FNoNotify)->EndLabelEdit(Node, Cancel ? nullptr : &Text);
}

void TmcTreeControl::InvalidateNode(const TmcTreeNode *Node)
{
    if (!Node || !FNotify || FUpdating > 0)
        return;
    // The rows changed since they were last built: all of them are repainted anyway, without
    // building them now for one rectangle (a run of deletions would build them per node).
    if (FVisibleDirty) {
        InvalidateAll();
        return;
    }
    const QRect Rect = ItemRect(Node);
    if (!Rect.isNull())
        FNotify->InvalidateRect(Rect);
}

void TmcTreeControl::InvalidateAll()
{
    if (FNotify && FUpdating == 0)
        FNotify->InvalidateRect(QRect(QPoint(0, 0), ClientSize()));
}
