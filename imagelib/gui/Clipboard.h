#pragma once
// Pictures on the clipboard. A picture goes there three ways: as a packed device-independent bitmap
// (header, colour table, pixels; no file header) under a type of our own, which our windows read
// back unchanged; as a BMP file under "image/bmp", which is what that type means to other programs;
// and as an image, which Qt offers other programs as PNG and its other formats.

#include "imagelib/core/PixelGraphic.h"

#include <QMimeData>

#include <memory>

inline constexpr const char *kClipboardDIBMimeType = "application/x-morvane-dib";
inline constexpr const char *kClipboardBMPMimeType = "image/bmp";

// The clipboard data of a picture.
std::unique_ptr<QMimeData> PixelGraphicToMimeData(const TPixelGraphic &Graphic);
// Reads a picture from clipboard data: our packed DIB, else "image/bmp" holding a BMP file or a
// packed DIB, else an image; a type offered with no bytes counts as not there. Raises
// EPGUnknownClipboardFormat ("Unknown clipboard format") when none is there, and the reader's error
// when the bitmap data is broken; a failure leaves Graphic empty.
void PixelGraphicFromMimeData(TPixelGraphic &Graphic, const QMimeData *Data);

// The same through the application's clipboard (user-interface thread only).
void SaveToClipboard(const TPixelGraphic &Graphic);
void LoadFromClipboard(TPixelGraphic &Graphic);
