#pragma once
// The benchmarks' 4000 x 3000 photograph-like QImage, for those that measure whole files: a smooth
// gradient with coloured squares, so its JPEGs are of an ordinary size.

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRect>

inline QImage BenchPhoto()
{
    QImage Image(4000, 3000, QImage::Format_RGB32);
    QPainter Painter(&Image);
    QLinearGradient Gradient(0, 0, 4000, 3000);
    Gradient.setColorAt(0, QColor(30, 90, 160));
    Gradient.setColorAt(1, QColor(230, 180, 60));
    Painter.fillRect(Image.rect(), Gradient);
    for (int I = 0; I < 200; ++I)
        Painter.fillRect(QRect((I * 397) % 3900, (I * 211) % 2900, 100, 100), QColor::fromHsv(I * 7 % 360, 200, 200));
    Painter.end();
    return Image;
}
