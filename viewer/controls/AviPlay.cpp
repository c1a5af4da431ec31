#include "AviPlay.h"

#include "platform/av/AviFile.h"

#include <QPainter>
#include <QPointer>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// A clip whose frames fail this many times in a row stops: a clip playing without end would go on
// reading a damaged file.
constexpr int kFailuresToStop = 3;
// Frames fetched at once: the current one and the one after it.
constexpr int kFramesWanted = 2;

} // namespace

// Fetches a clip's frames on a thread of its own, decodes them and scales them to the size they are
// drawn at (keying out the transparent colour when asked), so a large clip never holds the
// user-interface thread. It works through the frames last asked for, in order; a new wish replaces
// the old one, so frames nobody waits for any more are not fetched.
class TAviFrameFetcher
{
public:
    // Called on the worker's thread with each frame fetched (null when it could not be) and the
    // clip's playable frames as then known; never once the fetcher is gone.
    using TDeliver =
        std::function<void(std::uint64_t Generation, int Index, const QImage &Image, int Playable)>;

    // Generations start after After, so that nothing an earlier fetcher of the same player posted can
    // pass for a result of this one. The worker shares the clip, and closes it if it is the last.
    TAviFrameFetcher(std::shared_ptr<TAviFile> Clip, std::uint64_t After, TDeliver Deliver)
        : FState(std::make_shared<TState>(std::move(Clip), std::move(Deliver), After))
    {
        FThread = std::thread([State = FState] { Run(*State); });
    }
    // Stops the worker without waiting for a fetch under way: the clip is told to give up, which
    // ends a slow read or decode at its next packet, but a read the system does not give back (a
    // pipe nobody writes to, a mount that stopped answering) must not hold the window either. Such
    // a worker is left to end by itself; it delivers nothing more and closes the clip when it ends.
    ~TAviFrameFetcher()
    {
        bool Fetching;
        {
            const std::lock_guard Guard(FState->Lock);
            FState->Stop = true;
            Fetching = FState->Fetching;
        }
        FState->Clip->Abort();
        FState->Wake.notify_all();
        if (Fetching)
            FThread.detach();
        else
            FThread.join();
    }

    // Frames [First, End) at Target; the generation the results will carry. A new size or a step
    // back starts a new generation, whose results replace everything fetched before.
    std::uint64_t Want(int First, int End, QSize Target, bool Keyed)
    {
        TState &S = *FState;
        std::uint64_t Generation;
        {
            const std::lock_guard Guard(S.Lock);
            if (Target != S.Target || Keyed != S.Keyed || First < S.First) {
                ++S.Generation;
                S.Next = First;
            }
            S.Next = std::max(S.Next, First);
            S.First = First;
            S.End = End;
            S.Target = Target;
            S.Keyed = Keyed;
            Generation = S.Generation;
        }
        S.Wake.notify_all();
        return Generation;
    }

private:
    struct TState
    {
        TState(std::shared_ptr<TAviFile> AClip, TDeliver ADeliver, std::uint64_t After)
            : Clip(std::move(AClip)), Deliver(std::move(ADeliver)), Generation(After)
        {
        }
        std::shared_ptr<TAviFile> Clip;
        TDeliver Deliver;
        std::uint64_t Generation;
        std::mutex Lock;
        std::condition_variable Wake;
        bool Stop = false;
        // The worker is inside a fetch, without the lock.
        bool Fetching = false;
        int First = 0, End = 0, Next = 0;
        QSize Target;
        bool Keyed = false;
    };

    static void Run(TState &S)
    {
        std::unique_lock Guard(S.Lock);
        for (;;) {
            S.Wake.wait(Guard, [&S] { return S.Stop || S.Next < S.End; });
            if (S.Stop)
                return;
            const int Index = S.Next;
            const std::uint64_t Generation = S.Generation;
            const QSize Target = S.Target;
            const bool Keyed = S.Keyed;
            S.Fetching = true;
            Guard.unlock();
            QImage Image = S.Clip->GetFrame(Index);
            const int Playable = S.Clip->PlayableFrames();
            if (!Image.isNull() && !Target.isEmpty() && Image.size() != Target)
                Image = Image.scaled(Target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (Keyed)
                Image = KeyOutBottomLeft(Image);
            Guard.lock();
            S.Fetching = false;
            if (S.Stop)
                return;
            if (Generation != S.Generation)
                continue;
            if (S.Next == Index)
                S.Next = Index + 1;
            // Under the lock, so that once the fetcher has gone nothing more is delivered.
            S.Deliver(Generation, Index, Image, Playable);
        }
    }

    std::shared_ptr<TState> FState;
    std::thread FThread;
};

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
        // The colour stays under the zero alpha, so the frame can be shown whole again.
        for (int X = 0; X < Keyed.width(); ++X)
            if ((Row[X] | 0xFF000000u) == Key)
                Row[X] &= 0x00FFFFFFu;
    }
    return Keyed;
}

namespace {

// A frame keyed out by KeyOutBottomLeft, whole again.
QImage WithoutKey(const QImage &Keyed)
{
    QImage Whole = Keyed.convertToFormat(QImage::Format_ARGB32);
    for (int Y = 0; Y < Whole.height(); ++Y) {
        auto *Row = reinterpret_cast<QRgb *>(Whole.scanLine(Y));
        for (int X = 0; X < Whole.width(); ++X)
            Row[X] |= 0xFF000000u;
    }
    Whole.reinterpretAsFormat(QImage::Format_RGB32);
    return Whole;
}

} // namespace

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
    RequestFrames();
    update();
}

void TAVIPlay::SetTransparent(bool Value)
{
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    RequestFrames();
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
    // OnClose and OnOpen handlers may destroy the player.
    const QPointer<TAVIPlay> Self(this);
    Close();
    if (!Self)
        return;
    Open();
    if (!Self)
        return;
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
    FPlayableFrames = FFrameCount;
    FReady = FAhead = QImage();
    FReadyIndex = FAheadIndex = FSettledFrame = -1;
    // Results are handed to the user-interface thread as queued calls, which die with the player.
    ++FGeneration;
    FFetcher = std::make_unique<TAviFrameFetcher>(
        FClip, FGeneration, [this](std::uint64_t Generation, int Index, const QImage &Image, int Playable) {
            QMetaObject::invokeMethod(
                this,
                [this, Generation, Index, Image, Playable] {
                    FrameFetched(Generation, Index, Image, Playable);
                },
                Qt::QueuedConnection);
        });
    ApplyAutoSize();
    RequestFrames();
    update();
    emit Opened();
}

void TAVIPlay::Close()
{
    if (!FClip)
        return;
    if (FActive) {
        // An OnStop handler may destroy the player or close the clip itself.
        const QPointer<TAVIPlay> Self(this);
        Stop();
        if (!Self || !FClip)
            return;
        FTimer.stop();
        FActive = false;
    }
    FAudio.Stop();
    // The worker is stopped before the clip goes (it keeps the clip while a fetch of it ends); what it
    // posted is dropped by the generation.
    FFetcher.reset();
    ++FGeneration;
    FClip.reset();
    FReady = FAhead = QImage();
    FReadyIndex = FAheadIndex = FSettledFrame = -1;
    FPlayableFrames = 0;
    FFrameCount = 0;
    FFrameSize = QSize();
    FCurrentFrame = 0;
    update();
    emit Closed();
}

void TAVIPlay::Reopen()
{
    const QPointer<TAVIPlay> Self(this);
    Close();
    if (Self)
        Open();
}

void TAVIPlay::Play(int Start, int Stop, int Repetitions)
{
    // The OnStop and OnStart handlers may destroy the player, close the clip or stop or play it
    // themselves; whatever they did stands.
    const QPointer<TAVIPlay> Self(this);
    this->Stop();
    if (!Self || !FClip)
        return;
    SetStartFrame(Start);
    SetStopFrame(Stop);
    FCurrentFrame = FStartFrame;
    FPassesLeft = Repetitions;
    FFailedFetches = 0;
    FFailedFrame = -1;
    const TAviVideoInfo &Video = FClip->Video();
    FFrameInterval = AviFrameInterval(Video.Scale, Video.Rate);
    const std::uint64_t Run = ++FRunSerial;
    emit Started();
    if (!Self || !FClip || FRunSerial != Run)
        return;
    FActive = true;
    StartSound(FCurrentFrame, FStopFrame);
    FTimer.start(FFrameInterval);
    RequestFrames();
    update();
}

void TAVIPlay::Stop()
{
    FTimer.stop();
    // Also a stop asked for by an OnStart handler, before the player is active.
    ++FRunSerial;
    if (!FActive)
        return;
    FAudio.Stop();
    FActive = false;
    update();
    emit Stopped();
}

int TAVIPlay::LastPlayedFrame() const
{
    return std::max(std::min(FStopFrame, FPlayableFrames - 1), FStartFrame);
}

void TAVIPlay::TimerTick()
{
    if (!FActive)
        return;
    if (FCurrentFrame >= LastPlayedFrame()) {
        if (FPassesLeft > 0 && --FPassesLeft == 0) {
            Stop();
            return;
        }
        FCurrentFrame = FStartFrame - 1;
        StartSound(FStartFrame, FStopFrame);
    }
    ++FCurrentFrame;
    // The frame fetched ahead is shown at once; any other comes when the worker has it, and a
    // frame that comes too late is passed over.
    if (FAheadIndex == FCurrentFrame) {
        FAheadIndex = -1;
        ShowReady(FCurrentFrame, std::exchange(FAhead, QImage()));
    }
    RequestFrames();
    // Paints coalesce: a tick that comes before the last frame was drawn only moves the frame on.
    update();
}

QSize TAVIPlay::FetchSize() const
{
    const TAviLayout Layout = AviLayout(size(), FFrameSize, FStretch, FCenter);
    const QSize Target = FStretch ? size() : QSize(Layout.DrawWidth, Layout.DrawHeight);
    return Target.isEmpty() ? FFrameSize : Target;
}

void TAVIPlay::RequestFrames()
{
    if (!FFetcher)
        return;
    const QSize Target = FetchSize();
    // The frame shown is fetched again when it was made for another size or mode.
    const bool Ready = FReadyIndex == FCurrentFrame && FReady.size() == Target && FReadyKeyed == FTransparent;
    const int First = Ready ? FCurrentFrame + 1 : FCurrentFrame;
    const int End = std::min(FCurrentFrame + kFramesWanted, FPlayableFrames);
    const std::uint64_t Generation = FFetcher->Want(First, std::max(End, First), Target, FTransparent);
    if (Generation != FGeneration) {
        // Frames of another size or of an earlier wish are not shown any more.
        FGeneration = Generation;
        FGenerationKeyed = FTransparent;
        FAhead = QImage();
        FAheadIndex = -1;
        if (!Ready)
            FSettledFrame = -1;
    }
}

void TAVIPlay::ShowReady(int Index, const QImage &Image)
{
    FReady = Image;
    FReadyKeyed = FGenerationKeyed;
    FReadyIndex = Image.isNull() ? -1 : Index;
    FSettledFrame = Index;
    if (FActive)
        CountFetch(!Image.isNull());
    update();
}

void TAVIPlay::FrameFetched(std::uint64_t Generation, int Index, const QImage &Image, int Playable)
{
    if (!FClip || Generation != FGeneration)
        return;
    if (Playable < FPlayableFrames) {
        // The data ends before the clip's frame count: its last frame ends the range, and the
        // frame handed out for one past it is that last frame.
        FPlayableFrames = std::max(Playable, 1);
        if (Index >= FPlayableFrames && FCurrentFrame >= FPlayableFrames - 1) {
            FCurrentFrame = FPlayableFrames - 1;
            Index = FCurrentFrame;
        }
    }
    if (Index == FCurrentFrame) {
        ShowReady(Index, Image);
        RequestFrames();
    } else if (Index > FCurrentFrame) {
        // Kept also when it failed, so the tick that reaches it counts the failure at once.
        FAhead = Image;
        FAheadIndex = Index;
    }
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
    RequestFrames();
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
    // A frame the worker made for the other mode (the mode has just changed, its frames are on
    // their way) is brought to this one here, once: never shown with the key colour when
    // transparent, nor with holes when opaque.
    if (FClip && !FReady.isNull() && FReadyKeyed != FTransparent) {
        FReady = FTransparent ? KeyOutBottomLeft(FReady) : WithoutKey(FReady);
        FReadyKeyed = FTransparent;
    }
    // Only the frame that is ready: the paint never waits for the worker.
    const QImage Frame = FClip ? FReady : QImage();
    if (!Frame.isNull())
        FDrawnFrame = FReadyIndex;
    const QSize Target = FStretch ? size() : QSize(Layout.DrawWidth, Layout.DrawHeight);
    const QRect Place(QPoint(Layout.X, Layout.Y), Target);
    if (!FTransparent) {
        // The margins around the frame take the colour, and so does a frame that cannot be fetched.
        QRegion Margins(rect());
        if (!Frame.isNull())
            Margins -= Place;
        for (const QRect &Part : Margins)
            Painter.fillRect(Part, Fill);
        if (!Frame.isNull())
            Painter.drawImage(Place, Frame);
        return;
    }
    // The worker keyed the frame out as stretched, as it is shown.
    if (!Frame.isNull() && !Target.isEmpty())
        Painter.drawImage(Place, Frame);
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
            const QPointer<TAVIPlay> Self(this);
            Stop();
            if (Self)
                emit FramesFailed();
        },
        Qt::QueuedConnection);
}
