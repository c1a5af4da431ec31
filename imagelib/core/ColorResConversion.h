#pragma once
// Saving with a writer that cannot store the picture's colour resolution writes a converted copy.

#include "PixelGraphic.h"
#include "Types.h"

#include <memory>

// A new picture of Source's size holding Source's pixels at the colour resolution Target, with
// Source's progress events; Source is not changed. nullptr when no conversion to Target is
// available, which makes saving refuse the resolution.
std::unique_ptr<TPixelGraphic> ConvertForWriter(const TPixelGraphic &Source, TPGColorRes Target);
