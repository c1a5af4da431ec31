#pragma once
// Choosing a palette for a picture's pixels.

#include "Types.h"

class TPixelGraphic;

// Replaces Target's palette by at most ColorCount entries chosen for Source's pixels: boxes split
// over a colour histogram for a 24-bit Source, an octree over the used entries for a paletted
// one; with ReserveSysColors the last 16 places go to the 16 system colours. Target's pixels are
// not touched; Target's OnProgress reports the counting of Source's rows.
void BuildOptimalPalette(TPixelGraphic &Target, const TPixelGraphic &Source, int ColorCount,
                         bool ReserveSysColors);
