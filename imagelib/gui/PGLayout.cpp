/*
 * Turns a picture's size and a view's area into whole-pixel layout figures, each function working
 * from its arguments alone. A stretch rule gives the paint box its size and zoom, a second
 * calculation decides the scroll bars and where a box stands, and a third lists the tiles that
 * reach a clip rectangle. The automatic view size is worked out separately, from the picture,
 * border and limits. Scroll bars run through most of this: a bar for one direction takes room from
 * the other, so such decisions are made twice over or with the bar's thickness deducted.
 */
#include "PGLayout.h"

#include <algorithm>
#include <cmath>

namespace {

// A side computed from a scale, truncated; a very long, thin picture scaled to fill the area
// across, or a large zoom, can pass what an int or a widget can hold.
int TruncSide(long double Value)
{
    // Clamping happens while the value is still a long double, because converting a number outside
    // int's range is undefined. Negative results become 0.
    return int(std::clamp<long double>(std::trunc(Value), 0, kMaxBoxSide));
}

// The picture as large as the area allows with its aspect ratio kept.
void Fit(int PW, int PH, int AW, int AH, TPGBoxSize &Size)
{
    // PH and AH must not be zero; ArrangeBoxSize returns early for such sizes. A 400x200 picture
    // in a 300x300 area has ratio 2 against 1, so the width is the tight side: 300x150, zoom 0.75.
    const long double PA = static_cast<long double>(PW) / PH;
    const long double AA = static_cast<long double>(AW) / AH;
    if (AA >= PA) {
        Size.Height = AH;
        Size.Width = TruncSide(Size.Height * PA);
        // The zoom comes from the side set exactly, since the other one has been truncated.
        Size.Zoom = double(static_cast<long double>(Size.Height) / PH);
    } else {
        Size.Width = AW;
        Size.Height = TruncSide(Size.Width / PA);
        Size.Zoom = double(static_cast<long double>(Size.Width) / PW);
    }
}

// Fitted first; when more than a scroll bar's room stays free beside it, the picture fills the
// area across and scrolls the other way, leaving room for that bar.
void FitLongerEdge(int PW, int PH, const TPGArea &Area, TPGBoxSize &Size)
{
    const int AW = Area.Width, AH = Area.Height, HS = Area.HorzBarHeight, VS = Area.VertBarWidth;
    Fit(PW, PH, AW, AH, Size);
    // With 16-pixel bars, 400x200 in 300x300 is first fitted to 300x150. 284 exceeds 150, so the
    // height becomes 284, the width 568 and the zoom 1.42, and the picture scrolls across.
    if (AW - VS > Size.Width || AH - HS > Size.Height) {
        const long double PA = static_cast<long double>(PW) / PH;
        const long double AA = static_cast<long double>(AW) / AH;
        // The reverse of the choice in Fit: an area wider in proportion than the picture is filled
        // across its width, and the height overflows.
        if (AA > PA) {
            Size.Width = AW - VS;
            Size.Height = TruncSide(Size.Width / PA);
            Size.Zoom = double(static_cast<long double>(Size.Width) / PW);
        } else {
            Size.Height = AH - HS;
            Size.Width = TruncSide(Size.Height * PA);
            Size.Zoom = double(static_cast<long double>(Size.Height) / PH);
        }
    }
}

// Due when one side overflows and the other does not fit beside the scroll bar that this brings.
// In 300x300 with 16-pixel bars, 400x290 qualifies because 290 exceeds 284; 400x200 does not, as
// one bar is enough to show it.
bool ShrinkLongerEdgeDue(int PW, int PH, const TPGArea &A)
{
    return (PW > A.Width && PH > A.Height - A.HorzBarHeight) ||
           (PW > A.Width - A.VertBarWidth && PH > A.Height);
}

} // namespace

TPGBoxSize ArrangeBoxSize(TStretch Stretch, double ZoomFactor, int PW, int PH, const TPGArea &Area)
{
    TPGBoxSize Size{PW, PH, 1.0};
    const int AW = Area.Width, AH = Area.Height;
    // Keeps zeros out of the divisions below. The picture's own size comes back at zoom 1,
    // whatever the stretch rule.
    if (PW <= 0 || PH <= 0 || AW <= 0 || AH <= 0)
        return Size;
    switch (Stretch) {
    case sNeverKAR:
        break;
    case sAlways:
        Size = {AW, AH, -1.0};
        break;
    case sAlwaysKAR:
        Fit(PW, PH, AW, AH, Size);
        break;
    case sShrink:
        // Each side is cut on its own, so 400x200 in 300x300 becomes 300x200 and the ratio is
        // lost.
        if (PW > AW) {
            Size.Width = AW;
            Size.Zoom = -1.0;
        }
        if (PH > AH) {
            Size.Height = AH;
            Size.Zoom = -1.0;
        }
        break;
    case sShrinkKAR:
        if (PW > AW || PH > AH)
            Fit(PW, PH, AW, AH, Size);
        break;
    case sEnlarge: {
        // An overflowing side brings a bar that shortens the other direction, and enlarging stops
        // at what remains: 400x200 in 300x300 with a 16-pixel bar becomes 400x284.
        const int AH2 = PW > AW ? AH - Area.HorzBarHeight : AH;
        const int AW2 = PH > AH ? AW - Area.VertBarWidth : AW;
        if (AW2 > PW) {
            Size.Width = AW2;
            Size.Zoom = -1.0;
        }
        if (AH2 > PH) {
            Size.Height = AH2;
            Size.Zoom = -1.0;
        }
        break;
    }
    case sEnlargeKAR:
        // Both sides must be smaller, because Fit would shrink a picture that overflows in either
        // direction.
        if (PW < AW && PH < AH)
            Fit(PW, PH, AW, AH, Size);
        break;
    case sAlwaysLongerEdgeKAR:
        FitLongerEdge(PW, PH, Area, Size);
        break;
    case sShrinkLongerEdgeKAR:
        if (ShrinkLongerEdgeDue(PW, PH, Area))
            FitLongerEdge(PW, PH, Area, Size);
        break;
    case sEnlargeShrinkLongerEdgeKAR:
        if (PW < AW && PH < AH)
            Fit(PW, PH, AW, AH, Size);
        else if (ShrinkLongerEdgeDue(PW, PH, Area))
            FitLongerEdge(PW, PH, Area, Size);
        break;
    case sEnlargeLongerEdgeKAR:
        // One short side is enough: 200x400 in 300x300 with 16-pixel bars grows to 284x568.
        if (PW < AW || PH < AH)
            FitLongerEdge(PW, PH, Area, Size);
        break;
    case sZoomKAR:
        // A zero or negative factor leaves the zoom at 1.0.
        if (ZoomFactor > 0)
            Size.Zoom = ZoomFactor;
        // Halves go to the even neighbour, as the rest of the library rounds.
        Size.Width = TruncSide(std::nearbyint(PW * static_cast<long double>(Size.Zoom)));
        Size.Height = TruncSide(std::nearbyint(PH * static_cast<long double>(Size.Zoom)));
        break;
    }
    return Size;
}

void ComputeAutoSize(int PictureWidth, int PictureHeight, int Border, const TPGAutoSizeLimits &Limits,
                     int HorzBarHeight, int VertBarWidth, int &Width, int &Height)
{
    // The picture's side is widened before the border is added, so a side near int's limit does
    // not overflow.
    long long W = static_cast<long long>(PictureWidth) + 2 * Border;
    long long H = static_cast<long long>(PictureHeight) + 2 * Border;
    bool HorzBar = false, VertBar = false;
    // A bar added in one direction can bring in the other, hence two passes.
    for (int Pass = 0; Pass < 2; ++Pass) {
        // With limits of 100x100 and 16-pixel bars, a 95x200 picture first gets the vertical bar,
        // making W 111; only the second pass sees that 111 exceeds 100. The flags keep a bar from
        // being added twice.
        if (Limits.MaxWidth < W && !HorzBar) {
            H += HorzBarHeight;
            HorzBar = true;
        }
        if (Limits.MaxHeight < H && !VertBar) {
            W += VertBarWidth;
            VertBar = true;
        }
    }
    // The minimum is applied last, so it wins over a smaller maximum.
    Width = int(std::max<long long>(std::min<long long>(W, Limits.MaxWidth), Limits.MinWidth));
    Height = int(std::max<long long>(std::min<long long>(H, Limits.MaxHeight), Limits.MinHeight));
}

TPGPlacement PlaceBox(int Width, int Height, bool Centre, const TPGArea &Area)
{
    TPGPlacement P;
    int CW = Area.Width, CH = Area.Height;
    for (int Pass = 0; Pass < 2; ++Pass) {
        // Here bars shrink the client instead of growing the view. A 95x200 box in 100x100 with
        // 16-pixel bars loses width to the vertical bar, then 84 is less than 95 and the second
        // pass adds the horizontal one.
        if (CW < Width && !P.HorzBar) {
            CH -= Area.HorzBarHeight;
            P.HorzBar = true;
        }
        if (CH < Height && !P.VertBar) {
            CW -= Area.VertBarWidth;
            P.VertBar = true;
        }
    }
    P.ClientWidth = CW;
    P.ClientHeight = CH;
    if (Centre) {
        // Centring uses the client left beside the bars; a box that overflows it starts at 0 so
        // that scrolling reaches its edge.
        P.Left = CW > Width ? (CW - Width) / 2 : 0;
        P.Top = CH > Height ? (CH - Height) / 2 : 0;
    }
    return P;
}

TPGTilePlan PlanTiles(const TRect &Box, const TRect &Client, const TRect &Clip, TTiling Tiling,
                      bool FlipHorizontal, bool FlipVertical)
{
    TPGTilePlan Plan;
    const int W = Box.Right - Box.Left, H = Box.Bottom - Box.Top;
    // An empty box has no tiles, and its zero side must not reach the divisions below.
    if (W <= 0 || H <= 0)
        return Plan;
    int C0 = 0, C1 = 0, R0 = 0, R1 = 0;
    if (Tiling != tNone) {
        // For a client from 0 to 100 and a box from 30 to 40, R0 is -39 / 10 = -3, the row at 0 to
        // 10, and R1 is 69 / 10 = 6, the row at 90 to 100. Columns work the same way.
        if (Box.Top > Client.Top)
            R0 = (1 - Box.Bottom) / H;
        if (Box.Bottom < Client.Bottom)
            R1 = (Client.Bottom - Box.Top - 1) / H;
        if (Box.Left > Client.Left)
            C0 = (1 - Box.Right) / W;
        if (Box.Right < Client.Right)
            C1 = (Client.Right - Box.Left - 1) / W;
    }
    const bool MirrorColumns = Tiling == tMirrorHorizontal || Tiling == tMirror;
    const bool MirrorRows = Tiling == tMirrorVertical || Tiling == tMirror;
    int Horizontal = 0, Vertical = 0, Both = 0;
    for (int R = R0; R <= R1; ++R)
        for (int C = C0; C <= C1; ++C) {
            TPGTile Tile;
            Tile.Column = C;
            Tile.Row = R;
            Tile.Rect = {Box.Left + C * W, Box.Top + R * H, Box.Right + C * W, Box.Bottom + R * H};
            // Edges count: a tile that only touches the clip rectangle is drawn too.
            if (Tile.Rect.Left > Clip.Right || Clip.Left > Tile.Rect.Right || Tile.Rect.Top > Clip.Bottom ||
                Clip.Top > Tile.Rect.Bottom)
                continue;
            // The inequality acts as an exclusive or: in a flipped picture the odd mirrored
            // columns come out unflipped. The remainder is compared with 0, not 1, because -1 % 2
            // is -1.
            Tile.MirrorHorizontal = FlipHorizontal != (MirrorColumns && (C % 2) != 0);
            Tile.MirrorVertical = FlipVertical != (MirrorRows && (R % 2) != 0);
            if (Tile.MirrorHorizontal && Tile.MirrorVertical)
                ++Both;
            else if (Tile.MirrorHorizontal)
                ++Horizontal;
            else if (Tile.MirrorVertical)
                ++Vertical;
            Plan.Tiles.push_back(Tile);
        }
    // The counts were taken after clipping, and a tile mirrored both ways counts only towards
    // CopyBoth.
    Plan.CopyHorizontal = Horizontal > 2;
    Plan.CopyVertical = Vertical > 2;
    Plan.CopyBoth = Both > 2;
    return Plan;
}
