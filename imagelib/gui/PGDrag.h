#pragma once
// Dragging one control onto another inside the program, as the view and its paint box offer it:
// a drag carries no data, only its source object, and the target's drag-over handler decides
// whether it may be dropped. Drags from other programs arrive with no source.

#include <QCursor>
#include <QPoint>

#include <cstdint>
#include <functional>

class QMouseEvent;
class QObject;
class QWidget;

// dmAutomatic starts a drag when the left button is pressed and the mouse moves away; the press
// then reaches none of the control's mouse handlers.
enum TDragMode : std::uint8_t { dmManual, dmAutomatic };

enum TDragState : std::uint8_t { dsDragEnter, dsDragLeave, dsDragMove };

// The source side of one control: remembers the press and runs the drag once the mouse has moved
// far enough.
class TPGDragSource
{
public:
    TDragMode Mode = dmManual;
    QCursor Cursor{Qt::DragMoveCursor};

    // Whether the press belongs to a drag (then no mouse handler sees it).
    bool Press(const QMouseEvent &Event);
    // Whether the move belongs to a pressed drag; starts it once the start distance is passed.
    bool Move(QWidget &Source, const QMouseEvent &Event);
    // Whether the release ends a press that never became a drag.
    bool Release();

    // Called around the drag: OnStart before it runs, OnEnd with the widget that took the drop
    // (none when cancelled) and the mouse position in that widget. Either may let the source's window
    // go (a box): the drag then does not run, or nothing more is done.
    std::function<void()> OnStart;
    std::function<void(QObject *Target, int X, int Y)> OnEnd;

private:
    void Run(QWidget &Source);

    bool FPressed = false;
    QPoint FPressPos;
};
