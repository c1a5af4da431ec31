#pragma once
// The Paintbrush (PCX) reader: 1 bit, 4 bit in four planes, 8 bit with its 256-colour table at the
// end of the file, and 24 bit in three planes; run-length coded rows.

#include "imagelib/core/FileFormat.h"

class TPCXFileFormatReader : public TFileFormatReader
{
public:
    TPCXFileFormatReader();
    bool IsFormat(const TFileHeader &Header) const override;
    void ReadImage(TStream &Stream, TPixelGraphic &Graphic, int ImageIndex) const override;
    void GetInfo(TStream &Stream, int ImageIndex, TGraphicInfo &Info) const override;
};

void RegisterPCXFormats();
