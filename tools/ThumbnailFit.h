#pragma once
// The thumbnail explorer's arithmetic, apart from its windows: how a picture fits a square cell,
// where it sits in it, the cell itself, and the name a saved thumbnail gets.

#include "imagelib/core/PixelGraphic.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

// The size of a Width x Height picture fitted into an Edge x Edge cell: its own size when it is
// smaller than the cell both ways (never enlarged), else the longer side at Edge and the other
// truncated in proportion (at least 1, so a sliver still has a picture).
QSize FitThumbnail(int Width, int Height, int Edge);
// Where a picture of that fitted size sits: centred across, at the top.
QPoint ThumbnailPlace(const QSize &Fitted, int Edge);
// The Edge x Edge cell in Background with Source fitted and placed into it (fast stretching).
// Raises what the library raises for a picture it cannot stretch.
QImage MakeThumbnailCell(const TPixelGraphic &Source, int Edge, const QColor &Background);

// Loads the file at Path as the explorer reads pictures: fast stretching, the quick reading where a
// format has one, recoverable read problems ignored. Raises what the library raises.
void LoadThumbnailSource(const QString &Path, TPixelGraphic &Picture);
// Writes the Edge x Edge thumbnail of the picture at Source as Destination, by the writer of its
// extension (an existing file is replaced whole or not at all). Raises on any failure.
void SaveThumbnailFile(const QString &Source, const QString &Destination, int Edge, const QColor &Background);

// The name of a saved thumbnail: Prefix, the caption up to and including its first "." (the whole
// caption and a "." when it has none) and the first three letters of the type's text in lower
// case: "thm_" + "beach.jpg" + "JPG - jpeg" gives "thm_beach.jpg". A Number from 2 on goes before
// the ".": "thm_beach_2.jpg", for a second caption of the same stem.
QString ThumbnailFileName(const QString &Prefix, const QString &Caption, const QString &TypeText,
                          int Number = 1);
// The edge of a "64 X 64" size text: the number before its first blank (0 when there is none).
int ThumbnailSizeOf(const QString &SizeText);
