/*
 * Turns a list of frames into the bytes of a GIF89a file, held in memory until complete and only
 * then passed to a stream or a file. SaveBitmapAsGIF wraps one picture in a list and goes through
 * WriteGIFStream, which leaves the building to AssembleGIF. That checks the list, maps pixels to
 * palette indices, then emits the header, the tables and, per frame, its blocks and LZW data.
 * Several frames share one table where their colours fit and the list asks for it; otherwise
 * colours are collected again for each frame just before it is written.
 */
#include "GIFWriter.h"

#include "imagelib/core/SafeFileWrite.h"
#include "imagelib/core/Stream.h"
#include "platform/files/FileNames.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>

// Set to gwsDone once the bytes are assembled, before the stream is written to, so it speaks of
// building the file and not of storing it.
std::uint8_t GIFWriteStatus = gwsDone;

namespace {

constexpr int kMaxGIFSide = 65535;
constexpr std::string_view kClosingComment = "Written by the Morvane GIF89a writer";

struct TRGB
{
    std::uint8_t R = 0, G = 0, B = 0;
    bool operator==(const TRGB &) const = default;
};

// Entries below Count keep their index while colours are added, so indices already stored for
// earlier frames stay valid under a shared table. Entries from Count on stay black.
struct TPalette
{
    std::array<TRGB, 256> Colors{};
    int Count = 0;
    void Reset() { *this = TPalette(); }
};

struct TFrameIndices
{
    // Palette indices, rows in file order (interlaced frames in pass order).
    std::vector<std::uint8_t> Pixels;
    // A flag of its own, so that entry 255 can be the transparent one.
    std::optional<std::uint8_t> TransparentIndex;
};

using TBytes = std::vector<std::uint8_t>;

// Low byte first; bits above the 16th are dropped, which is why sizes and positions go through
// FitsTheFile and the delay is clamped beforehand.
void PutLE16(TBytes &Out, int Value)
{
    Out.push_back(std::uint8_t(Value & 0xFF));
    Out.push_back(std::uint8_t((Value >> 8) & 0xFF));
}

// The source rows in the order they are written: top to bottom, or GIF89a's four passes.
std::vector<int> RowsInFileOrder(int Height, bool Interlaced)
{
    std::vector<int> Rows;
    Rows.reserve(std::size_t(Height));
    if (!Interlaced) {
        for (int Y = 0; Y < Height; ++Y)
            Rows.push_back(Y);
        return Rows;
    }
    constexpr int Starts[] = {0, 4, 2, 1};
    constexpr int Steps[] = {8, 8, 4, 2};
    // For 10 rows the passes give 0 8, then 4, then 2 6, then 1 3 5 7 9; a pass that starts below
    // the last row adds nothing.
    for (int Pass = 0; Pass < 4; ++Pass)
        for (int Y = Starts[Pass]; Y < Height; Y += Steps[Pass])
            Rows.push_back(Y);
    return Rows;
}

// Adds the frame's colours to Palette in order of first appearance and fills its index buffer.
// False (GIFWriteStatus gwsTooManyColors) when the palette would need a 257th colour.
bool BuildColorIndices(const TFrameInfo &Frame, TPalette &Palette, TFrameIndices &Indices)
{
    GIFWriteStatus = gwsCollectingColors;
    // Alpha is dropped, not blended: the colour under a transparent pixel is kept.
    const QImage Source = Frame.Bitmap.convertToFormat(QImage::Format_ARGB32);
    const int Width = Source.width();
    const TRGB Key{std::uint8_t(qRed(Frame.TransparentColor)), std::uint8_t(qGreen(Frame.TransparentColor)),
                   std::uint8_t(qBlue(Frame.TransparentColor))};
    // Each collection decides its own transparent index: the palette may have been rebuilt.
    Indices.TransparentIndex.reset();
    // Pixels must already hold width times height entries: they are filled through a raw pointer
    // that cannot grow the buffer.
    std::uint8_t *Out = Indices.Pixels.data();
    for (const int Y : RowsInFileOrder(Source.height(), Frame.Interlaced)) {
        const auto *Line = reinterpret_cast<const QRgb *>(Source.constScanLine(Y));
        for (int X = 0; X < Width; ++X) {
            const TRGB Color{std::uint8_t(qRed(Line[X])), std::uint8_t(qGreen(Line[X])),
                             std::uint8_t(qBlue(Line[X]))};
            int Index = 0;
            while (Index < Palette.Count && !(Palette.Colors[std::size_t(Index)] == Color))
                ++Index;
            if (Index == Palette.Count) {
                // A 257th index would not fit the one byte per pixel. The palette keeps its 256
                // colours on failure, so a caller that goes on must reset it.
                if (Palette.Count == 256) {
                    GIFWriteStatus = gwsTooManyColors;
                    return false;
                }
                Palette.Colors[std::size_t(Palette.Count++)] = Color;
            }
            *Out++ = std::uint8_t(Index);
            // The first pixel of the key colour fixes the index; if that colour does not occur,
            // the index stays unset and the frame is written without transparency.
            if (Frame.Transparent && !Indices.TransparentIndex && Color == Key)
                Indices.TransparentIndex = std::uint8_t(Index);
        }
    }
    GIFWriteStatus = gwsDone;
    return true;
}

void WriteColorTable(TBytes &Out, const TPalette &Palette)
{
    // The format allows only power-of-two tables: 5 colours take 3 bits, so 8 entries or 24 bytes,
    // the last three entries black.
    const int Entries = 1 << BitsForColorCount(Palette.Count);
    for (int I = 0; I < Entries; ++I) {
        const TRGB &C = Palette.Colors[std::size_t(I)];
        Out.insert(Out.end(), {C.R, C.G, C.B});
    }
}

void WriteComment(TBytes &Out, const QByteArray &Text)
{
    if (Text.isEmpty())
        return;
    Out.insert(Out.end(), {0x21, 0xFE});
    for (qsizetype At = 0; At < Text.size(); At += 255) {
        const qsizetype Length = std::min<qsizetype>(255, Text.size() - At);
        Out.push_back(std::uint8_t(Length));
        Out.insert(Out.end(), Text.begin() + At, Text.begin() + At + Length);
    }
    Out.push_back(0);
}

// Packs codes least significant bit first into data sub-blocks of up to 255 bytes.
class TCodeWriter
{
public:
    explicit TCodeWriter(TBytes &Out) : FOut(Out) {}
    void Put(int Code, int Width)
    {
        // Fewer than 8 bits are left over between calls and LZWEncode's codes have at most 12, so
        // the accumulator holds no more than 19 bits.
        FAccumulator |= std::uint32_t(Code) << FBits;
        FBits += Width;
        while (FBits >= 8) {
            PutByte(std::uint8_t(FAccumulator));
            FAccumulator >>= 8;
            FBits -= 8;
        }
    }
    // Writes the last bits, the last sub-block and the zero-length block that ends the data.
    void Finish()
    {
        // Leftover bits go out as a whole byte with zeros above them. Without Finish the tail of
        // the data would stay in FBlock, as nothing flushes it on destruction.
        if (FBits > 0)
            PutByte(std::uint8_t(FAccumulator));
        FlushBlock();
        FOut.push_back(0);
    }

private:
    void PutByte(std::uint8_t Byte)
    {
        FBlock[FBlockSize++] = Byte;
        if (FBlockSize == 255)
            FlushBlock();
    }
    void FlushBlock()
    {
        if (FBlockSize == 0)
            return;
        FOut.push_back(std::uint8_t(FBlockSize));
        FOut.insert(FOut.end(), FBlock.begin(), FBlock.begin() + FBlockSize);
        FBlockSize = 0;
    }

    TBytes &FOut;
    std::array<std::uint8_t, 255> FBlock{};
    int FBlockSize = 0;
    std::uint32_t FAccumulator = 0;
    int FBits = 0;
};

// GIF's LZW compressor. Strings are found through an open-addressing hash keyed by
// (index << 12) + prefix code, so no string is ever allocated; a full code table is cleared.
void LZWEncode(TBytes &Out, std::span<const std::uint8_t> Indices, int ColorCount)
{
    constexpr int kHashSize = 5119; // prime, so the probe visits every slot
    constexpr int kMaxCodes = 4096;
    // The format's smallest code size here is 2, even for a two-colour table; that gives clear
    // code 4, end code 5, first free code 6 and codes of 3 bits.
    const int MinSize = std::max(2, BitsForColorCount(ColorCount));
    Out.push_back(std::uint8_t(MinSize));
    const int ClearCode = 1 << MinSize;
    const int EndCode = ClearCode + 1;
    int NextCode = ClearCode + 2;
    int Width = MinSize + 1;
    int MaxCode = (1 << Width) - 1;
    bool ClearPending = false;

    std::vector<std::int32_t> HashKeys(kHashSize + 1, -1);
    std::vector<std::uint16_t> HashCodes(kHashSize + 1, 0);
    TCodeWriter Codes(Out);
    const auto Output = [&](int Code) {
        Codes.Put(Code, Width);
        // The decoder widens its codes one code later than the table grows, so the width follows
        // the next free code after each code is written.
        if (ClearPending) {
            Width = MinSize + 1;
            MaxCode = (1 << Width) - 1;
            ClearPending = false;
        } else if (NextCode > MaxCode) {
            // With 3-bit codes, assigning code 7 makes NextCode 8; the next code still goes out in
            // 3 bits and those after it in 4. At 12 bits MaxCode becomes 4096, which NextCode does
            // not exceed, so the width stops there.
            ++Width;
            MaxCode = Width == 12 ? kMaxCodes : (1 << Width) - 1;
        }
    };

    Output(ClearCode);
    int Ent = Indices.empty() ? 0 : Indices[0];
    for (std::size_t I = 1; I < Indices.size(); ++I) {
        const int C = Indices[I];
        const std::int32_t Key = (std::int32_t(C) << 12) + Ent;
        // Both parts are below 4096, so the first slot lies inside the table. At most 4090 strings
        // are stored between clears, so a probe meets a free slot in the end.
        int Slot = (C << 4) ^ Ent;
        if (HashKeys[std::size_t(Slot)] != Key && HashKeys[std::size_t(Slot)] >= 0) {
            const int Step = Slot == 0 ? 1 : kHashSize - Slot;
            do {
                Slot -= Step;
                if (Slot < 0)
                    Slot += kHashSize;
            } while (HashKeys[std::size_t(Slot)] >= 0 && HashKeys[std::size_t(Slot)] != Key);
        }
        if (HashKeys[std::size_t(Slot)] == Key) {
            // The string so far plus C already has a code, which becomes the new prefix; nothing
            // is written until the string stops matching.
            Ent = HashCodes[std::size_t(Slot)];
            continue;
        }
        Output(Ent);
        Ent = C;
        if (NextCode < kMaxCodes) {
            HashKeys[std::size_t(Slot)] = Key;
            HashCodes[std::size_t(Slot)] = std::uint16_t(NextCode++);
        } else {
            // All 4096 codes are taken. The clear code still goes out at the old width, and
            // ClearPending narrows the width only after it. C, already in Ent, starts the first
            // string of the new table.
            std::fill(HashKeys.begin(), HashKeys.end(), -1);
            NextCode = ClearCode + 2;
            ClearPending = true;
            Output(ClearCode);
        }
    }
    Output(Ent);
    Output(EndCode);
    Codes.Finish();
}

bool FitsTheFile(const GIFFrameList &FrameList)
{
    if (FrameList.Frames.empty() || FrameList.Frames.size() > std::size_t(kMaxGIFFrames))
        return false;
    // The sums are taken in 64 bits so that a huge Left or Top cannot overflow int before it is
    // compared.
    return std::all_of(FrameList.Frames.begin(), FrameList.Frames.end(), [](const TFrameInfo &F) {
        const QSize Size = F.Bitmap.size();
        return !F.Bitmap.isNull() && F.Left >= 0 && F.Top >= 0 && Size.width() >= 1 && Size.height() >= 1 &&
               qint64(F.Left) + Size.width() <= kMaxGIFSide && qint64(F.Top) + Size.height() <= kMaxGIFSide;
    });
}

// Builds the file in memory; false as WriteGIFStream says.
bool AssembleGIF(GIFFrameList &FrameList, TBytes &Out)
{
    GIFWriteStatus = gwsStarted;
    if (!FitsTheFile(FrameList)) {
        GIFWriteStatus = gwsSizeOutOfRange;
        return false;
    }
    auto &Frames = FrameList.Frames;
    const bool SeveralFrames = Frames.size() > 1;
    bool Shared = FrameList.SharedPalette;
    int ScreenWidth = 0, ScreenHeight = 0;
    for (TFrameInfo &F : Frames) {
        F.Width = F.Bitmap.width();
        F.Height = F.Bitmap.height();
        // The screen reaches to the furthest right and bottom edges: a frame 100 wide at 0 and one
        // 50 wide at 80 give 130.
        ScreenWidth = std::max(ScreenWidth, F.Width + F.Left);
        ScreenHeight = std::max(ScreenHeight, F.Height + F.Top);
    }

    TPalette Palette;
    std::vector<TFrameIndices> Indices(Frames.size());
    for (std::size_t I = 0; I < Frames.size(); ++I) {
        Indices[I].Pixels.assign(std::size_t(Frames[I].Width) * std::size_t(Frames[I].Height), 0);
        // The first frame is collected even without sharing, since a lone frame uses the global
        // table. With a table per frame this result is replaced when the frame is written.
        if (I > 0 && !Shared)
            continue;
        if (!BuildColorIndices(Frames[I], Palette, Indices[I])) {
            if (I == 0)
                return false;
            // Together the frames have too many colours: each gets a table of its own below.
            Shared = false;
        }
    }

    const auto PutAscii = [&Out](std::string_view Text) { Out.insert(Out.end(), Text.begin(), Text.end()); };
    PutAscii("GIF89a");
    PutLE16(Out, ScreenWidth);
    PutLE16(Out, ScreenHeight);
    const bool GlobalTable = !SeveralFrames || Shared;
    Out.push_back(GlobalTable ? std::uint8_t(0x80 + BitsForColorCount(Palette.Count) - 1) : 0);
    Out.insert(Out.end(), {0, 0});
    if (GlobalTable)
        WriteColorTable(Out, Palette);

    if (SeveralFrames) {
        Out.insert(Out.end(), {0x21, 0xFF, 11});
        PutAscii("NETSCAPE2.0");
        Out.insert(Out.end(), {3, 1});
        PutLE16(Out, FrameList.LoopCount);
        Out.push_back(0);
    }

    for (std::size_t I = 0; I < Frames.size(); ++I) {
        const TFrameInfo &F = Frames[I];
        const bool OwnTable = SeveralFrames && !Shared;
        if (OwnTable) {
            // Each frame starts from an empty palette, which must then stay unchanged until its
            // table and LZW data are written below.
            Palette.Reset();
            if (!BuildColorIndices(F, Palette, Indices[I])) {
                Out.clear();
                return false;
            }
        }
        WriteComment(Out, F.Comment);

        const std::optional<std::uint8_t> Transparent =
            F.Transparent ? Indices[I].TransparentIndex : std::nullopt;
        const int Disposal = F.Disposal >= 1 && F.Disposal <= 3 ? F.Disposal : 0;
        // The disposal method sits above the two lowest bits: method 2 with a transparent index
        // gives 9.
        Out.insert(Out.end(), {0x21, 0xF9, 4, std::uint8_t(Disposal * 4 + (Transparent ? 1 : 0))});
        // A delay past the 16-bit field is held at its longest rather than wrapped to a short one.
        PutLE16(Out, std::clamp(F.Delay / 10, 0, 0xFFFF));
        Out.insert(Out.end(), {Transparent.value_or(0), 0});

        Out.push_back(0x2C);
        PutLE16(Out, F.Left);
        PutLE16(Out, F.Top);
        PutLE16(Out, F.Width);
        PutLE16(Out, F.Height);
        const int TableFlag = OwnTable ? 0x80 + BitsForColorCount(Palette.Count) - 1 : 0;
        Out.push_back(std::uint8_t(TableFlag + (F.Interlaced ? 0x40 : 0)));
        if (OwnTable)
            WriteColorTable(Out, Palette);
        LZWEncode(Out, Indices[I].Pixels, Palette.Count);
    }

    WriteComment(Out, QByteArray(kClosingComment.data(), qsizetype(kClosingComment.size())));
    Out.push_back(0x3B);
    GIFWriteStatus = gwsDone;
    return true;
}

} // namespace

int BitsForColorCount(int Count)
{
    for (int Bits = 1; Bits <= 8; ++Bits)
        if (Count <= (1 << Bits))
            return Bits;
    return 0;
}

bool WriteGIFStream(GIFFrameList &FrameList, TStream &Stream)
{
    TBytes Out;
    if (!AssembleGIF(FrameList, Out))
        return false;
    Stream.WriteBuffer(Out.data(), Out.size());
    return true;
}

bool SaveBitmapAsGIF(const QString &FileName, const QImage &Bitmap, bool Interlaced, bool Transparent,
                     QRgb TransparentColor)
{
    GIFFrameList List;
    TFrameInfo Frame;
    Frame.Bitmap = Bitmap;
    Frame.Interlaced = Interlaced;
    Frame.Transparent = Transparent;
    Frame.TransparentColor = TransparentColor;
    List.Frames.push_back(std::move(Frame));
    TMemoryStream Data;
    // Building in memory first means that a refused picture returns before any file is touched.
    if (!WriteGIFStream(List, Data))
        return false;
    WriteFileReplacing(FileNameToBytes(FileName).toStdString(),
                       [&Data](TStream &File) { File.WriteBuffer(Data.Data().data(), Data.Data().size()); });
    return true;
}
