// The TIFF reader on files written here byte by byte, and the writer through round trips.

#include "imagelib/formats/TIFF.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Prompter.h"
#include "imagelib/core/Stream.h"

#include "FormatTesting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

// Tests the TIFF reader on files assembled tag by tag, and the writer by reading its files back
// and by looking into its first directory. For the reader, ImageTags makes a tag list, SimpleTiff
// or TiffFile lays out the bytes, and ReadTiff or ReadError loads them. For the writer, Fill makes
// a picture, Write encodes it, and Entries and ReadUnsigned parse the result without the reader's
// help. Options such as TIFFWriteCompression and TIFFReadAllImages are globals, so the tests run
// on a fixture that resets them before and after each test.
enum : std::uint16_t { BYTE = 1, SHORT = 3, LONG = 4, RATIONAL = 5 };

// One directory entry before it is laid out. A RATIONAL takes two numbers a value, numerator and
// denominator, and Type 0 marks a tag that ImageTags must leave out.
struct TiffTag
{
    std::uint16_t Tag;
    std::uint16_t Type;
    std::vector<std::uint32_t> Values;
};

// Builds a TIFF file: header, then the strips, then one directory per page with the values that do
// not fit an entry after it. A StripOffsets tag with no values gets the offsets of the page's strips.
class TiffFile
{
public:
    explicit TiffFile(bool Motorola = false) : Big(Motorola) {}

    struct Page
    {
        std::vector<TiffTag> Tags;
        // Strip bytes go into the file as they are, so a compressed picture needs strips already
        // packed.
        std::vector<Bytes> Strips;
    };
    std::vector<Page> Pages;
    bool Big;

    // The reference points into Pages and may not be used after the next AddPage, which can move
    // the vector's elements.
    Page &AddPage(std::vector<TiffTag> Tags, std::vector<Bytes> Strips)
    {
        Pages.push_back({std::move(Tags), std::move(Strips)});
        return Pages.back();
    }

    // Lays the file out in one pass and goes back to fill in offsets once they are known. For each
    // page come the strips, the directory, then the values too long for their entries; with one
    // strip of one byte, the strip stands at 8, a padding byte at 9 and the directory at 10. Tests
    // that patch bytes afterwards rely on this layout.
    Bytes Build() const
    {
        Bytes Out = {std::uint8_t(Big ? 'M' : 'I'), std::uint8_t(Big ? 'M' : 'I')};
        Put(Out, 42, 2);
        Put(Out, 0, 4);
        // Where the offset of the next directory has to go: first the header field at 4, later the
        // last field of the directory before.
        std::size_t Link = 4;
        for (const Page &P : Pages) {
            std::vector<std::uint32_t> Offsets;
            for (const Bytes &S : P.Strips) {
                Offsets.push_back(std::uint32_t(Out.size()));
                Out.insert(Out.end(), S.begin(), S.end());
            }
            // TIFF wants a directory to begin on an even offset.
            if (Out.size() & 1)
                Out.push_back(0);
            PutAt(Out, Link, std::uint32_t(Out.size()), 4);
            const std::size_t Dir = Out.size();
            Put(Out, std::uint32_t(P.Tags.size()), 2);
            std::vector<std::pair<std::size_t, Bytes>> Deferred;
            for (TiffTag T : P.Tags) {
                if (T.Tag == 273 && T.Values.empty())
                    T.Values = Offsets;
                const int Size = T.Type == BYTE ? 1 : T.Type == SHORT ? 2 : T.Type == RATIONAL ? 8 : 4;
                Put(Out, T.Tag, 2);
                Put(Out, T.Type, 2);
                Put(Out, std::uint32_t(T.Type == RATIONAL ? T.Values.size() / 2 : T.Values.size()), 4);
                Bytes Value;
                // The two halves of a RATIONAL are each a four-byte number in the file's byte
                // order, so they are put separately and not as one number of eight bytes.
                for (const std::uint32_t V : T.Values)
                    Put(Value, V, T.Type == RATIONAL ? 4 : Size);
                // Up to four bytes stand in the entry itself, from its first byte on and padded
                // behind. The SHORT 8 gives 08 00 00 00 in Intel order and 00 08 00 00 in Motorola
                // order.
                if (Value.size() <= 4) {
                    Value.resize(4, 0);
                    Out.insert(Out.end(), Value.begin(), Value.end());
                } else {
                    // A longer value leaves a zero here, replaced by its offset once the directory
                    // is complete, because entries must follow one another without a gap.
                    Deferred.emplace_back(Out.size(), Value);
                    Put(Out, 0, 4);
                }
            }
            // This zero ends the chain unless another page overwrites it.
            Link = Out.size();
            Put(Out, 0, 4);
            (void)Dir;
            for (auto &[At, Value] : Deferred) {
                PutAt(Out, At, std::uint32_t(Out.size()), 4);
                Out.insert(Out.end(), Value.begin(), Value.end());
            }
        }
        return Out;
    }

    void Put(Bytes &Out, std::uint32_t V, int Size) const
    {
        Out.resize(Out.size() + std::size_t(Size));
        PutAt(Out, Out.size() - std::size_t(Size), V, Size);
    }
    // Overwrites bytes that must already exist. The tag 273, 0x0111, becomes 11 01 in Intel order
    // and 01 11 in Motorola order. Size may not exceed 4, the width of V.
    void PutAt(Bytes &Out, std::size_t At, std::uint32_t V, int Size) const
    {
        for (int i = 0; i < Size; ++i)
            Out[At + std::size_t(i)] = std::uint8_t(Big ? V >> (8 * (Size - 1 - i)) : V >> (8 * i));
    }
};

// The tags of a plain strip image; Extra tags replace or add to them.
std::vector<TiffTag> ImageTags(std::uint32_t Width, std::uint32_t Height, std::vector<std::uint32_t> Bits,
                               std::uint32_t Photometric, std::uint32_t Compression = 1,
                               std::vector<TiffTag> Extra = {})
{
    // The map keeps the tags in ascending order, which TIFF asks of a directory, and lets an Extra
    // tag take the place of a default with the same number.
    std::map<std::uint16_t, TiffTag> Tags;
    Tags[256] = {256, LONG, {Width}};
    Tags[257] = {257, LONG, {Height}};
    Tags[258] = {258, SHORT, Bits};
    Tags[259] = {259, SHORT, {Compression}};
    Tags[262] = {262, SHORT, {Photometric}};
    Tags[273] = {273, LONG, {}};
    // Bits has one value per sample, so {8, 8, 8} gives SamplesPerPixel 3. A test of a mismatch
    // overrides this tag through Extra.
    Tags[277] = {277, SHORT, {std::uint32_t(Bits.size())}};
    Tags[278] = {278, LONG, {Height}};
    for (const TiffTag &T : Extra)
        Tags[T.Tag] = T;
    std::vector<TiffTag> Out;
    for (auto &[Tag, T] : Tags)
        if (!(T.Type == 0))
            Out.push_back(T);
    return Out;
}

// Passed in Extra, it replaces the default tag and is then dropped for its Type 0, which is no
// TIFF field type.
constexpr TiffTag Without(std::uint16_t Tag)
{
    return {Tag, 0, {}};
}

Bytes SimpleTiff(std::vector<TiffTag> Tags, std::vector<Bytes> Strips, bool Motorola = false)
{
    TiffFile F(Motorola);
    F.AddPage(std::move(Tags), std::move(Strips));
    return F.Build();
}

// A PackBits picture whose one strip is the end of the file.
Bytes PackBitsAtEnd(std::uint32_t Width, std::uint32_t Height, const Bytes &Strip)
{
    // Runs twice: the first build, with offset 0, is only measured. A single LONG stands in its
    // entry whatever its value, so the second build has the same size, and the strip appended
    // after it starts exactly at the offset written. With an empty Strip the offset points at the
    // end of the file.
    const auto Build = [&](std::uint32_t Offset) {
        return SimpleTiff(ImageTags(Width, Height, {8}, 1, 32773, {{273, LONG, {Offset}}}), {});
    };
    Bytes Data = Build(std::uint32_t(Build(0).size()));
    Data.insert(Data.end(), Strip.begin(), Strip.end());
    return Data;
}

void ReadTiff(const Bytes &Data, TPixelGraphic &Graphic, int Index = 0)
{
    TMemoryStream S(Data);
    TTIFFileFormatReader().ReadImage(S, Graphic, Index);
}

// Gives the error text of a load, or (loaded) when nothing was raised. Only the reader's own
// exception class is caught; another type escapes and fails the test. With the default action
// pgwaRaise a warning counts as an error too.
std::string ReadError(const Bytes &Data, TPGWarningAction Action = pgwaRaise, int Index = 0)
{
    TPixelGraphic G;
    G.SetReadWarningAction(Action);
    try {
        ReadTiff(Data, G, Index);
    } catch (const EPGTIFFileFormatReader &E) {
        return E.what();
    }
    return "(loaded)";
}

// The picture as a string of pixel values (palette indices or TColor) for readable failures.
std::vector<int> Pixels(const TPixelGraphic &G)
{
    std::vector<int> Out;
    for (int y = 0; y < G.GetHeight(); ++y)
        for (int x = 0; x < G.GetWidth(); ++x)
            Out.push_back(G.GetBitCount() == pgbc24 ? int(G.GetPixelColor(x, y)) : G.GetPixel(x, y));
    return Out;
}

// Resets before each test to start from the defaults, and after it so that changed settings do not
// reach other tests in the same program.
class TIFFTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetLibSettings(); }
    void TearDown() override { ResetLibSettings(); }
};

struct DecodeCase
{
    const char *Name;
    bool Motorola;
    std::vector<TiffTag> Tags;
    std::vector<Bytes> Strips;
    // Depth of the loaded picture, which can differ from the file's: four samples of 8 bits load
    // as 24 bits.
    TPGBitCount Depth;
    std::vector<int> Expected; // indices, or TColor for 24 bit
};

// PackBits headers 0x00 to 0x7F copy the next header + 1 bytes, 0x81 to 0xFF repeat one byte 257 -
// header times, and 0x80 does nothing. So 0x01 copies 5 and 6, and 0xFD repeats 9 four times. CMYK
// turns into RGB as 255 - ink - black, held at 0: inks 10, 20, 200 with black 100 give 145, 135
// and 0, since the last would be -45.
TEST_F(TIFFTest, DecodesEveryLayoutItReads)
{
    const TiffTag RedGreenMap{320, SHORT, {0xFF00, 0x0000, 0, 0, 0, 0, 0, 0, //
                                           0x0000, 0x8000, 0, 0, 0, 0, 0, 0, //
                                           0x1200, 0x0000, 0, 0, 0, 0, 0, 0}};
    // A ColorMap lists all reds, then all greens, then all blues: 3 * 256 values.
    std::vector<std::uint32_t> Map256(768, 0);
    Map256[7] = 0x10FF;       // red of index 7: high byte 0x10
    Map256[256 + 7] = 0x20FF; // green
    Map256[512 + 7] = 0x30FF; // blue
    // Bits are taken from the high end of a byte, so the tenth pixel of 0xA0, 0x40 is the second
    // bit of 0x40. WhiteIsZero files are inverted on loading: the nibbles 1, 15, 7 become 14, 0,
    // 8. The SHORT offsets 8 and 10 are where Build puts the two strips, and both fit in one
    // entry. Three rows at two per strip make two strips, the second one shorter.
    const DecodeCase Cases[] = {
        {"bilevel BlackIsZero: set bits are index 1",
         false,
         ImageTags(10, 1, {1}, 1),
         {{0xA0, 0x40}},
         pgbc1,
         {1, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
        {"bilevel WhiteIsZero: clear bits (white) are index 1",
         false,
         ImageTags(4, 1, {1}, 0),
         {{0xA0}},
         pgbc1,
         {0, 1, 0, 1}},
        {"4-bit BlackIsZero", false, ImageTags(3, 1, {4}, 1), {{0x1F, 0x70}}, pgbc4, {1, 15, 7}},
        {"4-bit WhiteIsZero is 15 - nibble",
         false,
         ImageTags(3, 1, {4}, 0),
         {{0x1F, 0x70}},
         pgbc4,
         {14, 0, 8}},
        {"4-bit palette", false, ImageTags(2, 1, {4}, 3, 1, {RedGreenMap}), {{0x10}}, pgbc4, {1, 0}},
        {"8-bit BlackIsZero", false, ImageTags(3, 1, {8}, 1), {{0, 128, 255}}, pgbc8, {0, 128, 255}},
        {"8-bit WhiteIsZero is 255 - byte",
         false,
         ImageTags(3, 1, {8}, 0),
         {{0, 128, 255}},
         pgbc8,
         {255, 127, 0}},
        {"8-bit palette", false, ImageTags(2, 1, {8}, 3, 1, {{320, SHORT, Map256}}), {{7, 0}}, pgbc8, {7, 0}},
        {"24-bit RGB",
         false,
         ImageTags(2, 1, {8, 8, 8}, 2),
         {{1, 2, 3, 4, 5, 6}},
         pgbc24,
         {int(RGB(1, 2, 3)), int(RGB(4, 5, 6))}},
        {"24-bit RGB, Motorola order",
         true,
         ImageTags(2, 1, {8, 8, 8}, 2),
         {{1, 2, 3, 4, 5, 6}},
         pgbc24,
         {int(RGB(1, 2, 3)), int(RGB(4, 5, 6))}},
        {"RGB with an extra sample drops it",
         false,
         ImageTags(2, 1, {8, 8, 8, 8}, 2),
         {{1, 2, 3, 99, 4, 5, 6, 99}},
         pgbc24,
         {int(RGB(1, 2, 3)), int(RGB(4, 5, 6))}},
        {"CMYK",
         false,
         ImageTags(3, 1, {8, 8, 8, 8}, 5),
         {{0, 0, 0, 0, 255, 0, 0, 0, 10, 20, 200, 100}},
         pgbc24,
         {int(RGB(255, 255, 255)), int(RGB(0, 255, 255)), int(RGB(145, 135, 0))}},
        {"PackBits literal, run and no-op packets",
         false,
         ImageTags(6, 1, {8}, 1, 32773),
         {{0x01, 5, 6, 0x80, 0xFD, 9}},
         pgbc8,
         {5, 6, 9, 9, 9, 9}},
        {"PackBits rows packed one by one, Motorola order",
         true,
         ImageTags(3, 2, {8}, 1, 32773),
         {{0xFE, 1, 0x02, 4, 5, 6}},
         pgbc8,
         {1, 1, 1, 4, 5, 6}},
        {"two strips whose SHORT offsets stand in the entry",
         false,
         ImageTags(2, 2, {8}, 1, 1, {{273, SHORT, {8, 10}}, {278, LONG, {1}}}),
         {{1, 2}, {3, 4}},
         pgbc8,
         {1, 2, 3, 4}},
        {"two strips, Motorola order",
         true,
         ImageTags(2, 3, {8}, 1, 1, {{278, SHORT, {2}}}),
         {{1, 2, 3, 4}, {5, 6}},
         pgbc8,
         {1, 2, 3, 4, 5, 6}},
        {"RowsPerStrip missing with one strip",
         false,
         ImageTags(1, 3, {8}, 1, 1, {Without(278)}),
         {{7, 8, 9}},
         pgbc8,
         {7, 8, 9}},
        {"RowsPerStrip 2^32-1 (the default) with one strip",
         false,
         ImageTags(1, 2, {8}, 1, 1, {{278, LONG, {0xFFFFFFFF}}}),
         {{7, 8}},
         pgbc8,
         {7, 8}},
        {"BYTE values for width and bits",
         false,
         ImageTags(2, 1, {8}, 1, 1, {{256, BYTE, {2}}, {258, BYTE, {8}}}),
         {{3, 4}},
         pgbc8,
         {3, 4}},
    };
    for (const DecodeCase &C : Cases) {
        SCOPED_TRACE(C.Name);
        TPixelGraphic G;
        ASSERT_NO_THROW(ReadTiff(SimpleTiff(C.Tags, C.Strips, C.Motorola), G));
        EXPECT_EQ(G.GetBitCount(), C.Depth);
        EXPECT_EQ(Pixels(G), C.Expected);
    }
}

TEST_F(TIFFTest, PalettesComeFromTheColorMapHighBytesOrTheGreyRamp)
{
    // For 16 colours, index 1 has its red at 1, its green at 17 and its blue at 33. Only the high
    // byte of each value counts: 0xAB12 gives 0xAB.
    std::vector<std::uint32_t> Map(48, 0);
    Map[1] = 0xAB12;
    Map[16 + 1] = 0xCD34;
    Map[32 + 1] = 0xEF56;
    TPixelGraphic G;
    ReadTiff(SimpleTiff(ImageTags(1, 1, {4}, 3, 1, {{320, SHORT, Map}}), {{0x10}}), G);
    EXPECT_EQ(G.GetPaletteCount(), 16);
    EXPECT_EQ(G.GetPaletteEntry(1), RGB(0xAB, 0xCD, 0xEF));

    // G is reused from here on, so each load also has to replace the palette the one before left.
    ReadTiff(SimpleTiff(ImageTags(1, 1, {8}, 1), {{0}}), G);
    EXPECT_EQ(G.GetPaletteIdent(), pGray256);
    ReadTiff(SimpleTiff(ImageTags(1, 1, {4}, 0), {{0}}), G);
    EXPECT_EQ(G.GetPaletteIdent(), pGray16);
    // At one bit a missing ColorMap is allowed; at eight bits the refusal test expects an error
    // for it.
    ReadTiff(SimpleTiff(ImageTags(1, 1, {1}, 3), {{0}}), G);
    EXPECT_EQ(G.GetPaletteIdent(), pBlackWhite) << "a 1-bit palette file without a colour map";

    // Two colours make six values: reds FF and 10, greens 80 and 20, blues 00 and 30. The pixel
    // byte 0x50 starts with the bits 0 1 0 1.
    ReadTiff(
        SimpleTiff(ImageTags(4, 1, {1}, 3, 1, {{320, SHORT, {0xFF00, 0x1000, 0x8000, 0x2000, 0, 0x30FF}}}),
                   {{0x50}}),
        G);
    EXPECT_EQ(Pixels(G), (std::vector<int>{0, 1, 0, 1}));
    ASSERT_EQ(G.GetPaletteCount(), 2) << "a 1-bit palette file shows its colour map";
    EXPECT_EQ(G.GetPaletteEntry(0), RGB(0xFF, 0x80, 0x00));
    EXPECT_EQ(G.GetPaletteEntry(1), RGB(0x10, 0x20, 0x30));
}

TEST_F(TIFFTest, ReadsAFileEmbeddedAtItsOwnStreamPosition)
{
    // Offsets inside a TIFF count from its own start, here stream position 5, so the strip at
    // offset 8 lies at 13 in the stream.
    Bytes Data(5, 0xEE);
    const Bytes Tiff = SimpleTiff(ImageTags(2, 1, {8}, 1), {{40, 50}});
    Data.insert(Data.end(), Tiff.begin(), Tiff.end());
    TMemoryStream S(Data);
    S.SetPosition(5);
    TPixelGraphic G;
    TTIFFileFormatReader().ReadImage(S, G, 0);
    EXPECT_EQ(Pixels(G), (std::vector<int>{40, 50}));
}

TEST_F(TIFFTest, RefusesBadFilesWithAClearMessage)
{
    Bytes BadMagic = SimpleTiff(ImageTags(1, 1, {8}, 1), {{0}});
    BadMagic[2] = 43;
    Bytes IFDPastEnd = SimpleTiff(ImageTags(1, 1, {8}, 1), {{0}});
    // The directory offset goes from 10 to 240, and the file is 112 bytes long.
    IFDPastEnd[4] = 0xF0;
    Bytes HugeEntryCount = SimpleTiff(ImageTags(1, 1, {8}, 1), {{0}});
    HugeEntryCount[10] = 0xFF; // IFD at 10: its count
    HugeEntryCount[11] = 0xFF;
    TiffTag LongOffsetsPastEnd{273, LONG, {8, 8, 8}};
    Bytes CountPastEnd =
        SimpleTiff(ImageTags(1, 3, {8}, 1, 1, {{278, LONG, {1}}, LongOffsetsPastEnd}), {{1, 2, 3}});
    // Make the StripOffsets array claim a million entries.
    for (std::size_t i = 8; i + 12 <= CountPastEnd.size(); ++i)
        if (CountPastEnd[i] == 0x11 && CountPastEnd[i + 1] == 0x01 && CountPastEnd[i + 2] == LONG) {
            // This is the third byte of a count stored low byte first, so 3 becomes 0x0F0003, or
            // 983043.
            CountPastEnd[i + 6] = 0x0F;
            break;
        }
    // Some cases sit near a limit. 0xFD would repeat a byte four times in a row of two. Five no-op
    // headers are too many for a row of four bytes, while eight in a row of 200 are not, so there
    // the end of the file is the error. Three rows at one per strip call for (3 + 1 - 1) / 1 = 3
    // strips, and two are given.
    const struct
    {
        const char *Name;
        Bytes Data;
        std::string Message;
    } Cases[] = {
        {"no header", Bytes{'I', 'I'}, "TIFF: Not a TIF file"},
        {"42 missing", BadMagic, "TIFF: Not a TIF file"},
        {"first directory past the end", IFDPastEnd, "TIFF: Unexpected end of file"},
        {"entry count past the end", HugeEntryCount, "TIFF: Unexpected end of file"},
        {"tag count past the end", CountPastEnd, "TIFF: StripOffsets invalid"},
        {"planar", SimpleTiff(ImageTags(1, 1, {8}, 1, 1, {{284, SHORT, {2}}}), {{0}}),
         "TIFF: PlanarConfiguration invalid"},
        {"two samples", SimpleTiff(ImageTags(1, 1, {8, 8}, 1), {{0, 0}}), "TIFF: Invalid SamplesPerPixel"},
        {"bits count differs from samples",
         SimpleTiff(ImageTags(1, 1, {8}, 2, 1, {{277, SHORT, {3}}}), {{0}}),
         "TIFF: Invalid count of SamplesPerPixel"},
        {"RGB with one sample", SimpleTiff(ImageTags(1, 1, {8}, 2), {{0}}), "TIFF: Invalid SamplesPerPixel"},
        {"16-bit grey", SimpleTiff(ImageTags(1, 1, {16}, 1), {{0, 0}}), "TIFF: Invalid SamplesPerPixel"},
        {"YCbCr", SimpleTiff(ImageTags(1, 1, {8, 8, 8}, 6), {{0, 0, 0}}), "TIFF: Invalid SamplesPerPixel"},
        {"width as RATIONAL", SimpleTiff(ImageTags(1, 1, {8}, 1, 1, {{256, RATIONAL, {1, 1}}}), {{0}}),
         "TIFF: Unsupported field Type: 5"},
        {"RowsPerStrip missing with two strips",
         SimpleTiff(ImageTags(1, 2, {8}, 1, 1, {Without(278)}), {{0}, {0}}), "TIFF: Invalid RowsPerStrip"},
        {"LZW", SimpleTiff(ImageTags(1, 1, {8}, 1, 5), {{0}}), "TIFF: Unsupported compression LZW"},
        {"CCITT", SimpleTiff(ImageTags(1, 1, {1}, 0, 2), {{0}}), "TIFF: Unsupported compression CCITT 1D"},
        {"Group 3", SimpleTiff(ImageTags(1, 1, {1}, 0, 3), {{0}}),
         "TIFF: Unsupported compression Group 3 Fax"},
        {"Group 4", SimpleTiff(ImageTags(1, 1, {1}, 0, 4), {{0}}),
         "TIFF: Unsupported compression Group 4 Fax"},
        {"JPEG", SimpleTiff(ImageTags(1, 1, {8}, 1, 6), {{0}}), "TIFF: Unsupported compression JPEG"},
        {"Deflate", SimpleTiff(ImageTags(1, 1, {8}, 1, 8), {{0}}), "TIFF: Unsupported compression 8"},
        {"compression missing", SimpleTiff(ImageTags(1, 1, {8}, 1, 1, {Without(259)}), {{0}}),
         "TIFF: Unsupported compression 0"},
        {"no strip offsets (tiles)", SimpleTiff(ImageTags(1, 1, {8}, 1, 1, {Without(273)}), {{0}}),
         "TIFF: StripOffsets invalid"},
        {"zero width", SimpleTiff(ImageTags(0, 1, {8}, 1), {{0}}), "TIFF: Width = 0 or Height = 0"},
        {"zero height", SimpleTiff(ImageTags(1, 0, {8}, 1), {{0}}), "TIFF: Width = 0 or Height = 0"},
        {"strip past the end", SimpleTiff(ImageTags(1, 1, {8}, 1, 1, {{273, LONG, {5000}}}), {{0}}),
         "TIFF: Unexpected end of file"},
        {"strip shorter than its rows", SimpleTiff(ImageTags(100, 100, {8}, 1), {{1, 2, 3}}),
         "TIFF: Unexpected end of file"},
        {"huge picture from a tiny file", SimpleTiff(ImageTags(40000, 40000, {8}, 1, 32773), {{0x80}}),
         "TIFF: Unexpected end of file"},
        {"PackBits run past the end of the row",
         SimpleTiff(ImageTags(2, 1, {8}, 1, 32773), {{0xFD, 1, 0, 0}}),
         "TIFF (PackBits): Invalid count of bytes in row 0"},
        {"PackBits literal past the end of row 1",
         SimpleTiff(ImageTags(2, 2, {8}, 1, 32773), {{0x01, 1, 2, 0x02, 1, 2, 3}}),
         "TIFF (PackBits): Invalid count of bytes in row 1"},
        {"PackBits data cut short", PackBitsAtEnd(200, 2, Bytes(8, 0x80)), "TIFF: Unexpected end of file"},
        {"PackBits row with more no-op headers than bytes",
         SimpleTiff(ImageTags(4, 1, {8}, 1, 32773), {{0x80, 0x80, 0x80, 0x80, 0x80, 0x03, 1, 2, 3, 4}}),
         "TIFF (PackBits): Invalid count of bytes in row 0"},
        {"palette without a colour map", SimpleTiff(ImageTags(1, 1, {8}, 3), {{0}}),
         "TIFF: ColorMap invalid"},
        {"strip count disagrees with RowsPerStrip",
         SimpleTiff(ImageTags(1, 3, {8}, 1, 1, {{278, LONG, {1}}}), {{0, 0}, {0}}),
         "TIFF: NumStripOffsets<>(ImageLength+RowsPerStrip-1) div RowsPerStrip"},
    };
    // The end of the file raises under pgwaRaise, which ReadError uses here;
    // ACutFileOfManyRowsLoadsQuickly loads such a file with pgwaIgnore.
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(ReadError(C.Data), C.Message);
    }
}

// Answers in place of a user: counts the questions, keeps the last texts and returns the prepared
// Answer, where true means to go on loading.
class RecordingPrompter : public TPGPrompter
{
public:
    bool Answer = true;
    int Calls = 0;
    std::string Caption, Text;
    bool Warn(const std::string &ACaption, const std::string &AText, TPromptButtons) override
    {
        ++Calls;
        Caption = ACaption;
        Text = AText;
        return Answer;
    }
};

TEST_F(TIFFTest, StripsSharingOneStoredRowLoad)
{
    // A blank page: 300 one-row strips of a 200-pixel bilevel picture all point at one stored row.
    const Bytes File = SimpleTiff(
        ImageTags(200, 300, {1}, 0, 1, {{278, LONG, {1}}, {273, LONG, std::vector<std::uint32_t>(300, 8)}}),
        {Bytes(25, 0)});
    // 300 strips of 25 bytes come to 7500 bytes, while the whole file has 1336. A reader that
    // compared the sum with the file size would refuse this file.
    TPixelGraphic G;
    ASSERT_EQ(ReadError(File), "(loaded)");
    ReadTiff(File, G);
    ASSERT_EQ(G.GetWidth(), 200);
    ASSERT_EQ(G.GetHeight(), 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(G.GetPixelColor(x, y), RGB(255, 255, 255)) << x << ", " << y;
}

TEST_F(TIFFTest, SingleStripWithWrongRowsPerStripFollowsTheWarningAction)
{
    // One strip holding three rows, but RowsPerStrip says 1.
    const Bytes Data = SimpleTiff(ImageTags(1, 3, {8}, 1, 1, {{278, LONG, {1}}}), {{4, 5, 6}});
    RecordingPrompter Prompter;
    // Registered by address and local to this test, so it has to be taken out again before the
    // test ends.
    SetPGPrompter(&Prompter);
    // Only the two box actions ask, so only they count a call; pgwaRaise fails without asking,
    // whatever Answer holds.
    const struct
    {
        TPGWarningAction Action;
        bool Answer;
        bool Loads;
        int Calls;
    } Cases[] = {
        {pgwaIgnore, true, true, 0},        {pgwaOKBox, true, true, 1},  {pgwaOKCancelBox, true, true, 1},
        {pgwaOKCancelBox, false, false, 1}, {pgwaRaise, true, false, 0},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(int(C.Action));
        Prompter.Calls = 0;
        Prompter.Answer = C.Answer;
        const std::string Result = ReadError(Data, C.Action);
        EXPECT_EQ(Result == "(loaded)", C.Loads) << Result;
        EXPECT_EQ(Prompter.Calls, C.Calls);
        if (C.Calls)
            EXPECT_EQ(Prompter.Caption, "TIFF-Warning");
    }
    // Reached even after a failed check, since the loop uses EXPECT; an ASSERT would return with
    // the pointer still set.
    SetPGPrompter(nullptr);
    // Ignoring the warning has to yield all three rows, not just the one RowsPerStrip promises.
    TPixelGraphic G;
    G.SetReadWarningAction(pgwaIgnore);
    ReadTiff(Data, G);
    EXPECT_EQ(Pixels(G), (std::vector<int>{4, 5, 6}));
}

// The pages are 1, 2 and 3 pixels wide and start with 10, 20 and 30, so a result tells which page
// was read.
Bytes ThreePages()
{
    TiffFile F;
    F.AddPage(ImageTags(1, 1, {8}, 1), {{10}});
    F.AddPage(ImageTags(2, 1, {8}, 1), {{20, 21}});
    F.AddPage(ImageTags(3, 1, {8}, 1), {{30, 31, 32}});
    return F.Build();
}

TEST_F(TIFFTest, DirectoryChainIsWalkedOnlyWhenAsked)
{
    const Bytes Data = ThreePages();
    TGraphicInfo Info;
    TMemoryStream S(Data);
    TTIFFileFormatReader Reader;
    Reader.GetInfo(S, 0, Info);
    // Without TIFFReadAllImages only the first directory counts, so index 1 is out of range
    // although the file has a second page.
    EXPECT_EQ(Info.ImageCount, 1);
    EXPECT_EQ(ReadError(Data), "(loaded)");
    EXPECT_EQ(ReadError(Data, pgwaRaise, 1), "TIFF: Index invalid");

    TIFFReadAllImages = true;
    // The reader takes the file to begin at the current position, so a stream read before must be
    // set back.
    S.SetPosition(0);
    Reader.GetInfo(S, 2, Info);
    EXPECT_EQ(Info.ImageCount, 3);
    EXPECT_EQ(Info.Width, 3);
    TPixelGraphic G;
    ReadTiff(Data, G, 2);
    EXPECT_EQ(Pixels(G), (std::vector<int>{30, 31, 32}));
    EXPECT_EQ(ReadError(Data, pgwaRaise, 3), "TIFF: Index invalid");
}

TEST_F(TIFFTest, BrokenOrEndlessChainsCountAsOneImage)
{
    TIFFReadAllImages = true;
    Bytes PastEnd = ThreePages();
    Bytes Looping = ThreePages();
    // The second directory's next-directory field: the last four bytes before the third page's data
    // are hard to find generically, so point the first directory's link at a bad place instead.
    const auto FirstLink = [](const Bytes &D) {
        // Two bytes of the offset are enough for a file this small in Intel order. The link stands
        // after the two-byte count and the 12-byte entries: with the directory at 10 and eight
        // entries, at 10 + 2 + 96 = 108.
        const std::uint32_t IFD = D[4] | D[5] << 8;
        return std::size_t(IFD + 2 + 12 * (D[IFD] | D[IFD + 1] << 8));
    };
    const std::size_t Link = FirstLink(PastEnd);
    PastEnd[Link] = 0xF0;
    PastEnd[Link + 1] = 0xFF;
    Looping[Link] = Looping[4]; // back to the first directory
    Looping[Link + 1] = Looping[5];
    Looping[Link + 2] = Looping[Link + 3] = 0;
    for (const Bytes *Data : {&PastEnd, &Looping}) {
        TMemoryStream S(*Data);
        TGraphicInfo Info;
        TTIFFileFormatReader().GetInfo(S, 0, Info);
        // A link that cannot be followed costs the later pages, not the first one.
        EXPECT_EQ(Info.ImageCount, 1);
        TPixelGraphic G;
        ReadTiff(*Data, G, 0);
        EXPECT_EQ(Pixels(G), (std::vector<int>{10}));
    }
    // A loop ends the walk at once, not only when the directory limit is reached.
    TIFFReadMaxImages = INT_MAX;
    TMemoryStream S(Looping);
    TGraphicInfo Info;
    TTIFFileFormatReader().GetInfo(S, 0, Info);
    EXPECT_EQ(Info.ImageCount, 1);
}

// Details joins the byte order, the compression and the colour model. An unsupported compression
// such as LZW is only a remark here, so a file that cannot be loaded can still be described.
// BitCount is the sum over the samples: four of 8 bits give 32, although CMYK loads as a 24-bit
// picture.
TEST_F(TIFFTest, GetInfoDescribesOrderCompressionAndColours)
{
    const struct
    {
        Bytes Data;
        std::string Details, Remarks, ColorText;
        int BitCount;
    } Cases[] = {
        {SimpleTiff(ImageTags(1, 1, {1}, 0), {{0}}), "I, Uncompr., WhiteIsZero", "", "2", 1},
        {SimpleTiff(ImageTags(1, 1, {4}, 1, 32773), {{0}}, true), "M, PackBits, BlackIsZero", "", "16", 4},
        {SimpleTiff(ImageTags(1, 1, {8}, 3, 5), {{0}}), "I, LZW, RGB Palette", "(Unsupported compression)",
         "256", 8},
        {SimpleTiff(ImageTags(1, 1, {8, 8, 8}, 2, 6), {{0}}), "I, JPEG, RGB", "(Unsupported compression)",
         "16.7 M", 24},
        {SimpleTiff(ImageTags(1, 1, {8, 8, 8, 8}, 5, 8), {{0}}), "I, , CMYK", "", "16.7 M", 32},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Details);
        TMemoryStream S(C.Data);
        TGraphicInfo Info;
        TTIFFileFormatReader().GetInfo(S, 0, Info);
        EXPECT_EQ(Info.Details, C.Details);
        EXPECT_EQ(Info.Remarks, C.Remarks);
        EXPECT_EQ(Info.ColorText, C.ColorText);
        EXPECT_EQ(Info.BitCount, C.BitCount);
        EXPECT_EQ(Info.Width, 1);
    }
    // The strip holds one byte where the pixel needs four, so GetInfo must not depend on the pixel
    // data.
    TMemoryStream S(SimpleTiff(ImageTags(1, 1, {8, 8, 8, 8}, 2), {{0}}));
    TGraphicInfo Info;
    EXPECT_NO_THROW(TTIFFileFormatReader().GetInfo(S, 0, Info));
}

// The number 42 has to stand in the byte order the first two letters announce: 2A 00 after II, 00
// 2A after MM.
TEST_F(TIFFTest, SignatureTakesBothByteOrdersOnly)
{
    TTIFFileFormatReader R;
    TFileHeader H{};
    const auto With = [&](std::initializer_list<std::uint8_t> B) {
        // H is shared by all trials, so the bytes of the one before are cleared first.
        H.fill(0);
        std::copy(B.begin(), B.end(), H.begin());
        return R.IsFormat(H);
    };
    EXPECT_TRUE(With({'I', 'I', 0x2A, 0}));
    EXPECT_TRUE(With({'M', 'M', 0, 0x2A}));
    EXPECT_FALSE(With({'I', 'I', 0, 0x2A}));
    EXPECT_FALSE(With({'M', 'I', 0x2A, 0}));
    EXPECT_FALSE(With({'I', 'I', 0x2B, 0}));
}

// --- writer ---------------------------------------------------------------------------------------

void Fill(TPixelGraphic &G, int Width, int Height, TPGBitCount Depth)
{
    // The palette is left to the caller, who sets it after this call.
    G.SetSize(Width, Height, Depth);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            // At x = 2, y = 1 this is 14 + 13 + 2 = 29: index 1 at one bit, 13 at four, 29 at
            // eight, and RGB(29, 226, 87) at 24.
            const int V = (x * 7 + y * 13 + (x * y) % 5) & 0xFF;
            if (Depth == pgbc24)
                G.SetPixelColor(x, y, RGB(V, 255 - V, (V * 3) & 0xFF));
            else
                G.SetPixel(x, y, Depth == pgbc1 ? V & 1 : Depth == pgbc4 ? V & 15 : V);
        }
}

Bytes Write(const TPixelGraphic &G)
{
    TMemoryStream S;
    TTIFFileFormatWriter().WriteImage(S, G);
    return S.Data();
}

// The first letter decides the byte order for every number, so D must be the file from its start,
// not a piece cut from it.
std::uint32_t ReadUnsigned(const Bytes &D, std::size_t At, int Size)
{
    const bool Big = D[0] == 'M';
    std::uint32_t V = 0;
    for (int i = 0; i < Size; ++i)
        V |= std::uint32_t(D[At + std::size_t(i)]) << (Big ? 8 * (Size - 1 - i) : 8 * i);
    return V;
}

// The value field of a tag in the first directory, and the directory's entry count.
std::map<int, std::pair<std::uint32_t, std::uint32_t>> Entries(const Bytes &D)
{
    std::map<int, std::pair<std::uint32_t, std::uint32_t>> Out;
    const std::uint32_t IFD = ReadUnsigned(D, 4, 4);
    const std::uint32_t Count = ReadUnsigned(D, IFD, 2);
    // No tag number is negative, so key -1 is free for the entry count, kept in first.
    Out[-1] = {Count, 0};
    for (std::uint32_t i = 0; i < Count; ++i) {
        const std::size_t E = IFD + 2 + 12 * i;
        const std::uint32_t Type = ReadUnsigned(D, E + 2, 2);
        const std::uint32_t N = ReadUnsigned(D, E + 4, 4);
        // A single SHORT uses only the first two bytes of the field; read as four in Motorola
        // order, 1 would come out as 65536. For values too long for the field, this is their
        // offset.
        const std::uint32_t Value =
            Type == 3 && N == 1 ? ReadUnsigned(D, E + 8, 2) : ReadUnsigned(D, E + 8, 4);
        Out[int(ReadUnsigned(D, E, 2))] = {N, Value};
    }
    return Out;
}

struct RoundTripCase
{
    const char *Name;
    TPGBitCount Depth;
    TPaletteIdent Ident; // pNone: a palette of its own
    bool WhiteIsZero;
    bool CMYK;
    // Expected in tag 262: 0 is WhiteIsZero, 1 BlackIsZero, 2 RGB, 3 palette and 5 CMYK.
    int Photometric;
};

TEST_F(TIFFTest, WriterRoundTripsEveryColourResolutionCompressionAndByteOrder)
{
    const RoundTripCase Cases[] = {
        {"black and white", pgbc1, pBlackWhite, false, false, 1},
        {"black and white, WhiteIsZero", pgbc1, pBlackWhite, true, false, 0},
        {"16 greys", pgbc4, pGray16, false, false, 1},
        {"16 greys, WhiteIsZero", pgbc4, pGray16, true, false, 0},
        {"16 system colours", pgbc4, pSys16, false, false, 3},
        {"16 colours", pgbc4, pNone, false, false, 3},
        {"256 greys", pgbc8, pGray256, false, false, 1},
        {"256 greys, WhiteIsZero", pgbc8, pGray256, true, false, 0},
        {"256 colours", pgbc8, pNone, false, false, 3},
        {"16.7 million colours RGB", pgbc24, pTrueColor, false, false, 2},
        {"16.7 million colours CMYK", pgbc24, pTrueColor, false, true, 5},
    };
    for (const RoundTripCase &C : Cases)
        for (const int Compression : {1, 32773})
            for (const bool Motorola : {false, true}) {
                SCOPED_TRACE(std::string(C.Name) + (Compression == 1 ? ", uncompressed" : ", PackBits") +
                             (Motorola ? ", MM" : ", II"));
                // All four settings are set in each round, because the round before left its own.
                TIFFWriteCompression = Compression;
                TIFFWriteMotorola = Motorola;
                TIFFWriteWhiteIsZero = C.WhiteIsZero;
                TIFFWriteCMYK = C.CMYK;
                TPixelGraphic G;
                // A width of 37 leaves the last byte of a row partly used both at one bit, 5 bytes
                // for 37 bits, and at four, 19 bytes for 37 nibbles.
                Fill(G, 37, 300, C.Depth); // 300 rows: several strips for the wider depths
                if (C.Depth != pgbc24) {
                    if (C.Ident == pNone) {
                        const int Count = C.Depth == pgbc4 ? 16 : 256;
                        G.SetPaletteCount(Count);
                        for (int i = 0; i < Count; ++i)
                            G.SetPaletteEntry(i, RGB(i * 3, 255 - i, i * 7));
                    } else {
                        G.SetPaletteIdent(C.Ident);
                    }
                }
                const Bytes Data = Write(G);
                ASSERT_EQ(Data[0], Motorola ? 'M' : 'I');
                auto E = Entries(Data);
                EXPECT_EQ(E[262].second, std::uint32_t(C.Photometric));
                EXPECT_EQ(E[259].second, std::uint32_t(Compression));

                TPixelGraphic Back;
                ReadTiff(Data, Back);
                ASSERT_EQ(Back.GetWidth(), 37);
                ASSERT_EQ(Back.GetHeight(), 300);
                ASSERT_EQ(Back.GetBitCount(), C.Depth);
                // Compared one by one and not as whole vectors, so a failure names the pixel
                // instead of printing 11100 numbers.
                const auto Want = Pixels(G), Got = Pixels(Back);
                for (std::size_t i = 0; i < Want.size(); ++i)
                    ASSERT_EQ(Got[i], Want[i]) << "pixel " << i % 37 << "," << i / 37;
                if (C.Depth != pgbc24)
                    EXPECT_EQ(Back.Palette(), G.Palette());
            }
}

TEST_F(TIFFTest, WriterDirectoryLayout)
{
    TPixelGraphic Grey, Pal, Wide;
    Fill(Grey, 4, 4, pgbc8);
    Grey.SetPaletteIdent(pGray256);
    Fill(Pal, 4, 4, pgbc8);
    Pal.SetPaletteCount(3); // the rest of the colour map is written as black
    Fill(Wide, 1000, 40, pgbc24);

    auto E = Entries(Write(Grey));
    EXPECT_EQ(E[-1].first, 13u);
    EXPECT_EQ(E.count(320), 0u);
    EXPECT_EQ(E[296].second, 2u); // inch by default
    const Bytes PalData = Write(Pal);
    E = Entries(PalData);
    EXPECT_EQ(E[-1].first, 14u);
    EXPECT_EQ(E[320].first, 768u);
    // Six bytes into the map stands the red of index 3, the first one past the three colours the
    // picture has.
    EXPECT_EQ(ReadUnsigned(PalData, E[320].second + 2 * 3, 2), 0u);

    // Rows of 3000 bytes go ten to a strip uncompressed and five to a strip with PackBits.
    EXPECT_EQ(Entries(Write(Wide))[278].second, 10u);
    TIFFWriteCompression = 32773;
    EXPECT_EQ(Entries(Write(Wide))[278].second, 5u);

    // The setting is not the number in the file: 2 is stored as 3, the TIFF code for centimetre.
    TIFFWriteResolutionUnit = 2;
    // Numerator and denominator, so the value is 72 / 2 = 36 per unit. As a RATIONAL does not fit
    // its entry, tag 282 holds the offset of the pair.
    TIFFWriteXResolution[0] = 72;
    TIFFWriteXResolution[1] = 2;
    const Bytes Res = Write(Grey);
    E = Entries(Res);
    EXPECT_EQ(E[296].second, 3u);
    EXPECT_EQ(ReadUnsigned(Res, E[282].second, 4), 72u);
    EXPECT_EQ(ReadUnsigned(Res, E[282].second + 4, 4), 2u);
    EXPECT_EQ(ReadUnsigned(Res, E[283].second, 4), 300u);
}

TEST_F(TIFFTest, PackBitsPackets)
{
    // A run header is 257 - count: 128 gives 0x81 and 72 gives 0xB9. A run of two between literals
    // is not worth a packet: split, 1 2 2 3 would take six bytes, as one literal it takes five. A
    // run stops at 128, so the 129th byte is left over as a literal of one.
    const struct
    {
        const char *Name;
        Bytes Row;
        Bytes Packed;
    } Cases[] = {
        {"200 equal bytes: runs of 128 and 72", Bytes(200, 9), {0x81, 9, 0xB9, 9}},
        {"literals", {1, 2, 3}, {0x02, 1, 2, 3}},
        {"a run of two between literals is literal", {1, 2, 2, 3}, {0x03, 1, 2, 2, 3}},
        {"a run of two before a literal is literal", {2, 2, 3}, {0x02, 2, 2, 3}},
        {"a run of two alone", {2, 2}, {0xFF, 2}},
        {"a run of three stays a run", {1, 2, 2, 2, 3}, {0x00, 1, 0xFE, 2, 0x00, 3}},
        {"129 equal bytes leave a single byte with header 0", Bytes(129, 4), {0x81, 4, 0x00, 4}},
    };
    TIFFWriteCompression = 32773;
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Name);
        TPixelGraphic G;
        G.SetSize(int(C.Row.size()), 1, pgbc8);
        G.SetPaletteIdent(pGray256);
        for (std::size_t x = 0; x < C.Row.size(); ++x)
            G.SetPixel(int(x), 0, C.Row[x]);
        const Bytes Data = Write(G);
        const auto E = Entries(Data);
        // One row makes one strip, so tags 273 and 279 hold its offset and byte count directly,
        // not the offset of a list.
        const Bytes Strip(Data.begin() + E.at(273).second,
                          Data.begin() + E.at(273).second + E.at(279).second);
        EXPECT_EQ(Strip, C.Packed);
    }
}

TEST_F(TIFFTest, WhiteIsZeroBilevelLoadsAndWritesBackInverted)
{
    // Photometric 0: clear bits are white, and white is index 1 of the black-and-white palette.
    const Bytes Source = SimpleTiff(ImageTags(8, 1, {1}, 0), {{0xF0}});
    TPixelGraphic G;
    ReadTiff(Source, G);
    EXPECT_EQ(Pixels(G), (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(G.GetPaletteEntry(1), RGB(255, 255, 255));
    // With TIFFWriteWhiteIsZero at its default the writer stores BlackIsZero, so the four black
    // pixels turn from 1 bits into 0 bits and 0xF0 becomes 0x0F.
    const Bytes Out = Write(G);
    const auto E = Entries(Out);
    EXPECT_EQ(E.at(262).second, 1u);
    EXPECT_EQ(Out[E.at(273).second], 0x0F);
}

TEST_F(TIFFTest, SeveralPicturesInOneFile)
{
    TPixelGraphic A, B, C;
    Fill(A, 5, 3, pgbc24);
    Fill(B, 6, 2, pgbc8);
    B.SetPaletteIdent(pGray256);
    Fill(C, 9, 1, pgbc1);
    C.SetPaletteIdent(pBlackWhite);
    TMemoryStream S;
    const std::uint8_t Lead[3] = {1, 2, 3};
    S.WriteBuffer(Lead, 3); // the file need not start the stream
    TTIFFileFormatWriter W;
    // The pictures go in between BeginFile and EndFile, in the order of the indexes they are read
    // by below.
    W.BeginFile(S);
    W.AddImage(S, A);
    W.AddImage(S, B);
    W.AddImage(S, C);
    W.EndFile(S);

    // Needed for indexes 1 and 2, as the reader sees only the first picture by default.
    TIFFReadAllImages = true;
    const TPixelGraphic *Pictures[] = {&A, &B, &C};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The file begins at 3, after the lead bytes, and reading moves the stream, so it is set
        // back before each of the two reads.
        S.SetPosition(3);
        TGraphicInfo Info;
        TTIFFileFormatReader().GetInfo(S, i, Info);
        EXPECT_EQ(Info.ImageCount, 3);
        S.SetPosition(3);
        TPixelGraphic Back;
        TTIFFileFormatReader().ReadImage(S, Back, i);
        EXPECT_EQ(Pixels(Back), Pixels(*Pictures[i]));
    }
}

TEST_F(TIFFTest, WriterRefusesEmptyPicturesAndUnknownCompression)
{
    TPixelGraphic Empty;
    TMemoryStream S;
    try {
        TTIFFileFormatWriter().WriteImage(S, Empty);
        FAIL() << "an empty picture was written";
    } catch (const EPGTIFFileFormatWriter &E) {
        EXPECT_STREQ(E.what(), "TIFF: Width = 0 or Height = 0");
    }
    TPixelGraphic G;
    Fill(G, 2, 2, pgbc24);
    // 5 is the TIFF code for LZW, which the writer does not offer.
    TIFFWriteCompression = 5;
    try {
        TTIFFileFormatWriter().WriteImage(S, G);
        FAIL() << "LZW was written";
    } catch (const EPGTIFFileFormatWriter &E) {
        EXPECT_STREQ(E.what(), "TIFF: Internal Error");
    }
}

TEST_F(TIFFTest, RegisteredClassesAndSettings)
{
    // A second pair of classes covers the extension tiff. Its writer stays out of the dialog, so
    // the format is offered there once.
    TTIFFileFormatWriter Tif;
    TTIFFFileFormatWriter Tiff;
    EXPECT_EQ(Tif.CanWriteResolutions, 253);
    EXPECT_TRUE(Tif.MultiImage);
    EXPECT_TRUE(Tif.ShowInDialog);
    EXPECT_FALSE(Tiff.ShowInDialog);
    EXPECT_EQ(Tiff.Extension, "tiff");
    TTIFFFileFormatReader Reader;
    EXPECT_EQ(Reader.Extension, "tiff");
    EXPECT_EQ(Reader.Description, "Tagged Image File Format");
    EXPECT_TRUE(Reader.HasSignature);
}

} // namespace

TEST_F(TIFFTest, FilesCutShortLoadAsFarAsTheyGoAndTheRestStaysZero)
{
    // The writer puts its directory first; the one strip of rows (18 bytes each uncompressed, 19 as
    // one PackBits literal) ends the file.
    TPixelGraphic G;
    FillWithoutZeros(G, 6, 8, pgbc24);
    const Bytes Plain = Write(G);
    // The cut lengths are counted from where the strip starts, so the directory and its values
    // stay whole. 3 * 18 + 5 leaves three rows and five bytes of the fourth.
    const std::size_t PlainStrip = Entries(Plain)[273].second;
    const TCutCase PlainCases[] = {
        {"no rows", PlainStrip, 0, 0, 0, 8},
        {"three rows and a bit", PlainStrip + 3 * 18 + 5, 0, 3, 3, 8},
    };
    ExpectCutFilesLoad(Plain, "tif", PlainCases, "TIFF-Warning");

    TIFFWriteCompression = 32773;
    const Bytes Packed = Write(G);
    const std::size_t PackedStrip = Entries(Packed)[273].second;
    // 19 is a literal header and the 18 bytes of a row, which holds only while no row has a run of
    // equal bytes that the writer would pack.
    const TCutCase PackedCases[] = {{"two rows and a bit", PackedStrip + 2 * 19 + 4, 0, 2, 2, 8}};
    ExpectCutFilesLoad(Packed, "tif", PackedCases, "TIFF-Warning");
}

TEST_F(TIFFTest, ACutFileOfManyRowsLoadsQuickly)
{
    // Two million PackBits rows of one pixel whose strip lies wholly past the end: once the file has
    // ended, each further row costs no more than clearing it.
    const Bytes File = PackBitsAtEnd(1, 2'000'000, {});
    TPixelGraphic G;
    // Under pgwaRaise the missing strip would end the load with an error, and there would be
    // nothing to time.
    G.SetReadWarningAction(pgwaIgnore);
    const auto Start = std::chrono::steady_clock::now();
    ReadTiff(File, G);
    const auto Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    EXPECT_EQ(G.GetHeight(), 2'000'000);
    // The last row was never stored, so it must come out as 0.
    EXPECT_EQ(G.GetPixel(0, 1'999'999), 0);
    // A hang guard, not a measure: far above the fraction of a second it takes, so a busy machine
    // does not fail it, and far below the hours the row-by-row reading of the missing strip took.
    EXPECT_LT(Seconds, 180.0);
}
