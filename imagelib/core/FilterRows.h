#pragma once
// Internal to the core: the pixel path of ApplyFilter, row by row.

#include "PixelRows.h"

#include <functional>

class TPGFilter;

namespace filterrows {

// Filters every row of Source into Target (already of Source's size) between the filter's
// BeginFilter and EndFilter, storing through Store in serpentine order. PrepareRow runs before a
// row is stored, AfterRow after it; AfterRow returns false to stop. Returns whether every row was
// stored. The library's own filters, whose results depend on nothing but the settings and the
// source, have their rows computed on several threads; any other filter runs pixel by pixel on
// the calling thread, in the storing order.
bool RunFilterRows(TPixelGraphic &Target, TPGFilter &Filter, const TPixelGraphic &Source,
                   pixelrows::TRowStore &Store, const std::function<void(int Y)> &PrepareRow,
                   const std::function<bool(int Y)> &AfterRow);

} // namespace filterrows
