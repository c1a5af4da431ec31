#pragma once
// The nearest-colour state a picture keeps for NearestPaletteIndex: a one-entry memo that serves
// runs of equal colours. Every palette change, RGBWeighting change and cache switch marks it.

#include "Types.h"

struct TNearestColorCache
{
    bool Recompute = true;
    TColor LastColor = 0;
    int LastIndex = 0;

    void Invalidate() { Recompute = true; }
};
