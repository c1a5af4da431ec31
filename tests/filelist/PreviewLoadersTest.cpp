// The file list's preview loaders on small files made here: each loader's layouts, its numbered
// errors and files that lie about their sizes.

#include "filelist/LoaderFixtures.h"
#include "filelist/loaders/CdrMap.h"
#include "filelist/loaders/GifMap.h"
#include "filelist/loaders/PcxMap.h"
#include "filelist/loaders/TifMap.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/BMP.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using TDecode = std::function<void(const TBytes &, TPreviewBitmap &)>;

// The four Decode wrappers give the readers one signature, so that ErrorOf can take any of them as
// a TDecode. They add no handling of their own: a reader's exception passes straight through.
void DecodePcx(const TBytes &F, TPreviewBitmap &B)
{
    ReadPcx(F, B);
}
void DecodeGif(const TBytes &F, TPreviewBitmap &B)
{
    ReadGif(F, B);
}
void DecodeTiff(const TBytes &F, TPreviewBitmap &B)
{
    ReadTiff(F, B);
}
void DecodeCdr(const TBytes &F, TPreviewBitmap &B)
{
    // The drawing reader takes a stream where the other three take bytes, so the file is wrapped
    // in one that starts at its first byte.
    TMemoryStream Stream(F);
    ReadCdrPreview(Stream, B);
}

// The colour a pixel shows, as 0xRRGGBB.
unsigned ColorAt(const TPreviewBitmap &B, int X, int Y)
{
    // 24-bit rows hold blue, green, red, so the bytes {30, 20, 10} come back as 0x0A141E.
    const std::uint8_t *Row = B.Row(Y);
    int Index = 0;
    switch (B.BitCount) {
    case 24:
        return unsigned(Row[3 * X + 2]) << 16 | unsigned(Row[3 * X + 1]) << 8 | Row[3 * X];
    case 1:
        // The leftmost pixel is the top bit: for X = 9 this reads byte 1, shifted by 7 - 1 = 6.
        Index = (Row[X / 8] >> (7 - X % 8)) & 1;
        break;
    case 4:
        // Even pixels sit in the high nibble, odd ones in the low nibble, so a row of odd width
        // ends in a half-used byte.
        Index = X % 2 == 0 ? Row[X / 2] >> 4 : Row[X / 2] & 15;
        break;
    default:
        Index = Row[X];
    }
    // An index past the palette gives black rather than a read out of bounds. A black result
    // therefore does not prove that the palette has an entry there.
    const TColor C = Index < int(B.Palette.size()) ? B.Palette[std::size_t(Index)] : 0;
    return unsigned(GetRValue(C)) << 16 | unsigned(GetGValue(C)) << 8 | unsigned(GetBValue(C));
}

// The number of the loader error Decode raises, 0 for none; another exception fails the test.
int ErrorOf(const TDecode &Decode, const TBytes &File)
{
    // A fresh bitmap for each call keeps one case's picture from hiding what the next case does.
    TPreviewBitmap B;
    try {
        Decode(File, B);
    } catch (const ELoaderException &E) {
        // Part of the contract of each reader: one that raises a numbered error must leave the
        // bitmap empty, even if it had begun to fill it. Each error case in the tables below
        // checks this too.
        EXPECT_TRUE(B.Empty());
        // Only loader errors are turned into numbers. Any other exception type leaves this
        // function and fails the test that called it.
        return E.Number();
    }
    return 0;
}

// Writes the same Row for each of the Height lines. Row must hold the bytes of all planes of one
// line, plane after plane, so its length is normally Planes * BytesPerLine; the error cases depend
// on that to make only the damage they intend.
TBytes PcxFile(int Version, int Bits, int Planes, int Width, int Height, int BytesPerLine, const TBytes &Row)
{
    TBytes F = PcxHeader(Version, Bits, Planes, Width, Height, BytesPerLine);
    for (int Y = 0; Y < Height; ++Y)
        AppendPcxRow(F, Row);
    return F;
}

TBytes Repeat(std::size_t Count, std::uint8_t Value)
{
    // The parentheses matter: with braces this would be a list of two bytes, Count and Value,
    // instead of Count copies.
    return TBytes(Count, Value);
}

} // namespace

TEST(PcxLoader, PlanarSixteenColoursOfOddWidthFillTheHighNibbleOfTheLastByte)
{
    // Width 5, four planes of one byte: pixel x takes bit 7 - x of each plane, plane k worth 2^k.
    const TBytes Row = {0b10100000, 0b01100000, 0b00011000, 0b10001000};
    // Traced through the planes: pixel 0 is set in planes 0 and 3, so 1 + 8 = 9; pixel 1 in plane
    // 1 gives 2; pixel 2 in planes 0 and 1 gives 3; pixel 3 in plane 2 gives 4; pixel 4 in planes
    // 2 and 3 gives 12. Packed two to a byte that is 92 34 C0.
    TPreviewBitmap B;
    ReadPcx(PcxFile(5, 1, 4, 5, 2, 1, Row), B);
    ASSERT_EQ(B.BitCount, 4);
    ASSERT_EQ(B.Width, 5);
    // Five pixels of 4 bits are 20 bits, which round up to 3 bytes with no padding to a four-byte
    // boundary.
    ASSERT_EQ(B.RowBytes(), 3u);
    // Row 1 is read rather than row 0, so a loader that lost its place after the first line would
    // be caught.
    EXPECT_EQ(B.Row(1)[0], 0x92); // pixels 9 and 2
    EXPECT_EQ(B.Row(1)[1], 0x34);
    EXPECT_EQ(B.Row(1)[2], 0xC0); // the fifth pixel alone, low nibble 0
    ASSERT_EQ(B.Palette.size(), 16u);
    EXPECT_EQ(ColorAt(B, 0, 0), 0x906F09u); // header entry 9
}

TEST(PcxLoader, LayoutsGiveTheirDepthsAndColours)
{
    // Pixel0 and Pixel1 are the colours shown by the first two pixels, so a case checks the
    // unpacking and the palette together.
    struct Case
    {
        const char *What;
        int Version, Bits, Planes, Width, BytesPerLine;
        TBytes Row;
        bool Palette256;
        int BitCount;
        unsigned Pixel0, Pixel1;
    };
    // Expected colours follow from the fixtures. Index 200 of the 256-colour table is (200, 255 -
    // 200, 200 / 2) = C8 37 64. In the version 3 case index 2 finds a header colour, but 20 lies
    // past the sixteen the header can hold and shows black. In the three-plane case the row is 1 2
    // | 3 4 | 5 6, so pixel 0 takes red 1, green 3, blue 5.
    const Case Cases[] = {
        {"1 bit, black and white", 5, 1, 1, 10, 2, {0x40, 0x00}, false, 1, 0x000000, 0xFFFFFF},
        {"4 bits packed in one plane", 5, 4, 1, 3, 2, {0x1F, 0x20}, false, 4, 0x10EF01, 0xF00F0F},
        {"8 bits with the 256-colour table", 5, 8, 1, 2, 2, {200, 3}, true, 8, 0xC83764, 0x03FC01},
        {"8 bits of version 3 take the header's colours",
         3,
         8,
         1,
         2,
         2,
         {2, 20},
         false,
         8,
         0x20DF02,
         0x000000},
        {"24 bits from three planes", 5, 8, 3, 2, 2, {1, 2, 3, 4, 5, 6}, false, 24, 0x010305, 0x020406},
    };
    for (const Case &C : Cases) {
        TBytes F = PcxFile(C.Version, C.Bits, C.Planes, C.Width, 1, C.BytesPerLine, C.Row);
        // The table must come after the pixel rows, at the very end of the file, because that is
        // where a reader looks for it.
        if (C.Palette256)
            AppendPcxPalette(F);
        TPreviewBitmap B;
        ReadPcx(F, B);
        ASSERT_EQ(B.BitCount, C.BitCount) << C.What;
        EXPECT_EQ(ColorAt(B, 0, 0), C.Pixel0) << C.What;
        EXPECT_EQ(ColorAt(B, 1, 0), C.Pixel1) << C.What;
    }
}

TEST(PcxLoader, WidestRowsAndNumberedErrors)
{
    TBytes NoMarker = PcxFile(5, 8, 1, 4, 1, 4, {1, 2, 3, 4});
    AppendPcxPalette(NoMarker);
    // The table is 256 * 3 = 768 bytes with its marker just before it, so the marker is 769 bytes
    // from the end. The table itself stays whole; only the marker is wrong.
    NoMarker[NoMarker.size() - 769] = 11;
    // The header is used without PcxFile so that the only pixel data is the bad run. The top two
    // bits of 0xC5 mark a count byte and the low six give 5.
    TBytes Overrun = PcxHeader(5, 8, 1, 4, 1, 4);
    Overrun.insert(Overrun.end(), {0xC5, 7}); // a run of 5 in a row of 4
    TBytes Cut = PcxFile(5, 1, 1, 16, 4, 2, {0x12, 0x34});
    // Four rows of two bytes, each stored as itself; losing one byte leaves the last row half
    // there, which must be an error and not a partial picture.
    Cut.resize(Cut.size() - 1);
    TBytes NotPcx = PcxFile(5, 1, 1, 8, 1, 1, {0});
    NotPcx[0] = 11;
    TBytes Inverted = PcxFile(5, 1, 1, 8, 1, 1, {0});
    PutLE16(Inverted, 4, 9); // Xmin past Xmax
    struct Case
    {
        const char *What;
        TBytes File;
        int Error;
    };
    // The row limit is on decoded bytes, not on pixels: 3 * 1024 = 3072 passes, while 3 * 1025 =
    // 3075 and 3073 single bytes both give error 3. The short header is filled with 10 so that its
    // first byte is a valid manufacturer and only its length, 127 of 128 bytes, is at fault.
    const Case Cases[] = {
        {"24 bits, 1024 wide: 3072 bytes a row", PcxFile(5, 8, 3, 1024, 2, 1024, Repeat(3072, 9)), 0},
        {"24 bits, 1025 wide", PcxFile(5, 8, 3, 1025, 2, 1026, Repeat(3078, 9)), 3},
        {"8 bits, 3073 wide", PcxFile(5, 8, 1, 3073, 1, 3074, Repeat(3074, 9)), 3},
        {"header cut short", TBytes(127, 10), 4},
        {"manufacturer not 10", NotPcx, 2},
        {"version 5 without the 12 marker", NoMarker, 4},
        {"version 5 file shorter than its table", PcxFile(5, 8, 1, 4, 1, 4, {1, 2, 3, 4}), 4},
        {"a run past the row's end", Overrun, 4},
        {"rows cut short", Cut, 4},
        {"2 bits in one plane", PcxFile(5, 2, 1, 4, 1, 1, {0}), 5},
        {"two one-bit planes", PcxFile(5, 1, 2, 8, 1, 1, {0, 0}), 5},
        {"bytes per line short of the width", PcxFile(5, 8, 1, 8, 1, 4, Repeat(4, 1)), 4},
        {"no width", Inverted, 4},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(ErrorOf(DecodePcx, C.File), C.Error) << C.What;
}

TEST(PcxLoader, HugeHeightWithFewRowsTakesNoMemoryForThemAndFailsSilently)
{
    const TBytes F = PcxFile(5, 8, 3, 1024, 3, 1024, Repeat(3072, 1));
    TBytes Huge = F;
    // Offset 10 holds the last line's number, so the header now claims about 65536 lines of 3072
    // bytes, some 200 million bytes, while the file has data for three.
    PutLE16(Huge, 10, 65535);
    EXPECT_EQ(ErrorOf(DecodePcx, Huge), 4);
    TPcxmap Map;
    TMemoryStream Stream(Huge);
    // LoadFromStream does not let the error out as ReadPcx does; an empty bitmap is the only sign
    // of failure its caller gets.
    Map.LoadFromStream(Stream);
    EXPECT_TRUE(Map.Bitmap().Empty());
}

TEST(TiffLoader, LayoutsInBothByteOrders)
{
    const TBytes Rgb = {10, 20, 30, 40, 50, 60};
    struct Case
    {
        const char *What;
        std::vector<TTiffEntry> Entries;
        TBytes Data;
        int BitCount;
        unsigned Pixel0, Pixel1;
    };
    // Tags used throughout the TIFF tests: 256 width, 257 height, 258 bits per sample, 259
    // compression, 262 photometric meaning, 273 strip offsets, 277 samples per pixel, 278 rows per
    // strip, 317 predictor and 320 colour map.
    const std::vector<TTiffEntry> Rgb8 = {
        {256, 3, {2}}, {257, 3, {1}}, {258, 3, {8, 8, 8}}, {262, 3, {2}}, {277, 3, {3}}};
    // A TIFF colour map lists all reds, then all greens, then all blues, so entry 1 of a 16-colour
    // map is at 1, 17 and 33. Each 16-bit value is cut to its high byte: 7FFF, FFFF and 0100 show
    // as 7F, FF and 01.
    std::vector<std::uint32_t> Map(3 * 16, 0);
    Map[1] = 0x7FFF, Map[16 + 1] = 0xFFFF, Map[32 + 1] = 0x0100;
    // In the predictor case each sample is stored as the difference from the same sample of the
    // pixel to its left: 10 + 5, 20 + 5 and 30 + 5 give 0F 19 23. White-is-zero grey 200 shows as
    // 255 - 200 = 55, which is 0x37.
    const Case Cases[] = {
        {"24-bit RGB", Rgb8, Rgb, 24, 0x0A141E, 0x28323C},
        {"1 bit, white is zero, no bits-per-sample tag",
         {{256, 4, {9}}, {257, 4, {1}}, {262, 3, {0}}},
         {0x40, 0x00},
         1,
         0xFFFFFF,
         0x000000},
        {"1 bit, black is zero",
         {{256, 4, {9}}, {257, 4, {1}}, {258, 3, {1}}, {262, 3, {1}}},
         {0x40, 0x00},
         1,
         0x000000,
         0xFFFFFF},
        {"8-bit grey ramp",
         {{256, 3, {2}}, {257, 3, {1}}, {258, 3, {8}}, {262, 3, {1}}},
         {0, 200},
         8,
         0x000000,
         0xC8C8C8},
        {"8-bit white-is-zero grey",
         {{256, 3, {2}}, {257, 3, {1}}, {258, 3, {8}}, {262, 3, {0}}},
         {0, 200},
         8,
         0xFFFFFF,
         0x373737},
        {"4-bit colour map of 16-bit values",
         {{256, 3, {2}}, {257, 3, {1}}, {258, 3, {4}}, {262, 3, {3}}, {320, 3, Map}},
         {0x10},
         4,
         0x7FFF01,
         0x000000},
        {"predictor 2 on RGB",
         {{256, 3, {2}}, {257, 3, {1}}, {258, 3, {8, 8, 8}}, {262, 3, {2}}, {277, 3, {3}}, {317, 3, {2}}},
         {10, 20, 30, 5, 5, 5},
         24,
         0x0A141E,
         0x0F1923},
    };
    for (const Case &C : Cases)
        for (const bool Big : {false, true}) {
            TPreviewBitmap B;
            // The pixel bytes are the same in both orders; only the header and the directory
            // values change, so both runs must give the same colours.
            ReadTiff(TiffFile(Big, C.Entries, {C.Data}), B);
            ASSERT_EQ(B.BitCount, C.BitCount) << C.What;
            EXPECT_EQ(ColorAt(B, 0, 0), C.Pixel0) << C.What << (Big ? " MM" : " II");
            EXPECT_EQ(ColorAt(B, 1, 0), C.Pixel1) << C.What << (Big ? " MM" : " II");
        }
}

TEST(TiffLoader, StripsOfEachCompressionFillTheRowsInOrder)
{
    // 3 x 5 pixels of 8-bit grey: value 10 * y + x.
    TBytes Pixels;
    // No two pixels share a value, so a strip put in the wrong place or a row shifted by a byte
    // shows up in the comparison.
    for (int Y = 0; Y < 5; ++Y)
        for (int X = 0; X < 3; ++X)
            Pixels.push_back(std::uint8_t(10 * Y + X));
    const auto Rows = [&](int First, int Count) {
        return TBytes(Pixels.begin() + 3 * First, Pixels.begin() + 3 * (First + Count));
    };
    const auto PackBits = [](const TBytes &Data) {
        TBytes Out; // each row: a literal of its first two bytes, then its last byte as a run of one... of
                    // two, cut
        for (std::size_t I = 0; I < Data.size(); I += 3) {
            // Header 1 means two literal bytes and 255 means the next byte twice, so row 0 unpacks
            // to 0 1 2 2 for a row of three. The fourth byte must be dropped; if it were carried
            // over, each later row in the strip would start one byte late.
            Out.insert(Out.end(), {1, Data[I], Data[I + 1], 255, Data[I + 2]});
        }
        return Out;
    };
    // Two rows to a strip makes the five rows fall into strips of 2, 2 and 1, so the last strip is
    // shorter than the stated size. The rows-per-strip entry must stay at index 4, where the loop
    // below replaces it.
    const std::vector<TTiffEntry> Base = {
        {256, 3, {3}}, {257, 3, {5}}, {258, 3, {8}}, {262, 3, {1}}, {278, 3, {2}}};
    struct Case
    {
        const char *What;
        std::uint32_t Compression;
        std::vector<TBytes> Strips;
    };
    const Case Cases[] = {
        {"uncompressed", 1, {Rows(0, 2), Rows(2, 2), Rows(4, 1)}},
        {"PackBits, runs cut at the row's end",
         32773,
         {PackBits(Rows(0, 2)), PackBits(Rows(2, 2)), PackBits(Rows(4, 1))}},
        {"LZW, a fresh table each strip", 5, {TiffLzw(Rows(0, 2)), TiffLzw(Rows(2, 2)), TiffLzw(Rows(4, 1))}},
        {"LZW in one long strip", 5, {TiffLzw(Rows(0, 5))}},
    };
    for (const Case &C : Cases) {
        std::vector<TTiffEntry> Entries = Base;
        Entries.push_back({259, 3, {C.Compression}});
        // With one strip for the picture, rows per strip has to become 5, or the strip would be
        // taken to hold only two rows.
        if (C.Strips.size() == 1)
            Entries.back() = {259, 3, {C.Compression}}, Entries[4] = {278, 3, {5}};
        for (const bool Big : {false, true}) {
            TPreviewBitmap B;
            ReadTiff(TiffFile(Big, Entries, C.Strips), B);
            ASSERT_EQ(B.Height, 5) << C.What;
            EXPECT_EQ(B.Pixels, Pixels) << C.What << (Big ? " MM" : " II");
        }
    }
}

TEST(TiffLoader, LargeImagesAndSparseStripsReadWhatTheyHold)
{
    // 2400 x 40 RGB in one LZW strip: codes pass 16 bits of offset and long counts.
    TBytes Pixels(7200 * 40);
    for (std::size_t I = 0; I < Pixels.size(); ++I)
        Pixels[I] = std::uint8_t(I * 7 / 5);
    // Each byte costs at least 9 bits here, so the 288,000 bytes grow instead of shrinking. That
    // puts the directory, which follows the data, beyond what a 16-bit offset can reach; the
    // assertion below keeps this true if the picture is changed.
    const TBytes Lzw = TiffLzw(Pixels);
    ASSERT_GT(Lzw.size(), 70000u);
    TPreviewBitmap B;
    ReadTiff(TiffFile(false,
                      {{256, 4, {2400}},
                       {257, 4, {40}},
                       {258, 3, {8, 8, 8}},
                       {259, 3, {5}},
                       {262, 3, {2}},
                       {277, 3, {3}}},
                      {Lzw}),
             B);
    ASSERT_EQ(B.Pixels.size(), Pixels.size());
    // The last byte of the last row, at the widest row the reader accepts: 2400 * 3 = 7200 bytes.
    EXPECT_EQ(B.Row(39)[3 * 2399 + 2], Pixels[Pixels.size() - 3]); // red, now last of blue, green, red
    // A strip table shorter than the picture: the rows not reached stay 0 and the picture keeps its size.
    ReadTiff(TiffFile(false, {{256, 3, {2}}, {257, 3, {4}}, {258, 3, {8}}, {262, 3, {1}}, {278, 3, {1}}},
                      {{7, 8}}),
             B);
    EXPECT_EQ(B.Pixels, (TBytes{7, 8, 0, 0, 0, 0, 0, 0}));
    // Without RowsPerStrip one strip holds every row; strip offsets stored as SHORTs read as such.
    ReadTiff(
        TiffFile(true, {{256, 3, {2}}, {257, 3, {3}}, {258, 3, {8}}, {262, 3, {1}}}, {{1, 2, 3, 4, 5, 6}}),
        B);
    EXPECT_EQ(B.Pixels, (TBytes{1, 2, 3, 4, 5, 6}));
    // The strip data starts right after the 8-byte header, so the two-byte strips lie at 8 and 10.
    // Read as LONGs, the two SHORTs would merge into one wrong offset.
    ReadTiff(
        TiffFile(
            false,
            {{256, 3, {2}}, {257, 3, {2}}, {258, 3, {8}}, {262, 3, {1}}, {273, 3, {8, 10}}, {278, 3, {1}}},
            {{1, 2}, {3, 4}}),
        B);
    EXPECT_EQ(B.Pixels, (TBytes{1, 2, 3, 4}));
}

TEST(TiffLoader, NumberedErrors)
{
    const std::vector<TTiffEntry> Grey = {{256, 3, {4}}, {257, 3, {2}}, {258, 3, {8}}, {262, 3, {1}}};
    // Builds the plain 4 x 2 grey file with some entries changed. A tag already in Grey is
    // replaced, not added twice, so each case differs from a file that loads only in the entries
    // it names.
    const auto With = [&](std::vector<TTiffEntry> Extra) {
        std::vector<TTiffEntry> E = Grey;
        for (TTiffEntry &X : Extra) {
            const auto Same =
                std::find_if(E.begin(), E.end(), [&](const TTiffEntry &Y) { return Y.Tag == X.Tag; });
            if (Same != E.end())
                *Same = X;
            else
                E.push_back(X);
        }
        return TiffFile(false, E, {TBytes(8, 1)});
    };
    TBytes Cut = With({});
    // What remains is the header and four of the eight data bytes; the directory would have begun
    // at 16.
    Cut.resize(12);
    TBytes FarIfd = With({});
    // Offset 4 of the header points to the directory. A value this close to 2^32 would wrap round
    // to a small number if a length were added to it in 32 bits, and a bounds check done that way
    // would pass.
    PutLE32(FarIfd, 4, 0xFFFFFFF0u);
    struct Case
    {
        const char *What;
        TBytes File;
        int Error;
    };
    // The two width cases pin the limit from both sides: 7201 bytes a row stops with 3, while 7200
    // passes that check and fails later with 6, since the file holds only 8 bytes. At 40000 rows
    // the same width needs 288,000,000 bytes and gives 3 again. In the last case the first nine
    // bits make code 511, which no table entry can back yet.
    const Case Cases[] = {
        {"plain 8-bit grey", With({}), 0},
        {"neither II nor MM", TBytes{'X', 'X', 42, 0, 8, 0, 0, 0}, 2},
        {"compression 7", With({{259, 3, {7}}}), 5},
        {"no strip offsets", TiffFile(false, Grey, {TBytes(8, 1)}, true), 4},
        {"width 0", With({{256, 3, {0}}}), 4},
        {"7201 bytes a row", With({{256, 4, {7201}}}), 3},
        {"7200 bytes a row, taller than the data", With({{256, 4, {7200}}}), 6},
        {"rows past the preview memory", With({{256, 4, {7200}}, {257, 4, {40000}}}), 3},
        {"16 bits a sample", With({{258, 3, {16}}}), 9},
        {"RGBA", With({{258, 3, {8, 8, 8, 8}}, {277, 3, {4}}, {262, 3, {2}}}), 9},
        {"predictor 2 on 4-bit samples", With({{258, 3, {4}}, {317, 3, {2}}}), 5},
        {"separate colour planes", With({{258, 3, {8, 8, 8}}, {277, 3, {3}}, {262, 3, {2}}, {284, 3, {2}}}),
         5},
        {"tiles", With({{322, 3, {16}}, {323, 3, {16}}}), 5},
        {"bits in reversed order", With({{266, 3, {2}}}), 5},
        {"YCbCr", With({{258, 3, {8, 8, 8}}, {277, 3, {3}}, {262, 3, {6}}}), 5},
        {"directory cut short", Cut, 6},
        {"directory past the end", FarIfd, 6},
        {"colour map too short", With({{262, 3, {3}}, {320, 3, {1, 2, 3}}}), 4},
        {"LZW starting with a string code",
         TiffFile(false, {{256, 3, {4}}, {257, 3, {2}}, {258, 3, {8}}, {259, 3, {5}}, {262, 3, {1}}},
                  {{0xFF, 0xFF, 0xFF}}),
         8},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(ErrorOf(DecodeTiff, C.File), C.Error) << C.What;
}

TEST(TiffLoader, ManyStripsOverTheSameEmptyDataEndInsteadOfHanging)
{
    TBytes Clears; // Clear codes, then End: every strip reads them all and makes no row
    // Eight 9-bit Clear codes fill exactly nine bytes, so the group can be repeated without
    // breaking the bit alignment.
    for (int I = 0; I < 2000; ++I)
        Clears.insert(Clears.end(), {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00});
    Clears.insert(Clears.end(), {0x80, 0x80});
    // Each of the 60000 strips points at offset 8, the same 18,002 bytes. Reading them for each
    // strip would come to more than a billion bytes from a small file, so the reader has to give
    // up with an error.
    std::vector<std::uint32_t> Offsets(60000, 8);
    const TBytes F = TiffFile(
        false, {{256, 3, {4}}, {257, 3, {2}}, {258, 3, {8}}, {259, 3, {5}}, {262, 3, {1}}, {273, 4, Offsets}},
        {Clears});
    EXPECT_EQ(ErrorOf(DecodeTiff, F), 4);

    // PackBits no-op headers then one whole row: each strip reads through all of them for its row.
    TBytes NoOps(20000, 128);
    NoOps.insert(NoOps.end(), {3, 1, 2, 3, 4});
    const TBytes G = TiffFile(false,
                              {{256, 3, {4}}, {257, 3, {60000}}, {258, 3, {8}}, {259, 3, {32773}},
                               {262, 3, {1}}, {273, 4, Offsets}, {278, 3, {1}}},
                              {NoOps});
    EXPECT_EQ(ErrorOf(DecodeTiff, G), 4);
}

TEST(TiffLoader, LoadFromStreamLetsItsErrorsPassAndLeavesNothing)
{
    TTifmap Map;
    TMemoryStream Good(
        TiffFile(false, {{256, 3, {2}}, {257, 3, {1}}, {258, 3, {8}}, {262, 3, {1}}}, {{1, 2}}));
    Map.LoadFromStream(Good);
    EXPECT_FALSE(Map.Bitmap().Empty());
    // The header stops before the directory offset, so the failure comes after the byte order and
    // the 42 have been accepted.
    TMemoryStream Bad(TBytes{'I', 'I', 42, 0});
    try {
        // Unlike the PCX, GIF and drawing maps, this one passes its exception to the caller, who
        // must be ready to catch it. The bitmap is still emptied first, as the last check shows.
        Map.LoadFromStream(Bad);
        ADD_FAILURE() << "no exception";
    } catch (const ETifException &E) {
        EXPECT_EQ(E.Number(), 6);
        EXPECT_STREQ(E.what(), "Unexpected EOF");
    }
    EXPECT_TRUE(Map.Bitmap().Empty());
}

TEST(GifLoader, ImagesInOrderAndInterlaced)
{
    // 2 x 10, pixel (x, y) = y % 4 so that interlaced passes show in the rows.
    TBytes Pixels, Interlaced;
    for (int Y = 0; Y < 10; ++Y)
        Pixels.insert(Pixels.end(), {std::uint8_t(Y % 4), std::uint8_t(3 - Y % 4)});
    // The order in which an interlaced GIF of ten rows stores them: each eighth row from 0, each
    // eighth from 4, each fourth from 2, then the odd rows. Decoding must put them back in order,
    // so both files give the same Pixels.
    for (const int Y : {0, 8, 4, 2, 6, 1, 3, 5, 7, 9})
        Interlaced.insert(Interlaced.end(), Pixels.begin() + 2 * Y, Pixels.begin() + 2 * Y + 2);
    TPreviewBitmap B;
    ReadGif(GifFile(2, 10, Pixels), B);
    EXPECT_EQ(B.Pixels, Pixels);
    // The palette is filled up to 256 entries although the file has four, so any 8-bit index is in
    // range.
    ASSERT_EQ(B.Palette.size(), 256u);
    EXPECT_EQ(ColorAt(B, 1, 0), 0x786E03u); // global entry 3
    EXPECT_EQ(B.Palette[4], 0u);            // past the table: black
    ReadGif(GifFile(2, 10, Interlaced, 4, true), B);
    EXPECT_EQ(B.Pixels, Pixels);
    // A local table wins; extensions of every kind before the image are passed over.
    const TBytes Extensions = {0x21, 0xF9, 4,  1,   0,   0,   0,    0, // graphic control
                               0x21, 0x01, 12, 0,   0,   0,   0,    0,    0,   0,   0,   0,   0,
                               0,    0,    2,  'h', 'i', 0, // plain text
                               0x21, 0xFF, 11, 'N', 'E', 'T', 'S',  'C',  'A', 'P', 'E', '2', '.',
                               '0',  3,    1,  0,   0,   0,   0x21, 0xFE, 3,   'a', 'b', 'c', 0}; // comment
    // The local table has a different entry 3 from the global one, which is how the colour check
    // tells them apart.
    ReadGif(GifFile(2, 10, Pixels, 4, false, 4, Extensions), B);
    EXPECT_EQ(B.Pixels, Pixels);
    EXPECT_EQ(ColorAt(B, 1, 0), 0x7F6E0Au); // local entry 3
}

TEST(GifLoader, RowsNeverDecodedStayZero)
{
    const TBytes Pixels(2 * 10, 3);
    // Seven pixels at two to a row fill rows 0 to 2 and the first pixel of row 3. Data that ends
    // early is not an error here, unlike a PCX file with rows cut short.
    TBytes Short = GifFile(2, 10, TBytes(Pixels.begin(), Pixels.begin() + 7));
    TPreviewBitmap B;
    ReadGif(Short, B);
    ASSERT_EQ(B.Height, 10);
    EXPECT_EQ(B.Row(3)[0], 3);
    EXPECT_EQ(B.Row(3)[1], 0);
    EXPECT_EQ(B.Row(9)[0], 0);
}

TEST(GifLoader, NumberedErrors)
{
    const TBytes Pixels(4, 1);
    TBytes CodeSize = GifFile(2, 2, Pixels);
    // Index of the minimum code size byte, found by counting back from the end. It also fits
    // BadCode below, because the header and the table before that byte have the same length
    // whatever the pixels are.
    const std::size_t LzwAt = CodeSize.size() - GifLzw(Pixels).size() - 1;
    CodeSize[LzwAt] = 1;
    TBytes CodeSize10 = CodeSize;
    CodeSize10[LzwAt] = 10;
    TBytes NoEnd = GifFile(2, 2, Pixels);
    NoEnd.resize(LzwAt + 3); // code size, a block length and one byte
    TBytes EmptyData = GifFile(2, 2, Pixels);
    EmptyData.resize(LzwAt + 1);
    // A block length of 0 ends the data, so the decoder meets the terminator before its first
    // code.
    EmptyData.push_back(0);
    TBytes BadCode = GifFile(2, 2, {});
    BadCode.resize(LzwAt + 1);
    // GIF codes are packed from the low bit up. Read as one little-endian number, the four bytes
    // give the 9-bit codes 256, 0 and 300, when 258 is the first free code.
    BadCode.insert(BadCode.end(), {4, 0x00, 0x01, 0xB0, 0x04, 0}); // Clear, 0, then 300 past the table
    struct Case
    {
        const char *What;
        TBytes File;
        int Error;
    };
    // A local table does not make up for a missing global one: that file gives 3. In the last case
    // the flag byte 0x81 announces a global table of four entries, 12 bytes, and the file ends
    // after two of them.
    const Case Cases[] = {
        {"a plain image", GifFile(2, 2, Pixels), 0},
        {"not GIF", TBytes{'G', 'I', 'X', '8', '9', 'a'}, 2},
        {"87a without a global table, with a local one", GifFile(2, 2, Pixels, 0, false, 4), 3},
        {"zero width", GifFile(0, 2, {}), 4},
        {"zero height", GifFile(2, 0, {}), 4},
        {"2049 wide", GifFile(2049, 1, TBytes(2049, 1)), 9},
        {"2048 wide", GifFile(2048, 1, TBytes(2048, 1)), 0},
        {"code size 1", CodeSize, 7},
        {"code size 10", CodeSize10, 7},
        {"data ending inside a block", NoEnd, 6},
        {"an empty block where data is needed", EmptyData, 5},
        {"a code past the next free one", BadCode, 8},
        {"cut in the colour table", TBytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x81, 0, 0, 1, 2}, 6},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(ErrorOf(DecodeGif, C.File), C.Error) << C.What;
    TGifmap Map;
    TMemoryStream Stream(BadCode);
    // As with PCX, the error is swallowed here and shows only as an empty bitmap.
    Map.LoadFromStream(Stream);
    EXPECT_TRUE(Map.Bitmap().Empty());
}

TEST(CdrLoader, PreviewsOfEveryDepthAndCompressionReadThroughTheDIBReader)
{
    TBytes Palette2 = {0, 0, 0, 0, 255, 255, 255, 0};
    TBytes Palette16(64, 0), Palette256(1024, 0);
    // Colour table entries are four bytes in the order blue, green, red, unused, so + 2 is red and
    // + 1 is green.
    Palette16[4 * 5 + 2] = 200;  // entry 5: red 200
    Palette256[4 * 9 + 1] = 100; // entry 9: green 100
    const auto Cat = [](std::initializer_list<TBytes> Parts) {
        TBytes Out;
        for (const TBytes &P : Parts)
            Out.insert(Out.end(), P.begin(), P.end());
        return Out;
    };
    struct Case
    {
        const char *What;
        TBytes File;
        int BitCount;
        unsigned TopLeft, BottomRight;
    };
    // The first row of bytes is the bottom of the picture. In the 1-bit case 0x20 sets pixel 2 of
    // the bottom row and 0x80 sets pixel 0 of the top row, the two corners checked. The run-length
    // data reads: two pixels of 9, end of line, two pixels of 9, end of picture. Bit-field files
    // carry three masks before the pixels, and 32-bit pictures come out as 24-bit ones.
    const Case Cases[] = {
        // Rows bottom-up, each padded to four bytes.
        {"1 bit", CdrFile(3, 2, 1, 0, Cat({Palette2, {0x20, 0, 0, 0, 0x80, 0, 0, 0}})), 1, 0xFFFFFF,
         0xFFFFFF},
        {"4 bits", CdrFile(3, 2, 4, 0, Cat({Palette16, {0x00, 0x50, 0, 0, 0x50, 0x00, 0, 0}})), 4, 0xC80000,
         0xC80000},
        {"8 bits, run-length coded", CdrFile(2, 2, 8, 1, Cat({Palette256, {2, 9, 0, 0, 2, 9, 0, 1}}), 8), 8,
         0x006400, 0x006400},
        {"32 bits, bit fields",
         CdrFile(1, 1, 32, 3, {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 1, 2, 3, 0}), 24, 0x030201,
         0x030201},
        {"24 bits", CdrFile(2, 1, 24, 0, {1, 2, 3, 4, 5, 6, 0, 0}), 24, 0x030201, 0x060504},
        {"32 bits", CdrFile(1, 1, 32, 0, {1, 2, 3, 0}), 24, 0x030201, 0x030201},
    };
    for (const Case &C : Cases) {
        TPreviewBitmap B;
        DecodeCdr(C.File, B);
        ASSERT_EQ(B.BitCount, C.BitCount) << C.What;
        EXPECT_EQ(ColorAt(B, 0, 0), C.TopLeft) << C.What;
        EXPECT_EQ(ColorAt(B, B.Width - 1, B.Height - 1), C.BottomRight) << C.What;
    }
}

TEST(CdrLoader, OversizedAndDamagedPreviewsGiveNoPicture)
{
    struct Case
    {
        const char *What;
        TBytes File;
        bool Loads;
    };
    // The limit covers colour table and padded rows together. At 8 bits, 1024 + 4 * 4745 = 20,004
    // fits and one more row makes 20,008. A 1-bit row of one pixel still takes four bytes, so 5000
    // rows and the 8-byte table also come to 20,008. The sizes near 2^31 would overflow a 32-bit
    // product and could then look small. The 60-byte file is short of the 20 + 14 + 40 bytes of
    // headers.
    const Case Cases[] = {
        {"8 bits, 1024 + 18980 bytes: just fits", CdrFile(4, 4745, 8, 0, TBytes(1024, 0)), true},
        {"8 bits, one row more than 20,004 bytes", CdrFile(4, 4746, 8, 0, {}), false},
        {"1 bit, rows padded past the limit", CdrFile(1, 5000, 1, 0, {}), false},
        {"24 bits, width near 2^31", CdrFile(0x7FFFFFFF, 1, 24, 0, {}), false},
        {"height near 2^31", CdrFile(1, 0x7FFFFFFF, 24, 0, {}), false},
        {"negative height", CdrFile(2, -2, 24, 0, TBytes(16, 1)), false},
        {"zero width", CdrFile(0, 2, 24, 0, TBytes(16, 1)), false},
        {"run-length data without a size", CdrFile(2, 2, 8, 1, TBytes(1024, 0)), false},
        {"JPEG inside", CdrFile(2, 2, 24, 4, TBytes(16, 0), 16), false},
        {"file shorter than the headers", TBytes(60, 0), false},
    };
    for (const Case &C : Cases) {
        TCdrMap Map;
        TMemoryStream Stream(C.File);
        Map.LoadFromStream(Stream);
        // Only the presence of a picture is compared, because this map's LoadFromStream reports no
        // error number.
        EXPECT_EQ(!Map.Bitmap().Empty(), C.Loads) << C.What;
    }
}

TEST(PreviewLoaders, AFailedLoadEmptiesAPictureLoadedBefore)
{
    // The same map must take both loads: the point is that the second failure clears what the
    // first load left, so a caller never shows the previous file's picture for a file that could
    // not be read.
    TPcxmap Map;
    TMemoryStream Good(PcxFile(5, 1, 1, 8, 1, 1, {0x55}));
    Map.LoadFromStream(Good);
    ASSERT_FALSE(Map.Bitmap().Empty());
    // Ten bytes are too few for a PCX header, so the load fails before any row is read.
    TMemoryStream Bad(TBytes(10, 0));
    Map.LoadFromStream(Bad);
    EXPECT_TRUE(Map.Bitmap().Empty());
}
