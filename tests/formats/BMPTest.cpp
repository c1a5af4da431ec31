// The BMP, DIB and RLE reader and writer, on files built byte by byte here.

#include "imagelib/formats/BMP.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/FileFormat.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/StandardFormats.h"

#include "FormatTesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <sstream>
#include <tuple>

// The fixtures name only the fields that matter to each case.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Tests build bitmap files in memory from a field description, load them through a picture object
// and compare the result pixel by pixel with tables written out by hand. BmpFile turns fields into
// bytes, Load and LoadError feed those bytes to the reader, and CompareColors or the error text
// gives the verdict. Broken files go the same way, with the exception's message compared instead.
// The writing tests run in the other direction: MakePicture fills a picture, a writer stores it,
// and the stream is rewound and read back for a comparison of size, depth, palette and raw bits.
constexpr TColor K = RGB(0, 0, 0);
constexpr TColor W = RGB(255, 255, 255);
constexpr TColor R = RGB(255, 0, 0);
constexpr TColor G = RGB(0, 255, 0);
constexpr TColor B = RGB(0, 0, 255);
constexpr TColor Y = RGB(255, 255, 0);

// A BMP file described by its fields; Bytes() lays it out.
struct BmpFile
{
    // Selects the 12-byte header with 16-bit width and height; HeaderSize, Compression, SizeImage,
    // ClrUsed and Masks are then not written at all. The fixtures use designated initializers,
    // which C++ accepts only in declaration order, so moving a field here breaks them.
    bool Core = false;
    // Written as the header's own size field. A value above 40 also zero-fills the header up to
    // that length, while 40 adds nothing after the standard fields except the masks.
    std::uint32_t HeaderSize = 40;
    std::int32_t Width = 0;
    // A negative height marks a file whose rows run from the top down; it is stored as its 32-bit
    // two's complement, so -2 becomes 0xFFFFFFFE.
    std::int32_t Height = 0;
    std::uint16_t Planes = 1;
    std::uint16_t BitCount = 24;
    std::uint32_t Compression = 0;
    // Goes into the file as given, so 0 or a value that disagrees with Pixels can be tested; cases
    // that want the true data size set it after filling Pixels.
    std::uint32_t SizeImage = 0;
    // A nonzero value is written unchanged even if it disagrees with Palette, which lets a case
    // announce more entries than the file holds. With 0, Encode picks the count.
    std::uint32_t ClrUsed = 0;
    std::vector<std::uint32_t> Masks; // after a 40-byte header, inside a longer one
    std::vector<TColor> Palette;
    Bytes Gap; // between the colour table and the pixels
    Bytes Pixels;
    // Being optional, it tells an explicit 0 from no value: with .OffBits = 0 the file really
    // stores 0, while an unset field gives the true position of the pixels.
    std::optional<std::uint32_t> OffBits; // default: where the pixels are

    // Builds the info header, masks, colour table and gap first, because the file header in front
    // needs their total length for the pixel offset. With a 40-byte header and 16 palette entries
    // the default offset is 14 + 40 + 64 = 118.
    Bytes Encode() const
    {
        Bytes Dib;
        if (Core) {
            AppendLE32(Dib, 12);
            AppendLE16(Dib, std::uint32_t(Width));
            AppendLE16(Dib, std::uint32_t(Height));
            AppendLE16(Dib, Planes);
            AppendLE16(Dib, BitCount);
        } else {
            AppendLE32(Dib, HeaderSize);
            AppendLE32(Dib, std::uint32_t(Width));
            AppendLE32(Dib, std::uint32_t(Height));
            AppendLE16(Dib, Planes);
            AppendLE16(Dib, BitCount);
            AppendLE32(Dib, Compression);
            AppendLE32(Dib, SizeImage);
            AppendLE32(Dib, 0);
            AppendLE32(Dib, 0);
            // A short table is announced; a full one may leave biClrUsed 0.
            const bool ShortTable = !Palette.empty() && BitCount <= 8 && Palette.size() < (1u << BitCount);
            AppendLE32(Dib, ClrUsed ? ClrUsed : ShortTable ? std::uint32_t(Palette.size()) : 0);
            AppendLE32(Dib, 0);
            for (std::uint32_t M : Masks)
                AppendLE32(Dib, M);
            // The masks already appended count towards the longer header: three masks bring it to
            // 52 bytes, and the rest up to HeaderSize becomes zeros. The colour table must start
            // after this fill.
            if (HeaderSize > 40)
                Dib.resize(HeaderSize, 0);
        }
        // Entries are stored blue, green, red. The fourth, reserved byte exists with the longer
        // headers only, so a core table takes three bytes an entry.
        for (TColor C : Palette) {
            Dib.push_back(std::uint8_t(GetBValue(C)));
            Dib.push_back(std::uint8_t(GetGValue(C)));
            Dib.push_back(std::uint8_t(GetRValue(C)));
            if (!Core)
                Dib.push_back(0);
        }
        Dib.insert(Dib.end(), Gap.begin(), Gap.end());
        Bytes File = {'B', 'M'};
        // The stored file size follows the bytes really present, even when OffBits or SizeImage
        // claims something else.
        AppendLE32(File, std::uint32_t(14 + Dib.size() + Pixels.size()));
        AppendLE32(File, 0);
        AppendLE32(File, OffBits.value_or(std::uint32_t(14 + Dib.size())));
        File.insert(File.end(), Dib.begin(), Dib.end());
        File.insert(File.end(), Pixels.begin(), Pixels.end());
        return File;
    }
};

// File rows as given (bottom row first for bottom-up files), each padded to four bytes.
Bytes Rows(std::initializer_list<Bytes> List)
{
    Bytes Out;
    for (const Bytes &Row : List) {
        Out.insert(Out.end(), Row.begin(), Row.end());
        // Rounding the total length pads just the newest row, because the rows before it already
        // end on a multiple of four. A 9-byte row grows to 12, and the next one then ends at 24.
        Out.resize((Out.size() + 3) / 4 * 4, 0);
    }
    return Out;
}

Bytes Words16(std::initializer_list<std::uint16_t> Words)
{
    Bytes Out;
    for (std::uint16_t V : Words)
        AppendLE16(Out, V);
    return Out;
}

// Gives palettes whose entries differ, so a pixel with a wrong index shows up as a wrong colour.
// Entry 3 is RGB(48, 207, 21) and entry 15 is RGB(240, 15, 105).
std::vector<TColor> Ramp(int Count)
{
    std::vector<TColor> P;
    for (int i = 0; i < Count; ++i)
        P.push_back(RGB(i * 16, 255 - i * 16, i * 7));
    return P;
}

// Lets one table of expected colours serve each depth: a 24-bit pixel is its own colour, while
// other depths go through the palette.
TColor ColorAt(const TPixelGraphic &G, int X, int Y)
{
    const int Raw = G.GetPixel(X, Y);
    if (G.GetBitCount() == pgbc24)
        return TColor(Raw);
    // An index past the palette gives 0xFFFFFFFF, which has bits above the 24 that a colour uses
    // and so matches no expected colour, rather than reading outside the palette.
    return Raw < G.GetPaletteCount() ? G.Palette()[std::size_t(Raw)] : TColor(0xFFFFFFFF);
}

std::string Text(TColor C)
{
    std::ostringstream S;
    S << "(" << GetRValue(C) << ", " << GetGValue(C) << ", " << GetBValue(C) << ")";
    return S.str();
}

// Empty when the picture shows Expected (rows from the top), else the first difference.
std::string CompareColors(const TPixelGraphic &G, const std::vector<std::vector<TColor>> &Expected)
{
    // The size test comes first so that the loops stay inside Expected. The width is taken from
    // the first row alone, so the rows of a table must be equally long.
    if (G.GetHeight() != int(Expected.size()) || G.GetWidth() != int(Expected.at(0).size()))
        return "size " + std::to_string(G.GetWidth()) + " x " + std::to_string(G.GetHeight());
    for (int y = 0; y < G.GetHeight(); ++y)
        for (int x = 0; x < G.GetWidth(); ++x)
            if (ColorAt(G, x, y) != Expected[std::size_t(y)][std::size_t(x)])
                return "at (" + std::to_string(x) + ", " + std::to_string(y) +
                       "): " + Text(ColorAt(G, x, y)) + ", expected " +
                       Text(Expected[std::size_t(y)][std::size_t(x)]);
    return {};
}

void Load(TPixelGraphic &G, const Bytes &File)
{
    TMemoryStream S(File);
    G.LoadFromStream(S);
}

// Folds three outcomes into one string: the reader's own message, a marked message if the picture
// still holds something or the exception has another type, or "loaded". A plain comparison with
// the expected message therefore also checks that the picture was emptied.
std::string LoadError(const Bytes &File)
{
    TPixelGraphic G;
    try {
        Load(G, File);
    } catch (const EPGBMPFileFormatReader &E) {
        return G.GetEmpty() ? E.what() : std::string("picture not empty after: ") + E.what();
    } catch (const std::exception &E) {
        return std::string("not a BMP error: ") + E.what();
    }
    return "loaded";
}

class BMPTest : public TFormatTest
{
};

// Reading -----------------------------------------------------------------------------------------

struct ReadCase
{
    const char *Name;
    BmpFile File;
    std::vector<std::vector<TColor>> Expected; // rows from the top
    // Set where the number of entries kept is part of the case, such as a short table or one cut
    // down to what the depth can address.
    int PaletteCount = -1;                     // -1: not checked
};

// Pixel data is listed in file order while the expected rows run from the top, so for a positive
// height the two lists are in opposite order. Each block makes its own BmpFile, so no setting
// leaks from one case to the next.
std::vector<ReadCase> ReadCases()
{
    const std::vector<TColor> P16 = Ramp(16);
    const std::vector<TColor> P256 = Ramp(256);
    std::vector<ReadCase> Cases;
    {
        BmpFile F{.Core = true, .Width = 3, .Height = 2, .BitCount = 1, .Palette = {K, W}};
        // The highest bit is the leftmost pixel. The first row, 101, is the bottom one and reads W
        // K W; the second, 010, gives K W K at the top.
        F.Pixels = Rows({{0b10100000}, {0b01000000}});
        Cases.push_back({"core header, 1 bit", F, {{K, W, K}, {W, K, W}}, 2});
    }
    {
        BmpFile F{.Core = true, .Width = 2, .Height = 1, .BitCount = 8, .Palette = P256};
        F.Pixels = Rows({{3, 200}});
        Cases.push_back({"core header, 8 bits", F, {{P256[3], P256[200]}}, 256});
    }
    {
        BmpFile F{.Core = true, .Width = 2, .Height = 2, .BitCount = 24};
        // Pixels are stored blue first, so 0, 0, 255 is red. The two bottom pixels are red and
        // green, and the row grows from 6 to 8 bytes.
        F.Pixels = Rows({{0, 0, 255, 0, 255, 0}, {255, 0, 0, 255, 255, 255}});
        Cases.push_back({"core header, 24 bits", F, {{B, W}, {R, G}}});
    }
    {
        BmpFile F{.Width = 3, .Height = 2, .BitCount = 1, .Palette = {R, B}};
        F.Pixels = Rows({{0b11000000}, {0b00100000}});
        Cases.push_back({"1 bit", F, {{R, R, B}, {B, B, R}}, 2});
    }
    {
        BmpFile F{.Width = 3, .Height = 2, .BitCount = 4, .Palette = P16};
        // The high nibble is the left pixel: 0x12, 0x30 holds the indices 1, 2, 3, and the last
        // nibble lies outside the three-pixel row.
        F.Pixels = Rows({{0x12, 0x30}, {0xFE, 0xD0}});
        Cases.push_back({"4 bits", F, {{P16[15], P16[14], P16[13]}, {P16[1], P16[2], P16[3]}}, 16});
    }
    {
        BmpFile F{.Width = 3, .Height = 2, .BitCount = 8, .Palette = P256};
        F.Pixels = Rows({{1, 2, 3}, {250, 251, 252}});
        Cases.push_back({"8 bits", F, {{P256[250], P256[251], P256[252]}, {P256[1], P256[2], P256[3]}}, 256});
    }
    {
        BmpFile F{.Width = 3, .Height = 2, .BitCount = 24};
        // Three pixels take 9 bytes, so 3 padding bytes follow. A reader that skipped no padding
        // would start the top row 3 bytes early.
        F.Pixels = Rows({{0, 0, 255, 0, 255, 0, 255, 0, 0}, {0, 0, 0, 255, 255, 255, 0, 255, 255}});
        Cases.push_back({"24 bits with row padding", F, {{K, W, Y}, {R, G, B}}});
    }
    {
        BmpFile F{.Width = 2, .Height = -2, .BitCount = 24};
        // Same bytes as the core 24-bit case, but the negative height makes the first file row the
        // top one, so the expected rows swap.
        F.Pixels = Rows({{0, 0, 255, 0, 255, 0}, {255, 0, 0, 255, 255, 255}});
        Cases.push_back({"24 bits top-down loads upright", F, {{R, G}, {B, W}}});
    }
    {
        BmpFile F{.Width = 3, .Height = -2, .BitCount = 8, .Palette = P256};
        F.Pixels = Rows({{1, 2, 3}, {4, 5, 6}});
        Cases.push_back({"8 bits top-down", F, {{P256[1], P256[2], P256[3]}, {P256[4], P256[5], P256[6]}}});
    }
    {
        BmpFile F{.Width = 2, .Height = 2, .BitCount = 16};
        // Without masks a word holds five bits each of red, green and blue below an unused top
        // bit: 0x7C00 is full red, 0x03E0 full green and 0x001F full blue.
        F.Pixels = Rows({Words16({0x7C00, 0x03E0}), Words16({0x001F, 0x0000})});
        Cases.push_back({"16 bits 5-5-5 without masks", F, {{B, K}, {R, G}}});
    }
    {
        BmpFile F{
            .Width = 2, .Height = 2, .BitCount = 16, .Compression = 3, .Masks = {0xF800, 0x07E0, 0x001F}};
        F.Pixels = Rows({Words16({0xF800, 0x07E0}), Words16({0x001F, 0x0821})});
        // Short channels are spread evenly over 0..255: 1 of 31 is 8, 1 of 63 is 4.
        Cases.push_back({"16 bits 5-6-5 bit fields", F, {{B, RGB(8, 4, 8)}, {R, G}}});
    }
    {
        BmpFile F{.Width = 2, .Height = 1, .BitCount = 32};
        // The fourth byte of a pixel carries no colour here; the 9 in the first pixel must leave
        // it plain red.
        F.Pixels = Rows({{0, 0, 255, 9, 10, 20, 30, 0}});
        Cases.push_back({"32 bits without masks", F, {{R, RGB(30, 20, 10)}}});
    }
    {
        BmpFile F{
            .Width = 2, .Height = 1, .BitCount = 32, .Compression = 3, .Masks = {0xFF, 0xFF00, 0xFF0000}};
        // The masks put red in the lowest byte, so the bytes 10, 20, 30 come out as RGB(10, 20,
        // 30) and not in the usual blue-first order.
        F.Pixels = Rows({{255, 0, 0, 0, 10, 20, 30, 0}});
        Cases.push_back({"32 bits bit fields in R-G-B byte order", F, {{R, RGB(10, 20, 30)}}});
    }
    {
        BmpFile F{
            .Width = 2, .Height = 1, .BitCount = 32, .Compression = 3, .Masks = {0x3FF00000, 0xFFC00, 0x3FF}};
        // Read as little-endian words these are 0x3FFFFFFF, all three channels full, and
        // 0x00000200, which is 512 of 1023 in blue. Scaled to 255 that is 127.6, hence the
        // expected 128.
        F.Pixels = Rows({{0xFF, 0xFF, 0xFF, 0x3F, 0x00, 0x02, 0x00, 0x00}});
        Cases.push_back({"32 bits with 10-bit channels", F, {{W, RGB(0, 0, 128)}}});
    }
    {
        // Bottom row: a run of two 5s, a delta of one right and one up; a 6; end of line; an absolute
        // run of 7, 8, 9 (padded to a word); end of picture.
        BmpFile F{.Width = 4, .Height = 3, .BitCount = 8, .Compression = 1, .Palette = Ramp(10)};
        F.Pixels = {2, 5, 0, 2, 1, 1, 1, 6, 0, 0, 0, 3, 7, 8, 9, 0, 0, 1};
        F.SizeImage = std::uint32_t(F.Pixels.size());
        const auto P = Ramp(10);
        Cases.push_back({"RLE8 runs, delta, absolute run",
                         F,
                         {{P[7], P[8], P[9], P[0]}, {P[0], P[0], P[0], P[6]}, {P[5], P[5], P[0], P[0]}},
                         10});
    }
    {
        BmpFile F{.Width = 5, .Height = 2, .BitCount = 4, .Compression = 2, .Palette = P16};
        // An RLE4 run alternates the two nibbles of its byte, so 5, 0x12 draws 1 2 1 2 1. The
        // absolute run of three takes two bytes, 0x34 and 0x50, and needs no padding byte since
        // two is already even.
        F.Pixels = {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1};
        F.SizeImage = std::uint32_t(F.Pixels.size());
        Cases.push_back(
            {"RLE4 runs and absolute run",
             F,
             {{P16[3], P16[4], P16[5], P16[0], P16[0]}, {P16[1], P16[2], P16[1], P16[2], P16[1]}}});
    }
    {
        // Runs that reach past the row's end: the pixels past it are dropped, the data walk goes on
        // from the run's last byte, and the row above takes its nibbles from the start of its run.
        BmpFile F{.Width = 3, .Height = 2, .BitCount = 4, .Compression = 2, .Palette = P16};
        // The absolute run of five occupies three data bytes plus one pad byte, though just 1, 2,
        // 3 fit in the row. Skipping only the bytes that were drawn would make the reader take
        // 0x50 for a run length.
        F.Pixels = {0, 5, 0x12, 0x34, 0x50, 0, 0, 0, 4, 0x67, 0, 1};
        F.SizeImage = std::uint32_t(F.Pixels.size());
        Cases.push_back({"RLE4 absolute run and run past the row",
                         F,
                         {{P16[6], P16[7], P16[6]}, {P16[1], P16[2], P16[3]}}});
    }
    {
        BmpFile F{.Width = 3, .Height = 1, .BitCount = 8, .Compression = 1, .Palette = Ramp(4)};
        // The delta 1, 0 moves one pixel right on the same line. The run 1, 3 then colours the
        // middle pixel, and the ones on both sides stay at index 0. The data size is left at 0 in
        // this header.
        F.Pixels = {0, 2, 1, 0, 1, 3, 0, 1};
        const auto P = Ramp(4);
        Cases.push_back(
            {"RLE8 that starts with a delta leaves the skipped pixels at 0", F, {{P[0], P[3], P[0]}}});
    }
    {
        BmpFile F{.Width = 3, .Height = 2, .BitCount = 8, .Compression = 1, .Palette = Ramp(4)};
        // A run past the row's end, then a delta below the bottom row: both dropped, nothing else moves.
        F.Pixels = {200, 1, 0, 0, 2, 2, 0, 2, 0, 9, 1, 3, 0, 1};
        F.SizeImage = std::uint32_t(F.Pixels.size());
        const auto P = Ramp(4);
        Cases.push_back({"RLE8 run past the row and delta past the bottom are dropped",
                         F,
                         {{P[2], P[2], P[0]}, {P[1], P[1], P[1]}}});
    }
    {
        // Encoders write one-pixel runs, pad the data past the end of the picture and round its size
        // up: more than two bytes a pixel and two a line, and more than the stream holds.
        const auto P = Ramp(4);
        const std::vector<std::vector<TColor>> Rows3x2 = {{P[3], P[2], P[1]}, {P[1], P[2], P[3]}};
        // Six pixels take 12 bytes as one-pixel runs, and the two line ends and the end mark bring
        // the data to 18. An estimate of two bytes a pixel and two a line gives 16 and would cut
        // the end off.
        const Bytes OneByOne8 = {1, 1, 1, 2, 1, 3, 0, 0, 1, 3, 1, 2, 1, 1, 0, 0, 0, 1};
        const Bytes OneByOne4 = {1, 0x10, 1, 0x20, 1, 0x30, 0, 0, 1, 0x30, 1, 0x20, 1, 0x10, 0, 0, 0, 1};
        for (const auto &[What, BitCount, Data, Padding, SizeImage] : {
                 // The tuples must all deduce to one type for the loop's list, which is why the
                 // counts are plain int and the sizes carry a u suffix. The names deduce to const
                 // char * whatever their length.
                 std::tuple{"RLE8 of one-pixel runs, padded past the end", 8, OneByOne8, 6, 24u},
                 std::tuple{"RLE8 whose data size passes the end of the file", 8, OneByOne8, 0, 4096u},
                 std::tuple{"RLE4 of one-pixel runs, padded past the end", 4, OneByOne4, 6, 24u},
             }) {
            BmpFile F{.Width = 3,
                      .Height = 2,
                      .BitCount = std::uint16_t(BitCount),
                      .Compression = BitCount == 8 ? 1u : 2u,
                      .SizeImage = SizeImage,
                      .Palette = P};
            F.Pixels = Data;
            F.Pixels.resize(Data.size() + std::size_t(Padding), 0);
            Cases.push_back({What, F, Rows3x2});
        }
    }
    {
        // An absolute run that claims more bytes than the data holds keeps what came before it.
        BmpFile F{.Width = 4, .Height = 1, .BitCount = 8, .Compression = 1, .Palette = Ramp(4)};
        // The run announces 9 bytes and only 2 follow. Neither of those is drawn: pixel 0 keeps
        // the 2 from the first run and the other three stay at index 0.
        F.Pixels = {1, 2, 0, 9, 1, 1};
        F.SizeImage = std::uint32_t(F.Pixels.size());
        const auto P = Ramp(4);
        Cases.push_back({"RLE8 absolute run past the end of the data", F, {{P[2], P[0], P[0], P[0]}}});
    }
    {
        BmpFile F{.HeaderSize = 52,
                  .Width = 2,
                  .Height = 1,
                  .BitCount = 16,
                  .Compression = 3,
                  .Masks = {0xF800, 0x07E0, 0x001F}};
        F.Pixels = Rows({Words16({0xF800, 0x001F})});
        Cases.push_back({"52-byte header with its masks", F, {{R, B}}});
    }
    {
        BmpFile F{.HeaderSize = 56,
                  .Width = 2,
                  .Height = 1,
                  .BitCount = 32,
                  .Compression = 3,
                  .Masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000}};
        // The fourth mask covers the top byte of each pixel. Its values differ, 128 and 255, and
        // both pixels must still show their full colour.
        F.Pixels = Rows({{255, 0, 0, 128, 0, 0, 255, 255}});
        Cases.push_back({"56-byte header with its masks", F, {{R, B}}});
    }
    {
        BmpFile F{.HeaderSize = 108, .Width = 2, .Height = 1, .BitCount = 24};
        F.Pixels = Rows({{0, 0, 255, 255, 0, 0}});
        Cases.push_back({"108-byte header", F, {{R, B}}});
    }
    {
        BmpFile F{
            .HeaderSize = 124, .Width = 2, .Height = 1, .BitCount = 8, .ClrUsed = 3, .Palette = {R, G, B}};
        F.Pixels = Rows({{2, 1}});
        Cases.push_back({"124-byte header with a short colour table", F, {{B, G}}, 3});
    }
    {
        BmpFile F{.Width = 2, .Height = 1, .BitCount = 4, .ClrUsed = 3, .Palette = {R, G, B}};
        // One byte holds the indices 2 and 1, giving B then G. The default pixel offset lies after
        // three entries, so a reader that counted on 16 would pass over the pixels.
        F.Pixels = Rows({{0x21}});
        Cases.push_back({"4 bits with biClrUsed 3 keeps 3 entries", F, {{B, G}}, 3});
    }
    {
        BmpFile F{.Width = 2, .Height = 1, .BitCount = 1, .ClrUsed = 4, .Palette = {R, G, B, W}};
        // One bit can address two entries, so B and W are dropped from the palette while the
        // pixels still start after all four.
        F.Pixels = Rows({{0b01000000}});
        Cases.push_back({"biClrUsed above 2^bits keeps 2^bits entries", F, {{R, G}}, 2});
    }
    {
        BmpFile F{
            .Width = 2, .Height = 1, .BitCount = 1, .ClrUsed = 4, .Palette = {R, G, B, W}, .OffBits = 0};
        // With no usable offset the reader has to find the pixels by passing the whole table.
        // Stopping after the two kept entries would take the blue entry's first byte, 255, as
        // pixels and show G G instead of G R.
        F.Pixels = Rows({{0b10000000}});
        Cases.push_back({"the skipped table entries are passed over", F, {{G, R}}, 2});
    }
    {
        BmpFile F{.Width = 2, .Height = 1, .BitCount = 24, .Gap = {1, 2, 3, 4, 5, 6, 7}};
        F.Pixels = Rows({{0, 0, 255, 255, 0, 0}});
        Cases.push_back({"pixels at bfOffBits after a gap", F, {{R, B}}});
    }
    {
        // Offset 54 is 14 + 40, the first byte of the table, which runs on to 1078. Taking it
        // literally would show palette bytes as pixels.
        BmpFile F{.Width = 2, .Height = 1, .BitCount = 8, .Palette = Ramp(256), .OffBits = 54};
        F.Pixels = Rows({{7, 9}});
        Cases.push_back(
            {"bfOffBits inside the colour table: pixels right after it", F, {{P256[7], P256[9]}}});
    }
    {
        BmpFile F{.Width = 2, .Height = 1, .BitCount = 24, .OffBits = 100000};
        F.Pixels = Rows({{0, 255, 0, 0, 0, 255}});
        Cases.push_back({"bfOffBits past the end: pixels right after the header", F, {{G, R}}});
    }
    {
        BmpFile F{.Width = 3, .Height = 2, .BitCount = 8, .Palette = P256};
        F.Pixels = Rows({{1, 2, 3}});
        // Appending directly instead of through Rows leaves the file one byte short of a full last
        // row, though its three pixels are complete.
        F.Pixels.insert(F.Pixels.end(), {4, 5, 6}); // the last row's padding is missing
        Cases.push_back({"the last row's padding may be missing",
                         F,
                         {{P256[4], P256[5], P256[6]}, {P256[1], P256[2], P256[3]}}});
    }
    return Cases;
}

TEST_F(BMPTest, EveryDepthAndCompressionLoads)
{
    for (const ReadCase &C : ReadCases()) {
        SCOPED_TRACE(C.Name);
        TPixelGraphic G;
        // A throw here ends the whole test, since there is no picture to compare; a colour
        // mismatch is recorded and the loop goes on. SCOPED_TRACE adds the case name to either
        // failure.
        ASSERT_NO_THROW(Load(G, C.File.Encode()));
        EXPECT_EQ(CompareColors(G, C.Expected), "");
        if (C.PaletteCount >= 0) {
            EXPECT_EQ(G.GetPaletteCount(), C.PaletteCount);
        }
    }
}

TEST_F(BMPTest, SixteenBitExpansionFollowsTheSetting)
{
    BmpFile F{.Width = 2, .Height = 1, .BitCount = 16};
    F.Pixels = Rows({Words16({0x7FFF, 0x0000})});
    for (bool Expand : {true, false}) {
        SCOPED_TRACE(Expand ? "expanded" : "not expanded");
        // The setting is global and has to be in place before the load. A full 5-bit channel of 31
        // becomes 255 when expanded, or 31 * 8 = 248 when just shifted up; black is 0 in both
        // modes.
        BMPReadExpand16Bit = Expand;
        TPixelGraphic G;
        Load(G, F.Encode());
        EXPECT_EQ(ColorAt(G, 0, 0), Expand ? W : RGB(248, 248, 248));
        EXPECT_EQ(ColorAt(G, 1, 0), K);
    }
}

TEST_F(BMPTest, EachRegisteredExtensionReadsTheSameFile)
{
    BmpFile F{.Width = 2, .Height = 1, .BitCount = 24};
    F.Pixels = Rows({{0, 0, 255, 255, 0, 0}});
    for (const char *Ext : {"bmp", "dib", "rle"}) {
        SCOPED_TRACE(Ext);
        const TFileFormatReader *Reader = nullptr;
        // The pointer is borrowed from the registry, which keeps ownership. Searching by extension
        // and calling ReadImage directly makes sure that the reader under test is the one
        // registered for that extension.
        for (const auto &Candidate : FileFormatReaders())
            if (Candidate->Extension == Ext)
                Reader = Candidate.get();
        ASSERT_NE(Reader, nullptr);
        EXPECT_TRUE(Reader->HasSignature);
        EXPECT_EQ(Reader->Description, "Bitmap");
        TMemoryStream S(F.Encode());
        TPixelGraphic G;
        Reader->ReadImage(S, G, 0);
        EXPECT_EQ(CompareColors(G, {{R, B}}), "");
    }
}

TEST_F(BMPTest, SignatureIsTheFirstTwoBytes)
{
    TBMPFileFormatReader Reader;
    TFileHeader H{};
    H[0] = 'B';
    H[1] = 'M';
    EXPECT_TRUE(Reader.IsFormat(H));
    H[1] = 'A';
    EXPECT_FALSE(Reader.IsFormat(H));
}

TEST_F(BMPTest, AbortFromProgressKeepsWhatWasRead)
{
    BmpFile F{.Width = 64, .Height = 64, .BitCount = 24};
    // No padding is needed, as a row of 64 pixels takes 192 bytes, already a multiple of four.
    F.Pixels.assign(64 * 64 * 3, 0xFF);
    TPixelGraphic G;
    int Calls = 0;
    // Aborting in the first call stops the load without an exception. The count of 1 shows that
    // progress is not reported again after that, and the unread top rows remain black.
    G.SetOnProgress([&](TPixelGraphic *, int, int, bool &Abort) {
        ++Calls;
        Abort = true;
    });
    ASSERT_NO_THROW(Load(G, F.Encode()));
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(G.GetWidth(), 64);
    EXPECT_EQ(ColorAt(G, 0, 63), W); // the first tenth (bottom rows) was read
    EXPECT_EQ(ColorAt(G, 0, 0), K);
}

TEST_F(BMPTest, ShortRLEDataReportsProgressWithoutDividingByZero)
{
    BmpFile F{.Width = 2, .Height = 1, .BitCount = 8, .Compression = 1, .Palette = Ramp(4)};
    // Four bytes of data are fewer than ten, so a progress step of a tenth of the data would round
    // down to 0 in integer division. The callback has to be set for this arithmetic to matter.
    F.Pixels = {2, 3, 0, 1};
    F.SizeImage = 4;
    TPixelGraphic G;
    int Calls = 0;
    G.SetOnProgress([&](TPixelGraphic *, int, int, bool &) { ++Calls; });
    ASSERT_NO_THROW(Load(G, F.Encode()));
    EXPECT_GT(Calls, 0);
    EXPECT_EQ(CompareColors(G, {{Ramp(4)[3], Ramp(4)[3]}}), "");
}

// Errors ------------------------------------------------------------------------------------------

struct ErrorCase
{
    const char *Name;
    Bytes File;
    std::string Message;
};

std::vector<ErrorCase> ErrorCases()
{
    // Each call returns a fresh, valid 2 x 2 picture, so a case changes just the field whose error
    // it expects.
    const auto Base = [] {
        BmpFile F{.Width = 2, .Height = 2, .BitCount = 24};
        F.Pixels = Rows({{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}});
        return F;
    };
    std::vector<ErrorCase> Cases;
    // Takes the file by value and encodes it at once, so the stored case is plain bytes. Damage
    // below the level of fields, such as a cut, is done on the encoded bytes instead.
    auto Add = [&](const char *Name, BmpFile F, const char *Message) {
        Cases.push_back({Name, F.Encode(), Message});
    };
    {
        BmpFile F = Base();
        F.HeaderSize = 64;
        Add("header size 64", F, "BMP: Invalid size of BitmapInfoHeader/BitmapCoreHeader");
    }
    {
        BmpFile F = Base();
        F.Core = true;
        F.Planes = 2;
        Add("core planes", F, "BMP: BitmapCoreHeader.bcPlanes invalid");
    }
    {
        BmpFile F = Base();
        F.Core = true;
        F.BitCount = 16;
        Add("core depth", F, "BMP: BitmapCoreHeader.bcBitCount invalid");
    }
    {
        BmpFile F = Base();
        F.Planes = 0;
        Add("info planes", F, "BMP: BitmapInfoHeader.biPlanes invalid");
    }
    {
        BmpFile F = Base();
        F.BitCount = 2;
        Add("info depth", F, "BMP: BitmapInfoHeader.biBitCount invalid");
    }
    // Pairs of depth and compression: 1 needs 8 bits, 2 needs 4 bits, and 3 needs 16 or 32. The
    // first pair does match, so only its negative height makes it invalid.
    const std::pair<int, int> BadCompressions[] = {{4, 2}, {24, 1}, {8, 2}, {24, 3}, {8, 3}, {24, 4}};
    for (auto [Bits, Compression] : BadCompressions) {
        BmpFile F = Base();
        F.BitCount = std::uint16_t(Bits);
        F.Compression = std::uint32_t(Compression);
        if (Bits == 4 && Compression == 2)
            F.Height = -2; // RLE cannot be top-down
        Add("compression and depth", F, "BMP: BitmapInfoHeader.biCompression invalid");
    }
    {
        BmpFile F = Base();
        F.BitCount = 16;
        F.Compression = 3;
        F.Masks = {0xF800, 0x07E0, 0};
        Add("zero bit-field mask", F, "BMP: Bit field mask invalid");
    }
    {
        BmpFile F = Base();
        // A row takes 120,000 bytes, and 20,000 of them make 2.4 billion, past 2,147,483,648.
        F.Width = 40000;
        F.Height = 20000;
        Add("pixel memory over 2 GiB", F, "BMP: Width x Height out of range");
    }
    {
        BmpFile F = Base();
        F.BitCount = 1;
        // A row of 2^31 - 1 one-bit pixels takes 2^28 bytes, so the product is close to 2^59. It
        // fits 64 bits, but a 32-bit product would wrap and could look small.
        F.Width = 0x7FFFFFFF;
        F.Height = 0x7FFFFFFF;
        F.Palette = {K, W};
        Add("sizes that overflow 32 bits", F, "BMP: Width x Height out of range");
    }
    {
        BmpFile F = Base();
        // At three bytes a pixel the product is about 3 * 2^62, more than a signed 64-bit integer
        // can hold, so multiplying first and comparing afterwards is not enough.
        F.Width = 0x7FFFFFFF;
        F.Height = 0x7FFFFFFF;
        Add("row size times height past 64 bits", F, "BMP: Width x Height out of range");
    }
    {
        BmpFile F = Base();
        F.Width = -2;
        Add("negative width", F, "BMP: Negative width");
    }
    {
        BmpFile F = Base();
        // The picture would need 75,000,000 bytes of pixels, and the file carries 16.
        F.Width = 5000;
        F.Height = 5000;
        Add("a large picture whose rows are nearly all missing", F, "BMP: Unexpected end of file");
    }
    {
        BmpFile F = Base();
        F.BitCount = 8;
        // More than four billion entries are announced and six are present, so the count has to be
        // checked against the file before it is cut down to the 256 that the depth allows.
        F.ClrUsed = 0xFF000006;
        F.Palette = Ramp(6);
        Add("colour table longer than the file", F, "BMP: BitmapInfoHeader.biClrUsed invalid");
    }
    {
        BmpFile F = Base();
        // A 24-bit picture does not use a table, but an announced one is still passed over. 2^28
        // entries of four bytes would be 1 GiB, far past the end of the file.
        F.ClrUsed = 0x10000000;
        Add("skipped table longer than the file", F, "BMP: BitmapInfoHeader.biClrUsed invalid");
    }
    {
        Bytes File = Base().Encode();
        // Thirty bytes are the 14 of the file header and the first 16 of the info header, so the
        // data stops right before the compression field.
        File.resize(30);
        Cases.push_back({"header cut short", File, "BMP: Unexpected end of file"});
    }
    return Cases;
}

TEST_F(BMPTest, FilesCutShortLoadAsFarAsTheyGoAndTheRestStaysZero)
{
    TPixelGraphic G;
    FillWithoutZeros(G, 6, 8, pgbc24); // rows of 18 bytes padded to 20, after 54 bytes of header
    // The second number is the length kept. 107 leaves 53 bytes of pixels, two rows of 20 and 13
    // bytes of the third; 210 leaves seven rows and 16 bytes, five pixels and a part of the sixth.
    const TCutCase Rows24[] = {
        {"no rows", 54, 0, 0, 0, 8},
        {"half the file: two bottom rows and part of the third", 107, 6, 8, 0, 5},
        {"the top row cut in its sixth pixel", 210, 1, 8, 0, 0},
    };
    ExpectCutFilesLoad(EncodeWith<TBMPFileFormatWriter>(G), "bmp", Rows24, "");

    // RLE8 rows from the bottom: four 5s, four 6s, four 7s, each row ended; 94 bytes before the data.
    BmpFile Rle{.Width = 4, .Height = 3, .BitCount = 8, .Compression = 1, .Palette = Ramp(10)};
    Rle.Pixels = {4, 5, 0, 0, 4, 6, 0, 0, 4, 7, 0, 1};
    Rle.SizeImage = std::uint32_t(Rle.Pixels.size());
    // Lengths are 94 plus the codes kept: 96 has the first run, 100 ends after the second run and
    // before its line end, and 104 has all three runs without the end mark.
    const TCutCase RowsRle[] = {
        {"the bottom run", 96, 2, 3, 0, 2},
        {"two runs, the second line not ended", 100, 1, 3, 0, 1},
        {"all but the end of the picture", 104, 0, 3, 0, 0},
    };
    ExpectCutFilesLoad(Rle.Encode(), "bmp", RowsRle, "");

    // Rows run downwards here, so a cut loses the lower rows and not the upper ones. The depth is
    // the default of 24 bits, which makes a row 6 bytes plus 2 of padding.
    BmpFile TopDown{.Width = 2, .Height = -3};
    TopDown.Pixels = Rows({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}, {13, 14, 15, 16, 17, 18}});
    const TCutCase RowsTopDown[] = {{"a top-down file's first row", 54 + 8, 0, 1, 1, 3}};
    ExpectCutFilesLoad(TopDown.Encode(), "bmp", RowsTopDown, "");
}

TEST_F(BMPTest, OnlyALargePictureWhoseRowsAreMostlyMissingIsRefused)
{
    // 8192 x 8192 at 8 bits is 64 MiB of pixels: it loads from its header alone, one row more does not.
    for (const auto &[Height, Error] :
         {std::pair{8192, "loaded"}, std::pair{8193, "BMP: Unexpected end of file"}}) {
        BmpFile F{.Width = 8192, .Height = Height, .BitCount = 8, .Palette = Ramp(2)};
        EXPECT_EQ(LoadError(F.Encode()), Error) << Height;
    }
    BmpFile Eighth{.Width = 8192, .Height = 8193, .BitCount = 8, .Palette = Ramp(2)};
    // 8192 * 8193 / 8 is 8,389,632 bytes, and one row more puts the data just past an eighth of
    // the picture. Index 1 is valid in the two-entry palette.
    Eighth.Pixels.assign(8192 * 8193 / 8 + 8192, 1);
    EXPECT_EQ(LoadError(Eighth.Encode()), "loaded") << "an eighth of the rows";
}

TEST_F(BMPTest, OnlyALargeRLEPictureWhoseRunsCannotFillItIsRefused)
{
    // A run writes at most 255 pixels with two bytes: 8192 x 8193 pixels need 526,410 bytes of runs.
    Bytes Runs;
    // 67,117,056 pixels divided by 255 is a little over 263,204, so 263,205 runs are the fewest
    // that could cover the picture. They hold no line ends: the case turns on how much data there
    // is, not on where the pixels land.
    for (int i = 0; i < 263205; ++i)
        Runs.insert(Runs.end(), {255, 1});
    struct Case
    {
        const char *What;
        std::int32_t Width, Height;
        std::uint16_t BitCount;
        std::uint32_t SizeImage;
        Bytes Pixels;
        // Holds "loaded" for the pictures that are accepted, the same word LoadError returns, so
        // one comparison covers both outcomes.
        const char *Error;
    } const Cases[] = {
        {"RLE8 of 64 MiB ended at once", 8192, 8192, 8, 0, {0, 1}, "loaded"},
        {"RLE8 over 64 MiB ended at once", 8192, 8193, 8, 0, {0, 1}, "BMP: Unexpected end of file"},
        {"RLE8 over 64 MiB, its data size given", 8192, 8193, 8, 2, {0, 1}, "BMP: Unexpected end of file"},
        {"RLE4 over 64 MiB ended at once", 16384, 8193, 4, 0, {0, 1}, "BMP: Unexpected end of file"},
        {"RLE8 over 64 MiB whose runs fill it", 8192, 8193, 8, 0, Runs, "loaded"},
    };
    for (const Case &C : Cases) {
        BmpFile F{.Width = C.Width,
                  .Height = C.Height,
                  .BitCount = C.BitCount,
                  .Compression = C.BitCount == 8 ? 1u : 2u,
                  .SizeImage = C.SizeImage,
                  .Palette = Ramp(2)};
        F.Pixels = C.Pixels;
        EXPECT_EQ(LoadError(F.Encode()), C.Error) << C.What;
    }
}

TEST_F(BMPTest, BadFilesRaiseTheirMessageAndLeaveThePictureEmpty)
{
    for (const ErrorCase &C : ErrorCases()) {
        SCOPED_TRACE(C.Name);
        // The comparison fails on another message, another exception type, a successful load or a
        // picture left with content, since LoadError gives a different string for each.
        EXPECT_EQ(LoadError(C.File), C.Message);
    }
}

TEST_F(BMPTest, OnlyImageZeroExists)
{
    BmpFile F{.Width = 1, .Height = 1, .BitCount = 24};
    F.Pixels = Rows({{1, 2, 3}});
    ExpectOnlyImageZero<TBMPFileFormatReader, EPGBMPFileFormatReader>(F.Encode(), 1, "BMP: Index invalid",
                                                                      "BMP: Invalid value for Index");
}

// File information --------------------------------------------------------------------------------

TEST_F(BMPTest, InfoDescribesTheVariant)
{
    struct Case
    {
        BmpFile File;
        std::string Details;
        int Height;
        int BitCount;
        std::string ColorText;
    };
    // None of these files has pixels, and several paletted ones have no colour table, so the
    // information must come from the header fields alone. A top-down file reports its height as
    // stored, -3.
    const Case Cases[] = {
        {BmpFile{.Core = true, .Width = 5, .Height = 3, .BitCount = 8, .Palette = Ramp(256)}, "OS/2", 3, 8,
         "256"},
        {BmpFile{.Width = 5, .Height = 3, .BitCount = 1}, "Windows, RGB", 3, 1, "2"},
        {BmpFile{.Width = 5, .Height = -3, .BitCount = 24}, "Windows, RGB, Top-Down", -3, 24, "16.7M"},
        {BmpFile{.Width = 5, .Height = 3, .BitCount = 8, .Compression = 1}, "Windows, RLE8", 3, 8, "256"},
        {BmpFile{.Width = 5, .Height = 3, .BitCount = 4, .Compression = 2}, "Windows, RLE4", 3, 4, "16"},
        {BmpFile{.Width = 5, .Height = 3, .BitCount = 16, .Compression = 3, .Masks = {1, 2, 4}}, "Windows", 3,
         16, "64K"},
        {BmpFile{.HeaderSize = 124, .Width = 5, .Height = 3, .BitCount = 32}, "Windows, RGB", 3, 32, "16.7M"},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Details);
        TMemoryStream S(C.File.Encode());
        TGraphicInfo Info;
        ASSERT_TRUE(GetGraphicStreamInfo(S, "", 0, Info));
        EXPECT_EQ(Info.Description, "Bitmap");
        EXPECT_EQ(Info.Details, C.Details);
        EXPECT_EQ(Info.Width, 5);
        EXPECT_EQ(Info.Height, C.Height);
        EXPECT_EQ(Info.BitCount, C.BitCount);
        EXPECT_EQ(Info.ColorText, C.ColorText);
        EXPECT_EQ(Info.Remarks, "");
        EXPECT_EQ(Info.ImageCount, 1);
    }
}

// Writing -----------------------------------------------------------------------------------------

std::unique_ptr<TPixelGraphic> MakePicture(int Width, int Height, TPGBitCount Depth, int PaletteCount)
{
    auto G = std::make_unique<TPixelGraphic>();
    G->SetSize(Width, Height, Depth);
    if (PaletteCount > 0) {
        G->SetPaletteCount(PaletteCount);
        for (int i = 0; i < PaletteCount; ++i)
            G->SetPaletteEntry(i, RGB(i * 37, 255 - i * 11, i * 5));
    }
    // The lower limit of 1 keeps the remainder below from dividing by zero when a paletted picture
    // is asked for without colours.
    const int Modulus = Depth == pgbc24 ? 0x1000000 : std::max(PaletteCount, 1);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            G->SetPixel(x, y,
                        int((std::uint32_t(x * 7919 + y * 104729) * 2654435761u) % std::uint32_t(Modulus)));
    return G;
}

// Compares the stored bits and not just visible colours, so a changed palette order or index fails
// too. A failed ASSERT leaves this helper only; the calling test goes on.
void ExpectSamePicture(const TPixelGraphic &A, const TPixelGraphic &B)
{
    ASSERT_EQ(A.GetWidth(), B.GetWidth());
    ASSERT_EQ(A.GetHeight(), B.GetHeight());
    ASSERT_EQ(A.GetBitCount(), B.GetBitCount());
    EXPECT_EQ(A.Palette(), B.Palette());
    // Equal sizes must be asserted before memcmp, which would otherwise read past the smaller
    // buffer.
    ASSERT_EQ(A.GetImageSize(), B.GetImageSize());
    EXPECT_EQ(std::memcmp(A.GetBits(), B.GetBits(), std::size_t(A.GetImageSize())), 0);
}

struct WriteCase
{
    const char *Name;
    int Width, Height;
    TPGBitCount Depth;
    int PaletteCount;
};

// Odd widths give rows that need padding, and the short palettes check that the writer stores the
// real number of entries and the reader does not fill the table up.
const WriteCase kWriteCases[] = {
    {"1 bit", 13, 5, pgbc1, 2},
    {"4 bits, full palette", 7, 3, pgbc4, 16},
    {"4 bits, 5 colours", 9, 4, pgbc4, 5},
    {"8 bits", 5, 6, pgbc8, 256},
    {"8 bits, 3 colours", 3, 2, pgbc8, 3},
    {"24 bits", 7, 5, pgbc24, 0},
};

TEST_F(BMPTest, EverythingTheWriterStoresReadsBack)
{
    for (const WriteCase &C : kWriteCases) {
        for (const char *Ext : {"bmp", "dib"}) {
            SCOPED_TRACE(std::string(C.Name) + " as " + Ext);
            auto Original = MakePicture(C.Width, C.Height, C.Depth, C.PaletteCount);
            TMemoryStream S;
            Original->SaveToStreamAs(S, Ext);
            const Bytes &File = S.Data();
            // Guards the header bytes indexed below; 54 is the file header plus the 40-byte info
            // header.
            ASSERT_GE(File.size(), 54u);
            EXPECT_EQ(File[2] | File[3] << 8 | File[4] << 16 | File[5] << 24, int(File.size())); // bfSize
            // Two of the four offset bytes are enough, as the largest table ends at 54 + 4 * 256 =
            // 1078. Five colours give 74.
            const int OffBits = File[10] | File[11] << 8;
            EXPECT_EQ(OffBits, 54 + 4 * C.PaletteCount);
            TPixelGraphic Copy;
            // Writing leaves the position at the end of the data, so the stream has to be rewound
            // before it is read.
            S.SetPosition(0);
            Copy.LoadFromStream(S);
            ExpectSamePicture(*Original, Copy);
        }
    }
}

TEST_F(BMPTest, PackedDIBAndSpareWriterRoundTrip)
{
    for (const WriteCase &C : kWriteCases) {
        SCOPED_TRACE(C.Name);
        auto Original = MakePicture(C.Width, C.Height, C.Depth, C.PaletteCount);
        {
            TMemoryStream S;
            ASSERT_NE(PackedDIBWriter(), nullptr);
            PackedDIBWriter()(S, *Original);
            // A packed DIB has no 14-byte file header, so its length is exactly the info header,
            // the table and the pixels. There is no stored pixel offset either, and the reader
            // must work it out from the header.
            EXPECT_EQ(std::int64_t(S.Data().size()), 40 + 4 * C.PaletteCount + Original->GetImageSize());
            S.SetPosition(0);
            TPixelGraphic Copy;
            ASSERT_NE(PackedDIBReader(), nullptr);
            PackedDIBReader()(S, Copy);
            ExpectSamePicture(*Original, Copy);
        }
        {
            TMemoryStream S;
            // Saving without naming an extension goes through a different route from the
            // SaveToStreamAs test and must give an equal picture.
            Original->SaveToStream(S);
            S.SetPosition(0);
            TPixelGraphic Copy;
            Copy.LoadFromStream(S);
            ExpectSamePicture(*Original, Copy);
        }
    }
}

TEST_F(BMPTest, PackedDIBReaderTakesTheHeaderKindFromItsSize)
{
    BmpFile Core{.Core = true, .Width = 2, .Height = 1, .BitCount = 1, .Palette = {R, B}};
    Core.Pixels = Rows({{0b01000000}});
    BmpFile V5{.HeaderSize = 124,
               .Width = 2,
               .Height = 1,
               .BitCount = 16,
               .Compression = 3,
               .Masks = {0xF800, 0x07E0, 0x001F}};
    V5.Pixels = Rows({Words16({0x07E0, 0xF800})});
    for (const auto &[Name, File, Expected] :
         {std::tuple{"core header", Core, std::vector<TColor>{R, B}},
          std::tuple{"124-byte header", V5, std::vector<TColor>{G, R}}}) {
        SCOPED_TRACE(Name);
        const Bytes Encoded = File.Encode();
        // Dropping the first 14 bytes turns the encoded file into a packed DIB. The first field is
        // then the header size, 12 or 124, which is what tells the two layouts apart.
        TMemoryStream S(Bytes(Encoded.begin() + 14, Encoded.end())); // no file header
        TPixelGraphic G;
        PackedDIBReader()(S, G);
        EXPECT_EQ(CompareColors(G, {Expected}), "");
    }
}

TEST_F(BMPTest, APalettedPictureWithoutPaletteIsWrittenWithItsColourTable)
{
    TPixelGraphic G;
    G.SetSize(3, 2, pgbc4);
    TMemoryStream S;
    TBMPFileFormatWriter Writer;
    Writer.WriteImage(S, G);
    // The offset is 118, which fits in the single byte compared here. A depth of 4 bits implies 16
    // entries, so a table is written although the picture never had one set.
    EXPECT_EQ(S.Data()[10], 54 + 4 * 16); // bfOffBits after a full 16-entry table
    S.SetPosition(0);
    TPixelGraphic Copy;
    Copy.LoadFromStream(S);
    EXPECT_EQ(Copy.GetWidth(), 3);
    EXPECT_EQ(Copy.GetPaletteCount(), 16);
}

TEST_F(BMPTest, WritersAreRegisteredForEveryResolution)
{
    for (const char *Ext : {"bmp", "dib"}) {
        SCOPED_TRACE(Ext);
        TFileFormatWriter *Writer = FindFileFormatWriter(Ext);
        ASSERT_NE(Writer, nullptr);
        EXPECT_EQ(Writer->CanWriteResolutions, kAllColorRes);
        EXPECT_EQ(Writer->Description, "Bitmap");
        // Both extensions store the same format, and just the bmp entry is shown in the dialog.
        EXPECT_EQ(Writer->ShowInDialog, std::string(Ext) == "bmp");
    }
    EXPECT_NE(SpareBMPWriter(), nullptr);
}

} // namespace
