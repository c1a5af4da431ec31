#include "PNG.h"

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/LangStr.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Prompter.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/ProgressScope.h"
#include "imagelib/formats/ShortStream.h"
#include "imagelib/formats/WrittenPalette.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include <png.h>
#include <zlib.h>

// The calls below are those of libpng 1.6; PNG_LIBPNG_VER_STRING, handed to libpng when a structure is
// made, lets the library refuse a build it is not compatible with.
static_assert(PNG_LIBPNG_VER_MAJOR == 1 && PNG_LIBPNG_VER_MINOR == 6, "the PNG format needs libpng 1.6");
static_assert(ZLIB_VER_MAJOR == 1, "the PNG format needs zlib 1.x");

namespace {

const char *const kDescription = "Portable Network Graphics";

// libpng's own default: wider or taller pictures are refused before any row buffer is allocated.
constexpr png_uint_32 kMaxSide = 1000000;
// Ancillary chunks: how many are kept, and how large one may grow when decompressed (iCCP, zTXt).
constexpr png_uint_32 kMaxCachedChunks = 1000;
constexpr png_alloc_size_t kMaxChunkBytes = 8000000;
// Ancillary chunks the reader has no use for. libpng would read each into a buffer of the size the chunk
// declares (or inflate it), whatever the data behind it, so they are skipped unread. Gamma is taken from
// gAMA alone; sRGB and iCCP would otherwise stand in for it.
constexpr png_byte kSkippedChunks[] = "tEXt\0zTXt\0iTXt\0iCCP\0sRGB\0sPLT\0eXIf\0sCAL\0pCAL";
constexpr int kSkippedChunkCount = 9;
// Deflate cannot expand data more than about 1032 times, so image data smaller than its pixels divided
// by this cannot hold the picture; such a header is refused before the picture is allocated.
constexpr std::int64_t kMaxInflateRatio = 1040;

[[noreturn]] void Fail(const std::string &Text)
{
    throw EPGPNGFileFormatReaderWriter("PNG: " + Text);
}

// ---------------------------------------------------------------------------------------------------
// One libpng call's context, its error pointer and its I/O pointer. libpng reports an error by calling
// the error callback, which must not return; a C++ exception must not cross the library's C frames,
// so the callbacks keep the message here and jump back to the setjmp in RunGuarded, and the caller
// destroys the structures before it raises.

struct TPngCall
{
    TStream *Stream = nullptr;
    char Message[256] = {};
    std::exception_ptr Pending; // a stream failure met inside a callback, raised as it was
    bool StreamEnded = false;   // the stream held fewer bytes than libpng asked for
};

TPngCall &CallOf(png_structp Png)
{
    return *static_cast<TPngCall *>(png_get_error_ptr(Png));
}

[[noreturn]] void JumpOut(png_structp Png, const char *Text)
{
    std::snprintf(CallOf(Png).Message, sizeof CallOf(Png).Message, "%s", Text);
    png_longjmp(Png, 1);
}

[[noreturn]] void PNGError(png_structp Png, png_const_charp Message)
{
    JumpOut(Png, Message);
}

void PNGWarningIgnore(png_structp, png_const_charp) {}

bool AskWarning(TPGWarningAction Action, png_const_charp Message) noexcept
{
    try {
        return PGWarningAccepted(Action, "PNG " + GetLangStr(28), Message);
    } catch (...) {
        return false;
    }
}

void PNGWarningOKBox(png_structp, png_const_charp Message)
{
    AskWarning(pgwaOKBox, Message);
}

void PNGWarningOKCancelBox(png_structp Png, png_const_charp Message)
{
    if (AskWarning(pgwaOKCancelBox, Message))
        return;
    char Text[256];
    std::snprintf(Text, sizeof Text, "%s", GetLangStr(29).c_str());
    JumpOut(Png, Text);
}

void PNGWarningRaise(png_structp Png, png_const_charp Message)
{
    JumpOut(Png, Message);
}

png_error_ptr WarningFor(TPGWarningAction Action)
{
    switch (Action) {
    case pgwaIgnore:
        return PNGWarningIgnore;
    case pgwaOKBox:
        return PNGWarningOKBox;
    case pgwaOKCancelBox:
        return PNGWarningOKCancelBox;
    case pgwaRaise:
        break;
    }
    return PNGWarningRaise;
}

void PNGReadData(png_structp Png, png_bytep Data, std::size_t Length)
{
    TPngCall &Call = *static_cast<TPngCall *>(png_get_io_ptr(Png));
    std::size_t Count = 0;
    try {
        Count = Call.Stream->Read(Data, Length);
    } catch (...) {
        Call.Pending = std::current_exception();
    }
    if (Count != Length) {
        Call.StreamEnded = !Call.Pending;
        png_error(Png, "Read Error");
    }
}

void PNGWriteData(png_structp Png, png_bytep Data, std::size_t Length)
{
    TPngCall &Call = *static_cast<TPngCall *>(png_get_io_ptr(Png));
    std::size_t Count = 0;
    try {
        Count = Call.Stream->Write(Data, Length);
    } catch (...) {
        Call.Pending = std::current_exception();
    }
    if (Count != Length)
        png_error(Png, "Write Error");
}

void PNGFlush(png_structp) {}

// Runs Body with libpng's jump point set; false when the library raised inside it. Body must keep no
// object with a destructor alive across library calls: a jump skips its frame.
template <class F> bool RunGuarded(png_structp Png, F &&Body)
{
    if (setjmp(png_jmpbuf(Png)) != 0)
        return false;
    Body();
    return true;
}

struct TPngReader
{
    TPngCall Call;
    png_structp Png = nullptr;
    png_infop Info = nullptr;

    TPngReader(TStream &Stream, png_error_ptr Warning)
    {
        Call.Stream = &Stream;
        Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &Call, PNGError, Warning);
        if (Png == nullptr)
            Fail(FormatLangStr(31, "png_create_read_struct"));
        Info = png_create_info_struct(Png);
        if (Info == nullptr) {
            png_destroy_read_struct(&Png, nullptr, nullptr);
            Fail(FormatLangStr(31, "png_create_info_struct"));
        }
        png_set_read_fn(Png, &Call, PNGReadData);
        png_set_user_limits(Png, kMaxSide, kMaxSide);
        png_set_chunk_cache_max(Png, kMaxCachedChunks);
        png_set_chunk_malloc_max(Png, kMaxChunkBytes);
        png_set_keep_unknown_chunks(Png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, kSkippedChunkCount);
    }
    ~TPngReader() { png_destroy_read_struct(&Png, &Info, nullptr); }
    TPngReader(const TPngReader &) = delete;
    TPngReader &operator=(const TPngReader &) = delete;
};

struct TPngWriter
{
    TPngCall Call;
    png_structp Png = nullptr;
    png_infop Info = nullptr;

    TPngWriter(TStream &Stream, png_error_ptr Warning)
    {
        Call.Stream = &Stream;
        Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &Call, PNGError, Warning);
        if (Png == nullptr)
            Fail(FormatLangStr(31, "png_create_write_struct"));
        Info = png_create_info_struct(Png);
        if (Info == nullptr) {
            png_destroy_write_struct(&Png, nullptr);
            Fail(FormatLangStr(31, "png_create_info_struct"));
        }
        png_set_write_fn(Png, &Call, PNGWriteData, PNGFlush);
    }
    ~TPngWriter() { png_destroy_write_struct(&Png, &Info); }
    TPngWriter(const TPngWriter &) = delete;
    TPngWriter &operator=(const TPngWriter &) = delete;
};

// Destroys the structures, then raises what made libpng fail: a stream exception as it was, else the
// library's message.
template <class T> [[noreturn]] void RaiseAfterDestroy(std::unique_ptr<T> &Object)
{
    std::exception_ptr Pending = Object->Call.Pending;
    std::string Message = Object->Call.Message;
    Object.reset();
    if (Pending)
        std::rethrow_exception(Pending);
    Fail(Message);
}

// libpng failed while it read the image data. A stream that ended there is a file cut short: the
// rows read so far stay when the read warning action allows. Anything else raises as it is.
void KeepShortFileOrRaise(std::unique_ptr<TPngReader> &R, const TPixelGraphic &Graphic)
{
    if (!R->Call.StreamEnded)
        RaiseAfterDestroy(R);
    if (!KeepShortPicture(Graphic, "PNG " + GetLangStr(28), "PNG: ")) {
        R.reset();
        Fail(GetLangStr(32));
    }
}

void CheckVersions()
{
    if (PngLibVersionTag().rfind(kPngLibVersionPrefix, 0) != 0 ||
        ZLibVersionTag().rfind(kZLibVersionPrefix, 0) != 0)
        Fail("Invalid library version");
}

// Progress events do not change the picture, so a writer given a const picture may still fire them.
TPixelGraphic &EventsOf(const TPixelGraphic &Graphic)
{
    return const_cast<TPixelGraphic &>(Graphic);
}

// What the header asks of the picture.
struct TPngHeader
{
    png_uint_32 Width = 0, Height = 0;
    int BitDepth = 0, ColorType = 0, Interlace = 0, Channels = 0;
    std::size_t RowBytes = 0; // of the file's own rows, before any transformation
};

// A component of the given bit depth scaled to 0..255, and back.
int To8Bit(int Value, int BitDepth)
{
    const int Max = (1 << BitDepth) - 1;
    return (Value * 255 + Max / 2) / Max;
}
png_uint_16 FromBits8(int Value, int BitDepth)
{
    const int Max = (1 << BitDepth) - 1;
    return png_uint_16((Value * Max + 127) / 255);
}

// The background as libpng wants it for a file that is not expanded: in the file's own sample range for
// grey files of 1 to 8 bits and 8-bit colour, and in the 8-bit range for 16-bit files, whose samples
// are stripped to 8 bits before they are composed.
png_color_16 BackgroundForLibpng(TColor Color, int BitDepth)
{
    const int Depth = BitDepth == 16 ? 8 : BitDepth;
    const int R = GetRValue(Color), G = GetGValue(Color), B = GetBValue(Color);
    png_color_16 Bg{};
    Bg.red = FromBits8(R, Depth);
    Bg.green = FromBits8(G, Depth);
    Bg.blue = FromBits8(B, Depth);
    Bg.gray = FromBits8((R + G + B) / 3, Depth);
    return Bg;
}

TColor ColorOfBackgroundChunk(const png_color_16 &Bg, const TPngHeader &H)
{
    if (H.ColorType == PNG_COLOR_TYPE_PALETTE) // libpng filled in the entry's colour
        return RGB(Bg.red, Bg.green, Bg.blue);
    if ((H.ColorType & PNG_COLOR_MASK_COLOR) == 0) {
        const int Gray = To8Bit(Bg.gray, H.BitDepth);
        return RGB(Gray, Gray, Gray);
    }
    return RGB(To8Bit(Bg.red, H.BitDepth), To8Bit(Bg.green, H.BitDepth), To8Bit(Bg.blue, H.BitDepth));
}

// Rows of 2-bit samples become 4-bit indices in place; right to left, so that no 2-bit pixel is
// overwritten before it is read.
void Widen2To4Bit(TPixelGraphic &Graphic)
{
    const int Width = Graphic.GetWidth();
    for (int y = 0; y < Graphic.GetHeight(); ++y) {
        std::uint8_t *Row = Graphic.GetScanLine(y);
        for (int x = Width - 1; x >= 0; --x) {
            const int Value = (Row[x / 4] >> (6 - 2 * (x % 4))) & 3;
            std::uint8_t &Byte = Row[x / 2];
            Byte = (x % 2 == 0) ? std::uint8_t((Byte & 0x0F) | (Value << 4))
                                : std::uint8_t((Byte & 0xF0) | Value);
        }
    }
}

} // namespace

std::string PngLibVersionTag()
{
    return "P" + std::string(png_get_libpng_ver(nullptr));
}

std::string ZLibVersionTag()
{
    return "Z" + std::string(zlibVersion());
}

// ---------------------------------------------------------------------------------------------------

TPNGFileFormatReader::TPNGFileFormatReader()
{
    Extension = "png";
    Description = kDescription;
    ClassName = "TPNGFileFormatReader";
    HasSignature = true;
}

bool TPNGFileFormatReader::IsFormat(const TFileHeader &Header) const
{
    static constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    for (int i = 0; i < 8; ++i)
        if (Header[i] != kSignature[i])
            return false;
    return true;
}

void TPNGFileFormatReader::ReadImage(TStream &Stream, TPixelGraphic &Graphic, int ImageIndex) const
{
    if (ImageIndex != 0)
        Fail(FormatLangStr(7, "Index"));
    CheckVersions();
    Graphic.SetGamma(ScreenGamma);
    const std::int64_t Available = Stream.Remaining();

    auto R = std::make_unique<TPngReader>(Stream, WarningFor(Graphic.GetReadWarningAction()));
    png_structp Png = R->Png;
    png_infop Info = R->Info;
    TPngHeader H;
    png_colorp Palette = nullptr;
    int PaletteCount = 0;
    bool Transparent = false;
    png_color_16p BackgroundChunk = nullptr;
    double FileGamma = 0;
    if (!RunGuarded(Png, [&] {
            png_read_info(Png, Info);
            png_get_IHDR(Png, Info, &H.Width, &H.Height, &H.BitDepth, &H.ColorType, &H.Interlace, nullptr,
                         nullptr);
            H.Channels = png_get_channels(Png, Info);
            H.RowBytes = png_get_rowbytes(Png, Info);
            if (H.ColorType == PNG_COLOR_TYPE_PALETTE)
                png_get_PLTE(Png, Info, &Palette, &PaletteCount);
            Transparent =
                png_get_valid(Png, Info, PNG_INFO_tRNS) != 0 || (H.ColorType & PNG_COLOR_MASK_ALPHA) != 0;
            if (png_get_bKGD(Png, Info, &BackgroundChunk) == 0)
                BackgroundChunk = nullptr;
            if (png_get_gAMA(Png, Info, &FileGamma) == 0)
                FileGamma = 0;
        }))
        RaiseAfterDestroy(R);

    // Depth and palette, from the file's own header and PLTE (not composed over any background).
    TPGBitCount Depth = pgbc8;
    const bool Widen = H.Channels <= 2 && H.BitDepth == 2;
    if (H.Channels > 2)
        Depth = pgbc24;
    else if (H.BitDepth == 1)
        Depth = pgbc1;
    else if (H.BitDepth <= 4)
        Depth = pgbc4;
    if (RefusedAsTooShort(PixelMemoryOf(H.Width, H.Height, Depth),
                          std::int64_t(H.RowBytes) * H.Height > kMaxInflateRatio * Available)) {
        R.reset();
        Fail(GetLangStr(32));
    }
    if (H.ColorType == PNG_COLOR_TYPE_GRAY || H.ColorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        switch (H.BitDepth) {
        case 1:
            Graphic.SetPaletteIdent(pBlackWhite);
            break;
        case 2:
            Graphic.SetPaletteIdent(pGray4);
            break;
        case 4:
            Graphic.SetPaletteIdent(pGray16);
            break;
        default:
            Graphic.SetPaletteIdent(pGray256);
            break;
        }
    } else if (H.ColorType == PNG_COLOR_TYPE_PALETTE) {
        Graphic.SetPaletteCount(PaletteCount);
        for (int i = 0; i < PaletteCount; ++i)
            Graphic.SetPaletteEntry(i, RGB(Palette[i].red, Palette[i].green, Palette[i].blue));
    }

    // Transparency is composed over a background; the result has no alpha channel. Paletted rows stay
    // indices into the file's own palette: composing would change only libpng's copy of the palette, so
    // it is not asked for.
    const bool UseFileBackground = Transparent && PNGReadFileBackground && BackgroundChunk != nullptr;
    png_color_16 Background{};
    TColor FileBackgroundColor = 0;
    if (UseFileBackground) {
        FileBackgroundColor = ColorOfBackgroundChunk(*BackgroundChunk, H);
        Background = H.BitDepth == 16 ? BackgroundForLibpng(FileBackgroundColor, 16) : *BackgroundChunk;
    } else if (Transparent) {
        Background = BackgroundForLibpng(Graphic.GetBackgroundColor(), H.BitDepth);
    }
    const bool Compose = Transparent && H.ColorType != PNG_COLOR_TYPE_PALETTE;

    // Gamma as the file records it; a zero, negative or non-finite gAMA is no gamma at all.
    Graphic.SetGamma(ScreenGamma);
    if (std::isfinite(FileGamma) && FileGamma > 0 && std::isfinite(1.0 / FileGamma))
        Graphic.SetGamma(1.0 / FileGamma);

    int Passes = 1;
    std::size_t OutRowBytes = 0;
    if (!RunGuarded(Png, [&] {
            if (Compose)
                png_set_background(
                    Png, &Background,
                    UseFileBackground ? PNG_BACKGROUND_GAMMA_FILE : PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
            if (H.BitDepth == 16)
                png_set_strip_16(Png);
            if (H.ColorType == PNG_COLOR_TYPE_RGB || H.ColorType == PNG_COLOR_TYPE_RGB_ALPHA)
                png_set_bgr(Png);
            Passes = png_set_interlace_handling(Png);
            png_read_update_info(Png, Info);
            OutRowBytes = png_get_rowbytes(Png, Info);
        }))
        RaiseAfterDestroy(R);

    // Interlaced passes each fill in their own pixels, so a load stopped between passes keeps 0 in
    // the pixels still to come. Zeroed here, not by SetSizeCleared: a picture read again at its own
    // size would be cleared to its background instead.
    Graphic.SetSize(int(H.Width), int(H.Height), Depth);
    if (Passes > 1)
        ZeroRows(Graphic, 0, int(H.Height));
    // libpng writes whole rows into the picture; they must fit its rows.
    if (OutRowBytes > std::size_t(Graphic.GetRowSize())) {
        R.reset();
        Fail(GetLangStr(33));
    }
    if (UseFileBackground)
        Graphic.SetBackgroundColor(FileBackgroundColor);

    bool Aborted = false;
    const int Height = Graphic.GetHeight();
    // Rows of the first pass from here on are not read yet; they are zeroed once the reading ends.
    // Volatile: libpng jumps out of the loop that counts it.
    volatile int NextRow = 0;
    TProgressScope Progress(Graphic);
    if (Height > 0 && Graphic.GetWidth() > 0) {
        // The same picture rows are handed in on every pass, so libpng combines the passes in place.
        if (!RunGuarded(Png, [&] {
                for (int Pass = 0; Pass < Passes && !Aborted; ++Pass)
                    for (int y = 0; y < Height; ++y) {
                        // libpng keeps the bits past a row's last pixel as it finds them, and 2-bit
                        // rows widened below reach further: that tail starts at 0.
                        if (Passes == 1)
                            std::memset(Graphic.GetScanLine(y) + OutRowBytes - 1, 0,
                                        std::size_t(Graphic.GetRowSize()) - OutRowBytes + 1);
                        png_read_row(Png, Graphic.GetScanLine(y), nullptr);
                        if (y >= NextRow)
                            NextRow = y + 1;
                        if (Graphic.Progress(Pass * Height + y, Passes * Height)) {
                            Aborted = true;
                            break;
                        }
                    }
            })) {
            KeepShortFileOrRaise(R, Graphic);
            Aborted = true;
        }
    }
    ZeroRows(Graphic, NextRow, Height);
    if (Widen)
        Widen2To4Bit(Graphic);
    if (Aborted)
        return; // the rows read so far stay; an abort is no error
    if (!RunGuarded(Png, [&] { png_read_end(Png, nullptr); }))
        KeepShortFileOrRaise(R, Graphic);
}

void TPNGFileFormatReader::GetInfo(TStream &Stream, int ImageIndex, TGraphicInfo &Info) const
{
    TFileFormatReader::GetInfo(Stream, ImageIndex, Info);
    if (ImageIndex != 0)
        Fail(FormatLangStr(20, "Index"));

    // Any warning while reading the header raises: a file information query never asks the user.
    auto R = std::make_unique<TPngReader>(Stream, PNGWarningRaise);
    png_structp Png = R->Png;
    png_infop PInfo = R->Info;
    TPngHeader H;
    png_uint_32 Valid = 0;
    if (!RunGuarded(Png, [&] {
            png_read_info(Png, PInfo);
            png_get_IHDR(Png, PInfo, &H.Width, &H.Height, &H.BitDepth, &H.ColorType, &H.Interlace, nullptr,
                         nullptr);
            H.Channels = png_get_channels(Png, PInfo);
            Valid = png_get_valid(Png, PInfo, ~png_uint_32(0));
        }))
        RaiseAfterDestroy(R);

    Info.Details = "GrayScale";
    if (H.ColorType & PNG_COLOR_MASK_PALETTE)
        Info.Details = "palette";
    else if (H.ColorType & PNG_COLOR_MASK_COLOR)
        Info.Details = "RGB";
    if (H.ColorType & PNG_COLOR_MASK_ALPHA)
        Info.Details += ", alpha";
    if (H.Interlace == PNG_INTERLACE_ADAM7)
        Info.Details += ", interlaced";

    static constexpr struct
    {
        png_uint_32 Flag;
        const char *Name;
    } kChunks[] = {{PNG_INFO_gAMA, "gama"}, {PNG_INFO_sBIT, "sbit"}, {PNG_INFO_cHRM, "chrm"},
                   {PNG_INFO_PLTE, "plte"}, {PNG_INFO_tRNS, "trns"}, {PNG_INFO_bKGD, "bkgd"},
                   {PNG_INFO_hIST, "hist"}, {PNG_INFO_pHYs, "phys"}, {PNG_INFO_oFFs, "offs"},
                   {PNG_INFO_tIME, "time"}};
    std::string Chunks;
    for (const auto &C : kChunks)
        if ((Valid & C.Flag) != 0)
            Chunks += (Chunks.empty() ? "" : ", ") + std::string(C.Name);
    if (!Chunks.empty())
        Info.Remarks = "(" + Chunks + ")";

    Info.Width = int(H.Width);
    Info.Height = int(H.Height);
    const int Bits = H.BitDepth * H.Channels;
    switch (Bits) {
    case 1:
        Info.ColorText = "2";
        break;
    case 2:
        Info.ColorText = "4";
        break;
    case 4:
        Info.ColorText = "16";
        break;
    case 8:
        Info.ColorText = "256";
        break;
    case 16:
        Info.ColorText = "64K?";
        break;
    case 24:
        Info.ColorText = "16.7M";
        break;
    case 32:
        Info.ColorText = "16.7M?";
        break;
    default:
        Info.ColorText = "?";
        break;
    }
    Info.BitCount = Bits;
}

// ---------------------------------------------------------------------------------------------------

TPNGFileFormatWriter::TPNGFileFormatWriter()
{
    Extension = "png";
    Description = kDescription;
    ClassName = "TPNGFileFormatWriter";
    CanWriteResolutions = kAllColorRes;
}

void TPNGFileFormatWriter::WriteImage(TStream &Stream, const TPixelGraphic &Graphic)
{
    CheckVersions();
    auto W = std::make_unique<TPngWriter>(Stream, WarningFor(Graphic.GetReadWarningAction()));
    png_structp Png = W->Png;
    png_infop Info = W->Info;

    const int Width = Graphic.GetWidth(), Height = Graphic.GetHeight();
    int BitDepth = 8, ColorType = PNG_COLOR_TYPE_RGB;
    if (Graphic.GetBitCount() != pgbc24) {
        BitDepth = Graphic.GetBitsPerPixel();
        // The identity is taken as it is, without recognising the palette: only pGray256 is written grey.
        ColorType = Graphic.GetPaletteIdent() == pGray256 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE;
    }
    std::vector<png_color> Palette;
    // libpng refuses to write an index past PLTE, so PLTE covers every index the pixels use.
    if (ColorType == PNG_COLOR_TYPE_PALETTE)
        for (const TColor C : WrittenPalette(Graphic))
            Palette.push_back(
                png_color{png_byte(GetRValue(C)), png_byte(GetGValue(C)), png_byte(GetBValue(C))});
    // A gamma that is not finite and positive has no reciprocal to store.
    const double Gamma = Graphic.GetGamma();
    const bool WriteGamma = PNGWriteGamma && std::isfinite(Gamma) && Gamma > 0 && std::isfinite(1.0 / Gamma);

    if (!RunGuarded(Png, [&] {
            png_set_IHDR(Png, Info, png_uint_32(Width), png_uint_32(Height), BitDepth, ColorType,
                         PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            if (ColorType == PNG_COLOR_TYPE_PALETTE)
                png_set_PLTE(Png, Info, Palette.data(), int(Palette.size()));
            if (WriteGamma)
                png_set_gAMA(Png, Info, double(float(1.0 / Gamma)));
            png_write_info(Png, Info);
            png_set_bgr(Png);
        }))
        RaiseAfterDestroy(W);

    TPixelGraphic &Events = EventsOf(Graphic);
    TProgressScope Progress(Events);
    if (!RunGuarded(Png, [&] {
            for (int y = 0; y < Height; ++y) {
                // libpng only reads the rows it is given.
                png_write_row(Png, const_cast<png_bytep>(Graphic.GetScanLine(y)));
                // A save always writes the whole picture, so Abort is not looked at.
                Events.Progress(y, Height - 1);
            }
            png_write_end(Png, nullptr);
        }))
        RaiseAfterDestroy(W);
}

void RegisterPNGFormats()
{
    RegisterFileFormatReader(std::make_unique<TPNGFileFormatReader>());
    RegisterFileFormatWriter(std::make_unique<TPNGFileFormatWriter>());
}
