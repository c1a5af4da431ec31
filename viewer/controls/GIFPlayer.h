#pragma once
// The animated GIF control: shows a GIF file, animated when it has several frames. It decodes the
// file with its own decoder (GIFFrames.h), composes the frames on an ARGB32 picture of the logical
// screen and plays them with the frame delays through a TTimerEx.

#include "viewer/controls/GIFFrames.h"
#include "viewer/controls/TimerEx.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <vector>

class TStream;

// The flags that place the picture in the control.
struct TGIFLayout
{
    bool Stretch = false;
    bool StretchRatio = false;
    bool StretchBigOnly = false;
    bool Tile = false;
    bool Center = false;
};

// Whether the picture is drawn stretched in a control of size Client.
bool GIFStretchNeeded(const TGIFLayout &Layout, QSize Client, QSize Picture);
// Where the picture is drawn in a control of size Client (for Tile, the whole control); empty
// without a picture.
QRect GIFDestRect(const TGIFLayout &Layout, QSize Client, QSize Picture);

// OnProgress's PercentageProcessed: Processed of Size in percent, rounded to the nearest.
int GIFProgressPercentage(std::int64_t Processed, std::int64_t Size);

class TGIFPlayer : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool Animate READ GetAnimate WRITE SetAnimate)
    Q_PROPERTY(bool AutoSize READ GetAutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool Center READ GetCenter WRITE SetCenter)
    Q_PROPERTY(int CurrentFrame READ GetCurrentFrame WRITE SetCurrentFrame)
    Q_PROPERTY(bool DoubleBuffered READ GetDoubleBuffered WRITE SetDoubleBuffered)
    Q_PROPERTY(bool FirstImageOnly READ GetFirstImageOnly WRITE SetFirstImageOnly)
    Q_PROPERTY(bool Loop READ GetLoop WRITE SetLoop)
    Q_PROPERTY(bool Opaque READ GetOpaque WRITE SetOpaque)
    Q_PROPERTY(int Speed READ GetSpeed WRITE SetSpeed)
    Q_PROPERTY(bool Stretch READ GetStretch WRITE SetStretch)
    Q_PROPERTY(bool StretchRatio READ GetStretchRatio WRITE SetStretchRatio)
    Q_PROPERTY(bool StretchBigOnly READ GetStretchBigOnly WRITE SetStretchBigOnly)
    Q_PROPERTY(bool Tile READ GetTile WRITE SetTile)
    Q_PROPERTY(bool Threaded READ GetThreaded WRITE SetThreaded)
    Q_PROPERTY(bool Visible READ GetVisible WRITE SetVisible)
    Q_PROPERTY(QColor Color READ GetColor WRITE SetColor)

public:
    explicit TGIFPlayer(QWidget *Parent = nullptr);
    ~TGIFPlayer() override;

    // False, keeping the picture shown, when the file does not exist or is no regular file (a
    // folder, a device, a pipe); False, with the control cleared, when it is no GIF the decoder can
    // read. A file that cannot be read raises the stream's error. A load that a Progress handler
    // overtakes (by clearing or loading this control) gives False and leaves what the handler made.
    bool LoadFromFile(const QString &FileName);
    // The same for the whole content of Stream.
    bool LoadFromStream(TStream &Stream);
    // Shows a file decoded elsewhere (the preview pane decodes on its loader thread): Bytes are
    // the file's bytes, File what DecodeGIFFile made of them. False, cleared, for a file without
    // frames.
    bool LoadDecoded(QByteArray Bytes, TGIFFile File);
    void Clear();

    int GIFWidth() const { return FFile.Width; }
    int GIFHeight() const { return FFile.Height; }
    bool IsAnimated() const { return FFile.Frames.size() > 1; }
    bool IsEmpty() const { return FEmpty; }
    TGIFVersion Version() const { return FFile.Version; }
    // Frame 1 at its own size without transparency, made on first use; null when empty.
    QImage FirstFrameBitmap();

    // Loads a copy of Source's file; an empty or absent Source clears.
    void Assign(const TGIFPlayer *Source);
    // FirstFrameBitmap into Bitmap.
    void AssignTo(QImage &Bitmap);
    // The picture as stored with a window's layout: a 4-byte size, then the file's bytes; nothing
    // is written for an empty control.
    void WriteDataProperty(TStream &Stream) const;
    void ReadDataProperty(TStream &Stream);

    bool GetAnimate() const { return FAnimate; }
    void SetAnimate(bool Value);
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    bool GetCenter() const { return FLayout.Center; }
    void SetCenter(bool Value);
    int GetCurrentFrame() const { return FCurrentFrame; }
    void SetCurrentFrame(int Value);
    bool GetDoubleBuffered() const { return FDoubleBuffered; }
    void SetDoubleBuffered(bool Value) { FDoubleBuffered = Value; }
    bool GetFirstImageOnly() const { return FFirstImageOnly; }
    void SetFirstImageOnly(bool Value) { FFirstImageOnly = Value; }
    bool GetLoop() const { return FLoop; }
    void SetLoop(bool Value);
    bool GetOpaque() const { return FOpaque; }
    void SetOpaque(bool Value);
    int GetSpeed() const { return FSpeed; }
    void SetSpeed(int Value);
    bool GetStretch() const { return FLayout.Stretch; }
    void SetStretch(bool Value);
    bool GetStretchRatio() const { return FLayout.StretchRatio; }
    void SetStretchRatio(bool Value);
    bool GetStretchBigOnly() const { return FLayout.StretchBigOnly; }
    void SetStretchBigOnly(bool Value);
    bool GetTile() const { return FLayout.Tile; }
    void SetTile(bool Value);
    bool GetThreaded() const { return FThreaded; }
    void SetThreaded(bool Value);
    TThreadPriority GetThreadPriority() const { return FThreadPriority; }
    void SetThreadPriority(TThreadPriority Value);
    // The control's own flag, apart from QWidget's visibility: off, it paints nothing.
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool Value);
    QColor GetColor() const { return FColor; }
    void SetColor(const QColor &Value);

    // The frames as decoded; Index is 1-based.
    int FrameCount() const { return int(FFile.Frames.size()); }
    const TGIFFrame &Frame(int Index) const { return FFile.Frames[std::size_t(Index - 1)]; }
    int LoopCount() const { return FFile.LoopCount; }
    int LoopsDone() const { return FLoopsDone; }
    // The composed logical screen at its full size, made on request; alpha 0 where no frame has
    // drawn an opaque pixel.
    QImage Composite() const { return GIFScreenPicture(FFile, FComposite); }
    // What the control keeps of it: the frames' area only, at its step (GIFFrames.h).
    const QImage &KeptComposite() const { return FComposite; }
    // The animation timer while the animation runs, else null.
    TTimerEx *AnimationTimer() const { return FTimer; }
    // The rectangle the picture is drawn into.
    QRect GetDestRect() const;
    // Paints at once, not at the next paint event; skipped while a paint runs, without a parent
    // and when Visible is off.
    void Repaint();

signals:
    // Handlers may clear, load or destroy the control (say, through a box that lets its window
    // close) or stop its animation: what they did stands, and the load or step that raised the
    // event ends there.
    // OnChanging, OnChange: before and after the shown frame changes, and around the first frame
    // of a load.
    void Changing();
    void Change();
    // During loading; clearing KeepOnProcessing abandons the load.
    void Progress(int BytesProcessed, int BytesToProcess, int PercentageProcessed, bool &KeepOnProcessing);
    // OnWrapAnimation: each time the animation passes its last frame.
    void WrapAnimation();

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    bool DecodeGIF(QByteArray Bytes);
    void Install(QByteArray Bytes, TGIFFile File);
    void FreeFrames();
    void DrawFrame(int Index);
    void DisposeFrame(int Index);
    // The time frame Index stays on screen at the current speed, in milliseconds.
    unsigned FrameTime(int Index) const;
    void StartAnimationTimer(unsigned Interval);
    void StopAnimation();
    void AnimationTick();
    bool CountedAnimationDone() const;
    // Starts the timer when the animation should run and none does, or frees it when it should not.
    void UpdateAnimationTimer();
    // Sets the opaque attribute from whether the picture covers the control; true when it changed.
    bool UpdateOpaque();
    bool CoversControl() const;
    void LayoutChanged();

    QByteArray FData;
    TGIFFile FFile;
    QImage FComposite;
    QImage FFirstFrame;
    bool FEmpty = true;
    TTimerEx *FTimer = nullptr;
    int FCurrentFrame = 1;
    // The frame last drawn on the composite, 0 before any.
    int FShownFrame = 0;
    int FLoopsDone = 1;
    bool FFirstTickPending = true;
    bool FRepainting = false;
    // Advances with every load and clear, so a load finds out that a Progress handler overtook it.
    std::uint64_t FLoadSerial = 0;

    bool FAnimate = false;
    bool FAutoSize = false;
    bool FDoubleBuffered = true;
    bool FFirstImageOnly = false;
    bool FLoop = false;
    bool FOpaque = false;
    int FSpeed = 100;
    TGIFLayout FLayout;
    bool FThreaded = false;
    TThreadPriority FThreadPriority = TThreadPriority::tpNormal;
    bool FVisible = true;
    QColor FColor;
};
