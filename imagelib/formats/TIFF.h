#pragma once
// TIFF: a reader for strip-organised, uncompressed or PackBits pictures (bilevel, 4- and 8-bit grey
// or palette, 24-bit RGB, 32-bit RGB with an extra sample, 32-bit CMYK), and a writer for
// uncompressed or PackBits files in either byte order that can hold several pictures.

#include "imagelib/core/FileFormat.h"

#include <cstdint>

class TTIFFileFormatReader : public TFileFormatReader
{
public:
    TTIFFileFormatReader();
    bool IsFormat(const TFileHeader &Header) const override;
    void ReadImage(TStream &Stream, TPixelGraphic &Graphic, int ImageIndex) const override;
    void GetInfo(TStream &Stream, int ImageIndex, TGraphicInfo &Info) const override;
};

class TTIFFFileFormatReader : public TTIFFileFormatReader
{
public:
    TTIFFFileFormatReader();
};

// WriteImage is one whole file; BeginFile, AddImage per picture and EndFile write several pictures
// into one file. The multi-picture calls keep the file's start and the open directory link in the
// instance, so one such sequence runs at a time per instance; WriteImage keeps its own.
class TTIFFileFormatWriter : public TFileFormatWriter
{
public:
    TTIFFileFormatWriter();
    void WriteImage(TStream &Stream, const TPixelGraphic &Graphic) override;
    void BeginFile(TStream &Stream) override;
    void AddImage(TStream &Stream, const TPixelGraphic &Graphic) override;
    void EndFile(TStream &Stream) override;

    // Where the file being written began, the position of the next-directory field still to be
    // filled, and the byte order chosen when the file began.
    struct TFileState
    {
        std::int64_t Start = 0;
        std::int64_t LastIFDLink = 0;
        bool Motorola = false;
    };

private:
    TFileState FState;
};

class TTIFFFileFormatWriter : public TTIFFileFormatWriter
{
public:
    TTIFFFileFormatWriter();
};

void RegisterTIFFFormats();
