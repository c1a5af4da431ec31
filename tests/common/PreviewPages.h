#pragma once
// A recorded page of a preview printer played on white, for probing its pixels.

#include "viewer/controls/PrevPrinter.h"

#include <QImage>
#include <QPainter>

// The page at its own size, or scaled to Width pixels across (pages recorded at a printer's
// resolution are too large to probe whole).
inline QImage PlayedPage(const TPreviewPrinter &Printer, int Index, int Width = 0)
{
    const QSize Size = Printer.PageSize(Index);
    QImage Image(Width > 0 ? QSize(Width, qRound(double(Size.height()) * Width / Size.width())) : Size,
                 QImage::Format_RGB32);
    Image.fill(Qt::white);
    QPainter Painter(&Image);
    Printer.PlayPage(Painter, Index, Image.rect());
    return Image;
}
