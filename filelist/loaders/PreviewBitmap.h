#pragma once
// What the file list's preview loaders hand on: the rows of the first picture of a file, top row
// first, with its colour table. The Qt side makes an image of it; nothing here knows of Qt.

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/Types.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TStream;

struct TPreviewBitmap
{
    int Width = 0;
    int Height = 0;
    int BitCount = 0; // 1, 4 or 8 (indices into Palette) or 24 (blue, green, red)
    std::vector<TColor> Palette;
    // Height rows of RowBytes() each, no padding; 4-bit rows hold the left pixel in the high nibble.
    std::vector<std::uint8_t> Pixels;

    bool Empty() const { return Width <= 0 || Height <= 0 || Pixels.empty(); }
    std::size_t RowBytes() const { return (std::size_t(Width) * std::size_t(BitCount) + 7) / 8; }
    std::uint8_t *Row(int Y) { return Pixels.data() + std::size_t(Y) * RowBytes(); }
    const std::uint8_t *Row(int Y) const { return Pixels.data() + std::size_t(Y) * RowBytes(); }
    void Clear() { *this = TPreviewBitmap(); }
};

// A thumbnail loader's pixels stop here, as Qt's own readers stop by default: no preview is worth
// more memory, and a few bytes of header must not be able to ask for more.
inline constexpr std::int64_t kMaxPreviewBytes = std::int64_t(256) << 20;

// The loaders' errors: a number from 1 to 10 and the text of their table under it.
class ELoaderException : public Exception
{
public:
    ELoaderException(int Number, const std::string &Text) : Exception(Text), FNumber(Number) {}
    int Number() const { return FNumber; }

private:
    int FNumber;
};

// Reads what is left of the stream into memory, from its position on.
std::vector<std::uint8_t> ReadRestOfStream(TStream &Stream);
// Whether rows of RowBytes, Height of them, pass kMaxPreviewBytes.
bool PreviewTooBig(std::int64_t RowBytes, std::int64_t Height);

// The loaders' common frame: a bitmap that a file or stream is decoded into. A failed load leaves
// it empty, whatever it held before.
class TPreviewMap
{
public:
    virtual ~TPreviewMap() = default;
    // Decodes from the stream's position; which failures pass as exceptions is the loader's own.
    virtual void LoadFromStream(TStream &Stream) = 0;
    // Opens the file (a file that cannot be opened raises EFOpenError naming it) and loads it.
    void LoadFromFile(const std::string &FileName);
    const TPreviewBitmap &Bitmap() const { return FBitmap; }

protected:
    // Runs Decode and ends any failure silently with an empty bitmap: a preview that cannot be read
    // shows the file's icon instead, and the reason is of no use there.
    template <typename TDecode> void LoadOrLeaveEmpty(TDecode &&Decode)
    {
        FBitmap.Clear();
        try {
            Decode();
        } catch (const std::exception &) {
            FBitmap.Clear();
        }
    }

    TPreviewBitmap FBitmap;
};
