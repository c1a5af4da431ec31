#pragma once
// The AVI player: plays the video stream of an AVI clip frame by frame and, when asked, its first
// audio stream. A precise timer on the user-interface thread paces the frames, so everything a tick
// does (stopping at the end of the range, restarting the sound) runs on that thread. Frames are
// fetched, decoded and scaled to the view by a worker thread a frame ahead of the one shown; a paint
// draws the frame that is ready and never waits for one. In transparent mode the frame's key colour
// (its bottom-left pixel) lets the parent show through, which Qt composes.

#include "viewer/controls/AudioPlay.h"

#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>

class TAviFile;
class TAviFrameFetcher;

// Where the frame goes in the control: at (X, Y), DrawWidth x DrawHeight before stretching.
struct TAviLayout
{
    int X = 0;
    int Y = 0;
    int DrawWidth = 0;
    int DrawHeight = 0;
};

// Frame is the clip's frame size, empty when no clip is open (the control's size is drawn then).
TAviLayout AviLayout(QSize Control, QSize Frame, bool Stretch, bool Center);
// Milliseconds per frame: Scale * 1000 / Rate rounded to the nearest, at least 1.
int AviFrameInterval(int Scale, int Rate);
// Frame with every pixel of its bottom-left pixel's colour transparent (ARGB32).
QImage KeyOutBottomLeft(const QImage &Frame);

class TAVIPlay : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool Active READ GetActive WRITE SetActive)
    Q_PROPERTY(bool AutoSize READ GetAutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool Center READ GetCenter WRITE SetCenter)
    Q_PROPERTY(QString FileName READ GetFileName WRITE SetFileName)
    Q_PROPERTY(bool PlaySound READ GetPlaySound WRITE SetPlaySound)
    Q_PROPERTY(int Repetitions READ GetRepetitions WRITE SetRepetitions)
    Q_PROPERTY(int StartFrame READ GetStartFrame WRITE SetStartFrame)
    Q_PROPERTY(int StopFrame READ GetStopFrame WRITE SetStopFrame)
    Q_PROPERTY(bool Stretch READ GetStretch WRITE SetStretch)
    Q_PROPERTY(bool Transparent READ GetTransparent WRITE SetTransparent)
    Q_PROPERTY(QColor Color READ GetColor WRITE SetColor)

public:
    explicit TAVIPlay(QWidget *Parent = nullptr);
    ~TAVIPlay() override;

    bool GetActive() const { return FActive; }
    void SetActive(bool Value);
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    bool GetCenter() const { return FCenter; }
    void SetCenter(bool Value);
    QString GetFileName() const { return FFileName; }
    // Closes the clip and opens the new one; playback resumes when it was running.
    void SetFileName(const QString &Value);
    bool GetPlaySound() const { return FPlaySound; }
    // Also while playing: off silences at once, on plays on from the current frame.
    void SetPlaySound(bool Value);
    int GetRepetitions() const { return FRepetitions; }
    // Passes over the range; 0 or less plays without end.
    void SetRepetitions(int Value) { FRepetitions = Value; }
    int GetStartFrame() const { return FStartFrame; }
    // Both clamped to the clip's frames while one is open.
    void SetStartFrame(int Value);
    int GetStopFrame() const { return FStopFrame; }
    void SetStopFrame(int Value);
    bool GetStretch() const { return FStretch; }
    void SetStretch(bool Value);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    QColor GetColor() const { return FColor; }
    void SetColor(const QColor &Value);

    // Opens FileName; a file that cannot be played leaves the player closed, without a message.
    void Open();
    void Close();
    void Reopen();
    // Plays frames Start..Stop, Repetitions times (0: without end).
    void Play(int Start, int Stop, int Repetitions);
    void Stop();

    bool IsOpen() const { return FClip != nullptr; }
    TAviFile *Clip() const { return FClip.get(); }
    int FrameCount() const { return FFrameCount; }
    QSize FrameSize() const { return FFrameSize; }
    int CurrentFrame() const { return FCurrentFrame; }
    // Milliseconds between frames while playing.
    int FrameInterval() const { return FFrameInterval; }
    const QTimer &FrameTimer() const { return FTimer; }
    // One frame interval: the timer's slot, which tests call to step through a clip.
    void TimerTick();
    // The frame the last paint showed, -1 when it showed none.
    int DrawnFrame() const { return FDrawnFrame; }
    // The frame ready to be painted, -1 when there is none (not fetched yet, or it failed).
    int ReadyFrame() const { return FReadyIndex; }
    // The frame fetched ahead of the current one, -1 when none has come yet.
    int AheadFrame() const { return FAheadIndex; }
    // Whether the fetch of the current frame has come back, with the frame or without.
    bool CurrentFrameSettled() const { return FSettledFrame == FCurrentFrame; }
    // The frames the clip holds: its frame count, or fewer once its data is found to end early.
    int PlayableFrames() const { return FPlayableFrames; }

signals:
    // OnOpen, OnClose, OnStart, OnStop. Handlers may close the clip, stop or play it, or destroy the
    // player (say, through a box that lets its window close): what they did stands, and the step
    // that raised the event ends there.
    void Opened();
    void Closed();
    void Started();
    void Stopped();
    // Playing stopped because frame after frame could not be fetched: the clip is damaged.
    void FramesFailed();

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    void ApplyAutoSize();
    void StartSound(int First, int Last);
    int ClampFrame(int Value) const;
    void CountFetch(bool Fetched);
    // The last frame played: the range's end, or the clip's last frame when its data ends before.
    int LastPlayedFrame() const;
    // Asks the worker for the current frame (unless it is ready) and the one after it.
    void RequestFrames();
    // The size the worker scales frames to: what the paint draws them at.
    QSize FetchSize() const;
    void FrameFetched(std::uint64_t Generation, int Index, const QImage &Image, int Playable);
    void ShowReady(int Index, const QImage &Image);

    // Shared with the fetcher's worker, which may end after the player has closed the clip.
    std::shared_ptr<TAviFile> FClip;
    // Declared after the clip: it goes first, as its worker reads the clip.
    std::unique_ptr<TAviFrameFetcher> FFetcher;
    std::uint64_t FGeneration = 0;
    bool FGenerationKeyed = false;
    QImage FReady;
    bool FReadyKeyed = false;
    int FReadyIndex = -1;
    QImage FAhead;
    int FAheadIndex = -1;
    int FSettledFrame = -1;
    int FPlayableFrames = 0;
    TAudioPlay FAudio;
    QTimer FTimer;
    int FFrameCount = 0;
    QSize FFrameSize;
    int FCurrentFrame = 0;
    int FFrameInterval = 0;
    int FPassesLeft = 0;
    int FDrawnFrame = -1;
    // Frames in a row that could not be fetched while playing, and the last of them.
    int FFailedFetches = 0;
    int FFailedFrame = -1;
    // Advanced by every Play and Stop: a start whose OnStart handler stopped or played again gives up.
    std::uint64_t FRunSerial = 0;

    bool FActive = false;
    bool FAutoSize = true;
    bool FCenter = true;
    QString FFileName;
    bool FPlaySound = true;
    int FRepetitions = 0;
    int FStartFrame = 1;
    int FStopFrame = 0;
    bool FStretch = false;
    bool FTransparent = true;
    QColor FColor;
};
