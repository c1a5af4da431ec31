#pragma once
// A list of images of one size, as the tree draws them: the image column and the state column.

#include <QColor>
#include <QPixmap>
#include <QSize>

#include <vector>

class QPainter;

class TmcImageList
{
public:
    TmcImageList() = default;
    TmcImageList(int Width, int Height) : FSize(Width, Height) {}

    int Width() const { return FSize.width(); }
    int Height() const { return FSize.height(); }
    QSize Size() const { return FSize; }
    void SetSize(QSize Size)
    {
        FSize = Size;
        FImages.clear();
    }
    int Count() const { return int(FImages.size()); }
    // Scaled to the list's size when it differs.
    void Add(const QPixmap &Image);
    void Clear() { FImages.clear(); }
    const QPixmap &Image(int Index) const { return FImages[Index]; }
    // The selection colour blended over selected images; invalid for none.
    QColor BlendColor = QColor(Qt::black);

    // Draws image Index at (X, Y); Blend mixes half of BlendWith over it, Overlay (an index, -1 for none)
    // is drawn on top.
    void Draw(QPainter &Painter, int X, int Y, int Index, bool Blend = false,
              const QColor &BlendWith = QColor(), int Overlay = -1) const;

private:
    QSize FSize{16, 16};
    std::vector<QPixmap> FImages;
};
