#include "TIFF.h"

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/LangStr.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Prompter.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/ByteOrder.h"
#include "imagelib/formats/ProgressScope.h"
#include "imagelib/formats/ShortStream.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

enum TIFFTag : std::uint16_t {
    tagNewSubfileType = 254,
    tagImageWidth = 256,
    tagImageLength = 257,
    tagBitsPerSample = 258,
    tagCompression = 259,
    tagPhotometricInterpretation = 262,
    tagStripOffsets = 273,
    tagSamplesPerPixel = 277,
    tagRowsPerStrip = 278,
    tagStripByteCounts = 279,
    tagPlanarConfiguration = 284,
    tagColorMap = 320,
};

enum TIFFFieldType : std::uint16_t { ftByte = 1, ftShort = 3, ftLong = 4 };

constexpr std::uint32_t kCompressionNone = 1;
constexpr std::uint32_t kCompressionPackBits = 32773;

[[noreturn]] void RaiseTIFF(const std::string &Text)
{
    throw EPGTIFFileFormatReader("TIFF: " + Text);
}
[[noreturn]] void RaiseEndOfFile()
{
    RaiseTIFF(GetLangStr(32));
}
[[noreturn]] void RaiseInvalid(const std::string &What)
{
    RaiseTIFF(FormatLangStr(7, What));
}

struct TIFDEntry
{
    std::uint16_t Tag = 0;
    std::uint16_t Type = 0;
    std::uint32_t Count = 0;
    std::array<std::uint8_t, 4> Value{};
};

// The summary of one image file directory; a tag missing from it leaves 0 or an empty array.
// Values are kept unsigned: a LONG may use all 32 bits (RowsPerStrip is often 2^32 - 1).
struct TTIFFImageInfo
{
    std::uint32_t NewSubfileType = 0;
    std::uint32_t ImageWidth = 0;
    std::uint32_t ImageLength = 0;
    std::vector<std::uint32_t> BitsPerSample;
    std::uint32_t Compression = 0;
    std::uint32_t PhotometricInterpretation = 0;
    std::vector<std::uint32_t> StripOffsets;
    std::uint32_t SamplesPerPixel = 0;
    std::uint32_t RowsPerStrip = 0;
    std::vector<std::uint32_t> StripByteCounts;
    std::vector<std::uint32_t> ColorMap;
    std::uint32_t PlanarConfiguration = 0;
};

// The file as the reader sees it: offsets count from Start, the position of the header, and every
// read is checked against the bytes the stream holds after Start.
class TTIFFFile
{
public:
    explicit TTIFFFile(TStream &AStream) : Stream(AStream)
    {
        Start = Stream.Position();
        Size = std::max<std::int64_t>(Stream.Size() - Start, 0);
    }

    TStream &Stream;
    std::int64_t Start = 0;
    std::int64_t Size = 0; // bytes from Start to the end of the stream
    bool Intel = true;

    std::uint16_t TIFFReadWord(const std::uint8_t *P) const { return Intel ? LE16(P) : BE16(P); }
    std::uint32_t TIFFReadLong(const std::uint8_t *P) const { return Intel ? LE32(P) : BE32(P); }
    bool Holds(std::int64_t Offset, std::int64_t Count) const
    {
        return Offset >= 0 && Count >= 0 && Offset <= Size && Count <= Size - Offset;
    }
    void ReadAt(std::int64_t Offset, void *Buffer, std::size_t Count)
    {
        if (!Holds(Offset, std::int64_t(Count)))
            RaiseEndOfFile();
        Stream.SetPosition(Start + Offset);
        Stream.ReadBuffer(Buffer, Count);
    }
    std::uint16_t WordAt(std::int64_t Offset)
    {
        std::uint8_t B[2];
        ReadAt(Offset, B, 2);
        return TIFFReadWord(B);
    }
    std::uint32_t LongAt(std::int64_t Offset)
    {
        std::uint8_t B[4];
        ReadAt(Offset, B, 4);
        return TIFFReadLong(B);
    }
};

// A directory's entries with the tag lookups of the reader.
class TTIFFDirectory
{
public:
    TTIFFDirectory(TTIFFFile &AFile, std::uint32_t Offset) : File(AFile)
    {
        const std::uint16_t Count = File.WordAt(Offset);
        std::vector<std::uint8_t> Raw(std::size_t(Count) * 12);
        if (!Raw.empty())
            File.ReadAt(std::int64_t(Offset) + 2, Raw.data(), Raw.size());
        Entries.resize(Count);
        for (std::size_t i = 0; i < Count; ++i) {
            const std::uint8_t *P = &Raw[i * 12];
            Entries[i].Tag = File.TIFFReadWord(P);
            Entries[i].Type = File.TIFFReadWord(P + 2);
            Entries[i].Count = File.TIFFReadLong(P + 4);
            std::memcpy(Entries[i].Value.data(), P + 8, 4);
        }
    }

    // The last entry with the tag (a repeated tag counts once, as written last), or nullptr.
    const TIFDEntry *Find(std::uint16_t Tag) const
    {
        for (auto It = Entries.rbegin(); It != Entries.rend(); ++It)
            if (It->Tag == Tag)
                return &*It;
        return nullptr;
    }

    std::uint32_t TIFFGetTagValue(std::uint16_t Tag) const
    {
        const TIFDEntry *E = Find(Tag);
        if (!E)
            return 0;
        switch (E->Type) {
        case ftByte:
            return E->Value[0];
        case ftShort:
            return File.TIFFReadWord(E->Value.data());
        case ftLong:
            return File.TIFFReadLong(E->Value.data());
        default:
            RaiseUnsupportedType(E->Type);
        }
    }

    // The values stand in the entry itself when they fit in its four bytes, else at its offset;
    // a count that would reach past the end of the file makes the tag invalid.
    std::vector<std::uint32_t> TIFFGetTagArray(std::uint16_t Tag, const char *Name) const
    {
        std::vector<std::uint32_t> Result;
        const TIFDEntry *E = Find(Tag);
        if (!E)
            return Result;
        const int ItemSize = E->Type == ftByte ? 1 : E->Type == ftShort ? 2 : E->Type == ftLong ? 4 : 0;
        if (ItemSize == 0)
            RaiseUnsupportedType(E->Type);
        const std::int64_t Bytes = std::int64_t(E->Count) * ItemSize;
        std::vector<std::uint8_t> Raw;
        if (Bytes <= 4) {
            Raw.assign(E->Value.begin(), E->Value.begin() + Bytes);
        } else {
            const std::uint32_t Offset = File.TIFFReadLong(E->Value.data());
            if (!File.Holds(Offset, Bytes))
                RaiseInvalid(Name);
            Raw.resize(std::size_t(Bytes));
            File.ReadAt(Offset, Raw.data(), Raw.size());
        }
        Result.resize(E->Count);
        for (std::size_t i = 0; i < Result.size(); ++i) {
            const std::uint8_t *P = &Raw[i * ItemSize];
            Result[i] = ItemSize == 1 ? *P : ItemSize == 2 ? File.TIFFReadWord(P) : File.TIFFReadLong(P);
        }
        return Result;
    }

private:
    [[noreturn]] static void RaiseUnsupportedType(std::uint16_t Type)
    {
        RaiseTIFF("Unsupported field Type: " + std::to_string(Type));
    }

    TTIFFFile &File;
    std::vector<TIFDEntry> Entries;
};

bool AcceptedLayout(const TTIFFImageInfo &Info)
{
    const auto &Bits = Info.BitsPerSample;
    const auto AllEight = [&] {
        return std::all_of(Bits.begin(), Bits.end(), [](auto B) { return B == 8; });
    };
    switch (Info.PhotometricInterpretation) {
    case 0:
    case 1:
    case 3:
        return Info.SamplesPerPixel == 1 && (Bits[0] == 1 || Bits[0] == 4 || Bits[0] == 8);
    case 2:
        return (Info.SamplesPerPixel == 3 || Info.SamplesPerPixel == 4) && AllEight();
    case 5:
        return Info.SamplesPerPixel == 4 && AllEight();
    default:
        return false;
    }
}

// Reads the header, finds directory ImageIndex and reads the tags the reader needs.
TTIFFImageInfo ReadTIFFInfo(TTIFFFile &File, int ImageIndex, int &ImageCount)
{
    ImageCount = 0;
    std::uint8_t Header[8];
    if (File.Size < 8)
        RaiseTIFF(FormatLangStr(34, "TIF"));
    File.ReadAt(0, Header, sizeof Header);
    if (!(Header[0] == 'I' && Header[1] == 'I') && !(Header[0] == 'M' && Header[1] == 'M'))
        RaiseTIFF(FormatLangStr(34, "TIF"));
    File.Intel = Header[0] == 'I';
    if (File.TIFFReadWord(Header + 2) != 42)
        RaiseTIFF(FormatLangStr(34, "TIF"));
    const std::uint32_t FirstIFD = File.TIFFReadLong(Header + 4);

    std::uint32_t Chosen = FirstIFD;
    if (TIFFReadAllImages) {
        // The walk gives up (one image, the first directory) on a directory outside the file, on
        // a chain longer than the limit and on a chain that loops back on itself, however high
        // the limit is set.
        bool Failed = false;
        std::unordered_set<std::uint32_t> Seen;
        for (std::uint32_t Offset = FirstIFD; Offset != 0;) {
            if (ImageCount == ImageIndex)
                Chosen = Offset;
            if (!File.Holds(Offset, 2) || !Seen.insert(Offset).second) {
                Failed = true;
                break;
            }
            const std::int64_t Next = std::int64_t(Offset) + 2 + 12 * std::int64_t(File.WordAt(Offset));
            if (!File.Holds(Next, 4)) {
                Failed = true;
                break;
            }
            Offset = File.LongAt(Next);
            if (++ImageCount > TIFFReadMaxImages) {
                Failed = true;
                break;
            }
        }
        if (Failed) {
            ImageCount = 1;
            Chosen = FirstIFD;
        }
    } else {
        ImageCount = 1;
    }
    if (ImageCount - 1 < ImageIndex || ImageIndex < 0)
        RaiseInvalid("Index");

    const TTIFFDirectory Dir(File, Chosen);
    TTIFFImageInfo Info;
    Info.PlanarConfiguration = Dir.TIFFGetTagValue(tagPlanarConfiguration);
    if (Info.PlanarConfiguration > 1)
        RaiseInvalid("PlanarConfiguration");
    Info.NewSubfileType = Dir.TIFFGetTagValue(tagNewSubfileType);
    Info.ImageWidth = Dir.TIFFGetTagValue(tagImageWidth);
    Info.ImageLength = Dir.TIFFGetTagValue(tagImageLength);
    Info.Compression = Dir.TIFFGetTagValue(tagCompression);
    Info.PhotometricInterpretation = Dir.TIFFGetTagValue(tagPhotometricInterpretation);
    Info.SamplesPerPixel = Dir.TIFFGetTagValue(tagSamplesPerPixel);
    if (Info.SamplesPerPixel != 1 && Info.SamplesPerPixel != 3 && Info.SamplesPerPixel != 4)
        RaiseTIFF("Invalid SamplesPerPixel");
    Info.BitsPerSample = Dir.TIFFGetTagArray(tagBitsPerSample, "BitsPerSample");
    if (Info.BitsPerSample.size() != Info.SamplesPerPixel)
        RaiseTIFF("Invalid count of SamplesPerPixel");
    if (!AcceptedLayout(Info))
        RaiseTIFF("Invalid SamplesPerPixel");
    Info.StripOffsets = Dir.TIFFGetTagArray(tagStripOffsets, "StripOffsets");
    Info.RowsPerStrip = Dir.TIFFGetTagValue(tagRowsPerStrip);
    if (Info.RowsPerStrip == 0) {
        if (Info.StripOffsets.size() != 1)
            RaiseTIFF("Invalid RowsPerStrip");
        Info.RowsPerStrip = Info.ImageLength;
    }
    Info.StripByteCounts = Dir.TIFFGetTagArray(tagStripByteCounts, "StripByteCounts");
    Info.ColorMap = Dir.TIFFGetTagArray(tagColorMap, "ColorMap");
    return Info;
}

void CheckCompression(std::uint32_t Compression)
{
    switch (Compression) {
    case kCompressionNone:
    case kCompressionPackBits:
        return;
    case 2:
        RaiseTIFF("Unsupported compression CCITT 1D");
    case 3:
        RaiseTIFF("Unsupported compression Group 3 Fax");
    case 4:
        RaiseTIFF("Unsupported compression Group 4 Fax");
    case 5:
        RaiseTIFF("Unsupported compression LZW");
    case 6:
        RaiseTIFF("Unsupported compression JPEG");
    default:
        RaiseTIFF("Unsupported compression " + std::to_string(Compression));
    }
}

// PackBits input through a window of the file, reloaded whenever a byte outside it is wanted.
class TCachedBytes
{
public:
    explicit TCachedBytes(TTIFFFile &AFile) : File(AFile) {}

    void SetPosition(std::int64_t Pos) { Position = Pos; }
    bool AtEnd() const { return Position >= File.Size; }

    std::uint8_t TIFFReadCachedByte()
    {
        if (Position < WindowPos || Position >= WindowPos + WindowLen)
            Reload();
        return Window[std::size_t(Position++ - WindowPos)];
    }

    // Copies Count bytes (known to be in the row) from the file.
    void CopyTo(std::uint8_t *Dest, std::size_t Count)
    {
        while (Count > 0) {
            if (Position < WindowPos || Position >= WindowPos + WindowLen)
                Reload();
            const std::size_t Avail = std::size_t(WindowPos + WindowLen - Position);
            const std::size_t N = std::min(Avail, Count);
            std::memcpy(Dest, &Window[std::size_t(Position - WindowPos)], N);
            Dest += N;
            Count -= N;
            Position += std::int64_t(N);
        }
    }

private:
    void Reload()
    {
        if (Position >= File.Size)
            ThrowStreamCut();
        WindowPos = Position;
        WindowLen = std::min<std::int64_t>(std::int64_t(Window.size()), File.Size - Position);
        File.ReadAt(WindowPos, Window.data(), std::size_t(WindowLen));
    }

    TTIFFFile &File;
    std::array<std::uint8_t, 4096> Window{};
    std::int64_t WindowPos = 0;
    std::int64_t WindowLen = 0;
    std::int64_t Position = 0;
};

void UnpackBitsRow(TCachedBytes &Source, std::uint8_t *Row, std::size_t RowBytes, int RowNumber)
{
    const auto Invalid = [RowNumber] {
        throw EPGTIFFileFormatReader("TIFF (PackBits): Invalid count of bytes in row " +
                                     std::to_string(RowNumber));
    };
    std::size_t X = 0;
    std::size_t NoOps = 0;
    while (X < RowBytes) {
        const int N = std::int8_t(Source.TIFFReadCachedByte());
        if (N >= 0) {
            const std::size_t Count = std::size_t(N) + 1;
            if (Count > RowBytes - X)
                Invalid();
            Source.CopyTo(Row + X, Count);
            X += Count;
        } else if (N != -128) {
            const std::size_t Count = std::size_t(1 - N);
            if (Count > RowBytes - X)
                Invalid();
            std::memset(Row + X, Source.TIFFReadCachedByte(), Count);
            X += Count;
        } else if (++NoOps > RowBytes) {
            // -128 writes nothing. More of them than the row has bytes are no row's data, and strips
            // sharing their data would scan such a run once for every row.
            Invalid();
        }
    }
}

// Reads row RowNumber of a strip at Position (advanced past it); false when the file ends first.
bool ReadStripRow(TTIFFFile &File, TCachedBytes &Cached, bool PackBits, std::int64_t &Position,
                  std::uint8_t *Row, std::size_t RowBytes, int RowNumber)
{
    if (PackBits) {
        // Past the end of a file cut short every row is missing: say so without raising, as a
        // tall picture would otherwise raise once per row.
        if (Cached.AtEnd())
            return false;
        try {
            UnpackBitsRow(Cached, Row, RowBytes, RowNumber);
        } catch (const TStreamCut &) {
            return false;
        }
        return true;
    }
    // Uncompressed rows follow each other from the strip's start, where the stream was placed.
    if (!File.Holds(Position, std::int64_t(RowBytes)))
        return false;
    File.Stream.ReadBuffer(Row, RowBytes);
    Position += std::int64_t(RowBytes);
    return true;
}

void InvertBytes(std::uint8_t *Row, std::size_t Count)
{
    for (std::size_t i = 0; i < Count; ++i)
        Row[i] = std::uint8_t(~Row[i]);
}

// File R, G, B to picture B, G, R. The hot loop of true-colour files: where the processor has a
// byte shuffle, five pixels move per instruction (each store's sixteenth byte is rewritten by the
// next one).
void CopyRowSwappingRedBlueScalar(const std::uint8_t *Src, std::uint8_t *Dest, std::size_t Pixels)
{
    for (std::size_t i = 0; i < Pixels; ++i, Src += 3, Dest += 3) {
        Dest[0] = Src[2];
        Dest[1] = Src[1];
        Dest[2] = Src[0];
    }
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("ssse3"))) void CopyRowSwappingRedBlueSSSE3(const std::uint8_t *Src, std::uint8_t *Dest,
                                                                  std::size_t Pixels)
{
    const __m128i Order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    std::size_t i = 0;
    for (; i + 6 <= Pixels; i += 5) {
        const __m128i V = _mm_loadu_si128(reinterpret_cast<const __m128i *>(Src + 3 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(Dest + 3 * i), _mm_shuffle_epi8(V, Order));
    }
    CopyRowSwappingRedBlueScalar(Src + 3 * i, Dest + 3 * i, Pixels - i);
}

bool HasSSSE3()
{
    static const bool Has = __builtin_cpu_supports("ssse3");
    return Has;
}
#endif

void CopyRowSwappingRedBlue(const std::uint8_t *Src, std::uint8_t *Dest, std::size_t Pixels)
{
#if defined(__x86_64__) || defined(__i386__)
    if (HasSSSE3())
        return CopyRowSwappingRedBlueSSSE3(Src, Dest, Pixels);
#endif
    CopyRowSwappingRedBlueScalar(Src, Dest, Pixels);
}

void StoreRow32(const std::uint8_t *Src, std::uint8_t *Dest, std::size_t Pixels, bool CMYK)
{
    for (std::size_t i = 0; i < Pixels; ++i, Src += 4, Dest += 3) {
        if (CMYK) {
            const int K = Src[3];
            Dest[0] = std::uint8_t(std::max(255 - Src[2] - K, 0));
            Dest[1] = std::uint8_t(std::max(255 - Src[1] - K, 0));
            Dest[2] = std::uint8_t(std::max(255 - Src[0] - K, 0));
        } else {
            Dest[0] = Src[2];
            Dest[1] = Src[1];
            Dest[2] = Src[0];
        }
    }
}

void SetColorMapPalette(TPixelGraphic &Graphic, const TTIFFImageInfo &Info, int Bits)
{
    // A colour map longer than the depth can index is cut; a palette file without one is broken.
    const std::size_t Third = Info.ColorMap.size() / 3;
    const int Count = int(std::min<std::size_t>(Third, std::size_t(1) << Bits));
    if (Count == 0)
        RaiseInvalid("ColorMap");
    Graphic.SetPaletteCount(Count);
    for (int i = 0; i < Count; ++i)
        Graphic.SetPaletteEntry(i, RGB(int(Info.ColorMap[i] / 256), int(Info.ColorMap[Third + i] / 256),
                                       int(Info.ColorMap[2 * Third + i] / 256)));
}

void SetTIFFPalette(TPixelGraphic &Graphic, const TTIFFImageInfo &Info, int Bits)
{
    const std::uint32_t Photometric = Info.PhotometricInterpretation;
    // A two-colour palette file shows its own two colours, as other readers show it, not black and
    // white; one without a colour map still loads as black and white, as it always has.
    if (Bits == 1 && Photometric == 3 && !Info.ColorMap.empty()) {
        SetColorMapPalette(Graphic, Info, Bits);
    } else if (Bits == 1) {
        Graphic.SetPaletteIdent(pBlackWhite);
    } else if (Bits == 4 || Bits == 8) {
        if (Photometric == 0 || Photometric == 1)
            Graphic.SetPaletteIdent(Bits == 4 ? pGray16 : pGray256);
        else if (Photometric == 3)
            SetColorMapPalette(Graphic, Info, Bits);
        else
            RaiseTIFF(Bits == 4 ? "Unsupported 4 Bits/Pixel" : "Unsupported 8 Bits/Pixel");
    }
}

} // namespace

TTIFFileFormatReader::TTIFFileFormatReader()
{
    Extension = "tif";
    Description = "Tagged Image File Format";
    ClassName = "TTIFFileFormatReader";
    HasSignature = true;
}

TTIFFFileFormatReader::TTIFFFileFormatReader()
{
    Extension = "tiff";
    ClassName = "TTIFFFileFormatReader";
}

bool TTIFFileFormatReader::IsFormat(const TFileHeader &Header) const
{
    return (Header[0] == 'I' && Header[1] == 'I' && Header[2] == 0x2A && Header[3] == 0x00) ||
           (Header[0] == 'M' && Header[1] == 'M' && Header[2] == 0x00 && Header[3] == 0x2A);
}

void TTIFFileFormatReader::ReadImage(TStream &Stream, TPixelGraphic &Graphic, int ImageIndex) const
{
    TTIFFFile File(Stream);
    int ImageCount = 0;
    TTIFFImageInfo Info = ReadTIFFInfo(File, ImageIndex, ImageCount);
    CheckCompression(Info.Compression);
    const bool PackBits = Info.Compression == kCompressionPackBits;

    if (Info.ImageWidth == 0 || Info.ImageLength == 0)
        RaiseTIFF(GetLangStr(35));
    if (Info.ImageWidth > INT_MAX || Info.ImageLength > INT_MAX)
        RaiseTIFF(FormatLangStr(27, "image"));
    if (Info.StripOffsets.empty())
        RaiseInvalid("StripOffsets");

    const std::uint64_t Length = Info.ImageLength;
    if ((Length + Info.RowsPerStrip - 1) / Info.RowsPerStrip != Info.StripOffsets.size()) {
        const std::string Text = "TIFF: NumStripOffsets<>(ImageLength+RowsPerStrip-1) div RowsPerStrip";
        if (Info.StripOffsets.size() > 1 ||
            !PGWarningAccepted(Graphic.GetReadWarningAction(), "TIFF-Warning", Text))
            throw EPGTIFFileFormatReader(Text);
        Info.RowsPerStrip = Info.ImageLength;
    }

    const int Width = int(Info.ImageWidth);
    const int Height = int(Info.ImageLength);
    const int SampleBits = int(Info.BitsPerSample[0]);
    const int FileBitsPerPixel = SampleBits * int(Info.SamplesPerPixel);
    const std::uint64_t RowBytes = (std::uint64_t(FileBitsPerPixel) * Info.ImageWidth + 7) / 8;

    // Strips may share bytes (a blank page may point every strip at one stored row), and a strip
    // that passes the end of a file cut short leaves its rows 0. Only a large picture from a file
    // holding less than an eighth of its rows (PackBits: two bytes per 128 bytes of row, the least
    // the code can take) is refused before its memory is taken.
    const TPGBitCount Depth = Info.SamplesPerPixel == 1 ? BitCountFromNum(SampleBits) : pgbc24;
    const std::uint64_t MinRowInput = PackBits ? 2 * ((RowBytes + 127) / 128) : RowBytes;
    const std::int64_t Claimed =
        MinRowInput > std::uint64_t(INT64_MAX) / Length ? INT64_MAX : std::int64_t(Length * MinRowInput);
    if (RefusedAsTooShort(PixelMemoryOf(Width, Height, Depth),
                          PackBits ? File.Size < Claimed : HoldsLessThanAnEighth(File.Size, Claimed)))
        RaiseEndOfFile();

    Graphic.SetSize(Width, Height, Depth);
    SetTIFFPalette(Graphic, Info, Info.SamplesPerPixel == 1 ? SampleBits : 24);

    // Rows that change size or byte order on the way are read into a buffer first.
    const bool Buffered = Info.SamplesPerPixel > 1;
    const std::uint32_t Photometric = Info.PhotometricInterpretation;
    std::vector<std::uint8_t> RowBuffer(Buffered ? std::size_t(RowBytes) : 0);
    TCachedBytes Cached(File);
    std::int64_t Position = 0;
    bool Cut = false;

    TProgressScope Progress(Graphic);
    for (int r = 0; r < Height; ++r) {
        if (r % Info.RowsPerStrip == 0) {
            Position = Info.StripOffsets[std::size_t(r / Info.RowsPerStrip)];
            if (PackBits)
                Cached.SetPosition(Position);
            else if (Position <= File.Size)
                Stream.SetPosition(File.Start + Position);
        }
        std::uint8_t *Line = Graphic.GetScanLine(r);
        std::uint8_t *Target = Buffered ? RowBuffer.data() : Line;
        if (!ReadStripRow(File, Cached, PackBits, Position, Target, std::size_t(RowBytes), r)) {
            // The first row past the end asks whether to keep the picture; the file's later strips
            // may still lie inside it.
            if (!Cut && !KeepShortPicture(Graphic, "TIFF-Warning", "TIFF: "))
                RaiseEndOfFile();
            Cut = true;
            ZeroRows(Graphic, r, r + 1);
            if (Graphic.Progress(r, Height)) {
                ZeroRows(Graphic, r + 1, Height);
                break;
            }
            continue;
        }

        switch (FileBitsPerPixel) {
        case 1:
        case 4:
        case 8:
            if (Photometric == 0)
                InvertBytes(Line, std::size_t(RowBytes));
            break;
        case 24:
            CopyRowSwappingRedBlue(RowBuffer.data(), Line, std::size_t(Width));
            break;
        default:
            StoreRow32(RowBuffer.data(), Line, std::size_t(Width), Photometric == 5);
            break;
        }
        if (Graphic.Progress(r, Height)) {
            ZeroRows(Graphic, r + 1, Height);
            break;
        }
    }
}

void TTIFFileFormatReader::GetInfo(TStream &Stream, int ImageIndex, TGraphicInfo &Info) const
{
    TFileFormatReader::GetInfo(Stream, ImageIndex, Info);
    TTIFFFile File(Stream);
    int ImageCount = 0;
    const TTIFFImageInfo Tiff = ReadTIFFInfo(File, ImageIndex, ImageCount);
    Info.ImageCount = ImageCount;

    Info.Details = File.Intel ? "I, " : "M, ";
    switch (Tiff.Compression) {
    case 1:
        Info.Details += "Uncompr.";
        break;
    case 2:
        Info.Details += "CCITT 1D";
        break;
    case 3:
        Info.Details += "Group 3 F.";
        break;
    case 4:
        Info.Details += "Group 4 F.";
        break;
    case 5:
        Info.Details += "LZW";
        break;
    case 6:
        Info.Details += "JPEG";
        break;
    case kCompressionPackBits:
        Info.Details += "PackBits";
        break;
    default:
        break;
    }
    if (Tiff.Compression >= 2 && Tiff.Compression <= 6)
        Info.Remarks = "(Unsupported compression)";
    switch (Tiff.PhotometricInterpretation) {
    case 0:
        Info.Details += ", WhiteIsZero";
        break;
    case 1:
        Info.Details += ", BlackIsZero";
        break;
    case 2:
        Info.Details += ", RGB";
        break;
    case 3:
        Info.Details += ", RGB Palette";
        break;
    case 5:
        Info.Details += ", CMYK";
        break;
    default:
        RaiseTIFF("Unsupported photometric interpretation " + std::to_string(Tiff.PhotometricInterpretation));
    }

    Info.Width = int(std::min<std::uint32_t>(Tiff.ImageWidth, INT_MAX));
    Info.Height = int(std::min<std::uint32_t>(Tiff.ImageLength, INT_MAX));
    int BitCount = 0;
    for (const std::uint32_t Bits : Tiff.BitsPerSample)
        BitCount += int(Bits);
    Info.BitCount = BitCount;
    Info.ColorText = BitCount > 23 ? "16.7 M" : std::to_string(1L << BitCount);
}

void RegisterTIFFFormats()
{
    RegisterFileFormatReader(std::make_unique<TTIFFileFormatReader>());
    RegisterFileFormatReader(std::make_unique<TTIFFFileFormatReader>());
    RegisterFileFormatWriter(std::make_unique<TTIFFileFormatWriter>());
    RegisterFileFormatWriter(std::make_unique<TTIFFFileFormatWriter>());
}
