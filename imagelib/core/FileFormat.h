#pragma once
// The extension points for picture formats and the registry that chooses a reader for a file
// (signature first, extension second) and a writer for a target extension.
//
// One instance per extension is registered and shared by every thread that loads, so readers and
// writers keep no working state in themselves: everything a read or write needs lives in locals.

#include "Types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TStream;
class TPixelGraphic;

using TFileHeader = std::array<std::uint8_t, 17>; // the first bytes of a file; zero past its end

// What a reader tells of a file without loading it.
struct TGraphicInfo {
    std::string Description; // the reader's Description (filled by GetGraphicStreamInfo)
    std::string Details;     // the variant, e.g. "Windows, RLE8"
    std::string Remarks;     // further notes: interlacing, chunk lists
    int Width = 0;
    int Height = 0;
    std::string ColorText; // "2", "16", "256", "64K", "16.7M"
    int BitCount = 0;
    int ImageCount = 1;
};

class TFileFormatReaderWriter
{
public:
    virtual ~TFileFormatReaderWriter() = default;
    bool ShowInDialog = true;
    std::string Extension; // lower case, no dot, unique within a list
    std::string Description;
    std::string ClassName; // the design's class name, used in messages
};

class TFileFormatReader : public TFileFormatReaderWriter
{
public:
    bool HasSignature = false;
    // Looks only at the header bytes it is given.
    virtual bool IsFormat(const TFileHeader &Header) const;
    // Reads image ImageIndex (0 = first) from the stream's position into Graphic (already empty).
    virtual void ReadImage(TStream &Stream, TPixelGraphic &Graphic, int ImageIndex) const;
    // Describes the file; descendants call the base first (it resets Info), then fill it in.
    virtual void GetInfo(TStream &Stream, int ImageIndex, TGraphicInfo &Info) const;
};

class TFileFormatWriter : public TFileFormatReaderWriter
{
public:
    bool MultiImage = false;
    TPGColorResSet CanWriteResolutions = 0;
    // Writes a whole file at the stream's position.
    virtual void WriteImage(TStream &Stream, const TPixelGraphic &Graphic);
    virtual void BeginFile(TStream &Stream);
    virtual void AddImage(TStream &Stream, const TPixelGraphic &Graphic);
    virtual void EndFile(TStream &Stream);
};

// The registered formats, kept sorted by extension (sorted once at registration).
const std::vector<std::unique_ptr<TFileFormatReader>> &FileFormatReaders();
const std::vector<std::unique_ptr<TFileFormatWriter>> &FileFormatWriters();
void RegisterFileFormatReader(std::unique_ptr<TFileFormatReader> Reader);
void RegisterFileFormatWriter(std::unique_ptr<TFileFormatWriter> Writer);
// The BMP writer outside the list, for TPixelGraphic::SaveToStream and the "Data" property, and
// the DIB reading used for packed DIBs (clipboard). Set by the BMP format's registration.
void SetSpareBMPWriter(std::unique_ptr<TFileFormatWriter> Writer);
TFileFormatWriter *SpareBMPWriter();
using TPackedDIBReader = void (*)(TStream &Stream, TPixelGraphic &Graphic);
using TPackedDIBWriter = void (*)(TStream &Stream, const TPixelGraphic &Graphic);
void SetPackedDIBHandlers(TPackedDIBReader Reader, TPackedDIBWriter Writer);
TPackedDIBReader PackedDIBReader();
TPackedDIBWriter PackedDIBWriter();

int CompareFileFormatExtensions(const std::string &A, const std::string &B);
// The file name's extension lower-cased, without the dot.
std::string GetFileExtension(const std::string &FileName);
std::string LowerCase(std::string S);

// The reader for a stream: the first whose signature test accepts the first 17 bytes, else the
// first reader without a signature test for Extension. nullptr when none (also on read failure).
TFileFormatReader *FindFileFormatReader(TStream &Stream, std::string Extension);
TFileFormatWriter *FindFileFormatWriter(std::string Extension);

bool GetGraphicStreamInfo(TStream &Stream, const std::string &Extension, int ImageIndex, TGraphicInfo &Info);
bool GetGraphicFileInfo(const std::string &FileName, int ImageIndex, TGraphicInfo &Info);

// Start-up of the library: checks the language table, builds the clamp table and sets the
// settings' defaults. Runs once however often it is called; the format library's
// RegisterStandardFileFormats calls it before it registers the built-in formats.
void PGraphicStartup();
