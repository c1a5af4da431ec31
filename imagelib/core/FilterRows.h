#pragma once
// Internal to the core: the pixel path of ApplyFilter, row by row.

#include "PixelRows.h"

#include <functional>

class TPGFilter;

namespace filterrows {

// Filters every row of Source into Target (already of Source's size) between the filter's
// BeginFilter and EndFilter, storing through Store in serpentine order; AfterRow runs after each
// row and returns false to stop. Returns whether every row was stored. NewPicture: the target's
// memory is new, so the bytes no pixel covers are cleared too. The library's own filters, whose
// results depend on nothing but the settings and the source, have their rows computed on several
// threads; Direct (a 24-bit target whose rows nobody watches) lets them write the target's rows
// in any order, without AfterRow. Any other filter runs pixel by pixel on the calling thread, in
// the storing order.
bool RunFilterRows(TPixelGraphic &Target, TPGFilter &Filter, const TPixelGraphic &Source,
                   pixelrows::TRowStore &Store, bool NewPicture, bool Direct,
                   const std::function<bool(int Y)> &AfterRow);

} // namespace filterrows
