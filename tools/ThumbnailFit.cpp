/*
 * Turns a picture file into a square thumbnail and derives the names and sizes used to save it.
 * SaveThumbnailFile chains the steps: load, fit into a cell, convert back, write. Nothing here
 * catches, so a failed load throws before the destination is touched.
 */
#include "ThumbnailFit.h"

#include "imagelib/gui/PixelGraphicImage.h"
#include "platform/files/FileNames.h"

#include <QPainter>

#include <algorithm>

QSize FitThumbnail(int Width, int Height, int Edge)
{
    if (Width < Edge && Height < Edge)
        return {Width, Height};
    // Truncated as integers: 480 x 640 at 64 gives 48 x 64, not 48.000001 rounded up.
    if (Height < Width)
        return {Edge, std::max(1, int(qint64(Height) * Edge / Width))};
    // Squares land here too. The 64-bit product cannot overflow, and 5 x 1000 at 64 truncates to
    // 0, which max lifts to 1.
    return {std::max(1, int(qint64(Width) * Edge / Height)), Edge};
}

QPoint ThumbnailPlace(const QSize &Fitted, int Edge)
{
    // A 48 x 64 picture in a 64 cell starts at x = 8; an odd remainder leaves the extra pixel on
    // the right.
    return {(Edge - Fitted.width()) / 2, 0};
}

QImage MakeThumbnailCell(const TPixelGraphic &Source, int Edge, const QColor &Background)
{
    const QSize Fitted = FitThumbnail(Source.GetWidth(), Source.GetHeight(), Edge);
    TPixelGraphic Small;
    Small.SetStretchMode(smFast);
    Small.SetSize(Fitted.width(), Fitted.height(), pgbc24);
    Small.StretchFrom(Source);
    QImage Cell(Edge, Edge, QImage::Format_RGB888);
    Cell.fill(Background);
    QPainter Painter(&Cell);
    Painter.drawImage(ThumbnailPlace(Fitted, Edge), PixelGraphicToQImage(Small));
    Painter.end();
    return Cell;
}

void LoadThumbnailSource(const QString &Path, TPixelGraphic &Picture)
{
    // These settings come before LoadFromFile because they govern how it reads.
    Picture.SetPreviewLoad(true);
    Picture.SetStretchMode(smFast);
    Picture.SetReadWarningAction(pgwaIgnore);
    Picture.LoadFromFile(FileNameToBytes(Path).toStdString());
}

void SaveThumbnailFile(const QString &Source, const QString &Destination, int Edge, const QColor &Background)
{
    TPixelGraphic Picture;
    LoadThumbnailSource(Source, Picture);
    TPixelGraphic Cell;
    QImageToPixelGraphic(MakeThumbnailCell(Picture, Edge, Background), Cell);
    Cell.SaveToFile(FileNameToBytes(Destination).toStdString());
}

QString ThumbnailFileName(const QString &Prefix, const QString &Caption, const QString &TypeText, int Number)
{
    // Cutting at the first dot makes "a.b.jpg" and "a.c.jpg" share the stem "a"; Number keeps such
    // names apart.
    const qsizetype Dot = Caption.indexOf('.');
    const QString Stem = Dot < 0 ? Caption : Caption.left(Dot);
    const QString Numbered = Number > 1 ? Stem + '_' + QString::number(Number) : Stem;
    return Prefix + Numbered + '.' + TypeText.left(3).toLower();
}

int ThumbnailSizeOf(const QString &SizeText)
{
    // Without a blank the whole text is parsed, so "96" gives 96; text that is no number gives 0.
    const qsizetype Blank = SizeText.indexOf(' ');
    return (Blank < 0 ? SizeText : SizeText.left(Blank)).toInt();
}
