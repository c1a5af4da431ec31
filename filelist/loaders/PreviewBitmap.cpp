/*
 * Reads a stream's rest into memory, tests a picture's size against the preview limit and loads a
 * picture by file name.
 */
#include "filelist/loaders/PreviewBitmap.h"

#include "imagelib/core/Stream.h"

#include <algorithm>

std::vector<std::uint8_t> ReadRestOfStream(TStream &Stream)
{
    const std::int64_t Remaining = Stream.Remaining();
    std::vector<std::uint8_t> Data(std::size_t(std::max<std::int64_t>(Remaining, 0)));
    // A short read shortens the result.
    Data.resize(Stream.Read(Data.data(), Data.size()));
    return Data;
}

bool PreviewTooBig(std::int64_t RowBytes, std::int64_t Height)
{
    // Dividing the limit avoids a product that could overflow.
    return Height > 0 && RowBytes > kMaxPreviewBytes / Height;
}

void TPreviewMap::LoadFromFile(const std::string &FileName)
{
    FBitmap.Clear();
    TFileStream Stream(FileName, TFileMode::fmOpenRead);
    LoadFromStream(Stream);
}
