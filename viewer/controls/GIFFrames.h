#pragma once
// The animated GIF control's own decoder and its composition of frames, apart from the widget:
// every frame of a GIF87a or GIF89a file decoded once into an 8-bit picture (with a 1-bit mask
// for a transparent frame), and the frames combined on an ARGB32 picture of the logical screen
// following each frame's disposal method and transparency.

#include <QImage>
#include <QRect>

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
// The composite keeps at most this many pixels: a larger area is composed on every Step-th pixel
// of each row and column, which is all a picture of that size shows on any screen. It keeps no more
// than the frames' data reached either (but a megapixel is always allowed).
inline constexpr std::int64_t kGIFCompositeMaxPixels = std::int64_t(4096) * 4096;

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
    // Only for disposal 3, once the frame has been drawn: what it covered on the composite before.
    QImage SavedArea;
    // The pixels the frame's data reached; the rest of its rectangle is all one colour (index 0, or
    // transparent).
    std::int64_t DecodedPixels = 0;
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
    // Where the frames draw on the logical screen (the union of their rectangles). Only this is
    // composed; the rest of the screen stays the background, so a screen far larger than its
    // frames costs nothing.
    QRect Area;
    // The composite holds every Step-th pixel of Area in each direction, starting at its corner.
    int Step = 1;
    // Frame 1 composed on the background, made by the decoder on the thread that decodes.
    QImage Composite;
};

struct TGIFDecodeOptions
{
    bool FirstImageOnly = false;
    // Called with the bytes read so far and the file's size; false abandons the load. Unset: no
    // progress is reported.
    std::function<bool(std::int64_t Processed, std::int64_t Size)> Progress;
};

// Decodes the whole file and composes frame 1 (File.Composite). False, with File empty, for data
// that is no GIF, a file without frames, a frame of width or height 0, an abandoned load and a
// logical screen past the memory budget. Damage inside a frame's data ends that frame; damage in a
// frame's header, a frame past the size limit or the budget, and a file cut short outside a frame's
// data end the reading with the frames read so far.
bool DecodeGIFFile(std::span<const std::uint8_t> Data, TGIFFile &File, const TGIFDecodeOptions &Options = {});

// The composed picture before the first frame, covering File.Area at its step: black, and
// transparent when any frame is. Premultiplied: its pixels are either opaque or all zero, so it is
// drawn as it is, without a converted copy.
QImage NewComposite(const TGIFFile &File);
// Draws frame Index (0-based) onto Composite: a transparent frame changes only its opaque pixels,
// an opaque frame makes its whole rectangle opaque. A frame with disposal 3 first keeps what it
// covers.
void DrawGIFFrame(TGIFFile &File, int Index, QImage &Composite);
// Undoes frame Index as its disposal asks: disposal 2 clears its rectangle to black (transparent
// when any frame is transparent), disposal 3 restores what it covered; 0 and 1 leave it.
void DisposeGIFFrame(const TGIFFile &File, int Index, QImage &Composite);
// The whole logical screen with Composite in its place and the background around it, at full
// size; null without a composite.
QImage GIFScreenPicture(const TGIFFile &File, const QImage &Composite);
