#include "filelist/loaders/TifMap.h"

#include "filelist/loaders/LzwStrings.h"

#include "imagelib/formats/ByteOrder.h"

#include <algorithm>
#include <optional>

namespace {

constexpr std::array<const char *, 10> kTifMessages = {
    "GIF file not found", "Not a TIF file", "File Too big", "Bad data",     "Unsupported Format",
    "Unexpected EOF",     "Bad code size",  "Bad code",     "Bad bit size", "Bad bitmap"};

// The decoder's row buffer.
constexpr std::int64_t kMaxRowBytes = 7200;

constexpr std::uint16_t kNoCompression = 1;
constexpr std::uint16_t kLZW = 5;
constexpr std::uint16_t kPackBits = 32773;

[[noreturn]] void Fail(int Number)
{
    throw ETifException(Number);
}

// The file's bytes in its own byte order; every read outside them is "Unexpected EOF".
class TTiffData
{
public:
    TTiffData(std::span<const std::uint8_t> Data, bool BigEndian) : FData(Data), FBig(BigEndian) {}

    std::size_t Size() const { return FData.size(); }
    const std::uint8_t *At(std::uint64_t Offset, std::uint64_t Count) const
    {
        if (Offset > FData.size() || Count > FData.size() - Offset)
            Fail(6);
        return FData.data() + Offset;
    }
    std::uint16_t U16(std::uint64_t Offset) const
    {
        const std::uint8_t *P = At(Offset, 2);
        return FBig ? BE16(P) : LE16(P);
    }
    std::uint32_t U32(std::uint64_t Offset) const
    {
        const std::uint8_t *P = At(Offset, 4);
        return FBig ? BE32(P) : LE32(P);
    }

private:
    std::span<const std::uint8_t> FData;
    bool FBig;
};

// One directory entry: its values lie in the entry when they fit in four bytes, else at the offset
// the entry holds. Values are read by their type, so a long offset is never cut to 16 bits.
struct TIfdEntry
{
    std::uint16_t Type = 0;
    std::uint32_t Count = 0;
    std::uint64_t ValueAt = 0; // where the first value lies

    static int TypeSize(std::uint16_t Type)
    {
        switch (Type) {
        case 1: // BYTE
        case 2: // ASCII
        case 6: // SBYTE
        case 7: // UNDEFINED
            return 1;
        case 3: // SHORT
        case 8: // SSHORT
            return 2;
        case 4:  // LONG
        case 9:  // SLONG
        case 11: // FLOAT
            return 4;
        default:
            return 8;
        }
    }

    std::uint32_t Value(const TTiffData &File, std::uint32_t Index) const
    {
        if (Index >= Count)
            Fail(4);
        switch (Type) {
        case 1:
            return *File.At(ValueAt + Index, 1);
        case 3:
            return File.U16(ValueAt + 2 * std::uint64_t(Index));
        case 4:
            return File.U32(ValueAt + 4 * std::uint64_t(Index));
        default:
            Fail(4); // the tags read here hold unsigned integers
        }
    }
};

TIfdEntry ReadIfdEntry(const TTiffData &File, std::uint64_t At)
{
    TIfdEntry E;
    E.Type = File.U16(At + 2);
    E.Count = File.U32(At + 4);
    const std::uint64_t Bytes = std::uint64_t(E.Count) * std::uint64_t(TIfdEntry::TypeSize(E.Type));
    E.ValueAt = Bytes <= 4 ? At + 8 : File.U32(At + 8);
    return E;
}

// The first directory's fields, with the defaults that TIFF gives absent ones.
struct TTiffImage
{
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t BitsPerSample = 1;
    std::uint32_t SamplesPerPixel = 1;
    std::uint32_t Compression = kNoCompression;
    std::uint32_t Photometric = 0;
    std::optional<std::uint32_t> RowsPerStrip; // absent: one strip holds every row
    std::uint32_t Predictor = 1;
    std::uint32_t PlanarConfiguration = 1;
    std::uint32_t FillOrder = 1;
    bool Tiled = false;
    std::optional<TIfdEntry> StripOffsets;
    std::optional<TIfdEntry> ColorMap;
};

TTiffImage ReadFirstIfd(const TTiffData &File)
{
    TTiffImage Image;
    const std::uint64_t Ifd = File.U32(4);
    const std::uint16_t Count = File.U16(Ifd);
    for (std::uint16_t I = 0; I < Count; ++I) {
        const std::uint64_t At = Ifd + 2 + 12 * std::uint64_t(I);
        const std::uint16_t Tag = File.U16(At);
        const TIfdEntry E = ReadIfdEntry(File, At);
        switch (Tag) {
        case 256:
            Image.Width = E.Value(File, 0);
            break;
        case 257:
            Image.Height = E.Value(File, 0);
            break;
        case 258:
            Image.BitsPerSample = E.Value(File, 0);
            break;
        case 259:
            Image.Compression = E.Value(File, 0);
            break;
        case 262:
            Image.Photometric = E.Value(File, 0);
            break;
        case 273:
            Image.StripOffsets = E;
            break;
        case 277:
            Image.SamplesPerPixel = E.Value(File, 0);
            break;
        case 278:
            Image.RowsPerStrip = E.Value(File, 0);
            break;
        case 266:
            Image.FillOrder = E.Value(File, 0);
            break;
        case 322: // TileWidth: the picture is in tiles, not strips
            Image.Tiled = true;
            break;
        case 284:
            Image.PlanarConfiguration = E.Value(File, 0);
            break;
        case 317:
            Image.Predictor = E.Value(File, 0);
            break;
        case 320:
            Image.ColorMap = E;
            break;
        default:
            break;
        }
    }
    return Image;
}

// A 16-bit map entry as a byte. Maps written with 8-bit values (none above 255) are taken as they
// are; all others by their high byte, so that 0x7FFF is half intensity and not full.
std::vector<TColor> ReadColorMap(const TTiffData &File, const TIfdEntry &Map, int Bits)
{
    const std::uint32_t N = std::uint32_t(std::min(1 << Bits, 256));
    if (Map.Count < 3 * N)
        Fail(4);
    std::vector<std::uint16_t> Values(3 * std::size_t(N));
    for (std::uint32_t I = 0; I < 3 * N; ++I)
        Values[I] = std::uint16_t(Map.Value(File, I));
    const bool EightBit = std::all_of(Values.begin(), Values.end(), [](std::uint16_t V) { return V <= 255; });
    const auto Byte = [&](std::uint32_t I) { return EightBit ? Values[I] : Values[I] >> 8; };
    std::vector<TColor> Palette(N);
    for (std::uint32_t I = 0; I < N; ++I)
        Palette[I] = RGB(Byte(I), Byte(N + I), Byte(2 * N + I));
    return Palette;
}

// Photometric 0 counts from white.
std::vector<TColor> GreyRamp(int Bits, bool WhiteIsZero)
{
    const int Levels = 1 << Bits;
    std::vector<TColor> Palette(std::size_t(Levels), 0);
    for (int I = 0; I < Levels; ++I) {
        const int V = (WhiteIsZero ? Levels - 1 - I : I) * 255 / (Levels - 1);
        Palette[std::size_t(I)] = RGB(V, V, V);
    }
    return Palette;
}

// Collects decoded bytes into rows and finishes each row as it completes.
class TRowCollector
{
public:
    TRowCollector(const TTiffImage &Image, TPreviewBitmap &Bitmap)
        : FImage(Image), FBitmap(Bitmap), FRowBytes(Bitmap.RowBytes()), FRow(FRowBytes)
    {
    }

    bool Full() const { return FRows >= FBitmap.Height; }
    std::uint32_t Rows() const { return std::uint32_t(FRows); }
    std::span<std::uint8_t> RowBuffer() { return FRow; }
    void Put(std::uint8_t Byte)
    {
        if (Full())
            return;
        FRow[FFill++] = Byte;
        if (FFill == FRowBytes)
            StoreRow();
    }
    void StoreRow()
    {
        FFill = 0;
        const int Samples = int(FImage.SamplesPerPixel);
        if (FImage.Predictor == 2)
            for (std::size_t I = std::size_t(Samples); I < FRowBytes; ++I)
                FRow[I] = std::uint8_t(FRow[I] + FRow[I - std::size_t(Samples)]);
        if (FBitmap.BitCount == 1 && FImage.Photometric == 0)
            for (std::uint8_t &B : FRow)
                B = std::uint8_t(~B);
        if (FBitmap.BitCount == 24)
            for (std::size_t I = 0; I + 2 < FRowBytes; I += 3)
                std::swap(FRow[I], FRow[I + 2]);
        FBitmap.Pixels.insert(FBitmap.Pixels.end(), FRow.begin(), FRow.end());
        ++FRows;
    }

private:
    const TTiffImage &FImage;
    TPreviewBitmap &FBitmap;
    std::size_t FRowBytes;
    std::vector<std::uint8_t> FRow;
    std::size_t FFill = 0;
    int FRows = 0;
};

void ReadUncompressedStrip(const TTiffData &File, std::uint64_t Pos, std::uint32_t Rows, TRowCollector &Out)
{
    const std::size_t RowBytes = Out.RowBuffer().size();
    for (std::uint32_t R = 0; R < Rows && !Out.Full(); ++R) {
        const std::uint8_t *P = File.At(Pos, RowBytes);
        std::copy_n(P, RowBytes, Out.RowBuffer().begin());
        Out.StoreRow();
        Pos += RowBytes;
    }
}

// Strips may all point at the same bytes and make no rows (LZW clear codes, PackBits no-op headers),
// so the compressed reads share Budget: a file is never read through more than about twice, however
// many strips it lists.
void Spend(std::uint64_t &Budget, std::uint64_t Bytes)
{
    if (Budget < Bytes)
        Fail(4);
    Budget -= Bytes;
}

// PackBits runs are cut at the end of the row; a literal run still consumes all its bytes.
void ReadPackBitsStrip(const TTiffData &File, std::uint64_t Pos, std::uint32_t Rows, TRowCollector &Out,
                       std::uint64_t &Budget)
{
    const std::span<std::uint8_t> Row = Out.RowBuffer();
    for (std::uint32_t R = 0; R < Rows && !Out.Full(); ++R) {
        std::size_t Fill = 0;
        while (Fill < Row.size()) {
            Spend(Budget, 1);
            const std::uint8_t N = *File.At(Pos++, 1);
            if (N < 128) {
                Spend(Budget, std::uint64_t(N) + 1);
                const std::uint8_t *P = File.At(Pos, std::uint64_t(N) + 1);
                const std::size_t Take = std::min<std::size_t>(std::size_t(N) + 1, Row.size() - Fill);
                std::copy_n(P, Take, Row.begin() + std::ptrdiff_t(Fill));
                Fill += Take;
                Pos += std::uint64_t(N) + 1;
            } else if (N > 128) {
                Spend(Budget, 1);
                const std::uint8_t Value = *File.At(Pos++, 1);
                const std::size_t Take = std::min<std::size_t>(257 - N, Row.size() - Fill);
                std::fill_n(Row.begin() + std::ptrdiff_t(Fill), Take, Value);
                Fill += Take;
            }
        }
        Out.StoreRow();
    }
}

// TIFF's LZW: codes most significant bit first, the code width growing one entry early; its reads
// share Budget with the other strips.
void ReadLzwStrip(const TTiffData &File, std::uint64_t Pos, TRowCollector &Out, std::uint64_t &Budget)
{
    constexpr int kClear = 256, kEnd = 257, kFirstFree = 258;
    TLzwStrings Strings(256);
    const auto Put = [&](std::uint8_t Byte) { Out.Put(Byte); };
    int Bits = 9;
    int Next = kFirstFree;
    int Previous = -1;
    std::uint32_t Buffer = 0;
    int Count = 0;
    const auto ReadCode = [&] {
        while (Count < Bits) {
            Spend(Budget, 1);
            Buffer = (Buffer << 8) | *File.At(Pos++, 1);
            Count += 8;
        }
        Count -= Bits;
        return int((Buffer >> Count) & ((1u << Bits) - 1));
    };
    while (!Out.Full()) {
        const int Code = ReadCode();
        if (Code == kEnd)
            return;
        if (Code == kClear) {
            Bits = 9;
            Next = kFirstFree;
            Previous = -1;
            continue;
        }
        if (Previous < 0) {
            if (Code > 255)
                Fail(8);
            Out.Put(std::uint8_t(Code));
            Previous = Code;
            continue;
        }
        if (Next >= TLzwStrings::kSize)
            Fail(8);
        std::uint8_t Head;
        if (Code < Next) {
            Head = Strings.First(Code);
            Strings.Write(Code, Put);
        } else {
            Head = Strings.First(Previous);
            Strings.Write(Previous, Put);
            Out.Put(Head);
        }
        Strings.Add(Next++, Previous, Head);
        if (Next + 1 == (1 << Bits) && Bits < 12)
            ++Bits;
        Previous = Code < Next - 1 ? Code : Next - 1;
    }
}

} // namespace

ETifException::ETifException(int Number)
    : ELoaderException(Number, kTifMessages[std::size_t(std::clamp(Number, 1, 10) - 1)])
{
}

void ReadTiff(std::span<const std::uint8_t> Data, TPreviewBitmap &Bitmap)
{
    Bitmap.Clear();
    if (Data.size() < 2 || !((Data[0] == 'I' && Data[1] == 'I') || (Data[0] == 'M' && Data[1] == 'M')))
        Fail(2);
    const TTiffData File(Data, Data[0] == 'M');
    const TTiffImage Image = ReadFirstIfd(File);
    if (Image.Width == 0 || Image.Height == 0 || !Image.StripOffsets || Image.StripOffsets->Count == 0 ||
        Image.StripOffsets->Value(File, 0) == 0)
        Fail(4);
    const std::uint64_t Bits = std::uint64_t(Image.SamplesPerPixel) * Image.BitsPerSample;
    const std::uint64_t RowBytes = (Bits * Image.Width + 7) / 8;
    if (RowBytes > std::uint64_t(kMaxRowBytes) || PreviewTooBig(std::int64_t(RowBytes), Image.Height))
        Fail(3);
    // Rows are made for one sample of 1, 4 or 8 bits, or three 8-bit samples.
    const bool OneSample = Image.SamplesPerPixel == 1 &&
                           (Image.BitsPerSample == 1 || Image.BitsPerSample == 4 || Image.BitsPerSample == 8);
    if (!OneSample && !(Image.SamplesPerPixel == 3 && Image.BitsPerSample == 8))
        Fail(9);
    if (Image.Predictor == 2 && Image.BitsPerSample != 8)
        Fail(5);
    // Tiles, separate colour planes, bits in reversed order and colours other than grey, palette and
    // RGB would show as something else than the picture.
    if (Image.Tiled || Image.PlanarConfiguration != 1 || Image.FillOrder != 1 || Image.Photometric > 3)
        Fail(5);
    if (Image.Compression != kNoCompression && Image.Compression != kPackBits && Image.Compression != kLZW)
        Fail(5);

    TPreviewBitmap Result;
    Result.Width = int(Image.Width);
    Result.Height = int(Image.Height);
    Result.BitCount = int(Bits);
    // A bilevel picture is black and white, unless it is a palette picture with colours of its own.
    const bool Paletted = Image.ColorMap && (Bits > 1 || Image.Photometric == 3);
    if (Bits <= 8 && Paletted)
        Result.Palette = ReadColorMap(File, *Image.ColorMap, int(Bits));
    else if (Bits == 1)
        Result.Palette = {RGB(0, 0, 0), RGB(255, 255, 255)};
    else if (Bits <= 8)
        Result.Palette = GreyRamp(int(Bits), Image.Photometric == 0);

    TRowCollector Out(Image, Result);
    std::uint64_t Budget = 2 * std::uint64_t(Data.size()) + 1024;
    const std::uint32_t RowsPerStrip =
        Image.RowsPerStrip && *Image.RowsPerStrip > 0 ? *Image.RowsPerStrip : Image.Height;
    for (std::uint32_t Strip = 0; Strip < Image.StripOffsets->Count && !Out.Full(); ++Strip) {
        const std::uint64_t Pos = Image.StripOffsets->Value(File, Strip);
        switch (Image.Compression) {
        case kNoCompression:
            ReadUncompressedStrip(File, Pos, RowsPerStrip, Out);
            break;
        case kPackBits:
            ReadPackBitsStrip(File, Pos, RowsPerStrip, Out, Budget);
            break;
        default:
            ReadLzwStrip(File, Pos, Out, Budget);
            break;
        }
    }
    // Rows the strips did not reach stay 0.
    Result.Pixels.resize(Result.RowBytes() * std::size_t(Result.Height), 0);
    Bitmap = std::move(Result);
}

void TTifmap::LoadFromStream(TStream &Stream)
{
    FBitmap.Clear();
    ReadTiff(ReadRestOfStream(Stream), FBitmap);
}
