#pragma once
// PNG reading and writing over libpng 1.6 and zlib.

#include "imagelib/core/FileFormat.h"

#include <string>

class TPNGFileFormatReader : public TFileFormatReader
{
public:
    TPNGFileFormatReader();
    // Claims a file that starts with the eight-byte PNG signature.
    bool IsFormat(const TFileHeader &Header) const override;
    // Decodes at 1, 4, 8 or 24 bits; transparency is composed over a background. Only ImageIndex 0.
    void ReadImage(TStream &Stream, TPixelGraphic &Graphic, int ImageIndex) const override;
    void GetInfo(TStream &Stream, int ImageIndex, TGraphicInfo &Info) const override;
};

class TPNGFileFormatWriter : public TFileFormatWriter
{
public:
    TPNGFileFormatWriter();
    void WriteImage(TStream &Stream, const TPixelGraphic &Graphic) override;
};

// The identifications of the linked libraries: "P" + libpng's version ("P1.6.39"), "Z" + zlib's
// ("Z1.2.13").
std::string PngLibVersionTag();
std::string ZLibVersionTag();
// The tag prefixes the reader and writer require: the releases this code was built for.
inline constexpr const char *kPngLibVersionPrefix = "P1.6.";
inline constexpr const char *kZLibVersionPrefix = "Z1.";

// Registers the png reader and writer.
void RegisterPNGFormats();
