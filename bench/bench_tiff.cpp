// Decoding a 24-megapixel 24-bit uncompressed TIFF from memory, against a plain copy of the same
// bytes; also PackBits and the writer. Set MORVANE_BENCH_TIFF_OUT to a file name to keep the test
// picture for measuring other programs on it.

#include "imagelib/core/LibSettings.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/formats/TIFF.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

std::unique_ptr<TPixelGraphic> MakePicture()
{
    RegisterStandardFileFormats();
    auto G = std::make_unique<TPixelGraphic>();
    G->SetSize(kWidth, kHeight, pgbc24);
    // A smooth picture with some noise: realistic runs for PackBits, nothing a copy could skip.
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t *Line = G->GetScanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t Noise = (std::uint32_t(x) * 2654435761u ^ std::uint32_t(y) * 40503u) >> 29;
            Line[3 * x] = std::uint8_t(x / 24 + Noise);
            Line[3 * x + 1] = std::uint8_t(y / 16);
            Line[3 * x + 2] = std::uint8_t((x + y) / 40);
        }
    }
    return G;
}

const std::vector<std::uint8_t> &EncodedFile(int Compression)
{
    static std::vector<std::uint8_t> Files[2];
    std::vector<std::uint8_t> &File = Files[Compression == 1 ? 0 : 1];
    if (File.empty()) {
        auto G = MakePicture();
        TIFFWriteCompression = Compression;
        TMemoryStream S;
        TTIFFileFormatWriter().WriteImage(S, *G);
        TIFFWriteCompression = 1;
        File = S.Data();
        if (const char *Out = std::getenv("MORVANE_BENCH_TIFF_OUT"); Out && Compression == 1)
            std::ofstream(Out, std::ios::binary)
                .write(reinterpret_cast<const char *>(File.data()), std::streamsize(File.size()));
    }
    return File;
}

// The whole load as the program does it: reader chosen by signature, picture made anew.
void BM_LoadTIFF24(benchmark::State &State)
{
    const auto &File = EncodedFile(int(State.range(0)));
    for (auto _ : State) {
        TMyMemoryStream S(static_cast<const void *>(File.data()), File.size());
        TPixelGraphic Picture;
        Picture.LoadFromStream(S);
        benchmark::DoNotOptimize(Picture.GetBits());
    }
    State.SetBytesProcessed(std::int64_t(State.iterations()) * kWidth * kHeight * 3);
}

// The reader alone into a picture of the same size, whose memory is kept from one run to the next.
void BM_ReadTIFF24IntoSamePicture(benchmark::State &State)
{
    const auto &File = EncodedFile(int(State.range(0)));
    const TTIFFileFormatReader Reader;
    TPixelGraphic Picture;
    Picture.SetSize(kWidth, kHeight, pgbc24);
    for (auto _ : State) {
        TMyMemoryStream S(static_cast<const void *>(File.data()), File.size());
        Reader.ReadImage(S, Picture, 0);
        benchmark::DoNotOptimize(Picture.GetBits());
    }
    State.SetBytesProcessed(std::int64_t(State.iterations()) * kWidth * kHeight * 3);
}

// The yardstick: copying the file's bytes into memory that is already there.
void BM_MemcpySameBytes(benchmark::State &State)
{
    const auto &File = EncodedFile(1);
    std::vector<std::uint8_t> Target(File.size());
    for (auto _ : State) {
        std::memcpy(Target.data(), File.data(), File.size());
        benchmark::DoNotOptimize(Target.data());
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(std::int64_t(State.iterations()) * std::int64_t(File.size()));
}

// The same copy into memory taken anew each time, as a load takes a new picture: the first touch
// of every page is part of the price.
void BM_MemcpyIntoFreshMemory(benchmark::State &State)
{
    const auto &File = EncodedFile(1);
    for (auto _ : State) {
        std::unique_ptr<std::uint8_t[]> Target(new std::uint8_t[File.size()]);
        std::memcpy(Target.get(), File.data(), File.size());
        benchmark::DoNotOptimize(Target.get());
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(std::int64_t(State.iterations()) * std::int64_t(File.size()));
}

void BM_SaveTIFF24(benchmark::State &State)
{
    auto G = MakePicture();
    for (auto _ : State) {
        TIFFWriteCompression = int(State.range(0));
        TMemoryStream S;
        G->SaveToStreamAs(S, "tif");
        benchmark::DoNotOptimize(S.Data().data());
    }
    TIFFWriteCompression = 1;
    State.SetBytesProcessed(std::int64_t(State.iterations()) * kWidth * kHeight * 3);
}

} // namespace

BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyIntoFreshMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTIFF24)->Arg(1)->Arg(32773)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTIFF24IntoSamePicture)->Arg(1)->Arg(32773)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveTIFF24)->Arg(1)->Arg(32773)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
