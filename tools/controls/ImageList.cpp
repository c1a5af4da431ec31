/*
 * Fits each added picture into a cell of one fixed size, stores the cells in order and hands them
 * out by index. The cells and both colours share one change signal, emitted once the new state is
 * in place, so handlers read current values. Calls that alter nothing stay silent.
 */
#include "tools/controls/ImageList.h"

#include <QPainter>

TImageList::TImageList(int Width, int Height, QObject *Parent)
    : QObject(Parent), FSize(qMax(1, Width), qMax(1, Height))
{
}

int TImageList::Add(const QImage &Image)
{
    QImage cell(FSize, QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    if (!Image.isNull()) {
        // With 16 x 16 cells, a 32 x 16 image shrinks to 16 x 8 and is drawn at (0, 4), leaving
        // transparent bands.
        const QImage fitted = Image.size() == FSize
                                  ? Image
                                  : Image.scaled(FSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter p(&cell);
        p.drawImage((FSize.width() - fitted.width()) / 2, (FSize.height() - fitted.height()) / 2, fitted);
    }
    FImages.push_back(std::move(cell));
    // A Changed handler may empty the list or free it: the index is taken first.
    const int index = Count() - 1;
    emit Changed();
    return index;
}

void TImageList::Clear()
{
    if (FImages.empty())
        return;
    FImages.clear();
    emit Changed();
}

QImage TImageList::Image(int Index) const
{
    if (Index < 0 || Index >= Count())
        return {};
    return FImages[static_cast<size_t>(Index)];
}

void TImageList::SetBkColor(const QColor &Color)
{
    if (Color == FBkColor)
        return;
    FBkColor = Color;
    emit Changed();
}

void TImageList::SetBlendColor(const QColor &Color)
{
    if (Color == FBlendColor)
        return;
    FBlendColor = Color;
    emit Changed();
}
