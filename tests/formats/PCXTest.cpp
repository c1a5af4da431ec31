// The PCX reader: every depth it takes, its run-length rule, what it refuses and what it tells.

#include "RawFormatTesting.h"

#include "imagelib/core/FileFormat.h"
#include "imagelib/formats/PCX.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Header fields the tests vary. The defaults give a 1x1 picture of 8 bits in one plane, so a test
// sets just what differs. No field checks another: a new Width usually needs a new BytesPerLine
// too.
struct TPcx
{
    std::uint8_t Version = 5;
    std::uint8_t BitsPerPixel = 8;
    std::uint8_t Planes = 1;
    int Xmin = 0;
    int Width = 1;
    int Height = 1;
    // Counted per plane: a row takes Planes * BytesPerLine bytes once its run codes are undone, so
    // 3 planes of 2 bytes make a row of 6.
    int BytesPerLine = 2;
    int PaletteInfo = 1;
    std::uint8_t Reserved = 0;
    std::array<std::uint8_t, 48> ColorMap{};
};

// Writes the fields as given, wrong ones included, because the refusal tests need headers that
// break the rules. Xmax and Ymax are last positions, not sizes: Width 10 with Xmin 0 goes out as
// 9.
TBytes Header(const TPcx &P)
{
    TBytes B;
    B.push_back(0x0A);
    B.push_back(P.Version);
    B.push_back(1);
    B.push_back(P.BitsPerPixel);
    AppendLE16(B, P.Xmin);
    AppendLE16(B, 0);
    AppendLE16(B, P.Xmin + P.Width - 1);
    AppendLE16(B, P.Height - 1);
    AppendLE16(B, 72);
    AppendLE16(B, 72);
    B.insert(B.end(), P.ColorMap.begin(), P.ColorMap.end());
    B.push_back(P.Reserved);
    B.push_back(P.Planes);
    AppendLE16(B, P.BytesPerLine);
    AppendLE16(B, P.PaletteInfo);
    // The fields so far take 70 bytes: 16 before the colour map, 48 in it and 6 after. Line data
    // has to start at byte 128, so zeros fill the gap.
    B.resize(128, 0);
    return B;
}

// Codes for raw line bytes: values below 192 stand for themselves, others need a run of one.
void AppendLine(TBytes &B, const TBytes &Line)
{
    for (const std::uint8_t V : Line) {
        // A byte with both top bits set would be taken for a run count. 0xC1 is a count of one, so
        // 200 goes out as 0xC1, 200 and takes two bytes; cut offsets must allow for that.
        if (V >= 192)
            B.push_back(0xC1);
        B.push_back(V);
    }
}

// A line here is one whole row: its planes one after the other, padding included. The number and
// length of the lines are not compared with the header, so a test can pass too little data on
// purpose.
TBytes Pcx(const TPcx &P, const std::vector<TBytes> &Lines)
{
    TBytes B = Header(P);
    for (const TBytes &L : Lines)
        AppendLine(B, L);
    return B;
}

// The 256-colour table at the end of an 8-bit file: entry i is (i, 255 - i, 7).
void AppendTailPalette(TBytes &B)
{
    B.push_back(0x0C);
    for (int I = 0; I < 256; ++I) {
        B.push_back(std::uint8_t(I));
        B.push_back(std::uint8_t(255 - I));
        B.push_back(7);
    }
}

// Must follow the same formula as AppendTailPalette, or the 8-bit tests compare with the wrong
// colours.
TColor TailColor(int I)
{
    return RGB(I, 255 - I, 7);
}

TBytes Pcx8(int Width, int Height, const std::vector<TBytes> &Lines)
{
    TPcx P;
    P.Width = Width;
    P.Height = Height;
    // Rounds the line up to an even length: Width 3 gives 4, so the caller's lines need a fourth
    // padding byte, while Width 2 stays 2.
    P.BytesPerLine = Width + Width % 2;
    TBytes B = Pcx(P, Lines);
    AppendTailPalette(B);
    return B;
}

} // namespace

TEST(PCXReader, ReadsEveryDepth)
{
    TPcx Mono;
    Mono.BitsPerPixel = 1;
    Mono.Width = 10;
    Mono.Height = 2;
    Mono.BytesPerLine = 2;

    // Takes over 1 bit per pixel and 2 bytes per line. With four planes a row is 8 bytes, and bit
    // n of a pixel's index comes from plane n.
    TPcx Ega = Mono;
    Ega.Planes = 4;
    Ega.Width = 3;
    Ega.Height = 1;
    for (int I = 0; I < 16; ++I) {
        // The three components differ, so a swapped order or a wrong index shows: entry 9 is (144,
        // 9, 200). EgaColor below repeats this formula.
        Ega.ColorMap[3 * I] = std::uint8_t(16 * I);
        Ega.ColorMap[3 * I + 1] = std::uint8_t(I);
        Ega.ColorMap[3 * I + 2] = 200;
    }
    TPcx True;
    True.Planes = 3;
    True.Width = 2;
    True.Height = 1;
    True.BytesPerLine = 2;

    const TColor K = RGB(0, 0, 0), W = RGB(255, 255, 255);
    auto EgaColor = [](int I) { return RGB(16 * I, I, 200); };
    // In the second 1-bit row 0x01 sets pixel 7 and 0x40 sets pixel 9. The 24-bit row holds its
    // reds 10, 200, then greens 20, 210, then blues 30, 220.
    const TColorsCase Cases[] = {
        {"1 bit: set bits are white, the bits past the width are not pixels",
         Pcx(Mono, {{0xA0, 0xFF}, {0x01, 0x40}}),
         {{W, K, W, K, K, K, K, K, W, W}, {K, K, K, K, K, K, K, W, K, W}},
         pgbc1},
        // Pixel 0 has index 1 + 8 = 9, pixel 1 index 2 + 4 = 6, pixel 2 index 15.
        {"4 bit in four planes, colours from the header",
         Pcx(Ega, {{0xA0, 0, 0x60, 0, 0x60, 0, 0xA0, 0}}),
         {{EgaColor(9), EgaColor(6), EgaColor(15)}},
         pgbc4},
        {"8 bit with the table at the end",
         Pcx8(3, 2, {{0, 1, 2, 0}, {200, 254, 255, 0}}),
         {{TailColor(0), TailColor(1), TailColor(2)}, {TailColor(200), TailColor(254), TailColor(255)}},
         pgbc8},
        {"24 bit: red, green and blue planes",
         Pcx(True, {{10, 200, 20, 210, 30, 220}}),
         {{RGB(10, 20, 30), RGB(200, 210, 220)}},
         pgbc24},
    };
    ExpectLoadsAs(Cases, "pcx");
}

TEST(PCXReader, OneBitRowsKeepNoBitsPastTheWidth)
{
    TPcx P;
    P.BitsPerPixel = 1;
    P.Width = 10;
    P.BytesPerLine = 2;
    TPixelGraphic G;
    LoadBytes(G, Pcx(P, {{0xFF, 0xFF}}), "pcx");
    // Ten pixels fill the first byte and the top two bits of the second, so 0xFF, 0xFF from the
    // file must be stored as 0xFF, 0xC0.
    EXPECT_EQ(G.GetScanLine(0)[0], 0xFF);
    EXPECT_EQ(G.GetScanLine(0)[1], 0xC0);
}

TEST(PCXReader, FourBitVersionThreeUsesTheSystemColours)
{
    TPcx P;
    P.Version = 3;
    P.BitsPerPixel = 1;
    P.Planes = 4;
    P.Width = 2;
    // With this map both pixels would come out as the same (85, 85, 85), so a reader that used it
    // would fail below.
    P.ColorMap.fill(0x55); // ignored for version 3
    // A one-pixel picture that just supplies the library's own system palette, so the expected
    // colours are not spelled out here.
    TPixelGraphic Sys16;
    Sys16.SetSize(1, 1, pgbc4);
    Sys16.SetPaletteIdent(pSys16);

    TPixelGraphic G;
    // Pixel 0 index 15, pixel 1 index 0.
    LoadBytes(G, Pcx(P, {{0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0}}), "pcx");
    EXPECT_EQ(G.GetPaletteIdent(), pSys16);
    EXPECT_EQ(G.GetPixelColor(0, 0), Sys16.GetPaletteEntry(15));
    EXPECT_EQ(G.GetPixelColor(1, 0), Sys16.GetPaletteEntry(0));
}

TEST(PCXReader, ARunPastTheEndOfALineIsCutThere)
{
    TPcx P;
    P.Width = 4;
    P.Height = 2;
    P.BytesPerLine = 4;
    TBytes B = Header(P);
    // The count is 0xC6 - 0xC0 = 6. The two 5s left over must be dropped: carried on, they would
    // make the second row 5, 5, 1, 2. Width equals BytesPerLine, so no padding could hide them.
    B.insert(B.end(), {0xC6, 5}); // six 5s for a line of four
    B.insert(B.end(), {1, 2, 3, 4});
    AppendTailPalette(B);
    TPixelGraphic G;
    LoadBytes(G, B, "pcx");
    EXPECT_TRUE(SameColors({{TailColor(5), TailColor(5), TailColor(5), TailColor(5)},
                            {TailColor(1), TailColor(2), TailColor(3), TailColor(4)}},
                           G));
}

TEST(PCXReader, SignatureNeedsAHeaderAPCXCanHave)
{
    struct Case
    {
        const char *What;
        TFileHeader Header;
        bool IsPCX;
    };
    // The first byte, version, encoding and depth all have to fit. The TGA rows begin with 10 as
    // well, the length of their ID: the first fails on encoding 2, the second on version 1.
    const Case Cases[] = {
        {"version 5, 8 bits", {0x0A, 5, 1, 8}, true},
        {"version 0, 1 bit", {0x0A, 0, 1, 1}, true},
        {"version 2, 4 bits", {0x0A, 2, 1, 4}, true},
        {"version 3, 1 bit", {0x0A, 3, 1, 1}, true},
        {"version 4, 2 bits", {0x0A, 4, 1, 2}, true},
        {"another first byte", {0x0B, 5, 1, 8}, false},
        {"unknown version 1", {0x0A, 1, 1, 8}, false},
        {"unknown version 6", {0x0A, 6, 1, 8}, false},
        {"encoding 0", {0x0A, 5, 0, 8}, false},
        {"encoding 32", {0x0A, 0, 32, 1}, false},
        {"3 bits per pixel", {0x0A, 5, 1, 3}, false},
        {"24 bits per pixel", {0x0A, 5, 1, 24}, false},
        {"a TGA with a 10-byte ID, true colour", {10, 0, 2, 0, 0, 0, 0, 0}, false},
        {"a TGA with a 10-byte ID, colour-mapped", {10, 1, 1, 0, 0, 2, 0, 24}, false},
    };
    const TPCXFileFormatReader Reader;
    for (const Case &C : Cases)
        EXPECT_EQ(Reader.IsFormat(C.Header), C.IsPCX) << C.What;
}

TEST(PCXReader, RefusesWhatItCannotReadWithAClearError)
{
    // Starts from a readable 4x1 picture and applies one change before building the file. The line
    // is sized from the changed fields and the table is added where the format wants it, so the
    // change alone causes the refusal.
    auto With = [](auto Change) {
        TPcx P;
        P.Width = 4;
        P.BytesPerLine = 4;
        Change(P);
        TBytes B = Pcx(P, {TBytes(std::size_t(P.Planes) * P.BytesPerLine, 1)});
        if (P.BitsPerPixel == 8 && P.Planes == 1)
            AppendTailPalette(B);
        return B;
    };
    TBytes NoMarker = Pcx(TPcx{}, {{1, 1}});
    // Header, one line of 2 bytes and room for marker and table (1 + 768 bytes). The length is
    // right, but the marker's place holds 0.
    NoMarker.resize(128 + 769 + 2, 0);
    TBytes ShortTail = Header(TPcx{});
    ShortTail.push_back(0x0C); // a marker, but no room for the table behind it
    TBytes HalfHeader = Header(TPcx{});
    HalfHeader.resize(50);
    // Claims about 12.9 GB of pixels in a file of 129 bytes. The reader must report the missing
    // data, not run out of memory.
    TPcx Huge;
    Huge.Planes = 3;
    Huge.Width = 65535;
    Huge.Height = 65535;
    Huge.BytesPerLine = 65535;

    const TErrorCase Cases[] = {
        {"palette info 2", With([](TPcx &P) { P.PaletteInfo = 2; }), "PCX: Unknown subformat"},
        {"palette info 0", With([](TPcx &P) { P.PaletteInfo = 0; }), "PCX: Unknown subformat"},
        {"reserved byte set", With([](TPcx &P) { P.Reserved = 1; }), "PCX: Unknown subformat"},
        {"2 bits in one plane", With([](TPcx &P) { P.BitsPerPixel = 2; }), "PCX: Unknown subformat"},
        {"8 bits in 4 planes", With([](TPcx &P) { P.Planes = 4; }), "PCX: Unknown subformat"},
        {"8 bit without the table marker", NoMarker, "PCX: Unknown subformat"},
        {"8 bit too short to hold the table", ShortTail, "PCX: Unknown subformat"},
        {"8-bit line shorter than the width", With([](TPcx &P) { P.BytesPerLine = 3; }),
         "PCX: Invalid value for BytesPerLine"},
        {"1-bit line shorter than the width", With([](TPcx &P) {
             P.BitsPerPixel = 1;
             // 17 pixels need 3 bytes at 1 bit each; the 2 bytes set below hold 16.
             P.Width = 17;
             P.BytesPerLine = 2;
         }),
         "PCX: Invalid value for BytesPerLine"},
        {"Xmax before Xmin", With([](TPcx &P) {
             // Makes Xmax 10 + 0 - 1 = 9, one less than Xmin, so the width works out as 0 without
             // a negative number in the header.
             P.Xmin = 10;
             P.Width = 0;
         }),
         "PCX: Width = 0 or Height = 0"},
        {"header cut short", HalfHeader, "PCX: Unexpected end of file"},
        {"a huge size in a tiny file", Pcx(Huge, {{1}}), "PCX: Unexpected end of file"},
    };
    ExpectLoadErrors(Cases, "pcx");
    // The file itself is good and holds one picture, so index 1 is all there is to refuse. GetInfo
    // words the same refusal differently.
    EXPECT_EQ(LoadError(Pcx8(2, 1, {{1, 2}}), "pcx", 1), "PCX: Index invalid");
}

TEST(PCXReader, GetInfoTellsVersionDepthAndSize)
{
    RegisterStandardFileFormats();
    const TPCXFileFormatReader Reader;
    struct Case
    {
        std::uint8_t Version, BitsPerPixel, Planes;
        const char *Details;
        int BitCount;
        const char *ColorText;
    };
    // BitCount is bits times planes: 1 * 4 = 4, 8 * 3 = 24. The last row shows that 2 bits in one
    // plane can be described, though loading that depth is refused.
    const Case Cases[] = {
        {0, 1, 1, "Version 2.5 (0)", 1, "2"},
        {2, 1, 4, "Version 2.8 (2) with Palette", 4, "16"},
        {3, 1, 4, "Version 2.8 (3) without Palette", 4, "16"},
        {5, 8, 1, "Version 3.0 (5)", 8, "256"},
        {5, 8, 3, "Version 3.0 (5)", 24, "16.7M"},
        {4, 2, 1, "", 2, "4"},
    };
    for (const Case &C : Cases) {
        TPcx P;
        P.Version = C.Version;
        P.BitsPerPixel = C.BitsPerPixel;
        P.Planes = C.Planes;
        P.Width = 640;
        P.Height = 480;
        // The stream ends after the 128 header bytes, so GetInfo has to manage without line data
        // and, at 8 bits, without the colour table.
        TMemoryStream S(Header(P));
        TGraphicInfo Info;
        Reader.GetInfo(S, 0, Info);
        EXPECT_EQ(Info.Details, C.Details);
        EXPECT_EQ(Info.BitCount, C.BitCount);
        EXPECT_EQ(Info.ColorText, C.ColorText);
        EXPECT_EQ(Info.Width, 640);
        EXPECT_EQ(Info.Height, 480);
    }
    TMemoryStream S(Header(TPcx{}));
    TGraphicInfo Info;
    EXPECT_EQ(ErrorOf([&] { Reader.GetInfo(S, 1, Info); }), "PCX: Invalid value for Index");
    TPcx Gray;
    Gray.PaletteInfo = 2;
    TMemoryStream G(Header(Gray));
    EXPECT_EQ(ErrorOf([&] { Reader.GetInfo(G, 0, Info); }), "PCX: Unknown subformat");
}

TEST(PCXReader, ReportsProgressPerRowAndStopsOnAbort)
{
    const TBytes File = Pcx8(2, 4, {{1, 2}, {1, 2}, {1, 2}, {1, 2}});
    ExpectFullProgress(LoadWithProgress(File, "pcx"), {0, 1, 2, 3}, 4);
    // Stops at step 1: that step is still reported, steps 2 and 3 are not, and the end is
    // signalled once as in a full load.
    const TProgressLog Stopped = LoadWithProgress(File, "pcx", 1);
    EXPECT_EQ(Stopped.Steps, (std::vector<int>{0, 1}));
    EXPECT_EQ(Stopped.Ends, 1);
    EXPECT_EQ(Stopped.Height, 4);
    TBytes Cut = File;
    // Leaves one and a half lines and no colour table. Without its table an 8-bit file fails as a
    // whole instead of loading in part.
    Cut.resize(128 + 3);
    const TProgressLog Failed = LoadWithProgress(Cut, "pcx");
    EXPECT_NE(Failed.Error, "");
}

TEST(PCXReader, FilesCutShortLoadAsFarAsTheyGoAndTheRestStaysZero)
{
    // 24 bits, three planes of 2 bytes per line; the 200s take a run code each.
    TPcx P;
    // 24-bit files carry no table at the end, so a cut costs rows and nothing else.
    P.Planes = 3;
    P.Width = 2;
    P.Height = 3;
    const TBytes File = Pcx(P, {{1, 2, 3, 4, 5, 6}, {200, 200, 7, 7, 9, 9}, {10, 11, 12, 13, 14, 15}});
    // The first line takes 6 bytes and the second 8, because of its two run codes; a line cut
    // anywhere does not count as read. At 128 + 6 + 1 the file ends between a run code and its
    // value.
    const TCutCase Cases[] = {
        {"no lines", 128, 0, 0, 0, 3},
        {"a line and a half", 128 + 6 + 4, 0, 1, 1, 3},
        {"in the run code of the second line", 128 + 6 + 1, 0, 1, 1, 3},
        {"all but the last byte", 128 + 6 + 8 + 5, 0, 2, 2, 3},
    };
    ExpectCutFilesLoad(File, "pcx", Cases, "PCX Warning");
}
