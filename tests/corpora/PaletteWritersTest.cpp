// Pictures whose pixels use indices past their palette (the picture shows those as entry 0), saved by
// every writer that stores a palette and decoded again by Qt and by our own readers: every pixel shows
// what the picture showed. A grey picture saved by every writer that stores 256 colours keeps its
// greys.

#include "corpora/CorpusHelpers.h"
#include "corpora/Manifest.h"
#include "formats/FormatTesting.h"
#include "imagelib/core/FileFormat.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/StandardFormats.h"

#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <zlib.h>

namespace {

using TColorAt = std::function<TColor(int X, int Y)>;

// Where the two renderings first differ, with both colours; "" when they agree.
std::string FirstDifference(const TPixelGraphic &Expected, int Width, int Height, const TColorAt &Actual)
{
    if (Width != Expected.GetWidth() || Height != Expected.GetHeight()) {
        std::ostringstream Out;
        Out << "size " << Width << " x " << Height << ", expected " << Expected.GetWidth() << " x "
            << Expected.GetHeight();
        return Out.str();
    }
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X) {
            const TColor Want = PictureColorAt(Expected, X, Y), Got = Actual(X, Y);
            if (Want != Got) {
                std::ostringstream Out;
                Out << std::hex << "first difference at (" << std::dec << X << ", " << Y << std::hex
                    << "): expected 0x" << Want << ", got 0x" << Got;
                return Out.str();
            }
        }
    return {};
}

std::string CompareWithDecoded(const TPixelGraphic &Expected, const QImage &Decoded)
{
    if (Decoded.isNull())
        return "the independent decoder could not decode the file";
    const QImage Image = Decoded.convertToFormat(QImage::Format_RGB32);
    return FirstDifference(Expected, Image.width(), Image.height(), [&](int X, int Y) {
        const QRgb C = Image.pixel(X, Y);
        return RGB(qRed(C), qGreen(C), qBlue(C));
    });
}

std::string CompareWithOurReader(const TPixelGraphic &Expected, const Bytes &File,
                                 const std::string &Extension)
{
    TMemoryStream Stream(File);
    TPixelGraphic Read;
    Read.SetReadWarningAction(pgwaIgnore);
    Read.LoadFromStreamAs(Stream, Extension, 0);
    return FirstDifference(Expected, Read.GetWidth(), Read.GetHeight(),
                           [&](int X, int Y) { return PictureColorAt(Read, X, Y); });
}

Bytes SavedAs(TPixelGraphic &G, const char *Extension)
{
    TMemoryStream Stream;
    G.SaveToStreamAs(Stream, Extension);
    return Stream.Data();
}

bool LoadBytes(const Bytes &File, TPixelGraphic &G)
{
    TMemoryStream Stream(File);
    G.SetReadWarningAction(pgwaIgnore);
    G.LoadFromStream(Stream);
    return true;
}

// A 5 x 2 BMP of 4 bits whose colour table holds 3 entries (biClrUsed 3) while its pixels use
// indices up to 15.
Bytes ShortTableBMP()
{
    Bytes B = {'B', 'M'};
    AppendLE32(B, 14 + 40 + 12 + 8);
    AppendLE32(B, 0);
    AppendLE32(B, 14 + 40 + 12);
    for (const std::uint32_t V : {40u, 5u, 2u})
        AppendLE32(B, V);
    AppendLE16(B, 1);
    AppendLE16(B, 4);
    for (const std::uint32_t V : {0u, 8u, 0u, 0u, 3u, 0u})
        AppendLE32(B, V);
    const Bytes Table = {0x20, 0x40, 0xC0, 0, 0x10, 0xF0, 0x30, 0, 0xE0, 0x10, 0x50, 0};
    const Bytes Rows = {0x01, 0x23, 0x40, 0, 0x56, 0x7F, 0x30, 0};
    B.insert(B.end(), Table.begin(), Table.end());
    B.insert(B.end(), Rows.begin(), Rows.end());
    return B;
}

void AppendPNGChunk(Bytes &B, const char *Type, const Bytes &Data)
{
    for (int Shift = 24; Shift >= 0; Shift -= 8)
        B.push_back(std::uint8_t(Data.size() >> Shift));
    Bytes Body(Type, Type + 4);
    Body.insert(Body.end(), Data.begin(), Data.end());
    B.insert(B.end(), Body.begin(), Body.end());
    const std::uint32_t Crc = std::uint32_t(crc32(0, Body.data(), uInt(Body.size())));
    for (int Shift = 24; Shift >= 0; Shift -= 8)
        B.push_back(std::uint8_t(Crc >> Shift));
}

// A 6 x 2 paletted PNG of 8 bits whose PLTE holds 3 entries while its pixels use indices up to 5.
Bytes ShortPaletteChunkPNG()
{
    Bytes B = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    AppendPNGChunk(B, "IHDR", {0, 0, 0, 6, 0, 0, 0, 2, 8, 3, 0, 0, 0});
    AppendPNGChunk(B, "PLTE", {0xC0, 0x20, 0x20, 0x20, 0xC0, 0x20, 0x20, 0x20, 0xC0});
    const Bytes Raw = {0, 0, 1, 2, 3, 4, 5, 0, 5, 4, 3, 2, 1, 0};
    Bytes Packed(compressBound(uLong(Raw.size())));
    uLongf PackedSize = uLongf(Packed.size());
    compress(Packed.data(), &PackedSize, Raw.data(), uLong(Raw.size()));
    Packed.resize(PackedSize);
    AppendPNGChunk(B, "IDAT", Packed);
    AppendPNGChunk(B, "IEND", {});
    return B;
}

struct PastPaletteCase
{
    const char *What;
    std::function<bool(TPixelGraphic &)> Make; // false: the fixture is absent
};

const std::vector<PastPaletteCase> &PastPaletteCases()
{
    static const std::vector<PastPaletteCase> Cases = {
        {"4-bit BMP with biClrUsed 3", [](TPixelGraphic &G) { return LoadBytes(ShortTableBMP(), G); }},
        {"PNG with 3 PLTE entries and indices up to 5",
         [](TPixelGraphic &G) { return LoadBytes(ShortPaletteChunkPNG(), G); }},
        {"1-bit picture with one entry",
         [](TPixelGraphic &G) {
             G.SetSize(11, 2, pgbc1);
             G.SetPaletteCount(1);
             G.SetPaletteEntry(0, RGB(30, 160, 90));
             for (int X = 0; X < 11; X += 3)
                 G.SetPixel(X, 1, 1);
             return true;
         }},
        {"8-bit picture with 2 entries and indices up to 255",
         [](TPixelGraphic &G) {
             G.SetSize(16, 16, pgbc8);
             G.SetPaletteCount(2);
             G.SetPaletteEntry(0, RGB(250, 200, 10));
             G.SetPaletteEntry(1, RGB(5, 6, 7));
             for (int Y = 0; Y < 16; ++Y)
                 for (int X = 0; X < 16; ++X)
                     G.SetPixel(X, Y, Y * 16 + X);
             return true;
         }},
        {"bmpsuite's pal8badindex.bmp",
         [](TPixelGraphic &G) {
             const std::string Path = "bmp/bmpsuite/b/pal8badindex.bmp";
             if (!std::filesystem::exists(CorporaDir() + "/" + Path))
                 return false;
             return LoadCorpusFile(Path, G).Outcome == CorpusLoad::Loaded;
         }},
    };
    return Cases;
}

// An uncompressed TGA as its layout describes it, for the colour-mapped files Qt's plugin refuses:
// colour map (24-bit entries) or true colour, rows from the bottom unless the descriptor says top.
QImage DecodeTGA(const Bytes &File)
{
    if (File.size() < 18)
        return {};
    const auto LE16 = [&](std::size_t At) { return int(File[At] | File[At + 1] << 8); };
    const int IdLength = File[0], Type = File[2], MapLength = LE16(5), MapBits = File[7];
    const int Width = LE16(12), Height = LE16(14), Bits = File[16];
    const bool TopDown = (File[17] & 0x20) != 0;
    const bool Mapped = Type == 1 && File[1] == 1 && MapBits == 24 && Bits == 8;
    if (!Mapped && !(Type == 2 && Bits == 24))
        return {};
    const std::size_t Map = 18 + std::size_t(IdLength);
    const std::size_t Pixels = Map + (Mapped ? 3 * std::size_t(MapLength) : 0);
    if (File.size() < Pixels + std::size_t(Width) * Height * (Bits / 8))
        return {};
    QImage Image(Width, Height, QImage::Format_RGB32);
    const auto ColorAt = [&](std::size_t At) { return qRgb(File[At + 2], File[At + 1], File[At]); };
    for (int Row = 0; Row < Height; ++Row)
        for (int X = 0; X < Width; ++X) {
            const std::size_t At = Pixels + (std::size_t(Row) * Width + X) * (Bits / 8);
            const int Y = TopDown ? Row : Height - 1 - Row;
            if (!Mapped)
                Image.setPixel(X, Y, ColorAt(At));
            else if (File[At] < MapLength)
                Image.setPixel(X, Y, ColorAt(Map + 3 * std::size_t(File[At])));
            else
                return {}; // an index past the map: the file cannot be shown as written
        }
    return Image;
}

struct WriterCase
{
    const char *Extension;
    const char *QtFormat; // nullptr: decoded by DecodeTGA
};

// Every writer that stores a colour table.
constexpr WriterCase kPaletteWriters[] = {{"bmp", "BMP"},   {"dib", "BMP"},  {"png", "PNG"},
                                          {"tga", nullptr}, {"tif", "TIFF"}, {"tiff", "TIFF"}};

bool CanDecode(const WriterCase &W)
{
    return !W.QtFormat || QImageReader::supportedImageFormats().contains(QByteArray(W.QtFormat).toLower());
}

QImage DecodeIndependently(const WriterCase &W, const Bytes &File)
{
    return W.QtFormat ? QImage::fromData(File.data(), int(File.size()), W.QtFormat) : DecodeTGA(File);
}

class PaletteWriters : public TFormatTest, public ::testing::WithParamInterface<WriterCase>
{
};

// Saves G with W without a question asked (a writer that cannot store its depth gets the converted
// copy saving makes) and expects both decoders to show every pixel as G shows it.
void ExpectSavedAsShown(TPixelGraphic &G, const WriterCase &W, const char *What)
{
    G.SetSaveColorResWarningAction(pgwaIgnore);
    Bytes File;
    ASSERT_NO_THROW(File = SavedAs(G, W.Extension)) << What;
    EXPECT_EQ(CompareWithDecoded(G, DecodeIndependently(W, File)), "")
        << What << " as " << W.Extension << " decoded independently";
    EXPECT_EQ(CompareWithOurReader(G, File, W.Extension), "")
        << What << " as " << W.Extension << " read back";
}

TEST_P(PaletteWriters, IndicesPastThePaletteSaveAsThePictureShowsThem)
{
    const WriterCase W = GetParam();
    if (!CanDecode(W))
        GTEST_SKIP() << "Qt has no " << W.QtFormat << " reader here";
    int Saved = 0;
    for (const PastPaletteCase &C : PastPaletteCases()) {
        TPixelGraphic G;
        if (!C.Make(G))
            continue;
        ASSERT_FALSE(G.GetEmpty()) << C.What;
        ExpectSavedAsShown(G, W, C.What);
        ++Saved;
    }
    EXPECT_GE(Saved, 4);
}

// A picture of 1 or 4 bits whose colours lie close together, for a writer that stores only deeper
// palettes (TGA stores 8 bits, TIFF no 2-colour palette): the deeper picture it gets holds every
// colour, none merged with its neighbour.
TEST_P(PaletteWriters, CloseColoursOfFewerBitsSaveUnchanged)
{
    const WriterCase W = GetParam();
    if (!CanDecode(W))
        GTEST_SKIP() << "Qt has no " << W.QtFormat << " reader here";
    struct Case
    {
        const char *What;
        TPGBitCount Depth;
        int Step; // between the colours of neighbouring indices
    };
    const Case Cases[] = {
        {"16 dark greys of 4 bits", pgbc4, 1},
        {"16 close colours of 4 bits", pgbc4, 2},
        {"two near-black colours of 1 bit", pgbc1, 1},
    };
    for (const Case &C : Cases) {
        TPixelGraphic G;
        G.SetSize(19, 3, C.Depth);
        const int Colors = 1 << G.GetBitsPerPixel();
        G.SetPaletteCount(Colors);
        for (int Index = 0; Index < Colors; ++Index)
            G.SetPaletteEntry(Index, RGB(Index * C.Step, Index * C.Step, Index * C.Step + 3));
        for (int Y = 0; Y < 3; ++Y)
            for (int X = 0; X < 19; ++X)
                G.SetPixel(X, Y, (X + Y) % Colors);
        ExpectSavedAsShown(G, W, C.What);
    }
}

INSTANTIATE_TEST_SUITE_P(, PaletteWriters, ::testing::ValuesIn(kPaletteWriters),
                         [](const auto &Info) { return std::string(Info.param.Extension); });

// A grey picture is a 256-colour picture to every writer that stores 256 colours: it is written as it
// is, so asking (the action raises here) never comes up and every grey level survives.
class GreyPictures : public TFormatTest
{
};

TEST_F(GreyPictures, SaveUnchangedByEveryWriterOfTwoHundredFiftySixColours)
{
    TPixelGraphic G;
    G.SetSize(16, 16, pgbc8);
    G.SetPaletteIdent(pGray256);
    for (int Y = 0; Y < 16; ++Y)
        for (int X = 0; X < 16; ++X)
            G.SetPixel(X, Y, Y * 16 + X);
    G.SetSaveColorResWarningAction(pgwaRaise);
    int Writers = 0;
    for (const auto &W : FileFormatWriters()) {
        if (!(W->CanWriteResolutions & ColorResBit(pgcr256Colors)))
            continue;
        ++Writers;
        Bytes File;
        ASSERT_NO_THROW(File = SavedAs(G, W->Extension.c_str())) << W->Extension;
        EXPECT_EQ(CompareWithOurReader(G, File, W->Extension), "") << W->Extension << " read back";
        for (const WriterCase &D : kPaletteWriters)
            if (W->Extension == D.Extension && CanDecode(D)) {
                EXPECT_EQ(CompareWithDecoded(G, DecodeIndependently(D, File)), "")
                    << W->Extension << " decoded independently";
            }
    }
    EXPECT_EQ(Writers, 6) << "bmp, dib, png, tga, tif and tiff store 256 colours";
}

} // namespace
