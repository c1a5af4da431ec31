#pragma once
// The colour table a writer stores for a paletted picture. Pixels may use indices past the palette
// (a file whose table was shorter than its pixels needed); the picture shows them as entry 0, so the
// stored table covers every index used and repeats entry 0 there, and the file looks the same in any
// program.

#include "imagelib/core/PixelGraphic.h"

#include <vector>

// The highest index the pixels of a 1-, 4- or 8-bit picture use, looking only at pixels inside the
// width; -1 for a 24-bit picture or one without pixels.
int HighestIndexUsed(const TPixelGraphic &Graphic);

// The palette, lengthened to at least MinEntries and to every index the pixels use (never past the
// depth's table), the extra entries being entry 0; the depth's whole table of black for a picture
// without a palette. Empty for 24 bits.
std::vector<TColor> WrittenPalette(const TPixelGraphic &Graphic, int MinEntries = 1);
