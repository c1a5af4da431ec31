#pragma once
// The file list's TIFF preview loader: the first image of a TIFF file at 1, 4 or 8 bits of one
// sample or 8-bit RGB, uncompressed, PackBits or LZW, with rows of at most 7200 bytes. Unlike the
// other loaders it lets its failures reach the caller, as ETifException.

#include "filelist/loaders/PreviewBitmap.h"

class ETifException : public ELoaderException
{
public:
    explicit ETifException(int Number);
};

// Decodes the first image of a TIFF file held in memory; raises ETifException.
void ReadTiff(std::span<const std::uint8_t> Data, TPreviewBitmap &Bitmap);

class TTifmap : public TPreviewMap
{
public:
    // Raises ETifException for a file it cannot read, and leaves the bitmap empty.
    void LoadFromStream(TStream &Stream) override;
};
