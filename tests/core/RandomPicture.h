#pragma once
// Pictures of random pixels (and, when paletted, a random full palette) for the core's tests.

#include "imagelib/core/PixelGraphic.h"

#include <random>

inline void FillRandom(TPixelGraphic &G, int W, int H, TPGBitCount Depth, unsigned Seed)
{
    G.SetSize(W, H, Depth);
    std::mt19937 random(Seed);
    if (Depth != pgbc24) {
        const int count = 1 << BitsPerPixelOf(Depth);
        G.SetPaletteCount(count);
        for (int i = 0; i < count; ++i)
            G.SetPaletteEntry(i, random() & 0xFFFFFF);
    }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            G.SetPixel(x, y, int(random() & (Depth == pgbc24 ? 0xFFFFFF : (1 << BitsPerPixelOf(Depth)) - 1)));
}
