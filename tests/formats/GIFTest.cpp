// The GIF reader on files made here with a small LZW encoder of the test's own.

#include "imagelib/formats/GIF.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Stream.h"

#include "FormatTesting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Writes GIF files in memory and checks what the reader makes of them. LzwEncode turns palette
// indices into codes, BitWriter packs those into bytes, and GifFile puts header, tables, image
// blocks and trailer around them. The helpers ReadGif, ReadError and Info then run the reader
// class directly, and Pixels brings the loaded picture back to the indices it was built from.
// Damaged files are made by cutting a finished file or by taking off its trailer and adding raw
// bytes.
class BitWriter
{
public:
    Bytes Out;
    // Puts the code above the bits still waiting and sends out full bytes from the low end. For
    // example, 4, 1 and 6 at three bits each give 4 + 8 + 384 = 0x18C: the byte 0x8C goes out and
    // one bit, a 1, waits. At most seven bits wait between calls, so a 12-bit code always fits.
    // Code must be less than 1 << Width, or it would spill into the next one.
    void Put(int Code, int Width)
    {
        Acc |= std::uint32_t(Code) << Bits;
        Bits += Width;
        while (Bits >= 8) {
            Out.push_back(std::uint8_t(Acc));
            Acc >>= 8;
            Bits -= 8;
        }
    }
    // Sends the last, partly filled byte with zeros on top. It belongs after the final code, since
    // padding in the middle would shift all later codes.
    void Flush()
    {
        if (Bits > 0)
            Out.push_back(std::uint8_t(Acc));
        Acc = 0;
        Bits = 0;
    }

private:
    std::uint32_t Acc = 0;
    int Bits = 0;
};

// GIF's LZW with a string table, so the decoder's table, its code growth and the code that is not
// yet in the table (KwKwK) are all exercised. The table is cleared before it fills.
Bytes LzwEncode(const std::vector<int> &Pixels, int MinSize)
{
    const int Clear = 1 << MinSize;
    BitWriter W;
    // Maps a string's code and the pixel after it to the code of the longer string.
    std::map<std::pair<int, int>, int> Table;
    int Next = 0, Width = 0;
    // Clear and Clear + 1, the end code, are reserved, so new strings start at Clear + 2. With
    // MinSize 8 these are 256, 257 and 258, written nine bits wide.
    const auto Reset = [&] {
        Table.clear();
        Next = Clear + 2;
        Width = MinSize + 1;
    };
    Reset();
    W.Put(Clear, Width);
    // Pixels must not be empty, as the first one starts the first string.
    int Prefix = Pixels[0];
    for (std::size_t i = 1; i < Pixels.size(); ++i) {
        const int C = Pixels[i];
        const auto It = Table.find({Prefix, C});
        if (It != Table.end()) {
            Prefix = It->second;
            continue;
        }
        W.Put(Prefix, Width);
        Table[{Prefix, C}] = Next++;
        // The decoder adds each string one code later than the encoder, so the width may grow only
        // once Next is past 1 << Width. At nine bits that is when string 512 has been added and
        // Next is 513; growing at 512 would put the two out of step.
        if (Next > (1 << Width) && Width < 12)
            ++Width;
        // The clear code goes out at the old width, before Reset narrows it, because the decoder
        // is still reading at that width. Stopping at 4000 keeps codes below the 4096 that twelve
        // bits can hold.
        if (Next >= 4000) {
            W.Put(Clear, Width);
            Reset();
        }
        Prefix = C;
    }
    // The loop writes a string only when the next one starts, so the last is still pending here.
    // The end code follows it.
    W.Put(Prefix, Width);
    W.Put(Clear + 1, Width);
    W.Flush();
    return W.Out;
}

// Splits the data into blocks of at most 255 bytes, each after its length, and closes with a zero
// length. 600 bytes become blocks of 255, 255 and 90; no data leaves just the closing zero.
void PutSubBlocks(Bytes &B, const Bytes &Data)
{
    for (std::size_t i = 0; i < Data.size(); i += 255) {
        const std::size_t N = std::min<std::size_t>(255, Data.size() - i);
        B.push_back(std::uint8_t(N));
        B.insert(B.end(), Data.begin() + std::ptrdiff_t(i), Data.begin() + std::ptrdiff_t(i + N));
    }
    B.push_back(0);
}

// Writes 1 << Bits entries of three bytes whatever the number of colours given; missing ones are
// black.
void PutTable(Bytes &B, int Bits, const std::vector<TColor> &Colors)
{
    for (int i = 0; i < (1 << Bits); ++i) {
        const TColor C = i < int(Colors.size()) ? Colors[std::size_t(i)] : 0;
        B.push_back(std::uint8_t(GetRValue(C)));
        B.push_back(std::uint8_t(GetGValue(C)));
        B.push_back(std::uint8_t(GetBValue(C)));
    }
}

// Green falls by one from entry to entry, so up to 256 entries all differ and a palette entry in
// the wrong place shows. Seed makes ramps that can be told apart.
std::vector<TColor> Ramp(int Count, int Seed = 0)
{
    std::vector<TColor> Out;
    for (int i = 0; i < Count; ++i)
        Out.push_back(RGB(i * 5 + Seed, 255 - i, (i * 11 + Seed) & 0xFF));
    return Out;
}

// One image to be encoded. Pixels needs Width * Height palette indices, also for an interlaced
// image, whose rows are put in stored order later.
struct GifImage
{
    int Width = 1, Height = 1;
    std::vector<int> Pixels; // picture order: row by row from the top
    int LocalBits = 0;       // 0: no local table
    std::vector<TColor> LocalColors;
    bool Interlaced = false;
    int MinSize = 0; // 0: from the colour bits
};

// The picture rows in the order an interlaced image stores them. For ten rows that is 0, 8, then
// 4, then 2, 6, then 1, 3, 5, 7, 9. A pass that would start below the last row adds nothing.
std::vector<int> InterlacedRows(int Height)
{
    std::vector<int> Rows;
    const int Start[] = {0, 4, 2, 1}, Step[] = {8, 8, 4, 2};
    for (int Pass = 0; Pass < 4; ++Pass)
        for (int Row = Start[Pass]; Row < Height; Row += Step[Pass])
            Rows.push_back(Row);
    return Rows;
}

// Grows a file step by step: the constructor writes what precedes the images, Image and Raw append
// and can be chained, and Done closes the file.
class GifFile
{
public:
    Bytes B;
    // Version must have six characters. Width and Height are those of the screen; each image
    // brings its own size. Without a global table the part written here is 13 bytes long, which
    // the tests below count on for their offsets.
    GifFile(const char *Version, int GlobalBits, const std::vector<TColor> &Colors = {}, int Width = 8,
            int Height = 8)
    {
        B.insert(B.end(), Version, Version + 6);
        AppendLE16(B, Width);
        AppendLE16(B, Height);
        // The top bit announces a table and the low three bits hold its size less one: 8 bits give
        // 0x87, for 256 entries.
        B.push_back(GlobalBits ? std::uint8_t(0x80 | (GlobalBits - 1)) : 0);
        B.push_back(0);
        B.push_back(0);
        if (GlobalBits)
            PutTable(B, GlobalBits, Colors);
    }
    GifFile &Image(const GifImage &I)
    {
        B.push_back(0x2C);
        AppendLE16(B, 0);
        AppendLE16(B, 0);
        AppendLE16(B, I.Width);
        AppendLE16(B, I.Height);
        B.push_back(std::uint8_t((I.LocalBits ? 0x80 | (I.LocalBits - 1) : 0) | (I.Interlaced ? 0x40 : 0)));
        if (I.LocalBits)
            PutTable(B, I.LocalBits, I.LocalColors);
        std::vector<int> Stored;
        if (I.Interlaced) {
            // Rows are fetched from the picture in the order of the passes, so the reader has to
            // put them back.
            for (const int Row : InterlacedRows(I.Height))
                for (int x = 0; x < I.Width; ++x)
                    Stored.push_back(I.Pixels[std::size_t(Row * I.Width + x)]);
        } else {
            Stored = I.Pixels;
        }
        // With MinSize left at 0 the code size is 8 whatever the number of colours, so any index
        // below 256 can be encoded.
        const int MinSize = I.MinSize ? I.MinSize : 8;
        B.push_back(std::uint8_t(MinSize));
        PutSubBlocks(B, LzwEncode(Stored, MinSize));
        return *this;
    }
    // Adds bytes as they are, for extensions and for blocks that no valid image would have.
    GifFile &Raw(const Bytes &Data)
    {
        B.insert(B.end(), Data.begin(), Data.end());
        return *this;
    }
    // Adds the trailer to B itself, so it is called once, at the end. Tests that need to append
    // more remove that last byte again.
    Bytes Done()
    {
        B.push_back(0x3B);
        return B;
    }
};

// Indices that stay below Colors and seldom repeat their neighbours. The i / 13 term breaks the
// plain step of 7: pixel 14 of a 16-colour picture gives (98 + 1) % 16 = 3. Another Seed shifts
// the values, so images of one file can be told apart.
GifImage Pattern(int Width, int Height, int Colors, int Seed = 0)
{
    GifImage I;
    I.Width = Width;
    I.Height = Height;
    for (int i = 0; i < Width * Height; ++i)
        I.Pixels.push_back((i * 7 + Seed + (i / 13) % 3) % Colors);
    return I;
}

// Palette indices, not colours, row by row from the top like GifImage::Pixels, so the two compare
// directly.
std::vector<int> Pixels(const TPixelGraphic &G)
{
    std::vector<int> Out;
    for (int y = 0; y < G.GetHeight(); ++y)
        for (int x = 0; x < G.GetWidth(); ++x)
            Out.push_back(G.GetPixel(x, y));
    return Out;
}

void ReadGif(const Bytes &Data, TPixelGraphic &G, int Index = 0)
{
    TMemoryStream S(Data);
    tGifFileFormatReader().ReadImage(S, G, Index);
}

// The message of the library's error, or "(loaded)" if there was none, so that success and failure
// are both checked by one comparison. Other exceptions pass and fail the test.
std::string ReadError(const Bytes &Data, int Index = 0)
{
    TPixelGraphic G;
    try {
        ReadGif(Data, G, Index);
    } catch (const EPixelGraphic &E) {
        return E.what();
    }
    return "(loaded)";
}

TGraphicInfo Info(const Bytes &Data, int Index = 0)
{
    TMemoryStream S(Data);
    TGraphicInfo I;
    tGifFileFormatReader().GetInfo(S, Index, I);
    return I;
}

// The table's size sets the depth: 1 bit gives pgbc1, 2 to 4 bits pgbc4, more pgbc8. The palette
// keeps the table's own count, 32 entries at pgbc8 for instance, and a local table wins over the
// global one.
TEST(GIFTest, DepthAndPaletteFollowTheColourTable)
{
    const struct
    {
        const char *Name;
        int GlobalBits, LocalBits;
        TPGBitCount Depth;
        int PaletteCount;
    } Cases[] = {
        {"2 colours global", 1, 0, pgbc1, 2},           {"4 colours global", 2, 0, pgbc4, 4},
        {"16 colours global", 4, 0, pgbc4, 16},         {"32 colours global", 5, 0, pgbc8, 32},
        {"256 colours global", 8, 0, pgbc8, 256},       {"16 colours local over 256 global", 8, 4, pgbc4, 16},
        {"2 colours local, no global", 0, 1, pgbc1, 2},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Name);
        const int Bits = C.LocalBits ? C.LocalBits : C.GlobalBits;
        GifImage I = Pattern(21, 9, 1 << Bits);
        I.LocalBits = C.LocalBits;
        // With LocalBits 0 this ramp has one entry, which Image does not write.
        I.LocalColors = Ramp(1 << C.LocalBits, 3);
        const Bytes Data = GifFile("GIF89a", C.GlobalBits, Ramp(1 << C.GlobalBits)).Image(I).Done();
        TPixelGraphic G;
        ReadGif(Data, G);
        EXPECT_EQ(G.GetBitCount(), C.Depth);
        EXPECT_EQ(G.GetPaletteCount(), C.PaletteCount);
        const auto Colors = C.LocalBits ? I.LocalColors : Ramp(1 << C.GlobalBits);
        for (int i = 0; i < C.PaletteCount; ++i)
            EXPECT_EQ(G.GetPaletteEntry(i), Colors[std::size_t(i)]) << "entry " << i;
        EXPECT_EQ(Pixels(G), I.Pixels);
    }
}

TEST(GIFTest, LargeImageRunsThroughTableGrowthAndClearCodes)
{
    // 60000 pixels are far more than one string table covers, so the codes grow to full width and
    // the table is cleared on the way.
    GifImage I = Pattern(300, 200, 256);
    for (int i = 0; i < 300 * 40; ++i)
        I.Pixels[std::size_t(i)] = 5; // long runs: codes that are not in the table yet
    TPixelGraphic G;
    ReadGif(GifFile("GIF89a", 8, Ramp(256)).Image(I).Done(), G);
    const auto Got = Pixels(G);
    ASSERT_EQ(Got.size(), I.Pixels.size());
    for (std::size_t i = 0; i < Got.size(); ++i)
        ASSERT_EQ(Got[i], I.Pixels[i]) << "at " << i % 300 << "," << i / 300;
}

TEST(GIFTest, NoColourTablesGiveABlackPalette)
{
    GifImage I = Pattern(4, 4, 2);
    I.MinSize = 2;
    TPixelGraphic G;
    ReadGif(GifFile("GIF89a", 0).Image(I).Done(), G);
    // The pixels use indices 0 and 1, yet without any table the palette has a single black entry.
    EXPECT_EQ(G.GetBitCount(), pgbc1);
    EXPECT_EQ(G.GetPaletteCount(), 1);
    EXPECT_EQ(G.GetPaletteEntry(0), RGB(0, 0, 0));
}

TEST(GIFTest, InterlacedRowsLandInTheirPlaces)
{
    // The heights leave some passes without rows: 1 needs the first pass only, 3 skips the second,
    // and 5 is the first listed height at which all four have a row.
    for (const int Height : {1, 3, 5, 10, 17}) {
        SCOPED_TRACE(Height);
        GifImage I;
        I.Width = 3;
        I.Height = Height;
        I.Interlaced = true;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < 3; ++x)
                I.Pixels.push_back(y * 10 + x);
        TPixelGraphic G;
        const Bytes Data = GifFile("GIF89a", 8, Ramp(256)).Image(I).Done();
        ReadGif(Data, G);
        EXPECT_EQ(Pixels(G), I.Pixels);
        EXPECT_EQ(Info(Data).Remarks, "Interlaced");
    }
}

// Three images of different sizes, the last with its own 16 colours, so an image picked by a wrong
// index shows in size, depth or pixels.
Bytes ThreeImages()
{
    GifImage Second = Pattern(5, 2, 16, 1);
    Second.LocalBits = 4;
    Second.LocalColors = Ramp(16, 9);
    return GifFile("GIF89a", 8, Ramp(256))
        .Image(Pattern(3, 3, 256))
        .Image(Pattern(4, 4, 256, 5))
        .Image(Second)
        .Done();
}

TEST(GIFTest, ImageIndexChoosesAnImageAtItsOwnSize)
{
    const Bytes Data = ThreeImages();
    TPixelGraphic G;
    ReadGif(Data, G, 2);
    EXPECT_EQ(G.GetWidth(), 5);
    EXPECT_EQ(G.GetHeight(), 2);
    EXPECT_EQ(Pixels(G), Pattern(5, 2, 16, 1).Pixels);
    // The same picture object is loaded again with another size and depth, so nothing of the first
    // load may remain.
    ReadGif(Data, G, 1);
    EXPECT_EQ(Pixels(G), Pattern(4, 4, 256, 5).Pixels);

    const TGraphicInfo I = Info(Data, 0);
    EXPECT_EQ(I.ImageCount, 3);
    EXPECT_EQ(I.Width, 3);
    EXPECT_EQ(I.Height, 3);
    // Colours of the last image in the file, whichever was asked for.
    EXPECT_EQ(I.ColorText, "16");
    EXPECT_EQ(I.BitCount, 4);
    EXPECT_EQ(I.Details, "89a");
    EXPECT_EQ(I.Remarks, "Non-interlaced");
}

TEST(GIFTest, ReadImageReportsWhatGetInfoReports)
{
    const Bytes Three = ThreeImages();
    Bytes NotGif = Three;
    NotGif[0] = 'J';
    const struct
    {
        const char *Name;
        Bytes Data;
        int Index;
        std::string Message;
    } Cases[] = {
        {"index past the last image", Three, 3, "Index out of bounds"},
        {"negative index", Three, -1, "Index out of bounds"},
        {"no GIF", NotGif, 0, "Not a proper GIF file"},
        {"empty", Bytes{}, 0, "Not a proper GIF file"},
        {"header only", Bytes{'G', 'I', 'F', '8', '9', 'a'}, 0, "Index out of bounds"},
    };
    // Each damaged file or bad index goes through both ways in, which must agree on the message.
    // Six bytes of header pass as a GIF but hold no image, so even index 0 is out of bounds there.
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(ReadError(C.Data, C.Index), C.Message);
        TMemoryStream S(C.Data);
        TGraphicInfo I;
        try {
            tGifFileFormatReader().GetInfo(S, C.Index, I);
            ADD_FAILURE() << "GetInfo accepted it";
        } catch (const EPixelGraphic &E) {
            EXPECT_EQ(std::string(E.what()), C.Message);
        }
    }
}

TEST(GIFTest, FailingProgressEndHandlerDoesNotHideTheReadError)
{
    TPixelGraphic G;
    // The end handler also runs when the read fails. If its exception replaced the one under way,
    // the message below would be different.
    G.SetOnProgressEnd([](TPixelGraphic *) { throw std::runtime_error("handler"); });
    try {
        ReadGif(ThreeImages(), G, 3);
        ADD_FAILURE() << "an index past the last image was read";
    } catch (const EPixelGraphic &E) {
        EXPECT_STREQ(E.what(), "Index out of bounds");
    }
}

TEST(GIFTest, VersionFromTheFifthByte)
{
    GifImage I = Pattern(2, 2, 4);
    EXPECT_EQ(Info(GifFile("GIF87a", 2, Ramp(4)).Image(I).Done()).Details, "87a");
    EXPECT_EQ(Info(GifFile("GIF89a", 2, Ramp(4)).Image(I).Done()).Details, "89a");
    // Only '7' in the fifth byte gives "87a"; another character there, as the 'x' here, is
    // reported as "89a".
    EXPECT_EQ(Info(GifFile("GIF8xa", 2, Ramp(4)).Image(I).Done()).Details, "89a");
}

TEST(GIFTest, ExtensionsAreSteppedOver)
{
    // An extension is 0x21, a label and blocks led by their length, up to a zero length. The data
    // blocks differ in size and number here, so a walk that took a fixed length for granted would
    // lose its place before the images.
    const Bytes Netscape = {0x21, 0xFF, 0x0B, 'N', 'E',  'T',  'S',  'C',  'A', 'P',
                            'E',  '2',  '.',  '0', 0x03, 0x01, 0x05, 0x00, 0x00};
    const Bytes OtherApp = {0x21, 0xFF, 0x0B, 'X', 'M',  'P', ' ', 'D',  'a', 't',
                            'a',  'X',  'M',  'P', 0x02, 'a', 'b', 0x01, 'c', 0x00};
    const Bytes Control = {0x21, 0xF9, 0x04, 0x09, 0x0A, 0x00, 0x03, 0x00};
    const Bytes Comment = {0x21, 0xFE, 0x03, 'a', 'b', 'c', 0x02, 'd', 'e', 0x00};
    const Bytes PlainText = {0x21, 0x01, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 1, 0, 0x02, 'h', 'i', 0x00};
    const GifImage First = Pattern(3, 2, 4), Second = Pattern(2, 3, 4, 1);
    const Bytes Data = GifFile("GIF89a", 2, Ramp(4))
                           .Raw(Netscape)
                           .Raw(Comment)
                           .Raw(Control)
                           .Image(First)
                           .Raw(OtherApp)
                           .Raw(PlainText)
                           .Raw(Control)
                           .Image(Second)
                           .Done();
    EXPECT_EQ(Info(Data).ImageCount, 2);
    TPixelGraphic G;
    ReadGif(Data, G, 1);
    EXPECT_EQ(Pixels(G), Second.Pixels);

    // An unknown extension label or block introducer ends the walk: later images are not counted.
    const Bytes Unknown =
        GifFile("GIF89a", 2, Ramp(4)).Image(First).Raw({0x21, 0x77, 0x00}).Image(Second).Done();
    // The file stays readable up to the unknown block, so the first image counts.
    EXPECT_EQ(Info(Unknown).ImageCount, 1);
    const Bytes Stray = GifFile("GIF89a", 2, Ramp(4)).Image(First).Raw({0x42}).Image(Second).Done();
    EXPECT_EQ(Info(Stray).ImageCount, 1);
}

TEST(GIFTest, SpareGlobalEntriesAreBlackOnEveryLoad)
{
    // The first image's local 256-colour table raises the global bits to 8; the second image uses
    // the 2-colour global table and so gets 256 entries, of which only two come from the file.
    GifImage First = Pattern(2, 2, 256);
    First.LocalBits = 8;
    First.LocalColors = Ramp(256, 40);
    GifImage Second = Pattern(2, 2, 2);
    const Bytes Data = GifFile("GIF89a", 1, {RGB(1, 2, 3), RGB(4, 5, 6)}).Image(First).Image(Second).Done();

    // A load of another file first must leave nothing behind.
    TPixelGraphic Other;
    // This file fills all 256 entries with colours, so anything kept between loads would appear in
    // the spare entries checked below.
    ReadGif(GifFile("GIF89a", 8, Ramp(256, 99)).Image(Pattern(2, 2, 256)).Done(), Other);
    TPixelGraphic G;
    ReadGif(Data, G, 1);
    ASSERT_EQ(G.GetPaletteCount(), 256);
    EXPECT_EQ(G.GetPaletteEntry(1), RGB(4, 5, 6));
    for (int i = 2; i < 256; ++i)
        ASSERT_EQ(G.GetPaletteEntry(i), RGB(0, 0, 0)) << "entry " << i;
}

TEST(GIFTest, DamagedFilesEndEarlyOrFailCleanly)
{
    const Bytes Good = GifFile("GIF89a", 8, Ramp(256)).Image(Pattern(40, 30, 256)).Done();
    // The image data begins after header, screen, table and descriptor; cut it in its middle.
    const std::size_t DataStart = 13 + 768 + 10;
    // The offset is 13 bytes of header and screen, 256 * 3 of table and 10 of descriptor, 791 in
    // all; the file ends 200 bytes later.
    const Bytes CutInData(Good.begin(), Good.begin() + std::ptrdiff_t(DataStart + 200));
    TPixelGraphic G;
    ASSERT_NO_THROW(ReadGif(CutInData, G));
    EXPECT_EQ(G.GetWidth(), 40);
    const auto Want = Pattern(40, 30, 256).Pixels;
    const auto Got = Pixels(G);
    EXPECT_EQ(Got[0], Want[0]);
    EXPECT_EQ(Got.back(), 0) << "rows past the cut keep their cleared contents";

    const Bytes NoTrailer(Good.begin(), Good.end() - 1);
    EXPECT_EQ(ReadError(NoTrailer), "(loaded)");
    // Five of the descriptor's ten bytes are no image, so the file counts as having none and index
    // 0 is out of bounds. A cut inside the table ends the same way.
    const Bytes CutInDescriptor(Good.begin(), Good.begin() + std::ptrdiff_t(13 + 768 + 5));
    EXPECT_EQ(ReadError(CutInDescriptor), "Index out of bounds");
    const Bytes CutInTable(Good.begin(), Good.begin() + 100);
    EXPECT_EQ(ReadError(CutInTable), "Index out of bounds");

    // Sub-block lengths pointing past the end, garbage codes, code chains that loop: an image or
    // an error, never a read outside the data.
    Bytes Garbage = GifFile("GIF89a", 8, Ramp(256)).Done();
    Garbage.pop_back();
    // A descriptor for a 16 x 16 image without a table of its own, then the code size 8; the
    // blocks of random bytes follow as its data.
    Garbage.insert(Garbage.end(), {0x2C, 0, 0, 0, 0, 16, 0, 16, 0, 0, 8});
    // A fixed start value makes the same bytes on each run, so a failure can be repeated. The
    // multiplication wraps in 32 bits by design of unsigned arithmetic.
    std::uint32_t Seed = 12345;
    for (int Block = 0; Block < 8; ++Block) {
        Garbage.push_back(255);
        for (int i = 0; i < 255; ++i) {
            Seed = Seed * 1103515245 + 12345;
            Garbage.push_back(std::uint8_t(Seed >> 16));
        }
    }
    Garbage.push_back(200); // a block longer than what is left
    Garbage.push_back(1);
    EXPECT_EQ(ReadError(Garbage), "(loaded)");

    // Code sizes outside the 2 to 8 that GIF uses; even these must give a picture and not an
    // error.
    for (const int MinSize : {0, 1, 12, 255}) {
        SCOPED_TRACE(MinSize);
        Bytes Odd = GifFile("GIF89a", 1, Ramp(2)).Done();
        Odd.pop_back();
        Odd.insert(Odd.end(),
                   {0x2C, 0, 0, 0, 0, 4, 0, 4, 0, 0, std::uint8_t(MinSize), 3, 0xFF, 0x00, 0x55, 0, 0x3B});
        EXPECT_EQ(ReadError(Odd), "(loaded)");
    }
}

TEST(GIFTest, FilesCutShortLoadAsFarAsTheyGoAndTheRestStaysZero)
{
    // The LZW data begins after header, screen, table, descriptor, code size and block length.
    const std::size_t DataStart = 13 + 768 + 10 + 2;
    const Bytes File = GifFile("GIF89a", 8, Ramp(256)).Image(Pattern(40, 30, 256)).Done();
    // One byte holds eight bits, less than the first nine-bit code, so no pixel is set. In the
    // second case rows 0 to 3 need 160 pixels, fewer than the 177 that are sure to come, and row
    // 10 starts at pixel 400, which is never reached. The rows between are left unchecked.
    const TCutCase Cases[] = {
        {"in the first code", DataStart + 1, 0, 0, 0, 30},
        {"in the data: 200 bytes of at most 9-bit codes give 177 to 400 pixels", DataStart + 200, 0, 4, 10,
         30},
        {"without the trailer", File.size() - 1, 0, 30, 0, 0},
    };
    ExpectCutFilesLoad(File, "gif", Cases, "");

    GifImage Interlaced = Pattern(40, 30, 256);
    Interlaced.Interlaced = true;
    // Only the cut in the first code is tried, as a later one would leave filled rows scattered
    // over the picture, which a single range cannot describe.
    const TCutCase FirstCode[] = {{"in the first code", DataStart + 1, 0, 0, 0, 30}};
    ExpectCutFilesLoad(GifFile("GIF89a", 8, Ramp(256)).Image(Interlaced).Done(), "gif", FirstCode, "");
}

TEST(GIFTest, SizesTheDataCannotFillAreRefused)
{
    Bytes ZeroWidth = GifFile("GIF89a", 1, Ramp(2)).Done();
    ZeroWidth.pop_back();
    ZeroWidth.insert(ZeroWidth.end(), {0x2C, 0, 0, 0, 0, 0, 0, 4, 0, 0, 2, 2, 0x4C, 0x01, 0, 0x3B});
    EXPECT_EQ(ReadError(ZeroWidth), "Width = 0 or Height = 0");

    // 65535 x 65535 pixels from three bytes of data: refused before any memory is taken.
    Bytes Bomb = GifFile("GIF89a", 8, Ramp(256)).Done();
    Bomb.pop_back();
    Bomb.insert(Bomb.end(), {0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 8, 2, 0x00, 0x01, 0, 0x3B});
    EXPECT_EQ(ReadError(Bomb), "Not a proper GIF file");
    // GetInfo takes the size from the descriptor and does not refuse the file as loading does.
    EXPECT_EQ(Info(Bomb).Width, 65535);
}

TEST(GIFTest, LoadsOnSeveralThreadsThroughOneReader)
{
    // Both threads share this one reader, while each round has its own stream and picture, so
    // state kept in the reader by one load could spoil the pixels of another.
    const tGifFileFormatReader Reader;
    const Bytes A = GifFile("GIF89a", 8, Ramp(256)).Image(Pattern(64, 48, 256, 1)).Done();
    const Bytes B =
        GifFile("GIF87a", 4, Ramp(16)).Image(Pattern(33, 70, 16, 2)).Image(Pattern(9, 9, 16)).Done();
    const auto Load = [&](const Bytes &Data, int Index, const std::vector<int> &Want, bool &Ok) {
        Ok = true;
        for (int Round = 0; Round < 30; ++Round) {
            TMemoryStream S(Data);
            TPixelGraphic G;
            Reader.ReadImage(S, G, Index);
            Ok = Ok && Pixels(G) == Want;
        }
    };
    bool OkA = false, OkB = false;
    // The pixel lists are copied into the threads, but the files and flags go by reference and
    // must live until both joins. The flags are read only after that.
    std::thread Ta(Load, std::cref(A), 0, Pattern(64, 48, 256, 1).Pixels, std::ref(OkA));
    std::thread Tb(Load, std::cref(B), 0, Pattern(33, 70, 16, 2).Pixels, std::ref(OkB));
    Ta.join();
    Tb.join();
    EXPECT_TRUE(OkA);
    EXPECT_TRUE(OkB);
}

TEST(GIFTest, ProgressAbortKeepsTheRowsDone)
{
    TPixelGraphic G;
    int Calls = 0;
    G.SetOnProgress([&](TPixelGraphic *, int Step, int Max, bool &Abort) {
        ++Calls;
        // Max is one less than the ten rows.
        EXPECT_EQ(Max, 9);
        Abort = Step == 3;
    });
    const GifImage I = Pattern(5, 10, 256, 1);
    ReadGif(GifFile("GIF89a", 8, Ramp(256)).Image(I).Done(), G);
    EXPECT_EQ(Calls, 3);
    const auto Got = Pixels(G);
    // Five pixels a row and three rows done before the abort make 15. Nothing is claimed about the
    // rows after them.
    EXPECT_TRUE(std::equal(Got.begin(), Got.begin() + 15, I.Pixels.begin()));
}

TEST(GIFTest, Signature)
{
    tGifFileFormatReader R;
    // The header starts as zeros and only three letters are set, so they alone must be enough; the
    // version is not looked at.
    TFileHeader H{};
    H[0] = 'G';
    H[1] = 'I';
    H[2] = 'F';
    EXPECT_TRUE(R.IsFormat(H));
    H[2] = 'X';
    EXPECT_FALSE(R.IsFormat(H));
    EXPECT_EQ(R.Extension, "gif");
    EXPECT_EQ(R.Description, "GIF");
}

} // namespace
