#pragma once
// A frame for the GIF writer's list, as the GIF tests build their files.

#include "viewer/controls/GIFWriter.h"

#include <QByteArray>
#include <QImage>

#include <utility>

inline TFrameInfo FrameOf(QImage Image, int Left = 0, int Top = 0, int Delay = 0, int Disposal = 0,
                          QByteArray Comment = {})
{
    TFrameInfo Frame;
    Frame.Bitmap = std::move(Image);
    Frame.Left = Left;
    Frame.Top = Top;
    Frame.Delay = Delay;
    Frame.Disposal = std::uint8_t(Disposal);
    Frame.Comment = std::move(Comment);
    return Frame;
}
