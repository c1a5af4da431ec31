#pragma once
// The Windows bitmap in its three registered names (bmp, dib, rle): the readers, the writers and the
// packed-DIB routines that the clipboard, TPixelGraphic::SaveToStream and the "Data" property share.

#include "imagelib/core/FileFormat.h"

class TStream;
class TPixelGraphic;

class TBMPFileFormatReader : public TFileFormatReader
{
public:
    TBMPFileFormatReader();
    bool IsFormat(const TFileHeader &Header) const override;
    void ReadImage(TStream &Stream, TPixelGraphic &Graphic, int ImageIndex) const override;
    void GetInfo(TStream &Stream, int ImageIndex, TGraphicInfo &Info) const override;
};

class TDIBFileFormatReader : public TBMPFileFormatReader
{
public:
    TDIBFileFormatReader();
};

class TRLEFileFormatReader : public TBMPFileFormatReader
{
public:
    TRLEFileFormatReader();
};

class TBMPFileFormatWriter : public TFileFormatWriter
{
public:
    TBMPFileFormatWriter();
    void WriteImage(TStream &Stream, const TPixelGraphic &Graphic) override;
};

class TDIBFileFormatWriter : public TBMPFileFormatWriter
{
public:
    TDIBFileFormatWriter();
};

// Reads a DIB (header, bit-field masks, colour table, pixels) from the stream's position: a
// 12-byte core header when CoreHeader, else an info header of 40, 52, 56, 108 or 124 bytes.
void ReadDIB(TStream &Stream, TPixelGraphic &Graphic, bool CoreHeader);
// Reads a packed DIB as the clipboard carries it: the header kind is taken from its size field.
void ReadPackedDIB(TStream &Stream, TPixelGraphic &Graphic);
// Writes a packed DIB: a 40-byte info header, the colour table and the pixel memory.
void WriteDIB(TStream &Stream, const TPixelGraphic &Graphic);

void RegisterBMPFormats();
