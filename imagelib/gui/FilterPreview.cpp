/*
 * Scales a picture into a small copy and filters that copy on worker threads, handing each outcome
 * to a window as a posted event. The copy has to be filled before a result thread reads it, which
 * the source thread's ready event announces. The pictures read are held by reference, and the
 * interruption flag decides whether an outcome is posted.
 */
#include "FilterPreview.h"

#include <QCoreApplication>

TFilterSourceReadyEvent::TFilterSourceReadyEvent(std::uint64_t Generation)
    : QEvent(EventType()), Generation(Generation)
{
}

QEvent::Type TFilterSourceReadyEvent::EventType()
{
    // Registered once, on first use, so that each event of this class carries the same number and
    // a receiver can recognise it by comparing types.
    static const auto Type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return Type;
}

TFilterResultEvent::TFilterResultEvent(std::uint64_t Generation, std::unique_ptr<TPixelGraphic> Graphic)
    : QEvent(EventType()), Generation(Generation), Graphic(std::move(Graphic))
{
}

QEvent::Type TFilterResultEvent::EventType()
{
    static const auto Type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return Type;
}

TFilterPreviewThread::TFilterPreviewThread(QObject *Window, std::uint64_t Generation,
                                           const TPixelGraphic &Source)
    : FWindow(Window), FGeneration(Generation), FSource(Source)
{
}

void TFilterPreviewThread::Stop()
{
    // This only sets a flag; the wait then blocks the caller until run returns, which for a result
    // thread can take as long as its filter does.
    requestInterruption();
    wait();
}

// Posting hands the event to Qt, which deletes it after delivery. A stop that comes just after the
// check does not recall the event, so the receiver still has to compare generations.
void TFilterPreviewThread::PostUnlessStopped(std::unique_ptr<QEvent> Event)
{
    // The event and what it owns are freed here when the form no longer wants them.
    if (!isInterruptionRequested())
        QCoreApplication::postEvent(FWindow, Event.release());
}

TCreateSrcPGThread::TCreateSrcPGThread(QObject *Window, std::uint64_t Generation, const TPixelGraphic &Source,
                                       TPixelGraphic &Copy)
    : TFilterPreviewThread(Window, Generation, Source), FCopy(Copy)
{
}

void TCreateSrcPGThread::run()
{
    if (isInterruptionRequested())
        return;
    if (FCopy.GetWidth() > 0 && FCopy.GetHeight() > 0) {
        // The callback captures this thread while the copy outlives it, so each way out below
        // clears it again.
        FCopy.SetOnProgress(
            [this](TPixelGraphic *, int, int, bool &Abort) { Abort = isInterruptionRequested(); });
        try {
            FCopy.StretchFrom(FSource);
        } catch (...) {
            // A copy that cannot be made leaves the preview empty; the dialog works without it.
            FCopy.SetOnProgress({});
            return;
        }
        FCopy.SetOnProgress({});
    }
    // An aborted stretch may leave the copy half filled, but the flag that aborted it is still set
    // and keeps the ready event from being posted. An empty copy is reported as ready without a
    // stretch.
    PostUnlessStopped(std::make_unique<TFilterSourceReadyEvent>(FGeneration));
}

TCreateDestPGThread::TCreateDestPGThread(QObject *Window, std::uint64_t Generation,
                                         const TPixelGraphic &Source, std::unique_ptr<TPGFilter> Filter)
    : TFilterPreviewThread(Window, Generation, Source), FFilter(std::move(Filter))
{
}

void TCreateDestPGThread::run()
{
    auto Result = std::make_unique<TPixelGraphic>();
    try {
        Result->ApplyFilter(*FFilter, FSource);
    } catch (...) {
        // A failing filter leaves the previous preview on screen.
        Result.reset();
    }
    // The filter is freed on this thread before the result is posted, so it is gone by the time
    // the window receives the picture.
    FFilter.reset();
    if (Result)
        PostUnlessStopped(std::make_unique<TFilterResultEvent>(FGeneration, std::move(Result)));
}
