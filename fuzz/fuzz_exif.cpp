// Feeds arbitrary bytes to the EXIF walk alone, as the EXIF window reads a file of unknown origin.
// The walk has no reader of the registry before it, so every input reaches it. Besides crashes and
// over-reads, a walk that lists more than its bounds allow, or makes a cell longer than the shown
// part of a value and its size note, is a finding.

#include "imagelib/core/Stream.h"
#include "imagelib/formats/ExifTags.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    TMyMemoryStream Stream(static_cast<const void *>(Data), Size);
    const TExifData Exif = ReadExifData(Stream);
    if (Exif.Tags.size() > kExifMaxTags)
        std::abort();
    for (const TExifTag &Tag : Exif.Tags) {
        // 64 numbers of up to three digits with their commas, or 255 characters, and the note.
        if (Tag.Value.size() > 4 * kExifShownBytes + 32 || Tag.IfdIndex >= kExifMaxIfdsPerChain)
            std::abort();
    }
    return 0;
}
