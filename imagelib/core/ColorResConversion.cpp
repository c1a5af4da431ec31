#include "ColorResConversion.h"

std::unique_ptr<TPixelGraphic> ConvertForWriter(const TPixelGraphic &, TPGColorRes)
{
    // Colour reduction (stretching into a paletted picture with an optimal palette) is not part of
    // the library yet, so no resolution can be converted.
    return nullptr;
}
