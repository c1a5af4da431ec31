// Drives widgets the way the window system does. Every mouse event and every drop enters through the
// top-level window, and Qt's own routing hands it to the widget under the pointer (or the mouse grabber,
// or the nearest parent that takes drops); keys go to the focus widget of the active window. A test that
// sends events straight to a viewport passes while a user's click lands somewhere else: on a view whose
// viewport stopped taking drops, or on a selection model the view does not use.
#pragma once

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace UserInput {

// The native window that receives w's events, shown and exposed first as a user would see it.
inline QWindow *WindowOf(QWidget *w)
{
    QWidget *top = w->window();
    if (!top->isVisible())
        top->show();
    if (!top->windowHandle() || !top->windowHandle()->isExposed())
        (void)QTest::qWaitForWindowExposed(top);
    return top->windowHandle();
}

// A point of w (widget coordinates) in the coordinates of its native window.
inline QPoint InWindow(QWidget *w, QPoint p)
{
    return WindowOf(w)->mapFromGlobal(w->mapToGlobal(p));
}

// The widget a click at p of w would reach: the deepest visible child of w's window under that point.
inline QWidget *WidgetUnder(QWidget *w, QPoint p)
{
    QWidget *top = w->window();
    QWidget *child = top->childAt(top->mapFromGlobal(w->mapToGlobal(p)));
    return child ? child : top;
}

inline QPoint CentreOf(QWidget *w) { return w->rect().center(); }

inline void Press(QWidget *w, QPoint p, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers mods = {})
{
    QTest::mousePress(WindowOf(w), button, mods, InWindow(w, p));
}

inline void Release(QWidget *w, QPoint p, Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers mods = {})
{
    QTest::mouseRelease(WindowOf(w), button, mods, InWindow(w, p));
}

// A move with whatever buttons are held since the last Press.
inline void Move(QWidget *w, QPoint p) { QTest::mouseMove(WindowOf(w), InWindow(w, p)); }

inline void Click(QWidget *w, QPoint p, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers mods = {})
{
    QTest::mouseClick(WindowOf(w), button, mods, InWindow(w, p));
}

// Two clicks close enough in time for Qt to make them a double click, as a user's would be.
inline void DoubleClick(QWidget *w, QPoint p, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseDClick(WindowOf(w), button, {}, InWindow(w, p));
}

// Makes w's window the active one, so keys reach its focus widget; gives w the focus when asked.
inline void Activate(QWidget *w, bool focusIt = false)
{
    QWidget *top = w->window();
    WindowOf(w);
    top->activateWindow();
    (void)QTest::qWaitForWindowActive(top);
    if (focusIt)
        w->setFocus(Qt::OtherFocusReason);
}

// A key typed by the user: it goes to the focus widget of the active window, whichever that is.
inline void Key(QWidget *anyInWindow, Qt::Key key, Qt::KeyboardModifiers mods = {})
{
    Activate(anyInWindow);
    QTest::keyClick(WindowOf(anyInWindow), key, mods);
}

// Plain ASCII text typed key by key.
inline void Text(QWidget *anyInWindow, const char *text)
{
    Activate(anyInWindow);
    for (const char *c = text; *c; ++c)
        QTest::keyClick(WindowOf(anyInWindow), *c);
}

// What became of a drop.
struct DropResult {
    bool Entered = false;   // some widget under the pointer accepted the drag as it came in
    bool Accepted = false;  // the drop itself was accepted
    Qt::DropAction Action = Qt::IgnoreAction;
};

// Drags data over p of w and drops it there, as the window system delivers a drag from another program:
// the events go to w's native window, where Qt finds the widget under the pointer that takes drops. The
// enter is followed by a move that carries the action the enter accepted, as Qt's own drag handling does.
inline DropResult DropOnto(QWidget *w, QPoint p, const QMimeData &data,
                           Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction,
                           Qt::KeyboardModifiers mods = {})
{
    DropResult result;
    QPointer<QWindow> window = WindowOf(w);
    const QPoint where = InWindow(w, p);
    QDragEnterEvent enter(where, actions, &data, Qt::LeftButton, mods);
    QCoreApplication::sendEvent(window, &enter);
    result.Entered = enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction;
    if (!window)
        return result;
    QDragMoveEvent move(where, actions, &data, Qt::LeftButton, mods);
    if (result.Entered && (actions & enter.dropAction())) {
        move.setDropAction(enter.dropAction());
        move.accept();
    }
    QCoreApplication::sendEvent(window, &move);
    if (!window)
        return result;
    if (!move.isAccepted() || move.dropAction() == Qt::IgnoreAction) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);
        return result;
    }
    QDropEvent drop(QPointF(where), actions, &data, Qt::LeftButton, mods);
    drop.setDropAction(move.dropAction());
    QCoreApplication::sendEvent(window, &drop);
    result.Accepted = drop.isAccepted();
    result.Action = result.Accepted ? drop.dropAction() : Qt::IgnoreAction;
    return result;
}

namespace Detail {
// Keeps a copy of what a view put on a drag. The headless platform ends every QDrag at once without a
// drop, so the copy is taken as the QDrag is about to be freed.
class DragCatcher : public QObject {
public:
    DragCatcher() { qApp->installEventFilter(this); }
    ~DragCatcher() override { qApp->removeEventFilter(this); }
    bool Started = false;
    QMimeData Data;
    Qt::DropActions Actions;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::ChildAdded) {
            if (auto *drag = qobject_cast<QDrag *>(static_cast<QChildEvent *>(e)->child()))
                drag->installEventFilter(this);
        } else if (e->type() == QEvent::DeferredDelete) {
            if (auto *drag = qobject_cast<QDrag *>(watched); drag && drag->mimeData()) {
                Started = true;
                Actions = drag->supportedActions();
                for (const QString &format : drag->mimeData()->formats())
                    Data.setData(format, drag->mimeData()->data(format));
            }
        }
        return false;
    }
};

// The release that ends a drag belongs to the drag, not to the widget under the pointer.
class EatRelease : public QObject {
protected:
    bool eventFilter(QObject *, QEvent *e) override { return e->type() == QEvent::MouseButtonRelease; }
};
} // namespace Detail

struct DragResult {
    bool Started = false;  // the source started a drag
    DropResult Drop;       // what the widget under the pointer at the end made of it
};

// A drag the user makes inside the program: press on p of from, move past the drag distance, and drop at q
// of to. What the source put on its drag is delivered to the widget under q as the window system would.
inline DragResult DragAndDrop(QWidget *from, QPoint p, QWidget *to, QPoint q)
{
    DragResult result;
    QPointer<QWidget> target = to;
    {
        Detail::DragCatcher catcher;
        Press(from, p);
        const int step = QApplication::startDragDistance() + 2;
        Move(from, p + QPoint(step, 0));
        Move(from, p + QPoint(2 * step, step));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        result.Started = catcher.Started;
        if (result.Started && target)
            result.Drop = DropOnto(target, q, catcher.Data, catcher.Actions);
    }
    Detail::EatRelease eat;
    qApp->installEventFilter(&eat);
    if (target)
        Release(target, q);
    else
        QTest::mouseRelease(WindowOf(from), Qt::LeftButton, {}, InWindow(from, p));
    qApp->removeEventFilter(&eat);
    return result;
}

} // namespace UserInput
