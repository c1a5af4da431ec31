#pragma once
// One picture command of the image editor on a thread of its own. The thread only reads the
// picture it was given and builds a new one; it posts its progress (at most every 200 ms) and then
// its end - the new picture, a failure's message, or nothing when it was stopped - to the window
// as events carrying the job's generation, so a window that gave up a job frees its late result
// unseen.

#include "imagelib/gui/GenerationEvents.h"
#include "tools/EditorCommands.h"

#include <QEvent>
#include <QString>
#include <QThread>

#include <cstdint>
#include <functional>
#include <memory>

struct TEditorJobTag;
using TEditorJobProgressEvent = TGenerationProgressEvent<TEditorJobTag>;

class TEditorJobDoneEvent : public QEvent
{
public:
    TEditorJobDoneEvent(std::uint64_t AGeneration, std::unique_ptr<TPixelGraphic> AGraphic, QString AError)
        : QEvent(EventType()), Generation(AGeneration), Graphic(std::move(AGraphic)), Error(std::move(AError))
    {
    }
    static QEvent::Type EventType()
    {
        static const QEvent::Type Type = QEvent::Type(QEvent::registerEventType());
        return Type;
    }
    std::uint64_t Generation;
    // None when the job was stopped or failed.
    std::unique_ptr<TPixelGraphic> Graphic;
    // A failure's message; empty otherwise.
    QString Error;
};

using TEditorCommand = std::function<std::unique_ptr<TPixelGraphic>(const TEditorProgress &Hooks)>;
// A command over the picture it reads.
using TEditorPictureCommand =
    std::function<std::unique_ptr<TPixelGraphic>(const TPixelGraphic &Source, const TEditorProgress &Hooks)>;

class TEditorJob : public QThread
{
public:
    // Command runs on the thread; it owns what it reads (a copy of the picture). Events go to Window.
    TEditorJob(QObject *Window, std::uint64_t Generation, TEditorCommand Command);
    // Stops the command and waits for it.
    ~TEditorJob() override;

protected:
    void run() override;

private:
    QObject *FWindow;
    const std::uint64_t FGeneration;
    TEditorCommand FCommand;
    std::int64_t FLastTick = 0;
    int FLastPercent = -1;
};
