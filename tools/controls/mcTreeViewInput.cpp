// The tree's label editor, mouse, keys and hints.
#include "tools/controls/mcTreeView.h"

#include "imagelib/gui/BusyCursor.h"
#include "platform/shell/ShellFolder.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {

// A hint closes after more than this many ticks of the hint timer.
constexpr int kHintTicks = 16;

} // namespace

// ---------------------------------------------------------------------------------------------------
// Label editor

void TmcCustomTreeView::StartLabelEdit(TmcTreeNode *Node)
{
    if (!Node || FReadOnly || !(FOptions & tvoEditText))
        return;
    // An edit still open ends with what its editor holds. Its OnEdited, the expansions that show the
    // node and OnEditing may delete the node or destroy the tree.
    const TmcTreeControl::Watch Alive(FControl, Node);
    // The two guards answer different questions: Self tells whether the tree still exists, Alive
    // whether the node does. Both are asked again after each call that can run handlers, because
    // one check covers only the calls before it.
    const QPointer<TmcCustomTreeView> Self(this);
    FinishLabelEdit(false);
    if (!Self || !Alive)
        return;
    Node->MakeVisible();
    // BeginEdit may refuse the edit, in which case no editor is made. The last Self test covers a
    // handler that agrees to the edit but takes the tree with it.
    if (!Self || !Alive || !FControl.BeginEdit(Node) || !Self)
        return;
    HideHint();
    FEditor = new QLineEdit(viewport());
    FEditor->setFrame(true);
    FEditor->setFont(font());
    QRect Rect = FControl.TextRect(Node);
    // With image index -2 the editor starts at the left edge of the displayed node, held at 0 so
    // that a tree scrolled sideways does not push the start of the editor out of view.
    if (Node->ImageIndex() == -2)
        Rect.moveLeft(std::max(0, Node->DisplayRect(true).left()));
    // The extra 16 pixels leave room to type and 40 is the floor: a label 10 wide gets an editor
    // of 40, one 100 wide gets 116.
    Rect.setWidth(std::max(Rect.width() + 16, 40));
    FEditor->setGeometry(Rect);
    FEditor->setText(Node->Text());
    FEditor->selectAll();
    // The filter goes in before the editor takes focus, so Enter, Escape and a loss of focus reach
    // eventFilter from the start.
    FEditor->installEventFilter(this);
    FEditor->show();
    FEditor->setFocus();
    viewport()->update();
}

// Ends an open edit, passing on the typed text and whether it was cancelled; without an editor it
// does nothing, so callers need not check first. The editor is closed before EndEdit runs, so a
// handler that comes back here finds no editor and cannot end the same edit twice.
void TmcCustomTreeView::FinishLabelEdit(bool Cancel)
{
    if (!FEditor)
        return;
    const QString Text = CloseLabelEditor();
    const QPointer<TmcCustomTreeView> Self(this);
    FControl.EndEdit(Cancel, Text);
    if (Self)
        viewport()->update();
}

// Needs an open editor. FEditor is cleared and the filter removed before the hide, because hiding
// a focused widget sends FocusOut, which would otherwise queue another FinishLabelEdit.
QString TmcCustomTreeView::CloseLabelEditor()
{
    QLineEdit *Editor = FEditor;
    FEditor = nullptr;
    const QString Text = Editor->text();
    Editor->removeEventFilter(this);
    Editor->hide();
    // The call may come from the editor's own key event, so the object has to outlive that event;
    // deleteLater frees it once control is back in the event loop.
    Editor->deleteLater();
    // The tree takes the focus back only if the editor still has it or no widget does. A widget
    // the user has moved on to keeps it.
    if (Editor->hasFocus() || QApplication::focusWidget() == nullptr)
        setFocus();
    return Text;
}

bool TmcCustomTreeView::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FEditor) {
        if (Event->type() == QEvent::KeyPress) {
            const int Key = static_cast<QKeyEvent *>(Event)->key();
            if (Key == Qt::Key_Return || Key == Qt::Key_Enter || Key == Qt::Key_Escape) {
                // Escape cancels, both Enter keys commit. Returning true stops the key here, so it
                // cannot also act on the editor or on a surrounding dialog.
                FinishLabelEdit(Key == Qt::Key_Escape);
                return true;
            }
        } else if (Event->type() == QEvent::FocusOut) {
            // A loss of focus commits the edit, but only after the focus change is over, since
            // committing runs handlers and moves focus itself. With this as the context object, Qt
            // drops the queued call if the tree is destroyed first.
            QMetaObject::invokeMethod(
                this, [this] { FinishLabelEdit(false); }, Qt::QueuedConnection);
        }
    }
    return QAbstractScrollArea::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------------------------------
// Mouse

void TmcCustomTreeView::mousePressEvent(QMouseEvent *Event)
{
    const QPoint Pos = Event->position().toPoint();
    TmcTreeNode *Node = nullptr;
    const THitTests Hit = FControl.HitTest(Pos, &Node);
    // The expansion and selection handlers may destroy the tree; the press ends there.
    const QPointer<TmcCustomTreeView> Self(this);
    if (Event->button() == Qt::LeftButton) {
        FEditTimer.stop();
        FLeftPressed = true;
        // Recorded before the press changes the selection. MouseDownStep compares against it, so
        // only a press on a node that was already selected can start a label edit.
        FPrevSelected = FControl.Selected();
        // With this option the toggle waits for the release, and the press ends here without
        // MouseDownStep, so OnMouseDown is not called for it.
        if ((Hit & htOnButton) && (FOptions & tvoExpandButtons3D)) {
            TrackButton(Pos.x(), Pos.y());
            return;
        }
        viewport()->update();
        setFocus(Qt::MouseFocusReason);
        // What a tree does on its own: a press on a button toggles, one on the item selects it.
        if (Hit & htOnButton) {
            FControl.Expand(Node, !Node->Expanded());
        } else if (Node && ((Hit & htOnItem) || IsRowSelect())) {
            FControl.Select(Node);
        }
    } else if (Event->button() == Qt::RightButton) {
        viewport()->update();
        // Stored even when the press hit no node, so a node from an earlier right press does not
        // linger.
        FRClickNode = Node;
        if (Node && FRightClickSelects)
            FControl.Select(Node);
    }
    if (Self)
        MouseDownStep(Event, false);
}

// Second half of a press or double-click, run after the tree's own reaction. It tests the position
// again because expanding or selecting may have moved the rows. The press then goes to the first
// taker: label editing, the check box, or multi-selection.
void TmcCustomTreeView::MouseDownStep(QMouseEvent *Event, bool DoubleClick)
{
    const QPoint Pos = Event->position().toPoint();
    TmcTreeNode *Node = nullptr;
    const THitTests Hit = FControl.HitTest(Pos, &Node);
    const Qt::KeyboardModifiers Shift = Event->modifiers();
    // A handler may delete the node or destroy the tree; what follows then has nothing to act on.
    const TmcTreeControl::Watch Alive(FControl, Node);
    const QPointer<TmcCustomTreeView> Self(this);
    if (OnMouseDown)
        OnMouseDown(this, Node, Event->button(), Shift, Pos.x(), Pos.y());
    // A double-click on empty space is still reported, with no node. One whose node was deleted by
    // OnMouseDown is not.
    if (Self && DoubleClick && OnDblClick && (Alive || !Node))
        OnDblClick(this, Alive.Node(), Event->button(), Shift, Pos.x(), Pos.y());
    if (!Self || !Alive || Event->button() != Qt::LeftButton || DoubleClick)
        return;
    if ((Hit & htOnLabel) && Node == FPrevSelected && (FOptions & tvoEditText)) {
        HideHint();
        // A second press edits the label unless it turns into a double-click; a read-only tree has
        // label editing off, but the press is still the editing press, not a multi-selection one.
        if (!FReadOnly)
            FEditTimer.start(QApplication::doubleClickInterval());
        return;
    }
    // A press on the check box is used up here even in a read-only tree, so it does not fall
    // through and change the multi-selection.
    if ((Hit & htOnStateIcon) && ShowsCheck(Node)) {
        if (!FReadOnly)
            ToggleByPress(Node);
        return;
    }
    MultiSelectPress(Node, Hit, Pos, Shift);
}

// Steps a check box on by one press. With three states the cycle is unchecked, checked, grayed,
// unchecked: the gray step leaves Checked set, and the next press clears both. With two states it
// just flips. CheckboxType 2 skips the gray step and is set to checked on every press, so a press
// cannot uncheck it.
void TmcCustomTreeView::ToggleByPress(TmcTreeNode *Node)
{
    const bool ThreeState = (FOptions & tvo3StateCheckbox) && Node->CheckboxType() != 2;
    if (ThreeState && Node->Checked() && !Node->Grayed()) {
        Node->SetGrayed(true);
        return;
    }
    // OnToggleCheckbox runs inside SetChecked and may delete the node.
    const TmcTreeControl::Watch Alive(FControl, Node);
    Node->SetChecked(Node->CheckboxType() == 2 || !Node->Checked());
    if (Alive)
        Node->SetGrayed(false);
}

// Applies a press to the multi-selection, with FLastSelected as the anchor for Shift ranges. A
// Shift press whose anchor is missing or has another parent selects no range and leaves the anchor
// alone.
void TmcCustomTreeView::MultiSelectPress(TmcTreeNode *Node, THitTests Hit, QPoint Pos,
                                         Qt::KeyboardModifiers Modifiers)
{
    if (!FMultiSelectAttributes.Enabled())
        return;
    // With row selection the press counts anywhere right of the state icon's left edge; otherwise
    // it must be on the label or the icon.
    const bool Counts =
        IsRowSelect() ? Pos.x() > FControl.StateLeft(Node) : bool(Hit & (htOnLabel | htOnIcon));
    if (!Counts)
        return;
    const bool Ctrl = Modifiers & Qt::ControlModifier;
    const bool Shift = Modifiers & Qt::ShiftModifier;
    TmcTreeNode *Anchor = FLastSelected;
    const bool SiblingAnchor = Anchor && Anchor->FParent == Node->FParent;
    // Ctrl adds to what is there, so it skips the clearing. For a Shift range the anchor is handed
    // to ClearMultiSelection, since the range is built from it next.
    if (!Ctrl && FMultiSelectAttributes.AutoUnselect()) {
        if (Shift && SiblingAnchor)
            ClearMultiSelection(Anchor);
        else if (LevelMayMultiSelect(Node->Level()))
            ClearMultiSelection();
    }
    // OnChanging and OnChange may delete the node.
    const TmcTreeControl::Watch Alive(FControl, Node);
    if (!Shift) {
        // Without AutoUnselect a plain press leaves the multi-selection as it is and only selects
        // the node; Ctrl toggles the node in either mode. The node then becomes the new anchor if
        // the handlers left it alive.
        if (FMultiSelectAttributes.AutoUnselect() || Ctrl)
            SetNodeMultiSelected(Node, !Node->MultiSelected(), true);
        if (Alive)
            FControl.Select(Node);
        if (Alive)
            FLastSelected = Node;
    } else if (SiblingAnchor) {
        // The range works in both directions: with the anchor at index 5 and a press on index 2,
        // children 2 to 5 are covered. Those already multi-selected are skipped. The anchor stays,
        // so a further Shift press measures from the same node.
        const int From = std::min(Anchor->Index(), Node->Index());
        const int To = std::max(Anchor->Index(), Node->Index());
        TmcTreeNode *Parent = Node->FParent;
        for (int I = From; I <= To; ++I)
            if (!Parent->FChildren[I]->MultiSelected())
                SetNodeMultiSelected(Parent->FChildren[I].get(), true, true);
        FControl.Select(Node);
    }
}

// Qt sends the second press of a quick pair here instead of to mousePressEvent, so buttons are
// handled here as well; otherwise every other fast click on one would be lost. FLeftPressed is not
// set again, so a double-click gives one OnClick, from its first release.
void TmcCustomTreeView::mouseDoubleClickEvent(QMouseEvent *Event)
{
    // The first press may have started the edit delay; stopping it keeps the double-click from
    // opening the label editor.
    FEditTimer.stop();
    const QPoint Pos = Event->position().toPoint();
    TmcTreeNode *Node = nullptr;
    const THitTests Hit = FControl.HitTest(Pos, &Node);
    const QPointer<TmcCustomTreeView> Self(this);
    if (Event->button() == Qt::LeftButton) {
        if ((Hit & htOnButton) && (FOptions & tvoExpandButtons3D)) {
            TrackButton(Pos.x(), Pos.y());
            return;
        }
        if (Hit & htOnButton)
            FControl.Expand(Node, !Node->Expanded());
        else if (Node && (Hit & htOnItem) && (FOptions & tvoExpandOnDblClk))
            FControl.Expand(Node, !Node->Expanded());
    }
    if (Self)
        MouseDownStep(Event, true);
}

// Expects a position on a button, which both callers have tested. While FButtonNode is set,
// mouseMoveEvent does nothing but track the button.
void TmcCustomTreeView::TrackButton(int X, int Y)
{
    // The button stays held while the left button is down; moves and the release below finish it.
    TmcTreeNode *Node = nullptr;
    FControl.HitTest({X, Y}, &Node);
    FButtonNode = Node;
    FButtonPressed = true;
    InvalidateNode(Node);
}

void TmcCustomTreeView::mouseMoveEvent(QMouseEvent *Event)
{
    const QPoint Pos = Event->position().toPoint();
    if (FButtonNode) {
        TmcTreeNode *Node = nullptr;
        // The button looks pressed only while the pointer is over this same node's button; another
        // node's button does not count. The node is repainted only when that changes.
        const bool On = (FControl.HitTest(Pos, &Node) & htOnButton) && Node == FButtonNode;
        if (On != FButtonPressed) {
            FButtonPressed = On;
            InvalidateNode(FButtonNode);
        }
        return;
    }
    TmcTreeNode *Node = nullptr;
    THitTests Hit;
    // The hit test is skipped when neither a handler nor an option needs it, as moves arrive
    // often.
    if (OnMouseMove || (FOptions & (tvoAutoURL | tvoToolTips | tvoHotTrack)))
        Hit = FControl.HitTest(Pos, &Node);
    if (FOptions & tvoHotTrack)
        FControl.SetHotItem(Hit & htOnItem ? Node : nullptr);
    if (OnMouseMove) {
        // The handler may delete the hovered node or destroy the tree.
        const TmcTreeControl::Watch Alive(FControl, Node);
        const QPointer<TmcCustomTreeView> Self(this);
        OnMouseMove(this, Node, Event->modifiers(), Pos.x(), Pos.y());
        if (!Self)
            return;
        // Node may now point at a deleted node, so the position is tested again before the link
        // and hint steps use it.
        if (Node && !Alive)
            Hit = FControl.HitTest(Pos, &Node);
    }
    if (FOptions & tvoAutoURL) {
        const bool Link = Node && (Hit & htOnItem) && !Node->StringData().isEmpty();
        viewport()->setCursor(Link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    if (FOptions & tvoToolTips)
        UpdateHint(Hit & (htOnItem | htOnIndent | htOnButton | htOnRight) ? Node : nullptr);
}

void TmcCustomTreeView::mouseReleaseEvent(QMouseEvent *Event)
{
    const QPoint Pos = Event->position().toPoint();
    // Every handler below may delete nodes or destroy the tree; each step looks again.
    const QPointer<TmcCustomTreeView> Self(this);
    TmcTreeNode *Node = nullptr;
    THitTests Hit = FControl.HitTest(Pos, &Node);
    if (Event->button() == Qt::LeftButton && FButtonNode) {
        TmcTreeNode *Held = FButtonNode;
        // The held state is cleared before any handler runs, so a handler that starts its own
        // event loop does not find the button still held.
        FButtonNode = nullptr;
        FButtonPressed = false;
        InvalidateNode(Held);
        // Only a release on the button that was pressed toggles; sliding off it first cancels.
        if ((Hit & htOnButton) && Node == Held) {
            const TmcTreeControl::Watch HeldAlive(FControl, Held);
            // Read before Select, whose handlers may expand or collapse the node, so the toggle
            // goes the way the user saw.
            const bool Collapsing = Held->Expanded();
            if (Collapsing && FAutoExpand)
                FControl.Select(Held);
            if (Self && HeldAlive)
                FControl.Expand(Held, !Collapsing);
        }
        if (!Self)
            return;
        Hit = FControl.HitTest(Pos, &Node);
    }
    // The flag is cleared on every left release, also one outside the viewport. A press dragged
    // out therefore gives no click, and the next release cannot inherit it.
    if (Event->button() == Qt::LeftButton && std::exchange(FLeftPressed, false) &&
        viewport()->rect().contains(Pos) && OnClick) {
        OnClick(this);
        if (!Self)
            return;
        Hit = FControl.HitTest(Pos, &Node);
    }
    const TmcTreeControl::Watch Alive(FControl, Node);
    if (OnMouseUp)
        OnMouseUp(this, Node, Event->button(), Event->modifiers(), Pos.x(), Pos.y());
    if (Self && Event->button() == Qt::LeftButton && (FOptions & tvoAutoURL) && Alive && (Hit & htOnItem) &&
        !Node->StringData().isEmpty())
        OpenUrl(Node);
}

// fromUserInput also accepts text without a scheme, such as a bare host name. If the environment
// supplies no OpenUrl function, nothing is opened.
void TmcCustomTreeView::OpenUrl(TmcTreeNode *Node)
{
    TBusyCursor Busy;
    const ShellEnvironment &Environment = GetShellEnvironment();
    if (Environment.OpenUrl)
        Environment.OpenUrl(QUrl::fromUserInput(Node->StringData()));
}

void TmcCustomTreeView::leaveEvent(QEvent *Event)
{
    QAbstractScrollArea::leaveEvent(Event);
    if (FOptions & tvoHotTrack)
        FControl.SetHotItem(nullptr);
}

void TmcCustomTreeView::focusInEvent(QFocusEvent *Event)
{
    QAbstractScrollArea::focusInEvent(Event);
    viewport()->update();
}

void TmcCustomTreeView::focusOutEvent(QFocusEvent *Event)
{
    QAbstractScrollArea::focusOutEvent(Event);
    viewport()->update();
}

// ---------------------------------------------------------------------------------------------------
// Hints

void TmcCustomTreeView::UpdateHint(TmcTreeNode *Node)
{
    // Staying on the same node changes nothing, so a hint that timed out does not pop up again
    // with each small move. The node being edited gets none.
    if (Node && (Node == FHintNode || Node == FControl.EditNode()))
        return;
    HideHint();
    FHintNode = Node;
    if (!Node)
        return;
    QString Text = Node->Text();
    GetDisplayText(Node, Text);
    const QRect TextRect = Node->DisplayRect(true);
    const int Width = FControl.TextWidth(Text);
    // A hint appears only for text that does not fit. In a viewport 200 wide with the label at 50,
    // text 146 wide ends at the limit of 196 and gets none; 147 gets one.
    if (Width + TextRect.left() <= viewport()->width() - 4)
        return;
    CreateHintWindow(Node);
    const int Height = QFontMetrics(font()).height();
    const QPoint At = viewport()->mapToGlobal(QPoint(TextRect.left() - 1, TextRect.top() - 2));
    FHintWindow->setGeometry(At.x(), At.y(), Width + 6, Height + 2);
    FHintWindow->show();
    FHintTicks = 0;
    FHintTimer.start();
}

void TmcCustomTreeView::CreateHintWindow(TmcTreeNode *Node)
{
    FHintWindow = new TmcTreeHintWindow(this, Node);
}

// Leaves FHintNode set, which is how UpdateHint knows that this node has had its hint. Harmless
// when no hint is open.
void TmcCustomTreeView::HideHint()
{
    FHintTicks = 0;
    delete FHintWindow.data();
    FHintTimer.stop();
}

void TmcCustomTreeView::HintTick()
{
    const QPoint Cursor = viewport()->mapFromGlobal(QCursor::pos());
    if (!viewport()->rect().contains(Cursor)) {
        HideHint();
        // Forgetting the node lets its hint show again when the pointer comes back to it.
        FHintNode = nullptr;
        return;
    }
    if (++FHintTicks > kHintTicks)
        HideHint();
}

// ---------------------------------------------------------------------------------------------------
// Keys

void TmcCustomTreeView::NativeKey(QKeyEvent *Event)
{
    TmcTreeNode *Node = FControl.Selected();
    const auto &Rows = FControl.VisibleNodes();
    if (Rows.empty())
        return;
    const int Row = Node ? FControl.VisibleIndex(Node) : -1;
    // Clamping lets the keys below overshoot freely: a step past either end lands on the first or
    // last row. It relies on the check above that there are rows.
    auto SelectRow = [&](int Index) { FControl.Select(Rows[std::clamp(Index, 0, int(Rows.size()) - 1)]); };
    switch (Event->key()) {
    case Qt::Key_Up:
        SelectRow(Row < 0 ? 0 : Row - 1);
        break;
    case Qt::Key_Down:
        SelectRow(Row + 1);
        break;
    case Qt::Key_Home:
        SelectRow(0);
        break;
    case Qt::Key_End:
        SelectRow(int(Rows.size()) - 1);
        break;
    case Qt::Key_PageUp:
        // Paging moves one row less than a page, so a row of context remains: with 10 rows to a
        // page, row 20 goes up to 11 or down to 29.
        SelectRow(Row - FControl.PageRows() + 1);
        break;
    case Qt::Key_PageDown:
        SelectRow(Row + FControl.PageRows() - 1);
        break;
    case Qt::Key_Left:
        // The first press collapses an expanded node, the next goes to its parent. The Right key
        // mirrors this: it expands first, then enters the first child.
        if (Node && Node->Expanded())
            FControl.Expand(Node, false);
        else if (Node && Node->Parent())
            FControl.Select(Node->Parent());
        break;
    case Qt::Key_Right:
        if (Node && !Node->Expanded() && Node->HasChildren())
            FControl.Expand(Node, true);
        else if (Node && Node->GetFirstChild())
            FControl.Select(Node->GetFirstChild());
        break;
    case Qt::Key_Plus:
        FControl.Expand(Node, true);
        break;
    case Qt::Key_Minus:
        FControl.Expand(Node, false);
        break;
    case Qt::Key_Asterisk:
        if (Node) {
            // An expansion handler taking nodes away ends the walk.
            const TmcTreeControl::Watch Top(FControl, Node);
            // Expands the node and then each one after it until the walk leaves its subtree. The
            // next node is asked for only after the expansion, and only if N survived it.
            for (TmcTreeNode *N = Node; N && Top && N->IsInSubtreeOf(Node);) {
                const TmcTreeControl::Watch Alive(FControl, N);
                FControl.Expand(N, true);
                N = Alive ? N->GetNext() : nullptr;
            }
        }
        break;
    case Qt::Key_F2:
        StartLabelEdit(Node);
        break;
    default:
        // An ignored event tells keyPressEvent to hand the key to the base class.
        Event->ignore();
        return;
    }
    Event->accept();
}

// Returns true when Space is used up, which includes an empty selection, an open edit and a
// read-only check box. False sends the key on to NativeKey, which ignores it.
bool TmcCustomTreeView::SpaceKey(Qt::KeyboardModifiers Modifiers)
{
    TmcTreeNode *Node = FControl.Selected();
    if (!Node || IsEditing())
        return true;
    // Space works the check box unless multi-selection is on, applies to this level and has not
    // given Space to the check boxes; then Ctrl+Space toggles the node in the multi-selection.
    const bool CheckPath = !FMultiSelectAttributes.Enabled() ||
                           FMultiSelectAttributes.MultiSelectCheckbox() ||
                           !LevelMayMultiSelect(Node->Level());
    if (CheckPath) {
        if (!FReadOnly)
            ToggleByPress(Node);
        return true;
    }
    if (!(Modifiers & Qt::ControlModifier))
        return false;
    SetNodeMultiSelected(Node, !Node->MultiSelected(), true);
    return true;
}

void TmcCustomTreeView::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Space && SpaceKey(Event->modifiers())) {
        Event->accept();
        return;
    }
    NativeKey(Event);
    if (!Event->isAccepted())
        QAbstractScrollArea::keyPressEvent(Event);
}
