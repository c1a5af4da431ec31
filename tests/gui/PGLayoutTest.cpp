// The view's layout arithmetic: paint box size and zoom per stretch rule, automatic size,
// centring and the tiles of a paint.
#include "imagelib/gui/PGLayout.h"

#include <gtest/gtest.h>

namespace {

// One row of input and expected result. Pictures range from empty to far beyond what a widget can
// hold, so a new stretch rule needs rows for its small, large and odd-shaped cases.
struct TStretchCase
{
    const char *Name;
    TStretch Stretch;
    // Varies only in the sZoomKAR rows. Zero or a negative factor counts as 1.0, so a 101 x 33
    // picture keeps its size.
    double ZoomFactor;
    // Picture size, then area size. An area with a zero or negative side gives nothing to fit to,
    // so the picture's own size is expected.
    int PW, PH, AW, AH;
    // Exact halves round to the even number: 101 * 1.5 = 151.5 gives 152, while 101 * 0.5 = 50.5
    // gives 50. Each side stops at 16777215, Qt's largest widget size.
    int W, H;
    // It is -1.0 where width and height are scaled by different factors, as when 50 x 50 fills 200
    // x 100. The size limit does not reduce it: the row with factor 1e12 still expects 1e12.
    double Zoom;
};

// The area is 200 x 100 with 16-pixel scroll bars unless a row says otherwise.
const TStretchCase kStretchCases[] = {
    {"never_keeps_size", sNeverKAR, 1.0, 300, 50, 200, 100, 300, 50, 1.0},
    {"always_fills_area", sAlways, 1.0, 50, 50, 200, 100, 200, 100, -1.0},
    {"always_kar_wide_fits_width", sAlwaysKAR, 1.0, 400, 100, 200, 100, 200, 50, 0.5},
    {"always_kar_square_fits_height", sAlwaysKAR, 1.0, 50, 50, 200, 100, 100, 100, 2.0},
    {"shrink_tall_narrow_keeps_width", sShrink, 1.0, 150, 300, 200, 100, 150, 100, -1.0},
    {"shrink_small_unchanged", sShrink, 1.0, 50, 50, 200, 100, 50, 50, 1.0},
    {"shrink_kar_large_fits", sShrinkKAR, 1.0, 400, 100, 200, 100, 200, 50, 0.5},
    {"shrink_kar_small_unchanged", sShrinkKAR, 1.0, 50, 50, 200, 100, 50, 50, 1.0},
    {"enlarge_small_fills", sEnlarge, 1.0, 50, 50, 200, 100, 200, 100, -1.0},
    {"enlarge_wide_leaves_bar_room", sEnlarge, 1.0, 300, 50, 200, 100, 300, 84, -1.0},
    {"enlarge_kar_small_fits", sEnlargeKAR, 1.0, 50, 20, 200, 100, 200, 80, 4.0},
    {"enlarge_kar_wide_unchanged", sEnlargeKAR, 1.0, 300, 50, 200, 100, 300, 50, 1.0},
    {"longer_edge_square_fills_width", sAlwaysLongerEdgeKAR, 1.0, 100, 100, 200, 100, 184, 184, 1.84},
    {"longer_edge_wide_fills_height", sAlwaysLongerEdgeKAR, 1.0, 400, 100, 200, 100, 336, 84, 0.84},
    {"shrink_longer_edge_small_unchanged", sShrinkLongerEdgeKAR, 1.0, 100, 100, 200, 100, 100, 100, 1.0},
    {"shrink_longer_edge_large", sShrinkLongerEdgeKAR, 1.0, 400, 290, 200, 100, 184, 133, 0.46},
    {"enlarge_shrink_small_fits", sEnlargeShrinkLongerEdgeKAR, 1.0, 50, 20, 200, 100, 200, 80, 4.0},
    {"enlarge_shrink_large", sEnlargeShrinkLongerEdgeKAR, 1.0, 400, 290, 200, 100, 184, 133, 0.46},
    {"enlarge_longer_edge_small", sEnlargeLongerEdgeKAR, 1.0, 50, 20, 200, 100, 210, 84, 4.2},
    {"enlarge_longer_edge_large_unchanged", sEnlargeLongerEdgeKAR, 1.0, 400, 290, 200, 100, 400, 290, 1.0},
    {"zoom_rounds_halves_to_even", sZoomKAR, 1.5, 101, 33, 200, 100, 152, 50, 1.5},
    {"zoom_half", sZoomKAR, 0.5, 101, 33, 200, 100, 50, 16, 0.5},
    {"zoom_zero_is_100_percent", sZoomKAR, 0.0, 101, 33, 200, 100, 101, 33, 1.0},
    {"zoom_negative_is_100_percent", sZoomKAR, -2.0, 101, 33, 200, 100, 101, 33, 1.0},
    {"empty_picture_stays_empty", sAlways, 1.0, 0, 0, 200, 100, 0, 0, 1.0},
    {"no_area_keeps_picture_size", sAlwaysKAR, 1.0, 50, 40, 0, 100, 50, 40, 1.0},
    {"negative_area_keeps_picture_size", sEnlarge, 1.0, 50, 40, 200, -4, 50, 40, 1.0},
    {"zoom_past_a_widget_stops_at_its_limit", sZoomKAR, 1e12, 101, 33, 200, 100, 16777215, 16777215, 1e12},
    {"long_thin_picture_across_stops_at_the_limit", sAlwaysLongerEdgeKAR, 1.0, 100000000, 1, 200, 100,
     16777215, 84, 84.0},
};

class StretchTable : public ::testing::TestWithParam<TStretchCase>
{
};

TEST_P(StretchTable, BoxSizeAndZoom)
{
    const TStretchCase &C = GetParam();
    // The longer-edge rules take the larger of the two ratios, measured against the area less both
    // bars, 184 x 84. For 400 x 290 these are 0.46 and about 0.29, so the box is 184 wide and 290
    // * 0.46 = 133.4, rounded to 133, high.
    const TPGBoxSize Size = ArrangeBoxSize(C.Stretch, C.ZoomFactor, C.PW, C.PH, {C.AW, C.AH, 16, 16});
    EXPECT_EQ(Size.Width, C.W);
    EXPECT_EQ(Size.Height, C.H);
    EXPECT_NEAR(Size.Zoom, C.Zoom, 1e-9);
}

// The row's Name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Layout, StretchTable, ::testing::ValuesIn(kStretchCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST(Layout, EveryStretchKeepsAnEmptyPictureAtZoomOne)
{
    // Relies on the TStretch values being contiguous from sNeverKAR to sZoomKAR; a value placed
    // outside that range is not tested here. The factor 3.0 would show up as the zoom if the empty
    // picture were not handled first.
    for (int S = sNeverKAR; S <= sZoomKAR; ++S) {
        const TPGBoxSize Size = ArrangeBoxSize(TStretch(S), 3.0, 0, 0, {200, 100, 16, 16});
        EXPECT_EQ(Size, (TPGBoxSize{0, 0, 1.0})) << "stretch " << S;
    }
}

TEST(Layout, AutoSizeCountsScrollBarsInTwoPasses)
{
    struct
    {
        const char *Name;
        int PW, PH, MaxW, MaxH;
        int W, H;
    } const Cases[] = {
        {"fits", 200, 100, 2147483647, 2147483647, 204, 104},
        {"too_wide_adds_bar_height", 300, 100, 250, 2147483647, 250, 120},
        {"bar_brings_in_the_other", 240, 100, 250, 100, 250, 100},
        {"min_size_wins", 10, 10, 2147483647, 2147483647, 50, 40},
    };
    for (const auto &C : Cases) {
        // 2147483647 in a row means no upper limit in practice.
        TPGAutoSizeLimits Limits;
        Limits.MaxWidth = C.MaxW;
        Limits.MaxHeight = C.MaxH;
        Limits.MinWidth = 50;
        Limits.MinHeight = 40;
        int W = 0, H = 0;
        // The border of 2 counts on both sides, so 200 x 100 needs 204 x 104. At 300 x 100 the
        // width 304 exceeds 250, and the horizontal bar raises the height from 104 to 120. At 240
        // x 100 the height 104 exceeds 100; the vertical bar then makes the width 244 + 16 = 260,
        // over 250, so both limits apply.
        ComputeAutoSize(C.PW, C.PH, 2, Limits, 16, 16, W, H);
        EXPECT_EQ(W, C.W) << C.Name;
        EXPECT_EQ(H, C.H) << C.Name;
    }
}

TEST(Layout, CentringLeavesRoomForTheBarItNeeds)
{
    // Narrower and shorter: centred both ways, no bars.
    TPGPlacement P = PlaceBox(100, 50, true, {200, 100, 16, 16});
    EXPECT_EQ(P.Left, 50);
    EXPECT_EQ(P.Top, 25);
    EXPECT_FALSE(P.HorzBar);
    EXPECT_FALSE(P.VertBar);
    // Wider than the area: a horizontal bar, centred vertically in what it leaves.
    P = PlaceBox(300, 50, true, {200, 100, 16, 16});
    EXPECT_TRUE(P.HorzBar);
    EXPECT_FALSE(P.VertBar);
    EXPECT_EQ(P.Left, 0);
    // The bar takes 16 of the 100 pixels, so the box is centred in 84 and its top is 17, not 25.
    EXPECT_EQ(P.Top, (84 - 50) / 2);
    EXPECT_EQ(P.ClientHeight, 84);
    // The horizontal bar makes a box of 90 too tall: both bars.
    P = PlaceBox(300, 90, true, {200, 100, 16, 16});
    EXPECT_TRUE(P.HorzBar);
    EXPECT_TRUE(P.VertBar);
    // A height of 90 fits in 100 but not in the 84 left under the horizontal bar, and the vertical
    // bar then takes 16 from the width of 200.
    EXPECT_EQ(P.ClientWidth, 184);
    // Without centring the box stands at the corner.
    P = PlaceBox(100, 50, false, {200, 100, 16, 16});
    EXPECT_EQ(P.Left, 0);
    EXPECT_EQ(P.Top, 0);
}

TEST(Layout, MirroredCopiesOnlyForMoreThanTwoTiles)
{
    const TRect Box{0, 0, 10, 10};
    // One tile, flipped: drawn through the transform, no copy.
    TPGTilePlan Plan = PlanTiles(Box, {0, 0, 10, 10}, {0, 0, 10, 10}, tNone, true, false);
    // Stops the test here on a wrong count, since the next line indexes the first tile.
    ASSERT_EQ(Plan.Tiles.size(), 1u);
    EXPECT_TRUE(Plan.Tiles[0].MirrorHorizontal);
    EXPECT_FALSE(Plan.CopyHorizontal || Plan.CopyVertical || Plan.CopyBoth);
    // A 3 x 3 grid needs each mirrored variant at most twice: no copies.
    Plan = PlanTiles(Box, {0, 0, 30, 30}, {0, 0, 30, 30}, tMirror, false, false);
    // Tiles that would only begin at the area's edge, at 30, are not counted. Odd columns and rows
    // are mirrored, which gives two tiles flipped across, two flipped down and one flipped both
    // ways.
    EXPECT_EQ(Plan.Tiles.size(), 9u);
    EXPECT_FALSE(Plan.CopyHorizontal || Plan.CopyVertical || Plan.CopyBoth);
    // 4 x 4: four tiles of each variant, three copies.
    Plan = PlanTiles(Box, {0, 0, 35, 35}, {0, 0, 35, 35}, tMirror, false, false);
    // The fourth column and row start at 30 and are cut off at 35, yet count as whole tiles.
    // Columns 1 and 3 with rows 0 and 2 make four tiles of one variant, past the limit of two.
    EXPECT_EQ(Plan.Tiles.size(), 16u);
    EXPECT_TRUE(Plan.CopyHorizontal && Plan.CopyVertical && Plan.CopyBoth);
}

TEST(Layout, TilesReachEveryEdgeAndSkipThoseOutsideTheClip)
{
    // A centred box tiles up and left too.
    const TRect Box{15, 15, 25, 25};
    TPGTilePlan Plan = PlanTiles(Box, {0, 0, 40, 40}, {0, 0, 40, 40}, tRepeat, false, false);
    // Zero is a fair start for all four, because the box itself is column 0, row 0.
    int MinC = 0, MaxC = 0, MinR = 0, MaxR = 0;
    for (const TPGTile &T : Plan.Tiles) {
        MinC = std::min(MinC, T.Column);
        MaxC = std::max(MaxC, T.Column);
        MinR = std::min(MinR, T.Row);
        MaxR = std::max(MaxR, T.Row);
    }
    // Going left from 15, column -1 covers 5 to 15 and column -2 covers -5 to 5, which reaches the
    // area's edge at 0. To the right, column 2 covers 35 to 45 and passes 40.
    EXPECT_EQ(MinC, -2);
    EXPECT_EQ(MaxC, 2);
    EXPECT_EQ(MinR, -2);
    EXPECT_EQ(MaxR, 2);
    // Mirroring alternates by column parity, also for negative columns.
    for (const TPGTile &T :
         PlanTiles(Box, {0, 0, 40, 40}, {0, 0, 40, 40}, tMirrorHorizontal, false, false).Tiles) {
        // Compares with 0 and not with 1, because -1 % 2 is -1 in C++.
        EXPECT_EQ(T.MirrorHorizontal, T.Column % 2 != 0) << T.Column;
        EXPECT_FALSE(T.MirrorVertical);
    }
    // A clip over one tile draws that tile and those that touch it.
    Plan = PlanTiles(Box, {0, 0, 40, 40}, {16, 16, 24, 24}, tRepeat, false, false);
    EXPECT_EQ(Plan.Tiles.size(), 1u);
    Plan = PlanTiles(Box, {0, 0, 40, 40}, {15, 15, 25, 25}, tRepeat, false, false);
    // The clip equals the centre tile, so its eight neighbours share only an edge or a corner with
    // it and are still drawn. One pixel further in, as above, only the centre tile remains.
    EXPECT_EQ(Plan.Tiles.size(), 9u);
}

} // namespace
