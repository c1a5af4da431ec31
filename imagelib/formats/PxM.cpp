/*
 * Reads and writes the six PBM, PGM and PPM kinds, ASCII and binary. On reading, one byte buffer
 * serves both a text layer, which parses the header and ASCII samples, and block reads for binary
 * rows; the header is checked against the bytes that remain before the picture is sized, and then
 * rows are filled from the top down. Rows end up as 1-bit indices, 8-bit grays or BGR triples, so
 * the code inverts bits, scales samples or swaps channels on the way. Writing reverses this
 * through a small output buffer that has to be flushed last. The three readers share one decoder
 * and differ in the signatures they claim, while the shared writer picks its kind from the
 * extension set by the derived constructor.
 */
#include "PxM.h"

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
#include <charconv>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// Also begins two of the writer's messages, for an unknown extension and for an empty picture.
const std::string kReadPrefix = "PBM, PGM, PPM: ";

[[noreturn]] void FailRead(const std::string &Text)
{
    throw EPGPxMFileFormatReader(kReadPrefix + Text);
}

// Takes no arguments because its address is handed to the read buffer as a callback; ReadImage
// also calls it directly when the stream is too short for the picture.
[[noreturn]] void FailEndOfFile()
{
    FailRead(GetLangStr(32));
}

[[noreturn]] void FailWrite(const std::string &Text)
{
    throw EPGPxMFileFormatWriter(Text);
}

bool IsDigit(std::uint8_t C)
{
    return C >= '0' && C <= '9';
}

// The text layer over the byte buffer: comments run from '#' to the next line feed and read as
// that line feed, wherever a header number or an ASCII sample is being read.
class TPxMText
{
public:
    explicit TPxMText(TStream &Stream) : FIn(Stream, &FailEndOfFile) {}

    // Gives access to the bytes without comment handling, for the magic number and binary rows,
    // where a '#' is ordinary data. Both views share one position, so after the header's last
    // number the next block read starts at the first pixel byte.
    TFormatReadBuffer &Bytes() { return FIn; }

    std::uint8_t ReadChar()
    {
        // A comment is swallowed up to its line feed and that line feed is returned, so a comment
        // separates two numbers just as a blank would.
        std::uint8_t C = FIn.ReadByte();
        if (C == '#')
            while (C != '\n')
                C = FIn.ReadByte();
        return C;
    }

    // The next decimal digit, skipping whatever stands before it.
    std::uint8_t ReadDigit()
    {
        std::uint8_t C = ReadChar();
        while (!IsDigit(C))
            C = ReadChar();
        return C;
    }

    // Skips to the next digit, takes the digits and consumes the first byte after them (so binary
    // data starts right behind the maximum value). A number that ends the file ends there. Values
    // too large for an int stay at INT_MAX rather than wrapping.
    int ReadNumber()
    {
        // The first digit must exist, so a stream without one fails here. From the second byte on,
        // TryReadByte lets the end of the data finish the number instead of raising an error.
        std::int64_t Value = ReadDigit() - '0';
        for (;;) {
            std::uint8_t C;
            if (!FIn.TryReadByte(C))
                break;
            // After the comment C holds the line feed, which is no digit, so the number ends:
            // "12#x" and a line feed, then "3", reads as 12 and leaves 3 for the next call.
            if (C == '#') {
                while (C != '\n')
                    C = FIn.ReadByte();
            }
            if (!IsDigit(C))
                break;
            // The clamp is applied at each digit, so Value never exceeds INT_MAX before the
            // multiplication and the 64-bit product cannot overflow, however many digits follow.
            Value = std::min<std::int64_t>(Value * 10 + (C - '0'), INT_MAX);
        }
        return int(Value);
    }

private:
    TFormatReadBuffer FIn;
};

// The parsed header. Ascii() relies on ReadKind having limited Kind to '1'..'6'. MaxValue keeps
// its 1 for bitmaps, whose header carries no maximum.
struct TPxMHeader
{
    char Kind = 0; // '1'..'6'
    int Width = 0;
    int Height = 0;
    int MaxValue = 1;

    bool Ascii() const { return Kind <= '3'; }
    bool Bitmap() const { return Kind == '1' || Kind == '4'; }
    bool Graymap() const { return Kind == '2' || Kind == '5'; }
};

// The magic number: 'P' and a kind digit. Every reader accepts all six kinds.
char ReadKind(TFormatReadBuffer &In)
{
    if (In.ReadByte() != 'P')
        FailRead(FormatLangStr(34, "PBM, PGM, PPM"));
    const std::uint8_t Kind = In.ReadByte();
    if (Kind < '1' || Kind > '6')
        FailRead(GetLangStr(33));
    return char(Kind);
}

// Reads the fields in file order and returns only usable sizes: width, height and maximum are at
// least 1. Binary kinds are limited to a maximum of 255 because their rows are read as one byte
// per sample; ASCII kinds may go higher, since Scale brings their samples down to a byte.
TPxMHeader ReadHeader(TPxMText &Text)
{
    TPxMHeader H;
    H.Kind = ReadKind(Text.Bytes());
    H.Width = Text.ReadNumber();
    H.Height = Text.ReadNumber();
    if (!H.Bitmap())
        H.MaxValue = Text.ReadNumber();
    if (H.Width <= 0 || H.Height <= 0 || (!H.Ascii() && H.MaxValue >= 256))
        FailRead(GetLangStr(30));
    // Samples are scaled by 255 / maximum; a maximum of 0 has no scale.
    if (H.MaxValue == 0)
        FailRead(FormatLangStr(20, "MaxVal"));
    return H;
}

// Samples per pixel in the file, which for these kinds is also the number of bytes per pixel in an
// 8-bit or 24-bit row.
int ChannelsOf(const TPxMHeader &H)
{
    return H.Kind == '3' || H.Kind == '6' ? 3 : 1;
}

// Whether the rest of the stream can hold the pixel data: at least one byte per ASCII sample (a
// digit), else the binary size. Compared row by row, since the full count of a picture at the
// largest sizes does not fit in 64 bits.
bool HoldsPixelData(const TPxMHeader &H, std::int64_t Available)
{
    // ReadHeader has ensured a positive width, so the divisor below is never 0. A P6 picture 3
    // wide and 2 high needs 9 bytes per row: with 17 bytes left, 17 / 9 = 1 row fits and the check
    // fails. A P4 row of 10 pixels takes (10 + 7) / 8 = 2 bytes.
    const std::int64_t RowBytes =
        H.Kind == '4' ? (std::int64_t(H.Width) + 7) / 8 : std::int64_t(H.Width) * ChannelsOf(H);
    return H.Height <= Available / RowBytes;
}

// The depth chosen here must match the layout the row readers fill: packed bits, one gray byte, or
// three bytes in BGR order.
TPGBitCount BitCountOf(const TPxMHeader &H)
{
    if (H.Bitmap())
        return pgbc1;
    return H.Graymap() ? pgbc8 : pgbc24;
}

// Samples above the maximum are taken as the maximum, so the scaled value stays within a byte.
std::uint8_t Scale(std::int64_t Sample, int MaxValue)
{
    // The division truncates: sample 50 with maximum 100 gives 12750 / 100 = 127. The product is
    // formed in 64 bits because an ASCII sample and its maximum can both reach INT_MAX.
    return std::uint8_t(std::min<std::int64_t>(Sample, MaxValue) * 255 / MaxValue);
}

// Precomputes Scale for each byte value, so a binary row costs one lookup per sample. Entries
// above the maximum hold 255: with maximum 15, entry 7 is 119 and entry 200 is 255. ASCII samples
// don't use it, as they may exceed 255.
std::array<std::uint8_t, 256> ScaleTable(int MaxValue)
{
    std::array<std::uint8_t, 256> Table{};
    for (int V = 0; V < 256; ++V)
        Table[V] = Scale(V, MaxValue);
    return Table;
}

void ReadRowP1(TPxMText &Text, int Width, std::uint8_t *Row)
{
    // Samples are single digits: plain bitmaps may run them together without blanks. 0 is white
    // (index 1), anything else black (index 0).
    std::memset(Row, 0, (std::size_t(Width) + 7) / 8);
    // The leftmost pixel is the highest bit. Pixel 9 lands in byte 1 with mask 0x80 >> 1 = 0x40.
    // Only ones are set here, so the bytes have to be cleared first.
    for (int X = 0; X < Width; ++X)
        if (Text.ReadDigit() == '0')
            Row[X / 8] |= std::uint8_t(0x80 >> (X % 8));
}

void ReadRowAsciiSamples(TPxMText &Text, const TPxMHeader &H, std::uint8_t *Row)
{
    if (H.Kind == '2') {
        for (int X = 0; X < H.Width; ++X)
            Row[X] = Scale(Text.ReadNumber(), H.MaxValue);
        return;
    }
    // The three samples are read into named values first because the file order is R, G, B while
    // the row stores B, G, R; the reads must happen in file order.
    for (int X = 0; X < H.Width; ++X) {
        const std::uint8_t R = Scale(Text.ReadNumber(), H.MaxValue);
        const std::uint8_t G = Scale(Text.ReadNumber(), H.MaxValue);
        const std::uint8_t B = Scale(Text.ReadNumber(), H.MaxValue);
        Row[3 * X] = B;
        Row[3 * X + 1] = G;
        Row[3 * X + 2] = R;
    }
}

void ReadRowP4(TFormatReadBuffer &In, int Width, std::uint8_t *Row)
{
    const std::size_t Bytes = (std::size_t(Width) + 7) / 8;
    In.ReadBlock(Row, Bytes);
    // The file has 1 for black and the palette has black at index 0, so each bit is inverted.
    for (std::size_t I = 0; I < Bytes; ++I)
        Row[I] = std::uint8_t(~Row[I]);
    // Clears the unused low bits of the last byte, which the inversion may have set. Width 10
    // leaves 2 used bits and a mask of 0xC0. A width divisible by 8 must skip this, since a shift
    // by 8 would give mask 0 and wipe eight real pixels.
    if (const int Spare = Width % 8; Spare != 0)
        Row[Bytes - 1] &= std::uint8_t(0xFF << (8 - Spare));
}

// Handles any pixel count, including 0, which lets the vector version use it for its remainder.
void SwapRedBlueScalar(std::uint8_t *P, std::size_t Pixels)
{
    for (std::size_t I = 0; I < Pixels; ++I, P += 3) {
        const std::uint8_t R = P[0];
        P[0] = P[2];
        P[2] = R;
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Sixteen pixels (three 16-byte vectors) per step. Pixels 5 and 10 straddle the vectors, so their
// bytes are fetched from the neighbour. All three loads come before the stores and steps never
// overlap, so no load waits for a store.
__attribute__((target("ssse3"))) void SwapRedBlueSSSE3(std::uint8_t *P, std::size_t Pixels)
{
    constexpr char Z = char(0x80); // shuffle index that gives 0
    // In each mask, entry n names the source byte that goes to output byte n. Slots marked Z come
    // out as 0, so the partial results can be joined with OR. Pixel 5 occupies bytes 15 to 17:
    // output byte 15 is therefore byte 1 of B, and output byte 17 is byte 15 of A. Pixel 10, bytes
    // 30 to 32, crosses from B to C in the same way.
    const __m128i MaskA = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, Z);
    const __m128i MaskAFromB = _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 1);
    const __m128i MaskB = _mm_setr_epi8(0, Z, 4, 3, 2, 7, 6, 5, 10, 9, 8, 13, 12, 11, Z, 15);
    const __m128i MaskBFromA = _mm_setr_epi8(Z, 15, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z);
    const __m128i MaskBFromC = _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 0, Z);
    const __m128i MaskC = _mm_setr_epi8(Z, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13);
    const __m128i MaskCFromB = _mm_setr_epi8(14, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z);
    std::size_t I = 0;
    // Only full groups of 48 bytes are touched, so nothing past the row's pixels is read or
    // written. With 35 pixels the loop runs twice and leaves 3 for the scalar code.
    for (; I + 16 <= Pixels; I += 16, P += 48) {
        auto *V = reinterpret_cast<__m128i *>(P);
        const __m128i A = _mm_loadu_si128(V);
        const __m128i B = _mm_loadu_si128(V + 1);
        const __m128i C = _mm_loadu_si128(V + 2);
        _mm_storeu_si128(V, _mm_or_si128(_mm_shuffle_epi8(A, MaskA), _mm_shuffle_epi8(B, MaskAFromB)));
        _mm_storeu_si128(
            V + 1, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(B, MaskB), _mm_shuffle_epi8(A, MaskBFromA)),
                                _mm_shuffle_epi8(C, MaskBFromC)));
        _mm_storeu_si128(V + 2, _mm_or_si128(_mm_shuffle_epi8(C, MaskC), _mm_shuffle_epi8(B, MaskCFromB)));
    }
    SwapRedBlueScalar(P, Pixels - I);
}
#endif

// RGB to BGR in place: the one per-pixel step of binary pixmaps, so it gets the vector unit where
// there is one.
void SwapRedBlue(std::uint8_t *P, std::size_t Pixels)
{
#if defined(__x86_64__) || defined(__i386__)
    // The processor is queried on the first call only. The check has to come before the vector
    // routine, whose instructions would fault on a processor without SSSE3.
    static const bool HasSSSE3 = __builtin_cpu_supports("ssse3");
    if (HasSSSE3) {
        SwapRedBlueSSSE3(P, Pixels);
        return;
    }
#endif
    SwapRedBlueScalar(P, Pixels);
}

// Decodes kinds '5' and '6' in place, so the row needs room for exactly the bytes read. With a
// maximum of 255 the table would map each value to itself, and the lookup is skipped.
void ReadRowBinarySamples(TFormatReadBuffer &In, const TPxMHeader &H,
                          const std::array<std::uint8_t, 256> &Table, std::uint8_t *Row)
{
    const std::size_t Pixels = std::size_t(H.Width);
    const bool Identity = H.MaxValue == 255;
    if (H.Kind == '5') {
        In.ReadBlock(Row, Pixels);
        if (!Identity)
            for (std::size_t X = 0; X < Pixels; ++X)
                Row[X] = Table[Row[X]];
        return;
    }
    // Read straight into the row, then turn RGB into the picture's BGR in place.
    In.ReadBlock(Row, Pixels * 3);
    if (Identity) {
        SwapRedBlue(Row, Pixels);
        return;
    }
    for (std::size_t X = 0; X < Pixels; ++X, Row += 3) {
        // Red is saved because its place is overwritten before it is stored at the other end. With
        // maximum 15, the file's triple 15, 0, 7 becomes 119, 0, 255 in the row.
        const std::uint8_t R = Row[0];
        Row[0] = Table[Row[2]];
        Row[1] = Table[Row[1]];
        Row[2] = Table[R];
    }
}

// Output through a 1024-byte buffer, flushed when full and at the end.
class TPxMOutput
{
public:
    explicit TPxMOutput(TStream &Stream) : FStream(Stream) {}

    void Put(std::uint8_t C)
    {
        // Flushes before storing, not after, so a full buffer waits until one more byte arrives.
        // That is why the last bytes depend on an explicit Flush by the caller.
        if (FLen == FBuf.size())
            Flush();
        FBuf[FLen++] = C;
    }
    void PutText(const std::string &S)
    {
        for (char C : S)
            Put(std::uint8_t(C));
    }
    void PutNumber(int Value)
    {
        // The longest 32-bit int takes 11 characters, so to_chars always has room and its error
        // code needs no check.
        char Digits[16];
        const auto Result = std::to_chars(Digits, Digits + sizeof Digits, Value);
        for (const char *P = Digits; P != Result.ptr; ++P)
            Put(std::uint8_t(*P));
    }
    void Flush()
    {
        FStream.WriteBuffer(FBuf.data(), FLen);
        FLen = 0;
    }

private:
    // Held by reference, so the stream must outlive this object.
    TStream &FStream;
    std::array<std::uint8_t, 1024> FBuf{};
    std::size_t FLen = 0;
};

enum class TPxMKind { Bitmap, Graymap, Pixmap };

// Throws before any byte is written. Bitmaps and graymaps pass on either the matching depth or the
// matching palette, which is why their row writers also handle pictures of another depth through
// GetPixel; a pixmap needs 24 bits because its writer reads the row as byte triples.
void CheckWritable(TPxMKind Kind, const TPixelGraphic &Graphic)
{
    const std::string Invalid = GetLangStr(36);
    switch (Kind) {
    case TPxMKind::Bitmap:
        if (Graphic.GetBitCount() != pgbc1 && Graphic.GetPaletteIdent() != pBlackWhite)
            FailWrite("PBM: " + Invalid);
        break;
    case TPxMKind::Graymap:
        if (Graphic.GetBitCount() != pgbc8 && Graphic.GetPaletteIdent() != pGray256)
            FailWrite("PGM: " + Invalid);
        break;
    case TPxMKind::Pixmap:
        if (Graphic.GetBitCount() != pgbc24)
            FailWrite("PPM: " + Invalid);
        break;
    }
}

// PBM stores 1 for black, the picture's black-and-white palette has black at index 0.
void WriteRowBitmap(TPxMOutput &Out, const TPixelGraphic &Graphic, int Y, bool Binary)
{
    const int Width = Graphic.GetWidth();
    if (Binary) {
        if (Graphic.GetBitCount() == pgbc1) {
            const std::uint8_t *Row = Graphic.GetScanLine(Y);
            for (int I = 0; I < (Width + 7) / 8; ++I)
                Out.Put(std::uint8_t(~Row[I]));
            return;
        }
        // A black-and-white palette on a deeper picture: pack its indices.
        for (int X = 0; X < Width; X += 8) {
            // Starts as all white and sets a bit for each pixel of index 0. The second loop
            // condition stops at the picture's edge: at width 10 the second byte covers pixels 8
            // and 9 and its other six bits stay 0.
            std::uint8_t Byte = 0;
            for (int B = 0; B < 8 && X + B < Width; ++B)
                if (Graphic.GetPixel(X + B, Y) == 0)
                    Byte |= std::uint8_t(0x80 >> B);
            Out.Put(Byte);
        }
        return;
    }
    for (int X = 0; X < Width; ++X) {
        if (X > 0)
            Out.Put(' ');
        Out.Put(Graphic.GetPixel(X, Y) != 0 ? '0' : '1');
    }
    Out.Put('\n');
}

// Writes palette indices as gray values, which matches the fixed maximum of 255 in the header.
// ASCII rows put blanks between the numbers and end with a line feed; binary rows have no
// separators, as an extra byte would shift the pixels after it.
void WriteRowGraymap(TPxMOutput &Out, const TPixelGraphic &Graphic, int Y, bool Binary)
{
    const int Width = Graphic.GetWidth();
    const std::uint8_t *Row = Graphic.GetScanLine(Y);
    const bool Bytes = Graphic.GetBitCount() == pgbc8;
    for (int X = 0; X < Width; ++X) {
        const int Index = Bytes ? Row[X] : Graphic.GetPixel(X, Y);
        if (Binary) {
            Out.Put(std::uint8_t(Index));
        } else {
            if (X > 0)
                Out.Put(' ');
            Out.PutNumber(Index);
        }
    }
    if (!Binary)
        Out.Put('\n');
}

void WriteRowPixmap(TPxMOutput &Out, const TPixelGraphic &Graphic, int Y, bool Binary)
{
    const int Width = Graphic.GetWidth();
    const std::uint8_t *Row = Graphic.GetScanLine(Y);
    for (int X = 0; X < Width; ++X) {
        const std::uint8_t *P = Row + 3 * X;
        if (Binary) {
            // The row holds B, G, R and the file wants R, G, B, hence the descending indices here
            // and in the ASCII branch.
            Out.Put(P[2]);
            Out.Put(P[1]);
            Out.Put(P[0]);
        } else {
            if (X > 0)
                Out.Put(' ');
            Out.PutNumber(P[2]);
            Out.Put(' ');
            Out.PutNumber(P[1]);
            Out.Put(' ');
            Out.PutNumber(P[0]);
        }
    }
    if (!Binary)
        Out.Put('\n');
}

} // namespace

// The derived constructors run after this one and replace ClassName with their own; HasSignature
// stays as set here for all three.
TPxMFileFormatReader::TPxMFileFormatReader()
{
    ClassName = "TPxMFileFormatReader";
    HasSignature = true;
}

void TPxMFileFormatReader::ReadImage(TStream &Stream, TPixelGraphic &Graphic, int ImageIndex) const
{
    if (ImageIndex != 0)
        throw EPGPxMFileFormatReader("PxM: " + FormatLangStr(7, "Index"));
    Graphic.SetGamma(ScreenGamma);
    TPxMText Text(Stream);
    const TPxMHeader H = ReadHeader(Text);
    // Comes before SetSize, so a tiny file that claims a huge picture is refused before pixel
    // memory is requested. For ASCII kinds the check is only a lower bound, and the data may still
    // run out while rows are being read.
    if (!HoldsPixelData(H, Text.Bytes().Remaining()))
        FailEndOfFile();

    const TPGBitCount BitCount = BitCountOf(H);
    Graphic.SetSize(H.Width, H.Height, BitCount);
    if (BitCount == pgbc1)
        Graphic.SetPaletteIdent(pBlackWhite);
    else if (BitCount == pgbc8)
        Graphic.SetPaletteIdent(pGray256);

    const std::array<std::uint8_t, 256> Table = ScaleTable(H.MaxValue);
    // Created after the header checks and SetSize, so a file refused there fires no start or end
    // event.
    TProgressScope Progress(Graphic);
    for (int Y = 0; Y < H.Height; ++Y) {
        std::uint8_t *Row = Graphic.GetScanLine(Y);
        switch (H.Kind) {
        case '1':
            ReadRowP1(Text, H.Width, Row);
            break;
        case '2':
        case '3':
            ReadRowAsciiSamples(Text, H, Row);
            break;
        case '4':
            ReadRowP4(Text.Bytes(), H.Width, Row);
            break;
        // Kinds '5' and '6', the only ones left after ReadKind's range check.
        default:
            ReadRowBinarySamples(Text.Bytes(), H, Table, Row);
            break;
        }
        // A true result means stop. The current row is already complete, so clearing begins with
        // the next one; after the last row the range is empty and nothing is cleared.
        if (Graphic.Progress(Y, H.Height)) {
            ZeroRows(Graphic, Y + 1, H.Height);
            break;
        }
    }
}

void TPxMFileFormatReader::GetInfo(TStream &Stream, int ImageIndex, TGraphicInfo &Info) const
{
    TFileFormatReader::GetInfo(Stream, ImageIndex, Info);
    if (ImageIndex != 0)
        FailRead(FormatLangStr(20, "Index"));
    // Only the kind and the two sizes are read: the maximum value isn't needed, because the bit
    // count follows from the kind alone, with the same mapping as BitCountOf.
    TPxMText Text(Stream);
    const char Kind = ReadKind(Text.Bytes());
    Info.Details = Kind <= '3' ? "ASCII" : "Binary";
    Info.BitCount = (Kind == '1' || Kind == '4') ? 1 : (Kind == '2' || Kind == '5') ? 8 : 24;
    Info.Width = Text.ReadNumber();
    Info.Height = Text.ReadNumber();
    Info.ColorText = ColorCountText(Info.BitCount);
}

TPBMFileFormatReader::TPBMFileFormatReader()
{
    Extension = "pbm";
    Description = "Portable Bitmap";
    ClassName = "TPBMFileFormatReader";
}

// Claims just the ASCII and binary bitmap digits. The three readers' digit pairs don't overlap, so
// a header matches at most one of them, although the inherited ReadImage decodes all six kinds.
bool TPBMFileFormatReader::IsFormat(const TFileHeader &Header) const
{
    return Header[0] == 'P' && (Header[1] == '1' || Header[1] == '4');
}

TPGMFileFormatReader::TPGMFileFormatReader()
{
    Extension = "pgm";
    Description = "Portable Graymap";
    ClassName = "TPGMFileFormatReader";
}

bool TPGMFileFormatReader::IsFormat(const TFileHeader &Header) const
{
    return Header[0] == 'P' && (Header[1] == '2' || Header[1] == '5');
}

TPPMFileFormatReader::TPPMFileFormatReader()
{
    Extension = "ppm";
    Description = "Portable Pixelmap";
    ClassName = "TPPMFileFormatReader";
}

bool TPPMFileFormatReader::IsFormat(const TFileHeader &Header) const
{
    return Header[0] == 'P' && (Header[1] == '3' || Header[1] == '6');
}

TPXMFileFormatWriter::TPXMFileFormatWriter()
{
    ClassName = "TPXMFileFormatWriter";
}

// Validates first, then writes the header, the rows and the buffered remainder. Extension decides
// the kind, so it must hold one of the three lower-case names; anything else throws.
void TPXMFileFormatWriter::WriteImage(TStream &Stream, const TPixelGraphic &Graphic)
{
    TPxMKind Kind;
    char Digit;
    if (Extension == "pbm") {
        Kind = TPxMKind::Bitmap;
        Digit = '1';
    } else if (Extension == "pgm") {
        Kind = TPxMKind::Graymap;
        Digit = '2';
    } else if (Extension == "ppm") {
        Kind = TPxMKind::Pixmap;
        Digit = '3';
    } else {
        // FailWrite never returns, so Kind and Digit are set whenever the code below is reached.
        FailWrite(kReadPrefix + FormatLangStr(19, Extension));
    }
    if (Graphic.GetWidth() < 1 || Graphic.GetHeight() < 1)
        FailWrite(kReadPrefix + GetLangStr(35));
    CheckWritable(Kind, Graphic);

    // Copied once, so the magic digit and all rows agree even if the setting changes while a
    // progress handler runs.
    const bool Binary = PxMWriteBinary;
    TPxMOutput Out(Stream);
    Out.Put('P');
    // Each binary kind lies three digits above its ASCII twin: '1' becomes '4' and '3' becomes
    // '6'.
    Out.Put(std::uint8_t(Binary ? Digit + 3 : Digit));
    Out.Put('\n');
    Out.PutNumber(Graphic.GetWidth());
    Out.Put(' ');
    Out.PutNumber(Graphic.GetHeight());
    Out.Put('\n');
    if (Kind != TPxMKind::Bitmap)
        Out.PutText("255\n");

    // Progress is reported on the picture's own events; firing them does not change the picture.
    auto &Events = const_cast<TPixelGraphic &>(Graphic);
    {
        TProgressScope Progress(Events);
        const int Height = Graphic.GetHeight();
        for (int Y = 0; Y < Height; ++Y) {
            switch (Kind) {
            case TPxMKind::Bitmap:
                WriteRowBitmap(Out, Graphic, Y, Binary);
                break;
            case TPxMKind::Graymap:
                WriteRowGraymap(Out, Graphic, Y, Binary);
                break;
            case TPxMKind::Pixmap:
                WriteRowPixmap(Out, Graphic, Y, Binary);
                break;
            }
            Events.Progress(Y, Height); // a writer finishes its file whatever the handler says
        }
    }
    // Sends what is still buffered, up to 1024 bytes. The output class has no destructor that does
    // this, so without the call the end of the file would be missing.
    Out.Flush();
}

TPBMFileFormatWriter::TPBMFileFormatWriter()
{
    Extension = "pbm";
    Description = "Portable Bitmap";
    ClassName = "TPBMFileFormatWriter";
    // Announces the one colour resolution this writer offers; the graymap and pixmap writers set
    // their own bit in the same way.
    CanWriteResolutions = ColorResBit(pgcrBlackWhite);
}

TPGMFileFormatWriter::TPGMFileFormatWriter()
{
    Extension = "pgm";
    Description = "Portable Graymap";
    ClassName = "TPGMFileFormatWriter";
    CanWriteResolutions = ColorResBit(pgcr256Grays);
}

TPPMFileFormatWriter::TPPMFileFormatWriter()
{
    Extension = "ppm";
    Description = "Portable Pixelmap";
    ClassName = "TPPMFileFormatWriter";
    CanWriteResolutions = ColorResBit(pgcr16M);
}

// Each registration passes on ownership of a new object through a unique_ptr, so nothing here
// keeps a pointer to it.
void RegisterPxMFormats()
{
    RegisterFileFormatReader(std::make_unique<TPBMFileFormatReader>());
    RegisterFileFormatReader(std::make_unique<TPGMFileFormatReader>());
    RegisterFileFormatReader(std::make_unique<TPPMFileFormatReader>());
    RegisterFileFormatWriter(std::make_unique<TPBMFileFormatWriter>());
    RegisterFileFormatWriter(std::make_unique<TPGMFileFormatWriter>());
    RegisterFileFormatWriter(std::make_unique<TPPMFileFormatWriter>());
}
