#pragma once
// Events a worker thread posts to a window: a finished picture and its progress. Each names the
// request (generation) it belongs to, so the window frees a result it no longer wants unseen; the
// picture event owns its picture until the window takes it, and events still queued for a window
// that is gone are freed by Qt, picture and all. Tag makes each window's events a type of its own.

#include "imagelib/core/PixelGraphic.h"

#include <QEvent>

#include <chrono>
#include <cstdint>
#include <memory>

template <class Tag> class TGenerationPictureEvent : public QEvent
{
public:
    TGenerationPictureEvent(std::uint64_t AGeneration, std::unique_ptr<TPixelGraphic> AGraphic)
        : QEvent(EventType()), Generation(AGeneration), Graphic(std::move(AGraphic))
    {
    }
    static QEvent::Type EventType()
    {
        static const QEvent::Type Type = QEvent::Type(QEvent::registerEventType());
        return Type;
    }
    std::uint64_t Generation;
    std::unique_ptr<TPixelGraphic> Graphic;
};

template <class Tag> class TGenerationProgressEvent : public QEvent
{
public:
    TGenerationProgressEvent(std::uint64_t AGeneration, int AStage, int APercent)
        : QEvent(EventType()), Generation(AGeneration), Stage(AStage), Percent(APercent)
    {
    }
    static QEvent::Type EventType()
    {
        static const QEvent::Type Type = QEvent::Type(QEvent::registerEventType());
        return Type;
    }
    std::uint64_t Generation;
    int Stage;
    int Percent;
};

// Milliseconds of a steady clock, for throttling progress posts.
inline std::int64_t TickCount()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
