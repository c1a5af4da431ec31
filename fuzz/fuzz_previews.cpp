// Feeds arbitrary bytes to the file list's four preview loaders, as a thumbnail of a file of unknown
// origin would be made. A refused file is a correct outcome; crashes, hangs, over-reads and
// unbounded allocations are what we look for.

#include "filelist/loaders/CdrMap.h"
#include "filelist/loaders/GifMap.h"
#include "filelist/loaders/PcxMap.h"
#include "filelist/loaders/TifMap.h"
#include "imagelib/core/Stream.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

template <typename Read> void Try(Read &&ReadFile)
{
    try {
        ReadFile();
    } catch (const std::exception &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const std::span<const std::uint8_t> Bytes(Data, Size);
    TPreviewBitmap Bitmap;
    Try([&] { ReadPcx(Bytes, Bitmap); });
    Try([&] { ReadGif(Bytes, Bitmap); });
    Try([&] { ReadTiff(Bytes, Bitmap); });
    // The preview of a drawing file lies at byte 20; the bytes before it are any.
    TMyMemoryStream Stream(static_cast<const void *>(Data), Size);
    Try([&] { ReadCdrPreview(Stream, Bitmap); });
    return 0;
}
