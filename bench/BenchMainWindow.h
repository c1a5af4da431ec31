#pragma once
// The main window as the benchmarks drive it: shown offscreen with its preview pane at a given size,
// and the event loop pumped until a load has come back.

#include "viewer/Form1.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSplitter>
#include <QTimer>

#include <numeric>

// Pumps the event loop until Done holds; false when it does not within a minute, so a wait that can
// never end fails the benchmark instead of hanging it.
template <typename Condition> inline bool Pump(Condition Done)
{
    // Sleeps until an event comes (a result posted by a thread, or the guard's tick), so the wait
    // takes no processor time from the threads it waits for.
    QTimer Guard;
    Guard.start(100);
    QElapsedTimer Clock;
    Clock.start();
    while (!Done()) {
        if (Clock.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The main window, shown offscreen, with its preview pane at Width x Height: the window grows by what
// the pane lacks, and the splitter gives the pane the width exactly.
inline bool ShowWithPaneSize(TForm1 &Form, int Width, int Height)
{
    Form.show();
    QCoreApplication::processEvents();
    QWidget *Pane = Form.RightMain();
    Form.resize(Form.size() + QSize(Width, Height) - Pane->size());
    QCoreApplication::processEvents();
    if (auto *Splitter = Form.findChild<QSplitter *>("Splitter1")) {
        QList<int> Sizes = Splitter->sizes();
        const int Total = std::accumulate(Sizes.begin(), Sizes.end(), 0);
        Sizes = {Total - Width, Width};
        Splitter->setSizes(Sizes);
        QCoreApplication::processEvents();
    }
    return Pane->size() == QSize(Width, Height);
}
