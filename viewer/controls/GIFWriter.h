#pragma once
// The GIF89a writer: one or more frames with one shared colour table or one table per frame,
// delays, disposal methods, comments and the NETSCAPE2.0 loop block. The program itself writes
// single pictures through SaveBitmapAsGIF (the image editor's export and the converter).

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

class TStream;

// How far the last write came; the image editor shows it when an export fails.
extern std::uint8_t GIFWriteStatus;
inline constexpr std::uint8_t gwsDone = 0;
inline constexpr std::uint8_t gwsStarted = 2;
inline constexpr std::uint8_t gwsTooManyColors = 4;
inline constexpr std::uint8_t gwsCollectingColors = 6;
// A size, position or frame count that the file's 16-bit fields (or the 256-frame list) cannot
// hold; such a list is refused rather than written with wrapped numbers.
inline constexpr std::uint8_t gwsSizeOutOfRange = 8;

struct TFrameInfo
{
    // The frame's picture; its own width and height are written. Alpha is ignored.
    QImage Bitmap;
    int Left = 0;
    int Top = 0;
    // Filled in from Bitmap by the writer.
    int Width = 0;
    int Height = 0;
    // Milliseconds; written in hundredths.
    int Delay = 0;
    bool Interlaced = false;
    bool Transparent = false;
    // Only its red, green and blue are compared with the frame's colours.
    QRgb TransparentColor = 0;
    // 0 none, 1 keep, 2 restore to background, 3 restore previous.
    std::uint8_t Disposal = 0;
    // Written as a comment block before the frame when not empty.
    QByteArray Comment;
};

inline constexpr int kMaxGIFFrames = 256;

struct GIFFrameList
{
    std::vector<TFrameInfo> Frames;
    // Written only for several frames.
    std::uint16_t LoopCount = 0;
    // One global colour table for all frames; the writer falls back to a table per frame when
    // the frames together have more than 256 colours.
    bool SharedPalette = true;
};

// The bits of a colour table for Count colours: 1 up to 2 colours ... 8 up to 256, 0 above.
int BitsForColorCount(int Count);

// Writes the whole file to Stream in one go. False, with nothing written, when a frame has more
// than 256 colours (GIFWriteStatus gwsTooManyColors), or when the list is empty, holds more than
// 256 frames, an empty picture, or a size or position past 65535 (gwsSizeOutOfRange).
bool WriteGIFStream(GIFFrameList &FrameList, TStream &Stream);

// Writes Bitmap as a one-frame GIF89a file through a temporary file renamed into place, so a
// failure leaves an existing FileName as it was. False (no file touched) as WriteGIFStream is;
// a file that cannot be created raises EFCreateError naming it.
bool SaveBitmapAsGIF(const QString &FileName, const QImage &Bitmap, bool Interlaced, bool Transparent,
                     QRgb TransparentColor);
