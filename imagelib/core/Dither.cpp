// Error diffusion into paletted pictures: Floyd-Steinberg weights over serpentine rows, with the
// carried error bounded by a table so that small palettes do not smear colours far.

#include "ColorCache.h"
#include "PixelGraphic.h"

#include <algorithm>

namespace {

// The limit for each identity when the limit is automatic: wide for palettes with few, far apart
// entries, narrow for dense grey ramps whose neighbours are one step away.
int AutoErrorLimit(TPaletteIdent Ident)
{
    switch (Ident) {
    case pBlackWhite:
        return 255;
    case pSysGray4:
    case pSys16:
    case pGray4:
        return 128;
    case pGray236:
        return 3;
    case pGray256:
        return 2;
    case pSpecial125:
    case pSpecial252:
        return 104;
    case pSpecial216:
        return 86;
    case pNone:
    case pTrueColor:
    case pUnknown:
    case pGray16:
        return 32;
    default:
        return 0;
    }
}

// Halves go away from zero.
int RoundDiv16(int v)
{
    return v >= 0 ? (v + 8) / 16 : -((-v + 8) / 16);
}

} // namespace

void TPixelGraphic::FreeDitherBuffers()
{
    FCache->FreeDitherBuffers();
}

void TPixelGraphic::PrepareDither()
{
    TNearestColorCache &cache = *FCache;
    cache.FreeDitherBuffers();
    const std::size_t cells = (std::size_t(std::max(FWidth, 0)) + 2) * 3;
    cache.ErrorRows[0].assign(cells, 0);
    cache.ErrorRows[1].assign(cells, 0);
    cache.CurrentRow = 0;
    FAllGray = std::all_of(FPalette.begin(), FPalette.end(), [](TColor c) {
        return GetRValue(c) == GetBValue(c) && GetGValue(c) == GetBValue(c);
    });

    int limit = FDitherErrorLimit;
    bool soft = FDitherErrorLimitSoft;
    if (FDitherErrorLimitAuto) {
        limit = AutoErrorLimit(FPaletteIdent);
        soft = true;
    }
    std::array<int, 256> t{};
    for (int e = 0; e < 256; ++e)
        t[e] = (limit != 255 && e >= limit) ? limit : e;
    if (soft)
        for (int i = limit / 2; i <= (3 * limit) / 2; ++i)
            if (i < 255)
                t[i] = i / 2 + limit / 4;
    cache.ErrorLimit.assign(511, 0);
    for (int e = 0; e < 256; ++e) {
        cache.ErrorLimit[255 + e] = t[e];
        cache.ErrorLimit[255 - e] = -t[e];
    }
}

void TPixelGraphic::DitherSwapRows()
{
    TNearestColorCache &cache = *FCache;
    if (cache.ErrorRows[0].empty())
        return;
    cache.CurrentRow ^= 1;
    std::fill(cache.ErrorRows[cache.CurrentRow ^ 1].begin(), cache.ErrorRows[cache.CurrentRow ^ 1].end(), 0);
}

void TPixelGraphic::DitherPixel(int X, int Y, int R, int G, int B)
{
    TNearestColorCache &cache = *FCache;
    if (cache.ErrorRows[0].empty() || X < 0 || X >= FWidth) {
        // Without PrepareDither there is no error to carry: store the nearest entry.
        SetPixelColor(X, Y, RGB(R, G, B));
        return;
    }
    int *cur = cache.ErrorRows[cache.CurrentRow].data();
    int *next = cache.ErrorRows[cache.CurrentRow ^ 1].data();
    const bool even = (Y & 1) == 0;
    int *ahead = cur + 3 * (even ? X + 2 : X);
    int *belowAhead = next + 3 * (even ? X + 2 : X);
    int *below = next + 3 * (X + 1);
    int *belowBehind = next + 3 * (even ? X : X + 2);
    const int *carried = cur + 3 * (X + 1);
    const int *limit = cache.ErrorLimit.data() + 255;
    const int *clamp = ClampTable + 510;

    auto spread = [&](int k, int err) {
        ahead[k] += 7 * err;
        belowAhead[k] += err;
        below[k] += 5 * err;
        belowBehind[k] += 3 * err;
    };
    if (!FAllGray) {
        const int r = clamp[R + limit[RoundDiv16(carried[0])]];
        const int g = clamp[G + limit[RoundDiv16(carried[1])]];
        const int b = clamp[B + limit[RoundDiv16(carried[2])]];
        const int index = NearestPaletteIndex(RGB(r, g, b));
        SetPixel(X, Y, index);
        const TColor entry = GetPaletteEntry(index);
        spread(0, r - GetRValue(entry));
        spread(1, g - GetGValue(entry));
        spread(2, b - GetBValue(entry));
    } else {
        const int v = clamp[ColorLuminance(RGB(R, G, B), FRGBWeighting) / 3 + limit[RoundDiv16(carried[1])]];
        const int index = NearestPaletteIndex(RGB(v, v, v));
        SetPixel(X, Y, index);
        spread(1, v - GetGValue(GetPaletteEntry(index)));
    }
}
