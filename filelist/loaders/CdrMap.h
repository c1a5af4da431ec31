#pragma once
// The file list's CDR preview loader: the bitmap a drawing file keeps at byte 20 for previews, a
// BITMAPINFOHEADER and at most 20,004 bytes of colour table and pixels, read by the picture
// library's DIB reader in any depth and compression it holds. Every failure leaves no picture.

#include "filelist/loaders/PreviewBitmap.h"

class TPixelGraphic;

// The most colour table and pixel bytes a preview may take.
inline constexpr std::int64_t kMaxCdrPreviewBytes = 20004;

// Reads the preview from the stream's start; raises EPixelGraphic or a stream error.
void ReadCdrPreview(TStream &Stream, TPreviewBitmap &Bitmap);
// The rows and palette of a picture of the library, top row first.
void PixelGraphicToPreviewBitmap(const TPixelGraphic &Graphic, TPreviewBitmap &Bitmap);

class TCdrMap : public TPreviewMap
{
public:
    void LoadFromStream(TStream &Stream) override;
};
