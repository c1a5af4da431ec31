/*
 * Checks how a picture fills, names and searches its palette. The pictures are one pixel in size
 * because only the palette matters here. Fixed palettes are set by identity and compared with spot
 * values or with the tables from FixedPalette, while palettes written entry by entry go through
 * RecognizePalette to get their identity. Nearest-colour answers are compared with listed indexes,
 * and for random colours with a plain search over the entries that uses SquaredDistance.
 */
#include "imagelib/core/Palettes.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/PixelGraphic.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The distance stays squared since it is only compared; the largest one, black to white, is 3 *
// 255 * 255 = 195075, so int cannot overflow.
int SquaredDistance(TColor A, TColor B)
{
    const int dR = GetRValue(A) - GetRValue(B), dG = GetGValue(A) - GetGValue(B),
              dB = GetBValue(A) - GetBValue(B);
    return dR * dR + dG * dG + dB * dB;
}

// The depth is set before the identity because a new picture is 24-bit true colour and holds no
// palette. The default of 8 bits leaves room for 256 entries.
void Prepare(TPixelGraphic &G, TPaletteIdent Ident, TPGBitCount Depth = pgbc8)
{
    G.SetSize(1, 1, Depth);
    G.SetPaletteIdent(Ident);
}

struct FixedCase
{
    TPaletteIdent Ident;
    // The full length of the palette, although Entries lists only a few of its colours.
    int Count;
    std::vector<std::pair<int, TColor>> Entries; // spot checks
};

TEST(Palettes, FixedPalettesHaveTheirEntries)
{
    // The colour cubes number their entries with blue running fastest. Entry 25 * 1 + 5 * 2 + 3 =
    // 38 has red level 1, green level 2 and blue level 3 of the levels 0, 64, 128, 192, 255. With
    // six levels 51 apart, entry 36 * 1 + 6 * 4 + 5 = 65 is RGB(51, 204, 255).
    const FixedCase Cases[] = {
        {pBlackWhite, 2, {{0, RGB(0, 0, 0)}, {1, RGB(255, 255, 255)}}},
        {pSysGray4, 4, {{1, RGB(128, 128, 128)}, {2, RGB(192, 192, 192)}}},
        {pSys16,
         16,
         {{1, RGB(128, 0, 0)}, {7, RGB(192, 192, 192)}, {8, RGB(128, 128, 128)}, {12, RGB(0, 0, 255)}}},
        {pGray4, 4, {{1, RGB(85, 85, 85)}, {2, RGB(170, 170, 170)}, {3, RGB(255, 255, 255)}}},
        {pGray16, 16, {{1, RGB(17, 17, 17)}, {15, RGB(255, 255, 255)}}},
        // grey(Round((255 i - 0.0851063829787234) / 235)): 1.0847 -> 1, 126.957 -> 127, 2.1698 -> 2
        {pGray236,
         236,
         {{0, RGB(0, 0, 0)},
          {1, RGB(1, 1, 1)},
          {2, RGB(2, 2, 2)},
          {117, RGB(127, 127, 127)},
          {118, RGB(128, 128, 128)},
          {235, RGB(255, 255, 255)}}},
        {pGray256, 256, {{77, RGB(77, 77, 77)}}},
        {pSpecial125, 125, {{25 * 1 + 5 * 2 + 3, RGB(64, 128, 192)}, {124, RGB(255, 255, 255)}}},
        {pSpecial216, 216, {{36 * 1 + 6 * 4 + 5, RGB(51, 204, 255)}, {215, RGB(255, 255, 255)}}},
        {pSpecial252,
         252,
         {{15, RGB(255, 255, 255)},
          {16, RGB(0, 0, 0x40)},
          {125, RGB(0x20, 0x20, 0x20)},
          {251, RGB(0xE0, 0x60, 0xC0)}}},
    };
    for (const FixedCase &C : Cases) {
        TPixelGraphic G;
        Prepare(G, C.Ident);
        EXPECT_EQ(G.GetPaletteIdent(), C.Ident);
        // A wrong count ends the test here, since reading an index past a shorter palette would
        // raise an exception.
        ASSERT_EQ(G.GetPaletteCount(), C.Count) << int(C.Ident);
        for (auto [Index, Color] : C.Entries)
            EXPECT_EQ(G.GetPaletteEntry(Index), Color) << "identity " << int(C.Ident) << " entry " << Index;
        // Every fixed palette is recognised as itself.
        G.RecognizePalette();
        EXPECT_EQ(G.GetPaletteIdent(), C.Ident);
    }
    // The 236 greys rise strictly.
    const auto &G236 = FixedPalette(pGray236);
    // Red stands for the whole grey, and the strict comparison rules out two indexes with the same
    // shade.
    for (std::size_t i = 1; i < G236.size(); ++i)
        EXPECT_LT(GetRValue(G236[i - 1]), GetRValue(G236[i]));
    // The 252 colours begin with the 16 system colours.
    EXPECT_TRUE(std::equal(FixedPalette(pSys16).begin(), FixedPalette(pSys16).end(),
                           FixedPalette(pSpecial252).begin()));
}

// pUnknown drops only the name and keeps the 16 entries, whereas pTrueColor and pNone discard
// them.
TEST(Palettes, IdentityChangesEmptyOrKeepThePalette)
{
    TPixelGraphic G;
    Prepare(G, pGray16, pgbc4);
    G.SetPaletteIdent(pUnknown);
    EXPECT_EQ(G.GetPaletteCount(), 16);
    G.SetPaletteIdent(pTrueColor);
    EXPECT_EQ(G.GetPaletteCount(), 0);
    // Fills the palette again so that pNone has entries to remove.
    G.SetPaletteIdent(pGray16);
    G.SetPaletteIdent(pNone);
    EXPECT_EQ(G.GetPaletteCount(), 0);
    EXPECT_EQ(G.GetPaletteIdent(), pNone);
}

TEST(Palettes, RecognitionFollowsEntriesAndOrder)
{
    TPixelGraphic G;
    G.SetSize(1, 1, pgbc4);
    const auto &Gray16 = FixedPalette(pGray16);
    G.SetPaletteCount(16);
    // Writing single entries does not name the palette; RecognizePalette has to compare the
    // contents afterwards.
    for (int i = 0; i < 16; ++i)
        G.SetPaletteEntry(i, Gray16[std::size_t(i)]);
    G.RecognizePalette();
    EXPECT_EQ(G.GetPaletteIdent(), pGray16);
    EXPECT_TRUE(G.GetAllGray());

    for (int i = 0; i < 16; ++i)
        G.SetPaletteEntry(i, Gray16[std::size_t(15 - i)]);
    G.RecognizePalette();
    EXPECT_EQ(G.GetPaletteIdent(), pUnknown) << "the same greys in another order";
    EXPECT_TRUE(G.GetAllGray());

    // One coloured entry is enough to make GetAllGray false, while the reversed order above did
    // not affect it.
    G.SetPaletteEntry(3, RGB(1, 2, 3));
    G.RecognizePalette();
    EXPECT_FALSE(G.GetAllGray());

    // Four greys 0, 85, 170, 255 are pGray4, checked before pSysGray4.
    G.SetPaletteCount(4);
    for (int i = 0; i < 4; ++i)
        G.SetPaletteEntry(i, FixedPalette(pGray4)[std::size_t(i)]);
    G.RecognizePalette();
    EXPECT_EQ(G.GetPaletteIdent(), pGray4);

    G.SetPaletteCount(0);
    G.RecognizePalette();
    EXPECT_EQ(G.GetPaletteIdent(), pNone);

    TPixelGraphic True;
    True.SetSize(1, 1, pgbc24);
    True.RecognizePalette();
    EXPECT_EQ(True.GetPaletteIdent(), pTrueColor);
    EXPECT_FALSE(True.GetAllGray());
}

struct NearestCase
{
    const char *What;
    TPaletteIdent Ident;
    bool Weighted;
    TColor Color;
    int Index;
};

TEST(Palettes, NearestIndexOfFixedPalettes)
{
    // L is the sum of the channels: 3 * 127 = 381 is below half of 765 and gives black, 384 is
    // above it. Between the system greys 128 and 192 the midpoint is (384 + 576) / 2 = 480, which
    // still goes to the lower entry. Unweighted red 100 becomes grey 100 / 3, rounded to 33;
    // weighted, its luminance of 89 gives 30. In the 125 colours red 224 is level 4, so 4 * 25 =
    // 100, and 223 is level 3, so 75.
    const NearestCase Cases[] = {
        {"black and white, L 381", pBlackWhite, false, RGB(127, 127, 127), 0},
        {"black and white, L 384", pBlackWhite, false, RGB(128, 128, 128), 1},
        {"system greys, L 480", pSysGray4, false, RGB(160, 160, 160), 1},
        {"system greys, L 483", pSysGray4, false, RGB(161, 161, 161), 2},
        {"four greys", pGray4, false, RGB(43, 43, 43), 1},
        {"sixteen greys", pGray16, false, RGB(17, 17, 17), 1},
        {"256 greys weighted", pGray256, true, RGB(100, 0, 0), 30},
        {"256 greys unweighted", pGray256, false, RGB(100, 0, 0), 33},
        {"236 greys", pGray236, false, RGB(128, 128, 128), 118},
        {"system colours, light grey", pSys16, false, RGB(200, 200, 200), 7},
        {"system colours, dark red", pSys16, false, RGB(100, 0, 0), 1},
        {"125 colours, red 224 counts as 255", pSpecial125, false, RGB(224, 0, 0), 100},
        {"125 colours, red 223 is level 192", pSpecial125, false, RGB(223, 0, 0), 75},
        {"216 colours", pSpecial216, false, RGB(51, 102, 255), 36 + 12 + 5},
        {"252 colours, exact entry", pSpecial252, false, RGB(0x60, 0xFF, 0xE0), 228},
    };
    for (const NearestCase &C : Cases) {
        TPixelGraphic G;
        Prepare(G, C.Ident);
        G.SetRGBWeighting(C.Weighted);
        EXPECT_EQ(G.NearestPaletteIndex(C.Color), C.Index) << C.What;
    }
}

TEST(Palettes, NearestIndexOfTrueColourAndMissingPalette)
{
    TPixelGraphic True;
    True.SetSize(1, 1, pgbc24);
    // True colour has no entries to search, so the colour value itself is the answer.
    EXPECT_EQ(True.NearestPaletteIndex(RGB(1, 2, 3)), int(RGB(1, 2, 3)));

    TPixelGraphic None;
    None.SetSize(1, 1, pgbc8);
    None.SetPaletteIdent(pNone);
    // Caught by hand so that the text is checked as well as the type.
    try {
        None.NearestPaletteIndex(0);
        FAIL() << "no exception";
    } catch (const EPGNoPalette &E) {
        EXPECT_STREQ(E.what(), "No palette");
    }
}

// An arbitrary palette (without the cell cache) and the 252 colours are searched exactly: the entry
// of least squared distance, the first on ties for an arbitrary palette.
TEST(Palettes, NearestIndexIsExactForArbitraryAnd252Palettes)
{
    // The constant seed repeats the same colours on a further run, so a failure can be reproduced.
    std::mt19937 Random(12345);
    std::uniform_int_distribution<int> Byte(0, 255);
    auto RandomColor = [&] { return RGB(Byte(Random), Byte(Random), Byte(Random)); };

    TPixelGraphic Arbitrary;
    Arbitrary.SetSize(1, 1, pgbc8);
    Arbitrary.SetPaletteCount(40);
    // Entries 9, 19, 29 and 39 repeat the entry before them, so ties do occur: where 8 and 9 are
    // nearest, the answer must be 8.
    for (int i = 0; i < 40; ++i)
        Arbitrary.SetPaletteEntry(i, i % 10 == 9 ? Arbitrary.GetPaletteEntry(i - 1) : RandomColor());
    Arbitrary.RecognizePalette();
    ASSERT_EQ(Arbitrary.GetPaletteIdent(), pUnknown);
    // The cell cache trades exactness for speed; without it the search is exact.
    Arbitrary.SetPaletteCacheEnabled(false);

    TPixelGraphic Special;
    Prepare(Special, pSpecial252);
    const auto &P252 = FixedPalette(pSpecial252);

    for (int n = 0; n < 20000; ++n) {
        const TColor C = RandomColor();
        int Best = 0;
        // The strict comparison keeps the lower index at equal distance, which is the tie rule
        // expected of the picture.
        for (int i = 1; i < 40; ++i)
            if (SquaredDistance(Arbitrary.GetPaletteEntry(i), C) <
                SquaredDistance(Arbitrary.GetPaletteEntry(Best), C))
                Best = i;
        ASSERT_EQ(Arbitrary.NearestPaletteIndex(C), Best) << std::hex << C;

        int Least = SquaredDistance(P252[0], C);
        for (TColor E : P252)
            Least = std::min(Least, SquaredDistance(E, C));
        // Only the distance is compared, so any of several equally near entries of this palette is
        // accepted.
        const int Answer = Special.NearestPaletteIndex(C);
        ASSERT_EQ(SquaredDistance(P252[std::size_t(Answer)], C), Least) << std::hex << C;
    }
}

TEST(Palettes, NearestIndexFollowsPaletteChanges)
{
    TPixelGraphic G;
    G.SetSize(1, 1, pgbc8);
    G.SetPaletteCount(2);
    G.SetPaletteEntry(0, RGB(0, 0, 0));
    G.SetPaletteEntry(1, RGB(200, 0, 0));
    // Entry 1 is 10 away and black 190 away. The cache is left on, so this query can store an
    // answer that the change of entry 0 makes stale.
    EXPECT_EQ(G.NearestPaletteIndex(RGB(190, 0, 0)), 1);
    G.SetPaletteEntry(0, RGB(190, 0, 0));
    EXPECT_EQ(G.NearestPaletteIndex(RGB(190, 0, 0)), 0) << "the remembered answer was dropped";
}

} // namespace
