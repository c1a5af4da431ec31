/*
 * Joins the plain tree control to a Qt widget: it turns the control's notifications into
 * overridable steps and user handlers, keeps the multi-selection, feeds the scroll bars and paints
 * the rows. A question or event comes in through SelChanging, ItemExpanding, EndLabelEdit or
 * DeleteItem, passes a step such as CanChange or Change, and ends in the handler. Handlers may
 * delete nodes or destroy the tree, so steps that go on after one hold a Watch or a QPointer
 * first. FCanvas is set only while paintEvent runs, so the Paint steps that draw through it must
 * be called from there.
 */
#include "tools/controls/mcTreeView.h"

#include "tools/controls/mcCanvas.h"
#include "tools/controls/mcCommon.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <utility>

namespace {

// The centre of a row as the tree draws it: one lower when half the height is odd.
int RowCentre(const QRect &Row)
{
    // A 16-pixel row gives 8, an 18-pixel row 9 + 1 = 10.
    const int Half = Row.height() / 2;
    return Row.top() + Half + (Half & 1);
}

// Half the side of the expand button and of a check box for a row height.
int ButtonHalf(int RowHeight)
{
    // A 16-pixel row gives 8 / 2 = 4, a box of 2 * 4 + 1 = 9 pixels. Lower rows keep that size; a
    // 24-pixel row gives 6 and a box of 13.
    return std::max(RowHeight / 2, 8) / 2;
}
int CheckHalf(int RowHeight)
{
    // Grows to 6 and stays there: a 12-pixel row gives 3 + 2 = 5, a 16-pixel row 4 + 2 = 6, as
    // does every higher one.
    return std::min(RowHeight / 4 + 2, 6);
}

// Milliseconds between two calls of HintTick.
constexpr int kHintTick = 250;

} // namespace

// ---------------------------------------------------------------------------------------------------
// TmcTVMultiSelectAttributes

void TmcTVMultiSelectAttributes::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    const bool Was = FEnabled;
    FEnabled = Value;
    // PaintNode stores state index 1 in the nodes that take part with check boxes. Once the
    // selection is off, that 1 would be drawn as an ordinary state image, so it goes back to -1.
    if (Was)
        for (TmcTreeNode *Node = FTree->Items()->GetFirstNode(); Node; Node = Node->GetNext())
            if (Node->CheckboxType() == 0 && Node->StateIndex() == 1 &&
                FTree->LevelMayMultiSelect(Node->Level()))
                Node->SetStateIndex(-1);
    FTree->Control()->StructureChanged();
    FTree->viewport()->update();
}

void TmcTVMultiSelectAttributes::SetMultiSelectCheckbox(bool Value)
{
    if (Value == FMultiSelectCheckbox)
        return;
    // Stored before the marks are cleared, because ClearMultiSelectMarks reads the new value to
    // decide which levels lose theirs.
    FMultiSelectCheckbox = Value;
    if (!Value)
        FTree->ClearMultiSelectMarks();
    FTree->Control()->StructureChanged();
    FTree->viewport()->update();
}

void TmcTVMultiSelectAttributes::SetMultiSelectLevel(int Value)
{
    if (Value == FMultiSelectLevel)
        return;
    // The new level has to be in place before ClearMultiSelectMarks asks LevelMayMultiSelect.
    // ClearMultiSelection goes by the list of selected nodes instead, so it also reaches nodes on
    // the old level.
    FMultiSelectLevel = Value;
    FTree->ClearMultiSelection();
    if (Value >= 0)
        FTree->ClearMultiSelectMarks();
    FTree->Control()->StructureChanged();
    FTree->viewport()->update();
}

void TmcTVMultiSelectAttributes::Assign(const TmcTVMultiSelectAttributes &Source)
{
    // Runs first, so that switching off removes the state marks by the level they were painted
    // under, before SetMultiSelectLevel replaces it.
    SetEnabled(Source.FEnabled);
    SetMultiSelectCheckbox(Source.FMultiSelectCheckbox);
    SetMultiSelectLevel(Source.FMultiSelectLevel);
}

// ---------------------------------------------------------------------------------------------------
// TmcTreeHintWindow

TmcTreeHintWindow::TmcTreeHintWindow(TmcCustomTreeView *Tree, TmcTreeNode *Node)
    : QWidget(Tree, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput), FTree(Tree),
      FNode(Node)
{
    // The hint lies over the item it completes: a click there is meant for the tree below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // If the hint took the activation, the tree would lose the focus and paint its selection as
    // inactive.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    QFont HintFont = Tree->font();
    const bool Url = (Tree->Options() & tvoAutoURL) && !Node->StringData().isEmpty();
    // A node counts as a link when the option is on and its StringData is not empty, the same test
    // PaintNode makes. Setting the flag either way also drops an underline of the tree's own font.
    HintFont.setUnderline(Url);
    setFont(HintFont);
}

void TmcTreeHintWindow::paintEvent(QPaintEvent *)
{
    QPainter Painter(this);
    const QPalette Palette = QApplication::palette();
    Painter.fillRect(rect(), Palette.color(QPalette::ToolTipBase));
    const bool Url = (FTree->Options() & tvoAutoURL) && !FNode->StringData().isEmpty();
    Painter.setPen(Url ? QColor(Qt::blue) : Palette.color(QPalette::ToolTipText));
    Painter.setFont(font());
    // The node is read afresh at each paint, so it must outlive the hint; DeleteItem takes the
    // hint down when its node goes.
    QString Text = FNode->Text();
    FTree->GetDisplayText(FNode, Text);
    Painter.drawText(rect().adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, Text);
}

// ---------------------------------------------------------------------------------------------------
// TmcCustomTreeView

TmcCustomTreeView::TmcCustomTreeView(QWidget *Parent)
    : QAbstractScrollArea(Parent), FItems(this, &FControl), FMultiSelectAttributes(this),
      FDefStateImages(16, 16)
{
    resize(121, 97);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports mouse moves only while a button is held.
    viewport()->setMouseTracking(true);
    // paintEvent covers the whole viewport with its own picture, so a fill before it would be
    // wasted.
    viewport()->setAutoFillBackground(false);
    const QPalette Palette = palette();
    FColor = Palette.color(QPalette::Base);
    FLineColor = Palette.color(QPalette::Dark);
    FInactiveFocusColor = Palette.color(QPalette::Button);
    FControl.SetNotify(this);
    FControl.ClientSource = [this] { return viewport()->size(); };
    FControl.ShowsCheck = [this](const TmcTreeNode *Node) { return TakesPartInCheckMultiSelect(Node); };
    FControl.SetOptions(FOptions);
    FControl.SetFont(font());
    FHintTimer.setInterval(kHintTick);
    connect(&FHintTimer, &QTimer::timeout, this, [this] { HintTick(); });
    // Single shot, and started again by each selection change in SelChanged, so a quick run of
    // changes ends in one Change.
    FChangeTimer.setSingleShot(true);
    connect(&FChangeTimer, &QTimer::timeout, this, [this] { ChangeTimerFired(); });
    FEditTimer.setSingleShot(true);
    // Edits whichever node is selected when the timer fires, which need not be the one selected
    // when it was started.
    connect(&FEditTimer, &QTimer::timeout, this, [this] { StartLabelEdit(FControl.Selected()); });
    FControl.SetClientSize(viewport()->size());
    UpdateScrollBars();
}

TmcCustomTreeView::~TmcCustomTreeView()
{
    // The nodes go first, with their deletion events, while the tree is still whole.
    delete FEditor;
    // Clearing the nodes may end an edit, and EndLabelEdit closes the editor whenever this pointer
    // is set, so it must not keep pointing to the deleted one.
    FEditor = nullptr;
    HideHint();
    FItems.Clear();
    // The control is a member and is destroyed after this body; from here on it can no longer call
    // back into a widget that is partly gone.
    FControl.SetNotify(nullptr);
}

void TmcCustomTreeView::SetOptions(TmcTreeViewOptions Value)
{
    if (Value == FOptions)
        return;
    FOptions = Value;
    FControl.SetOptions(Value);
    viewport()->update();
}

void TmcCustomTreeView::SetColor(const QColor &Value)
{
    FColor = Value;
    viewport()->update();
}

void TmcCustomTreeView::SetLineColor(const QColor &Value)
{
    FLineColor = Value;
    viewport()->update();
}

void TmcCustomTreeView::SetInactiveFocusColor(const QColor &Value)
{
    FInactiveFocusColor = Value;
    viewport()->update();
}

void TmcCustomTreeView::SetSortType(TmcSortType Value)
{
    if (Value == FSortType)
        return;
    FSortType = Value;
    // Sorting by data needs a handler, since DoCompare without one compares the texts, which is no
    // order by data.
    if (Value == TmcSortType::mcstText || Value == TmcSortType::mcstBoth ||
        (Value == TmcSortType::mcstData && OnCompare))
        AlphaSort();
}

void TmcCustomTreeView::SetIndent(int Value)
{
    FControl.SetIndent(Value);
}

void TmcCustomTreeView::SetTreeFont(const QFont &Font)
{
    // Both fonts must change together: painting draws with the widget's font while the control
    // measures the labels with its own.
    setFont(Font);
    FControl.SetFont(Font);
}

void TmcCustomTreeView::SetImages(const TImageList *Value)
{
    // The Changed connection calls this method again with the same list. Without letting the old
    // connections go first, each change would add another set, and every later one would run the
    // method more often.
    if (FImages)
        disconnect(FImages, nullptr, this, nullptr);
    FImages = Value;
    if (Value) {
        connect(Value, &TImageList::Changed, this, [this] { SetImages(FImages); });
        // A list freed while set is let go, not drawn from (its connections go with it).
        connect(Value, &QObject::destroyed, this, [this] {
            // Cleared before the call so that SetImages does not try to disconnect from a list
            // that is being destroyed.
            FImages = nullptr;
            SetImages(nullptr);
            viewport()->update();
        });
    }
    FControl.SetImageSize(Value ? QSize(Value->Width(), Value->Height()) : QSize());
}

void TmcCustomTreeView::SetStateImages(const TImageList *Value)
{
    if (FStateImages)
        disconnect(FStateImages, nullptr, this, nullptr);
    FStateImages = Value;
    if (Value) {
        connect(Value, &TImageList::Changed, this, [this] { SetStateImages(FStateImages); });
        connect(Value, &QObject::destroyed, this, [this] {
            // Cleared first for the same reason as in SetImages.
            FStateImages = nullptr;
            SetStateImages(nullptr);
            viewport()->update();
        });
    }
    // Without a list the state column keeps the 16-pixel size of the default one, while a
    // StateImageCount of 0 tells the control that no state index has an image.
    const TImageList *List = Value ? Value : &FDefStateImages;
    FControl.SetStateImageSize(QSize(List->Width(), List->Height()));
    FControl.StateImageCount = Value ? Value->Count() : 0;
}

void TmcCustomTreeView::SetSelected(TmcTreeNode *Node)
{
    FControl.Select(Node);
}

void TmcCustomTreeView::SetTopItem(TmcTreeNode *Node)
{
    // A node inside a collapsed branch has no row; the index is then negative and the scroll
    // position stays.
    const int Row = FControl.VisibleIndex(Node);
    if (Row >= 0) {
        FControl.SetTopIndex(Row);
        UpdateScrollBars();
    }
}

TmcTreeNode *TmcCustomTreeView::GetNodeAt(int X, int Y) const
{
    TmcTreeNode *Node = nullptr;
    const THitTests Hit = FControl.HitTest({X, Y}, &Node);
    // When none of these four bits is set the answer is null, even if HitTest filled in a node.
    return Hit & (htOnItem | htOnButton | htOnIndent | htOnRight) ? Node : nullptr;
}

THitTests TmcCustomTreeView::GetHitTestInfoAt(int X, int Y) const
{
    return FControl.HitTest({X, Y}, nullptr);
}

bool TmcCustomTreeView::IsEditing() const
{
    // An editor that exists but is hidden counts as no edit.
    return FEditor && FEditor->isVisible();
}

void TmcCustomTreeView::FullExpand()
{
    // A handler that takes a top node away ends the walk: the tree is no longer the one it started on.
    for (TmcTreeNode *Node = FItems.GetFirstNode(); Node;) {
        // Expand runs handlers. If one deletes this node or destroys the whole tree, the watch
        // turns false and the loop ends without touching either again.
        const TmcTreeControl::Watch Alive(FControl, Node);
        Node->Expand(true);
        Node = Alive ? Node->GetNextSibling() : nullptr;
    }
}

void TmcCustomTreeView::FullCollapse()
{
    for (TmcTreeNode *Node = FItems.GetFirstNode(); Node;) {
        const TmcTreeControl::Watch Alive(FControl, Node);
        Node->Collapse(true);
        // The sibling is looked up after the call, so it is the one that follows once the handlers
        // have run.
        Node = Alive ? Node->GetNextSibling() : nullptr;
    }
}

bool TmcCustomTreeView::AlphaSort()
{
    // The top nodes are the children of the hidden root, which the loop below does not visit, so
    // they need a sort of their own.
    FControl.Root()->AlphaSort();
    // Each node's children are put in order before the walk steps down into them, so the sorting
    // does not make it skip or repeat any.
    for (TmcTreeNode *Node = FItems.GetFirstNode(); Node; Node = Node->GetNext())
        if (Node->HasChildren())
            Node->AlphaSort();
    viewport()->update();
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Multi-selection

bool TmcCustomTreeView::LevelMayMultiSelect(int Level) const
{
    const int Wanted = FMultiSelectAttributes.MultiSelectLevel();
    // With -1 every level takes part, otherwise exactly one: a value of 1 admits the nodes of
    // level 1 and refuses those of levels 0 and 2.
    return Wanted == -1 || Wanted == Level;
}

bool TmcCustomTreeView::TakesPartInCheckMultiSelect(const TmcTreeNode *Node) const
{
    return FMultiSelectAttributes.Enabled() && FMultiSelectAttributes.MultiSelectCheckbox() &&
           LevelMayMultiSelect(Node->Level());
}

bool TmcCustomTreeView::ShowsCheck(const TmcTreeNode *Node) const
{
    // Either reason is enough: a check box or radio button of the node's own, or the box the
    // multi-selection lends to its level.
    return Node->CheckboxType() != 0 || TakesPartInCheckMultiSelect(Node);
}

void TmcCustomTreeView::SetNodeMultiSelected(TmcTreeNode *Node, bool Value, bool Redraw)
{
    if (!Node || !LevelMayMultiSelect(Node->Level()))
        return;
    // Done even when the node's selection already has this value, so box and selection agree
    // again. The field is written directly, past the rules of SetChecked.
    if (FMultiSelectAttributes.MultiSelectCheckbox())
        Node->FChecked = Value;
    // The flag and the list change together and only on a real change, which keeps a node in
    // FSelectedNodes at most once.
    if (Node->FMultiSelected != Value) {
        Node->FMultiSelected = Value;
        if (Value)
            FSelectedNodes.push_back(Node);
        else
            std::erase(FSelectedNodes, Node);
    }
    if (Redraw && IsNodeInClient(Node, true))
        InvalidateNode(Node);
}

// Deselects the listed nodes except Keep. Keep stays selected if it was; a node not in the list is
// not added by being named here.
void TmcCustomTreeView::ClearMultiSelection(TmcTreeNode *Keep)
{
    const std::vector<TmcTreeNode *> Nodes = std::move(FSelectedNodes);
    // A moved-from vector need not be empty, and the loop adds Keep to it again, so it is emptied
    // explicitly.
    FSelectedNodes.clear();
    for (TmcTreeNode *Node : Nodes) {
        if (Node == Keep) {
            FSelectedNodes.push_back(Node);
            continue;
        }
        Node->FMultiSelected = false;
        // Only in check-box mode is the check a mark of the selection; otherwise it belongs to the
        // node and stays.
        if (FMultiSelectAttributes.MultiSelectCheckbox())
            Node->FChecked = false;
        if (Node->IsVisible())
            InvalidateNode(Node);
    }
}

void TmcCustomTreeView::ClearMultiSelectMarks()
{
    // The flag picks the levels to clear. With boxes on and level 1 wanted, a level 0 node is
    // cleared (false against true) and a level 1 node kept; with boxes off it is the other way
    // round, as level 1 then holds the marks no longer wanted. Callers therefore store the new
    // setting first.
    const bool Checkbox = FMultiSelectAttributes.MultiSelectCheckbox();
    for (TmcTreeNode *Node = FItems.GetFirstNode(); Node; Node = Node->GetNext()) {
        // A node's own check box or radio button is no mark of the multi-selection.
        if (Node->CheckboxType() != 0 || LevelMayMultiSelect(Node->Level()) == Checkbox)
            continue;
        // Written straight to the fields; the control hears of all the changes at once through
        // StructureChanged after the loop.
        Node->FChecked = false;
        Node->FStateIndex = -1;
    }
    FControl.StructureChanged();
}

bool TmcCustomTreeView::IsNodeInClient(const TmcTreeNode *Node, bool UseTop) const
{
    const QRect Rect = FControl.ItemRect(Node);
    if (Rect.isNull())
        return false;
    // With UseTop a row cut by the lower border still counts; without it the whole row must end
    // above that border. In a viewport 100 high, a row from 90 to 105 passes the first test (90 <
    // 100) and fails the second (106 < 100). QRect's bottom is the last line inside, hence the +
    // 1.
    const int Edge = UseTop ? Rect.top() : Rect.bottom() + 1;
    return Edge < viewport()->height() && Rect.bottom() + 1 > 0;
}

// ---------------------------------------------------------------------------------------------------
// Steps and events

int TmcCustomTreeView::GetImageIndex(TmcTreeNode *Node)
{
    // The handler answers by setting the index on the node, so the index is read only after it has
    // run.
    if (OnGetImageIndex)
        OnGetImageIndex(this, Node);
    return Node->ImageIndex();
}

int TmcCustomTreeView::GetSelectedIndex(TmcTreeNode *Node)
{
    if (OnGetSelectedIndex)
        OnGetSelectedIndex(this, Node);
    return Node->SelectedIndex();
}

int TmcCustomTreeView::DoCompare(TmcTreeNode *Node1, TmcTreeNode *Node2, int Data)
{
    if (OnCompare) {
        // A handler that leaves this alone declares the two nodes equal.
        int Compare = 0;
        OnCompare(this, Node1, Node2, Data, Compare);
        return Compare;
    }
    return QString::localeAwareCompare(Node1->Text(), Node2->Text());
}

void TmcCustomTreeView::DoToggleCheckbox(TmcTreeNode *Node)
{
    if (OnToggleCheckbox)
        OnToggleCheckbox(this, Node);
}

// Does nothing here. PaintNode and the hint window pass a copy of the node's text, so an override
// can change what is shown without changing the node.
void TmcCustomTreeView::GetDisplayText(TmcTreeNode *, QString &) {}

bool TmcCustomTreeView::IsRowSelect() const
{
    return FOptions & tvoRowSelect;
}

void TmcCustomTreeView::OwnerNotify(TmcTreeNode *Node, const QVariant &Value, int Code)
{
    if (FOwnerNotify)
        FOwnerNotify(this, Node, Value, Code);
}

bool TmcCustomTreeView::CanEdit(TmcTreeNode *Node)
{
    // Starts as true, so the edit is allowed without a handler and also with one that does not
    // touch the flag; the other Can steps work alike.
    bool Allow = true;
    if (OnEditing)
        OnEditing(this, Node, Allow);
    return Allow;
}

bool TmcCustomTreeView::CanChange(TmcTreeNode *Node)
{
    bool Allow = true;
    if (OnChanging)
        OnChanging(this, Node, Allow);
    return Allow;
}

void TmcCustomTreeView::Change(TmcTreeNode *Node)
{
    if (OnChange)
        OnChange(this, Node);
}

bool TmcCustomTreeView::CanExpand(TmcTreeNode *Node)
{
    // While a label in this branch is being edited, the request only ends that edit and is itself
    // refused. Ending it may run OnEdited, which may delete Node, so nothing here uses Node
    // afterwards.
    if (TmcTreeNode *Edited = FControl.EditNode(); Edited && Edited->IsInSubtreeOf(Node)) {
        FinishLabelEdit(false);
        return false;
    }
    bool Allow = true;
    if (OnExpanding)
        OnExpanding(this, Node, Allow);
    return Allow;
}

bool TmcCustomTreeView::CanCollapse(TmcTreeNode *Node)
{
    // Same rule as in CanExpand; closing the branch would hide the label under the editor.
    if (TmcTreeNode *Edited = FControl.EditNode(); Edited && Edited->IsInSubtreeOf(Node)) {
        FinishLabelEdit(false);
        return false;
    }
    bool Allow = true;
    if (OnCollapsing)
        OnCollapsing(this, Node, Allow);
    return Allow;
}

// Reports an expansion that has already taken place; it does not open the node.
void TmcCustomTreeView::Expand(TmcTreeNode *Node)
{
    if (OnExpanded)
        OnExpanded(this, Node);
}

void TmcCustomTreeView::Collapse(TmcTreeNode *Node)
{
    if (OnCollapsed)
        OnCollapsed(this, Node);
}

void TmcCustomTreeView::InvalidateNode(const TmcTreeNode *Node)
{
    FControl.InvalidateNode(Node);
}

// The tree control's notifications.

bool TmcCustomTreeView::SelChanging(TmcTreeNode *Node)
{
    // Remembered before the selection moves, because SingleExpand later needs the node to close
    // and the control then knows only the new one.
    FSelectedBefore = FControl.Selected();
    // While the tree is being cleared, no handler is asked and the selection cannot be held back.
    return FControl.Clearing() || CanChange(Node);
}

void TmcCustomTreeView::SelChanged(TmcTreeNode *Node)
{
    if (FControl.Clearing())
        return;
    // A false answer means that the node or the whole tree is gone, so neither Node nor a member
    // may be used after it.
    if (FAutoExpand && !SingleExpand(Node))
        return;
    if (FChangeDelay < 1) {
        Change(Node);
        return;
    }
    // With a delay of 300, three selections 100 ms apart give a single Change, for the last node,
    // 300 ms after it was chosen. DeleteItem clears this pointer if the node goes first.
    FChangeNode = Node;
    FChangeTimer.start(FChangeDelay);
}

bool TmcCustomTreeView::SingleExpand(TmcTreeNode *Node)
{
    // One branch open at a time: the node selected before closes unless it holds the new one, and
    // the new one opens. Their handlers may delete either node or destroy the tree.
    const QPointer<TmcCustomTreeView> Self(this);
    const TmcTreeControl::Watch Alive(FControl, Node);
    // Taken out of the member before any handler runs, so the same node is not closed a second
    // time by a later call.
    TmcTreeNode *Before = std::exchange(FSelectedBefore, nullptr);
    // The selection moving up to a node being collapsed is no choice of that node: the user closed
    // the branch, and it stays closed.
    if (Node && Node == FControl.CollapsingTo())
        return true;
    // With A open and selected, choosing its child A1 leaves A open, while choosing its sibling B
    // closes it.
    if (Before && Before != Node && !(Node && Node->IsInSubtreeOf(Before)) && Before->Expanded())
        Before->Collapse(false);
    // Checked before anything else is used, since the collapse handlers may have destroyed the
    // tree.
    if (!Self)
        return false;
    if (Node && Alive && !Node->Expanded())
        Node->Expand(false);
    // A watch on a null node is false from the start, so clearing the selection has to be let
    // through separately.
    return Self && (!Node || Alive);
}

void TmcCustomTreeView::ChangeTimerFired()
{
    Change(FChangeNode);
}

bool TmcCustomTreeView::ItemExpanding(TmcTreeNode *Node, bool Expand)
{
    // Expand and Collapse of a node asked already and told OnExpanded or OnCollapsed.
    if (FInternalExpand)
        return true;
    return Expand ? CanExpand(Node) : CanCollapse(Node);
}

void TmcCustomTreeView::ItemExpanded(TmcTreeNode *Node, bool Expanded)
{
    if (FInternalExpand)
        return;
    if (Expanded)
        Expand(Node);
    else
        Collapse(Node);
}

bool TmcCustomTreeView::BeginLabelEdit(TmcTreeNode *Node)
{
    return CanEdit(Node);
}

void TmcCustomTreeView::EndLabelEdit(TmcTreeNode *Node, const QString *Text)
{
    // An edit ended by the tree itself (its node deleted, the tree cleared) takes the editor down too.
    if (FEditor)
        CloseLabelEditor();
    if (!Text)
        return;
    // A copy the handler may change: what it leaves here becomes the node's text, and without a
    // handler the typed text is taken as it is.
    QString S = *Text;
    // The handler may delete the node (say, one renamed to nothing), clear or destroy the tree.
    const TmcTreeControl::Watch Alive(FControl, Node);
    if (OnEdited)
        OnEdited(this, Node, S);
    if (Alive)
        Node->SetText(S);
}

void TmcCustomTreeView::DeleteItem(TmcTreeNode *Node)
{
    // Deleting any node drops a delayed Change that is still waiting, not only one meant for this
    // node.
    FChangeTimer.stop();
    // The node is out of the tree already; the handler may still clear or destroy the tree.
    const QPointer<TmcCustomTreeView> Self(this);
    if (OnDeletion)
        OnDeletion(this, Node);
    if (!Self)
        return;
    OwnerNotify(Node, QVariant(), 1);
    // Forgotten only after the handlers have run, as they may still look at the selection.
    std::erase(FSelectedNodes, Node);
    // The members that may point to a node. A new member of that kind belongs in this list, or it
    // would keep pointing to a freed node.
    for (TmcTreeNode **Held : {&FLastSelected, &FHintNode, &FChangeNode, &FButtonNode, &FRClickNode,
                               &FPrevSelected, &FSelectedBefore})
        if (*Held == Node)
            *Held = nullptr;
    if (FHintWindow && FHintWindow->Node() == Node)
        HideHint();
}

void TmcCustomTreeView::InvalidateRect(const QRect &Rect)
{
    viewport()->update(Rect);
}

void TmcCustomTreeView::LayoutChanged()
{
    // Many nodes may change at once; the scroll bars follow once the changes are done.
    if (FLayoutPending)
        return;
    FLayoutPending = true;
    // Queued, so a thousand insertions in one go lead to one update. Since this object is the
    // context, Qt drops the call if the tree is destroyed before it runs.
    QMetaObject::invokeMethod(
        this, [this] { UpdateScrollBars(); }, Qt::QueuedConnection);
}

void TmcCustomTreeView::UpdateScrollBars()
{
    // Reset first, so that a change reported from here on can queue another update.
    FLayoutPending = false;
    const int Rows = int(FControl.VisibleNodes().size());
    const int Page = FControl.PageRows();
    QScrollBar *V = verticalScrollBar();
    // The vertical bar counts rows: 100 rows on a page of 10 give 0 to 90. The range comes before
    // the value, because a scroll bar forces its value into the range in force.
    V->setRange(0, std::max(0, Rows - Page));
    V->setPageStep(Page);
    V->setValue(FControl.TopIndex());
    QScrollBar *H = horizontalScrollBar();
    // The horizontal bar counts pixels: a content 300 wide in a viewport of 200 gives 0 to 100.
    H->setRange(0, std::max(0, FControl.ContentWidth() - viewport()->width()));
    H->setPageStep(viewport()->width());
    H->setSingleStep(FControl.Indent());
    H->setValue(FControl.XOffset());
}

void TmcCustomTreeView::resizeEvent(QResizeEvent *Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    FControl.SetClientSize(viewport()->size());
    UpdateScrollBars();
}

void TmcCustomTreeView::scrollContentsBy(int, int)
{
    // The distances passed in are ignored; the bars hold the absolute position, in rows here and
    // in pixels for the offset.
    FControl.SetTopIndex(verticalScrollBar()->value());
    FControl.SetXOffset(horizontalScrollBar()->value());
    // The hint lies over its row and would stay behind when the row moves.
    HideHint();
    viewport()->update();
}

// ---------------------------------------------------------------------------------------------------
// Painting

TmcItemStates TmcCustomTreeView::ItemState(const TmcTreeNode *Node) const
{
    TmcItemStates State = 0;
    // A drop target counts as selected here even if it is not; PaintNode sorts out which of the
    // two is highlighted.
    if (Node == FControl.Selected() || Node == FControl.DropHilite())
        State |= cdisSelected;
    if (Node == FControl.Selected() && hasFocus())
        State |= cdisFocus;
    if ((FOptions & tvoHotTrack) && Node == FControl.HotItem())
        State |= cdisHot;
    if (Node->Checked())
        State |= cdisChecked;
    return State;
}

void TmcCustomTreeView::BeginPainting()
{
    // A state list of a single image is no set of states: the tree draws with its own 16-pixel
    // column instead. The list itself is the owner's and may be shared, so it is let go, not emptied.
    if (FStateImages && FStateImages->Count() == 1)
        SetStateImages(nullptr);
    FCanvas->Painter().fillRect(viewport()->rect(), FColor);
}

// An empty step that runs while FCanvas is still set, so an override can draw over the finished
// rows.
void TmcCustomTreeView::EndPainting() {}

void TmcCustomTreeView::paintEvent(QPaintEvent *)
{
    // Every row is drawn into one picture of the client's size, which is then put on the screen
    // at once, so the tree does not flicker while it is drawn.
    QPixmap Bitmap(viewport()->size());
    QPainter Painter(&Bitmap);
    const TmcTreeControl::Freeze Frozen(FControl); // the painting handlers see the rows being painted
    TmcCanvas Canvas(Painter);
    FCanvas = &Canvas;
    BeginPainting();
    FPaintedCount = 0;
    const QPalette Palette = palette();
    // Refers to the control's own list and not to a copy, so the rows must stay as they are until
    // the loop ends.
    const auto &Rows = FControl.VisibleNodes();
    // One row beyond the page, for a row cut by the lower edge: with top row 20 and a page of 10,
    // rows 20 to 30 are drawn if there are that many.
    const int Last = std::min<int>(Rows.size(), FControl.TopIndex() + FControl.PageRows() + 1);
    auto PaintOne = [&](TmcTreeNode *Node, TmcItemStates State) {
        // These values are what PrePaintNode finds; PaintNode sets font and colours afresh.
        Canvas.Font = font();
        Canvas.FontColor = Palette.color(QPalette::Text);
        Canvas.BrushColor = FColor;
        if (State & cdisSelected) {
            Canvas.FontColor = Palette.color(QPalette::HighlightedText);
            Canvas.BrushColor = Palette.color(QPalette::Highlight);
        }
        PrePaintNode(Node);
        PaintNode(Node, Node->DisplayRect(true), State);
        PostPaintNode(Node);
        ++FPaintedCount;
    };
    for (int Row = FControl.TopIndex(); Row < Last; ++Row)
        PaintOne(Rows[Row], ItemState(Rows[Row]));
    if (FPaintedCount == 0 && !Rows.empty() && FControl.TopIndex() == 0)
        PaintOne(Rows.front(), cdisSelected | (hasFocus() ? cdisFocus : 0));
    EndPainting();
    // The painter must let go of the picture before it is drawn on the screen. FCanvas is cleared
    // next because the canvas lives only in this call.
    Painter.end();
    FCanvas = nullptr;
    QPainter(viewport()).drawPixmap(0, 0, Bitmap);
    // Rows are measured when shown: a page that brings a wider row (scrolled to, or made visible by
    // the selection) widens the horizontal range.
    if (std::max(0, FControl.ContentWidth() - viewport()->width()) != horizontalScrollBar()->maximum())
        LayoutChanged();
}

void TmcCustomTreeView::PaintLines(TmcTreeNode *Node, QRect Row)
{
    if (!(FOptions & tvoShowLines))
        return;
    QPainter &P = FCanvas->Painter();
    const int H = Row.height();
    // The same offset as in PaintButton, 1 + 6 = 7 in a 16-pixel row, so the lines run through the
    // centre of the button.
    const int Offset = 1 + std::min(H / 4 + 2, 6);
    const int Centre = RowCentre(Row);
    const bool Root = FOptions & tvoShowRoot;
    // Without tvoShowRoot the top level has no button cell, and so no lines of its own.
    auto HasCell = [&](const TmcTreeNode *N) { return N->Level() + (Root ? 1 : 0) >= 1; };
    if (HasCell(Node)) {
        const int X = FControl.ButtonCellLeft(Node) + Offset;
        const bool VeryFirst = Node == FItems.GetFirstNode();
        // The line starts at the centre for the very first node, which has nothing above it, and
        // stops at the centre for a last sibling, which forms the corner of the branch.
        const int Top = VeryFirst ? Centre : Row.top();
        const int Bottom = Node->GetNextSibling() ? Row.bottom() + 1 : Centre;
        if (Bottom > Top)
            DrawDottedLine(P, {X, Top}, {X, Bottom}, FLineColor);
        if (Root || Node->Parent())
            DrawDottedLine(P, {X, Centre}, {FControl.StateLeft(Node), Centre}, FLineColor);
    }
    // An ancestor with a later sibling has its line carried through this row, or the line down to
    // that sibling would be broken here.
    for (const TmcTreeNode *A = Node->Parent(); A; A = A->Parent())
        if (HasCell(A) && A->GetNextSibling()) {
            const int X = FControl.ButtonCellLeft(A) + Offset;
            DrawDottedLine(P, {X, Row.top()}, {X, Row.bottom() + 1}, FLineColor);
        }
}

void TmcCustomTreeView::PaintButton(TmcTreeNode *Node, QRect Row)
{
    // Goes by the HasChildren flag and not by the child count, so a node can show a button before
    // its children have been added.
    if (!(FOptions & tvoShowButtons) || !Node->HasChildren() ||
        Node->Level() + (FOptions & tvoShowRoot ? 1 : 0) < 1)
        return;
    QPainter &P = FCanvas->Painter();
    const int H = Row.height();
    const int Half = ButtonHalf(H);
    const int X = FControl.ButtonCellLeft(Node) + 1 + std::min(H / 4 + 2, 6);
    const int Y = RowCentre(Row);
    const QRect Box(X - Half, Y - Half, 2 * Half + 1, 2 * Half + 1);
    const bool Held = Node == FButtonNode && FButtonPressed;
    const QPalette Palette = palette();
    if (FOptions & tvoExpandButtons3D) {
        P.fillRect(Box, Palette.color(QPalette::Button));
        DrawFrameControl(P, Box, TmcFrameKind::Push, {.Pushed = Held}, this);
        if (FColor == QColor(Qt::white)) {
            P.setPen(Palette.color(QPalette::Button));
            P.drawLine(Box.left() - 1, Box.top() - 1, Box.left() - 1, Box.bottom());
            P.drawLine(Box.left() - 1, Box.top() - 1, Box.right(), Box.top() - 1);
        }
    } else {
        P.fillRect(Box, Qt::white);
        P.setPen(Palette.color(QPalette::Dark));
        // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and
        // height, hence the smaller one.
        P.drawRect(Box.adjusted(0, 0, -1, -1));
    }
    // The sign moves one pixel right and down while the button is held.
    const int Shift = Held ? 1 : 0;
    // With Half at 4 the inset is 2, so each stroke runs from 2 before the centre to 2 after it.
    const int Inset = Half / 2;
    P.setPen(Qt::black);
    P.drawLine(X - Half + Inset + Shift, Y + Shift, X + Half - Inset + Shift, Y + Shift);
    if (!Node->Expanded())
        P.drawLine(X + Shift, Y - Half + Inset + Shift, X + Shift, Y + Half - Inset + Shift);
}

void TmcCustomTreeView::PaintImages(TmcTreeNode *Node, QRect Row, TmcItemStates State)
{
    QPainter &P = FCanvas->Painter();
    const int H = Row.height();
    if (ShowsCheck(Node)) {
        const int S = CheckHalf(H);
        const QRect Box(FControl.StateLeft(Node) + 1, RowCentre(Row) - S, 2 * S + 1, 2 * S + 1);
        TmcFrameState Face{.Checked = Node->Checked(),
                           .Inactive = Node->Grayed(),
                           .Flat = bool(FOptions & tvoFlatCheckBoxes)};
        // Type 2 is drawn as a radio button. Any other value gives a check box, including 0 for a
        // node whose box comes from the multi-selection.
        DrawFrameControl(P, Box, Node->CheckboxType() == 2 ? TmcFrameKind::Radio : TmcFrameKind::Check, Face,
                         this);
    } else if (FStateImages && Node->StateIndex() > 0 && Node->StateIndex() < FStateImages->Count()) {
        // Reached from index 1 upwards: 0 draws nothing, just as -1 does, and a check box takes
        // the place of a state image.
        DrawImageListImage(FStateImages, P, FControl.StateLeft(Node),
                           Row.top() + (H - FStateImages->Height()) / 2, Node->StateIndex(),
                           TDrawingStyle::dsTransparent, true, palette());
    }
    if (!FImages)
        return;
    int Index = GetImageIndex(Node);
    // An index outside the list ends the step, so neither the selected image nor the overlay
    // appears then.
    if (Index < 0 || Index >= FImages->Count())
        return;
    if (State & cdisSelected) {
        const int Selected = GetSelectedIndex(Node);
        // A selected index outside the list leaves the ordinary image in use.
        if (Selected >= 0 && Selected < FImages->Count())
            Index = Selected;
    }
    // While there is a drop target, it alone is highlighted and the selected node is not.
    const bool Highlighted = Node == FControl.DropHilite() || (Node->Selected() && !FControl.DropHilite());
    // With row select the coloured row already marks the node, so only a cut node's image is still
    // blended.
    const bool Blend = Node->Cut() || (Highlighted && !IsRowSelect());
    // A cut node's image is blended with white, a selected one with the list's or the highlight colour.
    QPalette Palette = palette();
    if (Node->Cut())
        Palette.setColor(QPalette::Highlight, Qt::white);
    const int X = FControl.ImageLeft(Node), Y = Row.top() + (H - FImages->Height()) / 2;
    DrawImageListImage(FImages, P, X, Y, Index,
                       Blend ? TDrawingStyle::dsSelected : TDrawingStyle::dsTransparent, true, Palette);
    if (Node->OverlayIndex() >= 0)
        DrawImageListImage(FImages, P, X, Y, Node->OverlayIndex(), TDrawingStyle::dsTransparent, true,
                           Palette);
}

void TmcCustomTreeView::DoCalcNodeAttributes(TmcTreeNode *Node, TmcItemStates State)
{
    if (OnCalcNodeAttributes)
        OnCalcNodeAttributes(this, Node, State);
}

void TmcCustomTreeView::DoDrawText(TmcTreeNode *Node, QRect Rect, TmcItemStates State, bool &DefaultDrawing)
{
    if (OnDrawText)
        OnDrawText(this, Node, Rect, State, DefaultDrawing);
}

// The order of drawing matters: with row select the background reaches under the images, so it has
// to be filled before them, and the label comes last.
void TmcCustomTreeView::PaintNode(TmcTreeNode *Node, QRect Rect, TmcItemStates State)
{
    TmcCanvas &C = *FCanvas;
    QPainter &P = C.Painter();
    const QRect Row = FControl.ItemRect(Node);
    PaintLines(Node, Row);
    PaintButton(Node, Row);
    // The painting itself stores this mark; SetEnabled and ClearMultiSelectMarks take it away
    // again.
    if (TakesPartInCheckMultiSelect(Node))
        Node->FStateIndex = 1;

    const QPalette Palette = palette();
    const bool Multi = FMultiSelectAttributes.Enabled();
    const bool Focused = hasFocus();
    C.Font = font();
    C.FontColor = Palette.color(QPalette::Text);
    C.BrushColor = FColor;
    // Stays in force for the selected node while another one is the drop target; the branches
    // below replace it in the other cases, unless the selection is to be hidden.
    if ((State & cdisSelected) && !(FOptions & tvoHideSelection))
        C.BrushColor = Palette.color(QPalette::Button);
    if (!Multi) {
        const bool Selected =
            (Node->Selected() && (!FControl.DropHilite() || Node->DropTarget())) || Node->DropTarget();
        if (Selected && Focused) {
            C.BrushColor = Palette.color(QPalette::Highlight);
            C.FontColor = Palette.color(QPalette::HighlightedText);
        } else if (Selected && !(FOptions & tvoHideSelection)) {
            // An inactive colour equal to the background would make the selection invisible, so
            // grey stands in for it.
            C.BrushColor = FInactiveFocusColor == FColor ? QColor(Qt::gray) : FInactiveFocusColor;
        }
    } else if (Node->MultiSelected()) {
        // A multi-selected node keeps the highlight whether or not the tree has the focus.
        C.BrushColor = Palette.color(QPalette::Highlight);
        C.FontColor = Palette.color(QPalette::HighlightedText);
    } else {
        C.BrushColor = FColor;
    }
    const bool Url = (FOptions & tvoAutoURL) && !Node->StringData().isEmpty();
    if ((State & cdisHot) || Url) {
        C.Font.setUnderline(true);
        // Blue is held back on the focused selection, where the text keeps its highlight colour.
        if (!((State & cdisSelected) && Focused))
            C.FontColor = Qt::blue;
    }
    // Called after the defaults are set, so the handler can override font and colours; the drawing
    // below takes them from the canvas.
    DoCalcNodeAttributes(Node, State);
    // The rectangle was measured in the control's font. A bold or italic label needs another
    // width, so it is measured again, with the usual 4 pixels added.
    if (C.Font.bold() || C.Font.italic())
        Rect.setWidth(C.TextWidth(Node->Text()) + 4);

    QRect Back = Rect;
    if (IsRowSelect()) {
        // In a viewport 200 wide the right edge becomes 195, which leaves four columns free.
        Back.setRight(viewport()->width() - 4 - 1);
        const bool HasImage = FImages && Node->ImageIndex() >= 0 && Node->ImageIndex() < FImages->Count();
        const bool HasState = FControl.ShowsStateColumn(Node);
        if (HasImage)
            Back.setLeft(Back.left() - FImages->Width());
        if (HasState)
            Back.setLeft(Back.left() - FControl.StateWidth());
        // One gap of 4 however many columns there are: a 16-pixel image and a 16-pixel state
        // column move the left edge by 36.
        if (HasImage || HasState)
            Back.setLeft(Back.left() - 4);
        if (!Multi)
            Back.setBottom(Back.bottom() + 1);
    }
    // The editor shows the label of this node, so neither background nor text is drawn beneath it.
    const bool EditingThis = IsEditing() && FControl.EditNode() == Node && Node->Selected();
    // An invalid colour set by a handler leaves the background unpainted. In multi-selection a
    // node that is not selected gets no fill, whatever its colour.
    if (!EditingThis && C.BrushColor.isValid() && !(Multi && !Node->MultiSelected())) {
        if (State & cdisFocus) {
            P.fillRect(Back, C.BrushColor);
            P.setPen(FColor);
            P.drawRect(Back.adjusted(0, 0, -1, -1));
        } else {
            P.fillRect(Back.adjusted(0, 0, 0, -1), C.BrushColor);
        }
    }
    PaintImages(Node, Row, State);

    // A text 50 wide has a label of 54, and after the margins 51 remain, so it fits without being
    // shortened.
    const QRect TextArea = Rect.adjusted(2, 1, -1, -1);
    if (!EditingThis) {
        bool DefaultDrawing = true;
        // A handler that clears the flag has drawn the text itself; the focus frame below is drawn
        // all the same.
        DoDrawText(Node, TextArea, State, DefaultDrawing);
        if (DefaultDrawing) {
            QString Text = Node->Text();
            GetDisplayText(Node, Text);
            P.setFont(C.Font);
            P.setPen(C.FontColor);
            // GetDisplayText may return a longer text than the one the label was measured for; it
            // is then cut with an ellipsis.
            const QString Shown = QFontMetrics(C.Font).elidedText(Text, Qt::ElideRight, TextArea.width());
            P.drawText(TextArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Shown);
        }
        // With row select the frame is left out, unless multi-selection is on, where it shows
        // which node has the focus among those highlighted.
        if ((State & cdisFocus) && Focused && (!IsRowSelect() || Multi)) {
            QStyleOptionFocusRect Option;
            Option.initFrom(this);
            Option.rect = Back;
            Option.backgroundColor = C.BrushColor;
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &Option, &P, this);
        }
    }
}
