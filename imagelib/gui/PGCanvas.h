#pragma once
// TPGCanvas: a QPainter that draws on a picture, in picture coordinates (row 0 at the top).
//
//     {
//         TPGCanvas Canvas(Picture);
//         Canvas.Painter().fillRect(0, 0, 10, 10, Qt::red);
//     } // the drawing is in Picture and its Changed has fired
//
// A 24-bit picture is painted in its own memory: its rows are turned top-down while the canvas
// paints and turned back when it is released. Qt cannot paint into paletted images, so a paletted
// picture is painted on a 32-bit copy whose changed pixels are written back through
// NearestPaletteIndex on release. Either way the picture's pixels are only valid again after the
// release, and the picture must not be resized, loaded or re-paletted while a canvas paints on it.
// One thread at a time, the picture's owner.

#include "imagelib/core/PixelGraphic.h"

#include <QImage>
#include <QPainter>

class TPGCanvas
{
public:
    explicit TPGCanvas(TPixelGraphic &Graphic);
    ~TPGCanvas();
    TPGCanvas(const TPGCanvas &) = delete;
    TPGCanvas &operator=(const TPGCanvas &) = delete;

    TPixelGraphic &Graphic() const { return FGraphic; }
    // The painter, begun on first use. Another canvas painting on the same picture is released
    // first. Raises EPGNoPalette for a paletted picture without a palette (nothing to write back
    // through), EPixelGraphic when the picture is empty or Qt cannot paint.
    QPainter &Painter();
    // Ends painting: the drawing reaches the picture and its Changed fires. The next Painter()
    // begins again. Nothing when not painting.
    void Release();
    bool HandleAllocated() const { return FPainter.isActive(); }

private:
    void Begin();
    void WriteBack();

    TPixelGraphic &FGraphic;
    QImage FImage;
    QPainter FPainter;
    // What the picture was when painting began; a canvas whose picture changed under it drops its
    // drawing rather than writing into memory of another shape.
    const std::uint8_t *FBits = nullptr;
    int FWidth = 0, FHeight = 0;
    TPGBitCount FBitCount = pgbc24;
};

// Releases every canvas painting on Graphic (before its pixels are read or replaced), or on any picture.
void FreePGCanvasHandlesOf(const TPixelGraphic &Graphic);
void FreeAllPGCanvasHandles();
