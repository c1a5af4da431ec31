// The PNG reader and writer: round trips at every depth, files of every colour type and depth made
// with libpng itself, transparency, gamma, the header query, damaged and hostile files.

#include "imagelib/formats/PNG.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/FileFormat.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Prompter.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/StandardFormats.h"

#include "FormatTesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

namespace {

// The shared test helpers bound to the PNG classes: Encode gives a picture's file as bytes, Decode
// loads such bytes into a picture, InfoOf asks for the header information alone.
constexpr auto Encode = EncodeWith<TPNGFileFormatWriter>;
constexpr auto Decode = DecodeWith<TPNGFileFormatReader>;
constexpr auto InfoOf = InfoWith<TPNGFileFormatReader>;

// Gives the message of the PNG exception that Body throws, or an empty string when it ends
// normally; the truncation test tells the two outcomes apart by that.
template <class F> std::string PngError(F &&Body)
{
    return FormatErrorOf<EPGPNGFileFormatReaderWriter>(Body);
}

class PNGTest : public TFormatTest
{
};

// ---------------------------------------------------------------------------------------------------
// Fixtures: PNG files written by libpng from rows in the file's own sample layout.

struct TPngFixture
{
    // BitDepth counts the bits of one sample, not of a pixel: RGB at depth 16 has 48 bits per
    // pixel. The defaults describe 8-bit RGB, but a size must be set.
    int Width = 0, Height = 0, BitDepth = 8, ColorType = PNG_COLOR_TYPE_RGB;
    bool Interlaced = false;
    std::vector<Bytes> Rows; // packed as in the file, 16-bit samples big-endian
    std::vector<png_color> Palette;
    Bytes PaletteAlpha;                // tRNS of a paletted file
    // Not owned, here and in Background: the colour pointed to must live until MakePng has
    // returned, also when the fixture is copied. Null leaves the chunk out.
    const png_color_16 *Transparent{}; // tRNS of a grey or RGB file
    const png_color_16 *Background{};  // bKGD
    int GammaFixed = 0;                // gAMA times 100000, 0 for none
    bool Offset = false;               // oFFs
    std::size_t StoredIdatSize = 0;    // > 0: rows stored unfiltered and uncompressed, IDAT chunks this long
};

// Sets the header fields only. The caller still has to add one full row per line of Height, since
// libpng reads through the row pointers without knowing how long the rows are, and a palette for a
// paletted file.
TPngFixture Fixture(int Width, int Height, int BitDepth, int ColorType, bool Interlaced = false)
{
    TPngFixture F;
    F.Width = Width;
    F.Height = Height;
    F.BitDepth = BitDepth;
    F.ColorType = ColorType;
    F.Interlaced = Interlaced;
    return F;
}

// The write callback for libpng. The io pointer is the byte vector that MakePng registers, so the
// file grows there in the order libpng sends it.
void AppendData(png_structp Png, png_bytep Data, std::size_t Length)
{
    auto *Out = static_cast<Bytes *>(png_get_io_ptr(Png));
    Out->insert(Out->end(), Data, Data + Length);
}

// Works on its own copy of the fixture, because libpng is handed writable pointers into the rows
// and the palette. On failure the test is marked as failed and the result is empty.
Bytes MakePng(TPngFixture F)
{
    Bytes Out;
    png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop Info = png_create_info_struct(Png);
    // With no error handler given, libpng reports an error by jumping back to this point, which
    // then returns non-zero. Both structures are freed here because the normal end of the function
    // is not reached.
    if (setjmp(png_jmpbuf(Png))) {
        png_destroy_write_struct(&Png, &Info);
        ADD_FAILURE() << "the fixture could not be written";
        return {};
    }
    png_set_write_fn(Png, &Out, AppendData, nullptr);
    // The size, depth and colour type have to be known first: the calls below are checked against
    // them, and png_write_info sends the header and the optional chunks out together.
    png_set_IHDR(Png, Info, png_uint_32(F.Width), png_uint_32(F.Height), F.BitDepth, F.ColorType,
                 F.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // An optional chunk is written only if its field is set. tRNS has two forms: a list of alpha
    // values for palette entries, or one colour of a grey or RGB file that counts as transparent.
    if (!F.Palette.empty())
        png_set_PLTE(Png, Info, F.Palette.data(), int(F.Palette.size()));
    if (!F.PaletteAlpha.empty())
        png_set_tRNS(Png, Info, F.PaletteAlpha.data(), int(F.PaletteAlpha.size()), nullptr);
    if (F.Transparent)
        png_set_tRNS(Png, Info, nullptr, 0, const_cast<png_color_16p>(F.Transparent));
    if (F.Background)
        png_set_bKGD(Png, Info, const_cast<png_color_16p>(F.Background));
    if (F.GammaFixed)
        png_set_gAMA_fixed(Png, Info, F.GammaFixed);
    if (F.Offset)
        png_set_oFFs(Png, Info, 3, 4, PNG_OFFSET_PIXEL);
    // Level 0 and no filter put the rows into the file as they are, each after its filter byte.
    // The buffer size sets the IDAT length, so a test can work out which rows lie before a given
    // cut.
    if (F.StoredIdatSize > 0) {
        png_set_compression_level(Png, 0);
        png_set_filter(Png, 0, PNG_FILTER_NONE);
        png_set_compression_buffer_size(Png, F.StoredIdatSize);
    }
    png_write_info(Png, Info);
    std::vector<png_bytep> Rows;
    // The pointers lead into F.Rows, so the rows must not change size until the image is written.
    // For an interlaced file png_write_image picks the pixels of each pass itself; the rows stay
    // complete.
    for (Bytes &R : F.Rows)
        Rows.push_back(R.data());
    png_write_image(Png, Rows.data());
    png_write_end(Png, nullptr);
    png_destroy_write_struct(&Png, &Info);
    return Out;
}

// A chunk's data offset in a file (after its length and type), or 0.
std::size_t FindChunk(const Bytes &Data, const char *Type)
{
    // Chunks begin after the 8 signature bytes. Each has 4 bytes of length, 4 of type, its data
    // and 4 of CRC, hence the step of 12 + Length. IHDR with 13 data bytes gives the offset 16,
    // and the next chunk starts at 33. No data can start at 0, so 0 is free to mean not found.
    for (std::size_t i = 8; i + 8 <= Data.size();) {
        const std::uint32_t Length =
            (std::uint32_t(Data[i]) << 24) | (Data[i + 1] << 16) | (Data[i + 2] << 8) | Data[i + 3];
        if (std::memcmp(&Data[i + 4], Type, 4) == 0)
            return i + 8;
        i += 12 + Length;
    }
    return 0;
}

// Needs four bytes from At on. Eight bytes before a chunk's data offset it reads that chunk's
// length.
std::uint32_t BigEndian32(const Bytes &Data, std::size_t At)
{
    return (std::uint32_t(Data[At]) << 24) | (Data[At + 1] << 16) | (Data[At + 2] << 8) | Data[At + 3];
}

// Has to follow a change to a chunk's data, or libpng sees a damaged chunk and not the new value.
// DataAt must be an offset that FindChunk really found, as the length and type are read from
// before it.
void FixChunkCrc(Bytes &Data, std::size_t DataAt)
{
    const std::uint32_t Length = BigEndian32(Data, DataAt - 8);
    // The CRC covers the type and the data but not the length, so it starts 4 bytes before the
    // data and runs over Length + 4 bytes.
    const std::uint32_t Crc = std::uint32_t(crc32(0, &Data[DataAt - 4], Length + 4));
    for (int i = 0; i < 4; ++i)
        Data[DataAt + Length + std::size_t(i)] = std::uint8_t(Crc >> (24 - 8 * i));
}

// Pixels compared as the picture stores them; says where the first difference is.
::testing::AssertionResult SamePixels(const TPixelGraphic &A, const TPixelGraphic &B)
{
    // GetPixel gives an index for paletted pictures, so equal numbers mean little unless the
    // depths agree. Palettes are not compared here; a test that cares about them does so itself.
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight() || A.GetBitCount() != B.GetBitCount())
        return ::testing::AssertionFailure() << "size or depth differs";
    for (int y = 0; y < A.GetHeight(); ++y)
        for (int x = 0; x < A.GetWidth(); ++x)
            if (A.GetPixel(x, y) != B.GetPixel(x, y))
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << ": " << A.GetPixel(x, y) << " vs " << B.GetPixel(x, y);
    return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------------------------------

TEST_F(PNGTest, SignatureIsTheEightPngBytes)
{
    TFileHeader H{137, 80, 78, 71, 13, 10, 26, 10};
    EXPECT_TRUE(TPNGFileFormatReader().IsFormat(H));
    // The first seven bytes still match, so the eighth must be looked at too.
    H[7] = 0;
    EXPECT_FALSE(TPNGFileFormatReader().IsFormat(H));
    EXPECT_FALSE(TPNGFileFormatReader().IsFormat(TFileHeader{0xFF, 0xD8}));
    EXPECT_EQ(TPNGFileFormatReader().Description, "Portable Network Graphics");
    EXPECT_EQ(TPNGFileFormatWriter().CanWriteResolutions, 255);
}

TEST_F(PNGTest, EveryDepthRoundTripsExactly)
{
    // Of the grey pictures only the one with 256 levels becomes a grey file. Black and white and
    // the 16 greys go out with a palette, so a PLTE chunk is expected for them.
    struct
    {
        const char *Name;
        TPGBitCount Depth;
        TPaletteIdent Ident; // pUnknown: a palette of its own
        int FileColorType;
    } Cases[] = {{"black and white", pgbc1, pBlackWhite, PNG_COLOR_TYPE_PALETTE},
                 {"2 colours", pgbc1, pUnknown, PNG_COLOR_TYPE_PALETTE},
                 {"16 greys", pgbc4, pGray16, PNG_COLOR_TYPE_PALETTE},
                 {"16 system colours", pgbc4, pSys16, PNG_COLOR_TYPE_PALETTE},
                 {"16 colours", pgbc4, pUnknown, PNG_COLOR_TYPE_PALETTE},
                 {"256 greys", pgbc8, pGray256, PNG_COLOR_TYPE_GRAY},
                 {"256 colours", pgbc8, pUnknown, PNG_COLOR_TYPE_PALETTE},
                 {"true colour", pgbc24, pTrueColor, PNG_COLOR_TYPE_RGB}};
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Name);
        TPixelGraphic G;
        // An odd width leaves the last byte of a low-depth row partly used: 37 pixels take 4 bytes
        // and 5 bits at 1 bit each, and 18 and a half bytes at 4 bits.
        G.SetSize(37, 13, C.Depth);
        const int Colors = C.Depth == pgbc24 ? 0 : 1 << BitsPerPixelOf(C.Depth);
        if (C.Ident == pUnknown) {
            G.SetPaletteCount(Colors);
            for (int i = 0; i < Colors; ++i)
                G.SetPaletteEntry(i, RGB(i * 3, 255 - i, (i * 37) & 0xFF));
        } else if (C.Depth != pgbc24) {
            G.SetPaletteIdent(C.Ident);
        }
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 37; ++x)
                G.SetPixel(x, y, C.Depth == pgbc24 ? int(RGB(x * 7, y * 19, x * y)) : (x * 3 + y) % Colors);
        const Bytes Data = Encode(G);
        const std::size_t Ihdr = FindChunk(Data, "IHDR");
        ASSERT_NE(Ihdr, 0u);
        // In the IHDR data the width and height take bytes 0 to 7; the bit depth is byte 8, the
        // colour type byte 9 and the interlace method byte 12.
        EXPECT_EQ(Data[Ihdr + 8], C.Depth == pgbc24 ? 8 : BitsPerPixelOf(C.Depth)) << "bit depth";
        EXPECT_EQ(Data[Ihdr + 9], C.FileColorType) << "colour type";
        EXPECT_EQ(Data[Ihdr + 12], 0) << "no interlace";
        const std::size_t Plte = FindChunk(Data, "PLTE");
        EXPECT_EQ(Plte != 0, C.FileColorType == PNG_COLOR_TYPE_PALETTE);
        if (Plte) {
            // A PLTE entry is 3 bytes, so 16 colours must give a length of 48. The length field
            // sits 8 bytes before the data.
            EXPECT_EQ(BigEndian32(Data, Plte - 8), std::uint32_t(3 * G.GetPaletteCount()));
        }

        TPixelGraphic Back;
        Decode(Data, Back);
        EXPECT_TRUE(SamePixels(G, Back));
        EXPECT_EQ(Back.Palette(), G.Palette());
        // The grey file carries no palette, so the reader has to set this one from the colour
        // type.
        if (C.Depth == pgbc8 && C.Ident == pGray256) {
            EXPECT_EQ(Back.GetPaletteIdent(), pGray256);
        }
    }
}

TEST_F(PNGTest, WriterStoresGammaOnlyWhenAsked)
{
    TPixelGraphic G;
    G.SetSize(4, 4, pgbc24);
    G.SetGamma(1.8);
    const Bytes With = Encode(G);
    const std::size_t Gama = FindChunk(With, "gAMA");
    ASSERT_NE(Gama, 0u);
    // The chunk holds the reciprocal times 100000: 1 / 1.8 = 0.555556 becomes 55556. Read back,
    // that is 1.79999, which is why the next check allows a small difference.
    EXPECT_EQ(BigEndian32(With, Gama), 55556u); // 1 / 1.8
    TPixelGraphic Back;
    Decode(With, Back);
    EXPECT_NEAR(Back.GetGamma(), 1.8, 1e-4);

    PNGWriteGamma = false;
    EXPECT_EQ(FindChunk(Encode(G), "gAMA"), 0u);

    // A gamma with no reciprocal is not written (libpng would refuse the chunk).
    PNGWriteGamma = true;
    G.SetGamma(0);
    EXPECT_EQ(FindChunk(Encode(G), "gAMA"), 0u);
}

// The usual gAMA of 1/2.2 describes what the screen does anyway: such a file shows as the same
// pixels stored in a BMP, which carries no gamma, and as other programs show it.
TEST_F(PNGTest, UsualFileGammaDrawsAsTheSamePixelsWithoutGamma)
{
    // Every component lies strictly between 0 and 255, because a gamma curve leaves both ends
    // where they are and would not show there.
    const std::vector<TColor> Colors = {RGB(0x9C, 0x6F, 0x16), RGB(10, 128, 250), RGB(1, 254, 77)};
    TPngFixture F = Fixture(int(Colors.size()), 1, 8, PNG_COLOR_TYPE_RGB);
    F.Rows.emplace_back();
    TPixelGraphic Source;
    Source.SetSize(int(Colors.size()), 1, pgbc24);
    for (int x = 0; x < int(Colors.size()); ++x) {
        F.Rows[0].insert(F.Rows[0].end(), {std::uint8_t(GetRValue(Colors[std::size_t(x)])),
                                           std::uint8_t(GetGValue(Colors[std::size_t(x)])),
                                           std::uint8_t(GetBValue(Colors[std::size_t(x)]))});
        Source.SetPixel(x, 0, int(Colors[std::size_t(x)]));
    }
    F.GammaFixed = 45455;
    TMemoryStream PngData(MakePng(F));
    TPixelGraphic Png;
    Png.LoadFromStream(PngData);
    TMemoryStream Saved;
    Source.SaveToStreamAs(Saved, "bmp");
    // A new stream over the saved bytes, so that reading begins at the start of the file.
    TMemoryStream BmpData(Saved.Data());
    TPixelGraphic Bmp;
    Bmp.LoadFromStream(BmpData);
    for (int x = 0; x < int(Colors.size()); ++x) {
        EXPECT_EQ(Png.GetPixelColor(x, 0), Colors[std::size_t(x)]) << "PNG, x " << x;
        EXPECT_EQ(Bmp.GetPixelColor(x, 0), Colors[std::size_t(x)]) << "BMP, x " << x;
    }
}

TEST_F(PNGTest, FileGammaBecomesThePicturesGamma)
{
    TPngFixture F = Fixture(2, 1, 8, PNG_COLOR_TYPE_GRAY);
    F.Rows = {{10, 20}};
    struct
    {
        const char *Name;
        int Stored; // gAMA x 100000, -1 for none
        double Expected;
    } Cases[] = {{"gAMA 0.45455", 45455, 1 / 0.45455},
                 {"no gAMA", -1, 1.8},
                 {"gAMA 1.0", 100000, 1.0},
                 {"gAMA 0", 0, 1.8}};
    // Differs from the 2.2 of the usual file, so the two rows that expect 1.8 prove that the
    // screen's gamma is used where the file has none or a 0.
    ScreenGamma = 1.8;
    for (const auto &C : Cases) {
        // MakePng leaves the chunk out for 0, so an ordinary value is written first, even for the
        // row that wants 0, and then overwritten in place.
        F.GammaFixed = C.Stored < 0 ? 0 : 45455;
        Bytes Data = MakePng(F);
        if (C.Stored >= 0) {
            // Patch the stored value, so that even a value libpng would not write can be read.
            const std::size_t At = FindChunk(Data, "gAMA");
            for (int i = 0; i < 4; ++i)
                Data[At + std::size_t(i)] = std::uint8_t(std::uint32_t(C.Stored) >> (24 - 8 * i));
            FixChunkCrc(Data, At);
        }
        TPixelGraphic G;
        G.SetReadWarningAction(pgwaIgnore);
        // Neither the file's gamma nor the screen's, so a load that left the old value alone would
        // fail the check below.
        G.SetGamma(0.5);
        Decode(Data, G);
        EXPECT_NEAR(G.GetGamma(), C.Expected, 1e-3) << C.Name;
        EXPECT_EQ(G.GetPixel(1, 0), 20) << C.Name;
    }
}

TEST_F(PNGTest, LowDepthGreyAndPaletteFilesLoadAsIndices)
{
    // 2-bit files load into 4-bit pictures, as there is no 2-bit depth among the expected ones.
    // The indices are not scaled up: level 3 of a 2-bit grey file stays 3, and pGray4 gives it its
    // shade.
    struct
    {
        const char *Name;
        int BitDepth, ColorType;
        TPGBitCount Depth;
        TPaletteIdent Ident; // pUnknown: the file's palette
    } Cases[] = {{"1-bit grey", 1, PNG_COLOR_TYPE_GRAY, pgbc1, pBlackWhite},
                 {"2-bit grey", 2, PNG_COLOR_TYPE_GRAY, pgbc4, pGray4},
                 {"4-bit grey", 4, PNG_COLOR_TYPE_GRAY, pgbc4, pGray16},
                 {"2-bit palette", 2, PNG_COLOR_TYPE_PALETTE, pgbc4, pUnknown},
                 {"4-bit palette", 4, PNG_COLOR_TYPE_PALETTE, pgbc4, pUnknown}};
    for (const auto &C : Cases) {
        for (bool Interlaced : {false, true}) {
            SCOPED_TRACE(std::string(C.Name) + (Interlaced ? ", interlaced" : ""));
            const int Levels = 1 << C.BitDepth;
            // The palette is one entry short of what the depth allows, 3 for 2 bits and 15 for 4.
            // A reader that took the count from the depth would give 4 or 16. The pixel values
            // stay below the shorter count.
            const int Used = C.ColorType == PNG_COLOR_TYPE_PALETTE ? Levels - 1 : Levels;
            TPngFixture F = Fixture(11, 5, C.BitDepth, C.ColorType, Interlaced);
            for (int i = 0; C.ColorType == PNG_COLOR_TYPE_PALETTE && i < Used; ++i)
                F.Palette.push_back({png_byte(10 + i), png_byte(200 - i), png_byte(i * 9)});
            auto Value = [&](int x, int y) { return (x + 2 * y) % Used; };
            for (int y = 0; y < 5; ++y) {
                // The row length rounded up to bytes: 11 pixels take 2 bytes at 1 bit, 3 at 2 bits
                // and 6 at 4 bits. Each pixel is then put in from the high end of its byte: at 2
                // bits, pixel 5 starts at bit 10, so it goes into byte 1 with a shift of 8 - 2 - 2
                // = 4.
                Bytes Row((11 * C.BitDepth + 7) / 8, 0);
                for (int x = 0; x < 11; ++x)
                    Row[std::size_t(x * C.BitDepth / 8)] |=
                        std::uint8_t(Value(x, y) << (8 - C.BitDepth - (x * C.BitDepth) % 8));
                F.Rows.push_back(Row);
            }
            TPixelGraphic G;
            Decode(MakePng(F), G);
            ASSERT_EQ(G.GetBitCount(), C.Depth);
            if (C.Ident != pUnknown) {
                EXPECT_EQ(G.GetPaletteIdent(), C.Ident);
            } else {
                ASSERT_EQ(G.GetPaletteCount(), Used);
                for (int i = 0; i < Used; ++i)
                    EXPECT_EQ(G.GetPaletteEntry(i), RGB(10 + i, 200 - i, i * 9));
            }
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 11; ++x)
                    ASSERT_EQ(G.GetPixel(x, y), Value(x, y)) << x << "," << y;
        }
    }
}

TEST_F(PNGTest, RowsKeepNothingOfTheMemoryTheyAreReadInto)
{
    // A picture read again at its size keeps its memory, cleared only pixel by pixel to a background
    // that is not 0; libpng leaves the bits past a row's last pixel as it finds them.
    for (const int BitDepth : {1, 2, 4})
        for (const bool Interlaced : {false, true}) {
            SCOPED_TRACE(std::to_string(BitDepth) + " bit" + (Interlaced ? ", interlaced" : ""));
            TPngFixture F = Fixture(11, 3, BitDepth, PNG_COLOR_TYPE_GRAY, Interlaced);
            F.Rows.assign(3, Bytes((11 * BitDepth + 7) / 8, 0));
            TPixelGraphic G;
            // The size and depth the file will load as, so that the memory is kept and not
            // replaced by a fresh, zeroed block. 2-bit files load at 4 bits, hence the two
            // choices.
            G.SetSize(11, 3, BitDepth == 1 ? pgbc1 : pgbc4);
            // Every pixel of the file is 0, so any other byte found after loading was left over
            // from here or from the background of 1. The check runs over the whole stored row,
            // past the last pixel.
            std::memset(G.GetBits(), 0xFF, std::size_t(G.GetImageSize()));
            G.SetBackgroundColorRaw(1);
            Decode(MakePng(F), G);
            for (int y = 0; y < 3; ++y)
                for (int i = 0; i < G.GetRowSize(); ++i)
                    ASSERT_EQ(G.GetScanLine(y)[i], 0) << "row " << y << " byte " << i;
        }
}

TEST_F(PNGTest, SixteenBitFilesKeepTheHighByte)
{
    TPngFixture Grey = Fixture(3, 2, 16, PNG_COLOR_TYPE_GRAY);
    // Samples are stored high byte first. 0xAB, 0xFF must load as 0xAB: the low byte is dropped
    // and does not round the high one up.
    Grey.Rows = {{0x12, 0x34, 0xAB, 0xFF, 0x00, 0x80}, {0xFF, 0xFF, 0x7F, 0x01, 0x01, 0x00}};
    TPixelGraphic G;
    Decode(MakePng(Grey), G);
    ASSERT_EQ(G.GetBitCount(), pgbc8);
    EXPECT_EQ(G.GetPaletteIdent(), pGray256);
    EXPECT_EQ(G.GetPixel(0, 0), 0x12);
    EXPECT_EQ(G.GetPixel(1, 0), 0xAB);
    EXPECT_EQ(G.GetPixel(1, 1), 0x7F);

    TPngFixture Rgb = Fixture(2, 1, 16, PNG_COLOR_TYPE_RGB);
    Rgb.Rows = {{0x10, 0, 0x20, 0, 0x30, 0, 0xF0, 0xFF, 0xE0, 0xFF, 0xD0, 0xFF}};
    // Loads into the picture that just held 8-bit grey, so this also shows that a load replaces
    // depth and pixels.
    Decode(MakePng(Rgb), G);
    ASSERT_EQ(G.GetBitCount(), pgbc24);
    EXPECT_EQ(G.GetPixelColor(0, 0), RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(G.GetPixelColor(1, 0), RGB(0xF0, 0xE0, 0xD0));
}

TEST_F(PNGTest, AdamSevenMatchesTheSameFileWithoutInterlace)
{
    // Neither side is a multiple of 8, so the pattern of the passes is cut off at the right and
    // the bottom. The products below stay under 256, so no two pixels have the same colour.
    TPngFixture F = Fixture(13, 11, 8, PNG_COLOR_TYPE_RGB);
    for (int y = 0; y < 11; ++y) {
        Bytes Row;
        for (int x = 0; x < 13; ++x)
            Row.insert(Row.end(), {std::uint8_t(x * 19), std::uint8_t(y * 23), std::uint8_t(x * y)});
        F.Rows.push_back(Row);
    }
    TPixelGraphic Plain;
    Decode(MakePng(F), Plain);
    F.Interlaced = true;
    const Bytes Data = MakePng(F);
    EXPECT_EQ(InfoOf(Data).Details, "RGB, interlaced");

    TPixelGraphic Interlaced;
    std::vector<int> Steps;
    Interlaced.SetOnProgress([&](TPixelGraphic *, int Step, int Max, bool &) {
        // Progress counts all rows in each of the seven passes, also rows to which a pass adds no
        // pixel. 11 rows give 77 steps, 0 to 76.
        EXPECT_EQ(Max, 7 * 11);
        Steps.push_back(Step);
    });
    Decode(Data, Interlaced);
    EXPECT_TRUE(SamePixels(Plain, Interlaced));
    EXPECT_EQ(Plain.GetPixelColor(12, 10), RGB(12 * 19, 10 * 23, 120));
    ASSERT_EQ(Steps.size(), 77u);
    EXPECT_EQ(Steps.front(), 0);
    EXPECT_EQ(Steps.back(), 76);
}

TEST_F(PNGTest, AlphaIsComposedOverTheChosenBackground)
{
    // One pixel each: opaque, half transparent, fully transparent.
    TPngFixture F = Fixture(3, 1, 8, PNG_COLOR_TYPE_RGB_ALPHA);
    F.Rows = {{200, 100, 50, 255, 200, 100, 50, 128, 200, 100, 50, 0}};
    // The fields are palette index, red, green, blue and grey, so this is blue, unlike the green
    // set on the picture.
    const png_color_16 FileBackground{0, 0, 0, 255, 0};
    // Blends with rounding: 100 over 255 at alpha 128 is (12800 + 32385 + 127) / 255 = 177. libpng
    // may round differently, so the checks below allow 1 either way.
    auto Composed = [](int Fg, int Bg, int A) { return (Fg * A + Bg * (255 - A) + 127) / 255; };

    struct
    {
        const char *Name;
        bool FileHasBackground, UseFileBackground;
        TColor Expected; // the background in force
    } Cases[] = {{"no bKGD: the picture's background", false, true, RGB(0, 255, 0)},
                 {"bKGD used", true, true, RGB(0, 0, 255)},
                 {"bKGD ignored by the setting", true, false, RGB(0, 255, 0)}};
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Name);
        F.Background = C.FileHasBackground ? &FileBackground : nullptr;
        PNGReadFileBackground = C.UseFileBackground;
        TPixelGraphic G;
        G.SetBackgroundColor(RGB(0, 255, 0));
        Decode(MakePng(F), G);
        ASSERT_EQ(G.GetBitCount(), pgbc24);
        // A bKGD that is used also becomes the picture's background; otherwise the green set
        // before loading stays.
        EXPECT_EQ(G.GetBackgroundColor(), C.Expected);
        EXPECT_EQ(G.GetPixelColor(0, 0), RGB(200, 100, 50));
        const TColor Half = G.GetPixelColor(1, 0);
        EXPECT_NEAR(GetRValue(Half), Composed(200, GetRValue(C.Expected), 128), 1);
        EXPECT_NEAR(GetGValue(Half), Composed(100, GetGValue(C.Expected), 128), 1);
        EXPECT_NEAR(GetBValue(Half), Composed(50, GetBValue(C.Expected), 128), 1);
        EXPECT_EQ(G.GetPixelColor(2, 0), C.Expected);
    }
}

TEST_F(PNGTest, SixteenBitTransparencyShowsTheBackground)
{
    // libpng composes 16-bit files after cutting them to 8 bits, so the background must reach it in
    // the 8-bit range: the opaque, half and fully transparent pixels prove it.
    TPngFixture Rgba = Fixture(3, 1, 16, PNG_COLOR_TYPE_RGB_ALPHA);
    // Three RGBA pixels of 8 bytes with alpha 0xFFFF, 0x8000 and 0. The middle one must blend as
    // alpha 128 does at 8 bits, giving a green of 177.
    Rgba.Rows = {{0xC8, 0, 0x64, 0, 0x32, 0, 0xFF, 0xFF, 0xC8, 0, 0x64, 0,
                  0x32, 0, 0x80, 0, 0xC8, 0, 0x64, 0,    0x32, 0, 0,    0}};
    TPixelGraphic G;
    G.SetBackgroundColor(RGB(0, 255, 0));
    Decode(MakePng(Rgba), G);
    EXPECT_EQ(G.GetPixelColor(0, 0), RGB(200, 100, 50));
    EXPECT_NEAR(GetGValue(G.GetPixelColor(1, 0)), (100 * 128 + 255 * 127 + 127) / 255, 1);
    EXPECT_EQ(G.GetPixelColor(2, 0), RGB(0, 255, 0));

    // A 16-bit colour file whose white is transparent, over its own bKGD.
    const png_color_16 White{0, 0xFFFF, 0xFFFF, 0xFFFF, 0};
    const png_color_16 Blue{0, 0, 0, 0xFFFF, 0};
    TPngFixture Rgb = Fixture(2, 1, 16, PNG_COLOR_TYPE_RGB);
    Rgb.Rows = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x83, 0x83, 0x83, 0x83, 0x83, 0x83}};
    Rgb.Transparent = &White;
    Rgb.Background = &Blue;
    TPixelGraphic T;
    Decode(MakePng(Rgb), T);
    EXPECT_EQ(T.GetPixelColor(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(T.GetPixelColor(1, 0), RGB(0x83, 0x83, 0x83));
    // The file's 0xFFFF has to arrive as 255 in the picture's background colour.
    EXPECT_EQ(T.GetBackgroundColor(), RGB(0, 0, 255));
}

TEST_F(PNGTest, GreyAlphaAndGreyTransparencyLoadAsGrey)
{
    TPngFixture Ga = Fixture(2, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA);
    // Pairs of grey and alpha: the same 90 once opaque and once fully transparent, so the second
    // pixel shows nothing but the background.
    Ga.Rows = {{90, 255, 90, 0}};
    TPixelGraphic G;
    G.SetBackgroundColor(RGB(30, 60, 90)); // grey (30 + 60 + 90) / 3 = 60
    Decode(MakePng(Ga), G);
    ASSERT_EQ(G.GetBitCount(), pgbc8);
    EXPECT_EQ(G.GetPaletteIdent(), pGray256);
    EXPECT_EQ(G.GetPixel(0, 0), 90);
    EXPECT_EQ(G.GetPixel(1, 0), 60);

    // 4-bit grey whose level 5 is transparent, over a white background: that level shows as 15.
    const png_color_16 Five{0, 0, 0, 0, 5};
    TPngFixture Low = Fixture(2, 1, 4, PNG_COLOR_TYPE_GRAY);
    // Two pixels in one byte, the left one in the high half: 3, then 5.
    Low.Rows = {{0x35}};
    Low.Transparent = &Five;
    TPixelGraphic L;
    L.SetBackgroundColor(RGB(255, 255, 255));
    Decode(MakePng(Low), L);
    ASSERT_EQ(L.GetBitCount(), pgbc4);
    EXPECT_EQ(L.GetPixel(0, 0), 3);
    EXPECT_EQ(L.GetPixel(1, 0), 15);
}

TEST_F(PNGTest, PalettedTransparencyKeepsTheFilesOwnColours)
{
    TPngFixture F = Fixture(2, 1, 8, PNG_COLOR_TYPE_PALETTE);
    F.Palette = {{255, 0, 0}, {0, 0, 255}};
    // Entry 0 is fully transparent and entry 1 opaque. The picture stays paletted all the same:
    // pixel 0 keeps index 0 and its red, and nothing is blended in.
    F.PaletteAlpha = {0, 255};
    // For a paletted file the background is an index, the first field; entry 1 is blue.
    const png_color_16 Bkgd{1, 0, 0, 0, 0};
    F.Background = &Bkgd;
    F.Rows = {{0, 1}};
    TPixelGraphic G;
    Decode(MakePng(F), G);
    ASSERT_EQ(G.GetBitCount(), pgbc8);
    EXPECT_EQ(G.GetPixel(0, 0), 0);
    EXPECT_EQ(G.GetPixel(1, 0), 1);
    EXPECT_EQ(G.GetPaletteEntry(0), RGB(255, 0, 0));
    EXPECT_EQ(G.GetBackgroundColor(), RGB(0, 0, 255)); // the bKGD entry's colour
}

TEST_F(PNGTest, GetInfoDescribesTheHeaderAndItsChunks)
{
    const png_color_16 Grey{0, 0, 0, 0, 1};
    // BitCount describes the file and not the picture it loads as: channels times depth, so 2-bit
    // grey says 2 and 16-bit RGB says 48. A question mark takes the place of a plain colour count
    // for alpha and for 48 bits.
    struct
    {
        const char *Name;
        TPngFixture F;
        const char *Details, *Remarks, *ColorText;
        int BitCount;
    } Cases[] = {
        {"1-bit grey", Fixture(8, 1, 1, PNG_COLOR_TYPE_GRAY), "GrayScale", "", "2", 1},
        {"2-bit grey", Fixture(8, 1, 2, PNG_COLOR_TYPE_GRAY), "GrayScale", "", "4", 2},
        {"4-bit palette", Fixture(8, 1, 4, PNG_COLOR_TYPE_PALETTE), "palette", "(plte)", "16", 4},
        {"grey and alpha", Fixture(8, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA), "GrayScale, alpha", "", "64K?", 16},
        {"RGB", Fixture(8, 1, 8, PNG_COLOR_TYPE_RGB), "RGB", "", "16.7M", 24},
        {"RGBA interlaced", Fixture(8, 1, 8, PNG_COLOR_TYPE_RGB_ALPHA, true), "RGB, alpha, interlaced", "",
         "16.7M?", 32},
        {"48-bit", Fixture(8, 1, 16, PNG_COLOR_TYPE_RGB), "RGB", "", "?", 48},
    };
    for (auto &C : Cases) {
        SCOPED_TRACE(C.Name);
        const int Channels = C.F.ColorType == PNG_COLOR_TYPE_GRAY_ALPHA  ? 2
                             : C.F.ColorType == PNG_COLOR_TYPE_RGB       ? 3
                             : C.F.ColorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                                                                         : 1;
        // libpng refuses to write a paletted file without a palette. 16 entries are what 4 bits
        // can address.
        if (C.F.ColorType == PNG_COLOR_TYPE_PALETTE)
            C.F.Palette.assign(16, png_color{1, 2, 3});
        // Eight pixels take Channels * BitDepth bytes: 48 for 16-bit RGB, 1 for 1-bit grey. One
        // spare byte is added.
        C.F.Rows.assign(1, Bytes(std::size_t(8 * Channels * C.F.BitDepth / 8 + 1), 0));
        const TGraphicInfo Info = InfoOf(MakePng(C.F));
        EXPECT_EQ(Info.Details, C.Details);
        EXPECT_EQ(Info.Remarks, C.Remarks);
        EXPECT_EQ(Info.ColorText, C.ColorText);
        EXPECT_EQ(Info.BitCount, C.BitCount);
        EXPECT_EQ(Info.Width, 8);
        EXPECT_EQ(Info.Height, 1);
    }

    TPngFixture Offs = Fixture(8, 1, 8, PNG_COLOR_TYPE_GRAY);
    Offs.Rows = {Bytes(8, 0)};
    Offs.Offset = true;
    EXPECT_EQ(InfoOf(MakePng(Offs)).Remarks, "(offs)");

    TPngFixture Many = Fixture(8, 1, 8, PNG_COLOR_TYPE_GRAY);
    Many.Rows = {Bytes(8, 0)};
    // All four optional chunks at once, to pin down the order and the separators of the remarks.
    Many.Offset = true;
    Many.GammaFixed = 45455;
    Many.Transparent = &Grey;
    Many.Background = &Grey;
    EXPECT_EQ(InfoOf(MakePng(Many)).Remarks, "(gama, trns, bkgd, offs)");
}

TEST_F(PNGTest, IndexOtherThanZeroIsRefused)
{
    TPixelGraphic G;
    G.SetSize(2, 2, pgbc24);
    // The picture is good, so index 1 alone must be refused, with one message for loading and
    // another for asking about the header.
    ExpectOnlyImageZero<TPNGFileFormatReader, EPGPNGFileFormatReaderWriter>(
        Encode(G), 1, "PNG: Index invalid", "PNG: Invalid value for Index");
}

TEST_F(PNGTest, SignatureDecidesNotTheExtension)
{
    TPixelGraphic G;
    G.SetSize(5, 3, pgbc24);
    TMemoryStream S(Encode(G));
    TPixelGraphic Back;
    // The bytes are a PNG file but the name says jpg; the right width shows that the reader was
    // chosen by content.
    Back.LoadFromStreamAs(S, "jpg", 0);
    EXPECT_EQ(Back.GetWidth(), 5);
}

TEST_F(PNGTest, AbortReturnsThePartlyReadPicture)
{
    TPixelGraphic G;
    G.SetSize(4, 10, pgbc24);
    for (int y = 0; y < 10; ++y)
        G.SetPixelColor(0, y, RGB(1, 2, 3));
    const Bytes Data = Encode(G);
    TPixelGraphic Back;
    int Ends = 0;
    Back.SetOnProgressEnd([&](TPixelGraphic *) { ++Ends; });
    // Asks to stop while row 3 is reported. That row has already been read and keeps its colour,
    // while row 4 stays 0. Stopping is no error: Decode returns normally, the end is signalled
    // once and the height remains that of the file.
    Back.SetOnProgress([](TPixelGraphic *, int Step, int, bool &Abort) { Abort = Step == 3; });
    Decode(Data, Back);
    EXPECT_EQ(Ends, 1);
    EXPECT_EQ(Back.GetHeight(), 10);
    EXPECT_EQ(Back.GetPixelColor(0, 3), RGB(1, 2, 3));
    EXPECT_EQ(Back.GetPixelColor(0, 4), RGB(0, 0, 0));
}

// An interlaced load stopped after some of its seven passes keeps the pixels those passes placed
// and 0 in every pixel a later pass would have given.
TEST_F(PNGTest, InterlacedLoadStoppedBetweenPassesKeepsTheirPixelsAndZeroElsewhere)
{
    TPngFixture F = Fixture(16, 16, 8, PNG_COLOR_TYPE_GRAY, true);
    // The pixel values run from 1 to 211, as the remainder applies to 15 * y alone. None is 0, so
    // a 0 after loading can only be a pixel that no finished pass has placed.
    for (int y = 0; y < 16; ++y) {
        Bytes Row;
        for (int x = 0; x < 16; ++x)
            Row.push_back(std::uint8_t(1 + x + 15 * y % 200));
        F.Rows.push_back(Row);
    }
    const Bytes Data = MakePng(F);
    // Where each pass starts and steps, in columns and rows.
    const struct
    {
        int X0, DX, Y0, DY;
    } kPasses[7] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                    {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
    TPixelGraphic Whole;
    Decode(Data, Whole);
    for (int Done : {1, 2, 4, 6}) {
        TPixelGraphic Back;
        // A pass reports 16 rows, so pass Done ends with step Done * 16 - 1: for two passes that
        // is step 31, counted from 0.
        Back.SetOnProgress(
            [&](TPixelGraphic *, int Step, int, bool &Abort) { Abort = Step == Done * 16 - 1; });
        Decode(Data, Back);
        ASSERT_EQ(Back.GetHeight(), 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // A pixel is expected if one of the finished passes covers it. Pixel (4, 0)
                // belongs to the second pass, so it must be 0 after one pass and hold its value
                // after two.
                bool Placed = false;
                for (int P = 0; P < Done; ++P)
                    Placed =
                        Placed || (x % kPasses[P].DX == kPasses[P].X0 && y % kPasses[P].DY == kPasses[P].Y0);
                ASSERT_EQ(Back.GetPixel(x, y), Placed ? Whole.GetPixel(x, y) : 0)
                    << Done << " passes, at " << x << "," << y;
            }
    }
}

TEST_F(PNGTest, WriterReportsEveryRowAndIgnoresAbort)
{
    TPixelGraphic G;
    G.SetSize(3, 6, pgbc24);
    std::vector<int> Steps;
    G.SetOnProgress([&](TPixelGraphic *, int Step, int Max, bool &Abort) {
        // The writer gives the last step as the maximum, 5 for six rows.
        EXPECT_EQ(Max, 5);
        Steps.push_back(Step);
        // Asked to stop at each step, the writer still goes through all six rows, and the file it
        // makes loads completely.
        Abort = true;
    });
    TPixelGraphic Back;
    Decode(Encode(G), Back);
    EXPECT_EQ(Steps, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Back.GetHeight(), 6);
}

TEST_F(PNGTest, AncillaryCrcErrorFollowsTheWarningAction)
{
    TPngFixture F = Fixture(2, 1, 8, PNG_COLOR_TYPE_GRAY);
    F.Rows = {{7, 9}};
    F.Offset = true;
    Bytes Data = MakePng(F);
    // Flips a bit in the chunk's data and leaves the CRC as it was. oFFs is not needed to show the
    // picture, so libpng treats this as a warning, and the picture's action decides what follows.
    Data[FindChunk(Data, "oFFs")] ^= 1; // the chunk's CRC no longer matches

    TPixelGraphic Ignored;
    Ignored.SetReadWarningAction(pgwaIgnore);
    Decode(Data, Ignored);
    EXPECT_EQ(Ignored.GetPixel(1, 0), 9);

    TPixelGraphic Raised;
    Raised.SetReadWarningAction(pgwaRaise);
    EXPECT_EQ(PngError([&] { Decode(Data, Raised); }), "PNG: oFFs: CRC error");
    // InfoOf takes no picture and so no warning action; there the damaged chunk raises the same
    // error.
    EXPECT_EQ(PngError([&] { InfoOf(Data); }), "PNG: oFFs: CRC error");

    // Answers no and keeps the captions. The refusal must turn the warning into an error of its
    // own text, not the CRC message.
    TRecordingPrompter Cancel(false);
    SetPGPrompter(&Cancel);
    TPixelGraphic Asked;
    Asked.SetReadWarningAction(pgwaOKCancelBox);
    EXPECT_EQ(PngError([&] { Decode(Data, Asked); }), "PNG: Operation aborted on user request");
    EXPECT_EQ(Cancel.Captions, std::vector<std::string>{"PNG Warning"});
}

TEST_F(PNGTest, EveryTruncationEndsInAPngErrorOrTheWholePictureSize)
{
    TPixelGraphic G;
    G.SetSize(30, 20, pgbc24);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            G.SetPixelColor(x, y, RGB(x * 8, y * 12, (x * y) & 0xFF));
    const Bytes Data = Encode(G);
    // Cuts at every third length, from an empty file up to nearly the whole one, so that cuts fall
    // inside chunk lengths, types, data and CRCs.
    for (std::size_t Cut = 0; Cut + 1 < Data.size(); Cut += 3) {
        const Bytes Part(Data.begin(), Data.begin() + std::ptrdiff_t(Cut));
        TPixelGraphic Back;
        const std::string Message = PngError([&] { Decode(Part, Back); });
        // No message means that the load was accepted. The picture must then have its full size,
        // however few rows arrived; otherwise the message has to begin with the format's prefix.
        if (Message.empty())
            EXPECT_TRUE(Back.GetWidth() == 30 && Back.GetHeight() == 20) << "cut at " << Cut;
        else
            EXPECT_EQ(Message.rfind("PNG: ", 0), 0u) << "cut at " << Cut << ": " << Message;
        // Raising on warnings refuses every cut file.
        TPixelGraphic Strict;
        // Even a file that has lost only part of its end chunk must be refused here, though all
        // its pixels are there.
        Strict.SetReadWarningAction(pgwaRaise);
        const std::string StrictMessage = PngError([&] { Decode(Part, Strict); });
        EXPECT_EQ(StrictMessage.rfind("PNG: ", 0), 0u) << "cut at " << Cut << ": " << StrictMessage;
    }
}

// The end of the N-th IDAT chunk (1-based), CRC included.
std::size_t EndOfIdat(const Bytes &Data, int N)
{
    for (std::size_t i = 8; i + 8 <= Data.size();) {
        const std::size_t End = i + 12 + BigEndian32(Data, i);
        // N goes down at IDAT chunks only, since the type is compared first. With fewer than N of
        // them the loop runs out and the result is 0.
        if (std::memcmp(&Data[i + 4], "IDAT", 4) == 0 && --N == 0)
            return End;
        i = End;
    }
    return 0;
}

TEST_F(PNGTest, FilesCutShortLoadAsFarAsTheyGoAndTheRestStaysZero)
{
    // Rows of 1 + 8 bytes stored after 7 bytes of zlib and block header, in IDAT chunks of 20 bytes:
    // the first two chunks hold rows 0 to 2 and part of row 3.
    TPngFixture F = Fixture(8, 6, 8, PNG_COLOR_TYPE_GRAY);
    // Each row has one value, 10 to 15 and never 0, so a row that was read cannot be taken for one
    // left empty.
    for (int y = 0; y < 6; ++y)
        F.Rows.push_back(Bytes(8, std::uint8_t(10 + y)));
    F.StoredIdatSize = 20;
    const Bytes Stored = MakePng(F);
    // Two chunks hold 40 - 7 = 33 bytes of rows: three rows of 9 and 6 bytes of the fourth. A
    // chunk that is cut gives nothing: 5 bytes before its end the first has lost its CRC and one
    // data byte, and though row 0 lies before that, no row counts as read. With all four chunks
    // there, only the end chunk is missing and all 6 rows load.
    const TCutCase Cases[] = {
        {"in the first chunk", EndOfIdat(Stored, 1) - 5, 0, 0, 0, 6},
        {"after two chunks", EndOfIdat(Stored, 2), 0, 3, 3, 6},
        {"in the third chunk", EndOfIdat(Stored, 2) + 10, 0, 3, 3, 6},
        {"before the end chunk", EndOfIdat(Stored, 4), 0, 6, 0, 0},
    };
    ExpectCutFilesLoad(Stored, "png", Cases, "PNG Warning");

    // Passes after the first write only some pixels of a row: what no pass reached stays 0.
    F.Interlaced = true;
    // The same rows again in Adam7 order, stored just as plainly. The cut in the first chunk must
    // leave the whole picture 0.
    const Bytes Interlaced = MakePng(F);
    const TCutCase InterlacedCases[] = {{"in the first chunk", EndOfIdat(Interlaced, 1) - 5, 0, 0, 0, 6}};
    ExpectCutFilesLoad(Interlaced, "png", InterlacedCases, "PNG Warning");
}

TEST_F(PNGTest, HostileHeadersAreRefusedBeforeAllocating)
{
    TPngFixture F = Fixture(4, 4, 8, PNG_COLOR_TYPE_RGB);
    F.Rows.assign(4, Bytes(12, 0));
    const Bytes Small = MakePng(F);
    // Takes a good small file and overwrites the width and height in its IHDR, then repairs the
    // CRC, so that the claimed size is all that is wrong.
    auto WithSize = [&](std::uint32_t W, std::uint32_t H) {
        Bytes Data = Small;
        const std::size_t At = FindChunk(Data, "IHDR");
        for (int i = 0; i < 4; ++i) {
            Data[At + std::size_t(i)] = std::uint8_t(W >> (24 - 8 * i));
            Data[At + 4 + std::size_t(i)] = std::uint8_t(H >> (24 - 8 * i));
        }
        FixChunkCrc(Data, At);
        return Data;
    };
    TPixelGraphic G;
    // 40000 x 40000 pixels of 3 bytes would be 4.8 GB, while the file has data for 4 x 4. The
    // error must name the short file and not a lack of memory.
    EXPECT_EQ(PngError([&] { Decode(WithSize(40000, 40000), G); }), "PNG: Unexpected end of file");
    // Two million pixels exceed the width libpng accepts by default. The wording is left open: the
    // message must have the prefix, 5 characters, and something after it.
    const std::string Wide = PngError([&] { Decode(WithSize(2000000, 1), G); });
    EXPECT_EQ(Wide.rfind("PNG: ", 0), 0u) << Wide;
    EXPECT_GT(Wide.size(), 5u);
}

TEST_F(PNGTest, HugeTextChunkIsSkippedUnread)
{
    // A zTXt chunk that claims nearly a gigabyte in a file of a few hundred bytes.
    TPngFixture F = Fixture(4, 4, 8, PNG_COLOR_TYPE_GRAY);
    F.Rows.assign(4, Bytes(4, 7));
    Bytes Data = MakePng(F);
    // The length field 0x3A000000 claims 973078528 bytes, but 12 follow the type. They start like
    // a real zTXt chunk: the keyword k, its closing 0 and compression method 0.
    const Bytes Chunk = {0x3A, 0x00, 0x00, 0x00, 'z', 'T', 'X', 't', 'k', 0, 0, 'x', 1, 2, 3, 4, 5, 6, 7, 8};
    // FindChunk gives the offset of the data, so 8 less is where the IDAT chunk begins, and the
    // new chunk goes in whole before it.
    Data.insert(Data.begin() + std::ptrdiff_t(FindChunk(Data, "IDAT") - 8), Chunk.begin(), Chunk.end());
    TPixelGraphic G;
    // Ignoring warnings must not help here: the claimed length runs past the end of the file, so
    // the pixel data is never reached and the load has to fail.
    G.SetReadWarningAction(pgwaIgnore);
    const std::string Message = PngError([&] { Decode(Data, G); });
    EXPECT_EQ(Message.rfind("PNG: ", 0), 0u) << Message;
}

TEST_F(PNGTest, AFullStreamGivesAWriteError)
{
    TPixelGraphic G;
    G.SetSize(64, 64, pgbc24);
    std::vector<std::uint8_t> Small(100);
    // Writes into the fixed 100 bytes. The signature and IHDR take 33 of them, so the space runs
    // out after writing has begun, and the failure has to come back through libpng as the format's
    // own error.
    TMyMemoryStream S(Small.data(), Small.size());
    EXPECT_EQ(PngError([&] { TPNGFileFormatWriter().WriteImage(S, G); }), "PNG: Write Error");
}

TEST_F(PNGTest, VersionTagsReportTheLinkedLibraries)
{
    // The version strings are asked from the libraries at run time. The tags must also begin with
    // the prefix constants, which are checked separately below.
    EXPECT_EQ(PngLibVersionTag(), "P" + std::string(png_get_libpng_ver(nullptr)));
    EXPECT_EQ(ZLibVersionTag(), "Z" + std::string(zlibVersion()));
    EXPECT_EQ(PngLibVersionTag().rfind(kPngLibVersionPrefix, 0), 0u);
    EXPECT_EQ(ZLibVersionTag().rfind(kZLibVersionPrefix, 0), 0u);
}

} // namespace
