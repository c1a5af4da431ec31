#pragma once
// Truevision Targa: reads 8-bit colour-mapped or grey, 16, 24 and 32 bits per pixel, raw or
// run-length coded, in any of the four row orders; writes 8-bit colour-mapped and 24-bit files.
// The format has no signature, so its reader is chosen by the file's extension alone.

#include "imagelib/core/FileFormat.h"

class TTGAFileFormatReader : public TFileFormatReader
{
public:
    TTGAFileFormatReader();
    void ReadImage(TStream &Stream, TPixelGraphic &Graphic, int ImageIndex) const override;
    void GetInfo(TStream &Stream, int ImageIndex, TGraphicInfo &Info) const override;
};

class TTGAFileFormatWriter : public TFileFormatWriter
{
public:
    TTGAFileFormatWriter();
    void WriteImage(TStream &Stream, const TPixelGraphic &Graphic) override;
};

void RegisterTGAFormats();
