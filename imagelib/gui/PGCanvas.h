#pragma once
// TPGCanvas: the canvas a picture keeps for painting on it with a QPainter, in picture coordinates
// (row 0 at the top).
//
//     TPGCanvas &Canvas = GetPGCanvas(Picture);
//     Canvas.Painter().fillRect(0, 0, 10, 10, Qt::red);
//     Canvas.Release(); // painting ends and the picture's Changed fires
//
// Qt paints neither bottom-up rows nor palette indices, so the painter paints on a top-down 32-bit
// copy. What it painted reaches the picture before the picture's pixels are next read or written
// (pixel access, GetScanLine, GetBits, Clear, drawing, saving: the picture flushes its canvas) and
// when the canvas is released. Only the pixels painted since the last flush are written, a paletted
// picture's through NearestPaletteIndex, so direct writes in between survive where nothing was
// painted over them. A flush is due after each call of Painter(): take the painter again for each
// run of drawing that pixel reads are to see; the first Painter() after a flush paints over the
// pixels as they are then. Resizing the picture or changing its palette releases
// the canvas first, and the picture destroys its canvas when it goes. Painting is for the picture's
// owner thread; threads that read the picture meanwhile (the owner's helpers, or a reader while
// the owner does not paint) may flush at once.

#include "imagelib/core/PixelGraphic.h"

#include <QImage>
#include <QPainter>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class TPGCanvas final : public TPixelGraphicCanvas
{
    struct TKey
    {
        explicit TKey() = default;
    };

public:
    TPGCanvas(TKey, TPixelGraphic &Graphic);
    ~TPGCanvas() override;
    TPGCanvas(const TPGCanvas &) = delete;
    TPGCanvas &operator=(const TPGCanvas &) = delete;

    TPixelGraphic &Graphic() const { return FGraphic; }
    // The painter, begun on first use. Raises EPGNoPalette for a paletted picture without a palette
    // (nothing to write back through), EPixelGraphic when the picture is empty or Qt cannot paint.
    QPainter &Painter();
    // Ends painting: the drawing reaches the picture and its Changed fires. The next Painter()
    // begins again. Nothing when not painting.
    void Release();
    // Painting: from the first Painter() to Release(), also when the painter's user ended it.
    bool HandleAllocated() const { return !FImage.isNull(); }

    void Flush() override;
    void FreeContext() override { Release(); }

private:
    friend TPGCanvas &GetPGCanvas(TPixelGraphic &Graphic);

    void Begin();
    void LoadPicture();
    void WriteBack();
    // Ends painting without writing back.
    void Drop();
    // Whether the copy has the picture's size and depth.
    bool FitsPicture() const;

    TPixelGraphic &FGraphic;
    // The painted copy (the memory of FImage) and the copy as it was when last loaded from the
    // picture: where they differ, the painter has drawn.
    std::vector<std::uint8_t> FSurface;
    std::vector<std::uint8_t> FLoaded;
    QImage FImage;
    TPGBitCount FBitCount = pgbc24; // the picture's depth when the copy was loaded
    QPainter FPainter;
    // Painting and releasing belong to the owner's thread; a flush may come from any thread that
    // reads the picture, several at once.
    std::atomic<bool> FFlushDue = false;
    std::recursive_mutex FFlushLock;
    bool FWritingBack = false; // under FFlushLock
    // Written back since the last Painter(): the picture may have been written directly since, so
    // the next Painter() loads the copy again first.
    bool FReloadDue = false;
};

// The picture's canvas, made on first use.
TPGCanvas &GetPGCanvas(TPixelGraphic &Graphic);
// Releases every canvas that is painting, on any picture.
void FreeAllPGCanvasHandles();
