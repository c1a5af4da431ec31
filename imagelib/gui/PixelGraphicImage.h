#pragma once
// The bridge between a picture and Qt's images: a QImage over the picture's own memory for
// drawing, owned top-down copies for the clipboard, and the way back from a QImage.

#include "imagelib/core/PixelGraphic.h"

#include <QImage>
#include <QList>
#include <QRect>

class QPainter;

// The colour table of a paletted picture, 2^bits entries: entry i is Palette[i] when i is inside
// the palette, else Palette[0], else black (pixels may hold indices past a short palette).
QList<QRgb> PixelGraphicColorTable(const TPixelGraphic &Graphic);

// A QImage with the picture's rows as they lie in memory, bottom-up (row 0 of the image is the
// picture's last row). It shares the picture's memory at 1, 8 and 24 bits; 4-bit pictures, which
// Qt cannot hold, are widened into an 8-bit copy. Valid only while the picture keeps its pixels.
QImage PixelGraphicMemoryImage(const TPixelGraphic &Graphic);

// An owned top-down copy: Mono at 1 bit, Indexed8 at 4 and 8 bits, BGR888 at 24 bits.
QImage PixelGraphicToQImage(const TPixelGraphic &Graphic);

// Makes Graphic a copy of Image: 1-bit for mono images, 8-bit for indexed ones with a colour
// table, 24-bit otherwise (alpha is dropped: pictures hold none); Gamma becomes ScreenGamma. A null
// image empties Graphic, and so does a failure (a size past the library's limit raises EPixelGraphic).
void QImageToPixelGraphic(const QImage &Image, TPixelGraphic &Graphic);

// Draws the picture stretched into Rect with fast scaling (each target pixel takes the nearest
// source pixel, as colour-on-colour stretching does); nothing for an empty picture or rectangle.
void DrawPixelGraphic(QPainter &Painter, const TPixelGraphic &Graphic, const QRect &Rect);
