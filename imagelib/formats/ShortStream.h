#pragma once
// Files cut short: readers keep what the stream holds and zero what it does not. Pixel memory is not
// zero when it is made, so every pixel a reader leaves unread is cleared here explicitly.

#include "imagelib/core/LangStr.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Prompter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

// A picture up to this much pixel memory loads from however short a stream; a larger one must be
// backed by a fair part of its data, so that a tiny file cannot make a huge allocation.
inline constexpr std::int64_t kShortStreamFreePixelBytes = std::int64_t(64) << 20;

// The pixel memory SetSize would take for the size, saturating instead of overflowing.
inline std::int64_t PixelMemoryOf(std::int64_t Width, std::int64_t Height, TPGBitCount BitCount)
{
    const std::int64_t RowSize = (std::int64_t(BitsPerPixelOf(BitCount)) * Width + 31) / 32 * 4;
    if (Height > 0 && RowSize > std::numeric_limits<std::int64_t>::max() / Height)
        return std::numeric_limits<std::int64_t>::max();
    return RowSize * Height;
}

// Whether a picture of PixelBytes is refused because its stream is too short for it: DataTooShort
// says the stream falls below the format's floor (an eighth of the rows for uncompressed data, the
// codec's least bytes per pixel for compressed data).
inline bool RefusedAsTooShort(std::int64_t PixelBytes, bool DataTooShort)
{
    return DataTooShort && PixelBytes > kShortStreamFreePixelBytes;
}

// The floor of uncompressed data: an eighth of the bytes the header claims.
inline bool HoldsLessThanAnEighth(std::int64_t Held, std::int64_t Claimed)
{
    return Held < Claimed / 8;
}

// Raised inside a reader when the stream ends in the pixel data; the reader catches it, zeroes what
// it did not read and asks KeepShortPicture.
struct TStreamCut
{
};

[[noreturn]] inline void ThrowStreamCut()
{
    throw TStreamCut{};
}

// Applies the picture's read warning action to a stream that ended in the pixel data: True keeps
// the picture as read, False means the caller raises its end-of-file error.
inline bool KeepShortPicture(const TPixelGraphic &Graphic, const std::string &Caption,
                             const std::string &Prefix)
{
    return PGWarningAccepted(Graphic.GetReadWarningAction(), Caption, Prefix + GetLangStr(32));
}

// Zeroes picture rows First .. End - 1 (rows counted from the top), padding included.
inline void ZeroRows(TPixelGraphic &Graphic, int First, int End)
{
    First = std::max(First, 0);
    End = std::min(End, Graphic.GetHeight());
    for (int Row = First; Row < End; ++Row)
        std::memset(Graphic.GetScanLine(Row), 0, std::size_t(Graphic.GetRowSize()));
}

// Zeroes the pixel memory from byte Offset to its end: what a bottom-up read straight into the
// memory did not reach.
inline void ZeroBitsFrom(TPixelGraphic &Graphic, std::int64_t Offset)
{
    const std::int64_t Size = Graphic.GetImageSize();
    if (Offset < Size)
        std::memset(Graphic.GetBits() + std::max<std::int64_t>(Offset, 0), 0,
                    std::size_t(Size - std::max<std::int64_t>(Offset, 0)));
}
