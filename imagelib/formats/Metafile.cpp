#include "imagelib/formats/Metafile.h"

#include "imagelib/core/PixelGraphic.h"
#include "imagelib/formats/ByteOrder.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kWMFHeaderSize = 18; // 9 words
constexpr std::uint16_t kWMFEndOfFile = 0x0000;
constexpr std::uint16_t kWMFCreatePalette = 0x00F7;
constexpr int kWMFRecordMinSize = 6; // size (32 bits) and function (16 bits)

constexpr std::uint32_t kEMRHeader = 1;
constexpr std::uint32_t kEMREndOfFile = 14;
constexpr std::uint32_t kEMFSignature = 0x464D4520; // " EMF"
constexpr std::size_t kEMFHeaderMinSize = 88;       // the header without its extensions
constexpr std::size_t kEMFEndOfFileMinSize = 20;
constexpr int kHundredthsMillimetrePerInch = 2540;
constexpr std::size_t kMaxPaletteEntries = 256;

// The records that make a graphics object and name the table slot it goes to.
constexpr std::uint32_t kEMFObjectRecords[] = {
    38, // CREATEPEN
    39, // CREATEBRUSHINDIRECT
    49, // CREATEPALETTE
    82, // EXTCREATEFONTINDIRECTW
    93, // CREATEMONOBRUSH
    94, // CREATEDIBPATTERNBRUSHPT
    95, // EXTCREATEPEN
    99, // CREATECOLORSPACE
    122 // CREATECOLORSPACEW
};
constexpr std::uint32_t kEMRSelectObject = 37;
constexpr std::uint32_t kEMRDeleteObject = 40;
constexpr std::uint32_t kStockObjectFlag = 0x80000000;

// Windows' MulDiv for the non-negative values a size is made of: rounded half away from zero.
std::int64_t MulDiv(std::int64_t Value, std::int64_t Numerator, std::int64_t Denominator)
{
    const std::int64_t Product = Value * Numerator;
    const std::int64_t Half = Denominator / 2;
    return Product >= 0 ? (Product + Half) / Denominator : -((-Product + Half) / Denominator);
}

// A picture of this size can be held: more than 0 pixels, and no more memory than the picture
// allows at the deepest depth a metafile loads to.
bool IsLoadableSize(std::int64_t Width, std::int64_t Height)
{
    if (Width <= 0 || Height <= 0 || Width > INT32_MAX || Height > INT32_MAX)
        return false;
    const std::int64_t RowBytes = (Width * 24 + 31) / 32 * 4;
    return RowBytes <= kMaxImageBytes / Height;
}

std::vector<TColor> ReadPaletteEntries(const std::uint8_t *Entries, std::size_t Count)
{
    std::vector<TColor> Palette(std::min(Count, kMaxPaletteEntries));
    for (std::size_t I = 0; I < Palette.size(); ++I) {
        const std::uint8_t *E = Entries + 4 * I; // red, green, blue, flags
        Palette[I] = TColor(E[0]) | (TColor(E[1]) << 8) | (TColor(E[2]) << 16);
    }
    return Palette;
}

// The bitmap behind a header of HeaderSize bytes, with BitsSize bytes for its pixels: an uncompressed
// one's rows fit in them, a compressed one is no larger than a picture may be. A header that claims
// more pixels than the file holds would have the players make them all.
bool CheckDIB(const std::uint8_t *B, std::uint64_t HeaderSize, std::uint64_t BitsSize);

// The records that carry a device-independent bitmap, and how many bytes of fields come before it.
struct TWMFBitmapRecord
{
    std::uint16_t Function;
    std::uint32_t FieldBytes;
};
constexpr TWMFBitmapRecord kWMFBitmapRecords[] = {
    {0x0940, 16}, // DIBBITBLT
    {0x0B41, 20}, // DIBSTRETCHBLT
    {0x0F43, 22}, // STRETCHDIB
    {0x0D33, 18}, // SETDIBTODEV
    {0x0142, 4},  // DIBCREATEPATTERNBRUSH
};

// A bitmap a record carries lies inside the record: its header whole, and pixels the record holds
// (the colour table is counted with them, which bounds what a player makes by the file's size).
bool CheckWMFBitmap(std::uint16_t Function, const std::uint8_t *R, std::uint64_t Bytes)
{
    const auto Record = std::find_if(std::begin(kWMFBitmapRecords), std::end(kWMFBitmapRecords),
                                     [&](const TWMFBitmapRecord &B) { return B.Function == Function; });
    if (Record == std::end(kWMFBitmapRecords))
        return true;
    // The blits without a bitmap have their size in words equal to the high byte of the function plus
    // 3 (the size and function fields); they carry no bitmap to check.
    if (Function != 0x0142 && Bytes / 2 == std::uint64_t(Function >> 8) + 3)
        return true;
    const std::uint64_t At = kWMFRecordMinSize + Record->FieldBytes;
    if (Bytes < At + 12)
        return false;
    const std::uint64_t HeaderSize = LE32(R + At);
    if (HeaderSize < 12 || HeaderSize > Bytes - At)
        return false;
    return CheckDIB(R + At, HeaderSize, Bytes - At - HeaderSize);
}

// The plain WMF header at Offset and every record after it, up to the end-of-file record. A record
// shorter than its own size fields, or one that reaches past the end of the file, fails the walk,
// as does a bitmap that does not fit its record. The first palette record gives the palette.
bool WalkWMF(std::span<const std::uint8_t> File, std::size_t Offset, std::vector<TColor> &Palette)
{
    if (File.size() - Offset < std::size_t(kWMFHeaderSize))
        return false;
    const std::uint8_t *H = File.data() + Offset;
    const std::uint16_t Type = LE16(H);
    if ((Type != 1 && Type != 2) || LE16(H + 2) != kWMFHeaderSize / 2)
        return false;
    Palette.clear();
    bool PaletteFound = false;
    std::size_t Pos = Offset + kWMFHeaderSize;
    while (true) {
        const std::size_t Left = File.size() - Pos;
        if (Left < std::size_t(kWMFRecordMinSize))
            return false;
        const std::uint8_t *R = File.data() + Pos;
        const std::uint64_t Bytes = std::uint64_t(LE32(R)) * 2;
        const std::uint16_t Function = LE16(R + 4);
        if (Bytes < std::uint64_t(kWMFRecordMinSize) || Bytes > Left)
            return false;
        if (Function == kWMFEndOfFile)
            return true;
        if (!CheckWMFBitmap(Function, R, Bytes))
            return false;
        if (Function == kWMFCreatePalette && !PaletteFound) {
            // Start (0x0300), entry count, then four bytes an entry.
            if (Bytes < kWMFRecordMinSize + 4)
                return false;
            const std::size_t Count = LE16(R + 8);
            if (kWMFRecordMinSize + 4 + 4 * std::uint64_t(Count) > Bytes)
                return false;
            Palette = ReadPaletteEntries(R + 10, Count);
            PaletteFound = true;
        }
        Pos += std::size_t(Bytes);
    }
}

// One attempt of the class library's load: the placeable header must carry its own checksum and a
// positive unit, and the metafile behind it must walk.
bool CheckPlaceableWMF(std::span<const std::uint8_t> Bytes, std::vector<TColor> &Palette)
{
    const TPlaceableHeader H = ReadPlaceableHeader(Bytes.first<kPlaceableHeaderSize>());
    if (H.Key != kPlaceableKey || H.Checksum != PlaceableChecksum(H) || H.Inch <= 0)
        return false;
    return WalkWMF(Bytes, kPlaceableHeaderSize, Palette);
}

// The natural size of the box of the header that was taken. A size the picture cannot hold refuses
// the file; it is no reason to retry with a made-up header.
bool TakeWMFSize(int ScreenPixelsPerInch, TCheckedMetafile &Result)
{
    const TPlaceableHeader H =
        ReadPlaceableHeader(std::span<const std::uint8_t>(Result.Bytes).first<kPlaceableHeaderSize>());
    const std::int64_t Width = MulDiv(std::int64_t(H.Right) - H.Left, ScreenPixelsPerInch, H.Inch);
    const std::int64_t Height = MulDiv(std::int64_t(H.Bottom) - H.Top, ScreenPixelsPerInch, H.Inch);
    if (!IsLoadableSize(Width, Height))
        return false;
    Result.Width = int(Width);
    Result.Height = int(Height);
    return true;
}

void PutMadeUpHeader(std::span<std::uint8_t, kPlaceableHeaderSize> Bytes, int ScreenPixelsPerInch)
{
    TPlaceableHeader H;
    H.Key = kPlaceableKey;
    MakePlaceableHeader(H, kDefaultMetafileWidth, kDefaultMetafileHeight, ScreenPixelsPerInch);
    WritePlaceableHeader(H, Bytes);
}

bool IsEMFObjectRecord(std::uint32_t Type)
{
    return std::find(std::begin(kEMFObjectRecords), std::end(kEMFObjectRecords), Type) !=
           std::end(kEMFObjectRecords);
}

// The header's own fields that point into it: the description and the pixel format.
bool CheckEMFHeaderParts(const std::uint8_t *H, std::uint64_t HeaderSize)
{
    const std::uint64_t DescriptionChars = LE32(H + 60);
    const std::uint64_t DescriptionOffset = LE32(H + 64);
    if (DescriptionChars > 0 &&
        (DescriptionOffset < kEMFHeaderMinSize || DescriptionOffset + 2 * DescriptionChars > HeaderSize))
        return false;
    // The pixel-format fields follow the fixed part only when the description does not start there.
    if (HeaderSize >= 100 && (DescriptionChars == 0 || DescriptionOffset >= 100)) {
        const std::uint64_t FormatSize = LE32(H + 88);
        const std::uint64_t FormatOffset = LE32(H + 92);
        if (FormatSize > 0 && (FormatOffset < kEMFHeaderMinSize || FormatOffset + FormatSize > HeaderSize))
            return false;
    }
    return LE16(H + 56) > 0; // the object table holds at least the stock slot 0
}

// A record that names an object slot must name one the header's table has; slot 0 is reserved.
bool CheckEMFObjectIndex(std::uint32_t Type, const std::uint8_t *R, std::uint32_t Handles)
{
    const bool Creates = IsEMFObjectRecord(Type);
    if (!Creates && Type != kEMRSelectObject && Type != kEMRDeleteObject)
        return true;
    const std::uint32_t Index = LE32(R + 8);
    if (!Creates && (Index & kStockObjectFlag))
        return Type == kEMRSelectObject;
    return Index >= 1 && Index < Handles;
}

// The fixed part of the records whose fields the players read without looking at the size, and
// where the records that carry a bitmap keep its header and bits offset and size fields.
struct TEMFRecordLayout
{
    std::uint32_t Type;
    std::uint32_t MinSize;
    std::uint32_t BitmapFields; // offset of offBmi, cbBmi, offBits, cbBits; 0 for none
};
constexpr TEMFRecordLayout kEMFRecordLayouts[] = {
    {37, 12, 0},   // SELECTOBJECT
    {38, 28, 0},   // CREATEPEN
    {39, 24, 0},   // CREATEBRUSHINDIRECT
    {40, 12, 0},   // DELETEOBJECT
    {49, 16, 0},   // CREATEPALETTE
    {76, 100, 84}, // BITBLT
    {77, 108, 84}, // STRETCHBLT
    {80, 76, 48},  // SETDIBITSTODEVICE
    {81, 80, 48},  // STRETCHDIBITS
    {82, 104, 0},  // EXTCREATEFONTINDIRECTW
    {93, 32, 16},  // CREATEMONOBRUSH
    {94, 32, 16},  // CREATEDIBPATTERNBRUSHPT
    {95, 52, 12},  // EXTCREATEPEN: offBmi, cbBmi, offBrush, cbBrush
    {99, 12, 0},   // CREATECOLORSPACE
    {122, 12, 0},  // CREATECOLORSPACEW
};

// A bitmap's header and bits lie inside their record, and an uncompressed bitmap's rows fit in its
// bits.
bool CheckEMFBitmap(const std::uint8_t *R, std::uint64_t Size, std::uint32_t Fields)
{
    const std::uint64_t HeaderOffset = LE32(R + Fields), HeaderSize = LE32(R + Fields + 4);
    const std::uint64_t BitsOffset = LE32(R + Fields + 8), BitsSize = LE32(R + Fields + 12);
    if (HeaderSize == 0)
        return BitsSize == 0 || BitsOffset + BitsSize <= Size;
    if (HeaderOffset + HeaderSize > Size || BitsOffset + BitsSize > Size || HeaderSize < 12)
        return false;
    return CheckDIB(R + HeaderOffset, HeaderSize, BitsSize);
}

bool CheckDIB(const std::uint8_t *B, std::uint64_t HeaderSize, std::uint64_t BitsSize)
{
    const auto RowsFit = [&](std::int64_t Width, std::int64_t Rows, std::uint32_t BitCount) {
        const std::int64_t RowBytes = (Width * BitCount + 31) / 32 * 4;
        return Rows == 0 || RowBytes <= std::int64_t(BitsSize) / Rows;
    };
    if (HeaderSize < 12)
        return false;
    if (LE32(B) < 40 || HeaderSize < 40) {
        // An old core header: 16-bit sizes, never compressed; still up to 65535 x 65535 pixels.
        const std::uint32_t BitCount = LE16(B + 10);
        return BitCount <= 32 && RowsFit(LE16(B + 4), LE16(B + 6), BitCount);
    }
    const std::int64_t Width = std::int32_t(LE32(B + 4));
    const std::int64_t Height = std::int32_t(LE32(B + 8));
    const std::uint32_t BitCount = LE16(B + 14);
    const std::uint32_t Compression = LE32(B + 16);
    if (Width < 0 || Width > INT32_MAX / 32 || BitCount > 32)
        return false;
    const std::int64_t Rows = Height < 0 ? -Height : Height;
    constexpr std::uint32_t kBI_RGB = 0, kBI_BITFIELDS = 3;
    if (Compression == kBI_RGB || Compression == kBI_BITFIELDS)
        return RowsFit(Width, Rows, BitCount);
    // Run-length and embedded JPEG or PNG bits: bounded as the picture itself is.
    return IsLoadableSize(std::max<std::int64_t>(Width, 1), std::max<std::int64_t>(Rows, 1));
}

bool CheckEMFRecord(std::uint32_t Type, const std::uint8_t *R, std::uint64_t Size, std::uint32_t Handles)
{
    const auto Layout = std::find_if(std::begin(kEMFRecordLayouts), std::end(kEMFRecordLayouts),
                                     [&](const TEMFRecordLayout &L) { return L.Type == Type; });
    if (Layout == std::end(kEMFRecordLayouts))
        return true;
    if (Size < Layout->MinSize)
        return false;
    if (Layout->BitmapFields && !CheckEMFBitmap(R, Size, Layout->BitmapFields))
        return false;
    return CheckEMFObjectIndex(Type, R, Handles);
}

bool WalkEMF(std::span<const std::uint8_t> File, std::vector<TColor> &Palette)
{
    const std::uint8_t *H = File.data();
    const std::uint32_t Handles = LE16(H + 56);
    const std::uint64_t PaletteEntries = LE32(H + 68);
    Palette.clear();
    std::size_t Pos = 0;
    while (true) {
        const std::size_t Left = File.size() - Pos;
        if (Left < 8)
            return false; // the file ends before its end-of-file record
        const std::uint8_t *R = File.data() + Pos;
        const std::uint32_t Type = LE32(R);
        const std::uint64_t Size = LE32(R + 4);
        if (Size < 8 || Size % 4 != 0 || Size > Left)
            return false;
        if (!CheckEMFRecord(Type, R, Size, Handles))
            return false;
        if (Type == kEMREndOfFile) {
            if (Size < kEMFEndOfFileMinSize)
                return false;
            if (PaletteEntries > 0) {
                // The header counts the entries; the end-of-file record holds them, before the
                // record's closing size field.
                const std::uint64_t Offset = LE32(R + 12);
                if (Offset < 16 || Offset + 4 * PaletteEntries + 4 > Size)
                    return false;
                Palette = ReadPaletteEntries(R + Offset, std::size_t(PaletteEntries));
            }
            return true;
        }
        Pos += std::size_t(Size);
    }
}

} // namespace

TPlaceableHeader ReadPlaceableHeader(std::span<const std::uint8_t, kPlaceableHeaderSize> Bytes)
{
    const std::uint8_t *P = Bytes.data();
    TPlaceableHeader H;
    H.Key = LE32(P);
    H.Handle = LE16(P + 4);
    H.Left = std::int16_t(LE16(P + 6));
    H.Top = std::int16_t(LE16(P + 8));
    H.Right = std::int16_t(LE16(P + 10));
    H.Bottom = std::int16_t(LE16(P + 12));
    H.Inch = std::int16_t(LE16(P + 14));
    H.Reserved = LE32(P + 16);
    H.Checksum = LE16(P + 20);
    return H;
}

void WritePlaceableHeader(const TPlaceableHeader &H, std::span<std::uint8_t, kPlaceableHeaderSize> Bytes)
{
    std::uint8_t *P = Bytes.data();
    PutLE32(P, H.Key);
    PutLE16(P + 4, H.Handle);
    PutLE16(P + 6, std::uint16_t(H.Left));
    PutLE16(P + 8, std::uint16_t(H.Top));
    PutLE16(P + 10, std::uint16_t(H.Right));
    PutLE16(P + 12, std::uint16_t(H.Bottom));
    PutLE16(P + 14, std::uint16_t(H.Inch));
    PutLE32(P + 16, H.Reserved);
    PutLE16(P + 20, H.Checksum);
}

std::uint16_t PlaceableChecksum(const TPlaceableHeader &H)
{
    std::uint16_t Sum = std::uint16_t(H.Key) ^ std::uint16_t(H.Key >> 16) ^ H.Handle;
    Sum ^= std::uint16_t(H.Left) ^ std::uint16_t(H.Top) ^ std::uint16_t(H.Right) ^ std::uint16_t(H.Bottom);
    Sum ^= std::uint16_t(H.Inch) ^ std::uint16_t(H.Reserved) ^ std::uint16_t(H.Reserved >> 16);
    return Sum;
}

bool IsValidPlaceableBox(const TPlaceableHeader &H)
{
    return H.Left < H.Right && H.Top < H.Bottom && H.Right != 32767 && H.Bottom < 32767;
}

void MakePlaceableHeader(TPlaceableHeader &H, int Width, int Height, int ScreenPixelsPerInch)
{
    if (H.Key != kPlaceableKey)
        return;
    if (!IsValidPlaceableBox(H)) {
        H.Left = 0;
        H.Top = 0;
        H.Right = std::int16_t(std::clamp(Width, 3, 32767) - 1);
        H.Bottom = std::int16_t(std::clamp(Height, 3, 32767) - 1);
    }
    H.Handle = 0;
    if (H.Inch <= 0)
        H.Inch = std::int16_t(std::clamp(ScreenPixelsPerInch, 1, 32767));
    H.Reserved = 0;
    // The key's two words xor'ed are 0x5711; handle, left, top and reserved are 0 in a made-up header.
    H.Checksum = std::uint16_t(H.Right) ^ 0x5711 ^ std::uint16_t(H.Bottom) ^ std::uint16_t(H.Inch);
}

bool IsWMFSignature(const TFileHeader &Header)
{
    if (LE32(&Header[0]) == kPlaceableKey)
        return true;
    const std::uint16_t Type = LE16(&Header[0]);
    return (Type == 0 || Type == 1) && LE16(&Header[2]) == 9 && LE16(&Header[4]) != 0 &&
           std::int32_t(LE32(&Header[6])) > 18 && LE16(&Header[10]) != 0;
}

bool IsEMFSignature(const TFileHeader &Header)
{
    // Most programs write a 108-byte header (with the pixel format and micrometre fields), so only
    // a header shorter than the fixed part is refused.
    return LE32(&Header[0]) == kEMRHeader &&
           std::int32_t(LE32(&Header[4])) >= std::int32_t(kEMFHeaderMinSize);
}

bool LoadWMFWithHeader(std::span<const std::uint8_t> File, int ScreenPixelsPerInch, TCheckedMetafile &Result)
{
    Result = TCheckedMetafile{};
    Result.HadPlaceableHeader =
        File.size() >= std::size_t(kPlaceableHeaderSize) && LE32(File.data()) == kPlaceableKey;
    if (Result.HadPlaceableHeader) {
        Result.Bytes.assign(File.begin(), File.end());
    } else {
        Result.Bytes.resize(kPlaceableHeaderSize + File.size());
        PutMadeUpHeader(std::span(Result.Bytes).first<kPlaceableHeaderSize>(), ScreenPixelsPerInch);
        std::copy(File.begin(), File.end(), Result.Bytes.begin() + kPlaceableHeaderSize);
    }
    bool Loaded = CheckPlaceableWMF(Result.Bytes, Result.Palette);
    if (!Loaded) {
        PutMadeUpHeader(std::span(Result.Bytes).first<kPlaceableHeaderSize>(), ScreenPixelsPerInch);
        Loaded = CheckPlaceableWMF(Result.Bytes, Result.Palette);
    }
    if (!Loaded || !TakeWMFSize(ScreenPixelsPerInch, Result)) {
        Result = TCheckedMetafile{};
        return false;
    }
    return true;
}

bool LoadEMFDirect(std::span<const std::uint8_t> File, int ScreenPixelsPerInch, TCheckedMetafile &Result)
{
    Result = TCheckedMetafile{};
    Result.Enhanced = true;
    if (File.size() < kEMFHeaderMinSize)
        return false;
    const std::uint8_t *H = File.data();
    const std::uint64_t HeaderSize = LE32(H + 4);
    if (LE32(H) != kEMRHeader || HeaderSize < kEMFHeaderMinSize || HeaderSize % 4 != 0 ||
        HeaderSize > File.size() || LE32(H + 40) != kEMFSignature || !CheckEMFHeaderParts(H, HeaderSize))
        return false;
    std::vector<TColor> Palette;
    if (!WalkEMF(File, Palette))
        return false;
    // The frame, in hundredths of a millimetre, is inclusive-exclusive as the class library took it.
    const std::int64_t FrameWidth = std::int64_t(std::int32_t(LE32(H + 32))) - std::int32_t(LE32(H + 24));
    const std::int64_t FrameHeight = std::int64_t(std::int32_t(LE32(H + 36))) - std::int32_t(LE32(H + 28));
    const std::int64_t Width = MulDiv(FrameWidth, ScreenPixelsPerInch, kHundredthsMillimetrePerInch);
    const std::int64_t Height = MulDiv(FrameHeight, ScreenPixelsPerInch, kHundredthsMillimetrePerInch);
    if (!IsLoadableSize(Width, Height))
        return false;
    Result.Bytes.assign(File.begin(), File.end());
    Result.Palette = std::move(Palette);
    Result.Width = int(Width);
    Result.Height = int(Height);
    return true;
}

void FitMetafileSize(int &Width, int &Height, int Box)
{
    if (Width <= 0 || Height <= 0)
        return;
    // std::nearbyint rounds halves to even in the default rounding mode.
    if (Width > Box) {
        const double Factor = double(Width) / Box;
        Width = int(std::nearbyint(Width / Factor));
        Height = int(std::nearbyint(Height / Factor));
    }
    if (Height > Box) {
        const double Factor = double(Height) / Box;
        Width = int(std::nearbyint(Width / Factor));
        Height = int(std::nearbyint(Height / Factor));
    }
}

int MetafilePaletteBitCount(std::size_t Entries)
{
    if (Entries == 0)
        return 24;
    if (Entries <= 2)
        return 1;
    return Entries <= 16 ? 4 : 8;
}
