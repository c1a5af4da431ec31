// The packed DIBs of acquisition: building one from scanned frames, reading its header, and
// writing it as a BMP file.

#include "imagelib/gui/PGTwainU.h"

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/SafeFileWrite.h"
#include "imagelib/core/Stream.h"
#include "platform/files/FileNames.h"

#include <QFileDialog>

#include <cmath>
#include <cstring>

namespace {

// The packed layout used here is this header, then the colour table, then the rows, with nothing
// between them; a BMP file puts 14 more bytes in front.
constexpr int kInfoHeaderSize = 40;
constexpr int kFileHeaderSize = 14;
constexpr std::uint32_t kBI_RGB = 0;
constexpr std::uint32_t kBI_BITFIELDS = 3;

// Copies the four bytes out, as Offset need not be aligned for an int. Nothing is checked here:
// the caller must know that the block reaches Offset + 4.
std::int32_t ReadInt(const TTwainDIB &DIB, int Offset)
{
    std::int32_t Value = 0;
    std::memcpy(&Value, DIB.constData() + Offset, 4);
    return Value;
}

std::uint16_t ReadWord(const TTwainDIB &DIB, int Offset)
{
    std::uint16_t Value = 0;
    std::memcpy(&Value, DIB.constData() + Offset, 2);
    return Value;
}

// Writes through memcpy because the target may be unaligned: the BMP header has its file size at
// offset 2.
void PutInt(char *To, std::uint32_t Value)
{
    std::memcpy(To, &Value, 4);
}

void PutWord(char *To, std::uint16_t Value)
{
    std::memcpy(To, &Value, 2);
}

// The length is tested first, so ReadInt never runs past a short block. The header size is read as
// signed, so one with its top bit set counts as negative and is refused.
bool HasInfoHeader(const TTwainDIB &DIB)
{
    return DIB.size() >= kInfoHeaderSize && ReadInt(DIB, 0) >= kInfoHeaderSize;
}

// Rows are padded to whole groups of 32 bits: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 =
// 8 groups, 32 bytes.
std::int64_t RowBytes(std::int64_t Width, int BitCount)
{
    return (BitCount * Width + 31) / 32 * 4;
}

// Sample X of a row at the frame's depth, as 8 bits: 16-bit samples (host order) keep their high
// byte, a set bit of a 1-bit colour sample is full intensity.
std::uint8_t Sample8(const std::uint8_t *Row, std::int64_t X, int Depth)
{
    if (Depth == 8)
        return Row[X];
    if (Depth == 16) {
        std::uint16_t Value = 0;
        std::memcpy(&Value, Row + 2 * X, 2);
        return std::uint8_t(Value >> 8);
    }
    // The leftmost sample is the highest bit: X = 10 is in byte 1, shifted down by 5.
    return (Row[X >> 3] >> (7 - (X & 7))) & 1 ? 255 : 0;
}

void FillHeader(char *Header, int Width, int Height, int BitCount, int Colors, std::uint32_t SizeImage,
                int Resolution)
{
    // Fields not written below stay zero, among them the compression, which makes the DIB a BI_RGB
    // one. The positive height means that the bottom row comes first, as PackScanFrames stores
    // them.
    std::memset(Header, 0, kInfoHeaderSize);
    PutInt(Header, kInfoHeaderSize);
    PutInt(Header + 4, std::uint32_t(Width));
    PutInt(Header + 8, std::uint32_t(Height));
    PutWord(Header + 12, 1);
    PutWord(Header + 14, std::uint16_t(BitCount));
    PutInt(Header + 20, SizeImage);
    // Dots per inch become dots per metre: 300 x 10000 / 254 rounds to 11811. A negative
    // resolution is stored as 0.
    const auto PerMetre = std::uint32_t(std::lround(std::max(0, Resolution) * 10000.0 / 254.0));
    PutInt(Header + 24, PerMetre);
    PutInt(Header + 28, PerMetre);
    PutInt(Header + 32, std::uint32_t(Colors));
    PutInt(Header + 36, std::uint32_t(Colors));
}

} // namespace

// Checks all frames, then the size of the result, and allocates and converts after that. Each
// refusal returns an empty DIB without a reason. The frames' data must stay alive during the call,
// since the views just point at it.
TTwainDIB PackScanFrames(const std::vector<TScanFrameView> &Frames, int Resolution, std::int64_t MaxBytes)
{
    if (Frames.empty())
        return {};
    const TScanFrameView &First = Frames.front();
    // Format 0 is gray, 1 has red, green and blue interleaved in one frame, and 2, 3 and 4 are a
    // frame each of red, green and blue.
    const bool ThreePass = First.Format >= 2;
    const int Width = First.PixelsPerLine;
    std::int64_t Height = First.Lines;
    const TScanFrameView *Channel[3] = {nullptr, nullptr, nullptr}; // red, green, blue
    for (const TScanFrameView &F : Frames) {
        if (!F.Data || F.PixelsPerLine != Width || F.Format < 0 || F.Format > 4 ||
            (F.Format >= 2) != ThreePass)
            return {};
        // The samples of a row must fit its declared bytes, and all declared rows must fit the
        // data; the conversion loops below index the rows without further checks. A width of 100
        // at depth 8 in format 1 needs 2400 bits, so at least 300 bytes per line.
        const std::int64_t Bits = std::int64_t(F.PixelsPerLine) * F.Depth * (F.Format == 1 ? 3 : 1);
        if (F.BytesPerLine <= 0 || Bits > std::int64_t(F.BytesPerLine) * 8 ||
            std::int64_t(F.Lines) * F.BytesPerLine > F.Data->size())
            return {};
        // Passes of unequal length are cut to the shortest, so each output row has all its
        // channels.
        Height = std::min<std::int64_t>(Height, F.Lines);
        if (ThreePass)
            Channel[F.Format - 2] = &F;
    }
    // The three colours may arrive in any order, but each must be there. If one comes twice, the
    // later frame is used.
    if (ThreePass && (!Channel[0] || !Channel[1] || !Channel[2]))
        return {};
    if (!ThreePass && Frames.size() != 1)
        return {};
    if (Width <= 0 || Height <= 0)
        return {};

    const bool Gray = First.Format == 0;
    // Gray of one bit stays at one bit; deeper gray is reduced to 8 bits and colour to 24,
    // whatever the sample depth.
    const int BitCount = Gray ? (First.Depth == 1 ? 1 : 8) : 24;
    const int Colors = Gray ? (1 << BitCount) : 0;
    const std::int64_t Stride = RowBytes(Width, BitCount);
    // For 100 x 50 pixels of 8-bit gray: 40 + 4 x 256 + 100 x 50 = 6064 bytes.
    const std::int64_t Size = kInfoHeaderSize + 4 * Colors + Stride * Height;
    // Tested in 64 bits before the allocation, so a large scan is refused instead of wrapping to a
    // small size.
    if (Size > MaxBytes || Size > std::int64_t(std::numeric_limits<int>::max()))
        return {};
    TTwainDIB DIB(qsizetype(Size), '\0');
    char *Header = DIB.data();
    FillHeader(Header, Width, int(Height), BitCount, Colors, std::uint32_t(Stride * Height), Resolution);
    auto *Palette = reinterpret_cast<std::uint8_t *>(Header + kInfoHeaderSize);
    for (int I = 0; I < Colors; ++I) {
        const std::uint8_t Level = std::uint8_t(I * 255 / (Colors - 1));
        Palette[4 * I] = Palette[4 * I + 1] = Palette[4 * I + 2] = Level;
    }
    auto *Bits = Palette + 4 * Colors;
    for (std::int64_t Y = 0; Y < Height; ++Y) {
        // A DIB stores its bottom row first.
        std::uint8_t *To = Bits + (Height - 1 - Y) * Stride;
        auto RowOf = [Y](const TScanFrameView &F) {
            return reinterpret_cast<const std::uint8_t *>(F.Data->constData()) + Y * F.BytesPerLine;
        };
        if (Gray && BitCount == 1) {
            // SANE's black is a set bit; the DIB's palette has black first.
            const std::uint8_t *From = RowOf(First);
            // Whole bytes are inverted, which also turns the unused bits of the last byte.
            for (std::int64_t I = 0; I < (Width + 7) / 8; ++I)
                To[I] = std::uint8_t(~From[I]);
            // Clears those unused bits again: at width 10 the mask is 0xC0, which keeps the top
            // two bits of byte 1.
            if (Width % 8)
                To[(Width - 1) / 8] &= std::uint8_t(0xFF << (8 - Width % 8));
        } else if (Gray) {
            const std::uint8_t *From = RowOf(First);
            for (std::int64_t X = 0; X < Width; ++X)
                To[X] = Sample8(From, X, First.Depth);
        } else if (!ThreePass) {
            const std::uint8_t *From = RowOf(First);
            // A DIB pixel is stored blue, green, red, so channel C goes to byte 2 - C: red (0) to
            // byte 2, blue (2) to byte 0.
            for (std::int64_t X = 0; X < Width; ++X)
                for (int C = 0; C < 3; ++C)
                    To[3 * X + 2 - C] = Sample8(From, 3 * X + C, First.Depth);
        } else {
            for (int C = 0; C < 3; ++C) {
                const std::uint8_t *From = RowOf(*Channel[C]);
                // Each pass is read at its own depth, as the frames need not agree on it.
                for (std::int64_t X = 0; X < Width; ++X)
                    To[3 * X + 2 - C] = Sample8(From, X, Channel[C]->Depth);
            }
        }
    }
    return DIB;
}

int TwainDIBBitCount(const TTwainDIB &DIB)
{
    // A header size of 12 marks the old core header, whose width, height and bit count are 16-bit
    // words at 4, 6 and 10. Other blocks need the 40-byte header, else the answer is 0.
    if (DIB.size() >= 12 && ReadInt(DIB, 0) == 12)
        return ReadWord(DIB, 10);
    return HasInfoHeader(DIB) ? ReadWord(DIB, 14) : 0;
}

int TwainDIBWidth(const TTwainDIB &DIB)
{
    if (DIB.size() >= 12 && ReadInt(DIB, 0) == 12)
        return ReadWord(DIB, 4);
    return HasInfoHeader(DIB) ? ReadInt(DIB, 4) : 0;
}

int TwainDIBHeight(const TTwainDIB &DIB)
{
    if (DIB.size() >= 12 && ReadInt(DIB, 0) == 12)
        return ReadWord(DIB, 6);
    // The sign is kept: a top-down DIB gives a negative height.
    return HasInfoHeader(DIB) ? ReadInt(DIB, 8) : 0;
}

int TwainDIBColorCount(const TTwainDIB &DIB)
{
    const int Bits = TwainDIBBitCount(DIB);
    std::int64_t Colors = 0;
    // A count in the header takes precedence over the one implied by the depth. Counts above 256
    // give 0, so 8 bits imply 256 entries and 24 bits none.
    if (HasInfoHeader(DIB) && ReadInt(DIB, 32) != 0)
        Colors = std::uint32_t(ReadInt(DIB, 32));
    else if (Bits > 0 && Bits <= 24)
        Colors = std::int64_t(1) << Bits;
    return Colors > 256 ? 0 : int(Colors);
}

void TwainFreeDIB(TTwainDIB &DIB)
{
    DIB = TTwainDIB();
}

namespace {

// The BMP file's bytes for DIB, or empty when the header does not describe the block: no size is
// believed that the block does not hold. A BI_RGB DIB gets its computed image size, in its header too.
QByteArray BMPFileOf(TTwainDIB &DIB)
{
    if (!HasInfoHeader(DIB))
        return {};
    // Sizes and counts are widened as unsigned, so a huge value stays positive and fails the
    // comparisons below.
    const std::int64_t HeaderSize = std::uint32_t(ReadInt(DIB, 0));
    const std::int64_t Width = ReadInt(DIB, 4);
    // Widened before abs, because the lowest 32-bit integer has no positive counterpart in 32
    // bits.
    const std::int64_t Height = std::abs(std::int64_t(ReadInt(DIB, 8)));
    const int BitCount = ReadWord(DIB, 14);
    const std::uint32_t Compression = std::uint32_t(ReadInt(DIB, 16));
    const std::int64_t ClrUsed = std::uint32_t(ReadInt(DIB, 32));
    if (HeaderSize > DIB.size() || Width <= 0 || Height == 0 || BitCount == 0 || BitCount > 32)
        return {};
    std::int64_t Colors = ClrUsed != 0 ? ClrUsed : (BitCount <= 8 ? std::int64_t(1) << BitCount : 0);
    if (BitCount <= 8 && Colors > (std::int64_t(1) << BitCount))
        return {};
    // The three masks of a bit-field DIB stand where its colour table would.
    if (Compression == kBI_BITFIELDS && HeaderSize == kInfoHeaderSize)
        Colors += 3;
    // The header's own image size matters just for compressed data, where it cannot be worked out
    // from the dimensions; zero is refused there.
    std::int64_t SizeImage = std::uint32_t(ReadInt(DIB, 20));
    if (Compression == kBI_RGB) {
        // Rows the block cannot hold are refused before their size is multiplied out: a lying
        // header's width and height would overflow the product.
        const std::int64_t Row = RowBytes(Width, BitCount);
        if (Height > std::int64_t(DIB.size()) / Row)
            return {};
        SizeImage = Height * Row;
    } else if (SizeImage == 0)
        return {};
    // Where the pixels start in the file: 14 + 40 + 1024 = 1078 for a 256-colour DIB with a
    // 40-byte header.
    const std::int64_t Offset = kFileHeaderSize + HeaderSize + 4 * Colors;
    const std::int64_t FileSize = Offset + SizeImage;
    // The block must hold everything but the file header, which is added here. The BMP size field
    // has 32 bits, hence the upper limit.
    if (FileSize - kFileHeaderSize > DIB.size() ||
        FileSize > std::int64_t(std::numeric_limits<std::uint32_t>::max()))
        return {};
    // Comes after the last check, so a refused DIB is left unchanged.
    if (Compression == kBI_RGB)
        PutInt(DIB.data() + 20, std::uint32_t(SizeImage));
    QByteArray File(qsizetype(FileSize), '\0');
    File[0] = 'B';
    File[1] = 'M';
    PutInt(File.data() + 2, std::uint32_t(FileSize));
    PutInt(File.data() + 10, std::uint32_t(Offset));
    // Copies up to the end of the image; bytes of the block beyond it are left out.
    std::memcpy(File.data() + kFileHeaderSize, DIB.constData(), std::size_t(FileSize - kFileHeaderSize));
    return File;
}

QString AskBitmapName()
{
    // An installed hook replaces the dialog. Either way an empty name means that nothing was
    // chosen.
    if (TwainHooks().SaveFileName)
        return TwainHooks().SaveFileName();
    QFileDialog Dialog(nullptr, QString(), QString(), "Windows Bitmap (*.bmp)");
    Dialog.setAcceptMode(QFileDialog::AcceptSave);
    Dialog.setDefaultSuffix("bmp");
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    return Dialog.exec() == QDialog::Accepted ? Dialog.selectedFiles().value(0) : QString();
}

} // namespace

// Returns 0 when saved, -1 when no name was chosen, -2 when the file cannot be created, -3 for an
// empty DIB and -4 for a malformed one or another failure in writing. The name is asked for before
// the DIB is looked at. A FileName passed in is used as it is, without an added extension.
int TwainSaveDIBToFile(TTwainDIB &DIB, const QString &FileName)
{
    QString Name = FileName;
    if (Name.isEmpty()) {
        Name = AskBitmapName();
        if (Name.isEmpty())
            return -1;
        // A name typed without an extension gets the dialog's.
        const int Slash = int(Name.lastIndexOf('/'));
        // Looks at the last path part alone, so a dot in a folder does not count: "a.b/page"
        // becomes "a.b/page.bmp", and "page." becomes "page.bmp".
        if (!Name.mid(Slash + 1).contains('.'))
            Name += ".bmp";
        else if (Name.endsWith('.'))
            Name += "bmp";
    }
    if (DIB.isEmpty())
        return -3;
    const QByteArray File = BMPFileOf(DIB);
    if (File.isEmpty())
        return -4;
    try {
        WriteFileReplacing(FileNameToBytes(Name).toStdString(), [&File](TStream &Stream) {
            Stream.WriteBuffer(File.constData(), std::size_t(File.size()));
        });
    } catch (const EFCreateError &) {
        // Has its own handler ahead of the general one, which keeps the two failures apart.
        return -2;
    } catch (const std::exception &) {
        return -4;
    }
    return 0;
}
