// Decoding a 24-megapixel, 24-bit TGA and PPM from memory, against a plain memcpy of the same
// number of bytes. File input is left out: the bytes sit in memory before the clock starts; the
// channel swaps and row flips the formats need are in.
//
// A load empties the picture first and so takes fresh memory for every file; the first touch of
// 72 MB of new pages costs more than the decoding itself. The Read benchmarks run the reader alone
// on a picture that keeps its memory, and the memcpy baselines are given both ways.

#include "imagelib/core/FileFormat.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/StandardFormats.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr std::size_t kPixelBytes = std::size_t(kWidth) * kHeight * 3;

// A smooth picture with every channel changing, so no pass can skip work on constant data.
std::uint8_t Channel(int X, int Y, int C)
{
    return std::uint8_t(X * (C + 1) + Y * (3 - C));
}

// The pixel data both files share: rows top to bottom, three channels a pixel.
void AppendPixels(std::vector<std::uint8_t> &B)
{
    B.reserve(B.size() + kPixelBytes);
    for (int Y = 0; Y < kHeight; ++Y)
        for (int X = 0; X < kWidth; ++X)
            for (int C = 0; C < 3; ++C)
                B.push_back(Channel(X, Y, C));
}

const std::vector<std::uint8_t> &TGAFile()
{
    static const std::vector<std::uint8_t> File = [] {
        std::vector<std::uint8_t> B(18, 0);
        B[2] = 2; // uncompressed true colour
        B[12] = std::uint8_t(kWidth);
        B[13] = std::uint8_t(kWidth >> 8);
        B[14] = std::uint8_t(kHeight);
        B[15] = std::uint8_t(kHeight >> 8);
        B[16] = 24;
        AppendPixels(B);
        return B;
    }();
    return File;
}

const std::vector<std::uint8_t> &PPMFile()
{
    static const std::vector<std::uint8_t> File = [] {
        const std::string Header =
            "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
        std::vector<std::uint8_t> B(Header.begin(), Header.end());
        AppendPixels(B);
        return B;
    }();
    return File;
}

void Decode(benchmark::State &State, const std::vector<std::uint8_t> &File, const std::string &Extension)
{
    RegisterStandardFileFormats();
    TPixelGraphic Graphic;
    for (auto _ : State) {
        TMyMemoryStream Stream(File.data(), File.size());
        Graphic.LoadFromStreamAs(Stream, Extension, 0);
        benchmark::DoNotOptimize(Graphic.GetBits());
    }
    if (Graphic.GetWidth() != kWidth || Graphic.GetHeight() != kHeight)
        State.SkipWithError("the picture did not decode at its size");
    State.SetBytesProcessed(std::int64_t(State.iterations()) * std::int64_t(kPixelBytes));
}

// The reader alone: the picture already has memory of the right size, as when a viewer reloads.
void ReadOnly(benchmark::State &State, const std::vector<std::uint8_t> &File, const std::string &Extension)
{
    RegisterStandardFileFormats();
    TMyMemoryStream Probe(File.data(), File.size());
    const TFileFormatReader *Reader = FindFileFormatReader(Probe, Extension);
    if (Reader == nullptr) {
        State.SkipWithError("no reader");
        return;
    }
    TPixelGraphic Graphic;
    Graphic.SetSize(kWidth, kHeight, pgbc24);
    for (auto _ : State) {
        TMyMemoryStream Stream(File.data(), File.size());
        Reader->ReadImage(Stream, Graphic, 0);
        benchmark::DoNotOptimize(Graphic.GetBits());
    }
    State.SetBytesProcessed(std::int64_t(State.iterations()) * std::int64_t(kPixelBytes));
}

void BM_DecodeTGA24(benchmark::State &State)
{
    Decode(State, TGAFile(), "tga");
}

void BM_DecodePPM24(benchmark::State &State)
{
    Decode(State, PPMFile(), "ppm");
}

void BM_ReadTGA24(benchmark::State &State)
{
    ReadOnly(State, TGAFile(), "tga");
}

void BM_ReadPPM24(benchmark::State &State)
{
    ReadOnly(State, PPMFile(), "ppm");
}

// The floor: copying the pixel bytes once into memory that is already there.
void BM_Memcpy(benchmark::State &State)
{
    const std::vector<std::uint8_t> &Source = TGAFile();
    std::vector<std::uint8_t> Target(kPixelBytes);
    for (auto _ : State) {
        std::memcpy(Target.data(), Source.data() + 18, kPixelBytes);
        benchmark::DoNotOptimize(Target.data());
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(std::int64_t(State.iterations()) * std::int64_t(kPixelBytes));
}

// The same copy into memory taken for it, as every load takes memory for its picture.
void BM_MemcpyIntoNewMemory(benchmark::State &State)
{
    const std::vector<std::uint8_t> &Source = TGAFile();
    for (auto _ : State) {
        std::vector<std::uint8_t> Target(kPixelBytes);
        std::memcpy(Target.data(), Source.data() + 18, kPixelBytes);
        benchmark::DoNotOptimize(Target.data());
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(std::int64_t(State.iterations()) * std::int64_t(kPixelBytes));
}

} // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyIntoNewMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTGA24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPPM24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTGA24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePPM24)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
