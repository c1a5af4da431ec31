// Filters over a 6000 x 4000 24-bit picture: the tools' automatic sharpen (a 3 x 3 kernel), the
// gamma filter, and a colour-space table filter, each without and with a progress handler, which
// the dialogs and tools set.

#include "bench/BenchPicture.h"
#include "imagelib/core/Filters.h"
#include "imagelib/core/PixelGraphic.h"

#include <benchmark/benchmark.h>

namespace {

void Filter(benchmark::State &State, TPGFilter &Filter)
{
    const TPixelGraphic &source = BenchPicture();
    TPixelGraphic target;
    target.SetSize(source.GetWidth(), source.GetHeight(), pgbc24);
    if (State.range(0))
        target.SetOnProgress([](TPixelGraphic *, int, int, bool &) {});
    for (auto _ : State) {
        target.ApplyFilter(Filter, source);
        benchmark::DoNotOptimize(target.GetBits());
    }
    State.SetItemsProcessed(std::int64_t(State.iterations()) * source.GetWidth() * source.GetHeight());
}

void BM_AutoSharpen(benchmark::State &State)
{
    TConvFilter sharpen;
    sharpen.SetupSharpen(dsTent, false, 0.75, 70); // -3 -7 -3 / -7 80 -7 / -3 -7 -3
    Filter(State, sharpen);
}

void BM_Gamma(benchmark::State &State)
{
    TBCGFilter gamma;
    gamma.SetBrightness(0);
    gamma.SetGamma(1.5);
    Filter(State, gamma);
}

void BM_HueTurn(benchmark::State &State)
{
    THSVFilter hsv;
    for (int i = 0; i < 256; ++i)
        hsv.Tables[0][std::size_t(i)] = std::uint8_t(i + 64);
    Filter(State, hsv);
}

} // namespace

BENCHMARK(BM_AutoSharpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Gamma)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HueTurn)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
