/*
 * Reads and writes Targa pictures. The reader decodes the 18-byte header first, then passes the
 * identification field and the colour map in file order, since the pixel data starts where they
 * end. Rows are then read straight into the picture or go through a row buffer that StoreRow
 * converts, and the header's descriptor decides which picture row and which direction each one
 * takes. Run-length state lives outside the row loop because a packet may span rows. The writer
 * produces uncompressed, bottom-up files with either a palette and one index byte per pixel or
 * 24-bit colour.
 */
#include "TGA.h"

#include "ByteOrder.h"
#include "ColorCountText.h"
#include "FormatReadBuffer.h"
#include "ProgressScope.h"

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/LangStr.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Stream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kHeaderSize = 18;
constexpr std::uint8_t kRunLengthBit = 8;      // in the image type
constexpr std::uint8_t kRightToLeftBit = 0x10; // in the image descriptor
constexpr std::uint8_t kTopDownBit = 0x20;
constexpr int kMaxPacket = 128;

// The fields stand in file order, but the struct must not be filled by one block read:
// FirstEntryIndex lies at odd byte 3 of the file, where a 16-bit member would normally be aligned
// to an even offset. ReadHeader therefore decodes each field by its byte position.
struct TTGAHeader
{
    std::uint8_t IdLength = 0;
    std::uint8_t ColorMapType = 0;
    std::uint8_t ImageType = 0;
    std::uint16_t FirstEntryIndex = 0;
    std::uint16_t ColorMapLength = 0;
    std::uint8_t ColorMapEntrySize = 0;
    std::uint16_t XOrigin = 0, YOrigin = 0;
    std::uint16_t Width = 0, Height = 0;
    std::uint8_t PixelDepth = 0;
    std::uint8_t ImageDescriptor = 0;

    bool RunLength() const { return (ImageType & kRunLengthBit) != 0; }
    bool RightToLeft() const { return (ImageDescriptor & kRightToLeftBit) != 0; }
    bool TopDown() const { return (ImageDescriptor & kTopDownBit) != 0; }
    int BytesPerPixel() const { return PixelDepth / 8; }
    // Rounds up, so a 15-bit entry takes 2 bytes just like a 16-bit one.
    int EntryBytes() const { return (ColorMapEntrySize + 7) / 8; }
};

[[noreturn]] void Fail(const std::string &Text)
{
    throw EPGTGAFileFormatReader("TGA: " + Text);
}

// Takes no arguments so that ReadImage can hand it to the read buffer as its end-of-data handler.
[[noreturn]] void FailEndOfFile()
{
    Fail(GetLangStr(32));
}

TTGAHeader ReadHeader(TStream &Stream)
{
    std::array<std::uint8_t, kHeaderSize> B{};
    if (Stream.Read(B.data(), B.size()) != B.size())
        FailEndOfFile();
    TTGAHeader H;
    H.IdLength = B[0];
    H.ColorMapType = B[1];
    H.ImageType = B[2];
    H.FirstEntryIndex = LE16(&B[3]);
    H.ColorMapLength = LE16(&B[5]);
    H.ColorMapEntrySize = B[7];
    H.XOrigin = LE16(&B[8]);
    H.YOrigin = LE16(&B[10]);
    H.Width = LE16(&B[12]);
    H.Height = LE16(&B[14]);
    H.PixelDepth = B[16];
    H.ImageDescriptor = B[17];
    return H;
}

// Unpacks five bits each of red, green and blue, red highest; the top bit is ignored. Each part is
// multiplied by 8, so the brightest value is 31 * 8 = 248, not 255: 0x7FFF becomes (248, 248,
// 248).
TColor Color16(std::uint16_t W)
{
    return RGB(((W >> 10) & 31) * 8, ((W >> 5) & 31) * 8, (W & 31) * 8);
}

// The colour map of an 8-bit picture. A pixel value v names map entry v - FirstEntryIndex, so the
// entries are placed from index FirstEntryIndex on; values below it have no entry and stay black.
std::vector<TColor> ReadColorMap(TFormatReadBuffer &In, const TTGAHeader &H)
{
    const int EntrySize = H.ColorMapEntrySize;
    if (H.ColorMapLength == 0)
        return {};
    // This check also keeps EntryBytes within the four bytes of E below.
    if (EntrySize != 15 && EntrySize != 16 && EntrySize != 24 && EntrySize != 32)
        Fail(GetLangStr(30));
    // An 8-bit pixel can name no entry above 255, so the map is cut there. With FirstEntryIndex 16
    // and ColorMapLength 16 the map gets 32 entries, of which 0 to 15 stay black.
    const int Count = std::min(256, int(H.FirstEntryIndex) + int(H.ColorMapLength));
    std::vector<TColor> Map(std::size_t(std::max(Count, 0)), RGB(0, 0, 0));
    std::array<std::uint8_t, 4> E{};
    for (int I = 0; I < H.ColorMapLength; ++I) {
        In.ReadBlock(E.data(), std::size_t(H.EntryBytes()));
        const int Index = H.FirstEntryIndex + I;
        // An entry beyond the cut is dropped only after its bytes were read; leaving the loop
        // early would make the rest of the map be taken for pixels.
        if (Index >= Count)
            continue;
        Map[std::size_t(Index)] = EntrySize <= 16 ? Color16(LE16(E.data())) : RGB(E[2], E[1], E[0]);
    }
    return Map;
}

void Skip(TFormatReadBuffer &In, std::int64_t Count)
{
    std::array<std::uint8_t, 256> Scratch{};
    while (Count > 0) {
        const std::size_t Part = std::size_t(std::min<std::int64_t>(Count, Scratch.size()));
        In.ReadBlock(Scratch.data(), Part);
        Count -= std::int64_t(Part);
    }
}

// The run-length packet being read. A packet may cross the end of a row; what is left of it
// carries into the next row instead of being written past the row buffer.
struct TPacketState
{
    // Pixels of the current packet not yet delivered; 0 means that the next byte in the file is a
    // packet head.
    int Left = 0;
    bool Repeat = false;
    // The repeated pixel is kept here because a packet continued in the next row does not store it
    // again.
    std::array<std::uint8_t, 4> Pixel{};
};

// Fills exactly Width pixels, taking up first what the previous row left in State. BytesPerPixel
// must be 1 to 4 to fit State.Pixel, which the depth check in ReadImage ensures.
void ReadRunLengthRow(TFormatReadBuffer &In, TPacketState &State, int BytesPerPixel, int Width,
                      std::uint8_t *Row)
{
    int X = 0;
    while (X < Width) {
        if (State.Left == 0) {
            const std::uint8_t Head = In.ReadByte();
            // The low seven bits hold the count less one, the high bit the kind: 0x83 repeats one
            // pixel four times, 0x03 is followed by four separate pixels.
            State.Left = (Head & 127) + 1;
            State.Repeat = (Head & 128) != 0;
            if (State.Repeat)
                In.ReadBlock(State.Pixel.data(), std::size_t(BytesPerPixel));
        }
        // With Width 10 and X at 8, a packet of 5 gives 2 pixels to this row and leaves 3 in State
        // for the next.
        const int N = std::min(State.Left, Width - X);
        std::uint8_t *Out = Row + std::size_t(X) * BytesPerPixel;
        if (State.Repeat) {
            for (int I = 0; I < N; ++I, Out += BytesPerPixel)
                std::memcpy(Out, State.Pixel.data(), std::size_t(BytesPerPixel));
        } else {
            In.ReadBlock(Out, std::size_t(N) * BytesPerPixel);
        }
        X += N;
        State.Left -= N;
    }
}

// Converts one file row into the picture row, mirrored when the file runs right to left.
void StoreRow(const std::vector<std::uint8_t> &Buffer, const TTGAHeader &H, std::uint8_t *Row)
{
    const int Width = H.Width;
    const int Bpp = H.BytesPerPixel();
    for (int X = 0; X < Width; ++X) {
        const std::uint8_t *P = Buffer.data() + std::size_t(X) * Bpp;
        // In a mirrored row of 10 pixels, file pixel 0 goes to picture column 9.
        const int Target = H.RightToLeft() ? Width - 1 - X : X;
        if (Bpp == 1) {
            Row[Target] = P[0];
            continue;
        }
        std::uint8_t *Out = Row + std::size_t(Target) * 3;
        if (Bpp == 2) {
            const TColor C = Color16(LE16(P));
            Out[0] = std::uint8_t(GetBValue(C));
            Out[1] = std::uint8_t(GetGValue(C));
            Out[2] = std::uint8_t(GetRValue(C));
        } else {
            // File and picture both hold blue, green, red, so the bytes are copied unswapped; the
            // fourth byte of a 32-bit pixel is left behind.
            Out[0] = P[0];
            Out[1] = P[1];
            Out[2] = P[2];
        }
    }
}

// The fewest bytes the pixel data can take: raw, the whole picture; run-length coded, one
// repeated packet per 128 pixels.
std::int64_t MinimumDataSize(const TTGAHeader &H)
{
    const std::int64_t Pixels = std::int64_t(H.Width) * H.Height;
    // The division rounds up: 300 pixels of 24 bits need 3 packets of 1 + 3 bytes, 12 bytes in
    // all, against 900 uncompressed.
    if (H.RunLength())
        return (Pixels + kMaxPacket - 1) / kMaxPacket * (1 + H.BytesPerPixel());
    return Pixels * H.BytesPerPixel();
}

// Deeper pixels than 24 bits hold no more colours, only an attribute the reader drops.
std::string ColorTextOf(int Depth)
{
    return Depth > 24 ? "16.7M ?" : ColorCountText(Depth);
}

} // namespace

TTGAFileFormatReader::TTGAFileFormatReader()
{
    Extension = "tga";
    Description = "Truevision Targa";
    ClassName = "TTGAFileFormatReader";
    HasSignature = false;
}

// Depth and colour map type decide how the pixels are read; of the image type only the run-length
// bit is consulted.
void TTGAFileFormatReader::ReadImage(TStream &Stream, TPixelGraphic &Graphic, int ImageIndex) const
{
    if (ImageIndex != 0)
        Fail(FormatLangStr(7, "Index"));
    const TTGAHeader H = ReadHeader(Stream);
    if (H.PixelDepth != 8 && H.PixelDepth != 16 && H.PixelDepth != 24 && H.PixelDepth != 32)
        Fail(GetLangStr(30));
    // A picture without pixels is no picture; refuse it rather than report an empty success.
    if (H.Width == 0 || H.Height == 0)
        Fail(GetLangStr(35));

    TFormatReadBuffer In(Stream, &FailEndOfFile);
    Skip(In, H.IdLength);
    std::vector<TColor> Map;
    if (H.ColorMapType == 1) {
        if (H.PixelDepth == 8)
            Map = ReadColorMap(In, H);
        else
            Skip(In, std::int64_t(H.ColorMapLength) * H.EntryBytes());
    }
    // Must follow the skipping above, so that Remaining counts pixel data only, and precede
    // SetSize, so that a tiny file claiming 65535 x 65535 pixels is refused before its memory is
    // taken. Run-length data can pass this minimum and still end early; the row reads then meet
    // the end.
    if (MinimumDataSize(H) > In.Remaining())
        FailEndOfFile();

    const int Width = H.Width;
    const int Height = H.Height;
    Graphic.SetSize(Width, Height, H.PixelDepth == 8 ? pgbc8 : pgbc24);
    if (H.PixelDepth == 8) {
        // Without a usable map the 8-bit values are shown as grey levels.
        if (Map.empty()) {
            Graphic.SetPaletteIdent(pGray256);
        } else {
            Graphic.SetPaletteCount(int(Map.size()));
            for (std::size_t I = 0; I < Map.size(); ++I)
                Graphic.SetPaletteEntry(int(I), Map[I]);
        }
    }

    const int Bpp = H.BytesPerPixel();
    // 8-bit and 24-bit raw rows running left to right are the picture's own bytes.
    const bool Direct = !H.RunLength() && (Bpp == 1 || Bpp == 3) && !H.RightToLeft();
    std::vector<std::uint8_t> Buffer(Direct ? 0 : std::size_t(Width) * Bpp);
    TPacketState Packet;
    TProgressScope Progress(Graphic);
    for (int R = 0; R < Height; ++R) {
        // Without the top-down bit the first file row is the bottom one: for Height 10, file row 0
        // goes to picture row 9.
        std::uint8_t *Row = Graphic.GetScanLine(H.TopDown() ? R : Height - 1 - R);
        if (Direct) {
            In.ReadBlock(Row, std::size_t(Width) * Bpp);
        } else {
            if (H.RunLength())
                ReadRunLengthRow(In, Packet, Bpp, Width, Buffer.data());
            else
                In.ReadBlock(Buffer.data(), Buffer.size());
            StoreRow(Buffer, H, Row);
        }
        // A true result stops the reading, and the rows not reached are cleared. Bottom-up with
        // Height 10, stopping after R = 3 leaves rows 6 to 9 read and clears 0 to 5.
        if (Graphic.Progress(R, Height)) {
            if (H.TopDown())
                ZeroRows(Graphic, R + 1, Height);
            else
                ZeroRows(Graphic, 0, Height - 1 - R);
            break;
        }
    }
}

void TTGAFileFormatReader::GetInfo(TStream &Stream, int ImageIndex, TGraphicInfo &Info) const
{
    TFileFormatReader::GetInfo(Stream, ImageIndex, Info);
    if (ImageIndex != 0)
        Fail(FormatLangStr(20, "Index"));
    const TTGAHeader H = ReadHeader(Stream);
    // Masking the run-length bit lets types 9, 10 and 11 share the names of 1, 2 and 3; other
    // types are refused here.
    switch (H.ImageType & ~kRunLengthBit) {
    case 1:
        Info.Remarks = "Color-mapped";
        break;
    case 2:
        Info.Remarks = "True-color";
        break;
    case 3:
        Info.Remarks = "\"Black-and-white\"";
        break;
    default:
        Fail(FormatLangStr(20, "ImageType"));
    }
    Info.Details = H.RunLength() ? "Run-length encoded" : "Uncompressed";
    Info.Width = H.Width;
    Info.Height = H.Height;
    Info.BitCount = H.PixelDepth;
    Info.ColorText = ColorTextOf(H.PixelDepth);
    Info.ImageCount = 1;
}

TTGAFileFormatWriter::TTGAFileFormatWriter()
{
    Extension = "tga";
    Description = "Truevision Targa";
    ClassName = "TTGAFileFormatWriter";
    CanWriteResolutions = ColorResBit(pgcr256Colors) | ColorResBit(pgcr16M);
}

void TTGAFileFormatWriter::WriteImage(TStream &Stream, const TPixelGraphic &Graphic)
{
    const int Width = Graphic.GetWidth();
    const int Height = Graphic.GetHeight();
    // The header holds sizes in 16 bits; a larger picture would be written with a wrong size.
    if (Width > 0xFFFF)
        throw EPGInvalidSize("TGA: " + FormatLangStr(20, "Width"));
    if (Height > 0xFFFF)
        throw EPGInvalidSize("TGA: " + FormatLangStr(20, "Height"));

    const bool TrueColor = Graphic.GetBitCount() == pgbc24;
    // Bytes not set below stay 0, which gives a first map entry of 0 and a descriptor meaning left
    // to right and bottom-up. The row loop relies on that descriptor.
    std::array<std::uint8_t, kHeaderSize> B{};
    if (TrueColor) {
        B[2] = 2;
        B[16] = 24;
    } else {
        B[1] = 1;
        B[2] = 1;
        // This length must match the number of entries written below, as a reader uses it to find
        // where the pixels begin.
        PutLE16(&B[5], Graphic.GetPaletteCount());
        B[7] = 24;
        B[16] = 8;
    }
    PutLE16(&B[12], Width);
    PutLE16(&B[14], Height);
    Stream.WriteBuffer(B.data(), B.size());

    if (!TrueColor) {
        std::vector<std::uint8_t> Map;
        Map.reserve(std::size_t(Graphic.GetPaletteCount()) * 3);
        for (const TColor C : Graphic.Palette()) {
            Map.push_back(std::uint8_t(GetBValue(C)));
            Map.push_back(std::uint8_t(GetGValue(C)));
            Map.push_back(std::uint8_t(GetRValue(C)));
        }
        Stream.WriteBuffer(Map.data(), Map.size());
    }
    if (Height <= 0)
        return;

    // Progress is reported on the picture's own events; firing them does not change the picture.
    auto &Events = const_cast<TPixelGraphic &>(Graphic);
    TProgressScope Progress(Events);
    // Rows are written without the padding that picture rows carry in memory: a 24-bit row 3
    // pixels wide gives 9 bytes.
    const std::size_t RowBytes = std::size_t(Width) * (TrueColor ? 3 : 1);
    std::vector<std::uint8_t> Expanded;
    for (int I = 0; I < Height; ++I) {
        const int Y = Height - 1 - I; // the file is bottom-up
        const std::uint8_t *Row = Graphic.GetScanLine(Y);
        if (!TrueColor && Graphic.GetBitCount() != pgbc8) {
            // 1- and 4-bit pictures are stored with one index byte per pixel.
            Expanded.resize(RowBytes);
            for (int X = 0; X < Width; ++X)
                Expanded[std::size_t(X)] = std::uint8_t(Graphic.GetPixel(X, Y));
            Row = Expanded.data();
        }
        Stream.WriteBuffer(Row, RowBytes);
        Events.Progress(I, Height); // a writer finishes its file whatever the handler says
    }
}

void RegisterTGAFormats()
{
    RegisterFileFormatReader(std::make_unique<TTGAFileFormatReader>());
    RegisterFileFormatWriter(std::make_unique<TTGAFileFormatWriter>());
}
