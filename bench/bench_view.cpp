// The picture view's display copy: from handing the view a 24-megapixel picture to a fitted copy
// at the size it takes in a 1000 x 800 view, against Qt's own smooth scaling of the same picture
// to the same size.
#include "WidgetBenchMain.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/gui/PGImage.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int kPictureWidth = 6000, kPictureHeight = 4000; // 24 megapixels
constexpr int kViewWidth = 1000, kViewHeight = 800;
// The fit of 6000 x 4000 in 1000 x 800.
constexpr int kFitWidth = 1000, kFitHeight = 666;

// A photograph-like picture: smooth gradients with fine detail, so no scaler gets a free ride.
const TPixelGraphic &SourcePicture()
{
    static const std::unique_ptr<TPixelGraphic> Picture = [] {
        auto P = std::make_unique<TPixelGraphic>();
        P->SetSize(kPictureWidth, kPictureHeight, pgbc24);
        for (int Y = 0; Y < kPictureHeight; ++Y) {
            std::uint8_t *Row = P->GetScanLine(Y);
            for (int X = 0; X < kPictureWidth; ++X) {
                Row[3 * X] = std::uint8_t(X * 255 / kPictureWidth);
                Row[3 * X + 1] = std::uint8_t(Y * 255 / kPictureHeight);
                Row[3 * X + 2] = std::uint8_t((X ^ Y) & 0xFF);
            }
        }
        return P;
    }();
    return *Picture;
}

QImage SourceImage(QImage::Format Format)
{
    const TPixelGraphic &P = SourcePicture();
    QImage Image(kPictureWidth, kPictureHeight, QImage::Format_BGR888);
    for (int Y = 0; Y < kPictureHeight; ++Y)
        std::memcpy(Image.scanLine(Y), P.GetScanLine(Y), std::size_t(kPictureWidth) * 3);
    return Image.convertToFormat(Format);
}

void RunView(benchmark::State &State, bool UseThread)
{
    TPGImage View;
    View.setFrameShape(QFrame::NoFrame);
    View.resize(kViewWidth, kViewHeight);
    View.SetStretch(sAlwaysKAR);
    View.SetStretchMode(TStretchMode(State.range(0)));
    View.SetUseThread(UseThread);
    View.show();
    for (auto _ : State) {
        State.PauseTiming();
        // Freeing the previous 72 MB picture is not part of showing the new one.
        View.SetPixelGraphic(nullptr);
        auto Picture = std::make_unique<TPixelGraphic>();
        Picture->Assign(&SourcePicture());
        State.ResumeTiming();
        View.SetPixelGraphic(std::move(Picture));
        // The paint decides and starts the build; the copy arrives as an event.
        (void)View.viewport()->grab();
        while (!View.PeekDisplayCopy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        benchmark::DoNotOptimize(View.PeekDisplayCopy());
    }
    if (View.PeekDisplayCopy()->GetWidth() != kFitWidth || View.PeekDisplayCopy()->GetHeight() != kFitHeight)
        State.SkipWithError("the copy does not have the fitted size");
}

void BM_ViewFittedCopyThread(benchmark::State &State)
{
    RunView(State, true);
}
void BM_ViewFittedCopySync(benchmark::State &State)
{
    RunView(State, false);
}

// The library's stretch alone, with and without a progress handler (the view always has one).
void BM_StretchFrom(benchmark::State &State)
{
    TPixelGraphic Target;
    Target.SetSize(kFitWidth, kFitHeight, pgbc24);
    Target.SetStretchMode(TStretchMode(State.range(0)));
    if (State.range(1))
        Target.SetOnProgress([](TPixelGraphic *, int, int, bool &) {});
    for (auto _ : State) {
        Target.StretchFrom(SourcePicture());
        benchmark::DoNotOptimize(Target.GetBits());
    }
}

void BM_QtSmoothScaled(benchmark::State &State)
{
    const QImage Source = SourceImage(QImage::Format(State.range(0)));
    for (auto _ : State) {
        const QImage Scaled =
            Source.scaled(kFitWidth, kFitHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(Scaled.constBits());
    }
}

BENCHMARK(BM_ViewFittedCopyThread)
    ->Arg(smMedium)
    ->Arg(smPrecise)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ViewFittedCopySync)->Arg(smMedium)->Arg(smPrecise)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StretchFrom)
    ->Args({smMedium, 0})
    ->Args({smPrecise, 0})
    ->Args({smPrecise, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_QtSmoothScaled)
    ->Arg(QImage::Format_RGB888)
    ->Arg(QImage::Format_RGB32)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
