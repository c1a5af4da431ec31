/*
 * Converts pictures between TPixelGraphic, whose bits lie bottom-up, and QImage, and paints them
 * with QPainter. PixelGraphicMemoryImage gives the common starting view, still upside down;
 * PixelGraphicToQImage flips it row by row into an image of its own, while DrawPixelGraphic flips
 * it through the painter's transform. The way back, QImageToPixelGraphic, picks a bit depth,
 * copies palette and pixels, and leaves an empty picture if the copy throws.
 */
#include "PixelGraphicImage.h"

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/LangStr.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/core/UpdateBracket.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

QRgb ToQRgb(TColor Color)
{
    return qRgb(GetRValue(Color), GetGValue(Color), GetBValue(Color));
}

// 4-bit rows widened to one index per byte, in the same (bottom-up) row order as the picture.
QImage Widen4Bit(const TPixelGraphic &Graphic)
{
    const int Width = Graphic.GetWidth();
    const int Height = Graphic.GetHeight();
    QImage Image(Width, Height, QImage::Format_Indexed8);
    if (Image.isNull())
        return Image;
    const std::uint8_t *Bits = Graphic.GetBits();
    for (int Row = 0; Row < Height; ++Row) {
        const std::uint8_t *Source = Bits + std::int64_t(Row) * Graphic.GetRowSize();
        std::uint8_t *Target = Image.scanLine(Row);
        // The high half of a byte is the left pixel: 0x3A gives index 3, then 10.
        for (int X = 0; X < Width; ++X)
            Target[X] = (X & 1) ? (Source[X / 2] & 0x0F) : (Source[X / 2] >> 4);
    }
    return Image;
}

} // namespace

// Gives an entry for each index the bit depth allows. Those past the end of the palette repeat its
// first colour, or stay black when there is no palette, so no pixel points outside the table.
QList<QRgb> PixelGraphicColorTable(const TPixelGraphic &Graphic)
{
    const int Size = Graphic.GetColorTableSize();
    const std::vector<TColor> &Palette = Graphic.Palette();
    QList<QRgb> Table(Size, qRgb(0, 0, 0));
    for (int I = 0; I < Size; ++I) {
        if (I < int(Palette.size()))
            Table[I] = ToQRgb(Palette[I]);
        else if (!Palette.empty())
            Table[I] = ToQRgb(Palette[0]);
    }
    return Table;
}

// Row 0 of the result is the bottom row of the picture. The image may refer to the graphic's own
// bits, so the graphic must outlive it and not be resized meanwhile.
QImage PixelGraphicMemoryImage(const TPixelGraphic &Graphic)
{
    if (Graphic.GetEmpty())
        return {};
    const int Width = Graphic.GetWidth();
    const int Height = Graphic.GetHeight();
    const std::uint8_t *Bits = Graphic.GetBits();
    QImage Image;
    switch (Graphic.GetBitCount()) {
    case pgbc1:
        Image = QImage(Bits, Width, Height, Graphic.GetRowSize(), QImage::Format_Mono);
        break;
    case pgbc4:
        Image = Widen4Bit(Graphic);
        break;
    case pgbc8:
        Image = QImage(Bits, Width, Height, Graphic.GetRowSize(), QImage::Format_Indexed8);
        break;
    case pgbc24:
        // True colour has no palette, so it returns before the colour table is set.
        return QImage(Bits, Width, Height, Graphic.GetRowSize(), QImage::Format_BGR888);
    }
    if (!Image.isNull())
        Image.setColorTable(PixelGraphicColorTable(Graphic));
    return Image;
}

QImage PixelGraphicToQImage(const TPixelGraphic &Graphic)
{
    const QImage Memory = PixelGraphicMemoryImage(Graphic);
    if (Memory.isNull())
        return {};
    QImage Image(Memory.width(), Memory.height(), Memory.format());
    if (Image.isNull())
        return Image;
    Image.setColorTable(Memory.colorTable());
    // The two images may pad their rows differently; the shorter length keeps the copy inside
    // both.
    const std::size_t Bytes = std::size_t(std::min(Image.bytesPerLine(), Memory.bytesPerLine()));
    const int Height = Memory.height();
    for (int Row = 0; Row < Height; ++Row)
        std::memcpy(Image.scanLine(Row), Memory.constScanLine(Height - 1 - Row), Bytes);
    return Image;
}

namespace {

void CopyQImage(const QImage &Image, TPixelGraphic &Graphic)
{
    TPGBitCount BitCount = pgbc24;
    QImage::Format Format = QImage::Format_BGR888;
    // An image with a colour table stays at 1 or 8 bits if its format is mono or 8-bit indexed;
    // everything else becomes 24-bit colour.
    if (Image.colorCount() > 0) {
        if ((Image.format() == QImage::Format_Mono || Image.format() == QImage::Format_MonoLSB) &&
            Image.colorCount() <= 2) {
            BitCount = pgbc1;
            Format = QImage::Format_Mono;
        } else if (Image.format() == QImage::Format_Indexed8) {
            BitCount = pgbc8;
            Format = QImage::Format_Indexed8;
        }
    }
    const int Width = Image.width();
    const int Height = Image.height();
    // The picture first: it refuses sizes past the library's limit before a converted copy is made.
    Graphic.SetSize(Width, Height, BitCount);
    const QImage Source = Image.convertToFormat(Format);
    if (Source.isNull())
        throw EPixelGraphic(FormatLangStr(31, "QImage::convertToFormat"));
    if (BitCount != pgbc24) {
        const QList<QRgb> Table = Source.colorTable();
        // Limits the count to what the picture's depth can hold as well as to what the image
        // supplies.
        const int Count = std::min<int>(int(Table.size()), Graphic.GetColorTableSize());
        Graphic.SetPaletteCount(Count);
        for (int I = 0; I < Count; ++I)
            Graphic.SetPaletteEntry(I, RGB(qRed(Table[I]), qGreen(Table[I]), qBlue(Table[I])));
    }
    // Only the bytes that hold pixels: the picture's row padding stays zero.
    const std::int64_t Bits = std::int64_t(Width) * Graphic.GetBitsPerPixel();
    const std::size_t Bytes = std::size_t((Bits + 7) / 8);
    // Keeps the used high bits of the last byte. Ten pixels at 1 bit fill 2 bytes with 2 bits in
    // the second, so the mask is 0xC0; sixteen pixels end on a byte boundary and give 0xFF.
    const std::uint8_t LastByteMask = std::uint8_t(0xFF << ((8 - Bits % 8) % 8));
    for (int Row = 0; Row < Height; ++Row) {
        std::uint8_t *Target = Graphic.GetScanLine(Row);
        std::memcpy(Target, Source.constScanLine(Row), Bytes);
        Target[Bytes - 1] &= LastByteMask;
    }
}

} // namespace

void QImageToPixelGraphic(const QImage &Image, TPixelGraphic &Graphic)
{
    // Declared outside the try block so that the bracket also spans the reset to an empty picture
    // on failure.
    TPGUpdateBracket Update(Graphic);

    try {
        if (Image.isNull())
            Graphic.SetSize(0, 0, pgbc24);
        else
            CopyQImage(Image, Graphic);
    } catch (...) {
        // A copy that fails midway would leave the new size with partial pixels, so the picture is
        // emptied before the exception goes on to the caller.
        Graphic.SetSize(0, 0, pgbc24);
        throw;
    }
    // A QImage holds display values.
    Graphic.SetGamma(ScreenGamma);
    Graphic.RecognizePalette();
}

void DrawPixelGraphic(QPainter &Painter, const TPixelGraphic &Graphic, const QRect &Rect)
{
    if (Graphic.GetEmpty() || Rect.width() <= 0 || Rect.height() <= 0)
        return;
    const QImage Memory = PixelGraphicMemoryImage(Graphic);
    if (Memory.isNull())
        return;
    // The memory holds the rows bottom-up; a mirrored transform draws them right side up without
    // copying the pixels.
    Painter.save();
    Painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The origin moves to the bottom edge and the negative scale draws upwards from there. A 100
    // by 50 picture in a 200 by 100 rectangle at (10, 20) gets origin (10, 120) and scales 2 and
    // -2, so memory row 0 covers y 118 to 120, at the bottom.
    Painter.translate(Rect.left(), Rect.top() + Rect.height());
    Painter.scale(double(Rect.width()) / Graphic.GetWidth(), -double(Rect.height()) / Graphic.GetHeight());
    Painter.drawImage(QPointF(0, 0), Memory);
    Painter.restore();
}
