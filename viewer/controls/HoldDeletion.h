#pragma once
// Holds back the deferred deletion of a widget and of the widgets that hold it for as long as it
// lives. A handler that runs a box may let its window close in the box's event loop; where the
// handler runs in the middle of a step that cannot stop half-way (the widget's own paint, or Qt's
// handling of the click or key that raised it), the widget and its window go as soon as the hold
// ends instead, once the event that raised the handler has been handled. A direct delete is not held
// back: such handlers may not delete the widget or its window themselves.

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <vector>

class THoldDeletion : public QObject
{
public:
    // The filter sits on the widgets themselves: one on the application, installed while an
    // application filter is being run (a key filter that repaints), would have Qt run that filter
    // again for the same event.
    explicit THoldDeletion(QWidget *Held)
    {
        for (QWidget *Widget = Held; Widget; Widget = Widget->parentWidget()) {
            Widget->installEventFilter(this);
            FWatched.push_back(Widget);
        }
    }
    ~THoldDeletion() override
    {
        for (const QPointer<QWidget> &Widget : FWatched)
            if (Widget)
                Widget->removeEventFilter(this);
        for (const QPointer<QObject> &Object : FDeferred)
            if (Object)
                Object->deleteLater();
    }
    THoldDeletion(const THoldDeletion &) = delete;
    THoldDeletion &operator=(const THoldDeletion &) = delete;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() != QEvent::DeferredDelete)
            return false;
        FDeferred.push_back(Watched);
        return true;
    }

private:
    std::vector<QPointer<QWidget>> FWatched;
    std::vector<QPointer<QObject>> FDeferred;
};
