#include "tools/EditorJob.h"

#include <QCoreApplication>

#include <exception>

TEditorJob::TEditorJob(QObject *Window, std::uint64_t Generation, TEditorCommand Command)
    : FWindow(Window), FGeneration(Generation), FCommand(std::move(Command))
{
}

TEditorJob::~TEditorJob()
{
    requestInterruption();
    wait();
}

void TEditorJob::run()
{
    TEditorProgress Hooks;
    Hooks.Progress = [this](TPixelGraphic *, int Step, int Max, bool &Abort) {
        if (isInterruptionRequested()) {
            Abort = true;
            return;
        }
        // The gauge moves at most every 200 ms, so a fast command posts next to nothing.
        const std::int64_t Now = TickCount();
        if (Max <= 0 || Now - FLastTick <= 200)
            return;
        const int Percent = int(std::int64_t(Step) * 100 / Max);
        if (Percent == FLastPercent)
            return;
        FLastTick = Now;
        FLastPercent = Percent;
        if (FWindow)
            QCoreApplication::postEvent(FWindow, new TEditorJobProgressEvent(FGeneration, 1, Percent));
    };
    std::unique_ptr<TPixelGraphic> Result;
    QString Error;
    try {
        Result = FCommand(Hooks);
    } catch (const std::exception &E) {
        Error = QString::fromStdString(E.what());
    } catch (...) {
        Error = QStringLiteral("Unknown error");
    }
    FCommand = {};
    if (isInterruptionRequested())
        Result.reset();
    // The window outlives the job (it stops and waits for it before it goes), and Qt frees events
    // still queued for a window it deletes.
    if (FWindow)
        QCoreApplication::postEvent(FWindow, new TEditorJobDoneEvent(FGeneration, std::move(Result), Error));
}
