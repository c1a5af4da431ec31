#pragma once
// Which window a user's pointer reaches, as a window system decides it: the offscreen platform sends
// every event to the window a test names, so a hint lying over a control would never be in the way.
#include <QGuiApplication>
#include <QWindow>

// The window under Global as they are stacked: tool tips above drop-downs and other tool windows,
// those above ordinary windows; a window that lets input through is passed over.
inline QWindow *WindowAt(QPoint Global)
{
    const auto Layer = [](const QWindow *W) {
        switch (W->type()) {
        case Qt::ToolTip:
            return 3;
        case Qt::Popup:
        case Qt::Tool:
            return 2;
        default:
            return 1;
        }
    };
    QWindow *Found = nullptr;
    for (QWindow *W : QGuiApplication::topLevelWindows()) {
        if (!W->isVisible() || !W->geometry().contains(Global) ||
            (W->flags() & Qt::WindowTransparentForInput))
            continue;
        if (!Found || Layer(W) >= Layer(Found))
            Found = W;
    }
    return Found;
}
