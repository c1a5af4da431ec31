#pragma once
// The filter dialogs' preview threads. The source thread scales the host's picture once into the
// small copy the preview works on; each result thread filters that copy with a filter of its own.
// Both report only by events posted to the form; an event owns what it carries and names the run
// (generation) it belongs to, so the form frees the result of a run it has given up unseen, and
// events still queued for a form that is gone are freed by Qt.

#include "imagelib/core/Filters.h"
#include "imagelib/core/PixelGraphic.h"

#include <QEvent>
#include <QThread>

#include <cstdint>
#include <memory>

// Posted when the source copy is filled and the thread was not stopped.
class TFilterSourceReadyEvent : public QEvent
{
public:
    explicit TFilterSourceReadyEvent(std::uint64_t Generation);
    static QEvent::Type EventType();
    std::uint64_t Generation;
};

// Posted with the filtered copy when the result thread was not stopped.
class TFilterResultEvent : public QEvent
{
public:
    TFilterResultEvent(std::uint64_t Generation, std::unique_ptr<TPixelGraphic> Graphic);
    static QEvent::Type EventType();
    std::uint64_t Generation;
    std::unique_ptr<TPixelGraphic> Graphic;
};

// What both threads share: the form they post to, the run they belong to, the picture they read,
// and stopping.
class TFilterPreviewThread : public QThread
{
protected:
    TFilterPreviewThread(QObject *Window, std::uint64_t Generation, const TPixelGraphic &Source);
    // Asks the thread to stop and waits for it. Each thread's own destructor calls it, while the
    // members its run uses still exist.
    void Stop();
    // Posts the event unless the thread was told to stop.
    void PostUnlessStopped(std::unique_ptr<QEvent> Event);

    QObject *const FWindow;
    const std::uint64_t FGeneration;
    const TPixelGraphic &FSource;
};

class TCreateSrcPGThread : public TFilterPreviewThread
{
public:
    // Copy is already sized; the thread stretches Source into it, and a stop ends the stretch
    // through the copy's progress. Both stay the caller's and must outlive the thread.
    TCreateSrcPGThread(QObject *Window, std::uint64_t Generation, const TPixelGraphic &Source,
                       TPixelGraphic &Copy);
    ~TCreateSrcPGThread() override { Stop(); }

protected:
    void run() override;

private:
    TPixelGraphic &FCopy;
};

class TCreateDestPGThread : public TFilterPreviewThread
{
public:
    // Filters Source (the filled source copy, the caller's) with Filter, which the thread owns and
    // frees when it is done. The filter run is not interrupted: a stop frees its result unposted.
    TCreateDestPGThread(QObject *Window, std::uint64_t Generation, const TPixelGraphic &Source,
                        std::unique_ptr<TPGFilter> Filter);
    ~TCreateDestPGThread() override { Stop(); }

protected:
    void run() override;

private:
    std::unique_ptr<TPGFilter> FFilter;
};
