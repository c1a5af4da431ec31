#pragma once
// A host window closing while a modal dialog or a box runs: the window's deleteLater is posted from
// a timer, so it runs inside the dialog's or the box's own event loop.

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// The window goes as soon as the event loop turns.
inline void CloseSoon(QWidget *Target)
{
    QTimer::singleShot(0, [Window = QPointer<QWidget>(Target)] {
        if (Window)
            Window->deleteLater();
    });
}

// Answers whatever modal dialog is still up after Ms, so a regression fails instead of hanging.
inline void CancelModalAfter(int Ms)
{
    QTimer::singleShot(Ms, [] {
        if (auto *Dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            Dialog->reject();
    });
}

// What a message box does to the caller: the event loop runs for a while, and the window goes in it.
inline void RunBoxWhileClosing(QWidget *Window)
{
    QEventLoop Box;
    CloseSoon(Window);
    QTimer::singleShot(50, &Box, &QEventLoop::quit);
    Box.exec();
}
