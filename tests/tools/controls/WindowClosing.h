#pragma once
// A host window closing while a modal dialog or a box runs: the window's deleteLater is posted from
// a timer, so it runs inside the dialog's or the box's own event loop.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// The window goes as soon as the event loop turns.
inline void CloseSoon(QWidget *Target)
{
    QTimer::singleShot(0, [Window = QPointer<QWidget>(Target)] {
        if (Window)
            Window->deleteLater();
    });
}

// Answers the modal dialog that is up once Ready holds, checked as the event loop turns, or after a
// generous deadline so that a regression fails instead of hanging. A fixed delay would answer too
// early on a loaded machine; and the answer ends with the scope that made it, so it never reaches a
// later test's dialog.
class TCancelModal
{
public:
    explicit TCancelModal(std::function<bool()> Ready = [] { return false; }, int DeadlineMs = 60000)
    {
        FClock.start();
        QObject::connect(&FPoll, &QTimer::timeout, [this, Ready = std::move(Ready), DeadlineMs] {
            if (!Ready() && FClock.elapsed() < DeadlineMs)
                return;
            auto *Dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!Dialog)
                return;
            FPoll.stop();
            Dialog->reject();
        });
        FPoll.start(10);
    }

private:
    QTimer FPoll;
    QElapsedTimer FClock;
};

// What a message box does to the caller: the event loop runs for a while, and the window goes in it.
inline void RunBoxWhileClosing(QWidget *Window)
{
    QEventLoop Box;
    CloseSoon(Window);
    QTimer::singleShot(50, &Box, &QEventLoop::quit);
    Box.exec();
}
