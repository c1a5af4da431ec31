// The metafile checks: signatures, the placeable header, the walk over the records, the palette
// rule and the natural size, over metafiles the tests write.

#include "formats/MetafileBuilder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks how metafiles are recognised, validated and measured, using files that TWMFBuilder and
// TEMFBuilder assemble byte by byte. The signature tests see just the start of a file, which
// HeaderOf copies into a zero-padded TFileHeader. The load test walks the table kLoadCases, whose
// entries build a file, often damage it with Patched or Cut, and name the expected result. Each
// file goes through LoadWMFWithHeader or LoadEMFDirect into a fresh TCheckedMetafile. The
// remaining tests cover the placeable header, the depth for a palette and the preview size by
// themselves.
TFileHeader HeaderOf(const std::vector<std::uint8_t> &File)
{
    TFileHeader Header{};
    std::copy_n(File.begin(), std::min(File.size(), Header.size()), Header.begin());
    return Header;
}

// A valid metafile without a placeable header, used as it is and as the base for damaged variants.
// Its 400 x 200 window does not set the size: the load cases expect the made-up box of 99 x 49.
std::vector<std::uint8_t> RedSquareWMF()
{
    return TWMFBuilder().Window(400, 200).SolidBrush(RGB(255, 0, 0)).Rectangle(10, 10, 100, 100).Plain();
}

TEST(MetafileSignature, TellsWMFAndEMFHeaders)
{
    struct Case
    {
        const char *Name;
        std::vector<std::uint8_t> File;
        bool WMF, EMF;
    };
    // Overwrites one 16-bit field of the 18-byte header: the type at 0, the header length in words
    // at 2, the version at 4, the object count at 10. The object count has to be patched because
    // the builder writes at least 1.
    auto PlainWith = [](int Offset, std::uint16_t Value) {
        auto File = RedSquareWMF();
        PutLE16(&File[Offset], Value);
        return File;
    };
    const Case Cases[] = {
        {"placeable", TWMFBuilder().Placeable(99, 49, 96), true, false},
        {"plain", RedSquareWMF(), true, false},
        {"plain of type 0", PlainWith(0, 0), true, false},
        {"plain of type 2", PlainWith(0, 2), false, false},
        {"plain header of 8 words", PlainWith(2, 8), false, false},
        {"plain of version 0", PlainWith(4, 0), false, false},
        {"plain without objects", PlainWith(10, 0), false, false},
        {"emf header of 108 bytes", TEMFBuilder(10, 10).Build(), false, true},
        {"emf header of 88 bytes", TEMFBuilder(10, 10).HeaderSize(88).Build(), false, true},
        {"emf header of 84 bytes", TEMFBuilder(10, 10).HeaderSize(84).Build(), false, false},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        // Both checks run on each file, so a header that satisfies the wrong one is noticed too.
        EXPECT_EQ(IsWMFSignature(HeaderOf(C.File)), C.WMF);
        EXPECT_EQ(IsEMFSignature(HeaderOf(C.File)), C.EMF);
    }
}

TEST(MetafilePlaceableHeader, MadeUpHeaderCarriesItsChecksum)
{
    TPlaceableHeader H;
    H.Key = kPlaceableKey;
    // Right and Bottom are the last pixels, one less than the size: 100 x 50 gives 99 and 49.
    MakePlaceableHeader(H, 100, 50, 120);
    EXPECT_EQ(H.Left, 0);
    EXPECT_EQ(H.Right, 99);
    EXPECT_EQ(H.Bottom, 49);
    EXPECT_EQ(H.Inch, 120);
    EXPECT_EQ(H.Checksum, PlaceableChecksum(H));

    TPlaceableHeader Tiny;
    Tiny.Key = kPlaceableKey;
    MakePlaceableHeader(Tiny, 1, 40000, 96);
    EXPECT_EQ(Tiny.Right, 2); // clamped to 3 pixels
    // The height is clamped to 32767, the largest 16-bit signed value, and then lowered by one
    // like the other edges.
    EXPECT_EQ(Tiny.Bottom, 32766);

    // Without the key in place the call leaves the header as it was, so callers have to set Key
    // first.
    TPlaceableHeader NoKey;
    MakePlaceableHeader(NoKey, 100, 50, 96);
    EXPECT_EQ(NoKey.Right, 0);

    std::vector<std::uint8_t> Bytes(kPlaceableHeaderSize);
    // Writing and reading back must agree on the position of each field; the checksum, computed
    // over the others, and one edge stand for the rest.
    WritePlaceableHeader(H, std::span(Bytes).first<kPlaceableHeaderSize>());
    const TPlaceableHeader Back =
        ReadPlaceableHeader(std::span<const std::uint8_t>(Bytes).first<kPlaceableHeaderSize>());
    EXPECT_EQ(Back.Checksum, H.Checksum);
    EXPECT_EQ(Back.Right, 99);
}

struct TLoadCase
{
    const char *Name;
    // A function instead of bytes, so that the file is built when its case runs.
    std::function<std::vector<std::uint8_t>()> File;
    // Chooses the loader, and is also the value expected in the result.
    bool Enhanced;
    bool Loads;
    // From here on the fields matter only when Loads is true; refused cases leave them at their
    // defaults.
    int Width = 0, Height = 0;
    int PaletteCount = 0;
    // Tells that the file had such a header, even if its checksum or units were unusable and the
    // made-up box was taken instead.
    bool HadPlaceableHeader = false;
    int PixelsPerInch = 96;
};

std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> File, std::size_t Offset, std::uint32_t Value)
{
    // Writes four bytes even where the field has two. The case that changes the header length at
    // offset 2 therefore repeats the version 0x0300 in the upper half.
    PutLE32(&File[Offset], Value);
    return File;
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> File, std::size_t By)
{
    // By must not exceed the file's size. 6 bytes remove the end record of a plain WMF, 20 that of
    // an EMF without a palette.
    File.resize(File.size() - By);
    return File;
}

// Placeable sizes are units * pixels per inch / units per inch: 400 at 48 units gives 400 * 96 /
// 48 = 800, and 400 at 96 units on a 120-pixel screen gives 500. An EMF frame is in hundredths of
// a millimetre: 400 pixels are stored as 10583, which converts back to 399.99 and must be reported
// as 400. EMF records start at 108, behind the header, so 108 + 4 is the first record's size, and
// 108 + 12 + 8 is the brush's slot, behind a 12-byte SELECTOBJECT.
const TLoadCase kLoadCases[] = {
    // Windows metafiles.
    {"plain WMF takes the made-up box", RedSquareWMF, false, true, 99, 49},
    {"plain WMF at 120 pixels per inch", RedSquareWMF, false, true, 99, 49, 0, false, 120},
    {"placeable box at its units per inch",
     [] { return TWMFBuilder().Window(400, 200).Placeable(400, 200, 96); }, false, true, 400, 200, 0, true},
    {"placeable box at half the screen's units", [] { return TWMFBuilder().Placeable(400, 200, 48); }, false,
     true, 800, 400, 0, true},
    {"placeable box at 120 pixels per inch", [] { return TWMFBuilder().Placeable(400, 200, 96); }, false,
     true, 500, 250, 0, true, 120},
    {"wrong checksum falls back to the made-up box",
     [] { return TWMFBuilder().Placeable(400, 200, 96, false); }, false, true, 99, 49, 0, true},
    {"units per inch of 0 falls back", [] { return TWMFBuilder().Placeable(400, 200, 0); }, false, true, 99,
     49, 0, true},
    {"box past the picture size limit", [] { return TWMFBuilder().Placeable(32000, 32000, 1); }, false,
     false},
    {"inverted box", [] { return TWMFBuilder().Placeable(-10, 200, 96); }, false, false},
    {"WMF palette of 2", [] { return TWMFBuilder().Palette(2).Plain(); }, false, true, 99, 49, 2},
    {"WMF palette of 16", [] { return TWMFBuilder().Palette(16).Plain(); }, false, true, 99, 49, 16},
    {"WMF palette of 256", [] { return TWMFBuilder().Palette(256).Plain(); }, false, true, 99, 49, 256},
    {"WMF palette past 256 keeps 256", [] { return TWMFBuilder().Palette(300).Plain(); }, false, true, 99, 49,
     256},
    {"WMF palette counting past its record",
     [] { return Patched(TWMFBuilder().Palette(4).Plain(), 18 + 8, 200); }, false, false},
    {"record past the end of the file", [] { return Cut(RedSquareWMF(), 2); }, false, false},
    {"record of size 0",
     [] {
         // The first four bytes are the record's length. A walk that steps by this length would
         // stay on the spot forever, so 0 has to be refused.
         return TWMFBuilder().Raw({0, 0, 0, 0, 0x1B, 0x04}).Plain();
     },
     false, false},
    {"no end-of-file record", [] { return TWMFBuilder().Window(4, 4).Plain(false); }, false, false},
    {"plain header of another size", [] { return Patched(RedSquareWMF(), 2, 8 | (0x300 << 16)); }, false,
     false},
    {"header only", [] { return Cut(TWMFBuilder().Plain(), 6); }, false, false},
    // Enhanced metafiles.
    {"EMF frame at 96 pixels per inch",
     [] { return TEMFBuilder(400, 200).SolidBrush(RGB(0, 0, 255)).Rectangle(0, 0, 50, 50).Build(); }, true,
     true, 400, 200},
    {"EMF frame at 120 pixels per inch", [] { return TEMFBuilder(400, 200).Build(); }, true, true, 500, 250,
     0, false, 120},
    {"EMF header of 88 bytes", [] { return TEMFBuilder(40, 20).HeaderSize(88).Build(); }, true, true, 40, 20},
    {"EMF palette of 2", [] { return TEMFBuilder(40, 20).Palette(2).Build(); }, true, true, 40, 20, 2},
    {"EMF palette of 16", [] { return TEMFBuilder(40, 20).Palette(16).Build(); }, true, true, 40, 20, 16},
    {"EMF palette of 256", [] { return TEMFBuilder(40, 20).Palette(256).Build(); }, true, true, 40, 20, 256},
    {"EMF header counting more palette entries than the end holds",
     [] { return Patched(TEMFBuilder(40, 20).Palette(2).Build(), 68, 3); }, true, false},
    {"EMF header record past the file", [] { return Patched(TEMFBuilder(40, 20).Build(), 4, 4000); }, true,
     false},
    {"EMF header of 84 bytes", [] { return TEMFBuilder(40, 20).HeaderSize(84).Build(); }, true, false},
    {"EMF without its signature", [] { return Patched(TEMFBuilder(40, 20).Build(), 40, 0); }, true, false},
    {"EMF description outside the header",
     [] { return Patched(Patched(TEMFBuilder(40, 20).Build(), 60, 10), 64, 100); }, true, false},
    {"EMF record of a size not a multiple of 4",
     [] { return Patched(TEMFBuilder(40, 20).Rectangle(0, 0, 4, 4).Build(), 108 + 4, 22); }, true, false},
    {"EMF object slot past the header's table",
     [] { return Patched(TEMFBuilder(40, 20).SolidBrush(0).Build(), 108 + 12 + 8, 7); }, true, false},
    {"EMF cut before its end record", [] { return Cut(TEMFBuilder(40, 20).Build(), 20); }, true, false},
    {"EMF frame of width 0", [] { return Patched(TEMFBuilder(40, 20).Build(), 32, 0); }, true, false},
    {"EMF frame past the picture size limit",
     [] { return Patched(Patched(TEMFBuilder(40, 20).Build(), 32, 0x7FFFFFF0), 36, 0x7FFFFFF0); }, true,
     false},
};

TEST(MetafileLoad, ChecksHeadersRecordsPaletteAndSize)
{
    for (const TLoadCase &C : kLoadCases) {
        SCOPED_TRACE(C.Name);
        const std::vector<std::uint8_t> File = C.File();
        TCheckedMetafile M;
        const bool Loaded = C.Enhanced ? LoadEMFDirect(File, C.PixelsPerInch, M)
                                       : LoadWMFWithHeader(File, C.PixelsPerInch, M);
        ASSERT_EQ(Loaded, C.Loads);
        if (!Loaded) {
            // A refused file must not leave bytes behind that a caller could hand on to the
            // renderer.
            EXPECT_TRUE(M.Bytes.empty());
            continue;
        }
        EXPECT_EQ(M.Enhanced, C.Enhanced);
        EXPECT_EQ(M.Width, C.Width);
        EXPECT_EQ(M.Height, C.Height);
        EXPECT_EQ(int(M.Palette.size()), C.PaletteCount);
        EXPECT_EQ(M.HadPlaceableHeader, C.HadPlaceableHeader);
        if (!M.Palette.empty()) { // flag bytes cleared, entries red first
            // The builders store entry 1 as 1, 255 - 1 = 254 and 1 * 7 = 7 with a flag byte of 1;
            // a flag left in place would end up in the top byte and break the equality.
            EXPECT_EQ(M.Palette[1], RGB(1, 254, 7));
        }
        if (!C.Enhanced) { // the renderer always gets a placeable header that checks
            ASSERT_GE(M.Bytes.size(), std::size_t(kPlaceableHeaderSize));
            const TPlaceableHeader H =
                ReadPlaceableHeader(std::span<const std::uint8_t>(M.Bytes).first<kPlaceableHeaderSize>());
            EXPECT_EQ(H.Key, kPlaceableKey);
            // Holds for the wrong-checksum case as well, so the loader must have replaced that
            // header, not passed it through.
            EXPECT_EQ(H.Checksum, PlaceableChecksum(H));
        }
    }
}

TEST(MetafileLoad, PaletteSizeGivesTheDepth)
{
    // The pairs sit on both sides of each step: up to 2 entries fit 1 bit, up to 16 fit 4 bits and
    // up to 256 fit 8 bits. No palette means true colour.
    const std::pair<std::size_t, int> Cases[] = {{0, 24}, {1, 1}, {2, 1}, {3, 4}, {16, 4}, {17, 8}, {256, 8}};
    for (const auto &[Entries, Bits] : Cases)
        EXPECT_EQ(MetafilePaletteBitCount(Entries), Bits) << Entries << " entries";
}

TEST(MetafileLoad, PreviewFitsTheLongSideInto130Pixels)
{
    struct Case
    {
        int Width, Height, FitWidth, FitHeight;
    };
    // The long side becomes 130 and the other follows in proportion: 200 * 130 / 400 = 65, and 100
    // * 130 / 300 = 43.3, which gives 43. Pictures that already fit are not enlarged, and a size
    // with a zero or negative side comes back unchanged.
    const Case Cases[] = {
        {400, 200, 130, 65},  {100, 300, 43, 130}, {100, 100, 100, 100},
        {130, 130, 130, 130}, {260, 65, 130, 32}, // 32.5 rounds to even
        {0, 500, 0, 500},     {500, -1, 500, -1},
    };
    for (const Case &C : Cases) {
        // FitMetafileSize changes its arguments in place, so it works on copies and the messages
        // can still show the original size.
        int W = C.Width, H = C.Height;
        FitMetafileSize(W, H, kMetafilePreviewBox);
        EXPECT_EQ(W, C.FitWidth) << C.Width << " x " << C.Height;
        EXPECT_EQ(H, C.FitHeight) << C.Width << " x " << C.Height;
    }
}

} // namespace
