// Stretching, rotation, mirroring and colour reduction of a 6000 x 4000 24-bit picture.

#include "imagelib/core/OptimalPalette.h"
#include "imagelib/core/PixelGraphic.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A photograph-like picture: smooth colour gradients with a fine texture, so that both the
// interpolation and the palette see many distinct but related colours.
const TPixelGraphic &Picture()
{
    static const std::unique_ptr<TPixelGraphic> picture = [] {
        auto g = std::make_unique<TPixelGraphic>();
        g->SetSize(kWidth, kHeight, pgbc24);
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t *p = g->GetScanLine(y);
            for (int x = 0; x < kWidth; ++x, p += 3) {
                const double fx = x / double(kWidth), fy = y / double(kHeight);
                const int noise = int((std::uint32_t(x * 2654435761u ^ y * 40503u) >> 27)) - 16;
                auto clamp = [](double v) { return std::uint8_t(std::min(255.0, std::max(0.0, v))); };
                p[0] = clamp(128 + 110 * std::sin(6.0 * fx + 2.0 * fy) + noise);
                p[1] = clamp(255 * fy * (1 - 0.5 * fx) + noise / 2);
                p[2] = clamp(255 * fx + 40 * std::cos(9.0 * fy) + noise);
            }
        }
        return g;
    }();
    return *picture;
}

void Stretch(benchmark::State &State, int Width, int Height, TStretchMode Mode)
{
    const TPixelGraphic &source = Picture();
    TPixelGraphic target;
    target.SetSize(Width, Height, pgbc24);
    target.SetStretchMode(Mode);
    for (auto _ : State) {
        target.StretchFrom(source);
        benchmark::DoNotOptimize(target.GetBits());
    }
    State.SetItemsProcessed(std::int64_t(State.iterations()) * kWidth * kHeight);
}

// A stretch into a picture made for it, as the converter and the view's copy make theirs: taking the
// new picture's memory is part of the cost.
void StretchIntoNewPicture(benchmark::State &State, int Width, int Height, TStretchMode Mode)
{
    const TPixelGraphic &source = Picture();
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
    const TPixelGraphic &source = Picture();
    for (auto _ : State) {
        TPixelGraphic target;
        target.SetSize(0, 0, pgbc8);
        BuildOptimalPalette(target, source, 256, false);
        target.SetSize(kWidth, kHeight, pgbc8);
        target.StretchFrom(source);
        benchmark::DoNotOptimize(target.GetBits());
    }
    State.SetItemsProcessed(std::int64_t(State.iterations()) * kWidth * kHeight);
}

void BM_OptimalPalette256(benchmark::State &State)
{
    const TPixelGraphic &source = Picture();
    TPixelGraphic target;
    target.SetSize(1, 1, pgbc8);
    for (auto _ : State)
        BuildOptimalPalette(target, source, 256, false);
    State.SetItemsProcessed(std::int64_t(State.iterations()) * kWidth * kHeight);
}

void BM_Rotate(benchmark::State &State)
{
    const TPixelGraphic &source = Picture();
    for (auto _ : State) {
        TPixelGraphic target;
        target.SetSmoothRotate(State.range(1) != 0);
        target.RotateFrom(true, source, State.range(0));
        benchmark::DoNotOptimize(target.GetBits());
    }
    State.SetItemsProcessed(std::int64_t(State.iterations()) * kWidth * kHeight);
}

void BM_FlipVertical(benchmark::State &State)
{
    TPixelGraphic g;
    g.Assign(&Picture());
    for (auto _ : State)
        g.FlipVertical();
    State.SetItemsProcessed(std::int64_t(State.iterations()) * kWidth * kHeight);
}

BENCHMARK(BM_ShrinkPrecise)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShrinkMedium)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShrinkFast)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EnlargePrecise)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EnlargeMedium)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EnlargePreciseIntoNewPicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EnlargeMediumIntoNewPicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OptimalPalette256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Reduce256Dithered)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate)
    ->Args({90, 0})
    ->Args({45, 0})
    ->Args({45, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FlipVertical)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
