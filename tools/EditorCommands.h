#pragma once
// The image editor's picture commands without the window: each builds a new picture from the
// shown one, which it only reads, so the editor can run it on a worker thread while the view
// keeps showing the source. Progress goes to the hooks given; an aborted run gives no picture.

#include "imagelib/core/PixelGraphic.h"

#include <memory>

class TPGFilter;

// The progress hooks a command sets on the picture it builds. Progress's Abort, once set, ends the
// command after the current step.
struct TEditorProgress
{
    TNotifyEvent Start;
    TPGProgressEvent Progress;
    TNotifyEvent End;
    // Sets the hooks on Graphic.
    void Hook(TPixelGraphic &Graphic) const;
    // Reports Step of Max through Progress; true when the command is to stop.
    bool Report(TPixelGraphic &Graphic, int Step, int Max) const;
};

// Rotated clockwise by Angle degrees, smoothly, at the source's depth and palette; the size grows
// to hold the whole picture. Quarter turns are exact: a W x H picture turned by 90 is H x W.
std::unique_ptr<TPixelGraphic> RotatedPicture(const TPixelGraphic &Source, long double Angle,
                                              const TEditorProgress &Hooks = {});
std::unique_ptr<TPixelGraphic> FlippedPicture(const TPixelGraphic &Source, bool Horizontal);
// The pixels of the rectangle at (Left, Top), raw, at the source's depth and palette; the part of
// the rectangle outside the source is cut off.
std::unique_ptr<TPixelGraphic> CroppedPicture(const TPixelGraphic &Source, int Left, int Top, int Width,
                                              int Height);
// A 24-bit copy with a bevel of 3 % of the width.
std::unique_ptr<TPixelGraphic> BevelledPicture(const TPixelGraphic &Source,
                                               const TEditorProgress &Hooks = {});
// A colour filter applied to a copy of the source in place (its depth and palette stay), or a
// neighbourhood filter applied from the source into a new picture.
std::unique_ptr<TPixelGraphic> FilteredPicture(const TPixelGraphic &Source, TPGFilter &Filter,
                                               const TEditorProgress &Hooks = {});
// A grey pencil drawing: a light contour, then grey.
std::unique_ptr<TPixelGraphic> PencilDrawing(const TPixelGraphic &Source, const TEditorProgress &Hooks = {});
// Eight colours at 4 bits, chosen for the picture, without dithering.
std::unique_ptr<TPixelGraphic> PosterizedPicture(const TPixelGraphic &Source,
                                                 const TEditorProgress &Hooks = {});

// The fast-bitmap effects of the Filters menu, by the menu item's tag.
enum class TQuickEffect { Fisheye = 1, Swirl = 2, Emboss = 3 };
// A 24-bit picture with the effect applied (fisheye amount 1.0, swirl amount 100).
std::unique_ptr<TPixelGraphic> QuickEffectPicture(const TPixelGraphic &Source, TQuickEffect Effect,
                                                  const TEditorProgress &Hooks = {});

// A border of Width pixels fading into Color, rectangular or elliptic, at the source's depth.
std::unique_ptr<TPixelGraphic> BorderedPicture(const TPixelGraphic &Source, bool Ellipse, int Width,
                                               TColor Color, const TEditorProgress &Hooks = {});
// What the colour-resolution dialog asks for: a depth and either a fixed palette or an optimal one
// of OptimalColors colours (0 for a fixed one).
struct TColorRezChoice
{
    TPGBitCount BitCount = pgbc24;
    TPaletteIdent Ident = pNone;
    int OptimalColors = 0;
    bool ReserveSystemColors = false;
    bool Dither = true;
    bool RGBWeighting = true;
};
std::unique_ptr<TPixelGraphic> ColorResolutionPicture(const TPixelGraphic &Source,
                                                      const TColorRezChoice &Choice,
                                                      const TEditorProgress &Hooks = {});
// A 24-bit picture of Width x Height stretched from the source with its own stretch mode.
std::unique_ptr<TPixelGraphic> ResizedPicture(const TPixelGraphic &Source, int Width, int Height,
                                              const TEditorProgress &Hooks = {});
