/*
 * Writes pictures as TIFF from the stream's current position, either as one whole file or as
 * several pictures chained through their directories. The header leaves a zero directory link;
 * each picture then patches the last open link, writes its directory with blank strip positions,
 * streams its rows and goes back to fill in the strip table. The file state carries the base
 * position, the open link and the byte order between these steps, so the header has to be written
 * before the first picture. Stored offsets count from that base, and the stream must be able to
 * seek backwards. Layout, compression and resolution come from the library's global write
 * settings.
 */
#include "TIFF.h"

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/LangStr.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/ByteOrder.h"
#include "imagelib/formats/ProgressScope.h"
#include "imagelib/formats/WrittenPalette.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t ftShort = 3;
constexpr std::uint16_t ftLong = 4;
constexpr std::uint16_t ftRational = 5;

// Bytes laid out in the file's byte order, for a block built in memory before it is written.
class TTIFFBytes
{
public:
    explicit TTIFFBytes(bool AMotorola) : Motorola(AMotorola) {}

    // The methods hand out positions in this vector rather than pointers, because growing it can
    // move the storage while a field is still waiting for its value.
    std::vector<std::uint8_t> Data;

    std::size_t TIFFWriteWord(std::uint16_t Value)
    {
        const std::size_t At = Data.size();
        Data.resize(At + 2);
        (Motorola ? PutBE16 : PutLE16)(&Data[At], Value);
        return At;
    }
    std::size_t TIFFWriteLong(std::uint32_t Value)
    {
        const std::size_t At = Data.size();
        PutLong(At, Value);
        return At;
    }
    // Works both as an append and as a later patch: the block grows only when the four bytes at At
    // reach past its end, otherwise they are overwritten in place.
    void PutLong(std::size_t At, std::uint32_t Value)
    {
        if (Data.size() < At + 4)
            Data.resize(At + 4);
        (Motorola ? PutBE32 : PutLE32)(&Data[At], Value);
    }
    // One 12-byte entry; returns where its value field lies. A single SHORT stands in the first two
    // bytes of the field, anything else fills all four.
    std::size_t TIFFWriteEntry(std::uint16_t Tag, std::uint16_t Type, std::uint32_t Count,
                               std::uint32_t Value)
    {
        TIFFWriteWord(Tag);
        TIFFWriteWord(Type);
        TIFFWriteLong(Count);
        // The value is written as a word and then padded because a 32-bit write would misplace it
        // in big-endian files: 8 must be stored as 00 08 00 00, not 00 00 00 08.
        if (Type == ftShort && Count == 1) {
            const std::size_t At = TIFFWriteWord(std::uint16_t(Value));
            TIFFWriteWord(0);
            return At;
        }
        return TIFFWriteLong(Value);
    }

private:
    bool Motorola;
};

// Leaves the stream just behind the patched field, so the caller has to restore the position
// before writing anything else.
void WriteLongAt(TStream &Stream, std::int64_t Pos, std::uint32_t Value, bool Motorola)
{
    TTIFFBytes B(Motorola);
    B.PutLong(0, Value);
    Stream.SetPosition(Pos);
    Stream.WriteBuffer(B.Data.data(), 4);
}

// One zero byte when the position relative to the file's start is odd: strips and directories
// begin on even offsets.
void TIFFPadToWord(TStream &Stream, std::int64_t Start)
{
    // Parity is taken from the distance to Start, not from the absolute position. With Start 5 and
    // position 14 the distance is 9, so a byte is added although 14 is even.
    if ((Stream.Position() - Start) & 1) {
        const std::uint8_t Zero = 0;
        Stream.WriteBuffer(&Zero, 1);
    }
}

// The run-length packing of one row: runs of two between literal bytes are cheaper as literals,
// longer runs become repeat packets of at most 128 bytes, literals go in packets of at most 128.
void PackBitsRow(const std::uint8_t *Row, std::size_t Count, std::vector<std::uint8_t> &Out)
{
    Out.clear();
    // Run[i] holds the length of the run that byte i belongs to, and 1 means "send as a literal".
    // The two passes below only turn runs of two into literals; longer runs keep their length.
    std::vector<std::size_t> Run(Count);
    for (std::size_t i = 0; i < Count;) {
        std::size_t j = i + 1;
        while (j < Count && Row[j] == Row[i])
            ++j;
        std::fill(Run.begin() + std::ptrdiff_t(i), Run.begin() + std::ptrdiff_t(j), j - i);
        i = j;
    }
    // Runs of two are marked on their first byte only, so the bytes compared belong to one run.
    const auto IsRunOfTwoAt = [&](std::size_t i) {
        return i + 1 < Count && Run[i] == 2 && Row[i + 1] == Row[i];
    };
    // Forward pass: a run of two directly after a literal joins it. The change carries on through
    // neighbouring pairs, since the second byte is now a literal too. For A B B C this gives one
    // packet of 5 bytes instead of three packets totalling 6.
    for (std::size_t i = 1; i + 1 < Count; ++i)
        if (Run[i - 1] == 1 && IsRunOfTwoAt(i))
            Run[i] = Run[i + 1] = 1;
    // Backward pass for pairs that stand before a literal, which the forward pass cannot see.
    // Going from the end lets it carry leftwards: in A A B B C first the B pair and then the A
    // pair become literals. A A B B alone has no literal beside it and stays as two repeat
    // packets.
    for (std::size_t i = Count; i-- > 0;)
        if (i + 2 < Count && Run[i + 2] == 1 && IsRunOfTwoAt(i))
            Run[i] = Run[i + 1] = 1;

    std::size_t i = 0;
    while (i < Count) {
        if (Run[i] == 1) {
            std::size_t n = 1;
            while (n < 128 && i + n < Count && Run[i + n] == 1)
                ++n;
            // A literal header is the count less one, so 0 to 127 stand for 1 to 128 bytes.
            Out.push_back(std::uint8_t(n - 1));
            Out.insert(Out.end(), Row + i, Row + i + n);
            i += n;
        } else {
            std::size_t n = 1;
            // Row is compared here, not Run, so the packet ends with its own run even when the
            // next run has the same length.
            while (n < 128 && i + n < Count && Row[i + n] == Row[i])
                ++n;
            // A repeat header is 1 - n as a signed byte: 3 equal bytes give -2 (0xFE) and 128 give
            // -127 (0x81), so the no-operation code -128 does not arise. A run of 129 leaves one
            // byte over, whose header 0 makes it a valid one-byte literal packet.
            Out.push_back(std::uint8_t(1 - int(n)));
            Out.push_back(Row[i]);
            i += n;
        }
    }
}

// Decided once per picture by LayoutOf and read by both the directory entries and BuildFileRow, so
// a change here has to suit both.
struct TImageLayout
{
    int Bits = 0;
    std::size_t RowBytes = 0;
    bool CMYK = false;
    bool Palette = false;
    bool Invert = false; // grey or black-and-white stored WhiteIsZero
    std::uint16_t Photometric = 0;
};

TImageLayout LayoutOf(const TPixelGraphic &Graphic)
{
    TImageLayout L;
    const int Width = Graphic.GetWidth();
    L.Bits = Graphic.GetBitsPerPixel();
    const TPaletteIdent Ident = Graphic.GetPaletteIdent();
    switch (L.Bits) {
    case 1:
        L.RowBytes = (std::size_t(Width) + 7) / 8;
        L.Photometric = TIFFWriteWhiteIsZero ? 0 : 1;
        L.Invert = TIFFWriteWhiteIsZero && Ident == pBlackWhite;
        break;
    case 4:
    case 8: {
        // Two pixels share a byte at 4 bits, rounded up: a width of 5 takes 3 bytes.
        L.RowBytes = L.Bits == 4 ? (std::size_t(Width) + 1) / 2 : std::size_t(Width);
        const bool Gray = Ident == (L.Bits == 4 ? pGray16 : pGray256);
        L.Palette = !Gray;
        // Only the library's standard grey palettes are stored as grey; a 4- or 8-bit picture with
        // another palette is written as photometric 3 with a colour map.
        L.Photometric = Gray ? (TIFFWriteWhiteIsZero ? 0 : 1) : 3;
        L.Invert = Gray && TIFFWriteWhiteIsZero;
        break;
    }
    default:
        L.CMYK = TIFFWriteCMYK;
        L.RowBytes = std::size_t(Width) * (L.CMYK ? 4 : 3);
        L.Photometric = L.CMYK ? 5 : 2;
        break;
    }
    return L;
}

void BuildFileRow(const TPixelGraphic &Graphic, const TImageLayout &L, int Y, std::uint8_t *Out)
{
    const std::uint8_t *Line = Graphic.GetScanLine(Y);
    const std::size_t Width = std::size_t(Graphic.GetWidth());
    // Indexed rows are copied in their packed form. Inversion works on whole bytes, so it flips
    // the unused bits at the end of a row as well.
    if (L.Bits != 24) {
        std::memcpy(Out, Line, L.RowBytes);
        if (L.Invert)
            for (std::size_t i = 0; i < L.RowBytes; ++i)
                Out[i] = std::uint8_t(~Out[i]);
        return;
    }
    if (L.CMYK) {
        for (std::size_t x = 0; x < Width; ++x, Line += 3, Out += 4) {
            // Scan lines hold blue, green, red in that order. The grey part common to the three
            // inks moves into K: red 200, green 100, blue 50 gives 55, 155, 205, hence K 55 and
            // stored bytes 0, 100, 150, 55.
            const int C = 255 - Line[2], M = 255 - Line[1], Yl = 255 - Line[0];
            const int K = std::min({C, M, Yl});
            Out[0] = std::uint8_t(C - K);
            Out[1] = std::uint8_t(M - K);
            Out[2] = std::uint8_t(Yl - K);
            Out[3] = std::uint8_t(K);
        }
        return;
    }
    for (std::size_t x = 0; x < Width; ++x, Line += 3, Out += 3) {
        Out[0] = Line[2];
        Out[1] = Line[1];
        Out[2] = Line[0];
    }
}

[[noreturn]] void RaiseWriter(const std::string &Text)
{
    throw EPGTIFFileFormatWriter("TIFF: " + Text);
}

void BeginTIFFFile(TStream &Stream, TTIFFileFormatWriter::TFileState &State)
{
    State.Start = Stream.Position();
    // The byte order is fixed here for the whole file, so changing the global setting between
    // pictures cannot mix the two orders.
    State.Motorola = TIFFWriteMotorola;
    TTIFFBytes Header(State.Motorola);
    Header.Data = {std::uint8_t(State.Motorola ? 'M' : 'I'), std::uint8_t(State.Motorola ? 'M' : 'I')};
    Header.TIFFWriteWord(42);
    // The link field lies at offset 4, after the two order letters and the number 42. It stays
    // zero until the first picture patches it.
    State.LastIFDLink = State.Start + std::int64_t(Header.TIFFWriteLong(0));
    Stream.WriteBuffer(Header.Data.data(), Header.Data.size());
}

void AddTIFFImage(TStream &Stream, const TPixelGraphic &Graphic, TTIFFileFormatWriter::TFileState &State)
{
    // Both checks run before this picture touches the stream, so a refused picture leaves the
    // directory chain as it was. They also keep the divisor and the upper clamp bound below from
    // being zero.
    if (Graphic.GetEmpty() || Graphic.GetWidth() <= 0 || Graphic.GetHeight() <= 0)
        RaiseWriter(GetLangStr(35));
    const int Compression = TIFFWriteCompression;
    if (Compression != 1 && Compression != 32773)
        RaiseWriter("Internal Error");
    const bool PackBits = Compression == 32773;

    const TImageLayout L = LayoutOf(Graphic);
    const int Width = Graphic.GetWidth();
    const int Height = Graphic.GetHeight();
    // A lone byte can cost a header plus itself, so twice the row size bounds the packed row.
    const std::size_t WorstRow = PackBits ? 2 * L.RowBytes : L.RowBytes;
    // Strips aim to stay within 32767 bytes, with at least one row each. An uncompressed RGB row
    // 100 pixels wide takes 300 bytes, giving 109 rows per strip; a height of 250 then needs 3
    // strips, the last one shorter.
    const int RowsPerStrip = int(std::clamp<std::size_t>(0x7FFF / WorstRow, 1, std::size_t(Height)));
    const int Strips = (Height + RowsPerStrip - 1) / RowsPerStrip;
    std::vector<std::uint32_t> StripOffsets(std::size_t(Strips), 0);
    std::vector<std::uint32_t> StripByteCounts(std::size_t(Strips), 0);

    TIFFPadToWord(Stream, State.Start);
    const std::int64_t IFDPos = Stream.Position();
    const std::uint32_t IFDOffset = std::uint32_t(IFDPos - State.Start);
    // Hooks this directory into the chain, then returns to IFDPos, because patching the link moved
    // the stream.
    WriteLongAt(Stream, State.LastIFDLink, IFDOffset, State.Motorola);
    Stream.SetPosition(IFDPos);

    // The directory and its values are built in memory; offsets inside it count from IFDOffset.
    TTIFFBytes Dir(State.Motorola);
    // Must equal the number of entries written below, the colour map being the fourteenth. TIFF
    // also wants the entries in ascending tag order, so a new one has to go in its sorted place.
    const std::uint16_t EntryCount = L.Palette ? 14 : 13;
    Dir.TIFFWriteWord(EntryCount);
    const int Samples = L.Bits == 24 ? (L.CMYK ? 4 : 3) : 1;
    Dir.TIFFWriteEntry(254, ftLong, 1, 0);
    Dir.TIFFWriteEntry(256, ftLong, 1, std::uint32_t(Width));
    Dir.TIFFWriteEntry(257, ftLong, 1, std::uint32_t(Height));
    const std::size_t BitsField =
        Dir.TIFFWriteEntry(258, ftShort, std::uint32_t(Samples), L.Bits == 24 ? 0 : std::uint32_t(L.Bits));
    Dir.TIFFWriteEntry(259, ftShort, 1, std::uint32_t(Compression));
    Dir.TIFFWriteEntry(262, ftShort, 1, L.Photometric);
    const std::size_t OffsetsField = Dir.TIFFWriteEntry(273, ftLong, std::uint32_t(Strips), 0);
    Dir.TIFFWriteEntry(277, ftShort, 1, std::uint32_t(Samples));
    Dir.TIFFWriteEntry(278, ftLong, 1, std::uint32_t(RowsPerStrip));
    const std::size_t CountsField = Dir.TIFFWriteEntry(279, ftLong, std::uint32_t(Strips), 0);
    const std::size_t XResField = Dir.TIFFWriteEntry(282, ftRational, 1, 0);
    const std::size_t YResField = Dir.TIFFWriteEntry(283, ftRational, 1, 0);
    // Settings 0, 1 and 2 become the TIFF units none, inch and centimetre (1, 2, 3); larger
    // settings are treated as 2.
    Dir.TIFFWriteEntry(296, ftShort, 1, std::uint32_t(std::min<int>(TIFFWriteResolutionUnit, 2) + 1));
    const std::uint32_t MapEntries = 1u << L.Bits;
    const std::size_t MapField = L.Palette ? Dir.TIFFWriteEntry(320, ftShort, 3 * MapEntries, 0) : 0;
    const std::size_t NextIFDField = Dir.TIFFWriteLong(0);

    if (L.Palette) {
        // Each out-of-line value follows the same order: first store the block's current size as
        // its offset, then append the data. Swapping the steps would point past the value. With 13
        // entries the directory proper takes 2 + 13 * 12 + 4 = 162 bytes, so the first such value
        // starts at IFDOffset + 162.
        Dir.PutLong(MapField, IFDOffset + std::uint32_t(Dir.Data.size()));
        // The map always holds the depth's full table; indices past the palette show entry 0, as the
        // picture does.
        const std::vector<TColor> Map = WrittenPalette(Graphic, int(MapEntries));
        // TIFF keeps the map as all reds, then all greens, then all blues, in 16-bit values; 255
        // becomes 65280.
        for (int Channel = 0; Channel < 3; ++Channel)
            for (int i = 0; i < int(MapEntries); ++i) {
                const TColor C = Map[std::size_t(i)];
                const int V = Channel == 0 ? GetRValue(C) : Channel == 1 ? GetGValue(C) : GetBValue(C);
                Dir.TIFFWriteWord(std::uint16_t(V * 256));
            }
    }
    if (L.Bits == 24) {
        Dir.PutLong(BitsField, IFDOffset + std::uint32_t(Dir.Data.size()));
        for (int i = 0; i < Samples; ++i)
            Dir.TIFFWriteWord(8);
    }
    Dir.PutLong(XResField, IFDOffset + std::uint32_t(Dir.Data.size()));
    Dir.TIFFWriteLong(std::uint32_t(TIFFWriteXResolution[0]));
    Dir.TIFFWriteLong(std::uint32_t(TIFFWriteXResolution[1]));
    Dir.PutLong(YResField, IFDOffset + std::uint32_t(Dir.Data.size()));
    Dir.TIFFWriteLong(std::uint32_t(TIFFWriteYResolution[0]));
    Dir.TIFFWriteLong(std::uint32_t(TIFFWriteYResolution[1]));
    std::size_t OffsetsArray = 0, CountsArray = 0;
    // A single offset or count fits in its entry's value field, so arrays are reserved only for
    // two or more strips. They hold zeros until the rows are written.
    if (Strips > 1) {
        OffsetsArray = Dir.Data.size();
        Dir.PutLong(OffsetsField, IFDOffset + std::uint32_t(OffsetsArray));
        Dir.Data.resize(Dir.Data.size() + 4 * std::size_t(Strips));
        CountsArray = Dir.Data.size();
        Dir.PutLong(CountsField, IFDOffset + std::uint32_t(CountsArray));
        Dir.Data.resize(Dir.Data.size() + 4 * std::size_t(Strips));
    }
    Stream.WriteBuffer(Dir.Data.data(), Dir.Data.size());
    // The next picture will patch this field; if none follows, its zero ends the chain.
    State.LastIFDLink = IFDPos + std::int64_t(NextIFDField);

    std::vector<std::uint8_t> Row(L.RowBytes), Packed;
    TPixelGraphic &Events = const_cast<TPixelGraphic &>(Graphic);
    {
        TProgressScope Progress(Events);
        for (int y = 0; y < Height; ++y) {
            const int Strip = y / RowsPerStrip;
            if (y % RowsPerStrip == 0) {
                // Padding comes before the strip's offset is taken and after the previous strip's
                // count was closed, so the extra byte belongs to neither strip.
                TIFFPadToWord(Stream, State.Start);
                StripOffsets[std::size_t(Strip)] = std::uint32_t(Stream.Position() - State.Start);
            }
            std::fill(Row.begin(), Row.end(), 0);
            BuildFileRow(Graphic, L, y, Row.data());
            if (PackBits) {
                // Each row is packed on its own, as TIFF requires, so no packet runs over a row
                // boundary.
                PackBitsRow(Row.data(), Row.size(), Packed);
                Stream.WriteBuffer(Packed.data(), Packed.size());
            } else {
                Stream.WriteBuffer(Row.data(), Row.size());
            }
            if (y % RowsPerStrip == RowsPerStrip - 1 || y == Height - 1)
                StripByteCounts[std::size_t(Strip)] =
                    std::uint32_t(Stream.Position() - State.Start) - StripOffsets[std::size_t(Strip)];
            Events.Progress(y, Height - 1);
        }
    }

    // Remembered because filling in the strip table seeks back into the directory; the next
    // picture has to be appended after the pixel data.
    const std::int64_t End = Stream.Position();
    if (Strips == 1) {
        WriteLongAt(Stream, IFDPos + std::int64_t(OffsetsField), StripOffsets[0], State.Motorola);
        WriteLongAt(Stream, IFDPos + std::int64_t(CountsField), StripByteCounts[0], State.Motorola);
    } else {
        TTIFFBytes Arrays(State.Motorola);
        for (const std::uint32_t V : StripOffsets)
            Arrays.TIFFWriteLong(V);
        for (const std::uint32_t V : StripByteCounts)
            Arrays.TIFFWriteLong(V);
        // Offsets and counts go out in one write of 8 bytes per strip, which relies on both arrays
        // having been reserved next to each other in this order.
        Stream.SetPosition(IFDPos + std::int64_t(OffsetsArray));
        Stream.WriteBuffer(Arrays.Data.data(), Arrays.Data.size());
        (void)CountsArray; // the two arrays lie back to back
    }
    Stream.SetPosition(End);
}

} // namespace

TTIFFileFormatWriter::TTIFFileFormatWriter()
{
    Extension = "tif";
    Description = "Tagged Image File Format";
    ClassName = "TTIFFileFormatWriter";
    MultiImage = true;
    CanWriteResolutions = TPGColorResSet(kAllColorRes & ~ColorResBit(pgcr2Colors));
}

TTIFFFileFormatWriter::TTIFFFileFormatWriter()
{
    // The base constructor has already run, so only what differs is set; the description,
    // multi-picture flag and colour resolutions carry over.
    Extension = "tiff";
    ClassName = "TTIFFFileFormatWriter";
    ShowInDialog = false;
}

void TTIFFileFormatWriter::WriteImage(TStream &Stream, const TPixelGraphic &Graphic)
{
    // A whole file keeps its own state, so saves on two threads through the one registered
    // writer do not meet.
    TFileState State;
    BeginTIFFFile(Stream, State);
    AddTIFFImage(Stream, Graphic, State);
}

void TTIFFileFormatWriter::BeginFile(TStream &Stream)
{
    BeginTIFFFile(Stream, FState);
}

// Needs BeginFile first on the same stream: with a default FState the link patch would land on
// stream position 0.
void TTIFFileFormatWriter::AddImage(TStream &Stream, const TPixelGraphic &Graphic)
{
    AddTIFFImage(Stream, Graphic, FState);
}

// Nothing is left to finish, since each AddImage completes its own strip table and leaves a zero
// next-directory link.
void TTIFFileFormatWriter::EndFile(TStream &) {}
