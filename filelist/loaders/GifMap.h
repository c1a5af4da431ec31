#pragma once
// The file list's GIF preview loader: the first image of a GIF file at up to 2048 pixels wide,
// with its own colour table or the file's. Every failure leaves no picture; none reaches the caller.

#include "filelist/loaders/PreviewBitmap.h"

class EGifException : public ELoaderException
{
public:
    explicit EGifException(int Number);
};

// Decodes the first image of a GIF file held in memory; raises EGifException.
void ReadGif(std::span<const std::uint8_t> Data, TPreviewBitmap &Bitmap);

class TGifmap : public TPreviewMap
{
public:
    void LoadFromStream(TStream &Stream) override;
};
