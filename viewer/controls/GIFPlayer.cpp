#include "viewer/controls/GIFPlayer.h"

#include "imagelib/core/Stream.h"
#include "platform/files/FileNames.h"
#include "viewer/controls/FrameMemory.h"

#include <QElapsedTimer>
#include <QMetaMethod>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstring>

bool GIFStretchNeeded(const TGIFLayout &Layout, QSize Client, QSize Picture)
{
    if (!(Layout.Stretch || Layout.StretchRatio) || Client == Picture)
        return false;
    return !(Layout.StretchBigOnly && Client.width() >= Picture.width() &&
             Client.height() >= Picture.height());
}

QRect GIFDestRect(const TGIFLayout &Layout, QSize Client, QSize Picture)
{
    if (Picture.width() <= 0 || Picture.height() <= 0)
        return {};
    const QRect ClientRect(QPoint(0, 0), Client);
    if (GIFStretchNeeded(Layout, Client, Picture)) {
        if (Layout.Stretch || !Layout.StretchRatio)
            return ClientRect;
        const float Ratio = std::min(float(Client.width()) / float(Picture.width()),
                                     float(Client.height()) / float(Picture.height()));
        const float MarginX = (float(Client.width()) - float(Picture.width()) * Ratio) / 2;
        const float MarginY = (float(Client.height()) - float(Picture.height()) * Ratio) / 2;
        if (!std::isfinite(MarginX) || !std::isfinite(MarginY))
            return ClientRect;
        // To the nearest integer, halves to the even one.
        const int X = int(std::nearbyint(MarginX));
        const int Y = int(std::nearbyint(MarginY));
        return QRect(QPoint(X, Y), QPoint(Client.width() - X - 1, Client.height() - Y - 1));
    }
    if (Layout.Tile)
        return ClientRect;
    if (Layout.Center)
        return QRect(QPoint((Client.width() - Picture.width()) / 2, (Client.height() - Picture.height()) / 2),
                     Picture);
    return QRect(QPoint(0, 0), Picture);
}

TGIFPlayer::TGIFPlayer(QWidget *Parent) : QWidget(Parent), FColor(palette().color(QPalette::Window))
{
    resize(105, 105);
}

TGIFPlayer::~TGIFPlayer()
{
    // The timer goes first: its worker must not hand a tick to a control being torn down.
    StopAnimation();
}

bool TGIFPlayer::LoadFromFile(const QString &FileName)
{
    // Only a regular file is read: a folder or a device is no picture, and a pipe would block the
    // read for as long as nobody writes to it. Such names keep the picture, as a missing file does.
    const TFileStatus Status = FileStatus(FileName);
    if (!Status.Exists || !Status.Regular)
        return false;
    TFileStream Stream(FileNameToBytes(FileName).toStdString(), TFileMode::fmOpenRead);
    return LoadFromStream(Stream);
}

bool TGIFPlayer::LoadFromStream(TStream &Stream)
{
    const std::int64_t Size = Stream.Size();
    QByteArray Bytes = NewLargeByteArray(qsizetype(std::max<std::int64_t>(Size, 0)));
    Stream.SetPosition(0);
    if (!Bytes.isEmpty())
        Stream.ReadBuffer(Bytes.data(), std::size_t(Bytes.size()));
    return DecodeGIF(std::move(Bytes));
}

int GIFProgressPercentage(std::int64_t Processed, std::int64_t Size)
{
    // Rounded to the nearest, halves up, as the progress of every other load.
    return Size > 0 ? int((Processed * 200 + Size) / (Size * 2)) : 0;
}

bool TGIFPlayer::DecodeGIF(QByteArray Bytes)
{
    FreeFrames();
    // Nothing of the previous picture is shown while the new one decodes.
    FComposite = QImage();
    FEmpty = true;
    // The decoder reads its own bytes into its own file: a Progress handler may clear or reload
    // this control, which frees only what the control holds. Whatever the handler did is then the
    // latest state and stands; this load gives up.
    // The handler may also destroy the control, which ends the load.
    const std::uint64_t Load = ++FLoadSerial;
    const QPointer<TGIFPlayer> Self(this);
    TGIFFile File;
    TGIFDecodeOptions Options;
    Options.FirstImageOnly = FFirstImageOnly;
    bool KeepLoading = true;
    if (isSignalConnected(QMetaMethod::fromSignal(&TGIFPlayer::Progress)))
        Options.Progress = [this, &Self, Load, &KeepLoading](std::int64_t Processed, std::int64_t Size) {
            emit Progress(int(Processed), int(Size), GIFProgressPercentage(Processed, Size), KeepLoading);
            return Self && KeepLoading && FLoadSerial == Load;
        };
    const auto *Data = reinterpret_cast<const std::uint8_t *>(Bytes.constData());
    const bool Decoded = !Bytes.isEmpty() && DecodeGIFFile({Data, std::size_t(Bytes.size())}, File, Options);
    if (!Self || FLoadSerial != Load)
        return false;
    if (!Decoded) {
        Clear();
        return false;
    }
    Install(std::move(Bytes), std::move(File));
    return true;
}

bool TGIFPlayer::LoadDecoded(QByteArray Bytes, TGIFFile File)
{
    FreeFrames();
    ++FLoadSerial;
    if (File.Frames.empty() || File.Width <= 0 || File.Height <= 0) {
        Clear();
        return false;
    }
    Install(std::move(Bytes), std::move(File));
    return true;
}

void TGIFPlayer::Install(QByteArray Bytes, TGIFFile File)
{
    FData = std::move(Bytes);
    FFile = std::move(File);
    // The decoder composed frame 1 already, on its own thread when the pane loads the file.
    FComposite = std::exchange(FFile.Composite, QImage());
    const bool Composed = !FComposite.isNull();
    if (!Composed)
        FComposite = NewComposite(FFile);
    if (FAutoSize)
        resize(GIFWidth(), GIFHeight());
    FEmpty = false;
    UpdateOpaque();
    // The handlers may clear, load or destroy the control: what they made stands.
    const QPointer<TGIFPlayer> Self(this);
    const std::uint64_t Load = FLoadSerial;
    emit Changing();
    if (!Self || FLoadSerial != Load)
        return;
    if (Composed)
        FShownFrame = 1;
    else
        DrawFrame(1);
    emit Change();
    if (!Self || FLoadSerial != Load)
        return;
    update();
    UpdateAnimationTimer();
}

void TGIFPlayer::FreeFrames()
{
    StopAnimation();
    FFile = TGIFFile();
    FData.clear();
    FCurrentFrame = 1;
    FShownFrame = 0;
    FLoopsDone = 1;
    FFirstTickPending = true;
    FFirstFrame = QImage();
}

void TGIFPlayer::Clear()
{
    FreeFrames();
    ++FLoadSerial;
    FComposite = QImage();
    FEmpty = true;
    UpdateOpaque();
    update();
}

QImage TGIFPlayer::FirstFrameBitmap()
{
    if (FEmpty || FFile.Frames.empty())
        return {};
    if (FFirstFrame.isNull())
        FFirstFrame = FFile.Frames.front().Bitmap.convertToFormat(QImage::Format_RGB32);
    return FFirstFrame;
}

void TGIFPlayer::Assign(const TGIFPlayer *Source)
{
    if (Source && !Source->IsEmpty())
        DecodeGIF(Source->FData);
    else
        Clear();
}

void TGIFPlayer::AssignTo(QImage &Bitmap)
{
    Bitmap = FirstFrameBitmap();
}

void TGIFPlayer::WriteDataProperty(TStream &Stream) const
{
    if (FData.isEmpty())
        return;
    const auto Size = std::uint32_t(FData.size());
    const std::uint8_t SizeBytes[4] = {std::uint8_t(Size), std::uint8_t(Size >> 8), std::uint8_t(Size >> 16),
                                       std::uint8_t(Size >> 24)};
    Stream.WriteBuffer(SizeBytes, 4);
    Stream.WriteBuffer(FData.constData(), std::size_t(FData.size()));
}

void TGIFPlayer::ReadDataProperty(TStream &Stream)
{
    std::uint8_t SizeBytes[4];
    Stream.ReadBuffer(SizeBytes, 4);
    const std::uint32_t Size = std::uint32_t(SizeBytes[0]) | std::uint32_t(SizeBytes[1]) << 8 |
                               std::uint32_t(SizeBytes[2]) << 16 | std::uint32_t(SizeBytes[3]) << 24;
    // A size past what the stream holds is a damaged layout: read nothing rather than allocate it.
    if (std::int64_t(Size) > Stream.Size() - Stream.Position())
        throw EReadError("Stream read error");
    QByteArray Bytes(qsizetype(Size), Qt::Uninitialized);
    if (Size > 0)
        Stream.ReadBuffer(Bytes.data(), Size);
    if (!Bytes.isEmpty())
        DecodeGIF(std::move(Bytes));
}

// ---- Composition

void TGIFPlayer::DrawFrame(int Index)
{
    if (Index < 1 || Index > FrameCount() || FComposite.isNull())
        return;
    DrawGIFFrame(FFile, Index - 1, FComposite);
    FShownFrame = Index;
}

void TGIFPlayer::DisposeFrame(int Index)
{
    if (Index < 1 || Index > FrameCount() || FComposite.isNull())
        return;
    DisposeGIFFrame(FFile, Index - 1, FComposite);
}

void TGIFPlayer::SetCurrentFrame(int Value)
{
    if (Value < 1 || Value > FrameCount())
        return;
    const QPointer<TGIFPlayer> Self(this);
    const std::uint64_t Load = FLoadSerial;
    emit Changing();
    if (!Self || FLoadSerial != Load || Value > FrameCount())
        return;
    DisposeFrame(FCurrentFrame);
    FCurrentFrame = Value;
    DrawFrame(Value);
    Repaint();
    emit Change();
}

// ---- Animation

unsigned TGIFPlayer::FrameTime(int Index) const
{
    const int Delay = Index >= 1 && Index <= FrameCount() ? Frame(Index).Delay : 0;
    // Delays below 50 ms count as 50 ms: many files ask for 0 and mean "as fast as sensible".
    return unsigned(std::max(std::max(Delay, 50) * 100 / FSpeed, 1));
}

bool TGIFPlayer::CountedAnimationDone() const
{
    return !FLoop && FFile.LoopCount > 0 && FLoopsDone > FFile.LoopCount;
}

void TGIFPlayer::StartAnimationTimer(unsigned Interval)
{
    StopAnimation();
    FTimer = new TTimerEx(this);
    FTimer->SetInterval(Interval);
    FTimer->SetThreadPriority(FThreadPriority);
    FTimer->SetThreaded(FThreaded);
    FTimer->SetOnTimer([this](QObject *) { AnimationTick(); });
}

void TGIFPlayer::StopAnimation()
{
    // May run inside the timer's own tick, which the timer allows.
    delete std::exchange(FTimer, nullptr);
}

void TGIFPlayer::UpdateAnimationTimer()
{
    if (IsAnimated() && FAnimate && !FEmpty && !CountedAnimationDone()) {
        if (!FTimer)
            StartAnimationTimer(FrameTime(FCurrentFrame > FrameCount() ? 1 : FCurrentFrame));
    } else {
        StopAnimation();
    }
}

void TGIFPlayer::AnimationTick()
{
    if (FEmpty || !FAnimate || !FTimer || FFile.Frames.empty())
        return;
    QElapsedTimer Clock;
    Clock.start();
    const int Count = FrameCount();
    if (FCurrentFrame < 1 || FCurrentFrame > Count)
        FCurrentFrame = 1;
    // The handlers may clear, load or destroy the control or stop its animation: this step ends there.
    const QPointer<TGIFPlayer> Self(this);
    const std::uint64_t Load = FLoadSerial;
    emit Changing();
    if (!Self || FLoadSerial != Load || !FAnimate || !FTimer)
        return;
    if (FFirstTickPending) {
        // Frame 1 is on screen since the load.
        FFirstTickPending = false;
    } else {
        DisposeFrame(FCurrentFrame == 1 ? Count : FCurrentFrame - 1);
        DrawFrame(FCurrentFrame);
        Repaint();
    }
    // The time spent drawing is taken off the frame's time.
    const qint64 Interval = std::max<qint64>(qint64(FrameTime(FCurrentFrame)) - Clock.elapsed(), 1);
    if (FTimer)
        FTimer->SetInterval(unsigned(Interval));
    ++FCurrentFrame;
    const bool Wrapped = FCurrentFrame > Count;
    if (Wrapped) {
        if (!FLoop && FFile.LoopCount > 0) {
            // The frame number stays past the end and starts again at 1 on the next tick.
            ++FLoopsDone;
            if (FFile.LoopCount < FLoopsDone)
                StopAnimation();
        } else {
            FCurrentFrame = 1;
        }
    }
    emit Change();
    if (Wrapped && Self)
        emit WrapAnimation();
}

void TGIFPlayer::SetAnimate(bool Value)
{
    if (Value == FAnimate)
        return;
    FAnimate = Value;
    FLoopsDone = 1;
    if (FAnimate && IsAnimated() && !FEmpty) {
        StartAnimationTimer(FrameTime(FCurrentFrame > FrameCount() ? 1 : FCurrentFrame));
        return;
    }
    StopAnimation();
    if (!FEmpty && FShownFrame > 1) {
        // Frame 1 again as the load showed it, not over what the later frames left behind.
        const QPointer<TGIFPlayer> Self(this);
        const std::uint64_t Load = FLoadSerial;
        emit Changing();
        if (!Self || FLoadSerial != Load || FAnimate)
            return;
        FComposite = NewComposite(FFile);
        FCurrentFrame = 1;
        DrawFrame(1);
        FFirstTickPending = true;
        Repaint();
        emit Change();
    }
}

void TGIFPlayer::SetLoop(bool Value)
{
    if (Value == FLoop)
        return;
    const bool WasDone = CountedAnimationDone();
    FLoop = Value;
    if (FLoop && WasDone) {
        FCurrentFrame = 1;
        FLoopsDone = 1;
        if (FAnimate)
            UpdateAnimationTimer();
    }
}

void TGIFPlayer::SetSpeed(int Value)
{
    Value = std::max(Value, 1);
    if (Value == FSpeed)
        return;
    FSpeed = Value;
    if (FTimer)
        FTimer->SetInterval(1);
}

void TGIFPlayer::SetThreaded(bool Value)
{
    FThreaded = Value;
    if (FTimer)
        FTimer->SetThreaded(Value);
}

void TGIFPlayer::SetThreadPriority(TThreadPriority Value)
{
    FThreadPriority = Value;
    if (FTimer)
        FTimer->SetThreadPriority(Value);
}

// ---- Layout and painting

void TGIFPlayer::SetAutoSize(bool Value)
{
    if (Value == FAutoSize)
        return;
    FAutoSize = Value;
    if (FAutoSize && !FEmpty) {
        resize(GIFWidth(), GIFHeight());
        update();
    }
}

void TGIFPlayer::LayoutChanged()
{
    UpdateOpaque();
    update();
}

void TGIFPlayer::SetCenter(bool Value)
{
    if (Value != FLayout.Center) {
        FLayout.Center = Value;
        LayoutChanged();
    }
}

void TGIFPlayer::SetOpaque(bool Value)
{
    if (Value != FOpaque) {
        FOpaque = Value;
        LayoutChanged();
    }
}

void TGIFPlayer::SetStretch(bool Value)
{
    if (Value != FLayout.Stretch) {
        FLayout.Stretch = Value;
        LayoutChanged();
    }
}

void TGIFPlayer::SetStretchRatio(bool Value)
{
    if (Value != FLayout.StretchRatio) {
        FLayout.StretchRatio = Value;
        LayoutChanged();
    }
}

void TGIFPlayer::SetStretchBigOnly(bool Value)
{
    if (Value != FLayout.StretchBigOnly) {
        FLayout.StretchBigOnly = Value;
        LayoutChanged();
    }
}

void TGIFPlayer::SetTile(bool Value)
{
    if (Value != FLayout.Tile) {
        FLayout.Tile = Value;
        LayoutChanged();
    }
}

void TGIFPlayer::SetVisible(bool Value)
{
    if (Value != FVisible) {
        FVisible = Value;
        LayoutChanged();
    }
}

void TGIFPlayer::SetColor(const QColor &Value)
{
    if (Value != FColor) {
        FColor = Value;
        update();
    }
}

QRect TGIFPlayer::GetDestRect() const
{
    return GIFDestRect(FLayout, size(), QSize(GIFWidth(), GIFHeight()));
}

bool TGIFPlayer::CoversControl() const
{
    if (!FVisible || FEmpty || FFile.Frames.empty() || FFile.Frames.front().Transparent)
        return false;
    return GetDestRect().contains(rect());
}

bool TGIFPlayer::UpdateOpaque()
{
    // Qt then skips drawing the parent's background under the control.
    const bool Covers = CoversControl();
    if (testAttribute(Qt::WA_OpaquePaintEvent) == Covers)
        return false;
    setAttribute(Qt::WA_OpaquePaintEvent, Covers);
    return true;
}

void TGIFPlayer::Repaint()
{
    if (FRepainting || !parentWidget() || !FVisible)
        return;
    FRepainting = true;
    repaint();
    FRepainting = false;
}

void TGIFPlayer::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    // A picture that no longer covers the control leaves margins, which Qt must fill with the
    // parent's background before this control paints over them.
    UpdateOpaque();
}

void TGIFPlayer::paintEvent(QPaintEvent *)
{
    // Qt decided what lies under this paint by the old attribute: paint again once it holds.
    if (UpdateOpaque()) {
        update();
        return;
    }
    UpdateAnimationTimer();
    if (!FVisible)
        return;
    QPainter Painter(this);
    if (FOpaque && !CoversControl())
        Painter.fillRect(rect(), FColor);
    if (FEmpty || FComposite.isNull() || FFile.Frames.empty())
        return;
    // A picture whose first frame is opaque is drawn whole, including the black that stands for
    // pixels no frame has drawn yet.
    const bool Transparent = FFile.Frames.front().Transparent;
    const QImage Shown = Transparent ? FComposite
                                     : QImage(FComposite.constBits(), FComposite.width(), FComposite.height(),
                                              FComposite.bytesPerLine(), QImage::Format_RGB32);
    const QSize Picture(GIFWidth(), GIFHeight());
    const bool Whole = FFile.Step == 1 && FFile.Area == QRect(QPoint(0, 0), Picture);
    // The logical screen drawn into Target: the background where no frame draws, the composite
    // over the frames' area.
    auto DrawScreen = [&](const QRectF &Target) {
        if (Whole) {
            Painter.drawImage(Target, Shown);
            return;
        }
        if (!Transparent)
            Painter.fillRect(Target, Qt::black);
        const double ScaleX = Target.width() / Picture.width(), ScaleY = Target.height() / Picture.height();
        const QRectF Place(Target.x() + FFile.Area.x() * ScaleX, Target.y() + FFile.Area.y() * ScaleY,
                           FComposite.width() * FFile.Step * ScaleX,
                           FComposite.height() * FFile.Step * ScaleY);
        Painter.save();
        Painter.setClipRect(Target, Qt::IntersectClip);
        Painter.drawImage(Place, Shown);
        Painter.restore();
    };
    if (GIFStretchNeeded(FLayout, size(), Picture)) {
        DrawScreen(GetDestRect());
    } else if (FLayout.Tile) {
        for (int Column = 0; Column <= width() / GIFWidth(); ++Column)
            for (int Row = 0; Row <= height() / GIFHeight(); ++Row)
                DrawScreen(QRectF(QPointF(Column * GIFWidth(), Row * GIFHeight()), Picture));
    } else {
        DrawScreen(QRectF(GetDestRect().topLeft(), Picture));
    }
}
