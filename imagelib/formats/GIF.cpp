/*
 * Turns one image of a GIF file into a picture, or describes the file without decoding it.
 * ReadImage and GetInfo both load the whole stream into a TGifWalk made for that call, then let
 * ParseFile step its cursor from block to block. ParseFile counts the images and passes their
 * descriptors to ReadImageDescriptor, which either skips the data or sizes the target and has
 * DecodeImage fill it. Extension blocks come before the image they describe, so what they hold is
 * kept in the walk until the next descriptor takes it.
 */
#include "GIF.h"

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/LangStr.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/ByteOrder.h"
#include "imagelib/formats/GIFLZW.h"
#include "imagelib/formats/ProgressScope.h"
#include "imagelib/formats/ShortStream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TGifImage
{
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int LocalBits = 0; // 0 without a local table
    int Bits = 0;      // of the table the image uses (local, else global)
    int ColorCount = 1;
    bool Interlaced = false;
    int Disposal = 0;
    int Delay = 0; // milliseconds
    bool Transparent = false;
    int TransparentIndex = 0;
    std::string Comment;
};

// Rounds the table's bits up to the next picture depth: a table of 8 colours has 3 bits and gives
// a 4-bit picture.
TPGBitCount GifBitsToBitCount(int Bits)
{
    if (Bits <= 1)
        return pgbc1;
    if (Bits <= 4)
        return pgbc4;
    if (Bits <= 8)
        return pgbc8;
    return pgbc24;
}

} // namespace

struct tGifFileFormatReader::TGifWalk
{
    std::vector<std::uint8_t> Data; // the whole file
    std::size_t Cursor = 0;
    // Counted from 1, as ImageCount is; 0 or less matches no image.
    int WantedImage = 0;
    bool InfoMode = false;
    bool Abort = false;
    bool Found = false;
    bool Decoded = false;
    int ImageCount = 0;
    std::string Version;
    int ScreenWidth = 0, ScreenHeight = 0;
    // 0 without a global table. Also raised to the widest local table met so far, which then sets
    // the depth of later images that have no table of their own.
    int GlobalBits = 0;
    // Zero on every call: entries past the file's own global table (when an earlier image's
    // local table raised the global bits) are black, never colours of a previous file.
    std::array<std::uint8_t, 768> GlobalColorTable{};
    bool AnyInterlaced = false;
    int LoopCount = 1;
    // Copied out of Image, because an info walk goes on and replaces Image at the next descriptor.
    int WantedWidth = 0, WantedHeight = 0;
    TGifImage Image;
    std::array<std::uint8_t, 768> ImageColorTable{};
    // The control block after its label: size byte, flags, delay in two bytes, transparent index,
    // terminator. All zero means the next image has no control block.
    std::array<std::uint8_t, 6> GraphicControl{};
    std::string CommentText;
    TPixelGraphic *Target = nullptr;

    std::size_t Size() const { return Data.size(); }
    std::size_t Left() const { return Cursor < Data.size() ? Data.size() - Cursor : 0; }
    // The byte at the cursor; may be the end of the data, where only a copy of 0 bytes may start.
    const std::uint8_t *Here() const { return Data.data() + std::min(Cursor, Data.size()); }
    // Stops at the end of the data, so lengths taken from the file may be passed in unchecked.
    void Advance(std::size_t N) { Cursor = std::min(Data.size(), Cursor + std::min(N, Left())); }
    // Data sub-blocks from the cursor up to and including the zero-length one; a file cut short
    // ends them at its end.
    void SkipSubBlocks() { GifSkipSubBlocks(Data, Cursor); }
};

namespace {

void PutPixel(std::uint8_t *Line, int X, TPGBitCount BitCount, int Value)
{
    switch (BitCount) {
    // The leftmost pixel is the highest bit: X = 10 lies in byte 1 under mask 0x20. Any value
    // other than 1 clears the bit.
    case pgbc1: {
        const std::uint8_t Mask = std::uint8_t(0x80 >> (X & 7));
        if (Value == 1)
            Line[X >> 3] |= Mask;
        else
            Line[X >> 3] &= std::uint8_t(~Mask);
        break;
    }
    // Two pixels share a byte, the even X in the high half: X = 5 is the low half of byte 2. The
    // other half must be kept, since it may already hold its pixel.
    case pgbc4: {
        std::uint8_t &B = Line[X >> 1];
        B = (X & 1) ? std::uint8_t((B & 0xF0) | (Value & 0x0F))
                    : std::uint8_t((B & 0x0F) | (Value & 0x0F) << 4);
        break;
    }
    default:
        Line[X] = std::uint8_t(Value);
        break;
    }
}

// Reads from position 0 wherever the stream stood. An empty stream leaves Data empty, which
// ParseFile rejects as no GIF.
void LoadWholeStream(TStream &Stream, std::vector<std::uint8_t> &Data)
{
    const std::int64_t Size = Stream.Size();
    Data.assign(std::size_t(std::max<std::int64_t>(Size, 0)), 0);
    Stream.SetPosition(0);
    if (!Data.empty())
        Stream.ReadBuffer(Data.data(), Data.size());
}

// The most pixels LZW data of this many bytes can give: every code takes at least MinSize + 1 bits
// and stands for at most 4096 pixels. A large picture beyond that cannot come from the file; a
// small one is a file cut short, read as far as it goes.
std::int64_t MostPixelsFrom(const tGifFileFormatReader::TGifWalk &Walk, int MinSize)
{
    std::int64_t Payload = 0;
    // The cursor stands on the minimum code size, so the first sub-block length is one further. A
    // local position is used because DecodeImage still needs the cursor where it is.
    std::size_t At = Walk.Cursor + 1;
    while (At < Walk.Size() && Walk.Data[At] != 0) {
        // A last block cut off by the end of the file counts only the bytes that are there.
        Payload += std::min<std::int64_t>(Walk.Data[At], std::int64_t(Walk.Size() - At - 1));
        At += std::size_t(Walk.Data[At]) + 1;
    }
    // With 100 bytes and a MinSize of 8, 800 bits hold 88 whole codes; the 1 added covers the
    // rounding, so the limit is 89 * 4096 = 364544 pixels.
    return (Payload * 8 / (MinSize + 1) + 1) * kGifMaxCodes;
}

} // namespace

tGifFileFormatReader::tGifFileFormatReader()
{
    Extension = "gif";
    Description = "GIF";
    ClassName = "tGifFileFormatReader";
    HasSignature = true;
}

bool tGifFileFormatReader::IsFormat(const TFileHeader &Header) const
{
    return Header[0] == 'G' && Header[1] == 'I' && Header[2] == 'F';
}

bool tGifFileFormatReader::ReadImageDescriptor(TGifWalk &Walk, bool Decode, bool InfoOnly) const
{
    (void)InfoOnly; // the caller's bookkeeping
    if (Walk.Left() < 10 || Walk.Data[Walk.Cursor] != 0x2C)
        return false;
    const std::uint8_t *D = &Walk.Data[Walk.Cursor];
    TGifImage &Image = Walk.Image;
    Image.Left = LE16(D + 1);
    Image.Top = LE16(D + 3);
    Image.Width = LE16(D + 5);
    Image.Height = LE16(D + 7);
    const std::uint8_t Packed = D[9];
    Walk.Advance(10);

    // The low three bits give the table size: 0x87 means 8 bits, 256 colours and 768 bytes, which
    // is the most ImageColorTable holds.
    if (Packed & 0x80) {
        Image.LocalBits = (Packed & 7) + 1;
        Image.Bits = Image.LocalBits;
        Image.ColorCount = 1 << Image.Bits;
        const std::size_t TableBytes = 3 * std::size_t(Image.ColorCount);
        if (Decode) {
            // Entries that a table cut short does not supply stay black.
            Walk.ImageColorTable.fill(0);
            std::memcpy(Walk.ImageColorTable.data(), Walk.Here(), std::min(TableBytes, Walk.Left()));
        }
        Walk.Advance(TableBytes);
    } else {
        Walk.ImageColorTable = Walk.GlobalColorTable;
        Image.LocalBits = 0;
        Image.Bits = Walk.GlobalBits;
        Image.ColorCount = 1 << Walk.GlobalBits;
    }

    Image.Interlaced = (Packed & 0x40) != 0;
    const auto &GC = Walk.GraphicControl;
    // Bits 2 to 4 hold the disposal, so flags of 0x09 give disposal 2 and a transparent colour.
    // Values 4 to 7 are treated as 2.
    const int Disposal = (GC[1] & 0x1C) >> 2;
    Image.Disposal = Disposal <= 3 ? Disposal : 2;
    // The file counts hundredths of a second: 25 becomes 250 milliseconds.
    Image.Delay = 10 * LE16(&GC[2]);
    Image.Transparent = (GC[1] & 1) != 0;
    Image.TransparentIndex = GC[4];

    if (Decode) {
        // Only decoding refuses an empty image; an info walk or a skipped image passes over it.
        if (Image.Width == 0 || Image.Height == 0)
            throw EPixelGraphic(GetLangStr(35));
        // Limited to the largest size that can be decoded, for the estimate only; DecodeImage
        // reads the byte again and deals with a larger one itself.
        const int MinSize =
            Walk.Left() > 0 ? std::min<int>(Walk.Data[Walk.Cursor], kGifMaxMinCodeSize) : kGifMaxMinCodeSize;
        const TPGBitCount BitCount = GifBitsToBitCount(Image.Bits);
        // Must come before SetSize, so that a few bytes claiming a huge picture are refused before
        // its pixels are allocated.
        if (RefusedAsTooShort(PixelMemoryOf(Image.Width, Image.Height, BitCount),
                              std::int64_t(Image.Width) * Image.Height > MostPixelsFrom(Walk, MinSize)))
            throw EPixelGraphic("Not a proper GIF file");
        TPixelGraphic &Graphic = *Walk.Target;
        Graphic.SetSize(Image.Width, Image.Height, BitCount);
        // LZW data that ends early, or ends the image itself, leaves the rest of the picture 0.
        ZeroRows(Graphic, 0, Image.Height);
        const int Count = std::max(1, 1 << (Image.LocalBits > 0 ? Image.LocalBits : Walk.GlobalBits));
        Graphic.SetPaletteCount(Count);
        for (int i = 0; i < Count; ++i) {
            const std::uint8_t *C = &Walk.ImageColorTable[std::size_t(3 * i)];
            Graphic.SetPaletteEntry(i, RGB(C[0], C[1], C[2]));
        }
        DecodeImage(Walk);
        Walk.Decoded = true;
        return true;
    }

    Walk.Advance(1); // the minimum code size
    Walk.SkipSubBlocks();
    // Extra zero bytes after the terminator are passed over; ParseFile would take one for an
    // unknown block and end the walk before the next image.
    while (Walk.Cursor < Walk.Size() && Walk.Data[Walk.Cursor] == 0)
        Walk.Advance(1);
    return true;
}

void tGifFileFormatReader::DecodeImage(TGifWalk &Walk) const
{
    if (Walk.Left() == 0)
        return;
    const int MinSize = Walk.Data[Walk.Cursor];
    Walk.Advance(1);
    // The reader holds a reference to the walk's cursor, so taking codes also moves the walk
    // through the file.
    TGifCodeReader Input(Walk.Data, Walk.Cursor);
    if (MinSize > kGifMaxMinCodeSize) {
        // A clear code past the 4096-entry table: nothing of the data can be decoded.
        Input.SkipRest();
        return;
    }
    auto LZW = std::make_unique<TGifLZW>(Input, MinSize);

    TPixelGraphic &Graphic = *Walk.Target;
    const TGifImage &Image = Walk.Image;
    const TPGBitCount BitCount = Graphic.GetBitCount();
    TGifRowOrder Order(Image.Height, Image.Interlaced);
    std::uint8_t *Line = Graphic.GetScanLine(0);
    int X = 0;
    int RowsDone = 0;
    // Any negative value ends the picture, be it the end code, the end of the data or a corrupt
    // chain; rows not reached keep the zeros set before.
    for (int Value = LZW->FirstValue(); Value >= 0; Value = LZW->GifLZWReadByte()) {
        PutPixel(Line, X, BitCount, Value);
        if (++X < Image.Width)
            continue;
        ++RowsDone;
        // A true result is a request to stop. Nothing is raised here: ReadImage returns normally
        // with the rows decoded so far.
        if (Graphic.Progress(RowsDone, Image.Height - 1)) {
            Walk.Abort = true;
            return;
        }
        // Pixels beyond the last row are ignored. An interlaced image 10 rows high is filled in
        // the order 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
        if (!Order.NextRow())
            break;
        Line = Graphic.GetScanLine(Order.Row);
        X = 0;
    }
    Input.SkipRest();
}

// False only when the signature is missing. Damage further on ends the walk but still gives true,
// so callers must compare ImageCount with the image they wanted.
bool tGifFileFormatReader::ParseFile(TGifWalk &Walk) const
{
    Walk.Abort = false;
    Walk.Found = false;
    Walk.GraphicControl.fill(0);
    const auto &D = Walk.Data;
    if (D.size() < 3 || D[0] != 'G' || D[1] != 'I' || D[2] != 'F')
        return false;
    Walk.Version = D.size() > 4 && D[4] == '7' ? "87a" : "89a";
    // A file cut inside its header or screen descriptor holds no image.
    if (D.size() < 13)
        return true;
    const int ScreenWidth = LE16(&D[6]);
    const int ScreenHeight = LE16(&D[8]);
    const std::uint8_t Packed = D[10];
    // Six bytes of signature and version, then seven of screen descriptor.
    Walk.Cursor = 13;
    if (Packed & 0x80) {
        Walk.GlobalBits = (Packed & 7) + 1;
        const std::size_t TableBytes = 3 * (std::size_t(1) << Walk.GlobalBits);
        std::memcpy(Walk.GlobalColorTable.data(), Walk.Here(), std::min(TableBytes, Walk.Left()));
        Walk.Advance(TableBytes);
    }

    while (!Walk.Abort && Walk.Cursor < D.size()) {
        const std::size_t Before = Walk.Cursor;
        const std::uint8_t Introducer = D[Walk.Cursor];
        if (Introducer == 0x21 && Walk.Left() >= 2) {
            const std::uint8_t Label = D[Walk.Cursor + 1];
            if (Label == 0x01) {
                Walk.Advance(2);
                Walk.SkipSubBlocks();
            } else if (Label == 0xF9) {
                Walk.Advance(2);
                Walk.GraphicControl.fill(0);
                // A block cut off by the end of the file leaves the remaining bytes 0.
                std::memcpy(Walk.GraphicControl.data(), Walk.Here(), std::min<std::size_t>(6, Walk.Left()));
                Walk.Advance(6);
            } else if (Label == 0xFE) {
                Walk.Advance(2);
                // Joins the sub-blocks without their length bytes. Several comments before one
                // image run together into one text.
                while (Walk.Cursor < D.size() && D[Walk.Cursor] != 0) {
                    const std::size_t Length = std::min<std::size_t>(D[Walk.Cursor], Walk.Left() - 1);
                    Walk.CommentText.append(reinterpret_cast<const char *>(Walk.Here() + 1), Length);
                    Walk.Advance(Length + 1);
                }
                Walk.Advance(1);
            } else if (Label == 0xFF) {
                Walk.Advance(2);
                const std::size_t At = Walk.Cursor;
                // At is the size byte. The name takes 11 bytes, then come a sub-block length and
                // an id, the loop count at 14 and the terminator at 16, 17 bytes in all.
                if (Walk.Left() >= 17 && std::memcmp(&D[At + 1], "NETSCAPE", 8) == 0 &&
                    std::memcmp(&D[At + 9], "2.0", 3) == 0) {
                    Walk.LoopCount = LE16(&D[At + 14]);
                    Walk.Advance(17);
                } else {
                    Walk.SkipSubBlocks();
                }
            }
        } else if (Introducer == 0x2C) {
            if (Walk.Left() < 10)
                break; // a descriptor cut off by the end of the file: as if the trailer were here
            ++Walk.ImageCount;
            const bool Wanted = Walk.ImageCount == Walk.WantedImage && !Walk.Found;
            const bool Decode = Wanted && !Walk.InfoMode;
            const bool InfoOnly = Wanted && Walk.InfoMode;
            Walk.Image = TGifImage();
            if (!ReadImageDescriptor(Walk, Decode, InfoOnly))
                break;
            if (InfoOnly) {
                Walk.Found = true;
                Walk.WantedWidth = Walk.Image.Width;
                Walk.WantedHeight = Walk.Image.Height;
            }
            Walk.GlobalBits = std::max(Walk.GlobalBits, Walk.Image.LocalBits);
            Walk.AnyInterlaced = Walk.AnyInterlaced || Walk.Image.Interlaced;
            // The image takes the comments met since the previous one. The clear is needed because
            // a moved-from string may still hold text.
            Walk.Image.Comment = std::move(Walk.CommentText);
            Walk.CommentText.clear();
            // A control block applies to one image only; without this its delay and transparency
            // would carry over to the next.
            Walk.GraphicControl.fill(0);
            if (Decode)
                break; // the picture is made; nothing later in the file changes it
        } else if (Introducer == 0x3B) {
            // The trailer ends the walk even if more bytes follow it.
            Walk.Cursor = D.size();
        }
        // An unknown introducer or extension label moves nothing. Stopping here keeps the loop
        // from running forever, and the images counted so far stand.
        if (Walk.Cursor == Before)
            break;
    }
    Walk.ScreenWidth = ScreenWidth;
    Walk.ScreenHeight = ScreenHeight;
    return true;
}

void tGifFileFormatReader::ReadImage(TStream &Stream, TPixelGraphic &Graphic, int ImageIndex) const
{
    auto Walk = std::make_unique<TGifWalk>();
    Walk->Target = &Graphic;
    TProgressScope Progress(Graphic);
    Walk->WantedImage = ImageIndex + 1;
    LoadWholeStream(Stream, Walk->Data);
    Walk->InfoMode = false;
    if (!ParseFile(*Walk))
        throw EPixelGraphic("Not a proper GIF file");
    // Can only be checked after the walk, which does the counting: index 2 in a file of two images
    // wants the third and raises, as does a negative index.
    if (Walk->ImageCount < Walk->WantedImage || Walk->WantedImage <= 0)
        throw EPixelGraphic("Index out of bounds");
}

// The base class fills Info first and the GIF values then overwrite theirs. In info mode the walk
// does not stop at the wanted image, so ImageCount takes in the later ones too.
void tGifFileFormatReader::GetInfo(TStream &Stream, int ImageIndex, TGraphicInfo &Info) const
{
    TFileFormatReader::GetInfo(Stream, ImageIndex, Info);
    auto Walk = std::make_unique<TGifWalk>();
    Walk->WantedImage = ImageIndex + 1;
    LoadWholeStream(Stream, Walk->Data);
    Walk->InfoMode = true;
    if (!ParseFile(*Walk))
        throw EPixelGraphic("Not a proper GIF file");
    if (Walk->ImageCount < Walk->WantedImage || Walk->WantedImage <= 0)
        throw EPixelGraphic("Index out of bounds");
    Info.Width = Walk->WantedWidth;
    Info.Height = Walk->WantedHeight;
    Info.ColorText = std::to_string(Walk->Image.ColorCount);
    Info.BitCount = Walk->Image.Bits;
    Info.ImageCount = Walk->ImageCount;
    Info.Details = Walk->Version;
    // Describes the file, not the chosen image: one interlaced image among those walked is enough.
    Info.Remarks = Walk->AnyInterlaced ? "Interlaced" : "Non-interlaced";
}

void RegisterGIFFormats()
{
    RegisterFileFormatReader(std::make_unique<tGifFileFormatReader>());
}
