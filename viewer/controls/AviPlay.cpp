#include "AviPlay.h"

#include "platform/av/AviFile.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace {

// A clip whose frames fail this many times in a row stops: each failure reads the file on the
// user-interface thread, and a clip playing without end would go on doing so.
constexpr int kFailuresToStop = 3;

} // namespace

TAviLayout AviLayout(QSize Control, QSize Frame, bool Stretch, bool Center)
{
    TAviLayout Layout;
    const QSize Draw = Frame.isEmpty() ? Control : Frame;
    Layout.DrawWidth = Draw.width();
    Layout.DrawHeight = Draw.height();
    if (!Stretch && Center) {
        // Division truncates toward zero, so a frame larger than the control sits a pixel nearer
        // its left and top edges, as it always has.
        Layout.X = (Control.width() - Layout.DrawWidth) / 2;
        Layout.Y = (Control.height() - Layout.DrawHeight) / 2;
    }
    return Layout;
}

int AviFrameInterval(int Scale, int Rate)
{
    if (Scale <= 0 || Rate <= 0)
        return 1;
    // Rounded to the nearest: 15 frames a second give 67 ms, not 66.
    const double Interval = std::round(double(Scale) * 1000.0 / Rate);
    return int(std::clamp(Interval, 1.0, double(INT_MAX)));
}

QImage KeyOutBottomLeft(const QImage &Frame)
{
    if (Frame.isNull())
        return {};
    QImage Keyed = Frame.convertToFormat(QImage::Format_ARGB32);
    const QRgb Key = Keyed.pixel(0, Keyed.height() - 1) | 0xFF000000u;
    for (int Y = 0; Y < Keyed.height(); ++Y) {
        auto *Row = reinterpret_cast<QRgb *>(Keyed.scanLine(Y));
        for (int X = 0; X < Keyed.width(); ++X)
            if ((Row[X] | 0xFF000000u) == Key)
                Row[X] = 0;
    }
    return Keyed;
}

TAVIPlay::TAVIPlay(QWidget *Parent) : QWidget(Parent)
{
    resize(100, 50);
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, &TAVIPlay::TimerTick);
}

TAVIPlay::~TAVIPlay()
{
    // A control on its way out tells nobody: whoever listens may be going too.
    blockSignals(true);
    Stop();
    Close();
}

void TAVIPlay::SetActive(bool Value)
{
    if (Value)
        Play(FStartFrame, FStopFrame, FRepetitions);
    else
        Stop();
}

void TAVIPlay::SetAutoSize(bool Value)
{
    FAutoSize = Value;
    ApplyAutoSize();
}

void TAVIPlay::SetCenter(bool Value)
{
    if (FCenter == Value)
        return;
    FCenter = Value;
    update();
}

void TAVIPlay::SetStretch(bool Value)
{
    if (FStretch == Value)
        return;
    FStretch = Value;
    update();
}

void TAVIPlay::SetTransparent(bool Value)
{
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    update();
}

void TAVIPlay::SetColor(const QColor &Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    update();
}

void TAVIPlay::SetFileName(const QString &Value)
{
    if (FFileName == Value)
        return;
    FFileName = Value;
    const bool WasActive = FActive;
    Close();
    Open();
    update();
    if (WasActive)
        SetActive(true);
}

void TAVIPlay::SetPlaySound(bool Value)
{
    if (FPlaySound == Value)
        return;
    FPlaySound = Value;
    if (!FActive)
        return;
    if (Value)
        StartSound(FCurrentFrame, FStopFrame);
    else
        FAudio.Stop();
}

int TAVIPlay::ClampFrame(int Value) const
{
    if (!FClip)
        return Value;
    return std::clamp(Value, 0, FFrameCount - 1);
}

void TAVIPlay::SetStartFrame(int Value)
{
    FStartFrame = ClampFrame(Value);
}

void TAVIPlay::SetStopFrame(int Value)
{
    FStopFrame = ClampFrame(Value);
}

void TAVIPlay::Open()
{
    if (FFileName.isEmpty() || FClip)
        return;
    FClip = TAviFile::Open(FFileName);
    if (!FClip)
        return;
    const TAviVideoInfo &Video = FClip->Video();
    FFrameCount = Video.FrameCount;
    FFrameSize = QSize(Video.Width, Video.Height);
    FStartFrame = 0;
    FStopFrame = FFrameCount - 1;
    FCurrentFrame = FStartFrame;
    ApplyAutoSize();
    update();
    emit Opened();
}

void TAVIPlay::Close()
{
    if (!FClip)
        return;
    if (FActive)
        Stop();
    FAudio.Stop();
    FClip.reset();
    FFrameCount = 0;
    FFrameSize = QSize();
    FCurrentFrame = 0;
    update();
    emit Closed();
}

void TAVIPlay::Reopen()
{
    Close();
    Open();
}

void TAVIPlay::Play(int Start, int Stop, int Repetitions)
{
    this->Stop();
    if (!FClip)
        return;
    SetStartFrame(Start);
    SetStopFrame(Stop);
    FCurrentFrame = FStartFrame;
    FPassesLeft = Repetitions;
    FFailedFetches = 0;
    FFailedFrame = -1;
    const TAviVideoInfo &Video = FClip->Video();
    FFrameInterval = AviFrameInterval(Video.Scale, Video.Rate);
    emit Started();
    FActive = true;
    StartSound(FCurrentFrame, FStopFrame);
    FTimer.start(FFrameInterval);
    update();
}

void TAVIPlay::Stop()
{
    FTimer.stop();
    if (!FActive)
        return;
    FAudio.Stop();
    FActive = false;
    emit Stopped();
    update();
}

void TAVIPlay::TimerTick()
{
    if (!FActive)
        return;
    if (FCurrentFrame >= FStopFrame) {
        if (FPassesLeft > 0 && --FPassesLeft == 0) {
            Stop();
            return;
        }
        FCurrentFrame = FStartFrame - 1;
        StartSound(FStartFrame, FStopFrame);
    }
    ++FCurrentFrame;
    // Paints coalesce: a tick that comes before the last frame was drawn only moves the frame on.
    update();
}

void TAVIPlay::StartSound(int First, int Last)
{
    if (!FClip || !FClip->HasAudio() || !FPlaySound)
        return;
    // The sound of the last frame too: the range ends where the frame after it would start.
    const std::int64_t Start = FClip->AudioTimeToSample(FClip->VideoFrameToTime(First));
    const std::int64_t End = FClip->AudioTimeToSample(FClip->VideoFrameToTime(std::int64_t(Last) + 1));
    FAudio.Play(FClip.get(), End, Start);
}

void TAVIPlay::ApplyAutoSize()
{
    if (FAutoSize && FClip && size() != FFrameSize)
        resize(FFrameSize);
}

void TAVIPlay::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    if (!FActive)
        ApplyAutoSize();
}

void TAVIPlay::paintEvent(QPaintEvent *)
{
    QPainter Painter(this);
    const QColor Fill = FColor.isValid() ? FColor : palette().color(QPalette::Window);
    const TAviLayout Layout = AviLayout(size(), FFrameSize, FStretch, FCenter);
    FDrawnFrame = -1;
    if (!FTransparent && !FClip) {
        Painter.fillRect(rect(), Fill);
        return;
    }
    const QImage Frame = FClip ? FClip->GetFrame(FCurrentFrame) : QImage();
    if (!Frame.isNull())
        FDrawnFrame = FCurrentFrame;
    if (FClip && FActive)
        CountFetch(!Frame.isNull());
    const QSize Target = FStretch ? size() : QSize(Layout.DrawWidth, Layout.DrawHeight);
    const QRect Place(QPoint(Layout.X, Layout.Y), Target);
    if (!FTransparent) {
        // The margins around the frame take the colour, and so does a frame that cannot be fetched.
        QRegion Margins(rect());
        if (!Frame.isNull())
            Margins -= Place;
        for (const QRect &Part : Margins)
            Painter.fillRect(Part, Fill);
        if (!Frame.isNull()) {
            Painter.setRenderHint(QPainter::SmoothPixmapTransform);
            Painter.drawImage(Place, Frame);
        }
        return;
    }
    if (Frame.isNull() || Target.isEmpty())
        return;
    // The key is taken from the frame as stretched, as it is shown.
    const QImage Shown = Frame.size() == Target
                             ? Frame
                             : Frame.scaled(Target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Painter.drawImage(Place.topLeft(), KeyOutBottomLeft(Shown));
}

void TAVIPlay::CountFetch(bool Fetched)
{
    if (Fetched) {
        FFailedFetches = 0;
        FFailedFrame = -1;
        return;
    }
    // A repaint of the frame that failed is no new failure.
    if (FCurrentFrame == FFailedFrame)
        return;
    FFailedFrame = FCurrentFrame;
    if (++FFailedFetches != kFailuresToStop)
        return;
    // Not from inside the paint: whoever hears of it may change the widgets.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!FActive || FFailedFetches < kFailuresToStop)
                return;
            Stop();
            emit FramesFailed();
        },
        Qt::QueuedConnection);
}
