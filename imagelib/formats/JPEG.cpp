#include "JPEG.h"

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/LangStr.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Prompter.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/ProgressScope.h"
#include "imagelib/formats/ShortStream.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t declared first
#include <cstring>
#include <exception>
#include <memory>

#include <jerror.h>
#include <jpeglib.h>

// The code below speaks the libjpeg 6b API and hands the library blue-green-red rows directly.
static_assert(JPEG_LIB_VERSION == 62, "the JPEG format needs the libjpeg 6b API");
#ifndef JCS_EXTENSIONS
#error "the JPEG format needs libjpeg-turbo's extended colour spaces (JCS_EXT_BGR)"
#endif

namespace {

const char *const kDescription = "JPEG (JFIF compliant)";
constexpr std::size_t kIOBufferSize = 64 * 1024;

// A complete Huffman-coded scan spends at least one bit on every 8 x 8 block of its first component,
// so a file holds at most 512 pixels per byte; twice that leaves room for a file cut short by half.
// A large picture declaring more than this cannot be backed by its data, and is refused before the
// library allocates the picture and its coefficient buffers; a small one loads as far as it goes.
constexpr std::int64_t kMaxPixelsPerFileByte = 1024;

[[noreturn]] void Fail(const std::string &Text)
{
    throw EPGJPGFileFormatReaderWriter("JPG: " + Text);
}

// ---------------------------------------------------------------------------------------------------
// Error manager. libjpeg reports a fatal error by calling error_exit, which must not return. Unwinding a
// C++ exception through the library's C frames is undefined, so error_exit jumps back to the setjmp in
// RunGuarded with the message kept here; the caller destroys the library object and only then raises.

struct TJpegErrorManager
{
    jpeg_error_mgr Pub; // first, so the library's pointer to it is a pointer to the whole
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX] = {};
    std::exception_ptr Pending; // a stream failure met inside a library callback, raised as it was
};

TJpegErrorManager &ErrorManagerOf(j_common_ptr Info)
{
    return *reinterpret_cast<TJpegErrorManager *>(Info->err);
}

[[noreturn]] void JumpOut(j_common_ptr Info, const char *Text)
{
    TJpegErrorManager &E = ErrorManagerOf(Info);
    std::snprintf(E.Message, sizeof E.Message, "%s", Text);
    std::longjmp(E.Jump, 1);
}

[[noreturn]] void JPGErrorExit(j_common_ptr Info)
{
    char Text[JMSG_LENGTH_MAX];
    (*Info->err->format_message)(Info, Text);
    JumpOut(Info, Text);
}

void JPGMessageIgnore(j_common_ptr) {}

// Asks through the prompter. Kept apart so that no string outlives the call when the caller jumps out.
bool AskWarning(TPGWarningAction Action, j_common_ptr Info) noexcept
{
    char Text[JMSG_LENGTH_MAX];
    (*Info->err->format_message)(Info, Text);
    try {
        return PGWarningAccepted(Action, "JPG " + GetLangStr(28), Text);
    } catch (...) {
        return false;
    }
}

void JPGMessageOKBox(j_common_ptr Info)
{
    AskWarning(pgwaOKBox, Info);
}

void JPGMessageOKCancelBox(j_common_ptr Info)
{
    if (AskWarning(pgwaOKCancelBox, Info))
        return;
    char Text[JMSG_LENGTH_MAX];
    std::snprintf(Text, sizeof Text, "%s", GetLangStr(29).c_str());
    JumpOut(Info, Text);
}

void JPGMessageRaise(j_common_ptr Info)
{
    JPGErrorExit(Info);
}

using TOutputMessage = void (*)(j_common_ptr);

TOutputMessage OutputMessageFor(TPGWarningAction Action)
{
    switch (Action) {
    case pgwaIgnore:
        return JPGMessageIgnore;
    case pgwaOKBox:
        return JPGMessageOKBox;
    case pgwaOKCancelBox:
        return JPGMessageOKCancelBox;
    case pgwaRaise:
        break;
    }
    return JPGMessageRaise;
}

void InitErrorManager(TJpegErrorManager &E, TOutputMessage OutputMessage)
{
    jpeg_std_error(&E.Pub);
    E.Pub.error_exit = JPGErrorExit;
    E.Pub.output_message = OutputMessage;
}

// Runs Body with the error manager's jump point set; false when the library raised inside it. Body must
// keep no object with a destructor alive across library calls: a jump skips its frame.
template <class F> bool RunGuarded(TJpegErrorManager &E, F &&Body)
{
    if (setjmp(E.Jump) != 0)
        return false;
    Body();
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Source and destination managers over the library's streams. Stream failures are caught here and
// kept, then reported to libjpeg as a read or write error so that it unwinds cleanly.

struct TJpegSource
{
    jpeg_source_mgr Pub;
    TStream *Stream = nullptr;
    TJpegErrorManager *Error = nullptr;
    bool StartOfFile = true;
    JOCTET Buffer[kIOBufferSize];
};

std::size_t ReadNoThrow(TStream &Stream, void *Buffer, std::size_t Count,
                        std::exception_ptr &Pending) noexcept
{
    try {
        return Stream.Read(Buffer, Count);
    } catch (...) {
        Pending = std::current_exception();
        return 0;
    }
}

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr Info)
{
    auto *Src = reinterpret_cast<TJpegSource *>(Info->src);
    std::size_t Count = ReadNoThrow(*Src->Stream, Src->Buffer, kIOBufferSize, Src->Error->Pending);
    if (Src->Error->Pending)
        ERREXIT(Info, JERR_FILE_READ);
    if (Count == 0) {
        if (Src->StartOfFile)
            ERREXIT(Info, JERR_INPUT_EMPTY);
        // A file cut short: warn, then hand the library an end-of-image marker so that it completes the
        // picture with the rows it can make.
        WARNMS(Info, JWRN_JPEG_EOF);
        Src->Buffer[0] = 0xFF;
        Src->Buffer[1] = JPEG_EOI;
        Count = 2;
    }
    Src->Pub.next_input_byte = Src->Buffer;
    Src->Pub.bytes_in_buffer = Count;
    Src->StartOfFile = false;
    return TRUE;
}

void SkipInputData(j_decompress_ptr Info, long Count)
{
    auto *Src = reinterpret_cast<TJpegSource *>(Info->src);
    if (Count <= 0)
        return;
    while (std::size_t(Count) > Src->Pub.bytes_in_buffer) {
        Count -= long(Src->Pub.bytes_in_buffer);
        FillInputBuffer(Info);
    }
    Src->Pub.next_input_byte += Count;
    Src->Pub.bytes_in_buffer -= std::size_t(Count);
}

void TermSource(j_decompress_ptr) {}

void AttachSource(j_decompress_ptr Info, TJpegSource &Src, TStream &Stream, TJpegErrorManager &E)
{
    Src.Stream = &Stream;
    Src.Error = &E;
    Src.Pub.init_source = InitSource;
    Src.Pub.fill_input_buffer = FillInputBuffer;
    Src.Pub.skip_input_data = SkipInputData;
    Src.Pub.resync_to_restart = jpeg_resync_to_restart;
    Src.Pub.term_source = TermSource;
    Src.Pub.next_input_byte = nullptr;
    Src.Pub.bytes_in_buffer = 0;
    Info->src = &Src.Pub;
}

struct TJpegDestination
{
    jpeg_destination_mgr Pub;
    TStream *Stream = nullptr;
    TJpegErrorManager *Error = nullptr;
    JOCTET Buffer[kIOBufferSize];
};

bool WriteNoThrow(TStream &Stream, const void *Buffer, std::size_t Count,
                  std::exception_ptr &Pending) noexcept
{
    try {
        return Stream.Write(Buffer, Count) == Count;
    } catch (...) {
        Pending = std::current_exception();
        return false;
    }
}

void InitDestination(j_compress_ptr Info)
{
    auto *Dest = reinterpret_cast<TJpegDestination *>(Info->dest);
    Dest->Pub.next_output_byte = Dest->Buffer;
    Dest->Pub.free_in_buffer = kIOBufferSize;
}

boolean EmptyOutputBuffer(j_compress_ptr Info)
{
    auto *Dest = reinterpret_cast<TJpegDestination *>(Info->dest);
    if (!WriteNoThrow(*Dest->Stream, Dest->Buffer, kIOBufferSize, Dest->Error->Pending))
        ERREXIT(Info, JERR_FILE_WRITE);
    Dest->Pub.next_output_byte = Dest->Buffer;
    Dest->Pub.free_in_buffer = kIOBufferSize;
    return TRUE;
}

void TermDestination(j_compress_ptr Info)
{
    auto *Dest = reinterpret_cast<TJpegDestination *>(Info->dest);
    std::size_t Count = kIOBufferSize - Dest->Pub.free_in_buffer;
    if (Count > 0 && !WriteNoThrow(*Dest->Stream, Dest->Buffer, Count, Dest->Error->Pending))
        ERREXIT(Info, JERR_FILE_WRITE);
}

void AttachDestination(j_compress_ptr Info, TJpegDestination &Dest, TStream &Stream, TJpegErrorManager &E)
{
    Dest.Stream = &Stream;
    Dest.Error = &E;
    Dest.Pub.init_destination = InitDestination;
    Dest.Pub.empty_output_buffer = EmptyOutputBuffer;
    Dest.Pub.term_destination = TermDestination;
    Info->dest = &Dest.Pub;
}

// A file of several scans (progressive, or components stored apart) keeps every coefficient of the
// picture until its last scan: 64 two-byte coefficients per block of each component, in whole MCUs.
// Read after the header, before the library allocates them.
std::int64_t CoefficientMemoryOf(jpeg_decompress_struct &Info)
{
    if (!jpeg_has_multiple_scans(&Info))
        return 0;
    const auto RoundUp = [](std::int64_t Value, std::int64_t Step) {
        return (Value + Step - 1) / Step * Step;
    };
    std::int64_t Blocks = 0;
    for (int c = 0; c < Info.num_components; ++c) {
        const jpeg_component_info &C = Info.comp_info[c];
        Blocks += RoundUp(C.width_in_blocks, C.h_samp_factor) * RoundUp(C.height_in_blocks, C.v_samp_factor);
    }
    return Blocks * std::int64_t(sizeof(JBLOCK));
}

// ---------------------------------------------------------------------------------------------------
// One decompressor or compressor with its managers, owned by one call on one thread.

struct TJpegDecompressor
{
    jpeg_decompress_struct Info{};
    TJpegErrorManager Error;
    TJpegSource Source;
    bool Created = false;

    explicit TJpegDecompressor(TOutputMessage OutputMessage) { InitErrorManager(Error, OutputMessage); }
    ~TJpegDecompressor() { Destroy(); }
    TJpegDecompressor(const TJpegDecompressor &) = delete;
    TJpegDecompressor &operator=(const TJpegDecompressor &) = delete;
    void Destroy()
    {
        if (Created)
            jpeg_destroy_decompress(&Info);
        Created = false;
    }
};

struct TJpegCompressor
{
    jpeg_compress_struct Info{};
    TJpegErrorManager Error;
    TJpegDestination Destination;
    bool Created = false;

    explicit TJpegCompressor(TOutputMessage OutputMessage) { InitErrorManager(Error, OutputMessage); }
    ~TJpegCompressor() { Destroy(); }
    TJpegCompressor(const TJpegCompressor &) = delete;
    TJpegCompressor &operator=(const TJpegCompressor &) = delete;
    void Destroy()
    {
        if (Created)
            jpeg_destroy_compress(&Info);
        Created = false;
    }
};

// Destroys the library object, then raises what made it fail: a stream exception as it was, else the
// library's message.
template <class T> [[noreturn]] void RaiseAfterDestroy(std::unique_ptr<T> &Object)
{
    std::exception_ptr Pending = Object->Error.Pending;
    std::string Message = Object->Error.Message;
    Object.reset();
    if (Pending)
        std::rethrow_exception(Pending);
    Fail(Message);
}

void CreateDecompressor(TJpegDecompressor &D, TStream &Stream)
{
    D.Info.err = &D.Error.Pub;
    D.Created = true; // jpeg_destroy_decompress is safe on a half-made object
    jpeg_create_decompress(&D.Info);
    AttachSource(&D.Info, D.Source, Stream, D.Error);
}

// The settings of a read: always full size, no colour quantising.
void SetReadParameters(jpeg_decompress_struct &Info, J_DCT_METHOD Method)
{
    Info.scale_num = 1;
    Info.scale_denom = 1;
    Info.dct_method = Method;
    Info.quantize_colors = FALSE;
    Info.dither_mode = JDITHER_NONE;
    Info.two_pass_quantize = FALSE;
}

// The settings hold a byte; anything but the three methods falls back to the precise integer DCT.
J_DCT_METHOD DctMethodOf(std::uint8_t Setting)
{
    switch (Setting) {
    case 1:
        return JDCT_IFAST;
    case 2:
        return JDCT_FLOAT;
    default:
        return JDCT_ISLOW;
    }
}

void CheckVersion()
{
    if (JpegLibVersionTag().compare(0, 3, kJpegLibVersionPrefix) != 0)
        Fail("Invalid library version");
}

// Progress events do not change the picture, so a writer given a const picture may still fire them.
TPixelGraphic &EventsOf(const TPixelGraphic &Graphic)
{
    return const_cast<TPixelGraphic &>(Graphic);
}

bool IsGrayRamp(const TPixelGraphic &Graphic)
{
    if (Graphic.GetPaletteIdent() == pGray256)
        return true;
    if (Graphic.GetPaletteCount() != 256)
        return false;
    for (int i = 0; i < 256; ++i)
        if (Graphic.GetPaletteEntry(i) != RGB(i, i, i))
            return false;
    return true;
}

} // namespace

std::string JpegLibVersionTag()
{
    static const std::string Tag = [] {
        jpeg_error_mgr E;
        jpeg_std_error(&E);
        return "J" + std::string(E.jpeg_message_table[JMSG_VERSION]);
    }();
    return Tag;
}

// ---------------------------------------------------------------------------------------------------

TJPGFileFormatReader::TJPGFileFormatReader()
{
    Extension = "jpg";
    Description = kDescription;
    ClassName = "TJPGFileFormatReader";
    HasSignature = true;
}

TJPEGFileFormatReader::TJPEGFileFormatReader()
{
    Extension = "jpeg";
    ClassName = "TJPEGFileFormatReader";
}

TJIFFileFormatReader::TJIFFileFormatReader()
{
    Extension = "jif";
    ClassName = "TJIFFileFormatReader";
}

bool TJPGFileFormatReader::IsFormat(const TFileHeader &Header) const
{
    return Header[0] == 0xFF && Header[1] == 0xD8;
}

void TJPGFileFormatReader::ReadImage(TStream &Stream, TPixelGraphic &Graphic, int ImageIndex) const
{
    if (ImageIndex != 0)
        Fail(FormatLangStr(7, "Index"));
    CheckVersion();
    Graphic.SetGamma(ScreenGamma); // a JPEG carries no gamma
    const std::int64_t Available = Stream.Remaining();

    auto D = std::make_unique<TJpegDecompressor>(OutputMessageFor(Graphic.GetReadWarningAction()));
    jpeg_decompress_struct &Info = D->Info;
    const J_DCT_METHOD Method = Graphic.GetPreviewLoad() ? JDCT_IFAST : DctMethodOf(JPEGReadDCTMethod);
    std::int64_t CoefficientMemory = 0;
    if (!RunGuarded(D->Error, [&] {
            CreateDecompressor(*D, Stream);
            jpeg_read_header(&Info, TRUE);
            SetReadParameters(Info, Method);
            CoefficientMemory = CoefficientMemoryOf(Info);
        }))
        RaiseAfterDestroy(D);

    // CMYK and YCCK files (and components the library cannot name) have no picture layout here.
    TPGBitCount Depth;
    int Components;
    if (Info.out_color_space == JCS_GRAYSCALE) {
        Depth = pgbc8;
        Components = 1;
    } else if (Info.out_color_space == JCS_RGB) {
        Info.out_color_space = JCS_EXT_BGR;
        Depth = pgbc24;
        Components = 3;
    } else {
        D.reset();
        Fail(GetLangStr(30));
    }
    // Huffman-coded data cannot back more pixels than this; arithmetic-coded data has no such floor (a
    // flat picture takes a few bytes), so those files are held to the picture's memory bound alone.
    // The coefficients a file of several scans keeps count with the pixels.
    if (RefusedAsTooShort(PixelMemoryOf(Info.image_width, Info.image_height, Depth) + CoefficientMemory,
                          !Info.arith_code && std::int64_t(Info.image_width) * Info.image_height >
                                                  kMaxPixelsPerFileByte * Available)) {
        D.reset();
        Fail(GetLangStr(32));
    }
    // The coefficient buffers of a progressive file belong to the same bound.
    Info.mem->max_memory_to_use = long(kMaxImageBytes);

    if (!RunGuarded(D->Error, [&] { jpeg_start_decompress(&Info); }))
        RaiseAfterDestroy(D);
    if (Info.output_components != Components) {
        D.reset();
        Fail(GetLangStr(30));
    }

    if (Depth == pgbc8)
        Graphic.SetPaletteIdent(pGray256);
    Graphic.SetSize(int(Info.output_width), int(Info.output_height), Depth);
    TProgressScope Progress(Graphic);
    if (!RunGuarded(D->Error, [&] {
            while (Info.output_scanline < Info.output_height) {
                JSAMPROW Row = Graphic.GetScanLine(int(Info.output_scanline));
                jpeg_read_scanlines(&Info, &Row, 1);
                if (Graphic.Progress(int(Info.output_scanline), int(Info.output_height)))
                    break;
            }
            // After an abort the library finds rows missing and raises; the rows read stay.
            jpeg_finish_decompress(&Info);
        }))
        RaiseAfterDestroy(D);
}

void TJPGFileFormatReader::GetInfo(TStream &Stream, int ImageIndex, TGraphicInfo &Info) const
{
    TFileFormatReader::GetInfo(Stream, ImageIndex, Info);
    if (ImageIndex != 0)
        Fail(FormatLangStr(20, "Index"));

    // Any warning while reading the header raises: a file information query never asks the user.
    auto D = std::make_unique<TJpegDecompressor>(JPGMessageRaise);
    jpeg_decompress_struct &J = D->Info;
    if (!RunGuarded(D->Error, [&] {
            CreateDecompressor(*D, Stream);
            jpeg_read_header(&J, TRUE);
            SetReadParameters(J, JDCT_IFAST);
        }))
        RaiseAfterDestroy(D);

    Info.Width = int(J.image_width);
    Info.Height = int(J.image_height);
    switch (J.jpeg_color_space) {
    case JCS_UNKNOWN:
        Info.Details = "unknown";
        break;
    case JCS_GRAYSCALE:
        Info.Details = "GrayScale";
        break;
    case JCS_RGB:
        Info.Details = "RGB";
        break;
    case JCS_YCbCr:
        Info.Details = "YCbCr";
        break;
    case JCS_CMYK:
        Info.Details = "CMYK";
        break;
    case JCS_YCCK:
        Info.Details = "YCbCrK";
        break;
    default:
        Info.Details.clear();
        break;
    }
    if (J.progressive_mode)
        Info.Details += ", Progressive";
    if (J.saw_Adobe_marker)
        Info.Details = "Adobe, " + Info.Details;
    if (J.saw_JFIF_marker)
        Info.Details = "JFIF, " + Info.Details;
    switch (J.num_components) {
    case 1:
        Info.ColorText = "256";
        break;
    case 2:
        Info.ColorText = "64K";
        break;
    case 3:
        Info.ColorText = "16.7M";
        break;
    case 4:
        Info.ColorText = "4294.9M";
        break;
    default:
        Info.ColorText = "?";
        break;
    }
    Info.BitCount = 8 * J.num_components;
}

// ---------------------------------------------------------------------------------------------------

TJPGFileFormatWriter::TJPGFileFormatWriter()
{
    Extension = "jpg";
    Description = kDescription;
    ClassName = "TJPGFileFormatWriter";
    CanWriteResolutions = ColorResBit(pgcr256Grays) | ColorResBit(pgcr16M);
}

TJPEGFileFormatWriter::TJPEGFileFormatWriter()
{
    Extension = "jpeg";
    ClassName = "TJPEGFileFormatWriter";
    ShowInDialog = false;
}

TJIFFileFormatWriter::TJIFFileFormatWriter()
{
    Extension = "jif";
    ClassName = "TJIFFileFormatWriter";
    ShowInDialog = false;
}

void TJPGFileFormatWriter::WriteImage(TStream &Stream, const TPixelGraphic &Graphic)
{
    CheckVersion();
    // The palette is judged by its entries, as recognising it would, without changing the picture.
    const bool Gray = Graphic.GetBitCount() == pgbc8 && IsGrayRamp(Graphic);
    if (Graphic.GetBitCount() != pgbc24 && !Gray)
        Fail(FormatLangStr(20, "BitCount"));

    auto C = std::make_unique<TJpegCompressor>(OutputMessageFor(Graphic.GetReadWarningAction()));
    jpeg_compress_struct &Info = C->Info;
    if (!RunGuarded(C->Error, [&] {
            Info.err = &C->Error.Pub;
            C->Created = true;
            jpeg_create_compress(&Info);
            AttachDestination(&Info, C->Destination, Stream, C->Error);
            Info.image_width = JDIMENSION(Graphic.GetWidth());
            Info.image_height = JDIMENSION(Graphic.GetHeight());
            Info.input_components = Gray ? 1 : 3;
            Info.in_color_space = Gray ? JCS_GRAYSCALE : JCS_EXT_BGR;
            jpeg_set_defaults(&Info);
            if (JPEGProgressive)
                jpeg_simple_progression(&Info);
            jpeg_set_quality(&Info, JPEGQuality, TRUE);
            Info.dct_method = DctMethodOf(JPEGWriteDCTMethod); // after the defaults, which reset it
            jpeg_start_compress(&Info, TRUE);
        }))
        RaiseAfterDestroy(C);

    TPixelGraphic &Events = EventsOf(Graphic);
    TProgressScope Progress(Events);
    if (!RunGuarded(C->Error, [&] {
            while (Info.next_scanline < Info.image_height) {
                // The library only reads the rows it is given.
                JSAMPROW Row = const_cast<JSAMPROW>(Graphic.GetScanLine(int(Info.next_scanline)));
                jpeg_write_scanlines(&Info, &Row, 1);
                // A save always writes the whole picture, so Abort is not looked at.
                Events.Progress(int(Info.next_scanline), int(Info.image_height));
            }
            jpeg_finish_compress(&Info);
        }))
        RaiseAfterDestroy(C);
}

void RegisterJPEGFormats()
{
    RegisterFileFormatReader(std::make_unique<TJPGFileFormatReader>());
    RegisterFileFormatReader(std::make_unique<TJPEGFileFormatReader>());
    RegisterFileFormatReader(std::make_unique<TJIFFileFormatReader>());
    RegisterFileFormatWriter(std::make_unique<TJPGFileFormatWriter>());
    RegisterFileFormatWriter(std::make_unique<TJPEGFileFormatWriter>());
    RegisterFileFormatWriter(std::make_unique<TJIFFileFormatWriter>());
}
