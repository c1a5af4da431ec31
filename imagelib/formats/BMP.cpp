#include "imagelib/formats/BMP.h"

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/LangStr.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/ByteOrder.h"
#include "imagelib/formats/ProgressScope.h"
#include "imagelib/formats/ShortStream.h"
#include "imagelib/formats/WrittenPalette.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <utility>

namespace {

constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_RLE8 = 1;
constexpr std::uint32_t BI_RLE4 = 2;
constexpr std::uint32_t BI_BITFIELDS = 3;

constexpr int kFileHeaderSize = 14;
constexpr int kCoreHeaderSize = 12;
constexpr int kInfoHeaderSize = 40;

[[noreturn]] void RaiseBMP(const std::string &Text)
{
    throw EPGBMPFileFormatReader("BMP: " + Text);
}
[[noreturn]] void RaiseInvalid(const std::string &Field)
{
    RaiseBMP(FormatLangStr(7, Field));
}
[[noreturn]] void RaiseEndOfFile()
{
    RaiseBMP(GetLangStr(32));
}

// Header reads of a truncated file are a format error, not a stream error.
void ReadExact(TStream &Stream, void *Buffer, std::size_t Count)
{
    if (Stream.Read(Buffer, Count) != Count)
        RaiseEndOfFile();
}

void Skip(TStream &Stream, std::int64_t Count)
{
    if (Count > Stream.Remaining())
        RaiseEndOfFile();
    Stream.Seek(Count, TSeekOrigin::soCurrent);
}

// The info header sizes in use: the 40-byte original and its extensions, which carry the bit-field
// masks inside the header (52: RGB, 56: RGBA, 108 and 124: colour space and profile after them).
bool IsInfoHeaderSize(std::uint32_t Size)
{
    return Size == 40 || Size == 52 || Size == 56 || Size == 108 || Size == 124;
}

// The header of either kind, widened so that nothing derived from it can overflow.
struct TDIBHeader
{
    bool Core = false;
    std::uint32_t HeaderSize = 0;
    std::int64_t Width = 0;
    std::int64_t StoredHeight = 0; // negative: top-down rows
    std::uint16_t Planes = 0;
    std::uint16_t BitCount = 0;
    std::uint32_t Compression = BI_RGB;
    std::uint32_t SizeImage = 0;
    std::uint32_t ClrUsed = 0;
    std::array<std::uint32_t, 3> HeaderMasks{}; // red, green, blue, when the header holds them
    bool HasHeaderMasks = false;

    std::int64_t Height() const { return StoredHeight < 0 ? -StoredHeight : StoredHeight; }
    bool TopDown() const { return StoredHeight < 0; }
};

TDIBHeader ReadCoreHeader(TStream &Stream)
{
    std::uint8_t B[kCoreHeaderSize];
    ReadExact(Stream, B, sizeof B);
    TDIBHeader H;
    H.Core = true;
    H.HeaderSize = LE32(B);
    H.Width = LE16(B + 4);
    H.StoredHeight = LE16(B + 6);
    H.Planes = LE16(B + 8);
    H.BitCount = LE16(B + 10);
    return H;
}

TDIBHeader ReadInfoHeader(TStream &Stream)
{
    std::uint8_t B[124];
    ReadExact(Stream, B, kInfoHeaderSize);
    TDIBHeader H;
    H.HeaderSize = LE32(B);
    if (!IsInfoHeaderSize(H.HeaderSize))
        H.HeaderSize = kInfoHeaderSize; // a bare packed DIB: its size field is not trusted
    H.Width = std::int32_t(LE32(B + 4));
    H.StoredHeight = std::int32_t(LE32(B + 8));
    H.Planes = LE16(B + 12);
    H.BitCount = LE16(B + 14);
    H.Compression = LE32(B + 16);
    H.SizeImage = LE32(B + 20);
    H.ClrUsed = LE32(B + 32);
    if (H.HeaderSize > kInfoHeaderSize) {
        ReadExact(Stream, B + kInfoHeaderSize, H.HeaderSize - kInfoHeaderSize);
        H.HeaderMasks = {LE32(B + 40), LE32(B + 44), LE32(B + 48)};
        H.HasHeaderMasks = true;
    }
    return H;
}

void CheckHeader(const TDIBHeader &H)
{
    if (H.Core) {
        if (H.Planes != 1)
            RaiseInvalid("BitmapCoreHeader.bcPlanes");
        if (H.BitCount != 1 && H.BitCount != 4 && H.BitCount != 8 && H.BitCount != 24)
            RaiseInvalid("BitmapCoreHeader.bcBitCount");
        return;
    }
    if (H.Planes != 1)
        RaiseInvalid("BitmapInfoHeader.biPlanes");
    switch (H.BitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        RaiseInvalid("BitmapInfoHeader.biBitCount");
    }
    bool Accepted = false;
    switch (H.Compression) {
    case BI_RGB:
        Accepted = true;
        break;
    case BI_BITFIELDS:
        Accepted = H.BitCount == 16 || H.BitCount == 32;
        break;
    case BI_RLE8:
        Accepted = H.BitCount == 8 && !H.TopDown();
        break;
    case BI_RLE4:
        Accepted = H.BitCount == 4 && !H.TopDown();
        break;
    }
    if (!Accepted)
        RaiseInvalid("BitmapInfoHeader.biCompression");
}

// Reads the 4-byte size field of the header at the stream's position and seeks back over it.
std::uint32_t PeekHeaderSize(TStream &Stream)
{
    std::uint8_t B[4];
    ReadExact(Stream, B, sizeof B);
    Stream.Seek(-4, TSeekOrigin::soCurrent);
    return LE32(B);
}

// Reads the 14-byte file header and returns bfOffBits.
std::uint32_t ReadFileHeader(TStream &Stream)
{
    std::uint8_t B[kFileHeaderSize];
    ReadExact(Stream, B, sizeof B);
    return LE32(B + 10);
}

TPGBitCount PictureBitCount(int FileBits)
{
    switch (FileBits) {
    case 1:
        return pgbc1;
    case 4:
        return pgbc4;
    case 8:
        return pgbc8;
    default:
        return pgbc24;
    }
}

std::int64_t RowBytes(std::int64_t Bits, std::int64_t Width)
{
    return (Bits * Width + 31) / 32 * 4;
}

// How one channel is taken from a 16- or 32-bit pixel: masked and moved so that the mask's top bit
// lands on bit 7. With 16-bit expansion on, a channel shorter than 8 bits is instead scaled over the
// full range, so that its largest value is 255 and each step is the same size.
struct TChannel
{
    std::uint32_t Mask = 0;
    int Shift = 0;         // > 0: left, < 0: right
    int Low = 0;           // the mask's lowest bit
    std::uint32_t Max = 0; // the largest channel value, when it is scaled
    bool Scaled = false;

    int Value(std::uint32_t Pixel) const
    {
        const std::uint32_t Masked = Pixel & Mask;
        if (Scaled) {
            const std::uint32_t V = Masked >> Low;
            return int((V * 255 + Max / 2) / Max);
        }
        const std::uint64_t Moved = Shift >= 0 ? std::uint64_t(Masked) << Shift : Masked >> -Shift;
        return int(std::min<std::uint64_t>(Moved, 255));
    }
};

TChannel MakeChannel(std::uint32_t Mask, bool Expand)
{
    // A zero mask leaves the channel without a top bit to place, so such a file is refused.
    if (Mask == 0)
        RaiseInvalid("Bit field mask");
    int High = 31;
    while (!(Mask & (1u << High)))
        --High;
    int Low = 0;
    while (!(Mask & (1u << Low)))
        ++Low;
    TChannel C;
    C.Mask = Mask;
    C.Shift = 7 - High;
    C.Low = Low;
    const int Width = High - Low + 1;
    if (Expand && Width < 8) {
        C.Scaled = true;
        C.Max = (1u << Width) - 1;
    }
    return C;
}

// Reads Count bytes in ten slices with a progress step after each; returns how many were read.
std::int64_t ReadWithProgress(TStream &Stream, TPixelGraphic &Graphic, std::uint8_t *Buffer,
                              std::int64_t Count, bool &Abort)
{
    if (Count < 101)
        return std::int64_t(Stream.Read(Buffer, std::size_t(Count)));
    const std::int64_t Slice = Count / 10;
    std::int64_t Done = 0;
    for (int k = 1; k <= 9; ++k) {
        Done += std::int64_t(Stream.Read(Buffer + Done, std::size_t(Slice)));
        if (Graphic.Progress(k, 10)) {
            Abort = true;
            return Done;
        }
    }
    Done += std::int64_t(Stream.Read(Buffer + Done, std::size_t(Count - Done)));
    Abort = Graphic.Progress(10, 10);
    return Done;
}

void ReadBitFieldRows(TStream &Stream, TPixelGraphic &Graphic, const TDIBHeader &H,
                      const std::array<TChannel, 3> &Channels, bool &Abort)
{
    const int Width = Graphic.GetWidth();
    const int Height = Graphic.GetHeight();
    const int BytesPerPixel = H.BitCount / 8;
    std::vector<std::uint8_t> Row(std::size_t(RowBytes(H.BitCount, Width)));
    for (int i = 0; i < Height && !Abort; ++i) {
        const std::size_t Got = Stream.Read(Row.data(), Row.size());
        std::fill(Row.begin() + std::ptrdiff_t(Got), Row.end(), 0);
        // File rows run from the bottom, and so does the pixel memory: file row i is picture row H-1-i.
        std::uint8_t *Out = Graphic.GetScanLine(Height - 1 - i);
        const std::uint8_t *In = Row.data();
        for (int j = 0; j < Width; ++j, In += BytesPerPixel, Out += 3) {
            const std::uint32_t Pixel = BytesPerPixel == 2 ? LE16(In) : LE32(In);
            Out[0] = std::uint8_t(Channels[2].Value(Pixel));
            Out[1] = std::uint8_t(Channels[1].Value(Pixel));
            Out[2] = std::uint8_t(Channels[0].Value(Pixel));
        }
        Abort = Graphic.Progress(i, Height);
        if (Abort)
            ZeroRows(Graphic, 0, Height - 1 - i);
    }
}

// Stores index Value at (X, Y) of a 4- or 8-bit picture; positions outside the picture are dropped,
// so a run past the end of a row or a delta below the bottom row cannot write past the memory.
void PutIndex(TPixelGraphic &Graphic, bool FourBit, std::int64_t X, std::int64_t Y, int Value)
{
    if (X < 0 || Y < 0 || X >= Graphic.GetWidth() || Y >= Graphic.GetHeight())
        return;
    std::uint8_t *Row = Graphic.GetScanLine(int(Y));
    if (!FourBit) {
        Row[X] = std::uint8_t(Value);
        return;
    }
    std::uint8_t &Byte = Row[X / 2];
    Byte = (X % 2 == 0) ? std::uint8_t((Byte & 0x0F) | ((Value & 0x0F) << 4))
                        : std::uint8_t((Byte & 0xF0) | (Value & 0x0F));
}

// Decodes RLE8 or RLE4 data. Every run, absolute run and delta is checked against the end of the
// data before its bytes are used; p grows by at least 2 per step, so the walk always ends. Only the
// pixels of a run that lie inside its row are visited, and the walk stops once it has passed the top
// row (lines only ever go up), so data that goes on past the picture costs no more than reading it.
void DecodeRLE(std::span<const std::uint8_t> Buf, TPixelGraphic &Graphic, bool FourBit, bool &Abort)
{
    const std::size_t Size = Buf.size();
    const std::size_t ProgressStep = std::max<std::size_t>(1, Size / 10);
    const std::int64_t Width = Graphic.GetWidth();
    std::int64_t X = 0;
    std::int64_t Y = Graphic.GetHeight() - 1;
    std::size_t p = 0;
    const auto InRow = [&](int Count) { return int(std::clamp<std::int64_t>(Width - X, 0, Count)); };
    while (Size >= 2 && p < Size - 1 && Y >= 0 && !Abort) {
        const int n = Buf[p];
        const int c = Buf[p + 1];
        if (n > 0) {
            for (int k = 0, End = InRow(n); k < End; ++k) {
                const int Value = !FourBit ? c : (k % 2 == 0 ? c >> 4 : c & 0x0F);
                PutIndex(Graphic, FourBit, X + k, Y, Value);
            }
            X += n;
            p += 2;
        } else if (c == 0) {
            X = 0;
            --Y;
            p += 2;
        } else if (c == 1) {
            break;
        } else if (c == 2) {
            if (p + 3 >= Size)
                break;
            X += Buf[p + 2];
            Y -= Buf[p + 3];
            p += 4;
        } else {
            const std::size_t DataBytes = FourBit ? std::size_t(c + 1) / 2 : std::size_t(c);
            if (p + 2 + DataBytes > Size)
                break; // the absolute run reaches past the data: what came before it stays
            for (int k = 0, End = InRow(c); k < End; ++k) {
                const std::uint8_t B = Buf[p + 2 + (FourBit ? std::size_t(k) / 2 : std::size_t(k))];
                const int Value = !FourBit ? B : (k % 2 == 0 ? B >> 4 : B & 0x0F);
                PutIndex(Graphic, FourBit, X + k, Y, Value);
            }
            X += c;
            p += DataBytes + 2;
            if (p % 2 == 1)
                ++p;
        }
        if (p % ProgressStep == 0)
            Abort = Graphic.Progress(int(std::min<std::size_t>(p / ProgressStep, 10)), 10);
    }
}

void FlipRows(TPixelGraphic &Graphic)
{
    const int Height = Graphic.GetHeight();
    const std::size_t RowSize = std::size_t(Graphic.GetRowSize());
    for (int j = 0; j < Height / 2; ++j)
        std::swap_ranges(Graphic.GetScanLine(j), Graphic.GetScanLine(j) + RowSize,
                         Graphic.GetScanLine(Height - 1 - j));
}

// Reads a DIB from the stream's position. PixelOffset, when given, is where the file header says the
// pixels start; it is used only when it lies after the colour table and inside the stream.
void ReadDIBData(TStream &Stream, TPixelGraphic &Graphic, bool CoreHeader,
                 std::optional<std::int64_t> PixelOffset)
{
    TProgressScope Scope(Graphic);
    const TDIBHeader H = CoreHeader ? ReadCoreHeader(Stream) : ReadInfoHeader(Stream);
    CheckHeader(H);

    if (H.Width < 0)
        RaiseBMP(GetLangStr(22));
    const std::int64_t Width = H.Width;
    const std::int64_t Height = H.Height();
    const TPGBitCount Depth = PictureBitCount(H.BitCount);
    // Divided, not multiplied: the row size times a height near 2^31 passes 64 bits.
    if (Width > INT32_MAX || Height > INT32_MAX ||
        (Height > 0 && RowBytes(BitsPerPixelOf(Depth), Width) > kMaxImageBytes / Height))
        RaiseBMP(FormatLangStr(41, "Width x Height"));

    // Bit-field masks: in the header of the longer kinds, else right after a 40-byte header.
    std::array<std::uint32_t, 3> Masks{};
    if (H.BitCount == 16)
        Masks = {0x7C00, 0x03E0, 0x001F};
    else if (H.BitCount == 32)
        Masks = {0xFF0000, 0x00FF00, 0x0000FF};
    if (H.Compression == BI_BITFIELDS) {
        if (H.HasHeaderMasks) {
            Masks = H.HeaderMasks;
        } else {
            std::uint8_t B[12];
            ReadExact(Stream, B, sizeof B);
            Masks = {LE32(B), LE32(B + 4), LE32(B + 8)};
        }
    }

    // Colour table: a count from the file is trusted only as far as the stream holds it, and the
    // picture keeps at most the 2^bits entries its depth can address.
    std::vector<TColor> Palette;
    if (H.BitCount <= 8) {
        const std::int64_t TableSize = std::int64_t(1) << H.BitCount;
        const std::int64_t FileCount = H.Core || H.ClrUsed == 0 ? TableSize : std::int64_t(H.ClrUsed);
        const int EntrySize = H.Core ? 3 : 4;
        if (FileCount * EntrySize > Stream.Remaining())
            RaiseInvalid(H.Core ? "BitmapCoreHeader" : "BitmapInfoHeader.biClrUsed");
        const std::int64_t Count = std::min(FileCount, TableSize);
        std::vector<std::uint8_t> Table(std::size_t(Count * EntrySize));
        ReadExact(Stream, Table.data(), Table.size());
        Palette.resize(std::size_t(Count));
        for (std::int64_t i = 0; i < Count; ++i) {
            const std::uint8_t *E = Table.data() + i * EntrySize;
            Palette[std::size_t(i)] = RGB(E[2], E[1], E[0]);
        }
        Skip(Stream, (FileCount - Count) * EntrySize);
    } else if (H.ClrUsed > 0) {
        if (std::int64_t(H.ClrUsed) * 4 > Stream.Remaining())
            RaiseInvalid("BitmapInfoHeader.biClrUsed");
        Skip(Stream, std::int64_t(H.ClrUsed) * 4);
    }

    // Pixels start at bfOffBits when it is plausible; else right after the colour table.
    const std::int64_t TableEnd = Stream.Position();
    if (PixelOffset && *PixelOffset > TableEnd && *PixelOffset < Stream.Size())
        Stream.SetPosition(*PixelOffset);

    // A file cut short is read as far as it goes, the rest of the picture staying 0; only a large
    // picture whose rows are mostly missing is refused before its memory is taken.
    const bool RLE = H.Compression == BI_RLE8 || H.Compression == BI_RLE4;
    std::int64_t DataSize = 0;
    if (RLE) {
        // Encoders pad their runs and round the size up, so biSizeImage is only an upper bound:
        // the data is read as far as the stream holds it, and the walk stops at the picture's end.
        // A size past 2 GiB is no rounding but a damaged header: no bitmap file holds that much.
        if (H.SizeImage > 0x7FFFFFFFu)
            RaiseInvalid("BitmapInfoHeader.biSizeImage");
        DataSize = H.SizeImage == 0 ? Stream.Remaining() : std::int64_t(H.SizeImage);
        DataSize = std::min(DataSize, Stream.Remaining());
        // A run writes at most 255 pixels with two bytes; deltas and ends write none.
        if (RefusedAsTooShort(PixelMemoryOf(Width, Height, Depth), DataSize / 2 * 255 < Width * Height))
            RaiseEndOfFile();
    } else if (RefusedAsTooShort(
                   PixelMemoryOf(Width, Height, Depth),
                   HoldsLessThanAnEighth(Stream.Remaining(), RowBytes(H.BitCount, Width) * Height))) {
        RaiseEndOfFile();
    }

    std::array<TChannel, 3> Channels{};
    const bool Expand = BMPReadExpand16Bit && H.BitCount == 16;
    if (H.BitCount == 16 || H.BitCount == 32)
        for (int c = 0; c < 3; ++c)
            Channels[std::size_t(c)] = MakeChannel(Masks[std::size_t(c)], Expand);

    // Run-length data skips pixels with its deltas and line ends; they stay 0.
    if (RLE)
        Graphic.SetSizeCleared(int(Width), int(Height), Depth);
    else
        Graphic.SetSize(int(Width), int(Height), Depth);
    if (!Palette.empty()) {
        Graphic.SetPaletteCount(int(Palette.size()));
        for (std::size_t i = 0; i < Palette.size(); ++i)
            Graphic.SetPaletteEntry(int(i), Palette[i]);
    }
    if (Graphic.GetEmpty())
        return;

    bool Abort = false;
    if (RLE) {
        std::vector<std::uint8_t> Buf(static_cast<std::size_t>(DataSize));
        const std::int64_t Got = ReadWithProgress(Stream, Graphic, Buf.data(), DataSize, Abort);
        Buf.resize(std::size_t(Got));
        if (!Abort)
            DecodeRLE(Buf, Graphic, H.Compression == BI_RLE4, Abort);
    } else if (H.BitCount == 16 || H.BitCount == 32) {
        ReadBitFieldRows(Stream, Graphic, H, Channels, Abort);
    } else {
        // The file's rows have the layout of the pixel memory: read them straight in.
        const std::int64_t Count = std::min<std::int64_t>(Graphic.GetImageSize(), Stream.Remaining());
        ZeroBitsFrom(Graphic, ReadWithProgress(Stream, Graphic, Graphic.GetBits(), Count, Abort));
    }
    if (H.TopDown())
        FlipRows(Graphic);
}

std::string ColorTextOf(int BitCount)
{
    switch (BitCount) {
    case 1:
        return "2";
    case 4:
        return "16";
    case 8:
        return "256";
    case 16:
        return "64K";
    default:
        return "16.7M";
    }
}

} // namespace

// Readers ----------------------------------------------------------------------------------------

TBMPFileFormatReader::TBMPFileFormatReader()
{
    Extension = "bmp";
    Description = "Bitmap";
    ClassName = "TBMPFileFormatReader";
    HasSignature = true;
    ShowInDialog = true;
}

TDIBFileFormatReader::TDIBFileFormatReader()
{
    Extension = "dib";
    ClassName = "TDIBFileFormatReader";
}

TRLEFileFormatReader::TRLEFileFormatReader()
{
    Extension = "rle";
    ClassName = "TRLEFileFormatReader";
}

bool TBMPFileFormatReader::IsFormat(const TFileHeader &Header) const
{
    return Header[0] == 'B' && Header[1] == 'M';
}

void TBMPFileFormatReader::ReadImage(TStream &Stream, TPixelGraphic &Graphic, int ImageIndex) const
{
    if (ImageIndex != 0)
        RaiseInvalid("Index");
    const std::int64_t Start = Stream.Position();
    const std::uint32_t OffBits = ReadFileHeader(Stream);
    const std::uint32_t HeaderSize = PeekHeaderSize(Stream);
    if (HeaderSize == kCoreHeaderSize)
        ReadDIBData(Stream, Graphic, true, Start + OffBits);
    else if (IsInfoHeaderSize(HeaderSize))
        ReadDIBData(Stream, Graphic, false, Start + OffBits);
    else
        RaiseBMP(FormatLangStr(27, "BitmapInfoHeader/BitmapCoreHeader"));
}

void TBMPFileFormatReader::GetInfo(TStream &Stream, int ImageIndex, TGraphicInfo &Info) const
{
    TFileFormatReader::GetInfo(Stream, ImageIndex, Info);
    if (ImageIndex != 0)
        RaiseBMP(FormatLangStr(20, "Index"));
    ReadFileHeader(Stream);
    const std::uint32_t HeaderSize = PeekHeaderSize(Stream);
    TDIBHeader H;
    if (HeaderSize == kCoreHeaderSize) {
        H = ReadCoreHeader(Stream);
        Info.Details = "OS/2";
    } else if (IsInfoHeaderSize(HeaderSize)) {
        H = ReadInfoHeader(Stream);
        Info.Details = "Windows";
    } else {
        RaiseBMP(FormatLangStr(27, "BitmapInfoHeader/BitmapCoreHeader"));
    }
    CheckHeader(H);
    Info.Width = int(H.Width);
    Info.Height = int(H.StoredHeight);
    Info.BitCount = H.BitCount;
    if (!H.Core) {
        if (H.Compression == BI_RGB)
            Info.Details += ", RGB";
        else if (H.Compression == BI_RLE8)
            Info.Details += ", RLE8";
        else if (H.Compression == BI_RLE4)
            Info.Details += ", RLE4";
        if (H.TopDown())
            Info.Details += ", Top-Down";
    }
    Info.ColorText = ColorTextOf(H.BitCount);
}

void ReadDIB(TStream &Stream, TPixelGraphic &Graphic, bool CoreHeader)
{
    ReadDIBData(Stream, Graphic, CoreHeader, std::nullopt);
}

void ReadPackedDIB(TStream &Stream, TPixelGraphic &Graphic)
{
    ReadDIBData(Stream, Graphic, PeekHeaderSize(Stream) == kCoreHeaderSize, std::nullopt);
}

// Writers ----------------------------------------------------------------------------------------

TBMPFileFormatWriter::TBMPFileFormatWriter()
{
    Extension = "bmp";
    Description = "Bitmap";
    ClassName = "TBMPFileFormatWriter";
    CanWriteResolutions = kAllColorRes;
    ShowInDialog = true;
}

TDIBFileFormatWriter::TDIBFileFormatWriter()
{
    Extension = "dib";
    ClassName = "TDIBFileFormatWriter";
    ShowInDialog = false;
}

namespace {

void WriteDIBWithTable(TStream &Stream, const TPixelGraphic &Graphic, const std::vector<TColor> &Table)
{
    std::vector<std::uint8_t> Head(std::size_t(kInfoHeaderSize) + 4 * Table.size(), 0);
    std::uint8_t *B = Head.data();
    PutLE32(B, kInfoHeaderSize);
    PutLE32(B + 4, std::uint32_t(Graphic.GetWidth()));
    PutLE32(B + 8, std::uint32_t(Graphic.GetHeight()));
    PutLE16(B + 12, 1);
    PutLE16(B + 14, std::uint32_t(Graphic.GetBitsPerPixel()));
    PutLE32(B + 16, BI_RGB);
    PutLE32(B + 20, std::uint32_t(Graphic.GetImageSize()));
    PutLE32(B + 32, std::uint32_t(Table.size()));
    for (std::size_t i = 0; i < Table.size(); ++i) {
        std::uint8_t *Q = B + kInfoHeaderSize + 4 * i;
        Q[0] = std::uint8_t(GetBValue(Table[i]));
        Q[1] = std::uint8_t(GetGValue(Table[i]));
        Q[2] = std::uint8_t(GetRValue(Table[i]));
    }
    Stream.WriteBuffer(Head.data(), Head.size());
    if (Graphic.GetImageSize() > 0)
        Stream.WriteBuffer(Graphic.GetBits(), std::size_t(Graphic.GetImageSize()));
}

} // namespace

void TBMPFileFormatWriter::WriteImage(TStream &Stream, const TPixelGraphic &Graphic)
{
    const std::vector<TColor> Table = WrittenPalette(Graphic);
    const std::int64_t Offset = kFileHeaderSize + kInfoHeaderSize + 4 * std::int64_t(Table.size());
    std::uint8_t B[kFileHeaderSize] = {'B', 'M'};
    PutLE32(B + 2, std::uint32_t(Offset + Graphic.GetImageSize()));
    PutLE32(B + 10, std::uint32_t(Offset));
    Stream.WriteBuffer(B, sizeof B);
    WriteDIBWithTable(Stream, Graphic, Table);
}

void WriteDIB(TStream &Stream, const TPixelGraphic &Graphic)
{
    WriteDIBWithTable(Stream, Graphic, WrittenPalette(Graphic));
}

void RegisterBMPFormats()
{
    RegisterFileFormatReader(std::make_unique<TBMPFileFormatReader>());
    RegisterFileFormatReader(std::make_unique<TDIBFileFormatReader>());
    RegisterFileFormatReader(std::make_unique<TRLEFileFormatReader>());
    RegisterFileFormatWriter(std::make_unique<TBMPFileFormatWriter>());
    RegisterFileFormatWriter(std::make_unique<TDIBFileFormatWriter>());
    SetSpareBMPWriter(std::make_unique<TBMPFileFormatWriter>());
    SetPackedDIBHandlers(ReadPackedDIB, WriteDIB);
}
