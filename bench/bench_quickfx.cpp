// The editor's fast-bitmap effects over a 6000 x 4000 picture: swirl (amount 100), fisheye (amount
// 1.0) and emboss as the editor runs them, each from bitmaps made once; the bitmap made from the
// picture and written back, which the editor adds around every effect; and the editor's whole
// swirl command, picture to picture.

#include "bench/BenchPicture.h"
#include "imagelib/core/PixelGraphic.h"
#include "tools/EditorCommands.h"
#include "tools/QuickBMP.h"
#include "tools/QuickFX.h"

#include <benchmark/benchmark.h>

namespace {

void PerPixel(benchmark::State &State)
{
    State.SetItemsProcessed(std::int64_t(State.iterations()) * kWidth * kHeight);
}

void SourceToTarget(benchmark::State &State, void (*Effect)(const TQuickBMP &Src, TQuickBMP &Dst))
{
    const TQuickBMP Src(BenchPicture());
    TQuickBMP Dst(BenchPicture());
    for (auto _ : State) {
        Effect(Src, Dst);
        benchmark::DoNotOptimize(Dst.Bits());
    }
    PerPixel(State);
}

void BM_Swirl(benchmark::State &State)
{
    SourceToTarget(State, [](const TQuickBMP &Src, TQuickBMP &Dst) { Swirl(Src, Dst, 100); });
}

void BM_Fisheye(benchmark::State &State)
{
    SourceToTarget(State, [](const TQuickBMP &Src, TQuickBMP &Dst) { Fisheye(Src, Dst, 1.0); });
}

void BM_Emboss(benchmark::State &State)
{
    TQuickBMP Bmp(BenchPicture());
    for (auto _ : State) {
        Emboss(Bmp);
        benchmark::DoNotOptimize(Bmp.Bits());
    }
    PerPixel(State);
}

void BM_QuickBMPRoundTrip(benchmark::State &State)
{
    TPixelGraphic Back;
    for (auto _ : State) {
        const TQuickBMP Bmp(BenchPicture());
        Bmp.AssignTo(Back);
        benchmark::DoNotOptimize(Back.GetBits());
    }
    PerPixel(State);
}

void BM_EditorSwirl(benchmark::State &State)
{
    for (auto _ : State) {
        auto Result = QuickEffectPicture(BenchPicture(), TQuickEffect::Swirl);
        benchmark::DoNotOptimize(Result->GetBits());
    }
    PerPixel(State);
}

} // namespace

BENCHMARK(BM_Swirl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Fisheye)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Emboss)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QuickBMPRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EditorSwirl)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
