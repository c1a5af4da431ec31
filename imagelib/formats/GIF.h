#pragma once
// GIF: reads one image of a GIF87a or GIF89a file with its own LZW decoder, and describes the file
// (image count, size, colours, version, interlacing). There is no GIF writer in the library.

#include "imagelib/core/FileFormat.h"

class tGifFileFormatReader : public TFileFormatReader
{
public:
    tGifFileFormatReader();
    bool IsFormat(const TFileHeader &Header) const override;
    // Raises EPixelGraphic for a file that is no GIF, an index past the last image and a picture
    // that cannot be made; LZW data cut short only ends the picture early.
    void ReadImage(TStream &Stream, TPixelGraphic &Graphic, int ImageIndex) const override;
    void GetInfo(TStream &Stream, int ImageIndex, TGraphicInfo &Info) const override;

    // The working state of one call: the registered instance is shared by every thread that
    // loads, so nothing of a walk lives in the reader itself.
    struct TGifWalk;

protected:
    // False when the byte at the cursor does not start an image descriptor; otherwise reads the
    // descriptor, its colour table and its data (decoded into the target picture when Decode).
    virtual bool ReadImageDescriptor(TGifWalk &Walk, bool Decode, bool InfoOnly) const;

private:
    bool ParseFile(TGifWalk &Walk) const;
    void DecodeImage(TGifWalk &Walk) const;
};

void RegisterGIFFormats();
