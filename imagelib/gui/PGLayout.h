#pragma once
// The picture view's enumerations and the arithmetic of its layout: the paint box size for a
// stretch rule, the automatic size, centring, scroll bars and the tiles a paint draws. Plain
// functions, so they are checked without widgets.

#include "imagelib/core/Types.h"

#include <cstdint>
#include <vector>

enum TStretch : std::uint8_t {
    sNeverKAR,
    sAlways,
    sAlwaysKAR,
    sShrink,
    sShrinkKAR,
    sEnlarge,
    sEnlargeKAR,
    sAlwaysLongerEdgeKAR,
    sShrinkLongerEdgeKAR,
    sEnlargeShrinkLongerEdgeKAR,
    sEnlargeLongerEdgeKAR,
    sZoomKAR
};

enum TTiling : std::uint8_t { tNone, tRepeat, tMirrorHorizontal, tMirrorVertical, tMirror };

enum TActionMode : std::uint8_t {
    amMoveImage,
    amMoveResizeCreateSelection,
    amMoveSelection,
    amMoveSelectionMoveImage,
    amCreateSelection,
    amNone
};

// Display palettes: pBlackWhite..pOptimized252Sys16 for 24-bit pictures, pBlackWhite..pSource for
// paletted ones.
using TPalette8BitSys24BitGraphic = TPaletteIdent;
using TPalette8BitSys8BitGraphic = TPaletteIdent;

// The area the picture may take and the scroll bars that may eat into it.
struct TPGArea
{
    int Width = 0, Height = 0;               // AW, AH: the view's size less its border
    int HorzBarHeight = 0, VertBarWidth = 0; // HS, VS
};

struct TPGBoxSize
{
    int Width = 0, Height = 0;
    // The scale of the picture on screen; -1.0 when the aspect ratio is not kept.
    double Zoom = 1.0;
    bool operator==(const TPGBoxSize &) const = default;
};

// The largest side a paint box takes: what a Qt widget can be.
inline constexpr int kMaxBoxSide = 16777215;

// The paint box size for a picture of PictureWidth x PictureHeight under Stretch; no side passes
// kMaxBoxSide.
TPGBoxSize ArrangeBoxSize(TStretch Stretch, double ZoomFactor, int PictureWidth, int PictureHeight,
                          const TPGArea &Area);

// The size the view would take to show the picture whole within the limits; Border is the view's
// border thickness on each side.
struct TPGAutoSizeLimits
{
    int MaxWidth = 2147483647, MaxHeight = 2147483647;
    int MinWidth = 0, MinHeight = 0;
};
void ComputeAutoSize(int PictureWidth, int PictureHeight, int Border, const TPGAutoSizeLimits &Limits,
                     int HorzBarHeight, int VertBarWidth, int &Width, int &Height);

// Where a paint box of Width x Height stands in the area, which scroll bars the area needs and the
// client size left beside them. Without Centre the box stands at (0, 0).
struct TPGPlacement
{
    int Left = 0, Top = 0;
    bool HorzBar = false, VertBar = false;
    int ClientWidth = 0, ClientHeight = 0;
};
TPGPlacement PlaceBox(int Width, int Height, bool Centre, const TPGArea &Area);

// The tiles one paint draws: tile (C, R) covers the paint box rectangle moved by (C x w, R x h).
// Rectangles have exclusive right and bottom edges.
struct TPGTile
{
    int Column = 0, Row = 0;
    TRect Rect;
    bool MirrorHorizontal = false, MirrorVertical = false;
};
struct TPGTilePlan
{
    std::vector<TPGTile> Tiles; // only those meeting the clip rectangle
    // Whether a mirrored copy is made for a variant: only when more than two tiles need it.
    bool CopyHorizontal = false, CopyVertical = false, CopyBoth = false;
};
TPGTilePlan PlanTiles(const TRect &Box, const TRect &Client, const TRect &Clip, TTiling Tiling,
                      bool FlipHorizontal, bool FlipVertical);
