/*
 * Keeps a picture as a 24-bit QImage and lays a table of row pointers over its memory, through
 * which pixels are read and written directly. Both constructors settle the image first and call
 * InitRows last, because the table holds raw addresses into it; AssignTo copies the rows back into
 * a picture.
 */
#include "tools/QuickBMP.h"

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/LangStr.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/gui/PixelGraphicImage.h"

#include <QPainter>

#include <cstring>

void TQuickRGB::SetRows(std::uint8_t *Bits, int Width, int Height)
{
    FWidth = Width;
    FHeight = Height;
    // Width % 4 fills a row to a multiple of 4, since 3 * Width + Width % 4 differs from 4 * Width
    // by a multiple of 4: width 5 gives 15 + 1 = 16, width 3 gives 9 + 3 = 12.
    FRowPadding = Width % 4;
    FRowSize = 3 * Width + FRowPadding;
    FImageSize = std::int64_t(FRowSize) * Height;
    FBits = Bits;
    FRowTable.resize(std::size_t(Height));
    for (int I = 0; I < Height; ++I)
        FRowTable[std::size_t(I)] = Bits + std::int64_t(I) * FRowSize;
}

TQuickBMP::TQuickBMP(const TPixelGraphic &Graphic)
{
    const int Width = Graphic.GetWidth();
    const int Height = Graphic.GetHeight();
    if (Width > 0 && Height > 0) {
        if (Graphic.GetBitCount() == pgbc24) {
            FImage = QImage(Width, Height, QImage::Format_BGR888);
            if (!FImage.isNull())
                for (int Y = 0; Y < Height; ++Y)
                    std::memcpy(FImage.scanLine(Y), Graphic.GetScanLine(Y), std::size_t(Width) * 3);
        } else {
            FImage = PixelGraphicToQImage(Graphic).convertToFormat(QImage::Format_BGR888);
        }
        // Without this, a failed allocation would pass for an empty 0 x 0 bitmap.
        if (FImage.isNull())
            throw EPixelGraphic(FormatLangStr(31, "QImage"));
    }
    InitRows();
}

TQuickBMP::TQuickBMP(int Width, int Height)
{
    if (Width > 0 && Height > 0) {
        FImage = QImage(Width, Height, QImage::Format_BGR888);
        if (FImage.isNull())
            throw EPixelGraphic(FormatLangStr(31, "QImage"));
    }
    InitRows();
}

void TQuickBMP::InitRows()
{
    // The non-const bits() detaches the image from any shared data, so the table points at memory
    // of its own.
    SetRows(FImage.isNull() ? nullptr : FImage.bits(), FImage.width(), FImage.height());
    // Qt pads its rows to 4 bytes exactly as the row geometry does; the padding is cleared so that
    // whole-image copies carry no stray bytes.
    if (RowPadding() != 0)
        for (int Y = 0; Y < Height(); ++Y)
            std::memset(Row(Y) + 3 * Width(), 0, std::size_t(RowPadding()));
}

void TQuickBMP::Draw(QPainter &Painter, int X, int Y) const
{
    if (!FImage.isNull())
        Painter.drawImage(QPoint(X, Y), FImage);
}

void TQuickBMP::AssignTo(TPixelGraphic &Graphic) const
{
    // A 24-bit picture's rows are the bitmap's rows, padding and all, bottom-up: one copy a row
    // instead of Qt's way through a converted image.
    Graphic.BeginUpdate();
    try {
        Graphic.SetSize(Width(), Height(), pgbc24);
        for (int Y = 0; Y < Height(); ++Y)
            std::memcpy(Graphic.GetScanLine(Y), Row(Y), std::size_t(RowSize()));
    } catch (...) {
        // A half-copied picture is emptied, and EndUpdate balances BeginUpdate before the
        // exception goes on.
        Graphic.SetSize(0, 0, pgbc24);
        Graphic.EndUpdate();
        throw;
    }
    Graphic.SetGamma(ScreenGamma);
    Graphic.EndUpdate();
}
