// JPEG and PNG decoding and encoding of a 24-megapixel photo-like picture, from files already in the
// page cache, beside plain uses of libjpeg-turbo and libpng that decode the same files into a buffer.

#include "imagelib/core/FileFormat.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/JPEG.h"
#include "imagelib/formats/PNG.h"
#include "imagelib/formats/StandardFormats.h"

#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Smooth light falling across the frame, hard-edged shapes, fine texture and sensor noise: about 2 bits
// per pixel as a JPEG of quality 80, as a camera picture, and not flat colour or pure noise.
std::unique_ptr<TPixelGraphic> MakePhoto()
{
    auto G = std::make_unique<TPixelGraphic>();
    G->SetSize(kWidth, kHeight, pgbc24);
    std::uint32_t Seed = 12345;
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t *Row = G->GetScanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            Seed = Seed * 1664525u + 1013904223u;
            const int Noise = int(Seed >> 27) - 16;
            const bool Shape = ((x / 700) + (y / 500)) % 3 == 0 && (x % 700) < 400;
            const int B = 60 + x * 120 / kWidth + (Shape ? 60 : 0) + Noise;
            const int Texture = ((x * x + y * 3 * x) >> 9) % 48; // fine detail, like foliage or fabric
            const int Gr = 90 + y * 100 / kHeight + Texture + Noise;
            const int R = 170 - x * 80 / kWidth + (Shape ? -50 : 0) + Noise;
            Row[3 * x + 0] = std::uint8_t(std::clamp(B, 0, 255));
            Row[3 * x + 1] = std::uint8_t(std::clamp(Gr, 0, 255));
            Row[3 * x + 2] = std::uint8_t(std::clamp(R, 0, 255));
        }
    }
    return G;
}

// The two files, written once per run into the temporary folder and read once so that they sit in the
// page cache.
struct TFiles
{
    std::string Jpeg, Png;
    TFiles()
    {
        RegisterStandardFileFormats();
        const auto Dir = std::filesystem::temp_directory_path();
        Jpeg = (Dir / "morvane_bench_photo.jpg").string();
        Png = (Dir / "morvane_bench_photo.png").string();
        auto G = MakePhoto();
        G->SaveToFile(Jpeg);
        G->SaveToFile(Png);
        for (const std::string &Name : {Jpeg, Png}) {
            std::ifstream In(Name, std::ios::binary);
            std::vector<char> Buffer(1 << 20);
            while (In.read(Buffer.data(), std::streamsize(Buffer.size())))
                ;
        }
    }
};

const TFiles &Files()
{
    static const TFiles F;
    return F;
}

// The whole load through the registry, as the viewer does it: a new picture every time.
void BM_LoadJPEG(benchmark::State &State)
{
    const std::string &Name = Files().Jpeg;
    for (auto _ : State) {
        TPixelGraphic G;
        G.LoadFromFile(Name);
        benchmark::DoNotOptimize(G.GetBits());
    }
}

void BM_LoadPNG(benchmark::State &State)
{
    const std::string &Name = Files().Png;
    for (auto _ : State) {
        TPixelGraphic G;
        G.LoadFromFile(Name);
        benchmark::DoNotOptimize(G.GetBits());
    }
}

// The reader alone into a picture that already holds pixel memory of the right size, as the plain
// decodes below write into a buffer they already have.
template <class Reader> void ReadIntoPicture(benchmark::State &State, const std::string &Name)
{
    TPixelGraphic G;
    {
        TFileStream S(Name, TFileMode::fmOpenRead);
        Reader().ReadImage(S, G, 0);
    }
    for (auto _ : State) {
        TFileStream S(Name, TFileMode::fmOpenRead);
        Reader().ReadImage(S, G, 0);
        benchmark::DoNotOptimize(G.GetBits());
    }
}

void BM_ReadJPEGIntoPicture(benchmark::State &State)
{
    ReadIntoPicture<TJPGFileFormatReader>(State, Files().Jpeg);
}

void BM_ReadPNGIntoPicture(benchmark::State &State)
{
    ReadIntoPicture<TPNGFileFormatReader>(State, Files().Png);
}

// libjpeg-turbo used plainly: the stdio source, the library's default error handling, blue-green-red
// rows into one buffer.
void BM_PlainLibjpeg(benchmark::State &State)
{
    const std::string &Name = Files().Jpeg;
    std::vector<JSAMPLE> Buffer(std::size_t(kWidth) * kHeight * 3);
    for (auto _ : State) {
        std::FILE *F = std::fopen(Name.c_str(), "rb");
        jpeg_decompress_struct D{};
        jpeg_error_mgr E;
        D.err = jpeg_std_error(&E);
        jpeg_create_decompress(&D);
        jpeg_stdio_src(&D, F);
        jpeg_read_header(&D, TRUE);
        D.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&D);
        while (D.output_scanline < D.output_height) {
            JSAMPROW Row = Buffer.data() + std::size_t(D.output_scanline) * D.output_width * 3;
            jpeg_read_scanlines(&D, &Row, 1);
        }
        jpeg_finish_decompress(&D);
        jpeg_destroy_decompress(&D);
        std::fclose(F);
        benchmark::DoNotOptimize(Buffer.data());
    }
}

// libpng used plainly: stdio, 8-bit samples, every row into one buffer.
void BM_PlainLibpng(benchmark::State &State)
{
    const std::string &Name = Files().Png;
    std::vector<png_byte> Buffer(std::size_t(kWidth) * kHeight * 3);
    std::vector<png_bytep> Rows(kHeight);
    for (int y = 0; y < kHeight; ++y)
        Rows[std::size_t(y)] = Buffer.data() + std::size_t(y) * kWidth * 3;
    for (auto _ : State) {
        std::FILE *F = std::fopen(Name.c_str(), "rb");
        png_structp Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop Info = png_create_info_struct(Png);
        if (setjmp(png_jmpbuf(Png)) == 0) {
            png_init_io(Png, F);
            png_read_info(Png, Info);
            png_set_strip_16(Png);
            png_read_update_info(Png, Info);
            png_read_image(Png, Rows.data());
            png_read_end(Png, nullptr);
        } else {
            State.SkipWithError("libpng failed");
        }
        png_destroy_read_struct(&Png, &Info, nullptr);
        std::fclose(F);
        benchmark::DoNotOptimize(Buffer.data());
    }
}

template <const char *Extension> void Save(benchmark::State &State)
{
    RegisterStandardFileFormats();
    auto G = MakePhoto();
    std::int64_t Written = 0;
    for (auto _ : State) {
        TMemoryStream S;
        G->SaveToStreamAs(S, Extension);
        Written = S.Size();
        benchmark::DoNotOptimize(S.Data().data());
    }
    State.counters["file_MB"] = double(Written) / 1e6;
}

constexpr char kJpg[] = "jpg";
constexpr char kPng[] = "png";

} // namespace

BENCHMARK(BM_LoadJPEG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadJPEGIntoPicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainLibjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadPNG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPNGIntoPicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainLibpng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(Save, kJpg)->Name("BM_SaveJPEG")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(Save, kPng)
    ->Name("BM_SavePNG")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

BENCHMARK_MAIN();
