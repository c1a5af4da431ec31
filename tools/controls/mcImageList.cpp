/*
 * Keeps equally sized pixmaps and paints them by index, optionally tinted and with a second image
 * of the same list on top.
 */
#include "tools/controls/mcImageList.h"

#include <QPainter>

void TmcImageList::Add(const QPixmap &Image)
{
    FImages.push_back(
        Image.size() == FSize ? Image : Image.scaled(FSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void TmcImageList::Draw(QPainter &Painter, int X, int Y, int Index, bool Blend, const QColor &BlendWith,
                        int Overlay) const
{
    // A bad index also suppresses the overlay.
    if (Index < 0 || Index >= Count())
        return;
    if (!Blend || !BlendWith.isValid()) {
        Painter.drawPixmap(X, Y, FImages[Index]);
    } else {
        // Half of the blend colour over the image's own pixels, its transparent ones left alone.
        QPixmap Mixed = FImages[Index];
        // Painting detaches the copy, so the stored image keeps its colours.
        QPainter Mix(&Mixed);
        Mix.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        QColor Half = BlendWith;
        // Replaces the colour's own alpha: black over white gives about 127.
        Half.setAlpha(128);
        Mix.fillRect(Mixed.rect(), Half);
        Mix.end();
        Painter.drawPixmap(X, Y, Mixed);
    }
    // Drawn last, so the overlay is never tinted.
    if (Overlay >= 0 && Overlay < Count())
        Painter.drawPixmap(X, Y, FImages[Overlay]);
}
