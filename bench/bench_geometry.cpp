// Stretching, rotation, mirroring and colour reduction of a 6000 x 4000 24-bit picture.

#include "bench/BenchPicture.h"
#include "imagelib/core/OptimalPalette.h"
#include "imagelib/core/PixelGraphic.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// Times stretching, colour reduction, rotation and flipping on the picture BenchPicture() returns.
// The stretch benchmarks only choose a size and a mode and share two helpers: this one sizes its
// target before the timed loop, so the loop holds just StretchFrom, while the other builds a
// target in each pass. The remaining benchmarks carry their own loops. Each reports source pixels
// as its items, and the registrations at the end supply the arguments.
void Stretch(benchmark::State &State, int Width, int Height, TStretchMode Mode)
{
    const TPixelGraphic &source = BenchPicture();
    TPixelGraphic target;
    target.SetSize(Width, Height, pgbc24);
    target.SetStretchMode(Mode);
    for (auto _ : State) {
        target.StretchFrom(source);
        benchmark::DoNotOptimize(target.GetBits());
    }
    // Counts source pixels, not target pixels, so rates compare across sizes: 24,000,000 a pass
    // whether the target has 375,000 pixels or 96,000,000. The cast keeps the product in 64 bits;
    // 90 passes already exceed a signed 32-bit integer.
    State.SetItemsProcessed(std::int64_t(State.iterations()) * kWidth * kHeight);
}

// A stretch into a picture made for it, as the converter and the view's copy make theirs: taking the
// new picture's memory is part of the cost.
void StretchIntoNewPicture(benchmark::State &State, int Width, int Height, TStretchMode Mode)
{
    const TPixelGraphic &source = BenchPicture();
    for (auto _ : State) {
        TPixelGraphic target;
        target.SetStretchMode(Mode);
        target.SetSize(Width, Height, pgbc24);
        target.StretchFrom(source);
        benchmark::DoNotOptimize(target.GetBits());
    }
    State.SetItemsProcessed(std::int64_t(State.iterations()) * kWidth * kHeight);
}

void BM_ShrinkPrecise(benchmark::State &State)
{
    // One eighth of each side, so 64 source pixels fall on each target pixel.
    Stretch(State, 750, 500, smPrecise);
}
void BM_ShrinkMedium(benchmark::State &State)
{
    Stretch(State, 750, 500, smMedium);
}
void BM_ShrinkFast(benchmark::State &State)
{
    Stretch(State, 750, 500, smFast);
}
void BM_EnlargePrecise(benchmark::State &State)
{
    // Twice each side: four target pixels for each source pixel.
    Stretch(State, 12000, 8000, smPrecise);
}
void BM_EnlargeMedium(benchmark::State &State)
{
    Stretch(State, 12000, 8000, smMedium);
}

void BM_EnlargePreciseIntoNewPicture(benchmark::State &State)
{
    StretchIntoNewPicture(State, 12000, 8000, smPrecise);
}
void BM_EnlargeMediumIntoNewPicture(benchmark::State &State)
{
    StretchIntoNewPicture(State, 12000, 8000, smMedium);
}

void BM_Reduce256Dithered(benchmark::State &State)
{
    const TPixelGraphic &source = BenchPicture();
    for (auto _ : State) {
        TPixelGraphic target;
        // Sets the 8-bit format without any pixels yet, so that the palette can be built before
        // the full-size picture is made.
        target.SetSize(0, 0, pgbc8);
        BuildOptimalPalette(target, source, 256, false);
        // Same size as the source, so the stretch below changes the colour format and not the
        // scale.
        target.SetSize(kWidth, kHeight, pgbc8);
        target.StretchFrom(source);
        benchmark::DoNotOptimize(target.GetBits());
    }
    State.SetItemsProcessed(std::int64_t(State.iterations()) * kWidth * kHeight);
}

void BM_OptimalPalette256(benchmark::State &State)
{
    const TPixelGraphic &source = BenchPicture();
    TPixelGraphic target;
    // One pixel is enough to hold an 8-bit format; the loop then times the palette alone, without
    // converting the picture.
    target.SetSize(1, 1, pgbc8);
    for (auto _ : State)
        BuildOptimalPalette(target, source, 256, false);
    State.SetItemsProcessed(std::int64_t(State.iterations()) * kWidth * kHeight);
}

void BM_Rotate(benchmark::State &State)
{
    const TPixelGraphic &source = BenchPicture();
    for (auto _ : State) {
        TPixelGraphic target;
        // Set before RotateFrom, which does the work. Argument 0 is the angle, argument 1 turns
        // smoothing on when not zero.
        target.SetSmoothRotate(State.range(1) != 0);
        target.RotateFrom(true, source, State.range(0));
        benchmark::DoNotOptimize(target.GetBits());
    }
    State.SetItemsProcessed(std::int64_t(State.iterations()) * kWidth * kHeight);
}

void BM_FlipVertical(benchmark::State &State)
{
    TPixelGraphic g;
    // FlipVertical changes the picture in place, so it needs its own copy of the const source.
    // Each pass flips the previous result back or over again.
    g.Assign(&BenchPicture());
    for (auto _ : State)
        g.FlipVertical();
    State.SetItemsProcessed(std::int64_t(State.iterations()) * kWidth * kHeight);
}

// Real time is used because the library's default, the main thread's CPU time, would leave out
// work done on other threads.
BENCHMARK(BM_ShrinkPrecise)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShrinkMedium)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShrinkFast)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EnlargePrecise)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EnlargeMedium)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EnlargePreciseIntoNewPicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EnlargeMediumIntoNewPicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OptimalPalette256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Reduce256Dithered)->Unit(benchmark::kMillisecond)->UseRealTime();
// The 45-degree turn runs with and without smoothing, so the difference shows what smoothing
// costs.
BENCHMARK(BM_Rotate)
    ->Args({90, 0})
    ->Args({45, 0})
    ->Args({45, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FlipVertical)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Defines main, so it has to stand outside the unnamed namespace to be the program's entry point.
BENCHMARK_MAIN();
