/*
 * Decodes the first image of a GIF held in memory into 8-bit rows with a 256-entry palette.
 * ReadGif walks the header, colour tables and extensions through one TGifInput, whose position all
 * the steps share. It then hands that input to DecodeImage, where TCodeReader pulls LZW codes out
 * of the sub-blocks, TLzwStrings expands them and TRowSink places the pixels. Errors are thrown by
 * number through Fail, and the caller's bitmap is filled only after the whole decode has
 * succeeded.
 */
#include "filelist/loaders/GifMap.h"

#include "filelist/loaders/LzwStrings.h"

#include "imagelib/formats/ByteOrder.h"

#include <algorithm>

namespace {

constexpr std::array<const char *, 10> kGifMessages = {
    "GIF file not found", "Not a GIF file", "Missing color table", "Bad data",  "No data", "Unexpected EOF",
    "Bad code size",      "Bad code",       "Bad bit size",        "Bad bitmap"};

// The decoder's row buffer.
constexpr int kMaxWidth = 2048;
constexpr int kTableSize = 4096;
constexpr int kMaxCodeBits = 12;

[[noreturn]] void Fail(int Number)
{
    throw EGifException(Number);
}

// The file as a sequence of bytes that ends in "Unexpected EOF".
class TGifInput
{
public:
    explicit TGifInput(std::span<const std::uint8_t> Data) : FData(Data) {}

    std::uint8_t Byte()
    {
        if (FPos >= FData.size())
            Fail(6);
        return FData[FPos++];
    }
    // The pointer looks into the caller's data and stays valid only as long as that does.
    const std::uint8_t *Take(std::size_t Count)
    {
        if (Count > FData.size() - FPos)
            Fail(6);
        const std::uint8_t *P = FData.data() + FPos;
        FPos += Count;
        return P;
    }
    // Skips data sub-blocks up to and including the block of length 0.
    void SkipSubBlocks()
    {
        while (const std::uint8_t Length = Byte())
            Take(Length);
    }

private:
    std::span<const std::uint8_t> FData;
    std::size_t FPos = 0;
};

std::vector<TColor> ReadColorTable(TGifInput &In, std::uint8_t Flags)
{
    // The low three bits give the size: 7 means 1 << 8, so 256 colours in 768 bytes.
    const std::size_t Count = std::size_t(1) << ((Flags & 7) + 1);
    const std::uint8_t *P = In.Take(3 * Count);
    std::vector<TColor> Table(Count);
    for (std::size_t I = 0; I < Count; ++I)
        Table[I] = RGB(P[3 * I], P[3 * I + 1], P[3 * I + 2]);
    return Table;
}

// Codes least significant bit first, from the data sub-blocks of the image.
class TCodeReader
{
public:
    explicit TCodeReader(TGifInput &In) : FIn(In) {}

    int Read(int Bits)
    {
        // A byte is added only while fewer than Bits bits are held, so 12-bit codes never need
        // more than 19 bits of the buffer. A code may span two sub-blocks.
        while (FCount < Bits) {
            if (FBlockLeft == 0) {
                FBlockLeft = FIn.Byte();
                // A block of length 0 ends the image data; meeting it while a code is still needed
                // fails the whole picture.
                if (FBlockLeft == 0)
                    Fail(5);
            }
            FBuffer |= std::uint32_t(FIn.Byte()) << FCount;
            FCount += 8;
            --FBlockLeft;
        }
        const int Code = int(FBuffer & ((1u << Bits) - 1));
        FBuffer >>= Bits;
        FCount -= Bits;
        return Code;
    }

private:
    TGifInput &FIn;
    std::uint32_t FBuffer = 0;
    int FCount = 0;
    int FBlockLeft = 0;
};

// Where decoded pixels go: row after row, in interlaced order when the image says so. Pixels past
// the last row are dropped; rows the data never reaches keep 0.
class TRowSink
{
public:
    TRowSink(TPreviewBitmap &Bitmap, bool Interlaced) : FBitmap(Bitmap), FInterlaced(Interlaced) {}

    bool Full() const { return FRow >= FBitmap.Height; }
    void Put(std::uint8_t Pixel)
    {
        if (Full())
            return;
        FBitmap.Row(FRow)[FX] = Pixel;
        if (++FX == FBitmap.Width) {
            FX = 0;
            NextRow();
        }
    }

private:
    void NextRow()
    {
        if (!FInterlaced) {
            ++FRow;
            return;
        }
        static constexpr int Start[] = {0, 4, 2, 1};
        static constexpr int Step[] = {8, 8, 4, 2};
        // With 5 rows the order is 0, 4, 2, 1, 3. The loop skips passes that a low picture has no
        // rows for; after the last pass FRow stays past the end, which makes Full() true.
        FRow += Step[FPass];
        while (FRow >= FBitmap.Height && FPass < 3) {
            ++FPass;
            FRow = Start[FPass];
        }
    }

    TPreviewBitmap &FBitmap;
    bool FInterlaced;
    int FRow = 0;
    int FX = 0;
    int FPass = 0;
};

void DecodeImage(TGifInput &In, int MinCodeSize, TRowSink &Sink)
{
    const int ClearCode = 1 << MinCodeSize;
    const int EndCode = ClearCode + 1;
    TLzwStrings Strings(ClearCode);
    const auto Put = [&](std::uint8_t Pixel) { Sink.Put(Pixel); };
    TCodeReader Codes(In);
    int Bits = MinCodeSize + 1;
    int Next = EndCode + 1;
    int Previous = -1;
    while (!Sink.Full()) {
        if (Next >= kTableSize && Bits == kMaxCodeBits) {
            // The table is full: only a Clear may come next.
            if (Codes.Read(Bits) != ClearCode)
                Fail(9);
            Bits = MinCodeSize + 1;
            Next = EndCode + 1;
            Previous = -1;
            continue;
        }
        int Code = Codes.Read(Bits);
        if (Code == EndCode)
            return;
        if (Code == ClearCode || Previous < 0) {
            while (Code == ClearCode)
                Code = Codes.Read(Bits = MinCodeSize + 1);
            Next = EndCode + 1;
            if (Code == EndCode)
                Fail(8);
            // The first code has no string before it, so it must be a root; one past the table
            // counts as pixel 0.
            if (Code >= Next)
                Code = 0;
            Sink.Put(std::uint8_t(Code < ClearCode ? Code : 0));
            Previous = Code < ClearCode ? Code : 0;
            continue;
        }
        std::uint8_t Head;
        if (Code < Next) {
            Head = Strings.First(Code);
            Strings.Write(Code, Put);
        } else if (Code == Next) {
            // The code is the entry about to be added: the string of Previous followed by its own
            // first byte. With MinCodeSize 2, codes 1 and 6 after a Clear give 1, then 1 1.
            Head = Strings.First(Previous);
            Strings.Write(Previous, Put);
            Sink.Put(Head);
        } else {
            Fail(8);
        }
        Strings.Add(Next++, Previous, Head);
        // With MinCodeSize 8, codes start at 9 bits and go to 10 once Next reaches 512.
        if (Next == (1 << Bits) && Bits < kMaxCodeBits)
            ++Bits;
        Previous = Code;
    }
}

} // namespace

EGifException::EGifException(int Number)
    : ELoaderException(Number, kGifMessages[std::size_t(std::clamp(Number, 1, 10) - 1)])
{
}

void ReadGif(std::span<const std::uint8_t> Data, TPreviewBitmap &Bitmap)
{
    Bitmap.Clear();
    TGifInput In(Data);
    if (Data.size() < 3 || Data[0] != 'G' || Data[1] != 'I' || Data[2] != 'F')
        Fail(2);
    In.Take(6);
    const std::uint8_t ScreenFlags = In.Take(7)[4];
    if ((ScreenFlags & 0x80) == 0)
        Fail(3);
    const std::vector<TColor> GlobalTable = ReadColorTable(In, ScreenFlags);

    // Every extension, whatever its label, is blocks of a length byte and that many bytes: the fixed
    // part of a plain-text or application block is the first of them.
    for (;;) {
        // Bytes other than ',' and '!' are passed over, so a file without an image ends in
        // "Unexpected EOF".
        const std::uint8_t Introducer = In.Byte();
        if (Introducer == ',')
            break;
        if (Introducer == '!') {
            In.Byte();
            In.SkipSubBlocks();
        }
    }
    const std::uint8_t *Descriptor = In.Take(9);
    const int Width = LE16(Descriptor + 4);
    const int Height = LE16(Descriptor + 6);
    const std::uint8_t Flags = Descriptor[8];
    // A local table lies between the descriptor and the code size, so it has to be read before
    // going on.
    std::vector<TColor> Table = (Flags & 0x80) ? ReadColorTable(In, Flags) : GlobalTable;
    if (Width == 0 || Height == 0)
        Fail(4);
    const int MinCodeSize = In.Byte();
    if (MinCodeSize < 2 || MinCodeSize > 9)
        Fail(7);
    // With a 16-bit height this bounds the pixels to 2048 by 65,535 bytes, which is below
    // kMaxPreviewBytes without a further test.
    if (Width > kMaxWidth)
        Fail(9);

    TPreviewBitmap Result;
    Result.Width = Width;
    Result.Height = Height;
    Result.BitCount = 8;
    // A pixel can be any byte value, so the palette is filled up with black until each value has
    // an entry.
    Table.resize(256, RGB(0, 0, 0));
    Result.Palette = std::move(Table);
    Result.Pixels.assign(std::size_t(Width) * std::size_t(Height), 0);
    TRowSink Sink(Result, (Flags & 0x40) != 0);
    DecodeImage(In, MinCodeSize, Sink);
    Bitmap = std::move(Result);
}

void TGifmap::LoadFromStream(TStream &Stream)
{
    LoadOrLeaveEmpty([&] { ReadGif(ReadRestOfStream(Stream), FBitmap); });
}
