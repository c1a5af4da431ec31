// The editor's radial adjustment (Apply in the barrel dialog) over a 12-megapixel picture
// (4000 x 3000) with the dialog's default values, picture to picture as the dialog's thread runs it.

#include "bench/BenchPicture.h"
#include "imagelib/core/PixelGraphic.h"
#include "tools/BarrelMath.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int kBarrelWidth = 4000;
constexpr int kBarrelHeight = 3000;

// The top-left 4000 x 3000 of the benchmarks' photograph-like picture.
const TPixelGraphic &TwelveMegapixels()
{
    static const std::unique_ptr<TPixelGraphic> Picture = [] {
        auto G = std::make_unique<TPixelGraphic>();
        G->SetSize(kBarrelWidth, kBarrelHeight, pgbc24);
        for (int Y = 0; Y < kBarrelHeight; ++Y)
            std::memcpy(G->GetScanLine(Y), BenchPicture().GetScanLine(Y), std::size_t(kBarrelWidth) * 3);
        return G;
    }();
    return *Picture;
}

void BM_BarrelApply(benchmark::State &State)
{
    const TPixelGraphic &Source = TwelveMegapixels();
    for (auto _ : State) {
        auto Result = BarrelPicture(Source, TBarrelValues{});
        benchmark::DoNotOptimize(Result->GetBits());
    }
    State.SetItemsProcessed(std::int64_t(State.iterations()) * kBarrelWidth * kBarrelHeight);
}
BENCHMARK(BM_BarrelApply)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
