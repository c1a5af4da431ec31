#pragma once
// The display copy's builder: a thread that makes a screen-suited copy of the view's picture (a
// palette the screen can show, or the library's own scaling at the size the picture takes on
// screen) and hands it to the view as a posted event. The view may also run the build on its own
// thread, synchronously.

#include "GenerationEvents.h"
#include "imagelib/core/PixelGraphic.h"

#include <QEvent>
#include <QRect>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

// Posted to the view when a build ends without being stopped. The event owns the copy until the
// view takes it; a copy for an older build (Generation no longer the view's) is freed with the event.
using TDisplayCopyReadyEvent = TGenerationPictureEvent<struct TDisplayCopyTag>;
// Posted to the view as a build goes on: Stage counts the steps (1, 2, 3), Percent the current one.
using TDisplayCopyProgressEvent = TGenerationProgressEvent<struct TDisplayCopyTag>;

// The most pixels a display copy built at the paint box's size may hold: 48 MiB at 24 bits. Past it
// a scaled copy is built for the part of the paint box in view, or the picture is drawn as in fast
// mode; a zoomed view would otherwise allocate gigabytes inside a paint.
inline constexpr std::int64_t kMaxDisplayCopyPixels = std::int64_t(1) << 24;

class TCreatePaintPGThread : public QThread
{
public:
    // An idle thread does nothing when started; the view keeps one so that a thread object exists.
    explicit TCreatePaintPGThread(bool Idle);
    // Stops the build and waits for it; frees what it still owns.
    ~TCreatePaintPGThread() override;

    // The work: runs on the thread unless idle, or on the caller's thread for a synchronous build.
    void Build();

    // Set up by the view before the build runs. -----------------------------------------------
    QObject *Window = nullptr;             // receives the posted events
    std::uint64_t Generation = 0;          // carried by every event of this build
    bool StretchFirst = false;             // stretch the source into the 24-bit intermediate first
    bool OptimalPalette = false;           // compute the 252 + 16 colour palette for the result
    const TPixelGraphic *Source = nullptr; // the view's picture, read only
    // Where the whole scaled source lies in the result's (and the intermediate's) coordinates when
    // the result holds only a part of it; null when the result is the whole.
    QRect Placement;
    std::unique_ptr<TPixelGraphic> Result;
    std::unique_ptr<TPixelGraphic> Intermediate; // only a 24-bit intermediate of its own
    bool Post = true;                            // report through posted events
    // Hand-over when not posting.
    std::function<void(std::unique_ptr<TPixelGraphic>)> Done;

    int Stage() const { return FStage; }
    // Whether the build handed its copy over (posted or given to Done): the view then knows that
    // a stopped thread left a result on its way.
    bool HandedOver() const { return FHandedOver.load(); }
    // Hooks the progress of a picture the build writes into to the thread's throttle.
    void HookProgress(TPixelGraphic &Graphic);

protected:
    void run() override;

private:
    void Progress(int Step, int Max, bool &Abort);
    bool Stopped() const;
    void Remap(const TPixelGraphic &From);
    void StretchPlaced(TPixelGraphic &Target, const TPixelGraphic &From) const;

    const bool FIdle;
    std::atomic<bool> FHandedOver{false};
    int FStage = 1;
    int FLastPercent = 0;
    std::int64_t FLastTick = 0;
};
