#pragma once
// The AVI player: plays the video stream of an AVI clip frame by frame and, when asked, its first
// audio stream. A precise timer on the user-interface thread paces the frames, so everything a tick
// does (stopping at the end of the range, restarting the sound) runs on that thread. In transparent
// mode the frame's key colour (its bottom-left pixel) lets the parent show through, which Qt composes.

#include "viewer/controls/AudioPlay.h"

#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <memory>

class TAviFile;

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

signals:
    // OnOpen, OnClose, OnStart, OnStop.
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

    std::unique_ptr<TAviFile> FClip;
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
