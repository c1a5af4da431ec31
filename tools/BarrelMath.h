#pragma once
// The radial (barrel) correction without the dialog: each pixel of the result is sampled from the
// source at its distance from the centre scaled by a cubic in that distance, mixed bilinearly.

#include "tools/EditorCommands.h"

// Outer, middle, inner and scaling terms: a point at relative distance rn from the centre (1 at
// half the width) is sampled at rn x (A rn^3 + B rn^2 + C rn + D).
struct TBarrelValues
{
    double A = -0.02;
    double B = 0;
    double C = 0;
    double D = 1;
};

// A 24-bit picture of the source's size. Points sampled outside the source mix in its background
// colour; sums that weights outside 0..1 push past a channel's range are clamped. A picture
// 1 pixel wide has no radius to scale by and comes out as a 24-bit copy. Rows report progress; an
// abort gives no picture.
std::unique_ptr<TPixelGraphic> BarrelPicture(const TPixelGraphic &Source, const TBarrelValues &Values,
                                             const TEditorProgress &Hooks = {});
