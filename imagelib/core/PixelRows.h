#pragma once
// Internal to the core: what the colour operations share. Reading source rows as blue, green,
// red bytes; storing computed rows into a target of any depth by the one storing rule (24-bit
// bytes, nearest entry, or error diffusion in serpentine order); and a runner that computes rows
// on worker threads while the calling thread stores them in order and reports progress.

#include "PixelGraphic.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace pixelrows {

// The colour each raw value of a paletted picture shows: its palette entry, the value itself
// while the identity is pTrueColor, and entry 0 (or black) past the end of a short palette, as
// the colour table of the pixel memory holds it.
std::array<TColor, 256> ColorTable(const TPixelGraphic &Graphic);

// Reads Count pixels of row Y from column X as blue, green, red bytes. All of them must lie in
// the picture.
void ReadRow(const TPixelGraphic &Graphic, const std::array<TColor, 256> &Table, int Y, int X, int Count,
             std::uint8_t *Out);

// Exact division of a numerator n with 0 <= n <= 255 x d by d, through one multiplication.
class TDivider
{
public:
    explicit TDivider(std::uint64_t Divisor);
    std::uint64_t operator()(std::uint64_t N) const { return FShift ? (N * FMagic) >> FShift : N / FDivisor; }
    // The multiplier and shift of the one-multiplication form; Shift is 0 when it divides plainly.
    std::uint64_t Magic() const { return FMagic; }
    int Shift() const { return FShift; }

private:
    std::uint64_t FDivisor;
    std::uint64_t FMagic = 0;
    int FShift = 0;
};

// Stores rows into a paletted or 24-bit target by the storing rule, with the dithering frame:
// PrepareDither when the target is paletted and dithers (else its buffers are freed), and
// FreeDitherBuffers when the writer goes, also on failure.
class TRowStore
{
public:
    explicit TRowStore(TPixelGraphic &Target);
    ~TRowStore();
    TRowStore(const TRowStore &) = delete;
    TRowStore &operator=(const TRowStore &) = delete;

    // Row Y, columns X0..X1 from Colors (blue, green, red bytes; Colors[0] belongs to X0); only
    // the columns whose Mask byte is non-zero when a mask is given. Pixels go left to right on
    // even rows and right to left on odd ones.
    void Store(int Y, int X0, int X1, const std::uint8_t *Colors, const std::uint8_t *Mask = nullptr);

private:
    TPixelGraphic &FTarget;
    bool FPaletted;
    bool FDither;
};

// How many threads an operation of this many pixel steps should use.
int ThreadsFor(std::int64_t Work);

// Computes the rows First..Last with workers made by MakeWorker (one per thread, each called
// with a row and a buffer of RowBytes) and hands each row to Store on the calling thread in
// order; Store returns false to stop after that row. Rows are computed ahead in batches, so a
// worker must not depend on rows Store has written.
using TRowWorker = std::function<void(int Row, std::uint8_t *Buffer)>;
void RunRows(int First, int Last, std::size_t RowBytes, int Threads,
             const std::function<TRowWorker()> &MakeWorker,
             const std::function<bool(int Row, const std::uint8_t *Buffer)> &Store);

// Computes rows First..Last in place with one worker per thread, each taking small runs of rows
// as it comes free; for targets whose rows are independent and where nobody watches the progress.
void RunRowsInPlace(int First, int Last, int Threads, const std::function<TRowWorker()> &MakeWorker,
                    const std::function<std::uint8_t *(int Row)> &RowBuffer);

} // namespace pixelrows
