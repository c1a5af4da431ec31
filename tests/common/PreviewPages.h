#pragma once
// A recorded page of a preview printer played at its own size on white, for probing its pixels.

#include "viewer/controls/PrevPrinter.h"

#include <QImage>
#include <QPainter>

inline QImage PlayedPage(const TPreviewPrinter &Printer, int Index)
{
    QImage Image(Printer.PageSize(Index), QImage::Format_RGB32);
    Image.fill(Qt::white);
    QPainter Painter(&Image);
    Printer.PlayPage(Painter, Index, Image.rect());
    return Image;
}
