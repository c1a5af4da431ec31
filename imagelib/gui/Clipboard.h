#pragma once
// Pictures on the clipboard. A picture goes there as a packed device-independent bitmap under
// "image/bmp" (header, colour table, pixels; no file header) together with an image, which Qt
// offers other programs in their formats.

#include "imagelib/core/PixelGraphic.h"

#include <QMimeData>

#include <memory>

inline constexpr const char *kClipboardDIBMimeType = "image/bmp";

// The clipboard data of a picture.
std::unique_ptr<QMimeData> PixelGraphicToMimeData(const TPixelGraphic &Graphic);
// Reads a picture from clipboard data: "image/bmp" holding a packed DIB or a whole BMP file, else
// an image. Raises EPGUnknownClipboardFormat ("Unknown clipboard format") when neither is there,
// and the reader's error when the bitmap data is broken; a failure leaves Graphic empty.
void PixelGraphicFromMimeData(TPixelGraphic &Graphic, const QMimeData *Data);

// The same through the application's clipboard (user-interface thread only).
void SaveToClipboard(const TPixelGraphic &Graphic);
void LoadFromClipboard(TPixelGraphic &Graphic);
