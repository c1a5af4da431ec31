/*
 * Checks the picture effects on small bitmaps whose pixels say where they came from. Source
 * pictures are built from functions of the coordinates, an effect is run, and the result is
 * compared with values worked out by hand or with the source position a pixel must have been taken
 * from. Noise, emboss and mosaic change a bitmap in place, while spray, fisheye and swirl read one
 * bitmap and write another of the same size. The random effects get generators with fixed seeds
 * where values matter, so those results repeat from run to run.
 */
#include "tests/tools/QuickPictures.h"

#include "tools/QuickFX.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

// Each pixel names its own position, so a moved pixel shows where it came from.
TBGR Position(int X, int Y)
{
    // Red is a constant mark: a result pixel with 77 there was copied from the source and not left
    // over from a grey destination.
    return {X, Y, 77};
}

// Spreads the values over all channels so that neighbouring pixels differ and a change to any of
// them is noticed.
TBGR Hashed(int X, int Y)
{
    return {(X * 37 + Y * 11) & 255, (X * 5 + Y * 71 + 3) & 255, (X * X + Y * 13 + 200) & 255};
}

// Mid grey leaves room for noise in both directions, and as the starting content of a destination
// it gives away pixels that an effect failed to write.
TBGR Grey(int, int)
{
    return {128, 128, 128};
}

// ---- noise and spray -----------------------------------------------------------------------------

TEST(QuickFXTest, NoiseAndSprayOfNoStrengthChangeNothing)
{
    struct Case
    {
        const char *Name;
        void (*Run)(TQuickBMP &Bmp, TQuickRandom &Random);
    };
    // An amount of 1 counts as no strength, like 0 and negative values. The last entry passes the
    // same bitmap as source and destination, which must also leave it alone.
    const Case Cases[] = {
        {"colour noise 0", [](TQuickBMP &B, TQuickRandom &R) { ColorNoise(B, 0, R); }},
        {"colour noise 1", [](TQuickBMP &B, TQuickRandom &R) { ColorNoise(B, 1, R); }},
        {"colour noise -9", [](TQuickBMP &B, TQuickRandom &R) { ColorNoise(B, -9, R); }},
        {"mono noise 0", [](TQuickBMP &B, TQuickRandom &R) { MonoNoise(B, 0, R); }},
        {"mono noise 1", [](TQuickBMP &B, TQuickRandom &R) { MonoNoise(B, 1, R); }},
        {"mono noise -9", [](TQuickBMP &B, TQuickRandom &R) { MonoNoise(B, -9, R); }},
        {"spray 0", [](TQuickBMP &B, TQuickRandom &R) { Spray(MakeBmp(5, 3, Hashed), B, 0, R); }},
        {"spray 1", [](TQuickBMP &B, TQuickRandom &R) { Spray(MakeBmp(5, 3, Hashed), B, 1, R); }},
        {"spray -4", [](TQuickBMP &B, TQuickRandom &R) { Spray(MakeBmp(5, 3, Hashed), B, -4, R); }},
        {"spray 1 in place", [](TQuickBMP &B, TQuickRandom &R) { Spray(B, B, 1, R); }},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        // Holds the same picture as the spray source, so unchanged is the right answer for the
        // copying effects too.
        TQuickBMP Bmp = MakeBmp(5, 3, Hashed);
        TQuickRandom Random(1);
        C.Run(Bmp, Random);
        EXPECT_EQ(FirstDifference(Bmp, MakeBmp(5, 3, Hashed)), "");
    }
}

TEST(QuickFXTest, ColourNoiseMovesEachChannelAloneMonoNoiseAllThreeAlike)
{
    constexpr int kAmount = 41; // offsets -20 .. 20
    TQuickBMP Colour = MakeBmp(9, 7, Grey);
    TQuickBMP Mono = MakeBmp(9, 7, Grey);
    TQuickRandom Random(7);
    ColorNoise(Colour, kAmount, Random);
    MonoNoise(Mono, kAmount, Random);
    bool ColourChannelsDiffer = false, MonoPixelsDiffer = false;
    for (int Y = 0; Y < 7; ++Y)
        for (int X = 0; X < 9; ++X) {
            const TBGR C = At(Colour, X, Y), M = At(Mono, X, Y);
            // Grey 128 with offsets of at most 20 either way stays within 108 to 148, far from the
            // ends of the byte, so clamping plays no part here.
            for (int V : C) {
                EXPECT_GE(V, 108);
                EXPECT_LE(V, 148);
            }
            EXPECT_TRUE(M[0] == M[1] && M[1] == M[2]) << Show(M) << " at (" << X << ", " << Y << ")";
            EXPECT_GE(M[0], 108);
            EXPECT_LE(M[0], 148);
            // The range checks would also pass if nothing happened. These flags ask for at least
            // one pixel with unequal channels in the colour picture, and one pixel of the mono
            // picture that differs from its first.
            ColourChannelsDiffer |= C[0] != C[1] || C[1] != C[2];
            MonoPixelsDiffer |= M != At(Mono, 0, 0);
        }
    EXPECT_TRUE(ColourChannelsDiffer);
    EXPECT_TRUE(MonoPixelsDiffer);
}

TEST(QuickFXTest, TheSameSeedRepeatsAnEffectExactly)
{
    TQuickBMP First = MakeBmp(6, 5, Hashed), Second = MakeBmp(6, 5, Hashed);
    TQuickRandom A(42), B(42);
    ColorNoise(First, 30, A);
    ColorNoise(Second, 30, B);
    EXPECT_EQ(FirstDifference(First, Second), "");
    // Two untouched pictures would be equal as well, so the noise must also have changed
    // something.
    EXPECT_NE(FirstDifference(First, MakeBmp(6, 5, Hashed)), "");
}

TEST(QuickFXTest, NoiseClampsAtTheEndsOfTheByteAndTakesAnyAmount)
{
    {
        constexpr int Amount = INT_MAX;
        // Columns alternate between black and white, so the noise starts from both ends of the
        // byte.
        TQuickBMP Bmp = MakeBmp(4, 4, [](int X, int) { return X % 2 ? TBGR{255, 255, 255} : TBGR{0, 0, 0}; });
        TQuickRandom Random(3);
        MonoNoise(Bmp, Amount, Random);
        ColorNoise(Bmp, Amount, Random);
        int Ends = 0;
        for (int Y = 0; Y < 4; ++Y)
            for (int X = 0; X < 4; ++X)
                for (int V : At(Bmp, X, Y))
                    Ends += V == 0 || V == 255;
        // Offsets drawn from so large a range push a channel past one end or the other, and
        // clamping leaves 0 or 255. All 4 x 4 x 3 = 48 channels are counted; a value that wrapped
        // round would most likely fall between.
        EXPECT_EQ(Ends, 48);
    }
}

TEST(QuickFXTest, SprayTakesEachPixelFromNearbyInsideThePicture)
{
    struct Case
    {
        int Radius;
        int MinOffset, MaxOffset; // an offset lies between -(c - 1) and c for c below the radius
    };
    // For radius 5, c is at most 4, which gives offsets from -3 to 4; for radius 2, c is at most
    // 1, which gives 0 to 1. With INT_MAX only the picture limits the offset, to 30 columns either
    // way in a width of 31.
    const Case Cases[] = {{2, 0, 1}, {5, -3, 4}, {INT_MAX, -30, 30}};
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Radius);
        const TQuickBMP Src = MakeBmp(31, 17, Position);
        TQuickBMP Dst = MakeBmp(31, 17, Grey);
        TQuickRandom Random(5);
        Spray(Src, Dst, C.Radius, Random);
        int Lowest = 0, Highest = 0;
        for (int Y = 0; Y < 17; ++Y)
            for (int X = 0; X < 31; ++X) {
                const TBGR P = At(Dst, X, Y);
                ASSERT_EQ(P[2], 77) << "at (" << X << ", " << Y << ")";
                // Blue and green hold the source column and row, so subtracting the pixel's own
                // place gives the distance it travelled on each axis.
                for (int Offset : {P[0] - X, P[1] - Y}) {
                    Lowest = std::min(Lowest, Offset);
                    Highest = std::max(Highest, Offset);
                }
            }
        EXPECT_GE(Lowest, C.MinOffset);
        EXPECT_LE(Highest, C.MaxOffset);
        // With 527 pixels and a fixed seed, both ends of a small range are reached, so it is
        // checked to be neither wider nor narrower. The huge radius is only held to the limits of
        // the picture.
        if (C.Radius != INT_MAX) {
            EXPECT_EQ(Lowest, C.MinOffset);
            EXPECT_EQ(Highest, C.MaxOffset);
        }
    }
}

TEST(QuickFXTest, TwoBitmapEffectsRefuseBitmapsOfDifferentSizes)
{
    // Both bitmaps have twelve pixels and rows of 12 bytes, so only a comparison of width and
    // height tells them apart.
    const TQuickBMP Src = MakeBmp(4, 3, Hashed);
    TQuickBMP Dst = MakeBmp(3, 4, Hashed);
    EXPECT_THROW(Spray(Src, Dst, 3), std::invalid_argument);
    EXPECT_THROW(Fisheye(Src, Dst, 1.0), std::invalid_argument);
    EXPECT_THROW(Swirl(Src, Dst, 100), std::invalid_argument);
    // The sizes have to be refused before the first pixel is written.
    EXPECT_EQ(FirstDifference(Dst, MakeBmp(3, 4, Hashed)), "");
}

// ---- emboss --------------------------------------------------------------------------------------

TEST(QuickFXTest, EmbossCombinesEachPixelWithAPartnerBelow)
{
    // Grey pictures; each pixel becomes (P + 255 - Q) div 2 with its partner Q.
    struct Case
    {
        const char *Name;
        int W, H;
        std::vector<int> Before, After;
    };
    // Inside the picture the partner is one right and one down: in the 3 x 3 case the pixel 10 has
    // partner 50, so (10 + 255 - 50) / 2 = 107. The last column uses the pixel straight below, so
    // 30 with 60 gives 112. The two bottom rows all use the bottom row's second pixel, 80, so 90
    // gives 132. A pixel that is its own partner always gives 255 / 2 = 127.
    const std::vector<Case> Cases = {
        {"1 x 1: its own partner", 1, 1, {100}, {127}},
        {"2 x 1: the second pixel for both", 2, 1, {100, 50}, {152, 127}},
        {"1 x 2: the bottom pixel for both", 1, 2, {100, 50}, {152, 127}},
        {"2 x 2: the bottom right pixel for all", 2, 2, {100, 50, 20, 200}, {77, 52, 37, 127}},
        {"1 x 3: the pixel below, then the bottom one",
         1,
         3,
         {10, 90, 30},
         {(10 + 255 - 90) / 2, (90 + 255 - 30) / 2, 127}},
        {"3 x 3: diagonal, last column, then the bottom row's second pixel",
         3,
         3,
         {10, 20, 30, 40, 50, 60, 70, 80, 90},
         {107, 107, 112, 107, 112, 117, 122, 127, 132}},
        {"4 x 3: two diagonal columns",
         4,
         3,
         {0, 0, 0, 0, 0, 10, 20, 30, 0, 0, 0, 0},
         {(255 - 10) / 2, (255 - 20) / 2, (255 - 30) / 2, (255 - 30) / 2, 127, 132, 137, 142, 127, 127, 127,
          127}},
        {"uniform grey", 5, 4, std::vector<int>(20, 128), std::vector<int>(20, 127)},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        TQuickBMP Bmp = MakeBmp(C.W, C.H, [&](int X, int Y) {
            // Before and After list the picture row by row from the top.
            const int V = C.Before[std::size_t(Y * C.W + X)];
            return TBGR{V, V, V};
        });
        Emboss(Bmp);
        for (int Y = 0; Y < C.H; ++Y)
            for (int X = 0; X < C.W; ++X) {
                const int V = C.After[std::size_t(Y * C.W + X)];
                EXPECT_EQ(At(Bmp, X, Y), (TBGR{V, V, V})) << "at (" << X << ", " << Y << ")";
            }
    }
}

TEST(QuickFXTest, EmbossKeepsTheChannelsApart)
{
    // Only the partners of row 0 (pixel (2, 1)) and of the bottom rows (pixel (1, 2)) have colour.
    TQuickBMP Bmp = MakeBmp(3, 3, [](int X, int Y) {
        return X == 2 && Y == 1 ? TBGR{10, 20, 30} : X == 1 && Y == 2 ? TBGR{40, 50, 60} : TBGR{0, 0, 0};
    });
    Emboss(Bmp);
    // The partner (1, 1) is black like the pixel itself, so all channels give 127. Pixel (1, 0)
    // has the coloured partner (2, 1): (255 - 10) / 2 = 122, then 117 and 112.
    EXPECT_EQ(At(Bmp, 0, 0), (TBGR{127, 127, 127}));
    EXPECT_EQ(At(Bmp, 1, 0), (TBGR{122, 117, 112}));
    EXPECT_EQ(At(Bmp, 0, 1), (TBGR{107, 102, 97}));
    // Both pixels have colour here: 10 + 255 - 40 = 225, halved to 112, and the same difference of
    // 30 holds in the other channels.
    EXPECT_EQ(At(Bmp, 2, 1), (TBGR{112, 112, 112}));
    EXPECT_EQ(At(Bmp, 1, 2), (TBGR{127, 127, 127}));
    EXPECT_EQ(At(Bmp, 2, 2), (TBGR{107, 102, 97}));
}

// ---- mosaic --------------------------------------------------------------------------------------

TEST(QuickFXTest, MosaicFillsEachBlockFromItsSamplePixel)
{
    struct Case
    {
        const char *Name;
        int W, H, XSize, YSize;
        std::vector<int> SampleCol, SampleRow; // the sample's column for each column, row for each row
    };
    // From the start of a block the sample lies 0 pixels in for size 1, 1 for size 2, and 2 for
    // sizes 3 and 4. A sample past the edge is pulled back to the last pixel: the tenth column
    // begins a block at 9, whose sample would be 11, and takes 9.
    const std::vector<Case> Cases = {
        {"3 x 3 blocks, the last one pixel wide",
         10,
         10,
         3,
         3,
         {2, 2, 2, 5, 5, 5, 8, 8, 8, 9},
         {2, 2, 2, 5, 5, 5, 8, 8, 8, 9}},
        {"even sizes take the second of the two middle pixels", 5, 4, 2, 4, {1, 1, 3, 3, 4}, {2, 2, 2, 2}},
        {"blocks of one pixel sample themselves", 3, 2, 1, 1, {0, 1, 2}, {0, 1}},
        {"a block past the picture samples its last pixel", 4, 3, 100, INT_MAX, {3, 3, 3, 3}, {2, 2, 2}},
        {"no width: nothing", 3, 2, 0, 2, {0, 1, 2}, {0, 1}},
        {"negative height: nothing", 3, 2, 2, -1, {0, 1, 2}, {0, 1}},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        TQuickBMP Bmp = MakeBmp(C.W, C.H, Position);
        // Working in place is sound because each block takes its colour from a pixel of its own,
        // which the blocks filled earlier have not touched.
        Mosaic(Bmp, C.XSize, C.YSize);
        for (int Y = 0; Y < C.H; ++Y)
            for (int X = 0; X < C.W; ++X)
                EXPECT_EQ(At(Bmp, X, Y), Position(C.SampleCol[std::size_t(X)], C.SampleRow[std::size_t(Y)]))
                    << "at (" << X << ", " << Y << ")";
    }
}

// ---- fisheye and swirl ---------------------------------------------------------------------------

// A gradient whose bilinear samples are exact: blue is 2x + 20, green 2y + 20.
TBGR Gradient(int X, int Y)
{
    // Red is 99 everywhere, which tells a sample of the picture from black and from the grey
    // destination.
    return {2 * X + 20, 2 * Y + 20, 99};
}

TEST(QuickFXTest, FisheyeMagnifiesTheCentreAndKeepsHalfTheLensRadius)
{
    const TQuickBMP Src = MakeBmp(64, 64, Gradient);
    TQuickBMP Dst = MakeBmp(64, 64, Grey);
    Fisheye(Src, Dst, 0.5); // a lens radius F of 32 around (32, 32)
    struct Case
    {
        const char *Name;
        int X, Y;
        double SourceX, SourceY;
    };
    // This is about 32.52, so the gradient gives 2 x 32.52 + 20, rounded to 85. A pixel that had
    // not moved would give 86 and the centre 84, so the three can be told apart.
    const double Near = 32 + 16.0 / 31; // r = 1: q = (32 / 31 - 1) x 16
    const Case Cases[] = {
        {"the centre stays", 32, 32, 32, 32},
        {"at F / 2 right of the centre source and destination meet", 48, 32, 48, 32},
        {"at F / 2 above", 32, 16, 32, 16},
        {"one pixel out samples about half a pixel out", 33, 32, Near, 32},
        {"and below", 32, 33, 32, Near},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        const TBGR P = At(Dst, C.X, C.Y);
        EXPECT_EQ(P[0], std::lround(2 * C.SourceX + 20));
        EXPECT_EQ(P[1], std::lround(2 * C.SourceY + 20));
        EXPECT_EQ(P[2], 99);
    }
}

TEST(QuickFXTest, FisheyePointsAtOrPastTheLensRadiusAreBlack)
{
    // 8 wide, 40 high: F = 8 around (4, 20).
    const TQuickBMP Src = MakeBmp(8, 40, Gradient);
    TQuickBMP Dst = MakeBmp(8, 40, Grey);
    Fisheye(Src, Dst, 1.0);
    const TBGR Black = {0, 0, 0};
    EXPECT_EQ(At(Dst, 4, 12), Black); // r = F exactly
    EXPECT_EQ(At(Dst, 4, 0), Black);
    EXPECT_EQ(At(Dst, 0, 39), Black);
    EXPECT_EQ(At(Dst, 4, 20), Gradient(4, 20));
    // At r = 7 the formula above gives q = (8 / 1 - 1) x 4 = 28, more than the 20 rows above the
    // centre, and still the result has to be a sample of the picture.
    EXPECT_EQ(At(Dst, 4, 13)[2], 99); // just inside: a sample of the picture
}

TEST(QuickFXTest, FisheyeOfAnyAmountGivesAnOrderlyPicture)
{
    struct Case
    {
        const char *Name;
        double Amount;
        bool OnlyCentre; // every other point is at or past the lens radius
    };
    const double Inf = std::numeric_limits<double>::infinity();
    // Zero, not a number and a tiny amount leave a lens in which only the centre lies. The
    // infinite and huge amounts, and -1 as well, give one that covers the whole 8 x 6 picture.
    const Case Cases[] = {
        {"0", 0.0, true},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), true},
        {"infinite", Inf, false},
        {"minus infinite", -Inf, false},
        {"far past a single", 1e300, false},
        {"tiny", 1e-300, true},
        {"negative", -1.0, false},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        const TQuickBMP Src = MakeBmp(8, 6, Gradient);
        TQuickBMP Dst = MakeBmp(8, 6, Grey);
        Fisheye(Src, Dst, C.Amount);
        int Black = 0;
        for (int Y = 0; Y < 6; ++Y)
            for (int X = 0; X < 8; ++X) {
                const TBGR P = At(Dst, X, Y);
                // Whatever the amount, a point is either black or a sample of the source; grey
                // left over from the destination would fail.
                ASSERT_TRUE(P == (TBGR{0, 0, 0}) || P[2] == 99)
                    << Show(P) << " at (" << X << ", " << Y << ")";
                Black += P[2] == 0;
            }
        // When only the centre is inside the lens, the other 47 of the 48 points are black.
        EXPECT_EQ(Black, C.OnlyCentre ? 8 * 6 - 1 : 0);
        EXPECT_EQ(At(Dst, 4, 3), Gradient(4, 3)); // the centre stays
    }
}

TEST(QuickFXTest, SwirlTwistsOneRadianPerAmountOfDistance)
{
    // 201 x 201 around (100, 100), Amount 100: the source lies at angle t - r / 100 + pi / 2.
    const TQuickBMP Src = MakeBmp(201, 201, [](int X, int Y) { return TBGR{X, Y, 99}; });
    TQuickBMP Dst = MakeBmp(201, 201, Grey);
    Swirl(Src, Dst, 100);
    struct Case
    {
        int X, Y;
        double SourceX, SourceY;
    };
    // Take (200, 100): r is 100 and the angle 0, so the source angle is 0 - 1 + 1.5708 = 0.5708.
    // Its cosine is sin 1 and its sine cos 1, so the source is about (184.1, 154.0) and the pixel
    // must read 184 and 154. The 201 x 201 size puts the centre on a pixel and keeps all
    // coordinates within a byte.
    const double C1 = 100 * std::cos(1.0), S1 = 100 * std::sin(1.0);
    const double C05 = 50 * std::cos(0.5), S05 = 50 * std::sin(0.5);
    const Case Cases[] = {
        {100, 100, 100, 100},             // the centre stays
        {200, 100, 100 + S1, 100 + C1},   // r 100 at angle 0: source at 1.5708 - 1
        {100, 0, 100 + C1, 100 - S1},     // r 100 at -pi/2: source at -1
        {0, 100, 100 - S1, 100 - C1},     // r 100 at pi: source at pi + 0.5708
        {100, 150, 100 - C05, 100 + S05}, // r 50 at pi/2: source at pi - 0.5
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(std::to_string(C.X) + ", " + std::to_string(C.Y));
        const TBGR P = At(Dst, C.X, C.Y);
        EXPECT_EQ(P[0], std::lround(C.SourceX));
        EXPECT_EQ(P[1], std::lround(C.SourceY));
    }
}

TEST(QuickFXTest, SwirlWithoutTwistIsAQuarterTurn)
{
    // Near the centre, or with no twist at all, the source of (x, y) is (cx - dy, cy + dx).
    for (int Amount : {0, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(Amount);
        const TQuickBMP Src = MakeBmp(5, 5, Hashed);
        TQuickBMP Dst = MakeBmp(5, 5, Grey);
        Swirl(Src, Dst, Amount);
        // With the centre at (2, 2) the source of (x, y) is (4 - y, x), so (3, 2) shows (2, 3).
        // The outer ring is left out of the comparison.
        for (int Y = 1; Y < 4; ++Y)
            for (int X = 1; X < 4; ++X)
                EXPECT_EQ(At(Dst, X, Y), Hashed(4 - Y, X)) << "at (" << X << ", " << Y << ")";
    }
}

TEST(QuickFXTest, SmallAndOddPicturesStayInsideTheirMemory)
{
    // Samples wrap round tiny pictures; a 1 x 1 picture can only show its own pixel.
    const std::pair<int, int> Sizes[] = {{1, 1}, {1, 3}, {3, 1}, {2, 2}, {5, 3}, {7, 2}};
    for (const auto &[W, H] : Sizes) {
        SCOPED_TRACE(std::to_string(W) + " x " + std::to_string(H));
        // One colour throughout means that a sample taken anywhere inside the picture is right,
        // wherever the effect looks, while a read from elsewhere would most likely bring another
        // value.
        const TQuickBMP Src = MakeBmp(W, H, [](int, int) { return TBGR{10, 20, 30}; });
        TQuickBMP Fish = MakeBmp(W, H, Grey), Twist = MakeBmp(W, H, Grey), Sprayed = MakeBmp(W, H, Grey);
        Fisheye(Src, Fish, 1.0);
        Swirl(Src, Twist, 100);
        Spray(Src, Sprayed, 50);
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) {
                // Only the fisheye may also give black, for points at or past its lens radius;
                // swirl and spray must always deliver a source pixel.
                EXPECT_TRUE(At(Fish, X, Y) == (TBGR{10, 20, 30}) || At(Fish, X, Y) == (TBGR{0, 0, 0}));
                EXPECT_EQ(At(Twist, X, Y), (TBGR{10, 20, 30}));
                EXPECT_EQ(At(Sprayed, X, Y), (TBGR{10, 20, 30}));
            }
        // The only pixel is the centre, which the lens keeps, so black is not allowed here.
        if (W == 1 && H == 1) {
            EXPECT_EQ(At(Fish, 0, 0), (TBGR{10, 20, 30}));
        }
        // These effects work in place and only have to get through the small sizes; their results
        // are checked in the tests above.
        TQuickBMP Other = MakeBmp(W, H, Hashed);
        Mosaic(Other, 2, 2);
        Emboss(Other);
        ColorNoise(Other, 20);
        MonoNoise(Other, 20);
    }
    const TPixelGraphic Empty;
    // Two bitmaps of 0 x 0 have equal sizes, so the effects must accept them and do nothing
    // instead of throwing.
    TQuickBMP A(Empty), B(Empty);
    Fisheye(A, B, 1.0);
    Swirl(A, B, 100);
    Spray(A, B, 5);
    Emboss(B);
    Mosaic(B, 3, 3);
    ColorNoise(B, 9);
    EXPECT_EQ(B.Width(), 0);
}

TEST(QuickFXTest, PolarAngle)
{
    struct Case
    {
        float X, Y, Angle;
    };
    // The angle runs from -pi / 2 upwards without a break on the left side: (-1, -1) gives 3.927,
    // which is pi + pi / 4, and not the -2.356 that atan2 would return. The origin counts as
    // straight up or down and gives -pi / 2, like (0, -2).
    const Case Cases[] = {
        {1, 0, 0.0f},         {1, 1, 0.7853982f},  {0, 2, 1.5707964f},
        {0, -2, -1.5707964f}, {0, 0, -1.5707964f}, {-1, 0, 3.1415927f},
        {-1, -1, 3.9269910f}, {-1, 1, 2.3561945f}, {2, -2, -0.7853982f},
    };
    for (const Case &C : Cases)
        EXPECT_NEAR(PolarAngle(C.X, C.Y), C.Angle, 1e-6) << "(" << C.X << ", " << C.Y << ")";
}

} // namespace
