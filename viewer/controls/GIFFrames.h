#pragma once
// The animated GIF control's own decoder and its composition of frames, apart from the widget:
// every frame of a GIF87a or GIF89a file decoded once into an 8-bit picture (with a 1-bit mask
// for a transparent frame), and the frames combined on an ARGB32 picture of the logical screen
// following each frame's disposal method and transparency.

#include <QImage>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

enum class TGIFVersion { gvGIF87a, gvGIF89a };

// Frames past 256 in a file are not read.
inline constexpr int kGIFMaxFrames = 256;
// Frames wider or higher than this are dropped with every later frame.
inline constexpr int kGIFMaxFrameSide = 16384;
// The logical screen's picture and every frame's pictures together stay within this; a frame that
// would pass it is dropped with every later frame, and a logical screen that alone passes it
// fails the load.
inline constexpr std::int64_t kGIFMemoryBudget = std::int64_t(512) << 20;

struct TGIFFrame
{
    int Left = 0, Top = 0, Width = 0, Height = 0;
    // Bits of the local colour table, 0 without one.
    int ColorBits = 0;
    // Milliseconds.
    int Delay = 0;
    // 0 none, 1 keep, 2 restore to background, 3 restore previous.
    int Disposal = 0;
    bool LocalTable = false;
    bool Interlaced = false;
    bool Transparent = false;
    int TransparentIndex = 0;
    std::string Comment;
    // The frame's pixels; its colour table always has 256 opaque entries, so an index past the
    // file's table is black.
    QImage Bitmap;
    // Only for a transparent frame: Format_Mono, bit set (white) where the pixel is transparent,
    // which includes every pixel the data did not reach.
    QImage Mask;
    // Only for disposal 3: what the frame covered on the logical screen before it was drawn.
    QImage SavedArea;
};

struct TGIFFile
{
    TGIFVersion Version = TGIFVersion::gvGIF87a;
    // The logical screen: the larger of the screen descriptor's size and every frame's right and
    // bottom edge.
    int Width = 0, Height = 0;
    // 1 without the loop extension, else its value (0 = endless).
    int LoopCount = 1;
    int ColorBits = 0;
    bool AnyTransparent = false;
    bool AnyInterlaced = false;
    std::vector<TGIFFrame> Frames;
};

struct TGIFDecodeOptions
{
    bool FirstImageOnly = false;
    // Called with the bytes read so far and the file's size; false abandons the load. Unset: no
    // progress is reported.
    std::function<bool(std::int64_t Processed, std::int64_t Size)> Progress;
};

// Decodes the whole file. False, with File empty, for data that is no GIF, a frame of width or
// height 0, an abandoned load and a logical screen past the memory budget. Damage inside a frame's
// data ends that frame; damage in a frame's header, a frame past the size limit or the budget,
// and a file cut short outside a frame's data end the reading with the frames read so far.
bool DecodeGIFFile(std::span<const std::uint8_t> Data, TGIFFile &File, const TGIFDecodeOptions &Options = {});

// The composed picture before the first frame: black, and transparent when any frame is.
QImage NewComposite(const TGIFFile &File);
// Draws Frame onto Composite: a transparent frame changes only its opaque pixels, an opaque frame
// makes its whole rectangle opaque.
// A frame with disposal 3 first keeps what it covers.
void DrawGIFFrame(TGIFFrame &Frame, QImage &Composite);
// Undoes Frame as its disposal asks: disposal 2 clears its rectangle to black (transparent
// when CompositeHasMask), disposal 3 restores what it covered; 0 and 1 leave it.
void DisposeGIFFrame(const TGIFFrame &Frame, QImage &Composite, bool CompositeHasMask);
