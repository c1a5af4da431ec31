// BMP load and save from memory at each depth the writer stores.

#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/StandardFormats.h"

#include <benchmark/benchmark.h>

namespace {

// Keeps the codec's input and output in memory, so no file access enters the timings. MakePicture
// and EncodeBMP prepare the data before the timed loop; LoadRepeatedly then decodes those bytes
// into a new picture each time, while the save benchmark encodes one picture into a fresh stream
// each time. The formats have to be registered before the first load or save, and with the
// library's stock main the setup of each benchmark sees to it.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

TPGBitCount DepthOf(int Bits)
{
    return Bits == 1 ? pgbc1 : Bits == 4 ? pgbc4 : Bits == 8 ? pgbc8 : pgbc24;
}

std::unique_ptr<TPixelGraphic> MakePicture(int Bits)
{
    RegisterStandardFileFormats();
    auto G = std::make_unique<TPixelGraphic>();
    G->SetSize(kWidth, kHeight, DepthOf(Bits));
    if (Bits <= 8) {
        const int Count = 1 << Bits;
        G->SetPaletteCount(Count);
        // Red rises and green falls along the table: of 16 entries, entry 5 is (85, 170, 185).
        for (int i = 0; i < Count; ++i)
            G->SetPaletteEntry(i, RGB(i * 255 / (Count - 1), 255 - i * 255 / (Count - 1), (i * 37) & 0xFF));
    }
    // Fills the buffer as raw bytes whatever the depth, with bits 13 to 20 of a 64-bit product:
    // byte 1 is 2654435761 >> 13 = 324027, cut to 187.
    std::uint8_t *Bits0 = G->GetBits();
    for (std::int64_t i = 0; i < G->GetImageSize(); ++i)
        Bits0[i] = std::uint8_t((i * 2654435761u) >> 13);
    return G;
}

std::vector<std::uint8_t> EncodeBMP(TPixelGraphic &G)
{
    TMemoryStream S;
    G.SaveToStreamAs(S, "bmp");
    return S.Data();
}

void LoadRepeatedly(benchmark::State &State, const std::vector<std::uint8_t> &File)
{
    for (auto _ : State) {
        TMyMemoryStream S(static_cast<const void *>(File.data()), File.size());
        TPixelGraphic Picture;
        Picture.LoadFromStream(S);
        benchmark::DoNotOptimize(Picture.GetBits());
    }
    State.SetBytesProcessed(std::int64_t(State.iterations()) * std::int64_t(File.size()));
}

void BM_LoadBMP(benchmark::State &State)
{
    auto G = MakePicture(int(State.range(0)));
    const std::vector<std::uint8_t> File = EncodeBMP(*G);
    LoadRepeatedly(State, File);
}

void BM_SaveBMP(benchmark::State &State)
{
    auto G = MakePicture(int(State.range(0)));
    std::int64_t Written = 0;
    for (auto _ : State) {
        TMemoryStream S;
        G->SaveToStreamAs(S, "bmp");
        Written = S.Size();
        benchmark::DoNotOptimize(S.Data().data());
    }
    State.SetBytesProcessed(std::int64_t(State.iterations()) * Written);
}

// A one-pixel run-length picture followed by 8 MB of 255-pixel runs: the data past the picture is
// read, not walked pixel by pixel.
void BM_LoadRLEPastThePicture(benchmark::State &State)
{
    RegisterStandardFileFormats();
    // Pixel data at offset 62, then 1 x 1 pixel, 8 bits, compression 1 (8-bit run-length).
    std::vector<std::uint8_t> File = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 14 + 40 + 8, 0, 0, 0, 40, 0, 0,
                                      0,   1,   0, 0, 0, 1, 0, 0, 0, 1, 0,           8, 0, 1, 0,  0, 0};
    File.resize(14 + 40 + 8, 0);
    File[14 + 40 + 4] = 0xFF; // a colour table of two entries: black, white
    File[14 + 40 + 5] = 0xFF;
    File[14 + 40 + 6] = 0xFF;
    File[14 + 32] = 2; // biClrUsed
    // The first run already overruns the one-pixel row, and no end-of-bitmap code follows to stop
    // the reader.
    for (int i = 0; i < 4'000'000; ++i)
        File.insert(File.end(), {255, 1});
    LoadRepeatedly(State, File);
}

} // namespace

BENCHMARK(BM_LoadBMP)->Arg(1)->Arg(4)->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadRLEPastThePicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveBMP)->Arg(1)->Arg(4)->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
