// Loads arbitrary bytes through the format registry, as a file of unknown origin would be loaded:
// once by signature alone, and once with the extension of the reader that the first byte picks, so
// that readers without a signature test are reached too. File information is asked for as well.
// The metafile readers live with the screen code, so their checks are reached here directly; the EXIF
// walk reads a file's bytes by itself, without the registry, and is reached directly as well.

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/FileFormat.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/ExifTags.h"
#include "imagelib/formats/Metafile.h"
#include "imagelib/formats/StandardFormats.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

void Load(const std::uint8_t *Data, std::size_t Size, const std::string &Extension)
{
    TPixelGraphic Graphic;
    Graphic.SetReadWarningAction(pgwaIgnore);
    TMyMemoryStream Stream(static_cast<const void *>(Data), Size);
    try {
        if (Extension.empty())
            Graphic.LoadFromStream(Stream);
        else
            Graphic.LoadFromStreamAs(Stream, Extension, 0);
    } catch (const Exception &) {
        // A refused file is a correct outcome; crashes, hangs and leaks are what we look for.
    }
    TMyMemoryStream InfoStream(static_cast<const void *>(Data), Size);
    TGraphicInfo Info;
    GetGraphicStreamInfo(InfoStream, Extension, 0, Info);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    RegisterStandardFileFormats();
    Load(Data, Size, {});
    const std::span<const std::uint8_t> Bytes(Data, Size);
    TCheckedMetafile Metafile;
    LoadWMFWithHeader(Bytes, 96, Metafile);
    LoadEMFDirect(Bytes, 96, Metafile);
    TMyMemoryStream ExifStream(static_cast<const void *>(Data), Size);
    ReadExifData(ExifStream);
    const auto &Readers = FileFormatReaders();
    if (Size > 0 && !Readers.empty())
        Load(Data + 1, Size - 1, Readers[Data[0] % Readers.size()]->Extension);
    return 0;
}
