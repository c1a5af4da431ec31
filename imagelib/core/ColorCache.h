#pragma once
// The colour-reduction state a picture keeps. The nearest-colour memo serves runs of equal
// colours; the cell cache answers pUnknown palettes; the error rows and limit table serve error
// diffusion. Every palette change, RGBWeighting change and cache switch marks the memo and frees
// the cell cache. It belongs to the thread working on the picture.

#include "Types.h"

#include <cstdint>
#include <vector>

struct TNearestColorCache
{
    bool Recompute = true;
    TColor LastColor = 0;
    int LastIndex = 0;

    // One byte per cell of a 32 x 64 x 32 grid over red, green and blue, and one bit per cell
    // telling that the byte holds an answer.
    bool CacheInvalid = true;
    std::vector<std::uint8_t> Cells;
    std::vector<std::uint64_t> Filled;

    // The current and next row of carried errors (Width + 2 cells of red, green and blue errors
    // scaled by 16; one spare cell at each end) and the error limits for errors -255..255.
    std::vector<int> ErrorRows[2];
    int CurrentRow = 0;
    std::vector<int> ErrorLimit;

    void Invalidate()
    {
        Recompute = true;
        std::vector<std::uint8_t>().swap(Cells);
        std::vector<std::uint64_t>().swap(Filled);
        CacheInvalid = true;
    }
    void FreeDitherBuffers()
    {
        std::vector<int>().swap(ErrorRows[0]);
        std::vector<int>().swap(ErrorRows[1]);
        std::vector<int>().swap(ErrorLimit);
        CurrentRow = 0;
    }

    // The nearest entry of an arbitrary palette through the cell cache: cells around every entry
    // are filled up to radius 4 when the cache is built, the others by a full search of the
    // first colour asked in them. Palettes of more than 256 entries do not fit a cell's byte
    // and are searched in full.
    int Nearest(const std::vector<TColor> &Palette, TColor Color);

private:
    void Build(const std::vector<TColor> &Palette);
};
