// Dragging controls onto the view and its paint box and dragging them away, the view's own mouse
// events and popup menu outside the paint box, and the paint box's colour and hint flags.
#include "PGImage.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

// TPGDragSource -----------------------------------------------------------------------------------

bool TPGDragSource::Press(const QMouseEvent &Event)
{
    if (Mode != dmAutomatic || Event.button() != Qt::LeftButton)
        return false;
    FPressed = true;
    FPressPos = Event.position().toPoint();
    return true;
}

bool TPGDragSource::Move(QWidget &Source, const QMouseEvent &Event)
{
    if (!FPressed)
        return false;
    if (!(Event.buttons() & Qt::LeftButton)) {
        FPressed = false;
        return false;
    }
    // A press that barely moves is not yet a drag.
    if ((Event.position().toPoint() - FPressPos).manhattanLength() >= QApplication::startDragDistance())
        Run(Source);
    return true;
}

bool TPGDragSource::Release()
{
    const bool Pressed = FPressed;
    FPressed = false;
    return Pressed;
}

void TPGDragSource::Run(QWidget &Source)
{
    FPressed = false;
    // A start handler may show a box in which the source's window closes; this drag source is part of
    // that window and goes with it.
    const QPointer<QWidget> Alive(&Source);
    if (OnStart)
        OnStart();
    if (!Alive)
        return;
    // Only the source travels; the drag is owned by the source widget and freed after the drop.
    auto *Drag = new QDrag(&Source);
    Drag->setMimeData(new QMimeData);
    if (!Cursor.pixmap().isNull())
        Drag->setDragCursor(Cursor.pixmap(), Qt::MoveAction);
    Drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    // The drag runs its own event loop, in which a drop handler may have closed the source's
    // window; the drag went with it.
    if (!Alive)
        return;
    QObject *Target = Drag->target();
    Drag->deleteLater();
    QPoint Pos;
    if (auto *Widget = qobject_cast<QWidget *>(Target))
        Pos = Widget->mapFromGlobal(QCursor::pos());
    if (OnEnd)
        OnEnd(Target, Pos.x(), Pos.y());
}

namespace {

// A control without a drag-over handler takes no drop; with one, the drop is allowed unless the
// handler refuses it.
template <class TAsk> void AnswerDragOver(QDragMoveEvent &Event, bool HasHandler, TAsk Ask)
{
    bool Accept = HasHandler;
    if (Accept)
        Ask(Accept);
    if (Accept)
        Event.acceptProposedAction();
    else
        Event.ignore();
}

} // namespace

// TPicBox -----------------------------------------------------------------------------------------

void TPicBox::InitDragAndDrop()
{
    setAcceptDrops(true);
    FDragSource.OnStart = [this] { emit FView->PicBoxOnStartDrag(this); };
    FDragSource.OnEnd = [this](QObject *Target, int X, int Y) {
        emit FView->PicBoxOnEndDrag(this, Target, X, Y);
    };
}

void TPicBox::dragEnterEvent(QDragEnterEvent *Event)
{
    FDragOverSource = Event->source();
    dragMoveEvent(Event);
}

void TPicBox::dragMoveEvent(QDragMoveEvent *Event)
{
    FDragOverPos = Event->position().toPoint();
    const TDragState State = Event->type() == QEvent::DragEnter ? dsDragEnter : dsDragMove;
    AnswerDragOver(*Event, FView->Connected(&TPGImage::PicBoxOnDragOver), [&](bool &Accept) {
        emit FView->PicBoxOnDragOver(this, Event->source(), FDragOverPos.x(), FDragOverPos.y(), State,
                                     Accept);
    });
}

void TPicBox::dragLeaveEvent(QDragLeaveEvent *)
{
    bool Accept = false;
    emit FView->PicBoxOnDragOver(this, FDragOverSource, FDragOverPos.x(), FDragOverPos.y(), dsDragLeave,
                                 Accept);
}

void TPicBox::dropEvent(QDropEvent *Event)
{
    const QPoint P = Event->position().toPoint();
    Event->acceptProposedAction();
    emit FView->PicBoxOnDragDrop(this, Event->source(), P.x(), P.y());
}

void TPicBox::SetHint(const QString &Value)
{
    FHint = Value;
    UpdateHint();
}

void TPicBox::SetShowHint(bool Value)
{
    FShowHint = Value;
    FParentShowHint = false;
    UpdateHint();
}

void TPicBox::SetParentShowHint(bool Value)
{
    FParentShowHint = Value;
    UpdateHint();
}

void TPicBox::UpdateHint()
{
    setToolTip(FParentShowHint || FShowHint ? FHint : QString());
}

// TPGImage outside the paint box -------------------------------------------------------------------

void TPGImage::InitDragAndDrop()
{
    viewport()->setAcceptDrops(true);
    FDragSource.OnStart = [this] { emit OnStartDrag(); };
    FDragSource.OnEnd = [this](QObject *Target, int X, int Y) { emit OnEndDrag(Target, X, Y); };
}

void TPGImage::mousePressEvent(QMouseEvent *Event)
{
    if (FDragSource.Press(*Event))
        return;
    const QPoint P = Event->position().toPoint();
    FClickPending = Event->button() == Qt::LeftButton;
    emit OnMouseDown(Event->button(), Event->modifiers(), P.x(), P.y());
}

void TPGImage::mouseMoveEvent(QMouseEvent *Event)
{
    if (FDragSource.Move(*viewport(), *Event))
        return;
    const QPoint P = Event->position().toPoint();
    emit OnMouseMove(Event->modifiers(), P.x(), P.y());
}

void TPGImage::mouseReleaseEvent(QMouseEvent *Event)
{
    if (FDragSource.Release())
        return;
    const QPoint P = Event->position().toPoint();
    const bool Click = FClickPending && Event->button() == Qt::LeftButton && viewport()->rect().contains(P);
    FClickPending = false;
    emit OnMouseUp(Event->button(), Event->modifiers(), P.x(), P.y());
    if (Click)
        emit OnClick();
}

void TPGImage::mouseDoubleClickEvent(QMouseEvent *Event)
{
    if (FDragSource.Press(*Event))
        return;
    mousePressEvent(Event);
    // The release that ends a double click is no click of its own.
    FClickPending = false;
    if (Event->button() == Qt::LeftButton)
        emit OnDblClick();
}

void TPGImage::contextMenuEvent(QContextMenuEvent *Event)
{
    // Also reached from a paint box without a menu of its own, as a child falls back on its parent's.
    if (FPopupMenu)
        FPopupMenu->popup(Event->globalPos());
    else
        Event->ignore();
}

void TPGImage::dragEnterEvent(QDragEnterEvent *Event)
{
    FDragOverSource = Event->source();
    dragMoveEvent(Event);
}

void TPGImage::dragMoveEvent(QDragMoveEvent *Event)
{
    FDragOverPos = Event->position().toPoint();
    // Over the paint box the paint box answers; when it refused, the view does not take its place.
    const bool Outside = !FPicBox->geometry().contains(FDragOverPos);
    const TDragState State = Event->type() == QEvent::DragEnter ? dsDragEnter : dsDragMove;
    AnswerDragOver(*Event, Outside && Connected(&TPGImage::OnDragOver), [&](bool &Accept) {
        emit OnDragOver(Event->source(), FDragOverPos.x(), FDragOverPos.y(), State, Accept);
    });
}

void TPGImage::dragLeaveEvent(QDragLeaveEvent *)
{
    bool Accept = false;
    emit OnDragOver(FDragOverSource, FDragOverPos.x(), FDragOverPos.y(), dsDragLeave, Accept);
}

void TPGImage::dropEvent(QDropEvent *Event)
{
    const QPoint P = Event->position().toPoint();
    Event->acceptProposedAction();
    emit OnDragDrop(Event->source(), P.x(), P.y());
}
