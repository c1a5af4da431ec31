#pragma once
// The portable any-maps: P1/P4 bitmaps, P2/P5 greymaps and P3/P6 pixmaps (ASCII and binary).
// One reader and one writer hold the work; the per-extension classes only name themselves and,
// for the readers, the signatures they answer to. Whichever reader is chosen reads all six kinds.

#include "imagelib/core/FileFormat.h"

class TPxMFileFormatReader : public TFileFormatReader
{
public:
    TPxMFileFormatReader();
    void ReadImage(TStream &Stream, TPixelGraphic &Graphic, int ImageIndex) const override;
    void GetInfo(TStream &Stream, int ImageIndex, TGraphicInfo &Info) const override;
};

class TPBMFileFormatReader : public TPxMFileFormatReader
{
public:
    TPBMFileFormatReader();
    bool IsFormat(const TFileHeader &Header) const override; // "P1" or "P4"
};

class TPGMFileFormatReader : public TPxMFileFormatReader
{
public:
    TPGMFileFormatReader();
    bool IsFormat(const TFileHeader &Header) const override; // "P2" or "P5"
};

class TPPMFileFormatReader : public TPxMFileFormatReader
{
public:
    TPPMFileFormatReader();
    bool IsFormat(const TFileHeader &Header) const override; // "P3" or "P6"
};

// Writes the kind its Extension names, ASCII or binary as the PxMWriteBinary setting says.
class TPXMFileFormatWriter : public TFileFormatWriter
{
public:
    TPXMFileFormatWriter();
    void WriteImage(TStream &Stream, const TPixelGraphic &Graphic) override;
};

class TPBMFileFormatWriter : public TPXMFileFormatWriter
{
public:
    TPBMFileFormatWriter();
};

class TPGMFileFormatWriter : public TPXMFileFormatWriter
{
public:
    TPGMFileFormatWriter();
};

class TPPMFileFormatWriter : public TPXMFileFormatWriter
{
public:
    TPPMFileFormatWriter();
};

void RegisterPxMFormats();
