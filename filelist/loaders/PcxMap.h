#pragma once
// The file list's PCX preview loader: the first picture of 1, 4, 8 or 24-bit PCX files with rows of
// at most 3072 encoded bytes. Every failure leaves no picture; none reaches the caller.

#include "filelist/loaders/PreviewBitmap.h"

class EPcxException : public ELoaderException
{
public:
    explicit EPcxException(int Number);
};

// Decodes a whole PCX file held in memory; raises EPcxException.
void ReadPcx(std::span<const std::uint8_t> Data, TPreviewBitmap &Bitmap);

class TPcxmap : public TPreviewMap
{
public:
    void LoadFromStream(TStream &Stream) override;
};
