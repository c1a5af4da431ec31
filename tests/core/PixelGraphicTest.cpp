/*
 * Checks the picture class through its public methods: memory layout, sizes, palette access,
 * events and assignment, and then the arithmetic helpers of the library. Pictures are local to
 * their test, so no state passes between tests. The usual order is size and depth first, then
 * palette, then pixels, because the size fixes the memory and the depth decides whether there can
 * be a palette. MessageOf reads the text of an exception where it matters, and handlers installed
 * as lambdas count or log the events.
 */
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/LibSettings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

// Runs F and turns the outcome into a string, so a missing exception shows up as a readable
// mismatch instead of needing a check of its own. Something thrown that does not derive from
// std::exception passes through to the test framework.
std::string MessageOf(const std::function<void()> &F)
{
    try {
        F();
    } catch (const std::exception &E) {
        return E.what();
    }
    return "(no exception)";
}

TEST(PixelGraphic, NewPictureIsEmptyTrueColor)
{
    TPixelGraphic G;
    EXPECT_TRUE(G.GetEmpty());
    EXPECT_EQ(G.GetWidth(), 0);
    EXPECT_EQ(G.GetHeight(), 0);
    EXPECT_EQ(G.GetBitCount(), pgbc24);
    EXPECT_EQ(G.GetPaletteIdent(), pTrueColor);
    EXPECT_EQ(G.GetPaletteCount(), 0);
    EXPECT_EQ(G.GetBits(), nullptr);
    // An empty picture has no rows, so even row 0 gives null rather than an address.
    EXPECT_EQ(G.GetScanLine(0), nullptr);
    EXPECT_DOUBLE_EQ(G.GetGamma(), ScreenGamma);
    EXPECT_TRUE(G.GetDither());
    EXPECT_EQ(G.GetDitherErrorLimit(), 32);
    EXPECT_EQ(G.GetReadWarningAction(), pgwaOKCancelBox);
    EXPECT_EQ(G.GetSaveColorResWarningAction(), pgwaOKCancelBox);
    EXPECT_EQ(G.GetStretchMode(), smPrecise);
    EXPECT_FALSE(G.GetRangeCheck());
}

// Where one pixel lands in memory: rows bottom-up, padded to four bytes.
struct PixelCase
{
    const char *What;
    TPGBitCount Depth;
    int X, Y, Value;
    int Stored;     // what GetPixel gives back
    int RowSize;    // of a 5 x 3 picture
    int ByteOffset; // from the start of pixel memory
    std::uint8_t Byte;
};

// GoogleTest finds this overload by argument type and prints the description; without it a failing
// case would be shown as raw bytes.
void PrintTo(const PixelCase &C, std::ostream *Out)
{
    *Out << C.What;
}

// The fixture adds nothing of its own; it only gives the tests GetParam.
class PixelAccess : public ::testing::TestWithParam<PixelCase>
{
};

TEST_P(PixelAccess, StoresInDibLayout)
{
    const PixelCase &C = GetParam();
    TPixelGraphic G;
    // The memory must start as zeros because the loop below counts the bytes that SetPixel
    // changed, and plain SetSize does not promise cleared pixels for new memory.
    G.SetSizeCleared(5, 3, C.Depth);
    EXPECT_EQ(G.GetRowSize(), C.RowSize);
    EXPECT_EQ(G.GetImageSize(), C.RowSize * 3);
    G.SetPixel(C.X, C.Y, C.Value);
    EXPECT_EQ(G.GetPixel(C.X, C.Y), C.Stored);
    EXPECT_EQ(G.GetBits()[C.ByteOffset], C.Byte) << "byte " << C.ByteOffset;
    // A 24-bit pixel may touch three bytes, so three is the bound for the whole image, padding
    // included.
    int NonZero = 0;
    for (std::int64_t i = 0; i < G.GetImageSize(); ++i)
        NonZero += G.GetBits()[i] != 0;
    EXPECT_LE(NonZero, 3) << "the pixel spilled into other bytes";
}

// Offsets follow from the bottom-up order. In a picture of height 3, y 0 is memory row 2, so with
// 4-byte rows it starts at byte 8; 4-bit x 2 adds 2 / 2 = 1, giving byte 9. The value 0x1F keeps
// only its low four bits, 15, which fill the high nibble as 0xF0. At 8 bits, y 1 and x 4 give 8 +
// 4 = 12. The tests are named by index since test names cannot contain the spaces of the
// descriptions.
INSTANTIATE_TEST_SUITE_P(
    Depths, PixelAccess,
    ::testing::Values(
        PixelCase{"1 bit, top row is the last memory row", pgbc1, 0, 0, 1, 1, 4, 8, 0x80},
        PixelCase{"1 bit, msb first", pgbc1, 4, 2, 1, 1, 4, 0, 0x08},
        PixelCase{"1 bit, value 2 clears", pgbc1, 1, 1, 2, 0, 4, 4, 0x00},
        PixelCase{"4 bit, even x high nibble", pgbc4, 2, 0, 0x1F, 15, 4, 9, 0xF0},
        PixelCase{"4 bit, odd x low nibble", pgbc4, 3, 0, 0x1F, 15, 4, 9, 0x0F},
        PixelCase{"8 bit", pgbc8, 4, 1, 200, 200, 8, 12, 200},
        PixelCase{"24 bit blue first", pgbc24, 1, 2, int(RGB(1, 2, 3)), int(RGB(1, 2, 3)), 16, 3, 3},
        PixelCase{"24 bit red last", pgbc24, 1, 2, int(RGB(1, 2, 3)), int(RGB(1, 2, 3)), 16, 5, 1}),
    [](const auto &Info) { return "case" + std::to_string(Info.index); });

TEST(PixelGraphic, OutsideThePictureGivesBackgroundOrRaisesWithRangeCheck)
{
    TPixelGraphic G;
    G.SetSize(2, 2, pgbc8);
    // A value other than zero shows that the background is returned, not just an empty result.
    G.SetBackgroundColorRaw(7);
    EXPECT_EQ(G.GetPixel(-1, 0), 7);
    EXPECT_EQ(G.GetPixel(0, 2), 7);
    G.SetPixel(5, 5, 1); // ignored

    // The constructor argument turns range checking on; the picture above has it off and tolerates
    // the same kind of access.
    TPixelGraphic Checked(true);
    Checked.SetSize(2, 2, pgbc8);
    EXPECT_EQ(MessageOf([&] { Checked.GetPixel(-1, 0); }), "X, Y index out of range");
    // With width 2 the valid columns are 0 and 1, so 2 is the first one refused.
    EXPECT_THROW(Checked.SetPixel(2, 0, 1), EPGXYIndexOutOfRange);
    EXPECT_NO_THROW(Checked.SetPixel(1, 1, 1));
}

TEST(PixelGraphic, SetSizeRefusesNegativeSizesWidthFirst)
{
    TPixelGraphic G;
    // Both sizes are wrong here, and the message shows that the width is tested first.
    EXPECT_EQ(MessageOf([&] { G.SetSize(-1, -1, pgbc8); }), "Negative width");
    EXPECT_EQ(MessageOf([&] { G.SetSize(1, -1, pgbc8); }), "Negative height");
    EXPECT_THROW(G.SetSize(1, -1, pgbc8), EPGInvalidSize);
}

TEST(PixelGraphic, SetSizeWithoutBytesStaysEmptyAndFiresChanged)
{
    TPixelGraphic G;
    int Changes = 0;
    G.SetOnPixelGraphicChange([&](TPixelGraphic *Sender) {
        EXPECT_EQ(Sender, &G);
        ++Changes;
    });
    // Zero width needs no pixel memory, yet the height of 5 is kept and the change is still
    // reported once.
    G.SetSize(0, 5, pgbc8);
    EXPECT_TRUE(G.GetEmpty());
    EXPECT_EQ(G.GetHeight(), 5);
    EXPECT_EQ(Changes, 1);
}

TEST(PixelGraphic, SetSizeWithSameSizeKeepsMemoryAndClears)
{
    TPixelGraphic G;
    G.SetSize(3, 2, pgbc8);
    G.SetPixel(1, 1, 9);
    const std::uint8_t *Before = G.GetBits();
    G.SetBackgroundColorRaw(4);
    // An unchanged size and depth reuse the block, so the address stays valid, but the old pixel 9
    // is overwritten with the background.
    G.SetSize(3, 2, pgbc8);
    EXPECT_EQ(G.GetBits(), Before);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(G.GetPixel(x, y), 4) << x << "," << y;
    // Three 8-bit pixels take a 4-byte row, so byte 3 is padding. Clearing must fill only the
    // pixels, or it would hold 4 here.
    EXPECT_EQ(G.GetBits()[3], 0) << "row padding stays zero";
}

TEST(PixelGraphic, ClearFillsEveryDepthWithTheBackground)
{
    for (TPGBitCount Depth : {pgbc1, pgbc4, pgbc8, pgbc24}) {
        TPixelGraphic G;
        G.SetSize(3, 2, Depth);
        // The value 1 fits in all the palette depths, and the three different channels at 24 bits
        // would reveal swapped bytes.
        const int Background = Depth == pgbc24 ? int(RGB(10, 20, 30)) : 1;
        G.SetBackgroundColorRaw(Background);
        G.Clear();
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(G.GetPixel(x, y), Background) << "depth " << int(Depth);
    }
}

// Sizes from file headers can be anything: they are computed in 64 bits and a picture over 2 GiB is
// refused before any memory is taken, leaving an empty 0 x 0 picture.
TEST(PixelGraphic, OversizedPictureIsRefusedAndLeftEmpty)
{
    // 65536 * 65536 is 2 to the power 32, which wraps to 0 in 32 bits, and 46341 squared is
    // 2147488281, just above INT_MAX. The last case has no rows and so no bytes in total, but it
    // is refused as well because a single row would already be too large.
    struct Case
    {
        int W, H;
        TPGBitCount Depth;
    } Cases[] = {{INT_MAX, INT_MAX, pgbc24},
                 {65536, 65536, pgbc8},
                 {46341, 46341, pgbc8},
                 {INT_MAX, 1, pgbc24},
                 {INT_MAX, 0, pgbc24}};
    for (const Case &C : Cases) {
        TPixelGraphic G;
        // Gives the picture something to lose, so the checks below show that a refused size also
        // discards the old contents.
        G.SetSize(4, 4, pgbc8);
        EXPECT_THROW(G.SetSize(C.W, C.H, C.Depth), EPixelGraphic) << C.W << " x " << C.H;
        EXPECT_TRUE(G.GetEmpty());
        EXPECT_EQ(G.GetWidth(), 0);
        EXPECT_EQ(G.GetHeight(), 0);
        EXPECT_EQ(G.GetRowSize(), 0);
        EXPECT_EQ(G.GetImageSize(), 0);
    }
}

TEST(PixelGraphic, RowAndImageSizeAreComputedIn64Bits)
{
    TPixelGraphic G;
    // 24 x 100000 bits per row would overflow a 32-bit product of bits and width only for huge widths;
    // a wide empty-height picture keeps its exact row size.
    G.SetSize(80000000, 0, pgbc24);
    // 80000000 * 3 = 240000000 bytes, already a multiple of four, so no padding is added.
    EXPECT_EQ(G.GetRowSize(), 240000000);
    EXPECT_EQ(G.GetImageSize(), 0);
    EXPECT_TRUE(G.GetEmpty());
}

TEST(PixelGraphic, PaletteEntryAccessAndErrors)
{
    TPixelGraphic True;
    True.SetSize(1, 1, pgbc24);
    // Without a palette the index is taken as the colour itself, so 300 is no error here, while
    // the 256-entry palette below refuses it.
    EXPECT_EQ(True.GetPaletteEntry(300), 300u);
    EXPECT_EQ(MessageOf([&] { True.SetPaletteEntry(0, 0); }), "No palette");

    TPixelGraphic Indexed;
    Indexed.SetSize(1, 1, pgbc8);
    Indexed.SetPaletteIdent(pGray256);
    EXPECT_EQ(MessageOf([&] { Indexed.GetPaletteEntry(300); }), "Invalid palette index");
    EXPECT_THROW(Indexed.SetPaletteEntry(256, 0), EPGInvalidPaletteIndex);
    EXPECT_THROW(Indexed.SetPaletteEntry(-1, 0), EPGInvalidPaletteIndex);
    // Changing one entry means the palette no longer matches its fixed identity, so it becomes
    // pUnknown. The colour table in BitmapInfo must show the new colour too.
    Indexed.SetPaletteEntry(5, RGB(1, 2, 3));
    EXPECT_EQ(Indexed.GetPaletteEntry(5), RGB(1, 2, 3));
    EXPECT_EQ(Indexed.GetPaletteIdent(), pUnknown);
    EXPECT_EQ(Indexed.BitmapInfo().Colors[5].rgbRed, 1);
    EXPECT_EQ(Indexed.BitmapInfo().Colors[5].rgbBlue, 3);

    TPixelGraphic NoPalette;
    NoPalette.SetSize(1, 1, pgbc8);
    NoPalette.SetPaletteCount(2);
    // Setting the count to 0 leaves an indexed picture with identity pNone, in which writing an
    // entry raises the same exception type as a missing palette elsewhere.
    NoPalette.SetPaletteCount(0);
    EXPECT_EQ(NoPalette.GetPaletteIdent(), pNone);
    EXPECT_THROW(NoPalette.SetPaletteEntry(0, 0), EPGNoPalette);
}

TEST(PixelGraphic, PaletteCountIsBoundedAndDepthReductionCutsIt)
{
    TPixelGraphic G;
    G.SetSize(2, 2, pgbc8);
    EXPECT_THROW(G.SetPaletteCount(-1), EPGInvalidPaletteIndex);
    EXPECT_THROW(G.SetPaletteCount(257), EPGInvalidPaletteIndex);
    G.SetPaletteIdent(pGray256);
    // The first 16 of the 256 entries survive unchanged, so entry 15 is grey 15 and not white as
    // in pGray16.
    G.SetBitCount(pgbc4);
    ASSERT_EQ(G.GetPaletteCount(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(G.GetPaletteEntry(i), RGB(i, i, i));
    EXPECT_EQ(G.BitmapInfo().Colors.size(), 16u);

    // Going to 24 bits drops the palette altogether.
    G.SetBitCount(pgbc24);
    EXPECT_EQ(G.GetPaletteCount(), 0);
    EXPECT_EQ(G.GetPaletteIdent(), pTrueColor);
}

TEST(PixelGraphic, ColourTableRepeatsTheFirstEntryPastThePalette)
{
    TPixelGraphic G;
    G.SetSize(1, 1, pgbc4);
    G.SetPaletteCount(3);
    G.SetPaletteEntry(0, RGB(9, 8, 7));
    G.SetSize(2, 1, pgbc4);
    const TBitmapInfo &Info = G.BitmapInfo();
    ASSERT_EQ(Info.Colors.size(), 16u);
    EXPECT_EQ(Info.Header.biClrUsed, 16u);
    EXPECT_EQ(Info.Colors[15].rgbRed, 9);
    EXPECT_EQ(Info.Colors[15].rgbBlue, 7);
    // Only the three real entries count towards the stream, not the 16 of the table: 58 + 12 + 4 =
    // 74, where the last 4 is the single padded row.
    EXPECT_EQ(G.GetStreamSize(), 58 + 4 * 3 + 4);
}

TEST(PixelGraphic, UpdateBracketsNestAndFireOnceAtTheEnd)
{
    TPixelGraphic G;
    int Changes = 0;
    G.SetOnPixelGraphicChange([&](TPixelGraphic *) { ++Changes; });
    G.BeginUpdate();
    G.BeginUpdate();
    // SetSize and Changed both report a change inside the brackets; they are held back and merged
    // into one event when the outer bracket closes.
    G.SetSize(2, 2, pgbc8);
    G.Changed();
    G.EndUpdate();
    EXPECT_EQ(Changes, 0);
    G.EndUpdate();
    EXPECT_EQ(Changes, 1);
    G.SetPaletteCacheEnabled(false);
    EXPECT_EQ(Changes, 2);
    // Setting the value it already has fires nothing, so the count stays at 2.
    G.SetPaletteCacheEnabled(false);
    EXPECT_EQ(Changes, 2);
}

TEST(PixelGraphic, ProgressEventsReachTheHandlers)
{
    TPixelGraphic G;
    std::vector<std::string> Log;
    G.SetOnProgressStart([&](TPixelGraphic *) { Log.push_back("start"); });
    G.SetOnProgress([&](TPixelGraphic *, int Step, int Max, bool &Abort) {
        Log.push_back(std::to_string(Step) + "/" + std::to_string(Max));
        // The flag set by the handler is what Progress returns: false for step 1, true for step 2.
        // The caller must act on it, and ProgressEnd is still called after an abort.
        Abort = Step == 2;
    });
    G.SetOnProgressEnd([&](TPixelGraphic *) { Log.push_back("end"); });
    G.ProgressStart();
    EXPECT_FALSE(G.Progress(1, 3));
    EXPECT_TRUE(G.Progress(2, 3));
    G.ProgressEnd();
    EXPECT_EQ(Log, (std::vector<std::string>{"start", "1/3", "2/3", "end"}));
}

TEST(PixelGraphic, AssignCopiesPixelsPaletteAndSettingsButNotEvents)
{
    TPixelGraphic Source(true);
    Source.SetSize(3, 2, pgbc4);
    Source.SetPaletteIdent(pGray16);
    Source.SetPixel(2, 1, 11);
    Source.SetBackgroundColorRaw(3);
    Source.SetDither(false);
    Source.SetGamma(2.2);
    Source.SetStretchMode(smFast);
    Source.SetTransparent(true);
    Source.SetTransparentColor(RGB(1, 2, 3));
    Source.SetReadWarningAction(pgwaRaise);
    Source.SetPreviewLoad(true);
    // The handler is installed after the source has been set up, so it would count only changes
    // that Assign itself causes in the source.
    int SourceChanges = 0;
    Source.SetOnPixelGraphicChange([&](TPixelGraphic *) { ++SourceChanges; });

    TPixelGraphic Target;
    int Changes = 0;
    Target.SetOnPixelGraphicChange([&](TPixelGraphic *) { ++Changes; });
    // Many properties are copied, but the target reports them as one change.
    Target.Assign(&Source);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(SourceChanges, 0);
    EXPECT_EQ(Target.GetWidth(), 3);
    EXPECT_EQ(Target.GetBitCount(), pgbc4);
    EXPECT_EQ(Target.GetPixel(2, 1), 11);
    EXPECT_EQ(Target.GetPaletteIdent(), pGray16);
    EXPECT_EQ(Target.Palette(), Source.Palette());
    EXPECT_EQ(Target.GetBackgroundColorRaw(), 3);
    EXPECT_FALSE(Target.GetDither());
    EXPECT_DOUBLE_EQ(Target.GetGamma(), 2.2);
    EXPECT_EQ(Target.GetStretchMode(), smFast);
    EXPECT_TRUE(Target.GetTransparent());
    EXPECT_EQ(Target.GetTransparentColor(), RGB(1, 2, 3));
    EXPECT_EQ(Target.GetReadWarningAction(), pgwaRaise);
    EXPECT_TRUE(Target.GetRangeCheck());
    // PreviewLoad was set to true in the source, so this shows that Assign leaves it out.
    EXPECT_FALSE(Target.GetPreviewLoad());

    Target.Assign(&Target);
    EXPECT_EQ(Target.GetPixel(2, 1), 11) << "assigning a picture to itself keeps it";

    // A null source resets the target to an empty 24-bit picture.
    Target.Assign(nullptr);
    EXPECT_TRUE(Target.GetEmpty());
    EXPECT_EQ(Target.GetBitCount(), pgbc24);
    // The first Assign and the null one each fired once; assigning the picture to itself fired
    // nothing.
    EXPECT_EQ(Changes, 2);
}

TEST(PixelGraphic, PixelColourGoesThroughThePalette)
{
    TPixelGraphic G;
    G.SetSize(2, 1, pgbc1);
    G.SetPaletteIdent(pBlackWhite);
    // The colour is stored as the nearest palette index, so reading it back gives the entry's
    // white and not the original 250.
    G.SetPixelColor(1, 0, RGB(250, 250, 250));
    EXPECT_EQ(G.GetPixel(1, 0), 1);
    EXPECT_EQ(G.GetPixelColor(1, 0), RGB(255, 255, 255));
    G.SetBackgroundColor(RGB(255, 255, 255));
    EXPECT_EQ(G.GetBackgroundColorRaw(), 1);
    EXPECT_EQ(G.GetBackgroundColor(), RGB(255, 255, 255));
}

// Library helpers ----------------------------------------------------------------------------------

TEST(LibraryHelpers, LuminanceCeilFloorPower)
{
    // Luminance is on the scale of the channel sum, 0 to 765, and weighting keeps white at 765;
    // only the share of the channels changes, so red 100 gives 89 instead of 100.
    EXPECT_EQ(ColorLuminance(RGB(255, 255, 255), false), 765);
    EXPECT_EQ(ColorLuminance(RGB(255, 255, 255), true), 765);
    EXPECT_EQ(ColorLuminance(RGB(100, 0, 0), true), 89);
    EXPECT_EQ(ColorLuminance(RGB(1, 2, 3), false), 6);

    // The negative values tell rounding up and down apart from cutting off the fraction, and 1e20
    // must stop at INT_MAX because converting it directly to int is undefined.
    struct
    {
        double X;
        int Ceil, Floor;
    } Rounding[] = {{1.5, 2, 1},    {-1.5, -1, -2}, {2.0, 2, 2},
                    {-2.0, -2, -2}, {0.0, 0, 0},    {1e20, INT_MAX, INT_MAX}};
    for (const auto &R : Rounding) {
        EXPECT_EQ(CeilExt(R.X), R.Ceil) << R.X;
        EXPECT_EQ(FloorExt(R.X), R.Floor) << R.X;
    }

    // A zero exponent gives 1 before the base matters, even for 0 and negative bases, while a
    // negative base with a fractional exponent has no real result and raises.
    EXPECT_EQ(PowerExt(0, 0), 1);
    EXPECT_EQ(PowerExt(-3, 0), 1);
    EXPECT_EQ(PowerExt(0, 2), 0);
    EXPECT_EQ(PowerExt(1, 5), 1);
    EXPECT_NEAR(PowerExt(2, 10), 1024, 1e-9);
    EXPECT_EQ(MessageOf([] { PowerExt(-2, 0.5); }), "Invalid Argument");

    EXPECT_EQ(IntMin(3, -2), -2);
    EXPECT_EQ(IntMax(3, -2), 3);
    // The left and top edges belong to the rectangle, the right and bottom edges do not: x 4 and y
    // 5 are outside.
    const TRect R{1, 2, 4, 5};
    EXPECT_TRUE(PointInRect(1, 2, R));
    EXPECT_FALSE(PointInRect(4, 2, R));
    EXPECT_FALSE(PointInRect(1, 5, R));
}

TEST(LibraryHelpers, ClampTableAndBitCounts)
{
    // The table is indexed by value + 510, so values from -510 to 510 are clamped to 0 to 255 by a
    // lookup: -1 gives 0, 200 stays 200 and 510 gives 255. An index outside 0 to 1020 is not
    // covered.
    EXPECT_EQ(ClampTable[0], 0);
    EXPECT_EQ(ClampTable[510 - 1], 0);
    EXPECT_EQ(ClampTable[510], 0);
    EXPECT_EQ(ClampTable[510 + 200], 200);
    EXPECT_EQ(ClampTable[510 + 255], 255);
    EXPECT_EQ(ClampTable[1020], 255);

    EXPECT_EQ(BitCountFromNum(1), pgbc1);
    EXPECT_EQ(BitCountFromNum(24), pgbc24);
    // 16 is a common bit depth but not one this conversion accepts, so it raises just as 0 does.
    EXPECT_EQ(MessageOf([] { BitCountFromNum(16); }), "Invalid value for BitCountNum");
    EXPECT_THROW(BitCountFromNum(0), EPGInvalidBitCountNum);
}

} // namespace
