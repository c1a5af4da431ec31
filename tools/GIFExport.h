#pragma once
// Writing a picture of the library as a one-frame GIF89a file, as the converter does and as the
// image editor's "Export as GIF89a" does.

#include "imagelib/core/PixelGraphic.h"

#include <QString>

#include <memory>

// An 8-bit copy of Source at Width x Height for a GIF: 236 colours chosen for the picture and the
// 16 system colours after them (252 in all), error diffusion and RGB weighting on.
std::unique_ptr<TPixelGraphic> GIFReducedCopy(const TPixelGraphic &Source, int Width, int Height);
// The picture to export: a copy of a 1-, 4- or 8-bit picture, else GIFReducedCopy at its own size.
std::unique_ptr<TPixelGraphic> GIFExportCopy(const TPixelGraphic &Source);
// Writes Picture (at most 256 colours) with SaveBitmapAsGIF: its result, with GIFWriteStatus
// telling how far a failed write came; an existing file is replaced only by a complete one.
bool SavePixelGraphicAsGIF(const QString &FileName, const TPixelGraphic &Picture, bool Interlaced,
                           bool Transparent, TColor TransparentColor);
