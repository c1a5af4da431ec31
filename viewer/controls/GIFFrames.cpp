/*
 * Turns a GIF held in memory into frames of palette indices and keeps them drawn on one picture,
 * the composite, which may be smaller than the screen. DecodeGIFFile parses the data through
 * TGIFDecoder, then sets the frames' area, the step and the composite in that order, since each
 * rests on the one before, and draws frame 0. Playing on means calling DisposeGIFFrame for the
 * frame shown and then DrawGIFFrame for the next, on the same composite; a frame of disposal 3
 * carries the pixels it covered from one call to the other. GIFScreenPicture enlarges the
 * composite back to the full logical screen.
 */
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

// Low byte first: 0x40 0x01 gives 320. Reads two bytes unchecked, so the caller must know they are
// there.
std::uint16_t LE16(const std::uint8_t *P)
{
    return std::uint16_t(P[0] | P[1] << 8);
}

QRgb OpaqueColor(const std::uint8_t *Triple)
{
    return qRgb(Triple[0], Triple[1], Triple[2]);
}

// Serves one file: Cursor runs forward through Data while frames are added to File. The data, File
// and Options are referred to, not copied, and must outlive it.
class TGIFDecoder
{
public:
    TGIFDecoder(std::span<const std::uint8_t> AData, TGIFFile &AFile, const TGIFDecodeOptions &AOptions)
        : Data(AData), File(AFile), Options(AOptions)
    {
    }

    bool Decode();

private:
    // Cursor must stay within Data: the subtraction is unsigned and would wrap to a huge count.
    // That is why the jumps elsewhere are capped with std::min.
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
        // The exception passes through Decode, which catches EFrameDropped alone, up to
        // DecodeGIFFile, which then empties the file.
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
    // The last comment read, waiting for the next complete frame to take it.
    std::string Comment;
    // Bytes charged for the frames accepted so far; the composite is not in it, as its size
    // changes with FramesArea.
    std::int64_t FrameMemory = 0;
    // The rectangle around the frames accepted so far, which bounds the composite.
    QRect FramesArea;
    TFrameArena Arena;
};

// False means no usable file: a bad or cut header, a frame of zero width or height, or a screen
// over the budget. A cut extension or a dropped frame merely ends the loop, and the frames before
// it are kept.
bool TGIFDecoder::Decode()
{
    const std::uint8_t *Header = Take(6);
    if (!Header || std::memcmp(Header, "GIF", 3) != 0)
        return false;
    // The fifth character tells the two apart, "GIF89a" against "GIF87a"; anything but a 9 there
    // counts as 87a.
    File.Version = Header[4] == '9' ? TGIFVersion::gvGIF89a : TGIFVersion::gvGIF87a;
    const std::uint8_t *Screen = Take(7);
    if (!Screen)
        return false;
    File.Width = LE16(Screen);
    File.Height = LE16(Screen + 2);
    GlobalTable.fill(qRgb(0, 0, 0));
    // The top bit announces a global table and the low three bits give its size: 7 means 8 bits,
    // so 256 colours in 768 bytes. Entries past a shorter table stay black.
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
            // Steps back because ReadImageBlock takes the separator as the first of its ten bytes.
            Cursor -= 2;
            if (File.Frames.size() >= std::size_t(kGIFMaxFrames))
                break;
            // Width and height lie 5 and 7 bytes after the separator. A zero in either refuses the
            // whole file, and it also lets the row loop in DecodeFrameLZW count on at least one
            // pixel.
            if (Left() >= 9 && (LE16(Data.data() + Cursor + 5) == 0 || LE16(Data.data() + Cursor + 7) == 0))
                return false;
            TGIFFrame Frame;
            try {
                ReadImageBlock(Frame);
            } catch (const EFrameDropped &) {
                break;
            }
            // Reached by complete frames alone, so a dropped one leaves no trace in the file's
            // size or flags. A frame 40 wide at Left 80 widens a 100-pixel screen to 120.
            File.ColorBits = std::max(File.ColorBits, Frame.ColorBits);
            File.AnyTransparent = File.AnyTransparent || Frame.Transparent;
            File.AnyInterlaced = File.AnyInterlaced || Frame.Interlaced;
            File.Width = std::max(File.Width, Frame.Left + Frame.Width);
            File.Height = std::max(File.Height, Frame.Top + Frame.Height);
            Frame.Comment = std::exchange(Comment, {});
            // A graphic control extension holds for one frame; without this the next would inherit
            // its delay and transparency.
            GraphicControl.fill(0);
            File.Frames.push_back(std::move(Frame));
            if (Options.FirstImageOnly)
                break;
        } else if (Introducer == 0x3B) {
            break;
        }
    }
    DoProgress();
    // The first factor is widened to 64 bits so that the product is not computed as int.
    return std::int64_t(File.Width) * File.Height * 4 <= kGIFMemoryBudget;
}

bool TGIFDecoder::ReadExtension(std::uint8_t Label)
{
    switch (Label) {
    case 0xF9: {
        const std::uint8_t *Block = Take(6);
        if (!Block)
            return false;
        // Six bytes: block size, packed flags, delay in two bytes, transparent index, terminator.
        // They wait here until ReadImageBlock reads them.
        std::memcpy(GraphicControl.data(), Block, 6);
        return true;
    }
    case 0xFE:
        Comment.clear();
        // Sub-blocks are a length byte and that many characters, joined here: "abc" and "de"
        // become "abcde". A zero length ends them.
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
        // The loop count follows the size byte and an id byte, so 3, 1, 5, 0 gives 5. The
        // BlockSize test below keeps the two-byte read inside the block.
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
    // The sums follow the row padding of the pictures. A 10 by 10 frame takes 12 bytes a row, 120
    // in all; its mask adds 40, and disposal 3 adds 400 for the copy DrawGIFFrame makes later.
    const std::int64_t W = Frame.Width, H = Frame.Height;
    std::int64_t Bytes = (W + 3) / 4 * 4 * H;
    if (Frame.Transparent)
        Bytes += (W + 31) / 32 * 4 * H;
    if (Frame.Disposal == 3)
        Bytes += 4 * W * H;
    // The composite covers only where the frames draw, and at most its pixel limit. A frame that
    // would widen the logical screen past what a screen alone may be is dropped all the same.
    const QRect Area = FramesArea | QRect(Frame.Left, Frame.Top, Frame.Width, Frame.Height);
    const std::int64_t CompositePixels =
        std::min(std::int64_t(Area.width()) * Area.height(), kGIFCompositeMaxPixels);
    const std::int64_t ScreenW = std::max<std::int64_t>(File.Width, Frame.Left + W);
    const std::int64_t ScreenH = std::max<std::int64_t>(File.Height, Frame.Top + H);
    if (FrameMemory + Bytes + 4 * CompositePixels > kGIFMemoryBudget ||
        4 * ScreenW * ScreenH > kGIFMemoryBudget)
        throw EFrameDropped();
    // Recorded after the test has passed, so a dropped frame changes neither total.
    FrameMemory += Bytes;
    FramesArea = Area;
}

// Fills Frame from the descriptor, the colour table and the pending graphic control, then makes
// its pictures and decodes into them. EFrameDropped leaves Frame half filled, and Decode throws it
// away.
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

    // The table has 256 entries whatever the file declares, so that DrawGIFFrame can look up any
    // byte of the bitmap without a check.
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

    // Bits 2 to 4 hold the disposal and bit 0 the transparency: 0x0D means disposal 3 with a
    // transparent index. Values above 3 are treated as 2, clearing to the background.
    const int Disposal = (GraphicControl[1] >> 2) & 7;
    Frame.Disposal = Disposal <= 3 ? Disposal : 2;
    // From hundredths of a second to milliseconds: 5 becomes 50.
    Frame.Delay = LE16(&GraphicControl[2]) * 10;
    Frame.Transparent = (GraphicControl[1] & 1) != 0;
    Frame.TransparentIndex = GraphicControl[4];

    // Must come before the pictures are made, as it refuses a frame by its size alone.
    ReserveMemory(Frame);
    Frame.Bitmap = Arena.NewImage(Frame.Width, Frame.Height, QImage::Format_Indexed8);
    if (Frame.Bitmap.isNull())
        throw EFrameDropped();
    Frame.Bitmap.setColorTable(Colors);
    // The arena's pixels are uninitialised, and data that ends early would leave some of them
    // showing.
    Frame.Bitmap.fill(0);
    if (Frame.Transparent) {
        Frame.Mask = Arena.NewImage(Frame.Width, Frame.Height, QImage::Format_Mono);
        if (Frame.Mask.isNull())
            throw EFrameDropped();
        Frame.Mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        // A set bit means transparent. Starting with them set, pixels the data does not reach let
        // the composite show through.
        Frame.Mask.fill(1);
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

    // Only frames above 100000 pixels report while decoding: one of 400 by 300 does so after every
    // 32 rows, nine times in all.
    const bool ReportRows = Options.Progress && std::int64_t(Frame.Width) * Frame.Height > 100000;
    const int RowStep = Frame.Width > 320 ? 32 : 64;
    TGifRowOrder Order(Frame.Height, Frame.Interlaced);
    std::uint8_t *Line = Frame.Bitmap.scanLine(0);
    std::uint8_t *MaskLine = Frame.Transparent ? Frame.Mask.scanLine(0) : nullptr;
    int X = 0;
    int RowsDone = 0;
    bool Complete = false;
    // A negative value ends the data, whether by its own end or the file's; Input.FileEnded tells
    // the two apart below.
    for (int Value = LZW->FirstValue(); Value >= 0; Value = LZW->GifLZWReadByte()) {
        Line[X] = std::uint8_t(Value);
        // Clears the bit of an opaque pixel, leftmost pixel in the highest bit: X = 10 clears 0x20
        // in byte 1.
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
    // For a partial frame, 3 rows and 20 pixels at width 100 count 320. A complete one needs its
    // own formula because X still equals the width there, which would count the last row twice.
    Frame.DecodedPixels =
        Complete ? std::int64_t(Frame.Width) * Frame.Height : std::int64_t(RowsDone) * Frame.Width + X;
    Input.SkipRest();
}

} // namespace

namespace {

// The composite's columns (or rows) whose pixels lie in [Start, Start + Length) of the screen, for
// a composite that takes every Step-th pixel from Origin on: [First, End), and Offset, the first's
// pixel within the span.
struct TSamples
{
    int First = 0, End = 0;
    int Offset = 0;
    bool Empty() const { return End <= First; }
};

// Both ends round up to the next sampled pixel. Start 5, Length 10, Origin 0 and Step 4 give First
// 2 and End 4, the pixels 8 and 12, with Offset 3. A span narrower than the step may fall between
// samples and come out empty.
TSamples SamplesIn(int Start, int Length, int Origin, int Step, int Size)
{
    TSamples S;
    const int From = std::max(Start - Origin, 0);
    S.First = (From + Step - 1) / Step;
    S.End = std::min((Start + Length - Origin + Step - 1) / Step, Size);
    S.Offset = Origin + S.First * Step - Start;
    return S;
}

// The least step at which the composite of the frames' area stays within its pixel limit, and
// within what the frames' data reached (but a megapixel is always allowed): a few small frames far
// apart, or a large frame of a few bytes of data, do not make a large composite.
int CompositeStep(const TGIFFile &File)
{
    std::int64_t FramePixels = 0;
    for (const TGIFFrame &Frame : File.Frames)
        FramePixels += Frame.DecodedPixels;
    const std::int64_t Limit = std::clamp<std::int64_t>(FramePixels, 1 << 20, kGIFCompositeMaxPixels);
    const QRect &Area = File.Area;
    // Rounds up exactly as NewComposite does; the two must agree or the limit would not hold for
    // the picture made.
    auto Pixels = [&](int S) {
        return std::int64_t((Area.width() + S - 1) / S) * ((Area.height() + S - 1) / S);
    };
    // For an area of 3000 by 2000 and a limit of 1 << 20, steps 1 and 2 give 6000000 and 1500000
    // pixels, and step 3 fits with 1000 by 667.
    int Step = 1;
    while (Pixels(Step) > Limit)
        ++Step;
    return Step;
}

} // namespace

// File is cleared first and again on failure, so the caller gets either a file with at least one
// frame and a drawn composite, or an empty one.
bool DecodeGIFFile(std::span<const std::uint8_t> Data, TGIFFile &File, const TGIFDecodeOptions &Options)
{
    File = TGIFFile();
    bool Loaded = false;
    try {
        Loaded = TGIFDecoder(Data, File, Options).Decode();
    } catch (const ELoadAbandoned &) {
        Loaded = false;
    }
    // A file without a frame has no picture to show.
    Loaded = Loaded && !File.Frames.empty();
    if (Loaded) {
        for (const TGIFFrame &Frame : File.Frames)
            File.Area |= QRect(Frame.Left, Frame.Top, Frame.Width, Frame.Height);
        File.Step = CompositeStep(File);
        File.Composite = NewComposite(File);
        Loaded = !File.Composite.isNull();
        if (Loaded)
            DrawGIFFrame(File, 0, File.Composite);
    }
    if (!Loaded)
        File = TGIFFile();
    return Loaded;
}

// Needs Area and Step set. Sizes round up so that a last partial step has its pixel: width 10 at
// step 4 gives 3, for the pixels 0, 4 and 8. Null when there is no memory.
QImage NewComposite(const TGIFFile &File)
{
    const int Step = std::max(File.Step, 1);
    QImage Composite((File.Area.width() + Step - 1) / Step, (File.Area.height() + Step - 1) / Step,
                     QImage::Format_ARGB32_Premultiplied);
    Composite.fill(File.AnyTransparent ? qRgba(0, 0, 0, 0) : qRgb(0, 0, 0));
    return Composite;
}

namespace {

// Where frame Frame lies on the composite.
struct TFramePlace
{
    TSamples Columns, Rows;
    int Step = 1;
    bool Empty() const { return Columns.Empty() || Rows.Empty(); }
};

// Clipped to the composite's own size, so the rows and columns found can be written without
// further checks.
TFramePlace PlaceOf(const TGIFFile &File, const TGIFFrame &Frame, const QImage &Composite)
{
    TFramePlace Place;
    Place.Step = std::max(File.Step, 1);
    Place.Columns = SamplesIn(Frame.Left, Frame.Width, File.Area.x(), Place.Step, Composite.width());
    Place.Rows = SamplesIn(Frame.Top, Frame.Height, File.Area.y(), Place.Step, Composite.height());
    return Place;
}

// Row counts from the frame's first row on the composite, and the pointer starts at its first
// column. scanLine detaches a shared image, so copies handed out earlier keep their pixels.
QRgb *CompositeRow(QImage &Composite, const TFramePlace &Place, int Row)
{
    return reinterpret_cast<QRgb *>(Composite.scanLine(Place.Rows.First + Row)) + Place.Columns.First;
}

} // namespace

// Draws on whatever the composite shows, so the frame before it must have been disposed of first.
// A bad index, a null composite or a frame between the samples changes nothing.
void DrawGIFFrame(TGIFFile &File, int Index, QImage &Composite)
{
    if (Index < 0 || std::size_t(Index) >= File.Frames.size() || Composite.isNull())
        return;
    TGIFFrame &Frame = File.Frames[std::size_t(Index)];
    const TFramePlace Place = PlaceOf(File, Frame, Composite);
    if (Frame.Width == 0 || Place.Empty())
        return;
    const int Columns = Place.Columns.End - Place.Columns.First;
    const int Rows = Place.Rows.End - Place.Rows.First;
    // The pixels underneath have to be copied before the frame covers them. If there is no memory
    // for the copy, SavedArea stays null and DisposeGIFFrame leaves the frame standing.
    if (Frame.Disposal == 3) {
        if (Frame.SavedArea.size() != QSize(Columns, Rows))
            Frame.SavedArea = QImage(Columns, Rows, QImage::Format_ARGB32_Premultiplied);
        if (!Frame.SavedArea.isNull())
            for (int Y = 0; Y < Rows; ++Y)
                std::memcpy(Frame.SavedArea.scanLine(Y), CompositeRow(Composite, Place, Y),
                            4 * std::size_t(Columns));
    }
    const QList<QRgb> Colors = Frame.Bitmap.colorTable();
    for (int Y = 0; Y < Rows; ++Y) {
        // Frame row to sample: with Offset 3 and Step 4 these are 3, 7, 11 and so on.
        const int FrameY = Place.Rows.Offset + Y * Place.Step;
        const std::uint8_t *Source = Frame.Bitmap.constScanLine(FrameY);
        const std::uint8_t *Mask = Frame.Transparent ? Frame.Mask.constScanLine(FrameY) : nullptr;
        QRgb *Target = CompositeRow(Composite, Place, Y);
        // The table's colours are opaque, so they are valid premultiplied pixels as they are and
        // simply replace the target.
        for (int X = 0, FrameX = Place.Columns.Offset; X < Columns; ++X, FrameX += Place.Step)
            if (!Mask || !(Mask[FrameX >> 3] & (0x80 >> (FrameX & 7))))
                Target[X] = Colors[Source[FrameX]];
    }
}

// Disposals 0 and 1 leave the frame in place. For 3 the size test requires a copy that
// DrawGIFFrame made at this same placement.
void DisposeGIFFrame(const TGIFFile &File, int Index, QImage &Composite)
{
    if (Index < 0 || std::size_t(Index) >= File.Frames.size() || Composite.isNull())
        return;
    const TGIFFrame &Frame = File.Frames[std::size_t(Index)];
    const TFramePlace Place = PlaceOf(File, Frame, Composite);
    if (Frame.Width == 0 || Place.Empty())
        return;
    const int Columns = Place.Columns.End - Place.Columns.First;
    const int Rows = Place.Rows.End - Place.Rows.First;
    if (Frame.Disposal == 2) {
        // The same background NewComposite starts from, so a cleared area matches one not yet
        // drawn on.
        const QRgb Background = File.AnyTransparent ? qRgba(0, 0, 0, 0) : qRgb(0, 0, 0);
        for (int Y = 0; Y < Rows; ++Y)
            std::fill_n(CompositeRow(Composite, Place, Y), Columns, Background);
    } else if (Frame.Disposal == 3 && Frame.SavedArea.size() == QSize(Columns, Rows)) {
        for (int Y = 0; Y < Rows; ++Y)
            std::memcpy(CompositeRow(Composite, Place, Y), Frame.SavedArea.constScanLine(Y),
                        4 * std::size_t(Columns));
    }
}

QImage GIFScreenPicture(const TGIFFile &File, const QImage &Composite)
{
    if (Composite.isNull())
        return {};
    // The composite is already the screen, and returning it shares its pixels instead of copying
    // them.
    if (File.Step == 1 && File.Area == QRect(0, 0, File.Width, File.Height))
        return Composite;
    QImage Screen(File.Width, File.Height, QImage::Format_ARGB32_Premultiplied);
    Screen.fill(File.AnyTransparent ? qRgba(0, 0, 0, 0) : qRgb(0, 0, 0));
    const int Step = std::max(File.Step, 1);
    // Area lies inside the screen because Decode widened the screen for each frame it kept. Each
    // composite pixel is repeated over its step: at Step 3 the first three columns and rows take
    // pixel 0.
    for (int Y = File.Area.top(); Y <= File.Area.bottom(); ++Y) {
        const auto *Source =
            reinterpret_cast<const QRgb *>(Composite.constScanLine((Y - File.Area.top()) / Step));
        auto *Target = reinterpret_cast<QRgb *>(Screen.scanLine(Y));
        for (int X = File.Area.left(); X <= File.Area.right(); ++X)
            Target[X] = Source[(X - File.Area.left()) / Step];
    }
    return Screen;
}
