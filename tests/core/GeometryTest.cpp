/*
 * Tests of a picture class's geometry: stretching, rectangle copies, rotation, flips and borders.
 * Most tests build a small picture, run one operation on it and compare pixels with numbers worked
 * out by hand, while recorded progress and change events show how the operation reported its work.
 * For stretching there is also a slow reference written in 64-bit integers: weight tables are
 * built per axis, applied to columns and then to rows, and the result must equal the library's
 * exactly. The expected values depend on truncating division and on dividing after the columns, so
 * the order of those steps matters.
 */
#include "core/RandomPicture.h"
#include "imagelib/core/PixelGraphic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

TColor Grey(int V)
{
    return RGB(V, V, V);
}

// Makes G a 24-bit picture from rows of colours. The first row gives the width, so Rows must not
// be empty and no later row may be shorter than the first.
void Fill24(TPixelGraphic &G, const std::vector<std::vector<TColor>> &Rows)
{
    G.SetSize(int(Rows[0].size()), int(Rows.size()), pgbc24);
    for (int y = 0; y < int(Rows.size()); ++y)
        for (int x = 0; x < int(Rows[0].size()); ++x)
            G.SetPixel(x, y, int(Rows[y][x]));
}

// Reads colours rather than stored pixel values, so rows of pictures with different palettes or
// depths can be compared.
std::vector<TColor> Row(const TPixelGraphic &G, int Y)
{
    std::vector<TColor> row;
    for (int x = 0; x < G.GetWidth(); ++x)
        row.push_back(G.GetPixelColor(x, Y));
    return row;
}

// The first differing pixel of two pictures, or an empty text when they are equal.
std::string FirstDifference(const TPixelGraphic &A, const TPixelGraphic &B)
{
    // The sizes are compared first because the loop below reads both pictures with the bounds of
    // A.
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight())
        return "sizes " + std::to_string(A.GetWidth()) + "x" + std::to_string(A.GetHeight()) + " and " +
               std::to_string(B.GetWidth()) + "x" + std::to_string(B.GetHeight());
    // GetPixel gives the stored value, which is a palette index in a paletted picture. Equal texts
    // therefore mean equal indices there, a stricter test than equal colours.
    for (int y = 0; y < A.GetHeight(); ++y)
        for (int x = 0; x < A.GetWidth(); ++x)
            if (A.GetPixel(x, y) != B.GetPixel(x, y))
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                       std::to_string(A.GetPixel(x, y)) + " and " + std::to_string(B.GetPixel(x, y));
    return {};
}

// Records the events of one picture. The handlers capture this, so the object must stay alive and
// in place while calls on the picture can fire them. Tests attach it after preparing the picture,
// so that the counts belong to the operation under test.
struct TEvents
{
    int Starts = 0, Ends = 0, Changes = 0;
    std::vector<int> Steps;
    // The maximum passed with the latest progress step; -1 means no step was reported.
    int Max = -1;
    // The step at which the handler asks for an abort. Steps count from 0, so the default of -1
    // matches none of them and the operation runs to its end.
    int AbortAt = -1;
    void Attach(TPixelGraphic &G)
    {
        G.SetOnProgressStart([this](TPixelGraphic *) { ++Starts; });
        G.SetOnProgressEnd([this](TPixelGraphic *) { ++Ends; });
        G.SetOnPixelGraphicChange([this](TPixelGraphic *) { ++Changes; });
        G.SetOnProgress([this](TPixelGraphic *, int Step, int M, bool &Abort) {
            Steps.push_back(Step);
            Max = M;
            // Written at each step, so Abort is also set to false explicitly when the step is not
            // the chosen one.
            Abort = Step == AbortAt;
        });
    }
};

// The three channels differ within each colour, so a swapped channel shows. The 201 also makes a
// division inexact: doubling gives blue (6 x 40 + 2 x 201) div 8 = 642 div 8 = 80, which pins
// truncation.
const TColor A = RGB(200, 0, 40), B = RGB(0, 100, 201);
const TColor Red = RGB(255, 0, 0), Blue = RGB(0, 0, 255);

// One row stretched to one row, which keeps the vertical axis out of the expected numbers.
// Expected must hold Width colours, because the whole target row is compared.
struct TStretchCase
{
    const char *What;
    std::vector<TColor> Source; // one row
    int Width;                  // of the target
    TStretchMode Mode;
    std::vector<TColor> Expected;
};

TEST(StretchFrom, RowsOfChosenPixelsInEachMode)
{
    // The meaning of a mode turns round with the direction: smPrecise is area coverage when
    // shrinking and interpolation when enlarging, smMedium the reverse. Coverage from 3 to 2
    // weights the columns 2 and 1, so (2 x 0 + 1 x 90) div 3 = 30. Interpolation weights the same
    // columns 3 and 1 over 4, so 90 div 4 = 22.
    const TStretchCase cases[] = {
        {"halving, area coverage", {Red, Red, Blue, Blue}, 2, smPrecise, {Red, Blue}},
        {"halving, interpolation", {Red, Red, Blue, Blue}, 2, smMedium, {Red, Blue}},
        {"halving, nearest", {Red, Red, Blue, Blue}, 2, smFast, {Red, Blue}},
        {"doubling, area coverage", {A, B}, 4, smMedium, {A, A, B, B}},
        {"doubling, interpolation",
         {A, B},
         4,
         smPrecise,
         {A, RGB(150, 25, 80), RGB(50, 75, 160), B}}, // (6A + 2B) div 8, (2A + 6B) div 8
        {"doubling, nearest", {A, B}, 4, smFast, {A, A, B, B}},
        {"3 to 2, area coverage", {Grey(0), Grey(90), Grey(180)}, 2, smPrecise, {Grey(30), Grey(150)}},
        {"3 to 2, interpolation truncates",
         {Grey(0), Grey(90), Grey(180)},
         2,
         smMedium,
         {Grey(22), Grey(157)}},
        {"3 to 2, nearest", {Grey(0), Grey(90), Grey(180)}, 2, smFast, {Grey(0), Grey(90)}},
        {"2 to 3, interpolation clamps the last column",
         {Grey(0), Grey(100)},
         3,
         smPrecise,
         {Grey(0), Grey(50), Grey(100)}},
        {"2 to 3, area coverage", {Grey(0), Grey(100)}, 3, smMedium, {Grey(0), Grey(50), Grey(100)}},
    };
    for (const auto &c : cases) {
        TPixelGraphic source, target;
        Fill24(source, {c.Source});
        target.SetSize(c.Width, 1, pgbc24);
        target.SetStretchMode(c.Mode);
        target.StretchFrom(source);
        EXPECT_EQ(Row(target, 0), c.Expected) << c.What;
    }
}

// A sub-rectangle reads the source around it: interpolation takes the neighbour outside the
// rectangle while it lies in the source, and only columns outside the source are clamped (when
// enlarging) or leave the target alone.
TEST(StretchRectFrom, EdgesOfTheSourceRectangle)
{
    // In the first case target column 3 mixes source columns 2 and 3 with weights 6 and 2: (6 x 80
    // + 2 x 120) div 8 = 90, although column 3 lies right of the rectangle. In the second, target
    // column 1 would mix columns -1 and 0; both become column 0 and give 20. Target column 0 needs
    // column -1 alone and stays as it was.
    const struct
    {
        const char *What;
        int SrcX, SrcWidth, DestWidth;
        TStretchMode Mode;
        std::vector<int> Expected; // grey levels; 255 is a target pixel left alone
    } cases[] = {
        {"enlarging reads the column right of the rectangle", 1, 2, 4, smPrecise, {40, 50, 70, 90}},
        {"enlarging clamps the column left of the source", -1, 2, 4, smPrecise, {255, 20, 20, 25}},
        {"shrinking skips a pair reaching outside", -2, 4, 2, smMedium, {255, 30}},
        {"coverage skips columns outside", 3, 2, 4, smMedium, {120, 120, 255, 255}},
    };
    TPixelGraphic source;
    Fill24(source, {{Grey(20), Grey(40), Grey(80), Grey(120)}});
    for (const auto &c : cases) {
        TPixelGraphic target;
        target.SetSize(c.DestWidth, 1, pgbc24);
        // No source pixel is 255, so a 255 left in the target shows a column that was skipped.
        for (int x = 0; x < c.DestWidth; ++x)
            target.SetPixel(x, 0, int(Grey(255)));
        target.SetStretchMode(c.Mode);
        target.StretchRectFrom(0, 0, c.DestWidth, 1, c.SrcX, 0, c.SrcWidth, 1, source);
        std::vector<TColor> expected;
        for (int v : c.Expected)
            expected.push_back(Grey(v));
        EXPECT_EQ(Row(target, 0), expected) << c.What;
    }
}

// Each source row is reduced across the columns and divided before the rows are weighted.
TEST(StretchFrom, RowsAreDividedBeforeTheyAreWeighted)
{
    // Dividing once at the end would give a different answer: the four pixels sum to 8, and 8 div
    // 4 = 2 instead of 1. Code that merges the two divisions changes the pictures.
    TPixelGraphic source, target;
    Fill24(source, {{Grey(1), Grey(2)}, {Grey(2), Grey(3)}});
    target.SetSize(1, 1, pgbc24);
    target.StretchFrom(source);
    EXPECT_EQ(target.GetPixelColor(0, 0), Grey(1)); // (1 + 2) div 2 = 1, (2 + 3) div 2 = 2, (1 + 2) div 2
}

TEST(StretchFrom, SameSizeCopiesExactlyWithoutProgressSteps)
{
    // Equal sizes need no resampling, so the picture arrives unchanged. The operation still
    // brackets itself with one start and one end and reports one change, but no steps in between.
    TPixelGraphic source, target;
    FillRandom(source, 37, 11, pgbc24, 1);
    target.SetSize(37, 11, pgbc24);
    TEvents events;
    events.Attach(target);
    target.StretchFrom(source);
    EXPECT_EQ(FirstDifference(source, target), "");
    EXPECT_TRUE(events.Steps.empty());
    EXPECT_EQ(events.Starts, 1);
    EXPECT_EQ(events.Ends, 1);
    EXPECT_EQ(events.Changes, 1);
}

// Same-size stretching is how depths are converted; into black and white with Dither on, a mid
// grey must come out as a mixture, not as one flat colour.
TEST(StretchFrom, SameSizeIntoBlackAndWhiteDithers)
{
    TPixelGraphic source;
    source.SetSize(16, 16, pgbc24);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            source.SetPixel(x, y, int(Grey(128)));
    // The source is flat, so a mixture can come from dithering alone. Grey 128 is about half way
    // to white, so around 128 of the 256 pixels should be white; the limits 96 and 160 leave room
    // for the pattern used.
    for (bool dither : {true, false}) {
        TPixelGraphic target;
        target.SetSize(16, 16, pgbc1);
        target.SetPaletteIdent(pBlackWhite);
        target.SetDither(dither);
        target.StretchFrom(source);
        int white = 0;
        // The comparison counts as 1 when it holds, so the loop adds up the white pixels.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                white += target.GetPixelColor(x, y) == Grey(255);
        if (dither) {
            EXPECT_GT(white, 96);
            EXPECT_LT(white, 160);
        } else {
            EXPECT_TRUE(white == 0 || white == 256) << white << " white pixels without dithering";
        }
    }
}

TEST(StretchFrom, PalettedSourceAndTargetGoThroughColours)
{
    // Halving by nearest pixel reads source columns 4 x 0 div 2 = 0 and 4 x 1 div 2 = 2, which are
    // both red. The target has another depth and palette, and red must come out as its index 9.
    // Dithering is off so that the index is a plain colour match.
    TPixelGraphic source, target;
    source.SetSize(4, 1, pgbc4);
    source.SetPaletteIdent(pSys16);
    for (int x = 0; x < 4; ++x)
        source.SetPixel(x, 0, 9 + x % 2 * 3); // red, blue, red, blue
    target.SetSize(2, 1, pgbc8);
    target.SetPaletteIdent(pSpecial252);
    target.SetDither(false);
    target.SetStretchMode(smFast);
    target.StretchFrom(source);
    EXPECT_EQ(target.GetPixel(0, 0), 9);
    EXPECT_EQ(target.GetPixel(1, 0), 9);
}

TEST(StretchRectFrom, ClipsAndLeavesColumnsOutsideTheSourceAlone)
{
    TPixelGraphic source, target;
    Fill24(source, {{A, B}});
    target.SetSize(4, 2, pgbc24);
    // White differs from both A and B, so pixels that were not written stay recognisable. The
    // stretch below addresses row 1, and row 0 must remain white throughout.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            target.SetPixel(x, y, int(Grey(255)));
    target.SetStretchMode(smFast);
    // Source column -1 + u div 2: columns 0 and 1 read outside the source.
    target.StretchRectFrom(0, 1, 4, 1, -1, 0, 2, 1, source);
    EXPECT_EQ(Row(target, 0), std::vector<TColor>(4, Grey(255)));
    EXPECT_EQ(Row(target, 1), (std::vector<TColor>{Grey(255), Grey(255), A, A}));

    // Rectangles far outside both pictures, in every mode, write nothing and overflow nothing.
    for (TStretchMode mode : {smFast, smMedium, smPrecise}) {
        // The first target rectangle ends just before column 0, since -2147483646 + 2147483646 =
        // 0. The second source rectangle starts so far right that adding its width gives
        // 2149630483, more than a 32-bit int can hold. Clipping has to cope with such sums, and
        // products of these sizes need 64 bits.
        target.SetStretchMode(mode);
        target.StretchRectFrom(-2147483646, 0, 2147483646, 2, 0, 0, 2147483647, 1, source);
        target.StretchRectFrom(0, 0, 4, 2, 2147483000, 0, 2147483, 1, source);
    }
    EXPECT_EQ(Row(target, 1), (std::vector<TColor>{Grey(255), Grey(255), A, A}));

    // Huge rectangles over both pictures: the work estimate follows what the source can hold.
    for (TStretchMode mode : {smFast, smMedium, smPrecise}) {
        TPixelGraphic huge;
        // A copy is stretched, so the target keeps the rows checked before. The main point is that
        // the call returns in reasonable time, with work bounded by the pictures and not by two
        // thousand million rows.
        huge.Assign(&target);
        huge.SetStretchMode(mode);
        huge.StretchRectFrom(0, 0, 2000000000, 2000000000, 0, 0, 2000000000, 1900000000, source);
        EXPECT_EQ(huge.GetWidth(), target.GetWidth());
    }

    // Sizes of nothing change nothing, and raise nothing.
    TEvents events;
    // Attached this late so that the stretches above are not counted. A source width of 0 and a
    // target width of -3 both have to end before Changed is fired.
    events.Attach(target);
    target.StretchRectFrom(0, 0, 4, 2, 0, 0, 0, 1, source);
    target.StretchRectFrom(0, 0, -3, 2, 0, 0, 2, 1, source);
    EXPECT_EQ(events.Changes, 0);
}

TEST(StretchFrom, ProgressCountsRowsAndAbortKeepsTheRowsWritten)
{
    TPixelGraphic source, target;
    FillRandom(source, 20, 10, pgbc24, 2);
    target.SetSize(10, 5, pgbc24);
    TEvents events;
    // Step 1 is reported for the second of five rows, and the maximum is 4, the last row's index.
    // The row of the aborted step is kept, so rows 0 and 1 are written and rows 2 to 4 still hold
    // the 0 of a newly sized picture. The end and change events come even after an abort.
    events.AbortAt = 1;
    events.Attach(target);
    target.StretchFrom(source);
    EXPECT_EQ(events.Steps, (std::vector<int>{0, 1}));
    EXPECT_EQ(events.Max, 4);
    EXPECT_EQ(events.Ends, 1);
    EXPECT_EQ(events.Changes, 1);
    EXPECT_NE(target.GetPixel(3, 1), 0);
    for (int y = 2; y < 5; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(target.GetPixel(x, y), 0) << "row " << y << " was written after the abort";
}

// Large stretches run on several threads; every row must be what a one-row stretch of the same
// rectangle gives, in every mode, both while progress is watched and while it is not.
// Area coverage written out plainly, one destination pixel and one channel at a time: each source
// row is reduced across its columns and divided, then the rows are weighted and divided.
TEST(StretchFrom, ShrinkByAreaCoverageMatchesThePlainSums)
{
    TPixelGraphic source, target;
    FillRandom(source, 97, 61, pgbc24, 7);
    const int w = 23, h = 14; // about 4.2 source columns and 4.4 source rows to a pixel
    target.SetSize(w, h, pgbc24);
    target.SetStretchMode(smPrecise);
    target.StretchFrom(source);
    // The weight of source position p in destination cell u when S positions become D.
    auto weight = [](std::int64_t s, std::int64_t d, std::int64_t u, std::int64_t p) -> std::int64_t {
        const std::int64_t lo = std::max(s * u, p * d), hi = std::min(s * (u + 1), (p + 1) * d);
        // Positions that do not touch the cell give a negative difference, which must count as 0,
        // not reduce the sum.
        return std::max<std::int64_t>(0, hi - lo);
    };
    const int sw = source.GetWidth(), sh = source.GetHeight();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::int64_t channel[3] = {};
            // Here k is a byte position within the 24-bit pixel. Source and target are read with
            // the same positions, so the test does not depend on the order in which the channels
            // are stored.
            for (int k = 0; k < 3; ++k) {
                for (int sy = 0; sy < sh; ++sy) {
                    std::int64_t reduced = 0;
                    for (int sx = 0; sx < sw; ++sx)
                        reduced += weight(sw, w, x, sx) * source.GetScanLine(sy)[3 * sx + k];
                    // Truncates the reduced row before weighting it. Keeping the remainder until
                    // the end could make the result one level brighter than the stretch gives.
                    channel[k] += weight(sh, h, y, sy) * (reduced / sw);
                }
                channel[k] /= sh;
            }
            const std::uint8_t *got = target.GetScanLine(y) + 3 * x;
            ASSERT_EQ(std::vector<int>(got, got + 3), std::vector<int>(channel, channel + 3))
                << "pixel " << x << "," << y;
        }
}

// The stretch written plainly from its rules, one pixel and one channel at a time, to hold the
// fast paths to the same integer results.
struct TRefEntry
{
    std::vector<std::pair<int, std::int64_t>> Parts; // source column (row) and its weight
    bool Valid = false;
};

// Columns and rows are described in the same way, each with its own divisor, because one axis can
// shrink while the other is enlarged, as from 50 x 9 to 17 x 20.
struct TRefAxis
{
    std::vector<TRefEntry> Entries; // per destination position u
    std::int64_t Divisor = 1;
};

// Builds the recipes for D target positions from S source positions starting at Src, in a picture
// that has Limit positions on this axis. D must be above 0. Positions outside the source are kept
// in the table and marked invalid, so that u still counts from the rectangle's own edge.
TRefAxis ReferenceAxis(std::int64_t Src, std::int64_t S, std::int64_t D, int Limit, TStretchMode Mode)
{
    TRefAxis axis;
    const bool interpolate = (S > D && Mode == smMedium) || (S < D && Mode == smPrecise);
    const bool coverage = (S > D && Mode == smPrecise) || (S < D && Mode == smMedium);
    // Interpolation measures in half target pixels, so its weights add up to 2 x D; coverage
    // weights add up to S. Nearest and equal sizes take one pixel with weight 1.
    axis.Divisor = interpolate ? 2 * D : coverage ? S : 1;
    auto inside = [Limit](std::int64_t c) { return c >= 0 && c < Limit; };
    for (std::int64_t u = 0; u < D; ++u) {
        TRefEntry e;
        if (S == D || Mode == smFast) {
            // Nearest rounds down: from 3 to 2 it takes columns 0 and 3 div 2 = 1. The start is
            // added after the division, because dividing a negative sum would round towards 0 and
            // shift the columns left of the source.
            const std::int64_t c = Src + (S == D ? u : S * u / D);
            e.Parts = {{int(c), 1}};
            e.Valid = inside(c);
        } else if (interpolate) {
            // n over 2 x D is the centre of target pixel u in source units, and first and last are
            // the source pixels whose centres lie on either side of it. For 2 to 4 and u = 1, n =
            // 6, first = 2 div 8 = 0 and last = 10 div 8 = 1.
            const std::int64_t n = S * (2 * u + 1);
            std::int64_t first = Src + (n - D) / (2 * D), last = Src + (n + D) / (2 * D);
            // One pixel is enough when the target centre falls on a source centre, as with 3 to 1,
            // where n = 3 gives pixel 1. First and last also coincide at the rectangle's start:
            // for 2 to 4 and u = 0, -2 div 8 and 6 div 8 are both 0.
            if (D * (2 * (first - Src) + 1) == n || first == last) {
                e.Parts = {{int(first), 2 * D}};
                e.Valid = inside(first);
            } else {
                // The nearer pixel gets the larger weight. With D = 4, n = 6, first 0 and last 1
                // the weights are 12 - 6 = 6 and 4 + 6 - 8 = 2, which add up to 8.
                const std::int64_t wFirst = 2 * D * (first - Src) + 3 * D - n;
                const std::int64_t wLast = D + n - 2 * D * (last - Src);
                e.Valid = inside(first) && inside(last);
                // When enlarging, a pair with one pixel inside is moved onto the edge, so both
                // parts may name the same column and its weights simply add. When shrinking, such
                // a pair stays invalid and the target pixel is skipped.
                if (!e.Valid && S < D && (inside(first) || inside(last))) {
                    first = std::clamp<std::int64_t>(first, 0, Limit - 1);
                    last = std::clamp<std::int64_t>(last, 0, Limit - 1);
                    e.Valid = true;
                }
                e.Parts = {{int(first), wFirst}, {int(last), wLast}};
            }
        } else {
            const std::int64_t first = Src + S * u / D;
            // A cell that ends exactly on a source boundary must not take in the next pixel with
            // weight 0, which might lie outside the source and make the entry invalid. For 4 to 2
            // and u = 0 the end is 4 div 2 = 2 without remainder, so last is 1.
            std::int64_t last = Src + S * (u + 1) / D - (S * (u + 1) % D == 0 ? 1 : 0);
            e.Valid = first >= 0 && last < Limit;
            if (first == last) {
                e.Parts = {{int(first), S}};
            } else {
                // The first and last pixels count with the part inside the cell, those between
                // with their full D. For 3 to 2 and u = 1 the cell covers half of pixel 1 and all
                // of pixel 2: weights 2 x 2 - 3 = 1 and 6 - 2 x 2 = 2, together 3.
                e.Parts.push_back({int(first), D * (first - Src + 1) - S * u});
                for (std::int64_t c = first + 1; c < last; ++c)
                    e.Parts.push_back({int(c), D});
                e.Parts.push_back({int(last), S * (u + 1) - D * (last - Src)});
            }
        }
        axis.Entries.push_back(e);
    }
    return axis;
}

// Applies the two axis tables pixel by pixel. The mode is read from Target, so it must be set
// before the call, just as for the stretch being compared.
void ReferenceStretch(TPixelGraphic &Target, int DestX, int DestY, int DestW, int DestH, int SrcX, int SrcY,
                      int SrcW, int SrcH, const TPixelGraphic &Source)
{
    const TStretchMode mode = Target.GetStretchMode();
    const TRefAxis cols = ReferenceAxis(SrcX, SrcW, DestW, Source.GetWidth(), mode);
    const TRefAxis rows = ReferenceAxis(SrcY, SrcH, DestH, Source.GetHeight(), mode);
    // Clipping happens here and not in the tables: the index is the distance from DestX or DestY,
    // so a rectangle starting at -3 enters its table at entry 3.
    for (int y = std::max(DestY, 0); y <= std::min(DestY + DestH - 1, Target.GetHeight() - 1); ++y)
        for (int x = std::max(DestX, 0); x <= std::min(DestX + DestW - 1, Target.GetWidth() - 1); ++x) {
            const TRefEntry &c = cols.Entries[std::size_t(x - DestX)],
                            &r = rows.Entries[std::size_t(y - DestY)];
            // A pixel needs both its column and its row; if either is invalid, the target keeps
            // what it had.
            if (!c.Valid || !r.Valid)
                continue;
            int channel[3];
            for (int k = 0; k < 3; ++k) {
                std::int64_t total = 0;
                // Columns are reduced and divided inside the loop over rows. Swapping the loops,
                // or dividing once at the end, would truncate differently and break the exact
                // comparison.
                for (auto [sy, wy] : r.Parts) {
                    std::int64_t reduced = 0;
                    // RGB puts red in the low byte, so k counts red, green, blue. Reading through
                    // GetPixelColor lets paletted sources take part without a separate path.
                    for (auto [sx, wx] : c.Parts)
                        reduced += wx * ((Source.GetPixelColor(sx, sy) >> (8 * k)) & 0xFF);
                    total += wy * (reduced / cols.Divisor);
                }
                channel[k] = int(total / rows.Divisor);
            }
            Target.SetPixel(x, y, int(RGB(channel[0], channel[1], channel[2])));
        }
}

// Odd sizes and ratios, both directions per axis, sub-rectangles reaching past the source, a
// paletted source, very long and very wide entries; large enough in one case for the rows to be
// split between threads.
TEST(StretchRectFrom, EqualsThePlainRulesInEveryMode)
{
    // Some numbers are picked for their size: with a target width of 32771 the interpolation
    // divisor is 65542, just past 65535. In the white case a coverage cell adds 1000 columns of
    // weight 2 at level 255, a sum of 510000, which divided by 2000 must return to 255.
    const struct
    {
        int SrcW, SrcH;
        TPGBitCount Depth;
        int TargetW, TargetH;
        int DestX, DestY, DestW, DestH, SrcX, SrcY, RectW, RectH; // RectW 0: the whole pictures
        bool White = false; // every channel 255: the largest sums a long entry can reach
    } cases[] = {
        {97, 61, pgbc24, 23, 14, 0, 0, 0, 0, 0, 0, 0, 0},
        {60, 41, pgbc24, 10, 7, 0, 0, 0, 0, 0, 0, 0, 0},
        {101, 67, pgbc24, 100, 66, 0, 0, 0, 0, 0, 0, 0, 0},
        {257, 33, pgbc24, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0},
        {7, 5, pgbc24, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
        {50, 9, pgbc24, 17, 20, 0, 0, 0, 0, 0, 0, 0, 0},
        {5, 4, pgbc24, 13, 9, 0, 0, 0, 0, 0, 0, 0, 0},
        {731, 419, pgbc24, 211, 97, 0, 0, 0, 0, 0, 0, 0, 0},
        {97, 61, pgbc24, 37, 31, -3, 2, 40, 30, 5, 3, 80, 50},
        {97, 61, pgbc24, 37, 31, 4, -5, 29, 41, -4, 20, 90, 44},
        {43, 29, pgbc8, 11, 8, 0, 0, 0, 0, 0, 0, 0, 0},
        {2000, 7, pgbc24, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0},      // a thousand columns to a pixel
        {40000, 2, pgbc24, 32771, 1, 0, 0, 0, 0, 0, 0, 0, 0}, // weights past 16 bits
        {2000, 3, pgbc24, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, true},
    };
    for (const auto &c : cases) {
        TPixelGraphic source;
        FillRandom(source, c.SrcW, c.SrcH, c.Depth, unsigned(c.SrcW * 31 + c.TargetW));
        // Writes three bytes to a pixel, so White may be set for 24-bit sources only.
        for (int y = 0; c.White && y < c.SrcH; ++y)
            std::memset(source.GetScanLine(y), 0xFF, 3 * std::size_t(c.SrcW));
        for (TStretchMode mode : {smFast, smMedium, smPrecise}) {
            TPixelGraphic got, expected;
            // Both targets start with the same filler. A pixel that one side skips and the other
            // writes then shows as a difference.
            for (TPixelGraphic *t : {&got, &expected}) {
                t->SetSize(c.TargetW, c.TargetH, pgbc24);
                for (int y = 0; y < c.TargetH; ++y) // pixels left alone show as this
                    std::memset(t->GetScanLine(y), 0x5A, 3 * std::size_t(c.TargetW));
                t->SetStretchMode(mode);
            }
            if (c.RectW == 0) {
                got.StretchFrom(source);
                ReferenceStretch(expected, 0, 0, c.TargetW, c.TargetH, 0, 0, c.SrcW, c.SrcH, source);
            } else {
                got.StretchRectFrom(c.DestX, c.DestY, c.DestW, c.DestH, c.SrcX, c.SrcY, c.RectW, c.RectH,
                                    source);
                ReferenceStretch(expected, c.DestX, c.DestY, c.DestW, c.DestH, c.SrcX, c.SrcY, c.RectW,
                                 c.RectH, source);
            }
            ASSERT_EQ(FirstDifference(got, expected), "") << c.SrcW << "x" << c.SrcH << " to " << c.TargetW
                                                          << "x" << c.TargetH << " mode " << int(mode);
        }
    }
}

TEST(StretchFrom, ThreadedRowsEqualRowsStretchedAlone)
{
    // The two sizes shrink and enlarge this source, so each mode is tried with both of its
    // methods.
    TPixelGraphic source;
    FillRandom(source, 1203, 907, pgbc24, 3);
    for (TStretchMode mode : {smFast, smMedium, smPrecise})
        for (auto [w, h] : {std::pair{301, 233}, std::pair{2417, 1811}})
            for (bool watched : {false, true}) {
                TPixelGraphic target;
                target.SetSize(w, h, pgbc24);
                target.SetStretchMode(mode);
                // An empty handler is enough to make progress watched, and the picture must not
                // depend on that.
                if (watched)
                    target.SetOnProgress([](TPixelGraphic *, int, int, bool &) {});
                target.StretchFrom(source);
                // The first two and last two rows are sampled, with one at a third and one just
                // past the middle, since a check of every row would repeat the stretch too often.
                for (int y : {0, 1, h / 3, h / 2 + 1, h - 2, h - 1}) {
                    TPixelGraphic alone;
                    alone.SetSize(w, 1, pgbc24);
                    alone.SetStretchMode(mode);
                    // The full rectangle is kept and moved up by y, so that its row y lands on the
                    // single row of this picture. Stretching to a height of 1 instead would change
                    // the vertical scale and all row weights.
                    alone.StretchRectFrom(0, -y, w, h, 0, 0, source.GetWidth(), source.GetHeight(), source);
                    ASSERT_EQ(Row(alone, 0), Row(target, y))
                        << "mode " << int(mode) << " size " << w << "x" << h << " row " << y;
                }
            }
}

TEST(CopyRectFrom, CopiesTheOverlapOfBothPictures)
{
    TPixelGraphic source, target;
    FillRandom(source, 5, 4, pgbc24, 4);
    target.SetSize(6, 6, pgbc24);
    TEvents events;
    events.Attach(target);
    // Both pictures clip the 10 x 10 rectangle. Target column x reads source column 1 + (x + 1) =
    // x + 2, so the five source columns fill target columns 0 to 2, and the four source rows land
    // on target rows 2 to 5.
    target.CopyRectFrom(-1, 2, 10, 10, 1, 0, source);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const int sx = x + 2,
                      sy = y - 2; // source pixel (SrcX + i, SrcY + j) lands on (DestX + i, DestY + j)
            const bool inside = x >= 0 && sx < 5 && sy >= 0 && sy < 4;
            ASSERT_EQ(target.GetPixel(x, y), inside ? source.GetPixel(sx, sy) : 0) << x << "," << y;
        }
    EXPECT_TRUE(events.Steps.empty()) << "24-bit rows move as blocks";

    TPixelGraphic grey;
    grey.SetSize(6, 6, pgbc8);
    grey.SetPaletteIdent(pGray256);
    grey.SetDither(false);
    TEvents greyEvents;
    greyEvents.Attach(grey);
    grey.CopyRectFrom(0, 0, 6, 6, 0, 0, source);
    // Colours have to be converted for the grey target, so this copy goes row by row and reports a
    // step for each of the four source rows.
    EXPECT_EQ(greyEvents.Steps, (std::vector<int>{0, 1, 2, 3}));
    // Adding 1 before dividing by 3 rounds to the nearest level: 599 gives 600 div 3 = 200, while
    // 598 gives 199.
    EXPECT_EQ(grey.GetPixel(2, 3), (ColorLuminance(source.GetPixelColor(2, 3), true) + 1) / 3);

    // The counters of this recorder run on through both copies, which is why the second expects
    // two changes in all.
    TEvents none;
    none.Attach(target);
    target.CopyRectFrom(0, 0, 3, 3, 50, 50, source);
    EXPECT_EQ(none.Starts, 0);
    EXPECT_EQ(none.Changes, 1) << "only Changed when no column is written";
    target.CopyRectFrom(0, 50, 3, 3, 0, 0, source);
    EXPECT_EQ(none.Starts, 1) << "columns but no rows: the progress bracket and Changed";
    EXPECT_EQ(none.Ends, 1);
    EXPECT_EQ(none.Changes, 2);
}

TEST(CopyRectFrom, FromItselfReadsThePictureBeforeItChanges)
{
    // Source and target overlap, shifted by one pixel down and right. A plain copy from the top
    // would read rows it had already overwritten, so the expected pixels come from a copy made
    // beforehand.
    TPixelGraphic g, original;
    FillRandom(g, 8, 8, pgbc24, 5);
    original.Assign(&g);
    g.CopyRectFrom(1, 1, 7, 7, 0, 0, g);
    for (int y = 1; y < 8; ++y)
        for (int x = 1; x < 8; ++x)
            ASSERT_EQ(g.GetPixel(x, y), original.GetPixel(x - 1, y - 1));
}

struct TRotationSize
{
    long double Angle;
    int Width, Height;
};

TEST(RotateFrom, FittedSizes)
{
    // At 20 degrees the turned 100 x 50 picture spans 100 x 0.940 + 50 x 0.342 = 111.07 columns
    // and is given 112. Quarter turns must keep the exact sides, although the sine and cosine of
    // such angles are rarely exact in floating point; -90 and 450 check that angles are brought
    // into one turn.
    const TRotationSize cases[] = {
        {0, 100, 50},   {90, 50, 100},  {180, 100, 50}, {270, 50, 100}, {-90, 50, 100},
        {450, 50, 100}, {45, 107, 107}, {20, 112, 82},  {-20, 112, 82}, {1, 101, 52},
    };
    TPixelGraphic source;
    source.SetSize(100, 50, pgbc24);
    for (const auto &c : cases) {
        TPixelGraphic target;
        target.RotateFrom(true, source, c.Angle);
        EXPECT_EQ(target.GetWidth(), c.Width) << double(c.Angle);
        EXPECT_EQ(target.GetHeight(), c.Height) << double(c.Angle);
    }
}

TEST(RotateFrom, FittedSizeOfTinyPicturesIsNeverZero)
{
    // Even an angle of 1e-9 makes a 1 x 1 picture slightly wider than one pixel and so gives 2 x
    // 2, while exact quarter and half turns keep the sides.
    const struct
    {
        int W, H;
        long double Angle;
        int Width, Height;
    } cases[] = {
        {1, 1, 45, 2, 2}, {1, 1, 90, 1, 1}, {1, 7, 90, 7, 1}, {1, 1, 1e-9L, 2, 2}, {3, 1, 180, 3, 1}};
    for (const auto &c : cases) {
        TPixelGraphic source, target;
        source.SetSize(c.W, c.H, pgbc24);
        target.RotateFrom(true, source, c.Angle);
        EXPECT_EQ(target.GetWidth(), c.Width) << c.W << "x" << c.H << " by " << double(c.Angle);
        EXPECT_EQ(target.GetHeight(), c.Height) << c.W << "x" << c.H << " by " << double(c.Angle);
    }
}

// Quarter turns move every pixel onto a pixel: nothing is lost, nothing is left black. Paletted
// sources are read through their palettes.
TEST(RotateFrom, QuarterTurnsArePermutations)
{
    for (TPGBitCount depth : {pgbc1, pgbc4, pgbc8, pgbc24})
        for (auto [w, h] : {std::pair{5, 3}, std::pair{6, 4}, std::pair{7, 10}}) {
            TPixelGraphic source;
            FillRandom(source, w, h, depth, 6);
            for (int turns = 0; turns < 4; ++turns) {
                TPixelGraphic target;
                target.RotateFrom(true, source, 90.0L * turns);
                for (int y = 0; y < target.GetHeight(); ++y)
                    for (int x = 0; x < target.GetWidth(); ++x) {
                        int sx = x, sy = y;
                        // The turn is clockwise. After one quarter the target is h wide, and its
                        // top left pixel, x = 0 and y = 0, comes from the source's bottom left,
                        // column 0 and row h - 1.
                        if (turns == 1) {
                            sx = y;
                            sy = h - 1 - x;
                        } else if (turns == 2) {
                            sx = w - 1 - x;
                            sy = h - 1 - y;
                        } else if (turns == 3) {
                            sx = w - 1 - y;
                            sy = x;
                        }
                        ASSERT_EQ(target.GetPixelColor(x, y), source.GetPixelColor(sx, sy))
                            << "depth " << int(depth) << " " << w << "x" << h << " turned " << turns << " at "
                            << x << "," << y;
                    }
            }
        }
}

TEST(RotateFrom, SmoothingBlendsEdgesWithTheTargetsPixels)
{
    TPixelGraphic source;
    source.SetSize(40, 40, pgbc24);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            source.SetPixel(x, y, int(Grey(255)));
    for (bool smooth : {true, false}) {
        TPixelGraphic target;
        target.SetSmoothRotate(smooth);
        target.RotateFrom(true, source, 45);
        ASSERT_EQ(target.GetWidth(), 58);
        // The source is pure white and the fitted target starts black, so a level strictly between
        // them can come from mixing alone. One channel is enough to see it.
        int between = 0;
        for (int y = 0; y < target.GetHeight(); ++y)
            for (int x = 0; x < target.GetWidth(); ++x) {
                const int v = GetGValue(target.GetPixelColor(x, y));
                between += v > 0 && v < 255;
            }
        EXPECT_EQ(target.GetPixelColor(28, 28), Grey(255));
        EXPECT_EQ(target.GetPixelColor(0, 0), Grey(0)) << "corner outside the turned square";
        // The same turn with a progress handler attached must produce an identical picture,
        // whichever order the rows are worked in.
        TPixelGraphic watched;
        watched.SetSmoothRotate(smooth);
        watched.SetOnProgress([](TPixelGraphic *, int, int, bool &) {});
        watched.RotateFrom(true, source, 45);
        EXPECT_EQ(FirstDifference(watched, target), "") << "rows stored in order give the same picture";
        if (smooth)
            EXPECT_GT(between, 40) << "edge pixels mixed with black";
        else
            EXPECT_EQ(between, 0);
    }
}

// A turn by 25 degrees of a 3 x 3 source about its middle pixel onto the target's (2, 2). Smoothed
// pixels whose neighbours lie partly outside the source take the target's own colour for those.
TEST(RotateRectFrom, SamplePixelsAtAnAngle)
{
    // Worked example for nearest: target (1, 1) is (-1, -1) from the centre. Turned back by 25
    // degrees that is (-1.33, -0.48), so it reads (-0.33, 0.52), which rounds to source (0, 1).
    // For the smoothed (1, 0) the point is (-0.75, -0.39), so source (0, 0) has a share of 0.25 x
    // 0.61 = 0.15 and green becomes 99 + 0.15 x 101, about 114.
    const TColor own = RGB(9, 99, 199);
    const struct
    {
        bool Smooth;
        int X, Y;
        TColor Expected;
    } cases[] = {
        {true, 2, 2, RGB(90, 120, 30)},  // the centre stays on the source's (1, 1)
        {true, 1, 3, RGB(97, 79, 76)},   // inside: four source pixels
        {true, 1, 0, RGB(9, 114, 169)},  // edge: mixed with the target's colour
        {true, 4, 1, RGB(15, 108, 178)}, // edge
        {true, 0, 0, own},               // in the box, no neighbour in the source
        {true, 5, 2, own},
        {false, 1, 1, RGB(70, 140, 0)}, // nearest: source (0, 1)
        {false, 2, 1, RGB(30, 180, 30)},
        {false, 3, 3, RGB(110, 100, 60)},
        {false, 0, 2, own}, // rounds to a column left of the source
    };
    TPixelGraphic source;
    source.SetSize(3, 3, pgbc24);
    // Red is different for each of the nine pixels, so a result tells which source pixel it came
    // from.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            source.SetPixel(x, y, int(RGB(10 + 20 * x + 60 * y, 200 - 20 * x - 60 * y, 30 * x)));
    for (bool smooth : {true, false}) {
        TPixelGraphic target;
        target.SetSize(6, 6, pgbc24);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                target.SetPixel(x, y, int(own));
        target.SetSmoothRotate(smooth);
        target.RotateRectFrom(2, 2, 25, 1, 1, 0, 0, 3, 3, source);
        for (const auto &c : cases) {
            if (c.Smooth == smooth) {
                EXPECT_EQ(target.GetPixelColor(c.X, c.Y), c.Expected)
                    << (smooth ? "smooth" : "nearest") << " at " << c.X << "," << c.Y;
            }
        }
    }
}

TEST(RotateRectFrom, WithoutFittingWritesOnlyWhatTheSourceCovers)
{
    TPixelGraphic source, target;
    Fill24(source, {{A, B}, {B, A}});
    target.SetSize(6, 6, pgbc24);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            target.SetPixel(x, y, int(Grey(9)));
    TEvents events;
    events.Attach(target);
    // Off at first, so that the checks at the end cover both settings: a quarter turn must leave
    // the property as the caller set it.
    target.SetSmoothRotate(false);
    // A quarter turn of the 2 x 2 source about its pixel (1, 1) onto the target's (4, 1).
    target.RotateRectFrom(4, 1, 90, 1, 1, 0, 0, 2, 2, source);
    EXPECT_EQ(target.GetPixelColor(4, 1), A); // source (1, 1)
    EXPECT_EQ(target.GetPixelColor(5, 1), B); // source (1, 0)
    EXPECT_EQ(target.GetPixelColor(4, 0), B); // source (0, 1)
    EXPECT_EQ(target.GetPixelColor(5, 0), A); // source (0, 0): the top left turns to the top right
    EXPECT_EQ(target.GetPixelColor(3, 1), Grey(9)) << "inside the box, outside the turned rectangle";
    EXPECT_EQ(target.GetPixelColor(0, 5), Grey(9));
    EXPECT_TRUE(target.GetSmoothRotate() == false);
    EXPECT_EQ(events.Starts, 1);
    EXPECT_EQ(events.Changes, 1);

    target.SetSmoothRotate(true);
    target.RotateRectFrom(4, 1, 90, 1, 1, 0, 0, 2, 2, source);
    EXPECT_TRUE(target.GetSmoothRotate()) << "restored after a quarter turn";

    TEvents none;
    none.Attach(target);
    target.RotateRectFrom(100, 100, 0, 0, 0, 0, 0, 2, 2, source);
    EXPECT_EQ(none.Starts + none.Changes, 0) << "a box outside the target does nothing";
}

TEST(Flip, TwiceRestoresEveryDepth)
{
    // The widths include a single column and rows whose last byte is partly used at the packed
    // depths. At one bit per pixel, 70 columns also run past 64 bits, so code that works in bytes
    // or larger words meets a row end within a unit.
    for (TPGBitCount depth : {pgbc1, pgbc4, pgbc8, pgbc24})
        for (int w : {1, 2, 7, 70}) {
            TPixelGraphic g, original;
            FillRandom(g, w, 5, depth, 7);
            original.Assign(&g);
            TEvents events;
            events.Attach(g);
            g.FlipHorizontal();
            if (w > 1) {
                EXPECT_EQ(g.GetPixel(0, 2), original.GetPixel(w - 1, 2));
                EXPECT_EQ(g.GetPixel(w - 1, 4), original.GetPixel(0, 4));
            }
            g.FlipHorizontal();
            EXPECT_EQ(FirstDifference(g, original), "") << "depth " << int(depth) << " width " << w;
            // Counted before the vertical flips, which would add events of their own. Ten steps
            // are two flips of five rows each.
            EXPECT_EQ(events.Changes, 2) << "a one-pixel-wide picture still fires Changed";
            EXPECT_EQ(events.Steps.size(), 10u);
            g.FlipVertical();
            EXPECT_EQ(g.GetPixel(w - 1, 0), original.GetPixel(w - 1, 4));
            g.FlipVertical();
            EXPECT_EQ(FirstDifference(g, original), "") << "depth " << int(depth) << " width " << w;
        }
}

// Flipping vertically goes by column; an abort leaves the columns up to the current one flipped.
TEST(Flip, VerticalAbortLeavesColumnsUpToTheCurrentOne)
{
    for (TPGBitCount depth : {pgbc1, pgbc4, pgbc24}) {
        TPixelGraphic g, original;
        FillRandom(g, 150, 9, depth, 8);
        original.Assign(&g);
        TEvents events;
        // Column 70 lies in the middle of a byte at one bit per pixel, where columns 64 to 71
        // share it, and shares its byte with column 71 at four bits. Flipping whole bytes would
        // turn column 71 as well.
        events.AbortAt = 70;
        events.Attach(g);
        g.FlipVertical();
        EXPECT_EQ(events.Steps.size(), 71u);
        EXPECT_EQ(events.Max, 149);
        // The aborted step's own column counts as flipped, so columns 0 to 70 are mirrored, row y
        // taking row 8 - y, and the rest are untouched.
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 150; ++x)
                ASSERT_EQ(g.GetPixel(x, y), original.GetPixel(x, x <= 70 ? 8 - y : y))
                    << "depth " << int(depth) << " at " << x << "," << y;
    }
}

TEST(AddBorder, RectangularFadeAndItsEdges)
{
    TPixelGraphic source;
    source.SetSize(100, 100, pgbc24);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            source.SetPixel(x, y, int(Grey(255)));
    TPixelGraphic g;
    // The border colour fades from full strength at the outermost pixel to nothing at distance 9,
    // with weights out of 1024. At distance 5 the weight is 455 and the level 255 x (1024 - 455)
    // div 1024 = 141; at distance 8 it is 113, giving 226.
    g.AddBorder(false, 10, 0, source);
    EXPECT_EQ(g.GetPixelColor(10, 10), Grey(255));
    EXPECT_EQ(g.GetPixelColor(0, 0), Grey(0));
    EXPECT_EQ(g.GetPixelColor(5, 50), Grey(141)); // weight (9 - 5) x 1024 div 9 = 455
    EXPECT_EQ(g.GetPixelColor(99, 50), Grey(0));
    EXPECT_EQ(g.GetPixelColor(90, 50), Grey(255));
    EXPECT_EQ(g.GetPixelColor(91, 50), Grey(226)); // weight 1024 div 9 = 113
    EXPECT_EQ(g.GetPixelColor(8, 50), Grey(226));
}

// A width of 1 is a one-pixel frame, not a picture filled with the colour.
TEST(AddBorder, WidthOneDrawsAOnePixelFrame)
{
    TPixelGraphic source;
    FillRandom(source, 6, 5, pgbc24, 9);
    TPixelGraphic g;
    // The fade divides by the width less one, which would be 0 here, so width 1 needs its own
    // handling: full colour on the edge pixels and the source everywhere else.
    g.AddBorder(false, 1, RGB(1, 2, 3), source);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool frame = x == 0 || y == 0 || x == 5 || y == 4;
            ASSERT_EQ(g.GetPixelColor(x, y), frame ? RGB(1, 2, 3) : source.GetPixelColor(x, y))
                << x << "," << y;
        }
    // The target still holds the frame from before, so this also shows that the old picture is
    // replaced completely.
    g.AddBorder(false, 0, RGB(1, 2, 3), source);
    EXPECT_EQ(FirstDifference(g, source), "") << "no border at all";

    TPixelGraphic narrow;
    FillRandom(narrow, 2, 5, pgbc24, 10);
    // The border is wider than the picture. Column 1 is itself the right edge, at distance 0, and
    // so takes the full colour.
    g.AddBorder(false, 4, RGB(1, 2, 3), narrow);
    EXPECT_EQ(g.GetPixelColor(1, 2), RGB(1, 2, 3)) << "narrow pictures are all border";
}

TEST(AddBorder, EllipseColoursTheCornersAndKeepsTheMiddle)
{
    TPixelGraphic source;
    source.SetSize(41, 21, pgbc24);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 41; ++x)
            source.SetPixel(x, y, int(Grey(200)));
    TPixelGraphic g;
    // The target begins as a 1 x 1 grey picture, to show that AddBorder takes the size from the
    // source but leaves the depth alone. With dithering off and a grey palette the index can be
    // read as the level.
    g.SetSize(1, 1, pgbc8);
    g.SetPaletteIdent(pGray256);
    g.SetDither(false);
    TEvents events;
    events.Attach(g);
    g.AddBorder(true, 5, Grey(0), source);
    EXPECT_EQ(g.GetBitCount(), pgbc8) << "keeps its own depth";
    EXPECT_EQ(g.GetPixel(0, 0), 0);
    EXPECT_EQ(g.GetPixel(40, 20), 0);
    EXPECT_EQ(g.GetPixel(20, 10), 200);
    EXPECT_EQ(g.GetPixel(20, 0), 0) << "on the ellipse the colour is full";
    EXPECT_GT(g.GetPixel(20, 2), 0);
    EXPECT_LT(g.GetPixel(20, 2), 200);
    // Inside the fade the distance to the ellipse is measured with the axes' ratio: on the short
    // axis (20, 2) lies 2 x sqrt(2) in, on the long one (5, 10) 5 / sqrt(2).
    const struct
    {
        int X, Y, Grey;
    } faded[] = {{20, 2, 141}, {20, 1, 70}, {5, 10, 176}, {8, 4, 107}, {30, 17, 99}};
    for (const auto &f : faded)
        EXPECT_EQ(g.GetPixel(f.X, f.Y), f.Grey) << "at " << f.X << "," << f.Y;
    EXPECT_EQ(events.Steps.size(), 21u);
}

} // namespace
