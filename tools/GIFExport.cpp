/*
 * Turns a library picture into one that fits a GIF palette and passes it to the GIF writer. Only
 * 24-bit pictures are reduced; others are copied with the colours they have.
 */
#include "GIFExport.h"

#include "imagelib/core/OptimalPalette.h"
#include "imagelib/gui/PixelGraphicImage.h"
#include "viewer/controls/GIFWriter.h"

namespace {
constexpr int kGIFPaletteColors = 252;
}

std::unique_ptr<TPixelGraphic> GIFReducedCopy(const TPixelGraphic &Source, int Width, int Height)
{
    auto Reduced = std::make_unique<TPixelGraphic>();
    Reduced->SetSize(Width, Height, pgbc8);
    // The palette and both flags are in place before StretchFrom fills in the pixels.
    BuildOptimalPalette(*Reduced, Source, kGIFPaletteColors, true);
    Reduced->SetDither(true);
    Reduced->SetRGBWeighting(true);
    Reduced->StretchFrom(Source);
    return Reduced;
}

std::unique_ptr<TPixelGraphic> GIFExportCopy(const TPixelGraphic &Source)
{
    if (Source.GetBitCount() != pgbc24) {
        auto Copy = std::make_unique<TPixelGraphic>();
        Copy->Assign(&Source);
        return Copy;
    }
    return GIFReducedCopy(Source, Source.GetWidth(), Source.GetHeight());
}

bool SavePixelGraphicAsGIF(const QString &FileName, const TPixelGraphic &Picture, bool Interlaced,
                           bool Transparent, TColor TransparentColor)
{
    // TColor keeps red in its low byte, QRgb in its third: 0x0000FF becomes 0xFFFF0000.
    const QRgb Key =
        qRgb(GetRValue(TransparentColor), GetGValue(TransparentColor), GetBValue(TransparentColor));
    return SaveBitmapAsGIF(FileName, PixelGraphicToQImage(Picture), Interlaced, Transparent, Key);
}
