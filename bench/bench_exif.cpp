// The EXIF walk over crafted worst cases of 100 MB, read from files as the EXIF window reads them: a
// chain of empty IFDs through the whole file, IFDs of 65535 entries chained through it, every
// value of one IFD far from the others, one huge undefined value named by every entry, and a JPEG whose
// APP1 segment is full of entries. A camera's JPEG is the sound case beside them. The files are made
// once in the temporary folder and removed at the end.

#include "imagelib/formats/ByteOrder.h"
#include "imagelib/formats/ExifTags.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint32_t kFileSize = 100u << 20;

using TBytes = std::vector<std::uint8_t>;

// A little-endian TIFF of Size bytes whose first IFD is at 8.
TBytes Tiff(std::size_t Size)
{
    TBytes B(Size, 0);
    B[0] = B[1] = 'I';
    PutLE16(&B[2], 42);
    PutLE32(&B[4], 8);
    return B;
}

void Entry(TBytes &B, std::size_t At, std::uint16_t Tag, std::uint16_t Type, std::uint32_t Count,
           std::uint32_t Field)
{
    PutLE16(&B[At], Tag);
    PutLE16(&B[At + 2], Type);
    PutLE32(&B[At + 4], Count);
    PutLE32(&B[At + 8], Field);
}

TBytes ChainedEmptyIfds()
{
    TBytes B = Tiff(kFileSize);
    for (std::uint32_t At = 8; At + 6 <= kFileSize; At += 6)
        PutLE32(&B[At + 2], At + 12 <= kFileSize ? At + 6 : 0);
    return B;
}

// IFDs of 65535 entries each, chained through the whole file, every entry an undefined value of
// 1 MiB further on.
TBytes LargeChainedIfds()
{
    TBytes B = Tiff(kFileSize);
    const std::uint32_t Span = 2 + 12 * 65535 + 4;
    for (std::uint32_t At = 8; At + 2 * Span <= kFileSize; At += Span) {
        PutLE16(&B[At], 65535);
        for (std::uint32_t I = 0; I < 65535; ++I)
            Entry(B, At + 2 + 12 * I, 37500, 7, 1u << 20, At + Span);
        PutLE32(&B[At + Span - 4], At + Span);
    }
    return B;
}

// One IFD whose values lie 24 KiB apart through the file: every value is a read of its own.
TBytes ScatteredValues()
{
    TBytes B = Tiff(kFileSize);
    PutLE16(&B[8], 65535);
    for (std::uint32_t I = 0; I < 65535; ++I)
        Entry(B, 10 + 12 * I, 270, 2, 300, (1u << 20) + I * (24u << 10) % (kFileSize - (2u << 20)));
    return B;
}

// 65535 entries naming one undefined value of 90 MB.
TBytes HugeUndefined()
{
    TBytes B = Tiff(kFileSize);
    PutLE16(&B[8], 65535);
    for (std::uint32_t I = 0; I < 65535; ++I)
        Entry(B, 10 + 12 * I, 37724, 7, 90u << 20, 1u << 20);
    return B;
}

// A JPEG whose APP1 segment of 65535 bytes holds one IFD of entries whose values lie in it, followed
// by 100 MB of picture data.
TBytes FullApp1()
{
    TBytes B(kFileSize, 0);
    const std::uint8_t Start[] = {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF, 'E', 'x', 'i', 'f',
                                  0,    0,    'I',  'I',  42,   0,    8,   0,   0,   0};
    std::copy(std::begin(Start), std::end(Start), B.begin());
    const std::size_t Base = 12;
    const std::uint16_t Entries = 5000;
    PutLE16(&B[Base + 8], Entries);
    for (std::uint32_t I = 0; I < Entries; ++I)
        Entry(B, Base + 10 + 12 * I, 37510, 7, 200, 8 + 2 + 12 * Entries + 4 + I % 1000);
    return B;
}

// A camera's JPEG: IFD0 of ten tags, the thumbnail's IFD1, the EXIF sub-IFD of twenty.
TBytes CameraJpeg()
{
    TBytes B(200000, 0);
    const std::uint8_t Start[] = {0xFF, 0xD8, 0xFF, 0xE1, 0x10, 0x00, 'E', 'x', 'i', 'f',
                                  0,    0,    'I',  'I',  42,   0,    8,   0,   0,   0};
    std::copy(std::begin(Start), std::end(Start), B.begin());
    const std::size_t Base = 12;
    auto Ifd = [&](std::uint32_t At, std::uint16_t Count, std::uint32_t Next, std::uint32_t Data) {
        PutLE16(&B[Base + At], Count);
        for (std::uint16_t I = 0; I < Count; ++I)
            Entry(B, Base + At + 2 + 12 * I, std::uint16_t(271 + I), I % 2 ? 2 : 5, I % 2 ? 20 : 1,
                  Data + 24 * I);
        PutLE32(&B[Base + At + 2 + 12 * Count], Next);
    };
    Ifd(8, 10, 200, 1000);
    Ifd(200, 4, 0, 1500);
    Entry(B, Base + 8 + 2 + 12 * 9, 34665, 4, 1, 400);
    Ifd(400, 20, 0, 2000);
    return B;
}

struct TCase
{
    const char *Name;
    std::function<TBytes()> Make;
};

const TCase kCases[] = {
    {"CameraJpeg", CameraJpeg},
    {"ChainedEmptyIfds", ChainedEmptyIfds},
    {"LargeChainedIfds", LargeChainedIfds},
    {"ScatteredValues", ScatteredValues},
    {"HugeUndefined", HugeUndefined},
    {"FullApp1", FullApp1},
};

std::filesystem::path Folder()
{
    static const std::filesystem::path Path =
        std::filesystem::temp_directory_path() / ("morvane-bench-exif-" + std::to_string(::getpid()));
    return Path;
}

// The case's file, written once.
std::string CaseFile(const TCase &Case)
{
    const std::filesystem::path Path = Folder() / Case.Name;
    if (!std::filesystem::exists(Path)) {
        std::filesystem::create_directories(Folder());
        const TBytes Bytes = Case.Make();
        std::ofstream(Path, std::ios::binary)
            .write(reinterpret_cast<const char *>(Bytes.data()), std::streamsize(Bytes.size()));
    }
    return Path.string();
}

void BM_ExifWalk(benchmark::State &State)
{
    const TCase &Case = kCases[State.range(0)];
    State.SetLabel(Case.Name);
    const std::string Path = CaseFile(Case);
    std::size_t Tags = 0;
    for (auto _ : State) {
        const TExifData Data = ReadExifFile(Path);
        Tags = Data.Tags.size();
        benchmark::DoNotOptimize(Data);
    }
    State.counters["tags"] = double(Tags);
}
BENCHMARK(BM_ExifWalk)->DenseRange(0, std::size(kCases) - 1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code Ignored;
    std::filesystem::remove_all(Folder(), Ignored);
    return 0;
}
