#include "filelist/loaders/PcxMap.h"

#include "imagelib/formats/ByteOrder.h"

#include <algorithm>

namespace {

constexpr std::array<const char *, 10> kPcxMessages = {
    "PCX file not found", "Not a PCX file", "File Too big", "Bad data",     "Unsupported Format",
    "Unexpected EOF",     "Bad code size",  "Bad code",     "Bad bit size", "Bad bitmap"};

constexpr std::size_t kHeaderSize = 128;
// The decoder's row buffer: a row of all planes that needs more is refused as too big.
constexpr std::int64_t kMaxEncodedRow = 3072;
// The 256-colour table of an 8-bit file: a marker byte and 256 RGB triples at the very end.
constexpr std::size_t kPaletteTailSize = 769;
constexpr std::uint8_t kPaletteMarker = 12;

struct TPcxHeader
{
    std::uint8_t Manufacturer = 0;
    std::uint8_t Version = 0;
    std::uint8_t BitsPerPixel = 0;
    std::uint16_t Xmin = 0, Ymin = 0, Xmax = 0, Ymax = 0;
    const std::uint8_t *ColorMap = nullptr; // 16 RGB triples inside the header
    std::uint8_t NPlanes = 0;
    std::uint16_t BytesPerLine = 0;

    std::int64_t Width() const { return std::int64_t(Xmax) - Xmin + 1; }
    std::int64_t Height() const { return std::int64_t(Ymax) - Ymin + 1; }
};

// How the planes of a row make the pixels of the bitmap.
enum class TPcxLayout { Mono, Planar, Packed4, Indexed8, RGB24 };

[[noreturn]] void Fail(int Number)
{
    throw EPcxException(Number);
}

TPcxHeader ReadHeader(std::span<const std::uint8_t> Data)
{
    if (Data.size() < kHeaderSize)
        Fail(4);
    const std::uint8_t *B = Data.data();
    TPcxHeader H;
    H.Manufacturer = B[0];
    H.Version = B[1];
    H.BitsPerPixel = B[3];
    H.Xmin = LE16(B + 4);
    H.Ymin = LE16(B + 6);
    H.Xmax = LE16(B + 8);
    H.Ymax = LE16(B + 10);
    H.ColorMap = B + 16;
    H.NPlanes = B[65];
    H.BytesPerLine = LE16(B + 66);
    return H;
}

// Only the layouts that make a 1, 4, 8 or 24-bit bitmap are read: 2 or 3 one-bit planes and 2-bit
// pixels would need a depth that the bitmap has not.
TPcxLayout LayoutOf(const TPcxHeader &H)
{
    if (H.BitsPerPixel == 1 && H.NPlanes == 1)
        return TPcxLayout::Mono;
    if (H.BitsPerPixel == 1 && H.NPlanes == 4)
        return TPcxLayout::Planar;
    if (H.BitsPerPixel == 4 && H.NPlanes == 1)
        return TPcxLayout::Packed4;
    if (H.BitsPerPixel == 8 && H.NPlanes == 1)
        return TPcxLayout::Indexed8;
    if (H.BitsPerPixel == 8 && H.NPlanes == 3)
        return TPcxLayout::RGB24;
    Fail(5);
}

int BitCountOf(TPcxLayout Layout)
{
    switch (Layout) {
    case TPcxLayout::Mono:
        return 1;
    case TPcxLayout::Planar:
    case TPcxLayout::Packed4:
        return 4;
    case TPcxLayout::Indexed8:
        return 8;
    case TPcxLayout::RGB24:
        return 24;
    }
    return 0;
}

// The bytes one plane of a row needs for the width; bytes per line below that would leave pixels
// with nothing to come from.
std::int64_t PlaneBytesNeeded(TPcxLayout Layout, std::int64_t Width)
{
    switch (Layout) {
    case TPcxLayout::Mono:
    case TPcxLayout::Planar:
        return (Width + 7) / 8;
    case TPcxLayout::Packed4:
        return (Width + 1) / 2;
    case TPcxLayout::Indexed8:
    case TPcxLayout::RGB24:
        return Width;
    }
    return Width;
}

// Decodes exactly one encoded row; a run past its end or input ending first is bad data.
void DecodeRow(std::span<const std::uint8_t> Data, std::size_t &Pos, std::span<std::uint8_t> Row)
{
    std::size_t I = 0;
    while (I < Row.size()) {
        if (Pos >= Data.size())
            Fail(4);
        std::uint8_t Value = Data[Pos++];
        std::size_t Count = 1;
        if (Value >= 192) {
            Count = Value & 63;
            if (Pos >= Data.size())
                Fail(4);
            Value = Data[Pos++];
        }
        if (Count > Row.size() - I)
            Fail(4);
        std::fill_n(Row.begin() + std::ptrdiff_t(I), Count, Value);
        I += Count;
    }
}

// Four one-bit planes make 4-bit pixels, two to a byte, the first in the high nibble; plane k gives
// the value 2^k.
void CombinePlanes(std::span<const std::uint8_t> Encoded, int Width, int BytesPerLine, std::uint8_t *Out)
{
    std::fill_n(Out, (Width + 1) / 2, 0);
    for (int X = 0; X < Width; ++X) {
        const int Shift = 7 - X % 8;
        int Index = 0;
        for (int Plane = 0; Plane < 4; ++Plane)
            Index |= ((Encoded[std::size_t(Plane * BytesPerLine + X / 8)] >> Shift) & 1) << Plane;
        Out[X / 2] |= std::uint8_t(X % 2 == 0 ? Index << 4 : Index);
    }
}

// The red, green and blue planes follow each other; the bitmap keeps blue, green, red per pixel.
void InterleavePlanes(std::span<const std::uint8_t> Encoded, int Width, int BytesPerLine, std::uint8_t *Out)
{
    for (int X = 0; X < Width; ++X) {
        Out[3 * X] = Encoded[std::size_t(2 * BytesPerLine + X)];
        Out[3 * X + 1] = Encoded[std::size_t(BytesPerLine + X)];
        Out[3 * X + 2] = Encoded[std::size_t(X)];
    }
}

std::vector<TColor> ReadPalette(std::span<const std::uint8_t> Data, const TPcxHeader &H, TPcxLayout Layout)
{
    switch (Layout) {
    case TPcxLayout::Mono:
        return {RGB(0, 0, 0), RGB(255, 255, 255)};
    case TPcxLayout::RGB24:
        return {};
    default:
        break;
    }
    std::vector<TColor> Palette(Layout == TPcxLayout::Indexed8 ? 256 : 16, RGB(0, 0, 0));
    for (int I = 0; I < 16; ++I)
        Palette[std::size_t(I)] = RGB(H.ColorMap[3 * I], H.ColorMap[3 * I + 1], H.ColorMap[3 * I + 2]);
    if (Layout == TPcxLayout::Indexed8 && H.Version > 4) {
        // A file shorter than the table cannot hold it: the table is never looked for before the file.
        if (Data.size() < kPaletteTailSize)
            Fail(4);
        const std::uint8_t *Tail = Data.data() + Data.size() - kPaletteTailSize;
        if (Tail[0] != kPaletteMarker)
            Fail(4);
        for (int I = 0; I < 256; ++I)
            Palette[std::size_t(I)] = RGB(Tail[1 + 3 * I], Tail[2 + 3 * I], Tail[3 + 3 * I]);
    }
    return Palette;
}

} // namespace

EPcxException::EPcxException(int Number)
    : ELoaderException(Number, kPcxMessages[std::size_t(std::clamp(Number, 1, 10) - 1)])
{
}

void ReadPcx(std::span<const std::uint8_t> Data, TPreviewBitmap &Bitmap)
{
    Bitmap.Clear();
    const TPcxHeader H = ReadHeader(Data);
    if (H.Manufacturer != 10)
        Fail(2);
    const TPcxLayout Layout = LayoutOf(H);
    const std::int64_t Width = H.Width();
    const std::int64_t Height = H.Height();
    if (Width < 1 || Height < 1)
        Fail(4);
    const std::int64_t EncodedRow = std::int64_t(H.NPlanes) * H.BytesPerLine;
    if (EncodedRow > kMaxEncodedRow || PlaneBytesNeeded(Layout, Width) > kMaxEncodedRow / H.NPlanes)
        Fail(3);
    if (PlaneBytesNeeded(Layout, Width) > H.BytesPerLine)
        Fail(4);

    TPreviewBitmap Result;
    Result.Width = int(Width);
    Result.Height = int(Height);
    Result.BitCount = BitCountOf(Layout);
    Result.Palette = ReadPalette(Data, H, Layout);
    const std::size_t RowBytes = Result.RowBytes();
    std::vector<std::uint8_t> Encoded(static_cast<std::size_t>(EncodedRow));
    std::size_t Pos = kHeaderSize;
    // Rows are kept as they decode, so a file cut short takes no more memory than it filled.
    for (std::int64_t Y = 0; Y < Height; ++Y) {
        DecodeRow(Data, Pos, Encoded);
        const std::size_t Start = Result.Pixels.size();
        Result.Pixels.resize(Start + RowBytes);
        std::uint8_t *Out = Result.Pixels.data() + Start;
        switch (Layout) {
        case TPcxLayout::Planar:
            CombinePlanes(Encoded, Result.Width, H.BytesPerLine, Out);
            break;
        case TPcxLayout::RGB24:
            InterleavePlanes(Encoded, Result.Width, H.BytesPerLine, Out);
            break;
        default:
            std::copy_n(Encoded.begin(), RowBytes, Out);
            break;
        }
    }
    Bitmap = std::move(Result);
}

void TPcxmap::LoadFromStream(TStream &Stream)
{
    LoadOrLeaveEmpty([&] { ReadPcx(ReadRestOfStream(Stream), FBitmap); });
}
