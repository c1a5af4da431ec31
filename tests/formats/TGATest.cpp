// The TGA reader and writer: depths, colour maps, row orders, run-length packets (also across rows),
// refusals, file information, and round trips through the writer.

#include "RawFormatTesting.h"

#include "imagelib/core/FileFormat.h"
#include "imagelib/formats/TGA.h"

#include <gtest/gtest.h>

namespace {

// Builds TGA files in memory and checks what the reader makes of them, then checks the writer by
// reading its output back and by comparing its bytes with a file built here. A TTga holds the
// header fields, with defaults for an uncompressed 2 x 2 picture of 24 bits, so a test sets just
// the fields it is about. Tga turns it into bytes, and the shared helpers load those or report the
// error. Nothing ties the header to the map and pixel bytes handed to Tga, so the refusal tests
// can build files that contradict themselves.
struct TTga
{
    std::uint8_t ImageType = 2;
    std::uint8_t Depth = 24;
    int Width = 2;
    int Height = 2;
    std::uint8_t Descriptor = 0;
    std::uint8_t MapType = 0;
    int FirstEntry = 0;
    int MapLength = 0;
    std::uint8_t EntrySize = 0;
    std::string Id;
};

// Writes the 18-byte header field by field in file order, then the ID text, the map and the
// pixels. The first byte is the length of Id, so an Id must stay under 256 characters or its
// length wraps.
TBytes Tga(const TTga &T, const TBytes &Map, const TBytes &Pixels)
{
    TBytes B;
    B.push_back(std::uint8_t(T.Id.size()));
    B.push_back(T.MapType);
    B.push_back(T.ImageType);
    AppendLE16(B, T.FirstEntry);
    AppendLE16(B, T.MapLength);
    B.push_back(T.EntrySize);
    AppendLE16(B, 0);
    AppendLE16(B, 0);
    AppendLE16(B, T.Width);
    AppendLE16(B, T.Height);
    B.push_back(T.Depth);
    B.push_back(T.Descriptor);
    AppendText(B, T.Id);
    B.insert(B.end(), Map.begin(), Map.end());
    B.insert(B.end(), Pixels.begin(), Pixels.end());
    return B;
}

// Four 24-bit pixels A B / C D as stored bottom-up: C D first.
const TColor A = RGB(1, 2, 3), Bc = RGB(4, 5, 6), C = RGB(7, 8, 9), D = RGB(10, 11, 12);
// Each pixel is stored blue, green, red: 3, 2, 1 is RGB(1, 2, 3).
const TBytes kBottomUp = {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}; // file rows: A B, then C D

TColor Gray(int V)
{
    return RGB(V, V, V);
}

TTga OfType(std::uint8_t ImageType)
{
    TTga T;
    T.ImageType = ImageType;
    return T;
}

// Two 8-bit pixels through a map of two 24-bit entries.
TTga MappedTwoPixels()
{
    TTga T = OfType(1);
    T.Depth = 8;
    T.MapType = 1;
    T.MapLength = 2;
    T.EntrySize = 24;
    T.Width = 2;
    T.Height = 1;
    return T;
}

} // namespace

// Descriptor bit 0x20 puts the first stored row at the top, and bit 0x10 stores each row from
// right to left. The same twelve pixel bytes go through all four combinations, so only the order
// of the expected colours changes: with neither bit, the first stored row A B ends up at the
// bottom.
TEST(TGAReader, ReadsRowOrdersDepthsAndColourMaps)
{
    TTga TopDown;
    TopDown.Descriptor = 0x20;
    TTga RightToLeft;
    RightToLeft.Descriptor = 0x10;
    TTga Both;
    Both.Descriptor = 0x30;
    TTga Gray8;
    Gray8.ImageType = 3;
    Gray8.Depth = 8;
    // The pixel bytes 00 7C make the word 0x7C00, red 31 with green and blue 0; 31 * 8 = 248 is
    // the red expected.
    TTga Rgb16;
    Rgb16.Depth = 16;
    Rgb16.Width = 1;
    Rgb16.Height = 1;
    TTga Rgba32 = Rgb16;
    Rgba32.Depth = 32;
    Rgba32.Id = "an id field";
    const TTga Mapped = MappedTwoPixels();
    TTga Mapped16 = Mapped;
    Mapped16.EntrySize = 16;
    TTga Mapped32 = Mapped;
    Mapped32.EntrySize = 32;
    // The map holds entries for the values 10 and 11 only.
    TTga Offset = Mapped;
    // Pixel 11 picks entry 11 - 10 = 1, which is Bc, and pixel 10 picks entry 0, which is A.
    Offset.FirstEntry = 10;
    TTga UnusedMap; // a true-colour picture with a map it does not use
    UnusedMap.MapType = 1;
    UnusedMap.MapLength = 3;
    // A 15-bit entry takes two whole bytes, so 3 * 2 = 6 bytes must be skipped before the pixel;
    // 15 / 8 rounded down would skip only three and read map bytes as colour.
    UnusedMap.EntrySize = 15;
    UnusedMap.Width = 1;
    UnusedMap.Height = 1;

    const TColorsCase Cases[] = {
        {"24 bit bottom-up", Tga(TTga{}, {}, kBottomUp), {{C, D}, {A, Bc}}, pgbc24},
        {"top-down", Tga(TopDown, {}, kBottomUp), {{A, Bc}, {C, D}}, pgbc24},
        {"right to left", Tga(RightToLeft, {}, kBottomUp), {{D, C}, {Bc, A}}, pgbc24},
        {"top-down and right to left", Tga(Both, {}, kBottomUp), {{Bc, A}, {D, C}}, pgbc24},
        {"8-bit grey without a map",
         Tga(Gray8, {}, {10, 20, 30, 40}),
         {{Gray(30), Gray(40)}, {Gray(10), Gray(20)}},
         pgbc8},
        // 0x7FFF: all five-bit fields full; red 31 << 10.
        {"16 bit is five bits a channel", Tga(Rgb16, {}, {0x00, 0x7C}), {{RGB(248, 0, 0)}}, pgbc24},
        {"32 bit drops the fourth byte", Tga(Rgba32, {}, {30, 20, 10, 0x80}), {{RGB(10, 20, 30)}}, pgbc24},
        {"24-bit map entries", Tga(Mapped, {3, 2, 1, 6, 5, 4}, {1, 0}), {{Bc, A}}, pgbc8},
        {"16-bit map entries",
         Tga(Mapped16, {0x1F, 0x00, 0xE0, 0x03}, {0, 1}),
         {{RGB(0, 0, 248), RGB(0, 248, 0)}},
         pgbc8},
        {"32-bit map entries", Tga(Mapped32, {3, 2, 1, 0, 6, 5, 4, 0}, {0, 1}), {{A, Bc}}, pgbc8},
        {"map starting at entry 10", Tga(Offset, {3, 2, 1, 6, 5, 4}, {11, 10}), {{Bc, A}}, pgbc8},
        {"an unused map is skipped",
         Tga(UnusedMap, {1, 1, 2, 2, 3, 3}, {30, 20, 10}),
         {{RGB(10, 20, 30)}},
         pgbc24},
    };
    ExpectLoadsAs(Cases, "tga");
}

// A 10-byte ID field makes a TGA start with 0x0A, the byte PCX files start with; such files are
// still TGAs, whichever of the types they are.
TEST(TGAReader, ReadsFilesWhoseIdFieldStartsThemLikeAPCX)
{
    auto WithId = [](TTga T) {
        T.Id = "0123456789";
        return T;
    };
    TTga Gray8 = WithId(OfType(3));
    Gray8.Depth = 8;
    const TTga Mapped = WithId(MappedTwoPixels());
    TTga Rle = WithId(OfType(10));
    // Packet header 0x83 has the run bit set and a count of 3 + 1, so one stored A fills all four
    // pixels.
    Rle.Width = 4;
    Rle.Height = 1;
    const TColorsCase Cases[] = {
        {"24 bit", Tga(WithId(TTga{}), {}, kBottomUp), {{C, D}, {A, Bc}}, pgbc24},
        {"8-bit grey", Tga(Gray8, {}, {10, 20, 30, 40}), {{Gray(30), Gray(40)}, {Gray(10), Gray(20)}}, pgbc8},
        {"colour-mapped", Tga(Mapped, {3, 2, 1, 6, 5, 4}, {1, 0}), {{Bc, A}}, pgbc8},
        {"run-length", Tga(Rle, {}, {0x83, 3, 2, 1}), {{A, A, A, A}}, pgbc24},
    };
    ExpectLoadsAs(Cases, "tga");
}

// The low seven bits of a packet header hold the pixel count less one, and the high bit marks a
// run. What is left of a packet has to carry over into the next row: of the four pixels of 0x83,
// three fill row 0 and one opens row 1.
TEST(TGAReader, ReadsRunLengthPacketsAlsoAcrossRows)
{
    TTga Rle;
    Rle.ImageType = 10;
    Rle.Width = 3;
    Rle.Height = 2;
    Rle.Descriptor = 0x20;
    // A run of four A crosses from the first row into the second, then a raw packet of B and C.
    const TBytes Pixels = {0x83, 3, 2, 1, 0x01, 6, 5, 4, 9, 8, 7};
    TPixelGraphic G;
    LoadBytes(G, Tga(Rle, {}, Pixels), "tga");
    EXPECT_TRUE(SameColors({{A, A, A}, {A, Bc, C}}, G));

    // This variable hides the function Gray, which is why the colours expected below are spelled
    // with RGB.
    TTga Gray = Rle;
    Gray.ImageType = 11;
    Gray.Depth = 8;
    Gray.Descriptor = 0x00;
    // Bottom-up file rows 5 6 7 and 8 9 10: the raw packet of five crosses the row end.
    TPixelGraphic H;
    // 0x80 is a run of one and 0x04 a raw packet of five: 6 and 7 finish the first stored row, and
    // 8, 9, 10 make the second, which is shown on top.
    LoadBytes(H, Tga(Gray, {}, {0x80, 5, 0x04, 6, 7, 8, 9, 10}), "tga");
    EXPECT_TRUE(SameColors(
        {{RGB(8, 8, 8), RGB(9, 9, 9), RGB(10, 10, 10)}, {RGB(5, 5, 5), RGB(6, 6, 6), RGB(7, 7, 7)}}, H));
}

TEST(TGAReader, RefusesWhatItCannotReadWithAClearError)
{
    TTga Depth15;
    Depth15.Depth = 15;
    TTga ZeroWidth;
    ZeroWidth.Width = 0;
    TTga ZeroHeight;
    ZeroHeight.Height = 0;
    TTga BadEntry;
    BadEntry.ImageType = 1;
    BadEntry.Depth = 8;
    BadEntry.MapType = 1;
    BadEntry.MapLength = 1;
    BadEntry.EntrySize = 12;
    // At three bytes a pixel this needs more bytes than 32 bits can count, while the raw file
    // holds twelve.
    TTga Huge;
    Huge.Width = 65535;
    Huge.Height = 65535;
    TTga HugeRle = Huge;
    HugeRle.ImageType = 10;
    // Ten bytes end before the width and height fields, which stand at offsets 12 to 15.
    TBytes Header = Tga(TTga{}, {}, {});
    Header.resize(10);
    TBytes ShortRle = Tga(HugeRle, {}, {0xFF, 1, 2, 3});

    const TErrorCase Cases[] = {
        {"15 bits per pixel", Tga(Depth15, {}, kBottomUp), "TGA: Not supported subformat"},
        {"map entries of 12 bits", Tga(BadEntry, {1, 2}, {0, 0, 0, 0}), "TGA: Not supported subformat"},
        {"no width", Tga(ZeroWidth, {}, {}), "TGA: Width = 0 or Height = 0"},
        {"no height", Tga(ZeroHeight, {}, {}), "TGA: Width = 0 or Height = 0"},
        {"header cut short", Header, "TGA: Unexpected end of file"},
        {"a huge raw size in a tiny file", Tga(Huge, {}, kBottomUp), "TGA: Unexpected end of file"},
        {"a huge run-length size in a tiny file", ShortRle, "TGA: Unexpected end of file"},
    };
    ExpectLoadErrors(Cases, "tga");
    EXPECT_EQ(LoadError(Tga(TTga{}, {}, kBottomUp), "tga", 1), "TGA: Index invalid");
}

// The reader declares no signature, so the extension alone decides: the same bytes offered as dat
// find no reader.
TEST(TGAReader, IsChosenByTheExtensionOnly)
{
    RegisterStandardFileFormats();
    TMemoryStream S(Tga(TTga{}, {}, kBottomUp));
    const TFileFormatReader *ByExtension = FindFileFormatReader(S, "tga");
    ASSERT_NE(ByExtension, nullptr);
    EXPECT_EQ(ByExtension->Extension, "tga");
    EXPECT_EQ(FindFileFormatReader(S, "dat"), nullptr);
    EXPECT_FALSE(ByExtension->HasSignature);
}

// The files are a bare header, without the map that types 1 and 9 would need, so GetInfo has to
// take everything from the header fields. Types 9, 10 and 11 are types 1, 2 and 3 with run-length
// packets.
TEST(TGAReader, GetInfoTellsTypeAndDepth)
{
    const TTGAFileFormatReader Reader;
    struct Case
    {
        std::uint8_t ImageType, Depth;
        const char *Details, *Remarks, *ColorText;
    };
    const Case Cases[] = {
        {1, 8, "Uncompressed", "Color-mapped", "256"},
        {2, 16, "Uncompressed", "True-color", "65536"},
        {3, 8, "Uncompressed", "\"Black-and-white\"", "256"},
        {9, 8, "Run-length encoded", "Color-mapped", "256"},
        {10, 24, "Run-length encoded", "True-color", "16.7M"},
        {11, 8, "Run-length encoded", "\"Black-and-white\"", "256"},
        {2, 32, "Uncompressed", "True-color", "16.7M ?"},
    };
    for (const Case &Cs : Cases) {
        TTga T;
        T.ImageType = Cs.ImageType;
        T.Depth = Cs.Depth;
        T.Width = 320;
        T.Height = 200;
        TMemoryStream S(Tga(T, {}, {}));
        TGraphicInfo Info;
        Reader.GetInfo(S, 0, Info);
        EXPECT_EQ(Info.Details, Cs.Details);
        EXPECT_EQ(Info.Remarks, Cs.Remarks);
        EXPECT_EQ(Info.ColorText, Cs.ColorText);
        EXPECT_EQ(Info.BitCount, Cs.Depth);
        EXPECT_EQ(Info.Width, 320);
        EXPECT_EQ(Info.Height, 200);
        EXPECT_EQ(Info.ImageCount, 1);
    }
    TGraphicInfo Info;
    TMemoryStream Odd(Tga(OfType(32), {}, {}));
    EXPECT_EQ(ErrorOf([&] { Reader.GetInfo(Odd, 0, Info); }), "TGA: Invalid value for ImageType");
    TMemoryStream Good(Tga(TTga{}, {}, {}));
    EXPECT_EQ(ErrorOf([&] { Reader.GetInfo(Good, 1, Info); }), "TGA: Invalid value for Index");
}

TEST(TGAWriter, WritesBottomUpFilesThatReadBack)
{
    // SaveToStreamAs finds its writer by extension, and it runs before the first LoadBytes, which
    // would register the formats too.
    RegisterStandardFileFormats();
    TPixelGraphic True;
    True.SetSize(3, 2, pgbc24);
    TPixelGraphic Mapped;
    Mapped.SetSize(5, 3, pgbc8);
    Mapped.SetPaletteCount(7);
    for (int I = 0; I < 7; ++I)
        Mapped.SetPaletteEntry(I, RGB(I * 30, 200 - I * 20, I * I));
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 5; ++X) {
            Mapped.SetPixel(X, Y, (X + 2 * Y) % 7);
            if (X < 3 && Y < 2)
                True.SetPixelColor(X, Y, RGB(X * 70, Y * 90, 33));
        }
    for (TPixelGraphic *P : {&True, &Mapped}) {
        SCOPED_TRACE(P->GetBitCount() == pgbc24 ? "24 bit" : "8 bit");
        TMemoryStream S;
        P->SaveToStreamAs(S, "tga");
        TPixelGraphic Back;
        LoadBytes(Back, S.Data(), "tga");
        EXPECT_EQ(Back.GetBitCount(), P->GetBitCount());
        EXPECT_TRUE(SameColors(ColorsOf(*P), Back));
    }

    // The layout: an 18-byte header, the map as blue, green, red, then rows from the bottom.
    TPixelGraphic Small;
    // Only one pixel is set below, so the others must start as index 0.
    Small.SetSizeCleared(2, 2, pgbc8);
    Small.SetPaletteCount(2);
    Small.SetPaletteEntry(0, RGB(1, 2, 3));
    Small.SetPaletteEntry(1, RGB(4, 5, 6));
    Small.SetPixel(0, 0, 1); // top row 1 0, bottom row 0 0
    TTGAFileFormatWriter Writer;
    TMemoryStream S;
    Writer.WriteImage(S, Small);
    // Width and Height stay at the default 2 x 2. The bottom row 0 0 comes first in the file, then
    // the top row 1 0.
    TTga Expected;
    Expected.ImageType = 1;
    Expected.Depth = 8;
    Expected.MapType = 1;
    Expected.MapLength = 2;
    Expected.EntrySize = 24;
    EXPECT_EQ(S.Data(), Tga(Expected, {3, 2, 1, 6, 5, 4}, {0, 0, 1, 0}));
    EXPECT_EQ(Writer.CanWriteResolutions, 192);
}

TEST(TGAWriter, StoresOneIndexBytePerPixelForShallowPictures)
{
    TPixelGraphic Mono;
    Mono.SetSize(10, 1, pgbc1);
    Mono.SetPaletteIdent(pBlackWhite);
    Mono.SetPixel(9, 0, 1);
    TTGAFileFormatWriter Writer;
    TMemoryStream S;
    Writer.WriteImage(S, Mono);
    // A header of 18 bytes, two map entries of three bytes and ten index bytes make 34; packed
    // bits would take only two bytes for the row.
    ASSERT_EQ(S.Data().size(), 18u + 2 * 3 + 10);
    EXPECT_EQ(S.Data().back(), 1);
    TPixelGraphic Back;
    LoadBytes(Back, S.Data(), "tga");
    EXPECT_TRUE(SameColors(ColorsOf(Mono), Back));
}

// Two rows report steps 0 and 1 of 2; a handler that asks to stop at step 0 must see no step 1.
TEST(TGAReader, ReportsProgressPerRowAndStopsOnAbort)
{
    const TBytes File = Tga(TTga{}, {}, kBottomUp);
    ExpectFullProgress(LoadWithProgress(File, "tga"), {0, 1}, 2);
    EXPECT_EQ(LoadWithProgress(File, "tga", 0).Steps, (std::vector<int>{0}));
}

TEST(TGAReader, FilesCutShortLoadAsFarAsTheyGoAndTheRestStaysZero)
{
    TPixelGraphic G;
    FillWithoutZeros(G, 5, 4, pgbc24); // written bottom-up, rows of 15 bytes after 18 of header
    // 53 = 18 + 2 * 15 + 5, so two rows are whole and the third stops after five bytes. As rows
    // are stored bottom-up, the whole ones are rows 2 and 3 of the picture.
    const TCutCase Raw[] = {
        {"no rows", 18, 0, 0, 0, 4},
        {"two rows and part of the third", 53, 2, 4, 0, 2},
    };
    ExpectCutFilesLoad(EncodeWith<TTGAFileFormatWriter>(G), "tga", Raw, "TGA Warning");

    TTga TopDownRle = OfType(10);
    TopDownRle.Descriptor = 0x20;
    TTga Gray8 = OfType(3);
    Gray8.Depth = 8;
    Gray8.Height = 3;
    // 22 = 18 + 4 keeps the packet 0x81 with its colour, a run of two that fills row 0, and cuts
    // before the packet for row 1.
    const TCutCase FirstRow[] = {{"the first packet", 22, 0, 1, 1, 2}};
    ExpectCutFilesLoad(Tga(TopDownRle, {}, {0x81, 1, 2, 3, 0x81, 4, 5, 6}), "tga", FirstRow, "TGA Warning");
    // 21 = 18 + 3 leaves the bottom row and one pixel of the middle one. The stored greys are all
    // nonzero, so a row left at zero cannot pass for a loaded one.
    const TCutCase MidRow[] = {{"a bottom-up row and a half", 21, 2, 3, 0, 2}};
    ExpectCutFilesLoad(Tga(Gray8, {}, {9, 9, 8, 8, 7, 7}), "tga", MidRow, "TGA Warning");
}
