#pragma once
// The fixed palettes behind the palette identities (black and white, system colours, grey ramps
// and the colour cubes).

#include "Types.h"

#include <vector>

// The entries of Ident's palette; empty for identities that have no fixed palette (pNone,
// pTrueColor, pUnknown and the display-only identities).
const std::vector<TColor> &FixedPalette(TPaletteIdent Ident);
