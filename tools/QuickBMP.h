#pragma once
// A fast 24-bit bitmap: a top-down copy of a picture whose rows the effects reach directly.

#include "tools/QuickRGB.h"

#include <QImage>

class QPainter;
class TPixelGraphic;

class TQuickBMP : public TQuickRGB
{
public:
    // A 24-bit copy of Graphic at any depth; the picture is neither changed nor kept. An empty
    // picture gives a 0 x 0 bitmap.
    explicit TQuickBMP(const TPixelGraphic &Graphic);
    // A bitmap of Width x Height whose pixels are not set: for an effect's target, which writes
    // every one.
    TQuickBMP(int Width, int Height);
    TQuickBMP(const TQuickBMP &) = delete;
    TQuickBMP &operator=(const TQuickBMP &) = delete;

    // The whole bitmap at (X, Y), unscaled.
    void Draw(QPainter &Painter, int X, int Y) const;
    // Makes Graphic a 24-bit copy of the bitmap (gamma the screen's, as for any picture from Qt).
    void AssignTo(TPixelGraphic &Graphic) const;

private:
    void InitRows();

    // Never handed out: the row table writes past the image's sharing, so a shallow copy held
    // elsewhere would change with it.
    QImage FImage;
};
