#pragma once
// The hourglass for as long as the object lives, put back however the work ends.

#include <QGuiApplication>

class TBusyCursor
{
public:
    explicit TBusyCursor(bool Show = true) : FShown(Show)
    {
        if (FShown)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TBusyCursor() { Restore(); }
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;

    // Before a menu or a box waits for the user, who must not see the hourglass over it.
    void Restore()
    {
        if (FShown)
            QGuiApplication::restoreOverrideCursor();
        FShown = false;
    }

private:
    bool FShown;
};
