#pragma once
// JPEG (JFIF) reading and writing over the libjpeg 6b API of libjpeg-turbo.

#include "imagelib/core/FileFormat.h"

#include <string>

class TJPGFileFormatReader : public TFileFormatReader
{
public:
    TJPGFileFormatReader();
    // Claims a file that starts with the start-of-image marker FF D8.
    bool IsFormat(const TFileHeader &Header) const override;
    // Decodes into an 8-bit pGray256 or a 24-bit picture; only ImageIndex 0 exists.
    void ReadImage(TStream &Stream, TPixelGraphic &Graphic, int ImageIndex) const override;
    void GetInfo(TStream &Stream, int ImageIndex, TGraphicInfo &Info) const override;
};

class TJPEGFileFormatReader : public TJPGFileFormatReader
{
public:
    TJPEGFileFormatReader();
};

class TJIFFileFormatReader : public TJPGFileFormatReader
{
public:
    TJIFFileFormatReader();
};

class TJPGFileFormatWriter : public TFileFormatWriter
{
public:
    TJPGFileFormatWriter();
    // Writes a 24-bit picture as a 3-component file, an 8-bit grey one as a 1-component file, with
    // the library settings JPEGQuality, JPEGProgressive and JPEGWriteDCTMethod.
    void WriteImage(TStream &Stream, const TPixelGraphic &Graphic) override;
};

class TJPEGFileFormatWriter : public TJPGFileFormatWriter
{
public:
    TJPEGFileFormatWriter();
};

class TJIFFileFormatWriter : public TJPGFileFormatWriter
{
public:
    TJIFFileFormatWriter();
};

// The identification of the linked libjpeg: "J" followed by the version text the library keeps in
// its message table ("J6b  27-Mar-1998" for the 6b API).
std::string JpegLibVersionTag();
// The tag prefix the reader and writer require: the API release this code was built for.
inline constexpr const char *kJpegLibVersionPrefix = "J6b";

// Registers the jpg, jpeg and jif readers and writers.
void RegisterJPEGFormats();
