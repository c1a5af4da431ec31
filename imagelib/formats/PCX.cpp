/*
 * Decodes a run-length coded picture into a TPixelGraphic, or reports its properties from the
 * header alone. Loading parses the 128-byte header, settles the depth and checks the sizes before
 * it allocates the picture, so a refused header costs no pixel memory. Each line is then unpacked
 * into one buffer holding its planes one after another, and a routine for the depth rearranges
 * that buffer into the picture's row. The stream position carries state between the steps: the run
 * codes are read from where the header ended, so a detour to the palette at the end has to come
 * back there.
 */
#include "PCX.h"

#include "ByteOrder.h"
#include "ColorCountText.h"
#include "FormatReadBuffer.h"
#include "ProgressScope.h"

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/LangStr.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Stream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kHeaderSize = 128;
// The 256-colour table of an 8-bit file: a marker byte and 256 RGB triples at the very end.
constexpr std::int64_t kPaletteTailSize = 769;
constexpr std::uint8_t kPaletteMarker = 0x0C;
// The longest run one code byte can give; it bounds how much picture a file of a given size can make.
constexpr std::int64_t kMaxRun = 63;

// The header fields in host form, filled one by one by ReadHeader; the struct is never copied from
// the file as a block, so its padding and byte order do not matter.
struct TPCXHeader
{
    std::uint8_t Manufacturer = 0;
    std::uint8_t Version = 0;
    std::uint8_t Encoding = 0;
    std::uint8_t BitsPerPixel = 0;
    std::uint16_t Xmin = 0, Ymin = 0, Xmax = 0, Ymax = 0;
    std::uint16_t HRes = 0, VRes = 0;
    std::array<std::uint8_t, 48> ColorMap{};
    std::uint8_t Reserved = 0;
    std::uint8_t NPlanes = 0;
    std::uint16_t BytesPerLine = 0;
    std::uint16_t PaletteInfo = 0;

    // The corners are inclusive: Xmin 0 and Xmax 639 give 640. Subtracting as int lets reversed
    // corners come out as 0 or less, which CheckSize refuses, instead of wrapping to a large
    // width.
    int Width() const { return int(Xmax) - int(Xmin) + 1; }
    int Height() const { return int(Ymax) - int(Ymin) + 1; }
};

[[noreturn]] void Fail(const std::string &Text)
{
    throw EPGPCXFileFormatReader("PCX: " + Text);
}

// Takes no arguments so that it can also be handed to TFormatReadBuffer as its callback.
[[noreturn]] void FailEndOfFile()
{
    Fail(GetLangStr(32));
}

// Consumes the full 128 bytes although nothing past offset 69 is used, which leaves the stream at
// the first run code.
TPCXHeader ReadHeader(TStream &Stream)
{
    std::array<std::uint8_t, kHeaderSize> B{};
    if (Stream.Read(B.data(), B.size()) != B.size())
        FailEndOfFile();
    TPCXHeader H;
    H.Manufacturer = B[0];
    H.Version = B[1];
    H.Encoding = B[2];
    H.BitsPerPixel = B[3];
    H.Xmin = LE16(&B[4]);
    H.Ymin = LE16(&B[6]);
    H.Xmax = LE16(&B[8]);
    H.Ymax = LE16(&B[10]);
    H.HRes = LE16(&B[12]);
    H.VRes = LE16(&B[14]);
    std::memcpy(H.ColorMap.data(), &B[16], H.ColorMap.size());
    H.Reserved = B[64];
    H.NPlanes = B[65];
    H.BytesPerLine = LE16(&B[66]);
    H.PaletteInfo = LE16(&B[68]);
    return H;
}

void CheckSubformat(const TPCXHeader &H)
{
    if (H.PaletteInfo != 1 || H.Reserved != 0)
        Fail(GetLangStr(33));
}

// Depth follows from bits per plane and number of planes together: 1 bit in 4 planes is 4-bit
// colour, 8 bits in 3 planes is 24-bit. Any other pairing fails, so the switches on the depth need
// no default.
TPGBitCount DepthOf(const TPCXHeader &H)
{
    if (H.BitsPerPixel == 1 && H.NPlanes == 1)
        return pgbc1;
    if (H.BitsPerPixel == 1 && H.NPlanes == 4)
        return pgbc4;
    if (H.BitsPerPixel == 8 && H.NPlanes == 1)
        return pgbc8;
    if (H.BitsPerPixel == 8 && H.NPlanes == 3)
        return pgbc24;
    Fail(GetLangStr(33));
}

// Each plane of a line must hold the whole width; a shorter one would leave pixels undefined and
// send the plane lookups past the line.
void CheckSize(const TPCXHeader &H)
{
    if (H.Width() < 1 || H.Height() < 1)
        Fail(GetLangStr(35));
    // A 1-bit picture 10 pixels wide needs 10 bits, so BytesPerLine 1 (8 bits) is refused and 2
    // passes. As the width is at least 1 here, a BytesPerLine of 0 fails too.
    const std::int64_t PlaneBits = std::int64_t(H.BytesPerLine) * 8;
    if (PlaneBits < std::int64_t(H.Width()) * H.BitsPerPixel)
        Fail(FormatLangStr(20, "BytesPerLine"));
}

using TPalette256 = std::array<TColor, 256>;

// The table sits 769 bytes before the end, behind the marker; the stream is left where it was.
TPalette256 ReadTailPalette(TStream &Stream)
{
    const std::int64_t Start = Stream.Position();
    const std::int64_t Size = Stream.Size();
    if (Size - kPaletteTailSize < Start)
        Fail(GetLangStr(33)); // too short to hold both the picture and the table
    std::array<std::uint8_t, kPaletteTailSize> Tail{};
    Stream.Seek(Size - kPaletteTailSize, TSeekOrigin::soBeginning);
    const std::size_t Got = Stream.Read(Tail.data(), Tail.size());
    // Restored before the result is judged, since the caller goes on to read the run codes from
    // here.
    Stream.SetPosition(Start);
    if (Got != Tail.size() || Tail[0] != kPaletteMarker)
        Fail(GetLangStr(33));
    TPalette256 Palette{};
    for (int I = 0; I < 256; ++I)
        Palette[I] = RGB(Tail[1 + 3 * I], Tail[2 + 3 * I], Tail[3 + 3 * I]);
    return Palette;
}

// Fills Line from the run-length codes. A run reaching past the line is cut there: the next line
// starts with a fresh code byte.
void DecodeLine(TFormatReadBuffer &In, std::vector<std::uint8_t> &Line)
{
    std::size_t I = 0;
    const std::size_t N = Line.size();
    while (I < N) {
        std::uint8_t Value = In.ReadByte();
        std::size_t Count = 1;
        // The two top bits set mark a run, with the count in the low six: 0xC5 is 5 copies of the
        // next byte. A literal of 192 or more therefore has to be coded as a run of one. A count
        // of 0 uses up its two bytes and stores nothing.
        if (Value >= 192) {
            Count = Value & 63;
            Value = In.ReadByte();
        }
        // The buffer spans all planes of the line, so a run may cross from one plane into the
        // next; just the end of the whole line cuts it.
        const std::size_t Take = std::min(Count, N - I);
        std::memset(Line.data() + I, Value, Take);
        I += Take;
    }
}

void StoreRow1(const std::vector<std::uint8_t> &Line, int Width, std::uint8_t *Row)
{
    const std::size_t Bytes = (std::size_t(Width) + 7) / 8;
    std::memcpy(Row, Line.data(), Bytes);
    // Clears the bits past the last pixel. Width 10 fills 2 bytes with 2 pixels in the second, so
    // the mask is 0xC0.
    if (const int Spare = Width % 8; Spare != 0)
        Row[Bytes - 1] &= std::uint8_t(0xFF << (8 - Spare));
}

void StoreRow4(const std::vector<std::uint8_t> &Line, int Width, int BytesPerLine, std::uint8_t *Row)
{
    // Pixels are merged in with OR below, so the row must start at 0.
    std::memset(Row, 0, (std::size_t(Width) + 1) / 2);
    for (int X = 0; X < Width; ++X) {
        const int Byte = X / 8;
        const int Shift = 7 - X % 8;
        int Index = 0;
        // Gathers one bit per plane, plane 0 giving the lowest bit of the index. Pixel 10 sits in
        // byte 1 of each plane at shift 5; being even, it goes to the high half of row byte 5.
        for (int Plane = 0; Plane < 4; ++Plane)
            Index |= ((Line[std::size_t(Plane) * BytesPerLine + Byte] >> Shift) & 1) << Plane;
        Row[X / 2] |= std::uint8_t(X % 2 == 0 ? Index << 4 : Index);
    }
}

// The file keeps a red, a green and a blue plane per line; the picture's row wants them
// interleaved as blue, green, red. Planes are BytesPerLine apart, not Width, because they may be
// padded.
void StoreRow24(const std::vector<std::uint8_t> &Line, int Width, int BytesPerLine, std::uint8_t *Row)
{
    const std::uint8_t *Red = Line.data();
    const std::uint8_t *Green = Red + BytesPerLine;
    const std::uint8_t *Blue = Green + BytesPerLine;
    for (int X = 0; X < Width; ++X) {
        Row[3 * X] = Blue[X];
        Row[3 * X + 1] = Green[X];
        Row[3 * X + 2] = Red[X];
    }
}

// Tail is read for 8-bit pictures alone; for other depths the caller passes it zeroed.
void SetPalette(TPixelGraphic &Graphic, const TPCXHeader &H, TPGBitCount Depth, const TPalette256 &Tail)
{
    switch (Depth) {
    case pgbc1:
        Graphic.SetPaletteCount(2);
        Graphic.SetPaletteEntry(0, RGB(0, 0, 0));
        Graphic.SetPaletteEntry(1, RGB(255, 255, 255));
        break;
    case pgbc4:
        // Version 3 files carry no palette of their own, so the header's colour map is ignored in
        // favour of a fixed one.
        if (H.Version == 3) {
            Graphic.SetPaletteIdent(pSys16);
        } else {
            Graphic.SetPaletteCount(16);
            for (int I = 0; I < 16; ++I)
                Graphic.SetPaletteEntry(I,
                                        RGB(H.ColorMap[3 * I], H.ColorMap[3 * I + 1], H.ColorMap[3 * I + 2]));
        }
        break;
    case pgbc8:
        Graphic.SetPaletteCount(256);
        for (int I = 0; I < 256; ++I)
            Graphic.SetPaletteEntry(I, Tail[I]);
        break;
    case pgbc24:
        break;
    }
}

// An unknown version gives an empty text rather than an error.
std::string VersionText(std::uint8_t Version)
{
    switch (Version) {
    case 0:
        return "Version 2.5 (0)";
    case 2:
        return "Version 2.8 (2) with Palette";
    case 3:
        return "Version 2.8 (3) without Palette";
    case 5:
        return "Version 3.0 (5)";
    default:
        return {};
    }
}

} // namespace

TPCXFileFormatReader::TPCXFileFormatReader()
{
    Extension = "pcx";
    Description = "Paintbrush";
    ClassName = "TPCXFileFormatReader";
    HasSignature = true;
}

bool TPCXFileFormatReader::IsFormat(const TFileHeader &Header) const
{
    // One byte is all that is tested here; CheckSubformat and DepthOf do the finer sorting once
    // the header is read.
    return Header[0] == 0x0A;
}

void TPCXFileFormatReader::ReadImage(TStream &Stream, TPixelGraphic &Graphic, int ImageIndex) const
{
    if (ImageIndex != 0)
        Fail(FormatLangStr(7, "Index"));
    Graphic.SetGamma(ScreenGamma);
    const TPCXHeader H = ReadHeader(Stream);
    CheckSubformat(H);
    const TPGBitCount Depth = DepthOf(H);
    CheckSize(H);

    TPalette256 Tail{};
    std::int64_t Available = Stream.Remaining();
    if (Depth == pgbc8) {
        Tail = ReadTailPalette(Stream);
        // The table's bytes cannot hold run codes, so they do not count towards the picture.
        // ReadTailPalette has already refused a stream too short for the table.
        Available -= kPaletteTailSize;
    }
    const int Width = H.Width();
    const int Height = H.Height();
    // With 3 planes of 100 bytes a line is 300 bytes and takes at least 5 codes, so 200 lines need
    // 1000 bytes or more.
    const std::int64_t LineSize = std::int64_t(H.NPlanes) * H.BytesPerLine;
    // Every line takes at least one code byte per 63 bytes; refuse before taking memory for a
    // picture the file cannot hold.
    if (std::int64_t(Height) * ((LineSize + kMaxRun - 1) / kMaxRun) > Available)
        FailEndOfFile();

    Graphic.SetSize(Width, Height, Depth);
    SetPalette(Graphic, H, Depth, Tail);

    TFormatReadBuffer In(Stream, &FailEndOfFile);
    std::vector<std::uint8_t> Line(std::size_t(LineSize), 0);
    TProgressScope Progress(Graphic);
    for (int Y = 0; Y < Height; ++Y) {
        DecodeLine(In, Line);
        std::uint8_t *Row = Graphic.GetScanLine(Y);
        switch (Depth) {
        case pgbc1:
            StoreRow1(Line, Width, Row);
            break;
        case pgbc4:
            StoreRow4(Line, Width, H.BytesPerLine, Row);
            break;
        case pgbc8:
            // Indices are stored as they are; padding past Width is dropped. CheckSize made sure
            // that the line holds Width bytes.
            std::memcpy(Row, Line.data(), std::size_t(Width));
            break;
        case pgbc24:
            StoreRow24(Line, Width, H.BytesPerLine, Row);
            break;
        }
        // A true result means the load was stopped: the rows decoded so far stay, the rest become
        // 0, and the method returns normally.
        if (Graphic.Progress(Y, Height)) {
            ZeroRows(Graphic, Y + 1, Height);
            break;
        }
    }
}

void TPCXFileFormatReader::GetInfo(TStream &Stream, int ImageIndex, TGraphicInfo &Info) const
{
    TFileFormatReader::GetInfo(Stream, ImageIndex, Info);
    if (ImageIndex != 0)
        Fail(FormatLangStr(20, "Index"));
    const TPCXHeader H = ReadHeader(Stream);
    CheckSubformat(H);
    // Planes times bits gives the depth, such as 4 x 1 = 4 or 3 x 8 = 24, without touching the
    // picture data or the palette at the end.
    Info.BitCount = int(H.NPlanes) * int(H.BitsPerPixel);
    Info.Width = H.Width();
    Info.Height = H.Height();
    Info.Details = VersionText(H.Version);
    Info.ColorText = ColorCountText(Info.BitCount);
}

void RegisterPCXFormats()
{
    RegisterFileFormatReader(std::make_unique<TPCXFileFormatReader>());
}
