/*
 * Tests how pictures lose colours: the search for the nearest palette entry, the recognition of
 * fixed palettes, error-diffusion dithering, palettes built from a picture's own colours, and the
 * reduced copy made for a writer. The tests build small pictures in memory and read back palette
 * indices or entries. On a target the depth is set first, then the palette and the dither
 * settings, and StretchFrom comes last, because it converts with what the target holds at that
 * moment. Many expected values follow from integer arithmetic, so a change in rounding,
 * tie-breaking or cell size shows up as a wrong number.
 */
#include "imagelib/core/ColorResConversion.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/OptimalPalette.h"
#include "imagelib/core/PixelGraphic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// With equal channels the sum of the three is 3 * V, the L in the case names below: grey 127 gives
// 381.
TColor Grey(int V)
{
    return RGB(V, V, V);
}

// A 24-bit picture of Rows (top first), each a list of colours.
void Fill24(TPixelGraphic &G, const std::vector<std::vector<TColor>> &Rows)
{
    // The width comes from the first row, so Rows must not be empty and no row may be shorter than
    // the first.
    G.SetSize(int(Rows[0].size()), int(Rows.size()), pgbc24);
    for (int y = 0; y < int(Rows.size()); ++y)
        for (int x = 0; x < int(Rows[0].size()); ++x)
            G.SetPixel(x, y, int(Rows[y][x]));
}

// Stays in integers: the largest result, black against white, is 3 * 255 * 255 = 195075.
int SquaredDistance(TColor A, TColor B)
{
    const int dr = GetRValue(A) - GetRValue(B), dg = GetGValue(A) - GetGValue(B),
              db = GetBValue(A) - GetBValue(B);
    return dr * dr + dg * dg + db * db;
}

struct TNearestCase
{
    const char *What;
    TPaletteIdent Ident;
    bool Weighted;
    TColor Color;
    int Index;
};

// Many neighbouring cases sit on both sides of a rounding border. In grey-4, grey 42 gives (126 +
// 127) div 255 = 0 and grey 43 gives (129 + 127) div 255 = 1.
TEST(NearestPaletteIndex, FixedPalettesAnswerByArithmeticAndTables)
{
    // The colour cubes number their entries with red as the highest digit. In the 125 palette an
    // index is r * 25 + g * 5 + b with levels 0 to 4, so red level 4 alone is 100. In the 216
    // palette white is 5 * 36 + 5 * 6 + 5 = 215.
    const TNearestCase cases[] = {
        {"black-white: grey 127 is L 381", pBlackWhite, false, Grey(127), 0},
        {"black-white: grey 128 is L 384", pBlackWhite, false, Grey(128), 1},
        {"black-white: weighted green is brighter", pBlackWhite, true, RGB(0, 200, 0), 0},
        {"black-white: weighted bright green", pBlackWhite, true, RGB(0, 255, 0), 1},
        {"sys-grey-4: L 192", pSysGray4, false, Grey(64), 0},
        {"sys-grey-4: L 195", pSysGray4, false, Grey(65), 1},
        {"sys-grey-4: L 480", pSysGray4, false, Grey(160), 1},
        {"sys-grey-4: L 483", pSysGray4, false, Grey(161), 2},
        {"sys-grey-4: L 672", pSysGray4, false, Grey(224), 3},
        {"grey-4: (L + 127) div 255", pGray4, false, Grey(42), 0},
        {"grey-4: next band", pGray4, false, Grey(43), 1},
        {"grey-16: (L + 25) div 51", pGray16, false, Grey(8), 0},
        {"grey-16: next band", pGray16, false, Grey(9), 1},
        {"grey-256: grey itself", pGray256, false, Grey(77), 77},
        {"grey-256: weighted luminance", pGray256, true, RGB(255, 0, 0), 76},
        {"grey-236: nearest grey", pGray236, false, Grey(128), 118},
        {"grey-236: white", pGray236, false, Grey(255), 235},
        {"sys-16: light grey goes to grey 192", pSys16, false, RGB(200, 200, 200), 7},
        {"sys-16: dark red", pSys16, false, RGB(100, 0, 0), 1},
        {"sys-16: second candidate nearer", pSys16, false, RGB(100, 250, 250), 14},
        {"special-125: red 224 is level 4", pSpecial125, false, RGB(224, 0, 0), 100},
        {"special-125: red 223 is level 3", pSpecial125, false, RGB(223, 0, 0), 75},
        {"special-125: mixed", pSpecial125, false, RGB(31, 33, 255), 0 * 25 + 1 * 5 + 4},
        {"special-216: levels of 51", pSpecial216, false, RGB(25, 27, 255), 0 * 36 + 1 * 6 + 5},
        {"special-216: white", pSpecial216, false, Grey(255), 215},
        {"special-252: exact entry", pSpecial252, false, RGB(0x40, 0x80, 0xFF), 48},
        {"special-252: near a system colour", pSpecial252, false, RGB(250, 2, 3), 9},
    };
    for (const auto &c : cases) {
        // A fresh picture for each case, so that no remembered answer or setting of the case
        // before can reach it.
        TPixelGraphic g;
        g.SetSize(1, 1, pgbc8);
        // Set for both values, because a new picture has weighting switched on.
        g.SetRGBWeighting(c.Weighted);
        g.SetPaletteIdent(c.Ident);
        EXPECT_EQ(g.NearestPaletteIndex(c.Color), c.Index) << c.What;
    }
}

// Checks the answer against a plain search through all entries, for 52 * 37 * 86 = 165464 colours.
// The steps 5, 7 and 3 share no factor with cell sizes that are powers of two, so the probes fall
// on changing places within such cells.
TEST(NearestPaletteIndex, Special252FindsTheNearestEntryEverywhere)
{
    TPixelGraphic g;
    g.SetSize(1, 1, pgbc8);
    g.SetPaletteIdent(pSpecial252);
    const auto &palette = g.Palette();
    for (int r = 0; r < 256; r += 5)
        for (int gr = 0; gr < 256; gr += 7)
            for (int b = 0; b < 256; b += 3) {
                const TColor c = RGB(r, gr, b);
                // Larger than any squared distance, so the first entry replaces it.
                int best = 1 << 30;
                for (TColor e : palette)
                    best = std::min(best, SquaredDistance(c, e));
                const int index = g.NearestPaletteIndex(c);
                // Distances are compared and not indices, since two entries can be equally near
                // and either is then right. ASSERT stops at the first miss instead of printing a
                // message for each of the many probes.
                ASSERT_EQ(SquaredDistance(c, palette[index]), best) << r << "," << gr << "," << b;
            }
}

TEST(NearestPaletteIndex, TrueColorPassesThroughAndNoPaletteRaises)
{
    TPixelGraphic g;
    // Before SetSize the picture has no palette to search, and the answer is the colour value
    // itself.
    EXPECT_EQ(g.NearestPaletteIndex(RGB(1, 2, 3)), int(RGB(1, 2, 3)));
    g.SetSize(1, 1, pgbc8);
    g.SetPaletteIdent(pNone);
    EXPECT_THROW(g.NearestPaletteIndex(0), EPGNoPalette);
}

// Two entries whose cells lie next to each other: the cache fills the first entry's cell with
// the first entry although the second is nearer to some colours in it.
TEST(NearestPaletteIndex, CacheAnswersWhatItsCellsHold)
{
    TPixelGraphic g;
    g.SetSize(1, 1, pgbc8);
    g.SetPaletteCount(2);
    g.SetPaletteEntry(0, RGB(0, 0, 0));
    g.SetPaletteEntry(1, RGB(8, 0, 0));
    // Entries set by hand must not count as a fixed palette; otherwise arithmetic could answer and
    // the cache would not be tested.
    ASSERT_EQ(g.GetPaletteIdent(), pUnknown);
    // Red is cut into cells of 8 values, so 7 shares the cell 0 to 7 with entry 0, although it is
    // 7 away from that entry and only 1 away from entry 1. Red 9 lies in the cell of entry 1.
    EXPECT_EQ(g.NearestPaletteIndex(RGB(7, 0, 0)), 0) << "prefilled cell of entry 0";
    EXPECT_EQ(g.NearestPaletteIndex(RGB(9, 0, 0)), 1);

    g.SetPaletteCacheEnabled(false);
    EXPECT_EQ(g.NearestPaletteIndex(RGB(7, 0, 0)), 1) << "exact search without the cache";
}

// The cache fills cells radius by radius (a cell's distance counted in cells of 8 x 4 x 8 values,
// the largest of the three), and within a radius in entry order; without the cache the search is
// exact. Both answers for each colour.
TEST(NearestPaletteIndex, CacheFillsCellsRadiusByRadiusInEntryOrder)
{
    // Worked through for the green case: the colour is in red cell 0 and green cell 30 / 4 = 7.
    // Entry 0 has green cell 14 / 4 = 3, four cells off; entry 1 has red cell 28 / 8 = 3, three
    // cells off. The cache therefore gives 1, although the squared distances are 256 and 576.
    struct TCase
    {
        const char *What;
        std::vector<TColor> Palette;
        TColor Color;
        int Cached;
        int Exact;
    } cases[] = {
        {"the nearer radius wins over the lower index", {RGB(0, 0, 0), RGB(24, 0, 0)}, RGB(16, 0, 0), 1, 1},
        {"one radius for both: the lower index, though the other is nearer",
         {RGB(0, 0, 0), RGB(23, 0, 0)},
         RGB(15, 0, 0),
         0,
         1},
        {"green cells are half as wide: three cells away beats four",
         {RGB(4, 14, 0), RGB(28, 30, 0)},
         RGB(4, 30, 0),
         1,
         0},
        {"an entry in the grid's last cell", {RGB(255, 255, 255), RGB(0, 0, 0)}, RGB(240, 250, 240), 0, 0},
    };
    for (const auto &c : cases) {
        TPixelGraphic g;
        g.SetSize(1, 1, pgbc8);
        g.SetPaletteCount(int(c.Palette.size()));
        for (int i = 0; i < int(c.Palette.size()); ++i)
            g.SetPaletteEntry(i, c.Palette[i]);
        EXPECT_EQ(g.NearestPaletteIndex(c.Color), c.Cached) << c.What;
        // The same colour was asked just before, so switching the cache off must also keep answers
        // already stored in it from being used.
        g.SetPaletteCacheEnabled(false);
        EXPECT_EQ(g.NearestPaletteIndex(c.Color), c.Exact) << c.What << " (exact)";
    }
}

// Far from both entries the cell is filled lazily by a full search of the first colour asked,
// and later colours of the same cell get that answer.
TEST(NearestPaletteIndex, UnfilledCellsRememberTheFirstSearch)
{
    TPixelGraphic g;
    g.SetSize(1, 1, pgbc8);
    g.SetPaletteCount(2);
    g.SetPaletteEntry(0, RGB(0, 0, 0));
    g.SetPaletteEntry(1, RGB(250, 250, 250));
    // The squared distances are 44176 to entry 0 and 49676 to entry 1.
    EXPECT_EQ(g.NearestPaletteIndex(RGB(120, 124, 120)), 0);
    // On its own this colour is nearer to entry 1 (45387 against 48387). But 120 / 8 and 127 / 8
    // are both 15, and 124 / 4 and 127 / 4 are both 31, so it falls into the cell just filled with
    // 0.
    EXPECT_EQ(g.NearestPaletteIndex(RGB(127, 127, 127)), 0) << "same cell as the first search";

    // A palette change drops the cache; the same colour now gets its own search.
    g.SetPaletteEntry(0, RGB(0, 0, 0));
    // The entry was set to the value it already had, so the cache must be dropped on every such
    // call and not only when a colour differs.
    EXPECT_EQ(g.NearestPaletteIndex(RGB(127, 127, 127)), 1);
}

// The same colour is asked after each change, so an answer kept from before would show. Pure red
// is grey 76 with weighting and 255 / 3 = 85 without, and its sum of 255 is on the black side of
// the two-colour palette.
TEST(NearestPaletteIndex, MemoFollowsPaletteAndWeightingChanges)
{
    TPixelGraphic g;
    g.SetSize(1, 1, pgbc8);
    g.SetPaletteIdent(pGray256);
    EXPECT_EQ(g.NearestPaletteIndex(RGB(255, 0, 0)), 76);
    g.SetRGBWeighting(false);
    EXPECT_EQ(g.NearestPaletteIndex(RGB(255, 0, 0)), 85);
    g.SetPaletteIdent(pBlackWhite);
    EXPECT_EQ(g.NearestPaletteIndex(RGB(255, 0, 0)), 0);
}

// Only the entries are carried over to the second picture, one by one, so the ident has to be
// found by comparing colours.
TEST(RecognizePalette, FindsTheFixedPalettesInOrder)
{
    struct TCase
    {
        const char *What;
        TPGBitCount Depth;
        TPaletteIdent Source;
        // Reverses the entries. The same 16 greys in another order must stay pUnknown, because a
        // pixel value would then stand for another colour.
        bool Shuffle;
        TPaletteIdent Expected;
    } cases[] = {
        {"black and white", pgbc1, pBlackWhite, false, pBlackWhite},
        {"grey 4", pgbc4, pGray4, false, pGray4},
        {"system grey 4", pgbc4, pSysGray4, false, pSysGray4},
        {"grey 16", pgbc4, pGray16, false, pGray16},
        {"grey 16 in another order", pgbc4, pGray16, true, pUnknown},
        {"system 16", pgbc4, pSys16, false, pSys16},
        {"grey 236", pgbc8, pGray236, false, pGray236},
        {"grey 256", pgbc8, pGray256, false, pGray256},
        {"special 125", pgbc8, pSpecial125, false, pSpecial125},
        {"special 216", pgbc8, pSpecial216, false, pSpecial216},
        {"special 252", pgbc8, pSpecial252, false, pSpecial252},
        {"empty paletted", pgbc8, pNone, false, pNone},
    };
    for (const auto &c : cases) {
        TPixelGraphic source;
        source.SetSize(1, 1, c.Depth);
        source.SetPaletteIdent(c.Source);
        TPixelGraphic g;
        g.SetSize(1, 1, c.Depth);
        std::vector<TColor> entries = source.Palette();
        if (c.Shuffle)
            std::reverse(entries.begin(), entries.end());
        // For pNone the count is 0 and the loop below does nothing; the ident must then be pNone
        // and not pUnknown.
        g.SetPaletteCount(int(entries.size()));
        for (int i = 0; i < int(entries.size()); ++i)
            g.SetPaletteEntry(i, entries[i]);
        g.RecognizePalette();
        EXPECT_EQ(g.GetPaletteIdent(), c.Expected) << c.What;
    }
}

// A picture of one mid grey, error-diffused into black and white: the carried errors alternate
// the pixels, and odd rows run right to left.
TEST(Dither, MidGreyBecomesACheckerboard)
{
    TPixelGraphic source;
    Fill24(source, std::vector<std::vector<TColor>>(2, std::vector<TColor>(4, Grey(128))));
    TPixelGraphic g;
    g.SetSize(4, 2, pgbc1);
    g.SetPaletteIdent(pBlackWhite);
    g.StretchFrom(source);
    // Grey 128 is just on the white side, so the very first pixel is 1, and its negative error
    // pulls the next one down to black. The second row starts at x = 3, which makes it the mirror
    // image of the first.
    const int expected[2][4] = {{1, 0, 1, 0}, {0, 1, 0, 1}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(g.GetPixel(x, y), expected[y][x]) << "at " << x << "," << y;
}

// A grey ramp converted to four greys: flat bands without dithering, mixed band edges with it,
// and in both cases the mean of each column stays near the ramp.
TEST(Dither, GreyRampIntoFourGreys)
{
    // A width of 256 gives each grey its own column, so column x holds the value x.
    constexpr int kWidth = 256, kHeight = 16;
    TPixelGraphic source;
    source.SetSize(kWidth, kHeight, pgbc24);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            source.SetPixel(x, y, int(Grey(x)));

    for (bool dither : {false, true}) {
        TPixelGraphic g;
        g.SetSize(kWidth, kHeight, pgbc4);
        g.SetPaletteIdent(pGray4);
        g.SetDither(dither);
        g.StretchFrom(source);
        int bandChanges = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 1; x < kWidth; ++x) {
                const int a = g.GetPixel(x - 1, y), b = g.GetPixel(x, y);
                // Adds one for each change of index along a row. Without dithering these are just
                // the three borders between the four bands, 3 * 16 = 48 in the whole picture.
                bandChanges += a != b;
                if (!dither) {
                    ASSERT_LE(a, b) << "bands run up at " << x << "," << y;
                }
            }
            if (!dither) {
                // Grey 42 is the last one in the black band.
                EXPECT_EQ(g.GetPixel(42, y), 0);
            }
        }
        if (dither) {
            // Asks for more than four times the changes of flat bands, that is more than 192.
            EXPECT_GT(bandChanges, 3 * kHeight * 4) << "edges mixed";
            // Averages three neighbouring columns over all rows, 48 samples for each probe,
            // because 16 pixels of only four greys give a rough mean. Starting at 16 also keeps x
            // - 1 inside the picture.
            for (int x = 16; x < kWidth - 16; x += 16) {
                int sum = 0;
                for (int y = 0; y < kHeight; ++y)
                    sum += GetGValue(g.GetPixelColor(x - 1, y)) + GetGValue(g.GetPixelColor(x, y)) +
                           GetGValue(g.GetPixelColor(x + 1, y));
                EXPECT_NEAR(sum / (3.0 * kHeight), x, 24) << "column " << x;
            }
        } else {
            EXPECT_EQ(bandChanges, 3 * kHeight) << "four flat bands";
        }
    }
}

TEST(Dither, ErrorLimitStopsErrorsFromTravelling)
{
    // With a limit of 0 no error is carried, so dithering gives the nearest entries.
    TPixelGraphic source;
    Fill24(source, {{Grey(100), Grey(100), Grey(100), Grey(100)}});
    TPixelGraphic g;
    g.SetSize(4, 1, pgbc1);
    g.SetPaletteIdent(pBlackWhite);
    // The automatic mode would override the limit set here and the soft mode would bend errors
    // below it, so both are switched off to test the plain bound.
    g.SetDitherErrorLimitAuto(false);
    g.SetDitherErrorLimitSoft(false);
    g.SetDitherErrorLimit(0);
    g.StretchFrom(source);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(g.GetPixel(x, 0), 0);
    // Only the limit changes; the palette stays. The row now works out as 100, 100 + 44 = 144, 100
    // - 49 = 51 and 100 + 22 = 122. Only 144 is on the white side, so the second pixel is the
    // white one.
    g.SetDitherErrorLimit(255);
    g.StretchFrom(source);
    int white = 0;
    for (int x = 0; x < 4; ++x)
        white += g.GetPixel(x, 0);
    EXPECT_EQ(white, 1) << "the full error makes one of four pixels white";
}

// Error diffusion of reds into black and the reds 100..255 (entry i is red 99 + i), searched
// exactly, so that a pixel's entry shows the error carried into it.
std::vector<std::vector<int>> DitherIntoReds(const std::vector<std::vector<int>> &Reds,
                                             const std::function<void(TPixelGraphic &)> &Setup)
{
    TPixelGraphic source;
    std::vector<std::vector<TColor>> rows;
    for (const auto &row : Reds) {
        rows.emplace_back();
        for (int r : row)
            rows.back().push_back(RGB(r, 0, 0));
    }
    Fill24(source, rows);
    TPixelGraphic g;
    g.SetSize(source.GetWidth(), source.GetHeight(), pgbc8);
    // Entry 0 is not set below and serves as the black one; entries 1 to 156 take the reds 100 to
    // 255.
    g.SetPaletteCount(157);
    for (int i = 1; i < 157; ++i)
        g.SetPaletteEntry(i, RGB(99 + i, 0, 0));
    // With the cache, all eight reds of a cell could get the same entry, and an error of a few
    // units could not be read from the index.
    g.SetPaletteCacheEnabled(false);
    // Runs after the palette is ready and before the conversion, so a test can change the limits
    // for its own run.
    Setup(g);
    g.StretchFrom(source);
    std::vector<std::vector<int>> indices(Reds.size());
    for (int y = 0; y < source.GetHeight(); ++y)
        for (int x = 0; x < source.GetWidth(); ++x)
            indices[y].push_back(g.GetPixel(x, y));
    return indices;
}

// An error of +-40 at the middle of the first row reaches its neighbours as 7, 1, 5 and 3
// sixteenths: 17.5, 2.5, 12.5 and 7.5, rounded away from zero; the second row runs right to left.
// The automatic limit of an arbitrary palette (32, soft) bends 18 to 17 and leaves the others.
TEST(Dither, ErrorsSpreadInSixteenthsAlongSerpentineRows)
{
    // Each sum of 150 and a carried error is itself a red of the palette, so these pixels leave no
    // error of their own and the numbers show the middle pixel's shares alone. In the second row
    // 150 + 8 = 158 is entry 59 and 150 + 13 = 163 is entry 64.
    const auto none = [](TPixelGraphic &) {};
    // 40 becomes black (error 40); 150 + 17 = 167 is entry 68; 150 + 3 = 153 is 54, and so on.
    EXPECT_EQ(DitherIntoReds({{150, 40, 150}, {150, 150, 150}}, none),
              (std::vector<std::vector<int>>{{51, 0, 68}, {59, 64, 54}}));
    // 60 becomes red 100 (error -40).
    EXPECT_EQ(DitherIntoReds({{150, 60, 150}, {150, 150, 150}}, none),
              (std::vector<std::vector<int>>{{51, 1, 34}, {43, 38, 48}}));
}

// A carried error of 22 (an error of 50 times 7/16) through the limit table.
TEST(Dither, ErrorLimitTableBoundsTheCarriedError)
{
    // The soft table leaves errors up to half the limit as they are, grows at half speed up to one
    // and a half times the limit, and stays at the limit from there. An error of 22 gives 16 + 6 /
    // 2 = 19 for limit 32 and 8 + 14 / 2 = 15 for limit 16. For limit 8 it is past the knee's end
    // at 12 and becomes 8.
    struct TCase
    {
        const char *What;
        // When true, Limit and Soft have no effect: the first case gives 19 although its limit is
        // 0.
        bool Auto;
        int Limit;
        bool Soft;
        int Carried;
    } cases[] = {
        {"automatic: 32 with the knee from 16 to 48", true, 0, false, 19},
        {"no limit", false, 255, false, 22},
        {"hard limit 16", false, 16, false, 16},
        {"soft limit 16: on the knee from 8 to 24", false, 16, true, 15},
        {"soft limit 8: past the knee", false, 8, true, 8},
        {"limit 0", false, 0, false, 0},
    };
    for (const auto &c : cases) {
        const auto indices = DitherIntoReds({{50, 150}}, [&](TPixelGraphic &g) {
            g.SetDitherErrorLimitAuto(c.Auto);
            g.SetDitherErrorLimit(std::uint8_t(c.Limit));
            g.SetDitherErrorLimitSoft(c.Soft);
        });
        // The tie must go to the lower index. Red 100 would turn the error from +50 into -50 and
        // darken the second pixel.
        EXPECT_EQ(indices[0][0], 0) << c.What << ": 50 is as near to black as to red 100";
        // Turns the expected error into an index: 150 + 19 - 99 = 70 in the automatic case.
        EXPECT_EQ(indices[0][1], 150 + c.Carried - 99) << c.What;
    }
}

// True colours are counted in cells of 8 x 4 x 8 values, and the entry is the centre of the cell:
// red 255 lies in 248 to 255 and becomes 252, green 0 becomes 2 and blue 0 becomes 4. A place
// without a colour is not filled, so the count is 1 and not 2.
TEST(BuildOptimalPalette, OneTrueColourGivesItsCellCentre)
{
    TPixelGraphic source;
    Fill24(source, {{RGB(255, 0, 0), RGB(255, 0, 0)}, {RGB(255, 0, 0), RGB(255, 0, 0)}});
    TPixelGraphic target;
    target.SetSize(1, 1, pgbc1);
    BuildOptimalPalette(target, source, 2, false);
    ASSERT_EQ(target.GetPaletteCount(), 1);
    EXPECT_EQ(target.GetPaletteEntry(0), RGB(252, 2, 4));
    EXPECT_EQ(target.GetPaletteIdent(), pUnknown);
}

// A paletted source is counted by its entries and not by cells, so the exact colour survives.
// Entries 0 to 3 are used by no pixel and must not take a place in the result.
TEST(BuildOptimalPalette, OnePalettedColourGivesTheColourItself)
{
    TPixelGraphic source;
    source.SetSize(3, 2, pgbc8);
    source.SetPaletteCount(5);
    source.SetPaletteEntry(4, RGB(13, 200, 77));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            source.SetPixel(x, y, 4);
    TPixelGraphic target;
    target.SetSize(1, 1, pgbc8);
    BuildOptimalPalette(target, source, 16, false);
    ASSERT_EQ(target.GetPaletteCount(), 1);
    EXPECT_EQ(target.GetPaletteEntry(0), RGB(13, 200, 77));
}

// With the last argument true, the 16 system colours follow the picture's own and leave 252 - 16 =
// 236 places for those.
TEST(BuildOptimalPalette, FewColoursGetOneEntryEachThenTheSystemColours)
{
    const std::vector<TColor> colours = {RGB(10, 20, 30), RGB(200, 100, 0), RGB(0, 255, 128),
                                         RGB(90, 90, 90)};
    TPixelGraphic source;
    Fill24(source, {colours, colours});
    TPixelGraphic target;
    target.SetSize(1, 1, pgbc8);
    BuildOptimalPalette(target, source, 252, true);
    ASSERT_EQ(target.GetPaletteCount(), 4 + 16);
    // The order of the picture's own entries is left open, so only their presence is checked; the
    // system colours behind them are compared in order.
    std::vector<TColor> first(target.Palette().begin(), target.Palette().begin() + 4);
    for (TColor c : colours) {
        // The integer division goes down to the lower corner of the cell: RGB(10, 20, 30) becomes
        // RGB(12, 22, 28).
        const TColor centre =
            RGB(GetRValue(c) / 8 * 8 + 4, GetGValue(c) / 4 * 4 + 2, GetBValue(c) / 8 * 8 + 4);
        EXPECT_NE(std::find(first.begin(), first.end(), centre), first.end()) << "centre of " << c;
    }
    TPixelGraphic sys;
    sys.SetSize(1, 1, pgbc4);
    sys.SetPaletteIdent(pSys16);
    EXPECT_TRUE(std::equal(sys.Palette().begin(), sys.Palette().end(), target.Palette().begin() + 4));
}

// A paletted picture may choose a palette for itself: its pixels are counted against its own
// entries before they are replaced.
TEST(BuildOptimalPalette, PalettedPictureChoosesItsOwnPalette)
{
    TPixelGraphic g;
    g.SetSize(3, 1, pgbc8);
    g.SetPaletteCount(3);
    const TColor colours[] = {RGB(200, 10, 10), RGB(10, 200, 10), RGB(10, 10, 200)};
    for (int i = 0; i < 3; ++i) {
        g.SetPaletteEntry(i, colours[i]);
        g.SetPixel(i, 0, i);
    }
    // Source and target are the same object. The colours must come back exactly and not as cell
    // centres.
    BuildOptimalPalette(g, g, 16, false);
    ASSERT_EQ(g.GetPaletteCount(), 3);
    for (TColor c : colours)
        EXPECT_NE(std::find(g.Palette().begin(), g.Palette().end(), c), g.Palette().end()) << std::hex << c;
}

TEST(BuildOptimalPalette, EmptySourceOrTooFewColoursFallsBackToSystemColours)
{
    TPixelGraphic empty;
    TPixelGraphic target;
    target.SetSize(1, 1, pgbc8);
    // There is nothing to count, so the system colours take over, even though the last argument
    // does not ask for them.
    BuildOptimalPalette(target, empty, 20, false);
    EXPECT_EQ(target.GetPaletteIdent(), pSys16);
    EXPECT_EQ(target.GetPaletteCount(), 16);

    TPixelGraphic source;
    Fill24(source, {{RGB(1, 2, 3)}});
    BuildOptimalPalette(target, source, 10, true); // 10 - 16 places for picture colours
    // The count asked for still holds: only the first ten system colours are kept, and entry 9 is
    // the red among them.
    EXPECT_EQ(target.GetPaletteCount(), 10);
    EXPECT_EQ(target.GetPaletteEntry(9), RGB(255, 0, 0));
}

TEST(BuildOptimalPalette, ManyTrueColoursFillThePaletteWithDistinctBoxes)
{
    TPixelGraphic source;
    source.SetSize(256, 64, pgbc24);
    // The fixed seed gives the same numbers on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x)
            source.SetPixel(x, y, int(random() & 0xFFFFFF));
    for (int count : {2, 16, 252, 256}) {
        TPixelGraphic target;
        target.SetSize(1, 1, pgbc8);
        // The 16384 random pixels fall into far more cells than the largest count, so each palette
        // must come out full.
        BuildOptimalPalette(target, source, count, false);
        EXPECT_EQ(target.GetPaletteCount(), count);
    }
}

// A merge folds all of a node's children at once; the palette still ends with exactly as many
// entries as asked for, or with every colour the picture has when it has fewer.
TEST(BuildOptimalPalette, OctreeGivesTheCountAskedFor)
{
    std::vector<TColor> ramp, randomColours, twoGreysMany;
    std::mt19937 random(26);
    for (int i = 0; i < 256; ++i) {
        ramp.push_back(Grey(i));
        randomColours.push_back(TColor(random() & 0xFFFFFF));
        // Adds 0 to 3 to the lowest byte, which is red, so the two greys become eight colours
        // spread over 256 entries. 240 + 3 does not carry into green.
        twoGreysMany.push_back(Grey(i < 128 ? 10 : 240) + TColor(i % 4));
    }
    struct TCase
    {
        const char *What;
        std::vector<TColor> Colours;
        int Count;
        // Lower than Count only where the picture has fewer different colours; RGB(9, 9, 9) in two
        // entries counts as one.
        int Expected;
    } cases[] = {
        {"two colours parting at the root, one wanted", {RGB(0, 0, 0), RGB(255, 255, 255)}, 1, 1},
        {"eight corners, three wanted",
         {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0), RGB(255, 0, 255),
          RGB(0, 255, 255), RGB(255, 255, 255)},
         3,
         3},
        {"three colours, 16 wanted", {RGB(1, 2, 3), RGB(1, 2, 4), RGB(200, 0, 0)}, 16, 3},
        {"one colour in two entries, two wanted", {RGB(9, 9, 9), RGB(9, 9, 9)}, 2, 1},
        {"a grey ramp, two wanted", ramp, 2, 2},
        {"a grey ramp, 16 wanted", ramp, 16, 16},
        {"a grey ramp, 255 wanted", ramp, 255, 255},
        {"two clusters of four, two wanted", twoGreysMany, 2, 2},
        {"two clusters of four, five wanted", twoGreysMany, 5, 5},
        {"random colours, two wanted", randomColours, 2, 2},
        {"random colours, 16 wanted", randomColours, 16, 16},
        {"random colours, 64 wanted", randomColours, 64, 64},
        {"random colours, 236 wanted", randomColours, 236, 236},
    };
    for (const auto &c : cases) {
        TPixelGraphic source;
        // Each entry gets one column of three pixels, so all entries weigh the same.
        source.SetSize(int(c.Colours.size()), 3, pgbc8);
        source.SetPaletteCount(int(c.Colours.size()));
        for (int i = 0; i < int(c.Colours.size()); ++i) {
            source.SetPaletteEntry(i, c.Colours[i]);
            for (int y = 0; y < 3; ++y)
                source.SetPixel(i, y, i);
        }
        TPixelGraphic target;
        target.SetSize(1, 1, pgbc8);
        BuildOptimalPalette(target, source, c.Count, false);
        EXPECT_EQ(target.GetPaletteCount(), c.Expected) << c.What;
    }
}

// Each entry is the mean of the colours merged into it, so a picture of two far-apart clusters
// reduced to two colours gets one entry in the middle of each.
TEST(BuildOptimalPalette, OctreeMergesNearColoursFirst)
{
    const std::vector<TColor> colours = {RGB(10, 10, 10), RGB(12, 10, 10), RGB(240, 240, 240),
                                         RGB(240, 240, 244)};
    TPixelGraphic source;
    source.SetSize(4, 1, pgbc8);
    source.SetPaletteCount(4);
    for (int i = 0; i < 4; ++i) {
        source.SetPaletteEntry(i, colours[i]);
        source.SetPixel(i, 0, i);
    }
    TPixelGraphic target;
    target.SetSize(1, 1, pgbc8);
    BuildOptimalPalette(target, source, 2, false);
    ASSERT_EQ(target.GetPaletteCount(), 2);
    // Each colour has one pixel, so the means are plain: reds 10 and 12 give 11, and blues 240 and
    // 244 give 242.
    EXPECT_EQ(target.GetPaletteEntry(0), RGB(11, 10, 10));
    EXPECT_EQ(target.GetPaletteEntry(1), RGB(240, 240, 242));
}

TEST(BuildOptimalPalette, AbortedCountingUsesTheRowsCounted)
{
    TPixelGraphic source;
    Fill24(source, {{RGB(255, 0, 0)}, {RGB(0, 0, 255)}, {RGB(0, 255, 0)}});
    TPixelGraphic target;
    target.SetSize(1, 1, pgbc8);
    std::vector<int> steps;
    // The handler belongs to the target, not the source. Max is the index of the last of the three
    // rows.
    target.SetOnProgress([&](TPixelGraphic *, int Step, int Max, bool &Abort) {
        steps.push_back(Step);
        EXPECT_EQ(Max, 2);
        // Step 0 is reported when the first row has been counted, so its red alone makes the
        // palette.
        Abort = Step == 0;
    });
    BuildOptimalPalette(target, source, 16, false);
    EXPECT_EQ(steps, std::vector<int>{0});
    ASSERT_EQ(target.GetPaletteCount(), 1);
    EXPECT_EQ(target.GetPaletteEntry(0), RGB(252, 2, 4));
}

// The converted copy a writer gets when it cannot store the picture's resolution.
TEST(ConvertForWriter, GivesEachResolutionItsDepthAndPalette)
{
    TPixelGraphic source;
    source.SetSize(40, 8, pgbc24);
    // Red and green rise while blue falls, so the channel sum runs from 255 at the left to 234 +
    // 234 + 21 = 489 at the right. That puts the two edges on different sides even in black and
    // white.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 40; ++x)
            source.SetPixel(x, y, int(RGB(x * 6, x * 6, 255 - x * 6)));
    struct TCase
    {
        TPGColorRes Res;
        TPGBitCount Depth;
        TPaletteIdent Ident;
        // An upper bound, since a palette built from the picture may have fewer entries. For true
        // colour, 0 means no palette at all.
        int MaxCount;
    } cases[] = {
        {pgcrBlackWhite, pgbc1, pBlackWhite, 2}, {pgcr2Colors, pgbc1, pUnknown, 2},
        {pgcr16Grays, pgbc4, pGray16, 16},       {pgcr16SysColors, pgbc4, pSys16, 16},
        {pgcr16Colors, pgbc4, pUnknown, 16},     {pgcr256Grays, pgbc8, pGray256, 256},
        {pgcr256Colors, pgbc8, pUnknown, 252},   {pgcr16M, pgbc24, pTrueColor, 0},
    };
    int progressRows = 0;
    source.SetOnProgress([&](TPixelGraphic *, int, int, bool &) { ++progressRows; });
    const std::vector<std::uint8_t> before(source.GetBits(), source.GetBits() + source.GetImageSize());
    for (const auto &c : cases) {
        const auto converted = ConvertForWriter(source, c.Res);
        ASSERT_TRUE(converted) << int(c.Res);
        EXPECT_EQ(converted->GetWidth(), 40);
        EXPECT_EQ(converted->GetHeight(), 8);
        EXPECT_EQ(converted->GetBitCount(), c.Depth) << int(c.Res);
        EXPECT_EQ(converted->GetPaletteIdent(), c.Ident) << int(c.Res);
        EXPECT_LE(converted->GetPaletteCount(), c.MaxCount) << int(c.Res);
        // Every pixel keeps roughly its colour; the first and last columns are far apart.
        EXPECT_NE(converted->GetPixelColor(0, 0), converted->GetPixelColor(39, 0)) << int(c.Res);
    }
    EXPECT_GT(progressRows, 0) << "the copy shares the picture's progress events";
    EXPECT_TRUE(std::equal(before.begin(), before.end(), source.GetBits())) << "the picture is not changed";
}

// A save stopped by its progress handler while the copy is converted writes the rows converted and
// zero for the rest, never memory nobody wrote.
TEST(ConvertForWriter, StoppedConversionLeavesTheRestZero)
{
    TPixelGraphic source;
    source.SetSize(40, 30, pgbc24);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            source.SetPixel(x, y, int(RGB(x * 6, 255 - y * 8, 200)));
    for (TPGColorRes res : {pgcrBlackWhite, pgcr16Grays, pgcr16SysColors, pgcr256Grays}) {
        // The source has no handler here, so this copy runs to its end and serves as the
        // reference. The four resolutions use fixed palettes, so raw pixel values mean the same in
        // both copies.
        const auto whole = ConvertForWriter(source, res);
        int calls = 0;
        // Asks to stop only on the fifth call. A conversion that went on regardless would get
        // false from then on and fill the remaining rows.
        source.SetOnProgress([&](TPixelGraphic *, int, int, bool &Abort) { Abort = ++calls == 5; });
        const auto stopped = ConvertForWriter(source, res);
        // The handler refers to calls, which ends with this round, so it must be gone before the
        // source is converted again.
        source.SetOnProgress({});
        int zeroRows = 0;
        for (int y = 0; y < 30; ++y) {
            bool rowZero = true;
            for (int x = 0; x < 40; ++x) {
                const int raw = stopped->GetPixel(x, y);
                ASSERT_TRUE(raw == whole->GetPixel(x, y) || raw == 0)
                    << "colour resolution " << int(res) << " at " << x << ", " << y << ": " << raw;
                rowZero = rowZero && raw == 0;
            }
            zeroRows += rowZero;
        }
        // Without this check a conversion that ignored the stop would pass, as all its pixels
        // equal the reference.
        EXPECT_GT(zeroRows, 20) << "colour resolution " << int(res);
    }
}

} // namespace
