#include "PGCanvas.h"

#include "PixelGraphicImage.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/LangStr.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

// The canvases that are painting, so that all of them can be released at once. A canvas leaves the
// list when it is released or destroyed, and it is destroyed with its picture.
std::mutex CanvasListLock;
std::vector<TPGCanvas *> PGCanvasList;

void Unlist(TPGCanvas *Canvas)
{
    std::lock_guard Lock(CanvasListLock);
    PGCanvasList.erase(std::remove(PGCanvasList.begin(), PGCanvasList.end(), Canvas), PGCanvasList.end());
}

int GetIndex(const std::uint8_t *Row, int X, TPGBitCount BitCount)
{
    switch (BitCount) {
    case pgbc1:
        return (Row[X / 8] >> (7 - X % 8)) & 1;
    case pgbc4:
        return (X & 1) ? (Row[X / 2] & 0x0F) : (Row[X / 2] >> 4);
    default:
        return Row[X];
    }
}

void SetIndex(std::uint8_t *Row, int X, TPGBitCount BitCount, int Index)
{
    switch (BitCount) {
    case pgbc1: {
        const std::uint8_t Bit = std::uint8_t(0x80 >> (X % 8));
        Row[X / 8] = Index ? (Row[X / 8] | Bit) : (Row[X / 8] & ~Bit);
        break;
    }
    case pgbc4:
        Row[X / 2] = (X & 1) ? std::uint8_t((Row[X / 2] & 0xF0) | (Index & 0x0F))
                             : std::uint8_t((Row[X / 2] & 0x0F) | ((Index & 0x0F) << 4));
        break;
    default:
        Row[X] = std::uint8_t(Index);
        break;
    }
}

} // namespace

TPGCanvas::TPGCanvas(TKey, TPixelGraphic &Graphic) : FGraphic(Graphic) {}

TPGCanvas::~TPGCanvas()
{
    // Only the picture destroys its canvas, when the picture itself goes or takes another canvas
    // (after releasing this one): there is nothing left to write back to.
    if (FPainter.isActive())
        FPainter.end();
    Unlist(this);
}

QPainter &TPGCanvas::Painter()
{
    // Painting begun by the picture's change hook while the picture was changing its size or depth
    // is of a picture that is no more: begin again on the picture as it is.
    if (HandleAllocated() && !FitsPicture())
        Drop();
    if (!HandleAllocated()) {
        Begin();
    } else {
        if (FReloadDue) {
            // The pixels may have been written directly since the last flush: paint over them as
            // they are now, or a colour painted where the copy still shows it would never be written
            // back. Drawing through a painter held across the flush goes first.
            WriteBack();
            LoadPicture();
        }
        // Its user may have ended the painter; what it painted is still in the copy.
        if (!FPainter.isActive() && !FPainter.begin(&FImage))
            throw EPixelGraphic(FormatLangStr(31, "QPainter::begin"));
    }
    FReloadDue = false;
    FFlushDue = true;
    return FPainter;
}

void TPGCanvas::Begin()
{
    if (FGraphic.GetEmpty())
        throw EPixelGraphic(FormatLangStr(16, "PixelGraphic"));
    if (FGraphic.GetBitCount() != pgbc24 && FGraphic.GetPaletteCount() == 0)
        throw EPGNoPalette(GetLangStr(2));

    const int Width = FGraphic.GetWidth();
    const int Height = FGraphic.GetHeight();
    FBitCount = FGraphic.GetBitCount();
    const std::size_t Bytes = std::size_t(Width) * std::size_t(Height) * 4;
    bool Begun = false;
    try {
        FSurface.assign(Bytes, 0);
        FLoaded.assign(Bytes, 0);
        FImage = QImage(FSurface.data(), Width, Height, qsizetype(Width) * 4, QImage::Format_RGB32);
        if (!FImage.isNull()) {
            LoadPicture();
            Begun = FPainter.begin(&FImage);
        }
    } catch (const std::bad_alloc &) {
        // The copies of a huge picture may not fit; that is a picture error like any other.
    }
    if (!Begun) {
        Drop();
        throw EPixelGraphic(FormatLangStr(31, "QPainter::begin"));
    }
    std::lock_guard Lock(CanvasListLock);
    PGCanvasList.push_back(this);
}

void TPGCanvas::LoadPicture()
{
    const QImage Picture = PixelGraphicToQImage(FGraphic).convertToFormat(QImage::Format_RGB32);
    if (Picture.isNull())
        throw std::bad_alloc(); // Qt gives a null image where its memory runs out
    const std::size_t RowBytes = std::size_t(FImage.width()) * 4;
    for (int Y = 0; Y < FImage.height(); ++Y)
        std::memcpy(FSurface.data() + Y * RowBytes, Picture.constScanLine(Y), RowBytes);
    FLoaded = FSurface;
}

void TPGCanvas::Flush()
{
    // Reads of the picture may run on several threads at once (scaling and rotation share the rows
    // out, the display copy reads on its own thread while the owner reads too). The first writes
    // back; the others wait for it, for the rows they are about to read are being written. The
    // flag stays set until the rows are written, so no thread reads them before.
    if (!FFlushDue.load(std::memory_order_acquire))
        return;
    std::lock_guard Lock(FFlushLock);
    // Writing back reads the picture's rows, which asks for a flush again on this thread.
    if (FWritingBack || !FFlushDue.load(std::memory_order_relaxed) || !HandleAllocated())
        return;
    FWritingBack = true;
    try {
        WriteBack();
    } catch (...) {
        FWritingBack = false;
        throw;
    }
    FWritingBack = false;
    FReloadDue = true;
    FFlushDue.store(false, std::memory_order_release);
}

void TPGCanvas::Release()
{
    if (!HandleAllocated())
        return;
    FFlushDue = false;
    if (FPainter.isActive())
        FPainter.end();
    WriteBack();
    Drop();
    FGraphic.Changed();
}

void TPGCanvas::Drop()
{
    if (FPainter.isActive())
        FPainter.end();
    Unlist(this);
    FFlushDue = false;
    FReloadDue = false;
    FImage = QImage();
    std::vector<std::uint8_t>().swap(FSurface);
    std::vector<std::uint8_t>().swap(FLoaded);
}

bool TPGCanvas::FitsPicture() const
{
    return FImage.width() == FGraphic.GetWidth() && FImage.height() == FGraphic.GetHeight() &&
           FBitCount == FGraphic.GetBitCount();
}

void TPGCanvas::WriteBack()
{
    // The picture releases its canvas before it changes shape, but its change hook may begin painting
    // again in between: such a copy no longer fits the pixels and is never written into them.
    if (!FitsPicture())
        return;
    const TPGBitCount BitCount = FGraphic.GetBitCount();
    const int Width = FImage.width();
    const std::size_t RowBytes = std::size_t(Width) * 4;
    const QList<QRgb> Table = BitCount == pgbc24 ? QList<QRgb>() : PixelGraphicColorTable(FGraphic);
    std::unordered_map<QRgb, int> Nearest;
    for (int Y = 0; Y < FImage.height(); ++Y) {
        const QRgb *Painted = reinterpret_cast<const QRgb *>(FSurface.data() + Y * RowBytes);
        QRgb *Loaded = reinterpret_cast<QRgb *>(FLoaded.data() + Y * RowBytes);
        if (std::memcmp(Painted, Loaded, RowBytes) == 0)
            continue;
        std::uint8_t *Row = FGraphic.GetScanLine(Y);
        for (int X = 0; X < Width; ++X) {
            const QRgb Colour = Painted[X] | 0xFF000000u;
            if (Colour == (Loaded[X] | 0xFF000000u))
                continue;
            if (BitCount == pgbc24) {
                std::uint8_t *Pixel = Row + std::size_t(X) * 3;
                Pixel[0] = std::uint8_t(qBlue(Colour));
                Pixel[1] = std::uint8_t(qGreen(Colour));
                Pixel[2] = std::uint8_t(qRed(Colour));
                continue;
            }
            // A painted colour that the pixel's own entry already shows keeps its index, so
            // entries that share a colour stay apart.
            if (Colour == (Table[GetIndex(Row, X, BitCount)] | 0xFF000000u))
                continue;
            auto Found = Nearest.find(Colour);
            if (Found == Nearest.end())
                Found = Nearest
                            .emplace(Colour, FGraphic.NearestPaletteIndex(
                                                 RGB(qRed(Colour), qGreen(Colour), qBlue(Colour))))
                            .first;
            SetIndex(Row, X, BitCount, Found->second);
        }
        // Written: a later write-back leaves the row alone unless it is painted again, so direct
        // writes made after this one are not overwritten by it.
        std::memcpy(Loaded, Painted, RowBytes);
    }
}

TPGCanvas &GetPGCanvas(TPixelGraphic &Graphic)
{
    if (auto *Canvas = dynamic_cast<TPGCanvas *>(Graphic.GetCanvas()))
        return *Canvas;
    auto Canvas = std::make_unique<TPGCanvas>(TPGCanvas::TKey{}, Graphic);
    TPGCanvas &Made = *Canvas;
    Graphic.SetCanvas(std::move(Canvas));
    return Made;
}

void FreeAllPGCanvasHandles()
{
    std::vector<TPGCanvas *> Painting;
    {
        std::lock_guard Lock(CanvasListLock);
        Painting = PGCanvasList;
    }
    for (TPGCanvas *Canvas : Painting) {
        // A release fires its picture's change hook, which may destroy other pictures and their
        // canvases: release only those still listed.
        {
            std::lock_guard Lock(CanvasListLock);
            if (std::find(PGCanvasList.begin(), PGCanvasList.end(), Canvas) == PGCanvasList.end())
                continue;
        }
        Canvas->Release();
    }
}
