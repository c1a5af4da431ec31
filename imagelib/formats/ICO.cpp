/*
 * Reads Windows icon files and turns one chosen image into a 24-bit picture. tIconHandler must
 * first check the directory, because the image count and type it keeps from that step bound every
 * later index. LoadIcon then reads the image's headers, refuses what it cannot take, builds a
 * zeroed single-icon block in memory and copies the colour table and both bit planes into it. The
 * reader class puts the table in TColor order and copies pixels row by row into the graphic. Its
 * information query goes through the headers alone and loads no pixels.
 */
#include "ICO.h"

#include "ByteOrder.h"
#include "ProgressScope.h"
#include "ShortStream.h"

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Stream.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr std::int64_t kDirectoryHeaderSize = 6;
constexpr std::int64_t kEntrySize = 16;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kSingleIconHeaderSize = kDirectoryHeaderSize + kEntrySize; // 22
constexpr TColor kTransparentWhite = 0xFFFFFF;

const char *const kNotAnIconFile = "Not an Icon file";
const char *const kIndexOutOfBounds = "Index out of bounds";
const char *const kColors = "Colors";
const char *const kSizes = "Sizes";

// Puts the stream back where it was when the scope ends.
class TPositionKeeper
{
public:
    // The position is taken here, so the keeper has to be declared before the first read or seek
    // it should undo.
    explicit TPositionKeeper(TStream &Stream) : FStream(Stream), FPosition(Stream.Position()) {}
    ~TPositionKeeper()
    {
        try {
            FStream.SetPosition(FPosition);
        } catch (...) {
            // Only reached when the stream already failed; that failure is what the caller sees.
        }
    }
    TPositionKeeper(const TPositionKeeper &) = delete;
    TPositionKeeper &operator=(const TPositionKeeper &) = delete;

private:
    TStream &FStream;
    std::int64_t FPosition;
};

// Reads exactly Count bytes at Position; False when the stream does not hold them.
bool ReadAt(TStream &Stream, std::int64_t Position, void *Buffer, std::size_t Count)
{
    // The range is tested before seeking, so a refused read does not move the stream. A successful
    // one leaves it after the bytes read, which is why the handler's methods hold a
    // TPositionKeeper.
    if (Position < 0 || Position + std::int64_t(Count) > Stream.Size())
        return false;
    Stream.SetPosition(Position);
    return Stream.Read(Buffer, Count) == Count;
}

// The result 0 doubles as the mark of an unsupported depth: RefusalOf and BuildIcon reject on it
// and ColorsText turns it into an empty text.
int ColorCountOf(int BitCount)
{
    switch (BitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

std::string ColorsText(int BitCount)
{
    const int Colors = ColorCountOf(BitCount);
    return Colors == 0 ? std::string() : std::to_string(Colors);
}

std::size_t PaddedRowBytes(int Width, int BitCount)
{
    // Rounds the row's bits up to whole 32-bit words. A width of 20 at 4 bits is 80 bits: (80 +
    // 31) / 32 = 3 words, so 12 bytes.
    return (std::size_t(Width) * std::size_t(BitCount) + 31) / 32 * 4;
}

// What an image's directory entry and bitmap header say about it.
struct TIconImageHeader
{
    bool InStream = false; // the entry and the first 40 bytes of the image are in the stream
    bool PNG = false;      // a PNG file in place of the bitmap header
    std::int64_t Start = 0;
    std::uint32_t HeaderSize = 0;
    int Width = 0;
    int Height = 0;
    int BitCount = 0;
    std::uint32_t Compression = 0;
    std::uint32_t ClrUsed = 0;
};

// Gathers the facts without judging them; RefusalOf does that. An early return hands back the
// defaults with InStream still False. The stream position is moved, so callers keep it themselves.
TIconImageHeader ReadImageHeader(TStream &Stream, std::int64_t Offset, int Index)
{
    TIconImageHeader H;
    std::array<std::uint8_t, kEntrySize> E{};
    if (!ReadAt(Stream, Offset + kDirectoryHeaderSize + Index * kEntrySize, E.data(), E.size()))
        return H;
    // The entry's offset counts from the start of the directory, not of the stream. Adding it to a
    // 64-bit Offset keeps a large value from wrapping.
    H.Start = Offset + LE32(&E[12]);
    // A PNG-coded image has no bitmap header: its signature's bytes are no size.
    static constexpr std::uint8_t kPNGSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::array<std::uint8_t, kInfoHeaderSize> Info{};
    // Only the 8 signature bytes are asked for at first, so a PNG image with fewer than 40 bytes
    // left is still known as PNG and not reported as a file that ends early.
    if (ReadAt(Stream, H.Start, Info.data(), sizeof kPNGSignature) &&
        std::memcmp(Info.data(), kPNGSignature, sizeof kPNGSignature) == 0) {
        H.InStream = H.PNG = true;
        return H;
    }
    if (!ReadAt(Stream, H.Start, Info.data(), Info.size()))
        return H;
    H.InStream = true;
    H.HeaderSize = LE32(&Info[0]);
    H.Width = std::int32_t(LE32(&Info[4]));
    // The bitmap header counts the rows of the XOR and AND planes together, so a 32-pixel icon
    // stores 64. A negative height stays negative and later fails the size check.
    H.Height = std::int32_t(LE32(&Info[8])) / 2;
    H.BitCount = LE16(&Info[14]);
    H.Compression = LE32(&Info[16]);
    H.ClrUsed = LE32(&Info[32]);
    return H;
}

// Why the handler cannot take an image, in words a user can act on; empty when it can.
std::string RefusalOf(const TIconImageHeader &H, int Index, int Count)
{
    // Index counts from 0 but the message counts from 1: index 1 of 3 reads "icon image 2 of 3".
    const std::string Which =
        Count == 1 ? std::string("the icon")
                   : "icon image " + std::to_string(Index + 1) + " of " + std::to_string(Count);
    const std::string Subject = char(std::toupper(Which[0])) + Which.substr(1);
    // The order of the tests matters. A missing or PNG header leaves the other fields at 0, so
    // testing them first would blame a damaged header or a wrong depth.
    if (!H.InStream)
        return "The file ends before the header of " + Which;
    if (H.PNG)
        return Subject + " is stored as PNG; only icons stored as bitmaps can be read";
    // Larger headers pass, since the first 40 bytes hold all that is used and LoadIcon finds the
    // colour table from HeaderSize.
    if (H.HeaderSize < kInfoHeaderSize)
        return Subject + " has a damaged bitmap header";
    if (ColorCountOf(H.BitCount) == 0)
        return Subject + " has " + std::to_string(H.BitCount) +
               " bits per pixel; only icons of 2, 16 or 256 colours can be read";
    if (H.Compression != 0)
        return Subject + " is compressed; only uncompressed icons can be read";
    if (!tIconHandler::IsValidIconSize(H.Width) || !tIconHandler::IsValidIconSize(H.Height))
        return Subject + " is " + std::to_string(H.Width) + " x " + std::to_string(H.Height) +
               " pixels; only icons of 8 to 64 pixels a side can be read";
    return {};
}

} // namespace

void tIconHandler::CheckIconFile(TStream &Stream, std::int64_t Offset, int &Count, int &ResType)
{
    // Cleared before any test, so that after an early return the handler has no images and
    // GetIconInfo and LoadIcon turn down every index, even if an earlier check had succeeded.
    Count = 0;
    ResType = 0;
    FCount = 0;
    FResType = 0;
    TPositionKeeper Keep(Stream);
    const std::int64_t Size = Stream.Size();
    std::array<std::uint8_t, kDirectoryHeaderSize> Dir{};
    if (Size - Offset <= kDirectoryHeaderSize || !ReadAt(Stream, Offset, Dir.data(), Dir.size()))
        return;
    const int Type = LE16(&Dir[2]);
    const int N = LE16(&Dir[4]);
    if (LE16(&Dir[0]) != 0 || (Type != 1 && Type != 2) || N == 0)
        return;
    // Images may reach past the end of a file cut short: each is read as far as the stream holds it.
    std::vector<std::uint8_t> Entries(std::size_t(N) * kEntrySize);
    // The entries are read only to prove that the stream holds the whole directory;
    // ReadImageHeader fetches the one it needs again. N is at most 65535, which limits the buffer
    // to about 1 MB.
    if (!ReadAt(Stream, Offset + kDirectoryHeaderSize, Entries.data(), Entries.size()))
        return;
    Count = N;
    ResType = Type;
    FCount = N;
    FResType = Type;
}

// Needs CheckIconFile first, as the index is tested against FCount. The values are reported as
// found, even for depths and sizes LoadIcon refuses; a PNG image gives zeros.
void tIconHandler::GetIconInfo(TStream &Stream, std::int64_t Offset, int &BitCount, int &Height, int &Width,
                               int Index)
{
    BitCount = 0;
    Height = 0;
    Width = 0;
    if (Index < 0 || Index >= FCount)
        return;
    TPositionKeeper Keep(Stream);
    const TIconImageHeader H = ReadImageHeader(Stream, Offset, Index);
    if (!H.InStream || H.PNG)
        return;
    Width = H.Width;
    Height = H.Height;
    BitCount = H.BitCount;
}

bool tIconHandler::LoadIcon(TStream &Stream, std::int64_t Offset, int Index)
{
    // Clear drops the old image but keeps FCount and FResType, which the index test and BuildIcon
    // still need.
    Clear();
    // Preset for the index test below and replaced when RefusalOf finds a reason. It is not
    // emptied on success, so GetRefusal has meaning only after False.
    FRefusal = kIndexOutOfBounds;
    if (Index < 0 || Index >= FCount)
        return false;
    TPositionKeeper Keep(Stream);
    const TIconImageHeader H = ReadImageHeader(Stream, Offset, Index);
    if (std::string Refusal = RefusalOf(H, Index, FCount); !Refusal.empty()) {
        FRefusal = std::move(Refusal);
        return false;
    }
    if (!BuildIcon(H.Width, H.Height, FResType, H.BitCount))
        return false;
    // The directory's byte count is not checked: writers count the mask or trailing bytes in or
    // out as they please, and the image's own header says where everything lies. A short colour
    // table (biClrUsed) is followed at once by the pixels; entries past the depth's range are skipped.
    const std::int64_t FileEntries = H.ClrUsed == 0 ? FColorCount : std::int64_t(H.ClrUsed);
    const std::int64_t TableStart = H.Start + std::int64_t(H.HeaderSize);
    const std::int64_t BitsStart = TableStart + 4 * FileEntries;
    // Counts the bytes that are really there. In a stream of 1000 bytes, a start of 900 with 640
    // wanted gives 100; a start past the end gives 0, not a negative size.
    const auto HeldFrom = [&Stream](std::int64_t Start, std::size_t Wanted) {
        return std::size_t(std::clamp<std::int64_t>(Stream.Size() - Start, 0, std::int64_t(Wanted)));
    };
    const std::size_t TableHeld =
        HeldFrom(TableStart, 4 * std::size_t(std::min<std::int64_t>(FileEntries, FColorCount)));
    // The AND bits follow the XOR bits directly both in the file and in FImage, so one read covers
    // the two planes.
    const std::size_t BitsHeld = HeldFrom(BitsStart, FXorSize + FAndSize);
    if ((TableHeld > 0 &&
         !ReadAt(Stream, TableStart, FImage.data() + FXorOffset - FColorTableSize, TableHeld)) ||
        (BitsHeld > 0 && !ReadAt(Stream, BitsStart, FImage.data() + FXorOffset, BitsHeld))) {
        Clear();
        return false;
    }
    // BitsHeld includes AND bytes, hence the cap: a whole 32 x 32 image at 4 bits holds 640 bytes,
    // and 640 / 16 gives 40 rows where only 32 exist. With 100 bytes held, 6 rows count as whole.
    FXorRowsRead = std::min<std::size_t>(BitsHeld / FXorRowBytes, std::size_t(FHeight));
    return true;
}

// Lays out an empty icon and writes its headers; LoadIcon fills in the table and planes. On False
// nothing is held, because the old image is cleared before the arguments are tested.
bool tIconHandler::BuildIcon(int Width, int Height, int ResType, int BitCount)
{
    Clear();
    const int Colors = ColorCountOf(BitCount);
    if (!IsValidIconSize(Width) || !IsValidIconSize(Height) || Colors == 0 || (ResType != 1 && ResType != 2))
        return false;
    FWidth = Width;
    FHeight = Height;
    FBitCount = BitCount;
    FColorCount = Colors;
    FResType = ResType;
    // Rows of a width that is no multiple of 8 still take whole bytes, then pad to 4.
    FXorRowBytes = PaddedRowBytes(Width, BitCount);
    FAndRowBytes = PaddedRowBytes(Width, 1);
    FColorTableSize = 4 * std::size_t(Colors);
    FXorSize = FXorRowBytes * std::size_t(Height);
    FAndSize = FAndRowBytes * std::size_t(Height);
    // For 32 x 32 at 4 bits the table starts at 62, the XOR bits at 22 + 40 + 64 = 126 and the AND
    // bits at 126 + 512 = 638, for a total of 766 bytes.
    FXorOffset = kSingleIconHeaderSize + kInfoHeaderSize + FColorTableSize;
    FAndOffset = FXorOffset + FXorSize;
    FTotalSize = FAndOffset + FAndSize;
    // The zero fill stands for every header field not written below, and for the table and pixel
    // bytes that a short file cannot supply.
    FImage.assign(FTotalSize, 0);
    FXorRowsRead = 0;

    std::uint8_t *P = FImage.data();
    PutLE16(P + 2, std::uint32_t(ResType));
    PutLE16(P + 4, 1);
    std::uint8_t *Entry = P + kDirectoryHeaderSize;
    Entry[0] = std::uint8_t(Width);
    Entry[1] = std::uint8_t(Height);
    // The field is one byte, so 256 colours do not fit and are stored as 0.
    Entry[2] = std::uint8_t(Colors == 256 ? 0 : Colors);
    PutLE32(Entry + 8, std::uint32_t(kInfoHeaderSize + FColorTableSize + FXorSize + FAndSize));
    PutLE32(Entry + 12, std::uint32_t(kSingleIconHeaderSize));
    std::uint8_t *Info = P + kSingleIconHeaderSize;
    PutLE32(Info, kInfoHeaderSize);
    PutLE32(Info + 4, std::uint32_t(Width));
    PutLE32(Info + 8, std::uint32_t(2 * Height));
    PutLE16(Info + 12, 1);
    PutLE16(Info + 14, std::uint32_t(BitCount));
    PutLE32(Info + 20, std::uint32_t(FXorSize + FAndSize));
    FTableInFileOrder = true;
    // Comes last because it needs the image, the height and the plane offsets to be set.
    SelectRow(0);
    return true;
}

void tIconHandler::Clear()
{
    FImage.clear();
    FImage.shrink_to_fit();
    FWidth = FHeight = FColorCount = FBitCount = 0;
    FTotalSize = FColorTableSize = FXorSize = FAndSize = FXorOffset = FAndOffset = 0;
    FXorRowBytes = FAndRowBytes = 0;
    FXorRowsRead = 0;
    // These point into FImage and would dangle once it is freed. Setting the current row to -1
    // makes the next pixel access select its row afresh.
    FXorRow = FAndRow = nullptr;
    FCurrentRow = -1;
}

void tIconHandler::SelectRow(int Row)
{
    // A row out of range leaves the earlier selection in place, so callers must pass a Y inside
    // the picture.
    if (FImage.empty() || Row < 0 || Row >= FHeight)
        return;
    const std::size_t MemoryRow = std::size_t(FHeight - 1 - Row);
    FXorRow = FImage.data() + FXorOffset + MemoryRow * FXorRowBytes;
    FAndRow = FImage.data() + FAndOffset + MemoryRow * FAndRowBytes;
    FCurrentRow = Row;
}

// Needs a loaded image and X within its width; neither is checked. The row pointers are worked out
// again only when Y changes, which makes reading along a row cheap.
int tIconHandler::GetXorIndex(int X, int Y)
{
    if (Y != FCurrentRow)
        SelectRow(Y);
    switch (FBitCount) {
    case 1:
        // The leftmost pixel is in the highest bit: X = 10 is in byte 1, shifted right by 5.
        return (FXorRow[X / 8] >> (7 - X % 8)) & 1;
    case 4:
        // Two pixels share a byte with the left one in the high half, so X = 5 is the low half of
        // byte 2.
        return X % 2 == 0 ? FXorRow[X / 2] >> 4 : FXorRow[X / 2] & 0x0F;
    default:
        return FXorRow[X];
    }
}

std::uint32_t tIconHandler::TableEntry(int Index) const
{
    // Index comes from a pixel of FBitCount bits, so it cannot exceed the table of FColorCount
    // entries. Which colour ends up in the low byte depends on the last SetRGBOrder.
    return LE32(FImage.data() + FXorOffset - FColorTableSize + 4 * std::size_t(Index));
}

TColor tIconHandler::GetPixelColor(int X, int Y)
{
    if (Y != FCurrentRow)
        SelectRow(Y);
    // The mask wins over the XOR bits: where it is set, the colour index is not looked at.
    if ((FAndRow[X / 8] >> (7 - X % 8)) & 1)
        return TransparentColor;
    return TableEntry(GetXorIndex(X, Y));
}

void tIconHandler::SetRGBOrder(bool Value)
{
    // Returns when the table is already in the wanted order, so a repeated call does not swap it
    // back.
    if (FImage.empty() || Value != FTableInFileOrder)
        return;
    std::uint8_t *Table = FImage.data() + FXorOffset - FColorTableSize;
    // Swaps blue and red in each entry: bytes 00 80 FF 00 become FF 80 00 00, which reads as
    // 0x000080FF with red in the low byte.
    for (int I = 0; I < FColorCount; ++I)
        std::swap(Table[4 * I], Table[4 * I + 2]);
    FTableInFileOrder = !Value;
}

tIcoFileFormatReader::tIcoFileFormatReader()
{
    Extension = "ico";
    Description = "Windows Icon";
    ClassName = "tIcoFileFormatReader";
    HasSignature = true;
}

bool tIcoFileFormatReader::IsFormat(const TFileHeader &Header) const
{
    // Tests the reserved word, type 1 and a count above 0. Cursors have type 2 and fail here,
    // although CheckIconFile accepts them.
    return LE16(&Header[0]) == 0 && LE16(&Header[2]) == 1 && LE16(&Header[4]) != 0;
}

void tIcoFileFormatReader::ReadImage(TStream &Stream, TPixelGraphic &Graphic, int ImageIndex) const
{
    tIconHandler Handler;
    Graphic.SetTransparent(true);
    Graphic.SetTransparentColor(kTransparentWhite);
    // Has to equal the graphic's transparent colour, or the masked pixels would show as plain
    // white.
    Handler.TransparentColor = kTransparentWhite;

    int Count = 0, ResType = 0;
    Handler.CheckIconFile(Stream, 0, Count, ResType);
    if (ResType != 1 || Count == 0)
        throw EPixelGraphic(kNotAnIconFile);
    if (ImageIndex < 0 || ImageIndex >= Count)
        throw EPixelGraphic(kIndexOutOfBounds);
    if (!Handler.LoadIcon(Stream, 0, ImageIndex))
        throw EPixelGraphic(Handler.GetRefusal());

    const int Width = Handler.GetWidth();
    const int Height = Handler.GetHeight();
    Graphic.SetSize(Width, Height, pgbc24);
    Graphic.SetTransparent(true);
    Graphic.SetTransparentColor(kTransparentWhite);
    Graphic.SetPaletteCount(0);
    // Must come before the first GetPixelColor: GetRValue takes the low byte, which holds blue
    // while the table is in file order.
    Handler.SetRGBOrder(true);

    {
        TProgressScope Progress(Graphic);
        // Rows whose pixels the file did not hold stay 0, the row it ends in included.
        const int RowsUnread = Height - Handler.GetXorRowsRead();
        ZeroRows(Graphic, 0, RowsUnread);
        for (int Y = RowsUnread; Y < Height; ++Y) {
            std::uint8_t *Row = Graphic.GetScanLine(Y);
            for (int X = 0; X < Width; ++X) {
                const TColor C = Handler.GetPixelColor(X, Y);
                Row[3 * X] = std::uint8_t(GetBValue(C));
                Row[3 * X + 1] = std::uint8_t(GetGValue(C));
                Row[3 * X + 2] = std::uint8_t(GetRValue(C));
            }
            if (Graphic.Progress(Y, Height - 1)) {
                // A stop request leaves the rows below Y unfilled, so they are zeroed before
                // leaving.
                ZeroRows(Graphic, Y + 1, Height);
                break;
            }
        }
    }
    Handler.Clear();
}

void tIcoFileFormatReader::GetInfo(TStream &Stream, int ImageIndex, TGraphicInfo &Info) const
{
    TFileFormatReader::GetInfo(Stream, ImageIndex, Info);
    tIconHandler Handler;
    int Count = 0, ResType = 0;
    Handler.CheckIconFile(Stream, 0, Count, ResType);
    Info.ImageCount = Count;
    if (ResType != 1 || Count == 0)
        throw EPixelGraphic(kNotAnIconFile);

    {
        // No bitmap header: the same words as loading it would give.
        TPositionKeeper Keep(Stream);
        // Only a missing or PNG header of the first image raises here. An unsupported depth or
        // size is still reported, so information can be given for icons that ReadImage refuses.
        const TIconImageHeader First = ReadImageHeader(Stream, 0, 0);
        if (!First.InStream || First.PNG)
            throw EPixelGraphic(RefusalOf(First, 0, Count));
    }
    Handler.GetIconInfo(Stream, 0, Info.BitCount, Info.Height, Info.Width, 0);
    if (Count == 1) {
        Info.ColorText = ColorsText(Info.BitCount);
        return;
    }
    int MinWidth = Info.Width, MaxWidth = Info.Width;
    int MinBits = Info.BitCount, MaxBits = Info.BitCount;
    for (int I = 1; I < Count; ++I) {
        int BitCount = 0, Height = 0, Width = 0;
        Handler.GetIconInfo(Stream, 0, BitCount, Height, Width, I);
        // Width 0 marks an image whose header could not be read; counting it would pull both
        // minimums down to 0.
        if (Width == 0)
            continue;
        MinWidth = std::min(MinWidth, Width);
        MaxWidth = std::max(MaxWidth, Width);
        MinBits = std::min(MinBits, BitCount);
        MaxBits = std::max(MaxBits, BitCount);
    }
    // Images 16, 32 and 48 wide at 4 to 8 bits give "Sizes 16..48" and "Colors 16..256". A depth
    // without a colour table leaves its end of the colour range blank.
    Info.Details = std::string(kSizes) + " " + std::to_string(MinWidth) + ".." + std::to_string(MaxWidth);
    Info.Remarks = std::string(kColors) + " " + ColorsText(MinBits) + ".." + ColorsText(MaxBits);
}

void RegisterICOFormats()
{
    RegisterFileFormatReader(std::make_unique<tIcoFileFormatReader>());
}
