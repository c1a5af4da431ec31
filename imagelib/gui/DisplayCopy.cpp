// The display copy: when the view needs one, how it is built, and how it reaches the view.
#include "DisplayCopy.h"

#include "PGImage.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/OptimalPalette.h"
#include "platform/screen/ScreenInfo.h"

#include <QCoreApplication>

#include <array>

// The thread ------------------------------------------------------------------------------------

TCreatePaintPGThread::TCreatePaintPGThread(bool Idle) : FIdle(Idle) {}

TCreatePaintPGThread::~TCreatePaintPGThread()
{
    requestInterruption();
    wait();
}

void TCreatePaintPGThread::HookProgress(TPixelGraphic &Graphic)
{
    Graphic.SetOnProgress(
        [this](TPixelGraphic *, int Step, int Max, bool &Abort) { Progress(Step, Max, Abort); });
}

bool TCreatePaintPGThread::Stopped() const
{
    return isInterruptionRequested();
}

void TCreatePaintPGThread::run()
{
    if (FIdle)
        return;
    try {
        Build();
    } catch (...) {
        // A failed build hands over nothing; an empty hand-over tells the view to stop waiting.
        Result.reset();
        Intermediate.reset();
        if (Post && !Stopped()) {
            FHandedOver = true;
            QCoreApplication::postEvent(Window, new TDisplayCopyReadyEvent(Generation, nullptr));
        }
    }
}

void TCreatePaintPGThread::Progress(int Step, int Max, bool &Abort)
{
    const int Percent = Max == 0 ? 100 : int(std::int64_t(Step) * 100 / Max);
    const std::int64_t Tick = TickCount();
    if (Percent != FLastPercent && Tick / 50 != FLastTick / 50) {
        FLastPercent = Percent;
        FLastTick = Tick;
        if (Post)
            QCoreApplication::postEvent(Window, new TDisplayCopyProgressEvent(Generation, FStage, Percent));
    }
    Abort = Stopped();
}

void TCreatePaintPGThread::Remap(const TPixelGraphic &From)
{
    // One lookup per palette entry instead of one per pixel; the cache would only cost here.
    const bool CacheEnabled = Result->GetPaletteCacheEnabled();
    Result->SetPaletteCacheEnabled(false);
    std::array<std::uint8_t, 256> Table{};
    for (int I = 0; I < From.GetPaletteCount() && I < 256; ++I)
        Table[std::size_t(I)] = std::uint8_t(Result->NearestPaletteIndex(From.GetPaletteEntry(I)));
    Result->SetPaletteCacheEnabled(CacheEnabled);
    const int W = From.GetWidth(), H = From.GetHeight();
    for (int Y = 0; Y < H; ++Y) {
        const std::uint8_t *Source = From.GetScanLine(Y);
        std::uint8_t *Target = Result->GetScanLine(Y);
        for (int X = 0; X < W; ++X)
            Target[X] = Table[Source[X]];
        if (Result->Progress(Y, H - 1))
            break;
    }
}

void TCreatePaintPGThread::StretchPlaced(TPixelGraphic &Target, const TPixelGraphic &From) const
{
    if (Placement.isNull())
        Target.StretchFrom(From);
    else
        Target.StretchRectFrom(Placement.x(), Placement.y(), Placement.width(), Placement.height(), 0, 0,
                               From.GetWidth(), From.GetHeight(), From);
}

void TCreatePaintPGThread::Build()
{
    FLastPercent = 0;
    FLastTick = TickCount();
    FStage = 1;
    if (Result && Source) {
        const TPixelGraphic *From = Source;
        if (!Stopped() && StretchFirst && Intermediate) {
            StretchPlaced(*Intermediate, *Source);
            From = Intermediate.get();
            ++FStage;
        }
        if (!Stopped() && OptimalPalette) {
            BuildOptimalPalette(*Result, *From, 252, true);
            ++FStage;
        }
        if (!Stopped()) {
            // The intermediate already holds the placed part; the source still has to be placed.
            const bool Placed = From == Source && !Placement.isNull();
            if (OptimalPalette && !Placed && From->GetBitCount() == pgbc8 &&
                From->GetWidth() == Result->GetWidth() && From->GetHeight() == Result->GetHeight())
                Remap(*From);
            else if (Placed)
                StretchPlaced(*Result, *From);
            else
                Result->StretchFrom(*From);
            ++FStage;
        }
        // The copy outlives this thread object: nothing of it may call back here.
        Result->SetOnProgress({});
        if (Stopped()) {
            Result.reset();
        } else if (Post) {
            FHandedOver = true;
            QCoreApplication::postEvent(Window, new TDisplayCopyReadyEvent(Generation, std::move(Result)));
        } else if (Done) {
            FHandedOver = true;
            Done(std::move(Result));
        }
    }
    Intermediate.reset();
}

// The view's side ---------------------------------------------------------------------------------

namespace {

// A size that cannot be held falls back to 1 x 1, so a huge paint box still gets a (useless but
// harmless) copy instead of an error in the middle of a paint.
void SetSizeOrTiny(TPixelGraphic &Graphic, int Width, int Height, TPGBitCount BitCount)
{
    try {
        Graphic.SetSize(Width, Height, BitCount);
    } catch (const EPixelGraphic &) {
        Graphic.SetSize(1, 1, BitCount);
    }
}

} // namespace

std::optional<QRect> TPGImage::ScaledCopyPart() const
{
    const QRect Whole(0, 0, FPicBox->width(), FPicBox->height());
    if (std::int64_t(Whole.width()) * Whole.height() <= kMaxDisplayCopyPixels)
        return Whole;
    // A reduced copy replaces the picture for good, and tiles repeat the whole paint box: neither
    // can do with a part.
    if (FReduceOnLoad || FTiling != tNone)
        return std::nullopt;
    // The part in view, in the paint box's own coordinates; a mirrored box shows its other side.
    QRect Part = QRect(QPoint(0, 0), viewport()->size()).translated(-PicBoxRect().topLeft()) & Whole;
    if (FFlipHorizontal)
        Part.moveLeft(Whole.width() - Part.left() - Part.width());
    if (FFlipVertical)
        Part.moveTop(Whole.height() - Part.top() - Part.height());
    if (Part.isEmpty() || std::int64_t(Part.width()) * Part.height() > kMaxDisplayCopyPixels)
        return std::nullopt;
    return Part;
}

bool TPGImage::UpdateDisplayCopy()
{
    const int D = ScreenInfo().ColorDepth();
    const int BoxWidth = FPicBox->width(), BoxHeight = FPicBox->height();
    // The part a scaled copy covers; none when the copy is built as in fast mode.
    const std::optional<QRect> Part = FStretchMode != smFast ? ScaledCopyPart() : std::nullopt;
    if (!FDisplayCopyStale && FStretchMode != smFast && !FReduceOnLoad &&
        (FBuildPart != Part || (Part && (FDisplayCopyWidth != BoxWidth || FDisplayCopyHeight != BoxHeight))))
        MarkStale();

    bool Needed = false, SizeDiffers = false;
    if (FPicture && !FPicture->GetEmpty()) {
        const int B = FPicture->GetBitsPerPixel();
        Needed = B > D && D <= 8;
        SizeDiffers = Part && (BoxWidth != FPicture->GetWidth() || BoxHeight != FPicture->GetHeight());
        Needed = Needed || SizeDiffers;
        if (B <= 8 && D <= 8) {
            const TPaletteIdent Ident = FPicture->GetPaletteIdent();
            if (D == 4)
                Needed = Needed || (Ident != pSys16 && (!FReduceOnLoad || FDisplayCopyStale));
            else if (!Needed && FPalette8BitSys8BitGraphic != pSource && FPalette8BitSys8BitGraphic != Ident)
                Needed = !FReduceOnLoad || FDisplayCopyStale;
        }
        // A picture that already replaced the loaded one, or whose copy could not be built, is
        // shown as it is until something makes the copy stale.
        if ((FReduced || FBuildFailed) && !FDisplayCopyStale)
            Needed = false;
    }

    if (((FDisplayCopyStale && !(FKeepOldPaintPixelGraphic && FUseThread)) || !Needed) &&
        (FDisplayCopy || FBuildPending)) {
        StopThread();
        FDisplayCopy.reset();
    }
    if (!Needed)
        return false;
    if (!FDisplayCopyStale && (FDisplayCopy || FBuildPending))
        return true;
    StartBuild(Part, SizeDiffers);
    // A synchronous build with ReduceOnLoad has made its copy the picture.
    return !(FReduced && !FDisplayCopy);
}

void TPGImage::StartBuild(const std::optional<QRect> &Part, bool SizeDiffers)
{
    StopThread();
    if (!(FKeepOldPaintPixelGraphic && FUseThread))
        FDisplayCopy.reset();
    FProgressStage = 1;
    FProgressPercent = 0;
    FProgressReported = false;
    FThread.reset();
    ++FGeneration;
    FBuildPending = false;
    auto Thread = std::make_unique<TCreatePaintPGThread>(!FUseThread);
    Thread->Post = FUseThread;
    Thread->Generation = FGeneration;
    Thread->Window = this;
    if (!FUseThread)
        Thread->Done = [this](std::unique_ptr<TPixelGraphic> Graphic) {
            DisplayCopyReady(std::move(Graphic));
        };
    TCreatePaintPGThread &T = *Thread;
    FThread = std::move(Thread);
    // Recorded before anything can fail, so a failed build is not retried at every paint.
    FBuildPart = Part;
    if (!FUseThread)
        T.start(); // idle: ends at once; the build runs below

    try {
        const int D = ScreenInfo().ColorDepth();
        const int BoxWidth = FPicBox->width(), BoxHeight = FPicBox->height();
        // A scaled copy holds the part of the paint box it covers, placed within the whole.
        const QSize Scaled = Part ? Part->size() : QSize();
        if (Part && Scaled != QSize(BoxWidth, BoxHeight))
            T.Placement = QRect(-Part->topLeft(), QSize(BoxWidth, BoxHeight));
        T.Source = FPicture.get();
        if (FAllow24BitStretch && SizeDiffers && D == 8 &&
            FPalette8BitSys24BitGraphic == pOptimized252Sys16) {
            auto Intermediate = std::make_unique<TPixelGraphic>();
            SetSizeOrTiny(*Intermediate, Scaled.width(), Scaled.height(), pgbc24);
            Intermediate->SetStretchMode(FStretchMode);
            T.HookProgress(*Intermediate);
            T.Intermediate = std::move(Intermediate);
            T.StretchFirst = true;
        }
        const TPixelGraphic &From = T.Intermediate ? *T.Intermediate : *FPicture;
        auto Result = std::make_unique<TPixelGraphic>();
        T.HookProgress(*Result);
        const int Width = Part ? Scaled.width() : FPicture->GetWidth();
        const int Height = Part ? Scaled.height() : FPicture->GetHeight();
        if (D < 8) {
            SetSizeOrTiny(*Result, Width, Height, pgbc4);
            Result->SetPaletteIdent(pSys16);
        } else if (D > 8) {
            SetSizeOrTiny(*Result, Width, Height, pgbc24);
        } else {
            SetSizeOrTiny(*Result, Width, Height, pgbc8);
            const TPaletteIdent Wanted =
                From.GetBitCount() == pgbc24 ? FPalette8BitSys24BitGraphic : FPalette8BitSys8BitGraphic;
            if (Wanted < pOptimized252Sys16)
                Result->SetPaletteIdent(Wanted);
            else if (Wanted == pOptimized252Sys16)
                T.OptimalPalette = true;
            else
                Result->CopyPaletteFrom(From);
        }
        FDisplayCopyWidth = Part ? BoxWidth : Width;
        FDisplayCopyHeight = Part ? BoxHeight : Height;
        FBuildPlacedPart = T.Placement.isNull() ? QRect() : *Part;
        Result->SetStretchMode(FStretchMode);
        Result->SetDither(FDither);
        Result->SetDitherErrorLimit(FDitherErrorLimit);
        Result->SetDitherErrorLimitAuto(FDitherErrorLimitAuto);
        Result->SetDitherErrorLimitSoft(FDitherErrorLimitSoft);
        Result->SetRGBWeighting(FRGBWeighting);
        T.Result = std::move(Result);
        FDisplayCopyStale = false;
        FBuildPending = true;
        if (FUseThread) {
            T.start();
        } else {
            T.wait();
            T.Build();
        }
    } catch (...) {
        // The view paints without a copy; the next change that makes the copy stale tries again.
        FBuildPending = false;
        FBuildFailed = true;
        FDisplayCopyStale = false;
    }
}

void TPGImage::DisplayCopyReady(std::unique_ptr<TPixelGraphic> Graphic)
{
    FBuildPending = false;
    if (!Graphic) {
        FBuildFailed = true;
        if (!FInPaint)
            Invalidate();
        return;
    }
    if (FReduceOnLoad) {
        // The reduced copy replaces the loaded picture for good. The build that made it has
        // handed it over; wait for its last steps before the picture it read goes.
        StopThread();
        FDisplayCopy.reset();
        AdvanceGeneration();
        FPicture = std::move(Graphic);
        HookPixelGraphic(*FPicture, true);
        FReduced = true;
        // Its size may differ from the loaded one: lay out again, or the box keeps the old size
        // and the view waits for a copy that is never built. Not inside a paint.
        if (FInPaint)
            QMetaObject::invokeMethod(
                this, [this] { Relayout(false); }, Qt::QueuedConnection);
        else
            Relayout(false);
    } else {
        FDisplayCopy = std::move(Graphic);
        FDisplayCopyPart = FBuildPlacedPart;
    }
    if (!FInPaint)
        Invalidate();
}

void TPGImage::DisplayCopyProgress(int Stage, int Percent)
{
    FProgressStage = Stage;
    FProgressPercent = Percent;
    FProgressReported = true;
    viewport()->update(PicBoxRect());
}

bool TPGImage::event(QEvent *Event)
{
    if (Event->type() == TDisplayCopyReadyEvent::EventType()) {
        auto *Ready = static_cast<TDisplayCopyReadyEvent *>(Event);
        // A copy of an older build (an older picture, size or setting) is freed with the event.
        if (Ready->Generation == FGeneration && FBuildPending)
            DisplayCopyReady(std::move(Ready->Graphic));
        return true;
    }
    if (Event->type() == TDisplayCopyProgressEvent::EventType()) {
        auto *Progress = static_cast<TDisplayCopyProgressEvent *>(Event);
        if (Progress->Generation == FGeneration && FBuildPending)
            DisplayCopyProgress(Progress->Stage, Progress->Percent);
        return true;
    }
    return QAbstractScrollArea::event(Event);
}
