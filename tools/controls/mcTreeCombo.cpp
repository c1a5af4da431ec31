#include "tools/controls/mcTreeCombo.h"

#include "tools/controls/mcCanvas.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

// ---- TmcTreeComboTreeNode

TmcTreeComboTreeNode::TmcTreeComboTreeNode(TmcTreeNodes *Owner) : TmcTreeNode(Owner)
{
    SetSelectedIndex(-1);
}

namespace {

QStringList BooleanNames()
{
    QStringList Names;
    GetBooleanPropNames(TmcTreeComboNodeProps::staticMetaObject, Names);
    return Names;
}

} // namespace

int TmcTreeComboTreeNode::GetDataSize() const
{
    return kRecordSize + int(BooleanNames().size()) + 4;
}

QByteArray TmcTreeComboTreeNode::WriteTrailing() const
{
    const QStringList Names = BooleanNames();
    QByteArray Bytes;
    QDataStream Out(&Bytes, QIODevice::WriteOnly);
    Out.setByteOrder(QDataStream::LittleEndian);
    Out << qint32(Names.size());
    for (const QString &Name : Names)
        Out << quint8(GetOrdPropByName(TmcTreeComboNodeProps::staticMetaObject, &FProps, Name.toLatin1().constData()));
    return Bytes;
}

void TmcTreeComboTreeNode::ReadTrailing(const QByteArray &Bytes)
{
    if (Bytes.size() < 4)
        return;
    QDataStream In(Bytes);
    In.setByteOrder(QDataStream::LittleEndian);
    qint32 Count = 0;
    In >> Count;
    const QStringList Names = BooleanNames();
    // A block written by a class with other properties gives what it has, no more.
    const int Usable = std::min<qint64>({qint64(Count), qint64(Bytes.size()) - 4, qint64(Names.size())});
    for (int I = 0; I < Usable; ++I)
        SetOrdPropByName(TmcTreeComboNodeProps::staticMetaObject, &FProps, Names[I].toLatin1().constData(), quint8(Bytes[4 + I]));
}

// ---- TmcPopupPanel

TmcPopupPanel::TmcPopupPanel(QWidget *Parent) : QWidget(Parent)
{
    resize(width(), 100);
    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(1, 1, 1, 1);
    Layout->setSpacing(0);
}

void TmcPopupPanel::paintEvent(QPaintEvent *)
{
    // The one-pixel border of the drop-down window, in the window-frame colour, around the tree.
    QPainter P(this);
    P.setPen(palette().color(QPalette::WindowText));
    P.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- TmcPopupTreeView

TmcPopupTreeView::TmcPopupTreeView(TmcCustomTreeCombo *Combo, QWidget *Parent)
    : TmcTreeView(Parent), FCombo(Combo)
{
    Items()->CreateNode = [](TmcTreeNodes *Owner) { return std::make_unique<TmcTreeComboTreeNode>(Owner); };
    SetOptions(tvoHideSelection | tvoShowButtons | tvoShowLines | tvoShowRoot | tvoToolTips);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    FScrollTimer.setInterval(50);
    connect(&FScrollTimer, &QTimer::timeout, this, &TmcPopupTreeView::ScrollTick);
}

void TmcPopupTreeView::ResetMouseState()
{
    FLastMousePos = QPoint(-1, -1);
    FPressStarted = false;
    FReleaseAllowed = true;
}

void TmcPopupTreeView::StopScrollTimer()
{
    FScrollTimer.stop();
    FScrollDirection = 0;
}

void TmcPopupTreeView::StartScrollTimer()
{
    if (!FScrollTimer.isActive())
        FScrollTimer.start();
}

int TmcPopupTreeView::ScrollDirection(const QPoint &Pos) const
{
    const int Margin = FCombo->height();
    if (Pos.y() < -Margin)
        return -1;
    if (Pos.y() > viewport()->height() + Margin)
        return 1;
    return 0;
}

void TmcPopupTreeView::ScrollTick()
{
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        // The button went up beyond the list: what the scrolling reached is the choice.
        TmcTreeNode *Node = Selected();
        StopScrollTimer();
        if (Node && FCombo->IsSelectable(Node))
            FCombo->FSelectedNode = Node;
        FCombo->CloseUp(true);
        return;
    }
    if (Selected() && FScrollDirection)
        FCombo->NavigateTree(Selected(), FScrollDirection < 0 ? Qt::Key_Up : Qt::Key_Down);
}

void TmcPopupTreeView::SelChanged(TmcTreeNode *Node)
{
    // OnChange may delete the node or take the combo away.
    const TmcTreeControl::Watch Alive(*Control(), Node);
    const QPointer<TmcPopupTreeView> Self(this);
    TmcTreeView::SelChanged(Node);
    if (Self && FTextFollowsSelection && Node && Alive) {
        FCombo->FSelectedNode = Node;
        FCombo->setText(Node->Text());
    }
}

void TmcPopupTreeView::DoCalcNodeAttributes(TmcTreeNode *Node, TmcItemStates State)
{
    // The popup never has the focus, yet its selection is what the user is choosing.
    if (Node->Selected() && Canvas()) {
        Canvas()->BrushColor = palette().color(QPalette::Highlight);
        Canvas()->FontColor = palette().color(QPalette::HighlightedText);
    }
    TmcTreeView::DoCalcNodeAttributes(Node, State);
}

void TmcPopupTreeView::mousePressEvent(QMouseEvent *Event)
{
    Event->accept();
    if (Event->button() != Qt::LeftButton)
        return;
    FPressStarted = true;
    // A press outside cancels, and a close-up handler may take the combo and this tree with it.
    const QPointer<TmcPopupTreeView> Self(this);
    FCombo->CheckCancelMode(Event->globalPosition().toPoint());
    if (!Self || !FCombo->IsDroppedDown())
        return;
    const QPoint Pos = Event->position().toPoint();
    FReleaseAllowed = viewport()->rect().contains(Pos);
    TmcTreeNode *Node = nullptr;
    if ((Control()->HitTest(Pos, &Node) & htOnButton) && Node) {
        FReleaseAllowed = false;
        if (Node->Expanded())
            Node->Collapse(false);
        else
            Node->Expand(false);
    }
}

void TmcPopupTreeView::mouseDoubleClickEvent(QMouseEvent *Event)
{
    Event->accept();
}

void TmcPopupTreeView::mouseMoveEvent(QMouseEvent *Event)
{
    // The move and selection handlers may take the combo, and this tree, away.
    const QPointer<TmcPopupTreeView> Self(this);
    TmcTreeView::mouseMoveEvent(Event);
    if (!Self)
        return;
    const QPoint Pos = Event->position().toPoint();
    if (FCombo->IsReadOnly()) {
        FLastMousePos = Pos;
        return;
    }
    // The first move after opening is where the popup appeared under the pointer, not a choice.
    if (Pos != FLastMousePos && FLastMousePos != QPoint(-1, -1)) {
        TmcTreeNode *Node = GetNodeAt(Pos.x(), Pos.y());
        if (Node && Node != Selected() && FCombo->IsSelectable(Node))
            SetSelected(Node);
        if (!Self)
            return;
        FScrollDirection = (Event->buttons() & Qt::LeftButton) ? ScrollDirection(Pos) : 0;
        if (FScrollDirection == 0) {
            StopScrollTimer();
        } else if (!FScrollTimer.isActive()) {
            if (Selected())
                FCombo->NavigateTree(Selected(), FScrollDirection < 0 ? Qt::Key_Up : Qt::Key_Down);
            StartScrollTimer();
        }
    }
    FLastMousePos = Pos;
}

void TmcPopupTreeView::mouseReleaseEvent(QMouseEvent *Event)
{
    Event->accept();
    if (Event->button() != Qt::LeftButton)
        return;
    if (FScrollTimer.isActive()) {
        // The next tick sees the button up and accepts where the scrolling got to.
        FReleaseAllowed = true;
        return;
    }
    const QPoint Pos = Event->position().toPoint();
    const bool Inside = viewport()->rect().contains(Pos);
    TmcTreeNode *Node = nullptr;
    const THitTests Hit = Control()->HitTest(Pos, &Node);
    if (FReleaseAllowed && (FPressStarted || Inside) && !(Hit & htOnButton) && Node && Inside &&
        FCombo->IsSelectable(Node)) {
        // A click without a move in between still chooses the node under the pointer.
        if (Node != Selected())
            SetSelected(Node);
        FCombo->FSelectedNode = Selected();
        const QPointer<TmcPopupTreeView> Self(this);
        FCombo->CloseUp(Inside);
        if (!Self)
            return; // a close-up handler took the combo, and this tree, away
    }
    StopScrollTimer();
    FReleaseAllowed = true;
}

// ---- TmcCustomTreeCombo

namespace {

TmcPopupTreeView *MakePlainPopupTree(TmcCustomTreeCombo *Combo, QWidget *Panel)
{
    return new TmcPopupTreeView(Combo, Panel);
}

int PageRows(const TmcPopupTreeView *Tree)
{
    return std::max(1, Tree->viewport()->height() / std::max(1, Tree->GetItemHeight()));
}

TmcTreeNode *LastVisible(TmcTreeNode *Node)
{
    while (Node && Node->GetNextVisible())
        Node = Node->GetNextVisible();
    return Node;
}

TmcTreeNode *LastDepthFirst(TmcTreeNode *Node)
{
    while (Node && Node->GetNext())
        Node = Node->GetNext();
    return Node;
}

} // namespace

TmcCustomTreeCombo::TmcCustomTreeCombo(QWidget *Parent) : TmcCustomTreeCombo(Parent, &MakePlainPopupTree) {}

TmcCustomTreeCombo::TmcCustomTreeCombo(QWidget *Parent, TPopupTreeMaker CreatePopupTree)
    : TmcCustomCombo(Parent), FPopupPanel(new TmcPopupPanel(this))
{
    PrepareDropDownContainer(*FPopupPanel);
    FTreeView = CreatePopupTree(this, FPopupPanel);
    FPopupPanel->layout()->addWidget(FTreeView);
    FTreeView->SetOwnerNotify([this](TmcCustomTreeView *, TmcTreeNode *Node, const QVariant &Value, int Code) {
        if (!FDestroying)
            NodeNotify(Node, Value, Code);
    });
    SetButtonStyle(1);
}

TmcCustomTreeCombo::~TmcCustomTreeCombo()
{
    FDestroying = true;
    FTreeView->SetOwnerNotify(nullptr);
}

bool TmcCustomTreeCombo::Sorted() const
{
    return FTreeView->SortType() == TmcSortType::mcstText;
}

void TmcCustomTreeCombo::SetSorted(bool Value)
{
    FTreeView->SetSortType(Value ? TmcSortType::mcstText : TmcSortType::mcstNone);
}

void TmcCustomTreeCombo::SetImages(const TImageList *Value)
{
    if (const TImageList *Old = FTreeView->Images())
        disconnect(Old, &QObject::destroyed, this, nullptr);
    FTreeView->SetImages(Value);
    // The tree lets a freed list go first (it connected first); the image area then closes up.
    if (Value)
        connect(Value, &QObject::destroyed, this, [this] {
            SetEditRect();
            update();
        });
    SetEditRect();
    update();
}

int TmcCustomTreeCombo::NodeImageIndex(const QString &Text) const
{
    const auto It = FNodeImages.constFind(Text.toCaseFolded());
    return It == FNodeImages.cend() ? -1 : It->front().Image;
}

bool TmcCustomTreeCombo::IsDroppedDown() const
{
    return FPopupPanel->isVisible();
}

QWidget *TmcCustomTreeCombo::GetDropDownControl()
{
    // The mouse goes to the tree's viewport; the watch hands it what happens outside.
    return FTreeView->viewport();
}

QWidget *TmcCustomTreeCombo::GetDropDownContainer()
{
    return FPopupPanel;
}

int TmcCustomTreeCombo::GetItemCount()
{
    return Items()->Count();
}

QPoint TmcCustomTreeCombo::GetItemSize()
{
    TmcTreeNode *First = Items()->GetFirstNode();
    if (!First)
        return {0, 0};
    const int Height = FTreeView->GetItemHeight();
    if (FDropDownWidth)
        return {FDropDownWidth, Height};
    const TmcTreeControl *C = FTreeView->Control();
    const int Image = FTreeView->Images() ? FTreeView->Images()->Width() + 2 : 0;
    int Width = 0;
    for (TmcTreeNode *Node = First; Node; Node = Node->GetNextVisible()) {
        const int Left = C->ImageLeft(Node) + C->XOffset() + Image;
        Width = std::max(Width, C->TextWidth(Node) + Left + 6);
    }
    return {Width, Height};
}

int TmcCustomTreeCombo::GetLeftIndent()
{
    return 1 + (FTreeView && FTreeView->Images() ? FTreeView->Images()->Width() + 2 : 0);
}

void TmcCustomTreeCombo::ShowEditCaret()
{
    // A list's text is always a node's: typing reaches it only through KeyPress, never the edit's own
    // editing (Delete, paste), so the edit stays read-only in list style even while dropped down.
    if (GetStyle() == TmcComboStyle::csDropDownList)
        TmcCustomCombo::HideEditCaret();
    else
        TmcCustomCombo::ShowEditCaret();
}

bool TmcCustomTreeCombo::IsEditable()
{
    return !(GetStyle() == TmcComboStyle::csDropDownList && !IsDroppedDown() && !FShowMatchText);
}

QRect TmcCustomTreeCombo::CalcEditRect()
{
    QRect Rect = TmcCustomCombo::CalcEditRect();
    if (Rect.width() < 10)
        Rect.setWidth(10);
    return Rect;
}

void TmcCustomTreeCombo::CheckCancelMode(const QPoint &Global)
{
    TmcCustomCombo::CheckCancelMode(Global);
}

bool TmcCustomTreeCombo::IsSelectable(TmcTreeNode *Node)
{
    if (!Node)
        return false;
    auto *ComboNode = dynamic_cast<TmcTreeComboTreeNode *>(Node);
    bool Selectable = !ComboNode || ComboNode->Selectable();
    if ((FTreeComboOptions & tcoLeavesSelectable) && Node->HasChildren())
        Selectable = false;
    if (OnCheckSelectable) {
        // Asked while the nodes are walked: the handler answers, it does not delete or clear.
        const TmcTreeControl::Freeze Frozen(*FTreeView->Control());
        OnCheckSelectable(this, Node, Selectable);
    }
    return Selectable;
}

TmcTreeNode *TmcCustomTreeCombo::GetFirstNode()
{
    return Items()->GetFirstNode();
}

void TmcCustomTreeCombo::SelectNodeByText(const QString &Text)
{
    if (TmcTreeNode *Selected = FTreeView->Selected(); Selected && Selected->Text() == Text)
        return;
    if (!FNodeImages.contains(text().toCaseFolded())) {
        FTreeView->SetSelected(nullptr);
        return;
    }
    FTreeView->SetSelected(FTreeView->FindNode(Text.toUpper(), false));
    update();
}

void TmcCustomTreeCombo::StartSelectionChange()
{
    FTreeView->SetTextFollowsSelection(true);
}

void TmcCustomTreeCombo::DoSelectionChange()
{
    // The handler may destroy the combo, its tree with it.
    const QPointer<TmcPopupTreeView> Tree(FTreeView);
    emit SelectionChange();
    if (Tree)
        Tree->SetTextFollowsSelection(false);
}

void TmcCustomTreeCombo::NodeNotify(TmcTreeNode *Node, const QVariant &Value, int Code)
{
    // Looked up by name, not searched: a tree of many thousand nodes is filled and cleared at once.
    const QString Key = Node->Text().toCaseFolded();
    const int Image = Node->ImageIndex();
    const auto Named = FNodeImages.find(Key);
    std::vector<TNodeImage>::iterator Entry;
    // The node's own entry, searched from the newest: equally named nodes go in the reverse of the
    // order they were made (a clear deletes from the last), so their entries leave from the back
    // without shifting the rest.
    const auto FindOwn = [&] {
        const auto R = std::find_if(Named->rbegin(), Named->rend(),
                                    [Node](const TNodeImage &E) { return E.Node == Node; });
        return R == Named->rend() ? Named->end() : std::prev(R.base());
    };
    const bool Found = Named != FNodeImages.end() && (Entry = FindOwn()) != Named->end();
    const auto Take = [&] {
        const TNodeImage Taken = *Entry;
        Named->erase(Entry);
        if (Named->empty())
            FNodeImages.erase(Named);
        return Taken;
    };
    switch (Code) {
    case 0:
        FNodeImages[Key].push_back({FNodeImageOrder++, Image, Node});
        break;
    case 1:
        if (Found)
            Take();
        // A node going away is no longer a choice to return to.
        if (Node == FOriginalNode)
            FOriginalNode = nullptr;
        if (Node == FSelectedNode)
            FSelectedNode = nullptr;
        break;
    case 2:
        if (Found && !Value.toString().isEmpty()) {
            const TNodeImage Moved = Take();
            std::vector<TNodeImage> &List = FNodeImages[Value.toString().toCaseFolded()];
            List.insert(std::upper_bound(List.begin(), List.end(), Moved,
                                         [](const TNodeImage &A, const TNodeImage &B) { return A.Order < B.Order; }),
                        Moved);
        }
        break;
    case 3:
        if (Found)
            Entry->Image = Value.toInt();
        break;
    default:
        break;
    }
}

TmcTreeNode *TmcCustomTreeCombo::NextDepthFirst(TmcTreeNode *Node)
{
    TmcTreeNode *Next = Node->GetNext();
    return Next ? Next : GetFirstNode();
}

bool TmcCustomTreeCombo::NavigateTree(TmcTreeNode *Start, int Key)
{
    TmcPopupTreeView *Tree = FTreeView;
    const bool Dropped = IsDroppedDown();
    const bool Upwards = Key == Qt::Key_PageUp || Key == Qt::Key_End || Key == Qt::Key_Up;
    auto Prev = [Dropped](TmcTreeNode *N) { return Dropped ? N->GetPrevVisible() : N->GetPrev(); };
    auto Next = [Dropped](TmcTreeNode *N) { return Dropped ? N->GetNextVisible() : N->GetNext(); };
    TmcTreeNode *Candidate = nullptr;
    bool Search = Upwards;
    if (!Start) {
        Start = Items()->GetFirstNode();
        if (!Start)
            return false;
        if (Key != Qt::Key_PageDown && Key != Qt::Key_End) {
            Candidate = Start;
            Search = false;
        }
    }
    if (!Candidate) {
        switch (Key) {
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            Candidate = Start;
            for (int Rows = PageRows(Tree); Rows > 0; --Rows) {
                TmcTreeNode *Step = Key == Qt::Key_PageUp ? Candidate->GetPrevVisible() : Candidate->GetNextVisible();
                if (!Step)
                    break;
                Candidate = Step;
            }
            break;
        }
        case Qt::Key_End:
            Candidate = Dropped ? LastVisible(Items()->GetFirstNode()) : LastDepthFirst(Items()->GetFirstNode());
            break;
        case Qt::Key_Home:
            Candidate = Items()->GetFirstNode();
            break;
        case Qt::Key_Up:
            Candidate = Prev(Start);
            break;
        case Qt::Key_Down:
            Candidate = Next(Start);
            break;
        default:
            return false;
        }
    }
    while (Candidate && !IsSelectable(Candidate))
        Candidate = Search ? Prev(Candidate) : Next(Candidate);
    if (!Candidate)
        return false;
    if (Candidate == Tree->Selected()) {
        Tree->SetSelected(Start);
        return false;
    }
    // The selection's handlers (the text following it, and whoever listens to the text) may rebuild
    // the list or take the combo away; then there is nothing left to scroll to.
    const TmcTreeControl::Watch Alive(*Tree->Control(), Candidate);
    Tree->SetSelected(Candidate);
    if (!Alive)
        return false;
    Tree->Control()->EnsureVisible(Candidate);
    return true;
}

void TmcCustomTreeCombo::DropDown()
{
    TmcPopupTreeView *Tree = FTreeView;
    Tree->ResetMouseState();
    SelectNodeByText(text());
    FOriginalNode = Tree->Selected();
    FOriginalText = text();
    FSelectedNode = FOriginalNode;
    if (GetStyle() == TmcComboStyle::csDropDownList)
        update();
    // The drop-down's handlers may destroy the combo (a box that lets its window close).
    const QPointer<TmcCustomTreeCombo> Self(this);
    TmcCustomCombo::DropDown();
    if (!Self)
        return;
    if (FTreeComboOptions & tcoExpandOnDropDown) {
        if ((!text().isEmpty() && FOriginalNode) || Items()->Count() == 0) {
            if (FOriginalNode)
                Tree->Control()->EnsureVisible(FOriginalNode);
        } else if (TmcTreeNode *First = Items()->GetFirstNode()) {
            // The list shows its top with nothing chosen.
            Tree->SetTopItem(First);
            Tree->SetSelected(nullptr);
        }
    } else if (FOriginalNode) {
        Tree->Control()->EnsureVisible(FOriginalNode);
    }
    repaint();
    SelectEditText();
}

void TmcCustomTreeCombo::DoDropDown()
{
    const QPointer<TmcCustomTreeCombo> Self(this);
    TmcCustomCombo::DoDropDown();
    // Expanded before the drop-down is measured, so the deeper and wider nodes fit, the nodes a
    // handler just added among them.
    if (Self && (FTreeComboOptions & tcoExpandOnDropDown))
        FTreeView->FullExpand();
}

void TmcCustomTreeCombo::CloseUp(bool Select)
{
    const bool WasDropped = IsDroppedDown();
    // Every handler below may destroy the combo; it stops as soon as one has.
    const QPointer<TmcCustomTreeCombo> Self(this);
    TmcCustomCombo::CloseUp(Select);
    if (!Self)
        return;
    if (WasDropped) {
        if (Select && FSelectedNode && FSelectedNode != FOriginalNode && EditCanModify()) {
            StartSelectionChange();
            setText(FSelectedNode->Text()); // whoever listens to the text may take the combo away
            if (!Self)
                return;
            DoSelectionChange();
            if (!Self)
                return;
            MarkModified(true);
        } else if (Select && GetStyle() == TmcComboStyle::csDropDown) {
            // An editable combo's typed text stays when accepted, naming a node or not; the popup
            // follows it.
            FTreeView->SetTextFollowsSelection(false);
            SelectNodeByText(text());
        } else {
            // Back to what the combo held when it opened, whatever the keys did to the popup.
            const bool Modified = isModified();
            FTreeView->SetTextFollowsSelection(false);
            FTreeView->SetSelected(FOriginalNode);
            const QString Text = FOriginalNode ? FOriginalNode->Text() : FOriginalText;
            if (Text != text()) {
                setText(Text);
                if (!Self)
                    return;
                MarkModified(Modified);
            }
        }
        DoCloseUp(Select);
        if (!Self)
            return;
    }
    FTreeView->StopScrollTimer();
    if (IsEditable())
        SelectEditText();
}

void TmcCustomTreeCombo::Change()
{
    TmcCustomCombo::Change();
    TmcTreeNode *Selected = FTreeView->Selected();
    if (!Selected || Selected->Text() != text()) {
        const QRect Edit = CalcEditRect();
        update(QRect(QPoint(1, 1), QPoint(Edit.left() - 1, height() - 1)));
    }
}

void TmcCustomTreeCombo::SelectText(int Start, int Length)
{
    // The caret stays at Start: what follows it is the part completed for the user.
    setSelection(Start + Length, -Length);
}

bool TmcCustomTreeCombo::KeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    const bool List = GetStyle() == TmcComboStyle::csDropDownList;
    const bool Dropped = IsDroppedDown();
    if ((Key == Qt::Key_Backspace || Key == Qt::Key_Delete) && List) {
        const bool Whole = hasSelectedText() && selectedText() == text();
        if (GetAllowClearKey() &&
            (Whole || (!Dropped && (Key == Qt::Key_Delete || !FShowMatchText)))) {
            StartSelectionChange();
            // Whoever listens to the text or the selection may take the combo away.
            const QPointer<TmcCustomTreeCombo> Self(this);
            setText(QString());
            if (Self)
                FTreeView->SetSelected(nullptr);
            if (!Self)
                return true;
            FTreeView->SetTextFollowsSelection(false);
            MarkModified(true);
            return true;
        }
        const int Start = hasSelectedText() ? selectionStart() : cursorPosition();
        if (FShowMatchText && Start > 0) {
            SelectText(Start - 1, text().length() - (Start - 1));
            return true;
        }
        return false;
    }
    const bool Moving = Key == Qt::Key_PageUp || Key == Qt::Key_PageDown || Key == Qt::Key_Up ||
                        Key == Qt::Key_Down ||
                        ((Key == Qt::Key_Home || Key == Qt::Key_End) &&
                         (Shift.testFlag(Qt::ControlModifier) || !Dropped));
    if (!Moving || Items()->Count() == 0)
        return false;
    // A selection-change handler may destroy the combo; the key then ends there.
    const QPointer<TmcCustomTreeCombo> Self(this);
    if (List || ((Key == Qt::Key_Up || Key == Qt::Key_Down) && !Dropped)) {
        StartSelectionChange();
        if (!NavigateTree(FTreeView->Selected(), Key) && Self)
            update();
        if (!Self)
            return true;
        DoSelectionChange();
        if (!Self)
            return true;
        MarkModified(true);
    } else if (Dropped) {
        StartSelectionChange();
        NavigateTree(FTreeView->Selected(), Key);
        if (!Self)
            return true;
        DoSelectionChange();
        if (!Self)
            return true;
    } else {
        return false;
    }
    SelectEditText();
    return true;
}

bool TmcCustomTreeCombo::KeyPress(const QString &Char)
{
    const bool List = GetStyle() == TmcComboStyle::csDropDownList;
    TmcTreeNode *First = GetFirstNode();
    if (!First || Items()->Count() == 0 || !(IsDroppedDown() || FShowMatchText))
        return false;
    const QString Old = text();
    const int SelStart = hasSelectedText() ? selectionStart() : cursorPosition();
    const int SelEnd = SelStart + selectedText().length();
    const QString Typed = Old.left(SelStart) + Char;
    const QString Candidate = Typed + Old.mid(SelEnd);
    const QString Wanted = Candidate.toUpper();

    TmcTreeNode *Start = FTreeView->Selected();
    if (!Start || (Start->Parent() == First->Parent() && Start->Index() < First->Index()))
        Start = First;
    TmcTreeNode *Found = nullptr;
    TmcTreeNode *Node = Start;
    // The walk wraps to GetFirstNode; a start above it (a descendant's first node need not be the
    // tree's) is never met again, so no more steps than there are nodes.
    int Steps = Items()->Count();
    do {
        if (IsSelectable(Node) && Node->Text().toUpper().startsWith(Wanted)) {
            Found = Node;
            break;
        }
        Node = NextDepthFirst(Node);
    } while (Node && Node != Start && --Steps > 0);

    if (!Found) {
        if (List)
            return true; // nothing starts so: the character is dropped
        // The typed text names no node now: nothing in the drop-down is chosen.
        FTreeView->SetSelected(nullptr);
        FSelectedNode = nullptr;
        return false;
    }
    // The selection's and the text's handlers may rebuild the list or take the combo away: what the
    // rest needs of the node is taken first.
    const QString FoundText = Found->Text();
    const QPointer<TmcCustomTreeCombo> Self(this);
    const TmcTreeControl::Watch Alive(*FTreeView->Control(), Found);
    FTreeView->SetTextFollowsSelection(false);
    FTreeView->SetSelected(Found);
    if (!Self)
        return true;
    if (Alive)
        FTreeView->Control()->EnsureVisible(Found);
    FSelectedNode = Alive.Node();
    if (FShowMatchText) {
        setText(FoundText);
        if (!Self)
            return true;
        SelectText(Typed.length(), FoundText.length() - Typed.length());
    } else {
        setText(Candidate);
        if (!Self)
            return true;
        setCursorPosition(Candidate.length());
    }
    if (Old != FoundText) {
        DoSelectionChange();
        if (Self)
            MarkModified(true);
    }
    return true;
}

void TmcCustomTreeCombo::keyPressEvent(QKeyEvent *Event)
{
    const int Key = Event->key();
    const Qt::KeyboardModifiers Mods = Event->modifiers();
    // Enter, Escape, Tab and Alt with the arrows are the combo's own keys.
    const bool ComboKey = Key == Qt::Key_Return || Key == Qt::Key_Enter || Key == Qt::Key_Escape ||
                          Key == Qt::Key_Tab || Key == Qt::Key_Backtab || Mods.testFlag(Qt::AltModifier);
    if (!ComboKey && !IsReadOnly()) {
        if (KeyDown(Key, Mods)) {
            Event->accept();
            return;
        }
        const QString Text = Event->text();
        const bool Printable = !Mods.testFlag(Qt::ControlModifier) && !Text.isEmpty() &&
                               Text.at(0).unicode() >= 32 && Text.at(0).unicode() != 127;
        if (Printable && KeyPress(Text.left(1))) {
            Event->accept();
            return;
        }
        if (Key == Qt::Key_Backspace && GetStyle() == TmcComboStyle::csDropDownList && FShowMatchText) {
            Event->accept();
            return;
        }
    }
    TmcCustomCombo::keyPressEvent(Event);
}

void TmcCustomTreeCombo::PaintContents(QPainter &Canvas)
{
    PaintItem(Canvas, GetTextRect(), text());
}

void TmcCustomTreeCombo::PaintItem(QPainter &Canvas, const QRect &Rect, const QString &Text)
{
    Canvas.save();
    Canvas.setFont(font());
    TmcTreeNode *Selected = FTreeView->Selected();
    const int Index = Selected && Selected->Text() == Text ? Selected->ImageIndex() : NodeImageIndex(Text);
    const bool Focused = hasFocus();
    const bool List = GetStyle() == TmcComboStyle::csDropDownList;
    // A closed list without matching shows its value as a selected item; the edit draws nothing.
    const bool Full = List && !FShowMatchText && Focused && !IsDroppedDown();
    const TImageList *Images = FTreeView->Images();
    QRect R = Rect;
    if (Full) {
        Canvas.fillRect(R, palette().color(QPalette::Highlight));
        QRect TextRect(R.left() + GetLeftIndent() + 1, R.top() + 1, R.width() - GetLeftIndent() - 1, R.height() - 2);
        Canvas.setPen(palette().color(QPalette::HighlightedText));
        Canvas.drawText(TextRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Text);
    }
    if (Images && Index >= 0 && Index < Images->Count()) {
        const int TextHeight = QFontMetrics(font()).height();
        const int Y = R.top() + 1 + std::max(-1, (std::max(TextHeight + 2, Images->Height()) - Images->Height()) / 2);
        DrawImageListImage(Images, Canvas, R.left() + 1, Y, Index, Full ? TDrawingStyle::dsSelected : TDrawingStyle::dsNormal,
                           isEnabled(), palette());
    }
    if (Full) {
        QStyleOptionFocusRect Option;
        Option.initFrom(this);
        Option.rect = R;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &Option, &Canvas, this);
    }
    Canvas.restore();
}
