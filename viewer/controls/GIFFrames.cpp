#include "viewer/controls/GIFFrames.h"

#include "imagelib/formats/GIFLZW.h"
#include "viewer/controls/FrameMemory.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// A frame that cannot be read whole: it is dropped and the reading ends.
struct EFrameDropped
{
};
// The caller's progress handler asked to stop.
struct ELoadAbandoned
{
};

std::uint16_t LE16(const std::uint8_t *P)
{
    return std::uint16_t(P[0] | P[1] << 8);
}

QRgb OpaqueColor(const std::uint8_t *Triple)
{
    return qRgb(Triple[0], Triple[1], Triple[2]);
}

class TGIFDecoder
{
public:
    TGIFDecoder(std::span<const std::uint8_t> AData, TGIFFile &AFile, const TGIFDecodeOptions &AOptions)
        : Data(AData), File(AFile), Options(AOptions)
    {
    }

    bool Decode();

private:
    std::size_t Left() const { return Data.size() - Cursor; }
    // The next N bytes, or null (consuming nothing) when the file ends before them.
    const std::uint8_t *Take(std::size_t N)
    {
        if (Left() < N)
            return nullptr;
        const std::uint8_t *P = Data.data() + Cursor;
        Cursor += N;
        return P;
    }
    void DoProgress()
    {
        if (Options.Progress && !Options.Progress(std::int64_t(Cursor), std::int64_t(Data.size())))
            throw ELoadAbandoned();
    }
    // False when the file ends inside the extension.
    bool ReadExtension(std::uint8_t Label);
    void ReadImageBlock(TGIFFrame &Frame);
    void DecodeFrameLZW(TGIFFrame &Frame);
    void ReserveMemory(const TGIFFrame &Frame);

    std::span<const std::uint8_t> Data;
    TGIFFile &File;
    const TGIFDecodeOptions &Options;
    std::size_t Cursor = 0;
    std::array<QRgb, 256> GlobalTable{};
    // The pending graphic control extension: packed byte, delay, transparent index.
    std::array<std::uint8_t, 6> GraphicControl{};
    std::string Comment;
    std::int64_t FrameMemory = 0;
    TFrameArena Arena;
};

bool TGIFDecoder::Decode()
{
    const std::uint8_t *Header = Take(6);
    if (!Header || std::memcmp(Header, "GIF", 3) != 0)
        return false;
    File.Version = Header[4] == '9' ? TGIFVersion::gvGIF89a : TGIFVersion::gvGIF87a;
    const std::uint8_t *Screen = Take(7);
    if (!Screen)
        return false;
    File.Width = LE16(Screen);
    File.Height = LE16(Screen + 2);
    GlobalTable.fill(qRgb(0, 0, 0));
    if (Screen[4] & 0x80) {
        File.ColorBits = (Screen[4] & 7) + 1;
        const std::uint8_t *Table = Take(3 * (std::size_t(1) << File.ColorBits));
        if (!Table)
            return false;
        for (int i = 0; i < 1 << File.ColorBits; ++i)
            GlobalTable[std::size_t(i)] = OpaqueColor(Table + 3 * i);
    }

    while (Cursor < Data.size()) {
        DoProgress();
        // A lone last byte is read as a pair with a zero.
        const std::uint8_t Introducer = Data[Cursor];
        const std::uint8_t Label = Left() >= 2 ? Data[Cursor + 1] : 0;
        Cursor = std::min(Data.size(), Cursor + 2);
        if (Introducer == 0x21) {
            if (!ReadExtension(Label))
                break;
        } else if (Introducer == 0x2C) {
            Cursor -= 2;
            if (File.Frames.size() >= std::size_t(kGIFMaxFrames))
                break;
            if (Left() >= 9 && (LE16(Data.data() + Cursor + 5) == 0 || LE16(Data.data() + Cursor + 7) == 0))
                return false;
            TGIFFrame Frame;
            try {
                ReadImageBlock(Frame);
            } catch (const EFrameDropped &) {
                break;
            }
            File.ColorBits = std::max(File.ColorBits, Frame.ColorBits);
            File.AnyTransparent = File.AnyTransparent || Frame.Transparent;
            File.AnyInterlaced = File.AnyInterlaced || Frame.Interlaced;
            File.Width = std::max(File.Width, Frame.Left + Frame.Width);
            File.Height = std::max(File.Height, Frame.Top + Frame.Height);
            Frame.Comment = std::exchange(Comment, {});
            GraphicControl.fill(0);
            File.Frames.push_back(std::move(Frame));
            if (Options.FirstImageOnly)
                break;
        } else if (Introducer == 0x3B) {
            break;
        }
    }
    DoProgress();
    return std::int64_t(File.Width) * File.Height * 4 <= kGIFMemoryBudget;
}

bool TGIFDecoder::ReadExtension(std::uint8_t Label)
{
    switch (Label) {
    case 0xF9: {
        const std::uint8_t *Block = Take(6);
        if (!Block)
            return false;
        std::memcpy(GraphicControl.data(), Block, 6);
        return true;
    }
    case 0xFE:
        Comment.clear();
        while (Cursor < Data.size() && Data[Cursor] != 0) {
            const std::size_t Length = Data[Cursor];
            if (Left() < Length + 1) {
                // Cut short inside the comment: the comment ends, so does the file.
                Cursor = Data.size();
                return false;
            }
            Comment.append(reinterpret_cast<const char *>(Data.data() + Cursor + 1), Length);
            Cursor += Length + 1;
        }
        GifSkipSubBlocks(Data, Cursor);
        return true;
    case 0x01:
        // The plain-text header has its own size byte; the text follows in sub-blocks.
        if (Cursor < Data.size())
            Cursor = std::min(Data.size(), Cursor + 1 + Data[Cursor]);
        GifSkipSubBlocks(Data, Cursor);
        return true;
    case 0xFF: {
        if (Cursor >= Data.size())
            return false;
        const std::size_t IdSize = Data[Cursor];
        const std::uint8_t *Id = Take(IdSize + 1);
        if (!Id)
            return false;
        if (IdSize == 11 && std::memcmp(Id + 1, "NETSCAPE2.0", 11) == 0 && Cursor < Data.size()) {
            const std::size_t BlockSize = Data[Cursor];
            const std::uint8_t *Block = Take(BlockSize + 1);
            if (!Block)
                return false;
            if (BlockSize >= 3)
                File.LoopCount = LE16(Block + 2);
        }
        GifSkipSubBlocks(Data, Cursor);
        return true;
    }
    default:
        return true;
    }
}

// What the frame and the logical screen it widens would take; past the budget the frame is
// dropped before any of its memory is taken.
void TGIFDecoder::ReserveMemory(const TGIFFrame &Frame)
{
    const std::int64_t W = Frame.Width, H = Frame.Height;
    std::int64_t Bytes = (W + 3) / 4 * 4 * H;
    if (Frame.Transparent)
        Bytes += (W + 31) / 32 * 4 * H;
    if (Frame.Disposal == 3)
        Bytes += 4 * W * H;
    const std::int64_t ScreenW = std::max<std::int64_t>(File.Width, Frame.Left + W);
    const std::int64_t ScreenH = std::max<std::int64_t>(File.Height, Frame.Top + H);
    if (FrameMemory + Bytes + 4 * ScreenW * ScreenH > kGIFMemoryBudget)
        throw EFrameDropped();
    FrameMemory += Bytes;
}

void TGIFDecoder::ReadImageBlock(TGIFFrame &Frame)
{
    const std::uint8_t *D = Take(10);
    if (!D)
        throw EFrameDropped();
    Frame.Left = LE16(D + 1);
    Frame.Top = LE16(D + 3);
    Frame.Width = LE16(D + 5);
    Frame.Height = LE16(D + 7);
    const std::uint8_t Packed = D[9];
    if (Frame.Width > kGIFMaxFrameSide || Frame.Height > kGIFMaxFrameSide)
        throw EFrameDropped();

    QList<QRgb> Colors(GlobalTable.begin(), GlobalTable.end());
    Frame.LocalTable = (Packed & 0x80) != 0;
    if (Frame.LocalTable) {
        Frame.ColorBits = (Packed & 7) + 1;
        const std::uint8_t *Table = Take(3 * (std::size_t(1) << Frame.ColorBits));
        if (!Table)
            throw EFrameDropped();
        Colors.fill(qRgb(0, 0, 0));
        for (int i = 0; i < 1 << Frame.ColorBits; ++i)
            Colors[i] = OpaqueColor(Table + 3 * i);
    }
    Frame.Interlaced = (Packed & 0x40) != 0;

    const int Disposal = (GraphicControl[1] >> 2) & 7;
    Frame.Disposal = Disposal <= 3 ? Disposal : 2;
    Frame.Delay = LE16(&GraphicControl[2]) * 10;
    Frame.Transparent = (GraphicControl[1] & 1) != 0;
    Frame.TransparentIndex = GraphicControl[4];

    ReserveMemory(Frame);
    Frame.Bitmap = Arena.NewImage(Frame.Width, Frame.Height, QImage::Format_Indexed8);
    if (Frame.Bitmap.isNull())
        throw EFrameDropped();
    Frame.Bitmap.setColorTable(Colors);
    Frame.Bitmap.fill(0);
    if (Frame.Transparent) {
        Frame.Mask = Arena.NewImage(Frame.Width, Frame.Height, QImage::Format_Mono);
        if (Frame.Mask.isNull())
            throw EFrameDropped();
        Frame.Mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        Frame.Mask.fill(1);
    }
    if (Frame.Disposal == 3) {
        Frame.SavedArea = Arena.NewImage(Frame.Width, Frame.Height, QImage::Format_ARGB32);
        if (Frame.SavedArea.isNull())
            throw EFrameDropped();
    }
    DecodeFrameLZW(Frame);
}

void TGIFDecoder::DecodeFrameLZW(TGIFFrame &Frame)
{
    if (Cursor >= Data.size())
        throw EFrameDropped();
    const int MinSize = Data[Cursor++];
    TGifCodeReader Input(Data, Cursor);
    if (MinSize > kGifMaxMinCodeSize) {
        // The clear code would lie past the 4096-entry tables: the frame stays undecoded.
        Input.SkipRest();
        return;
    }
    const auto LZW = std::make_unique<TGifLZW>(Input, MinSize);

    const bool ReportRows = Options.Progress && std::int64_t(Frame.Width) * Frame.Height > 100000;
    const int RowStep = Frame.Width > 320 ? 32 : 64;
    TGifRowOrder Order(Frame.Height, Frame.Interlaced);
    std::uint8_t *Line = Frame.Bitmap.scanLine(0);
    std::uint8_t *MaskLine = Frame.Transparent ? Frame.Mask.scanLine(0) : nullptr;
    int X = 0;
    int RowsDone = 0;
    bool Complete = false;
    for (int Value = LZW->FirstValue(); Value >= 0; Value = LZW->GifLZWReadByte()) {
        Line[X] = std::uint8_t(Value);
        if (MaskLine && Value != Frame.TransparentIndex)
            MaskLine[X >> 3] &= std::uint8_t(~(0x80 >> (X & 7)));
        if (++X < Frame.Width)
            continue;
        ++RowsDone;
        if (ReportRows && RowsDone % RowStep == 0)
            DoProgress();
        if (!Order.NextRow()) {
            Complete = true;
            break;
        }
        Line = Frame.Bitmap.scanLine(Order.Row);
        if (MaskLine)
            MaskLine = Frame.Mask.scanLine(Order.Row);
        X = 0;
    }
    // A frame the file's end cut off is not shown half drawn: the animation keeps the frames that
    // were complete. One whose own data ends early (an end code) keeps what it drew.
    if (!Complete && Input.FileEnded)
        throw EFrameDropped();
    Input.SkipRest();
}

} // namespace

bool DecodeGIFFile(std::span<const std::uint8_t> Data, TGIFFile &File, const TGIFDecodeOptions &Options)
{
    File = TGIFFile();
    bool Loaded = false;
    try {
        Loaded = TGIFDecoder(Data, File, Options).Decode();
    } catch (const ELoadAbandoned &) {
        Loaded = false;
    }
    if (!Loaded)
        File = TGIFFile();
    return Loaded;
}

QImage NewComposite(const TGIFFile &File)
{
    QImage Composite(File.Width, File.Height, QImage::Format_ARGB32);
    Composite.fill(File.AnyTransparent ? qRgba(0, 0, 0, 0) : qRgb(0, 0, 0));
    return Composite;
}

namespace {

QRgb *CompositeRow(QImage &Composite, const TGIFFrame &Frame, int Y)
{
    return reinterpret_cast<QRgb *>(Composite.scanLine(Frame.Top + Y)) + Frame.Left;
}

} // namespace

void DrawGIFFrame(TGIFFrame &Frame, QImage &Composite)
{
    if (Frame.Width == 0 || Frame.Left + Frame.Width > Composite.width() ||
        Frame.Top + Frame.Height > Composite.height())
        return;
    if (Frame.Disposal == 3 && !Frame.SavedArea.isNull())
        for (int Y = 0; Y < Frame.Height; ++Y)
            std::memcpy(Frame.SavedArea.scanLine(Y), CompositeRow(Composite, Frame, Y),
                        4 * std::size_t(Frame.Width));
    const QList<QRgb> Colors = Frame.Bitmap.colorTable();
    for (int Y = 0; Y < Frame.Height; ++Y) {
        const std::uint8_t *Source = Frame.Bitmap.constScanLine(Y);
        QRgb *Target = CompositeRow(Composite, Frame, Y);
        if (Frame.Transparent) {
            const std::uint8_t *Mask = Frame.Mask.constScanLine(Y);
            for (int X = 0; X < Frame.Width; ++X)
                if (!(Mask[X >> 3] & (0x80 >> (X & 7))))
                    Target[X] = Colors[Source[X]];
        } else {
            for (int X = 0; X < Frame.Width; ++X)
                Target[X] = Colors[Source[X]];
        }
    }
}

void DisposeGIFFrame(const TGIFFrame &Frame, QImage &Composite, bool CompositeHasMask)
{
    if (Frame.Width == 0 || Frame.Left + Frame.Width > Composite.width() ||
        Frame.Top + Frame.Height > Composite.height())
        return;
    if (Frame.Disposal == 2) {
        const QRgb Background = CompositeHasMask ? qRgba(0, 0, 0, 0) : qRgb(0, 0, 0);
        for (int Y = 0; Y < Frame.Height; ++Y)
            std::fill_n(CompositeRow(Composite, Frame, Y), Frame.Width, Background);
    } else if (Frame.Disposal == 3 && !Frame.SavedArea.isNull()) {
        for (int Y = 0; Y < Frame.Height; ++Y)
            std::memcpy(CompositeRow(Composite, Frame, Y), Frame.SavedArea.constScanLine(Y),
                        4 * std::size_t(Frame.Width));
    }
}
