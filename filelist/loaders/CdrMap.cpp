#include "filelist/loaders/CdrMap.h"

#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/BMP.h"
#include "imagelib/formats/ByteOrder.h"

#include <algorithm>

namespace {

constexpr std::int64_t kPreviewOffset = 20;
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_RLE8 = 1;
constexpr std::uint32_t BI_RLE4 = 2;
constexpr std::uint32_t BI_BITFIELDS = 3;

[[noreturn]] void Refuse()
{
    throw EPixelGraphic("Invalid CDR preview");
}

// The bytes after the info header that the preview's header calls for: colour table, bit-field
// masks and pixels, in 64 bits with each row padded to four bytes as the DIB reader takes them.
std::int64_t PreviewDataBytes(const std::uint8_t *Info)
{
    const std::int64_t Width = std::int32_t(LE32(Info + 4));
    const std::int64_t Height = std::int32_t(LE32(Info + 8));
    const int BitCount = LE16(Info + 14);
    const std::uint32_t Compression = LE32(Info + 16);
    const std::uint32_t SizeImage = LE32(Info + 20);
    if (Width <= 0 || Height <= 0 || BitCount == 0 || BitCount > 32)
        Refuse();
    const std::int64_t Palette = BitCount <= 8 ? 4 * (std::int64_t(1) << BitCount) : 0;
    const std::int64_t RowBytes = (Width * BitCount + 31) / 32 * 4;
    // Either factor alone past the limit makes the preview too big; checked first, the product fits.
    const std::int64_t Pixels =
        std::max(RowBytes, Height) > kMaxCdrPreviewBytes ? kMaxCdrPreviewBytes + 1 : RowBytes * Height;
    switch (Compression) {
    case BI_RGB:
        return Palette + Pixels;
    case BI_BITFIELDS:
        return Palette + 12 + Pixels;
    case BI_RLE8:
    case BI_RLE4:
        // Run-length data has no size of its own but the one the header gives.
        if (SizeImage == 0)
            Refuse();
        return Palette + SizeImage;
    default:
        Refuse();
    }
}

} // namespace

void ReadCdrPreview(TStream &Stream, TPreviewBitmap &Bitmap)
{
    Bitmap.Clear();
    Stream.SetPosition(kPreviewOffset);
    // The stored file header says nothing the preview's own header does not; it is passed over.
    std::uint8_t Headers[kFileHeaderSize + kInfoHeaderSize];
    Stream.ReadBuffer(Headers, sizeof Headers);
    std::uint8_t *Info = Headers + kFileHeaderSize;
    const std::int64_t DataBytes = PreviewDataBytes(Info);
    if (DataBytes > kMaxCdrPreviewBytes)
        Refuse();
    // Only the 40 bytes of the header were kept, and its colour table is always full size.
    PutLE32(Info, kInfoHeaderSize);
    PutLE32(Info + 32, 0);
    PutLE32(Info + 36, 0);

    std::vector<std::uint8_t> Dib(Info, Info + kInfoHeaderSize);
    Dib.resize(kInfoHeaderSize + std::size_t(DataBytes));
    Dib.resize(kInfoHeaderSize + Stream.Read(Dib.data() + kInfoHeaderSize, std::size_t(DataBytes)));
    TMemoryStream DibStream(std::move(Dib));
    TPixelGraphic Graphic;
    ReadDIB(DibStream, Graphic, false);
    PixelGraphicToPreviewBitmap(Graphic, Bitmap);
}

void PixelGraphicToPreviewBitmap(const TPixelGraphic &Graphic, TPreviewBitmap &Bitmap)
{
    Bitmap.Clear();
    if (Graphic.GetEmpty())
        return;
    TPreviewBitmap Result;
    Result.Width = Graphic.GetWidth();
    Result.Height = Graphic.GetHeight();
    Result.BitCount = Graphic.GetBitsPerPixel();
    if (Result.BitCount <= 8) {
        Result.Palette.assign(std::size_t(1) << Result.BitCount, RGB(0, 0, 0));
        const int Count = std::min(Graphic.GetPaletteCount(), int(Result.Palette.size()));
        for (int I = 0; I < Count; ++I)
            Result.Palette[std::size_t(I)] = Graphic.GetPaletteEntry(I);
    }
    const std::size_t RowBytes = Result.RowBytes();
    Result.Pixels.resize(RowBytes * std::size_t(Result.Height));
    for (int Y = 0; Y < Result.Height; ++Y)
        std::copy_n(Graphic.GetScanLine(Y), RowBytes, Result.Row(Y));
    Bitmap = std::move(Result);
}

void TCdrMap::LoadFromStream(TStream &Stream)
{
    LoadOrLeaveEmpty([&] { ReadCdrPreview(Stream, FBitmap); });
}
