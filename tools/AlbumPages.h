#pragma once
// The album's page layout and the drawing of one cell, apart from its window so they are tested
// without one: rows x columns of cells inside the page margins, each holding a picture fitted
// inside a border, an optional frame and a caption under the picture.

#include "imagelib/core/PixelGraphic.h"

#include <QColor>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class TPreviewPrinter;

// The cells of one page in the printer's page pixels, numbered row by row. Margins are in the
// printer's units.
std::vector<QRect> LayoutAlbumCells(const TPreviewPrinter &Printer, int Rows, int Cols);

// Where a picture of height / width Ratio lands in Cell, Border pixels kept free all round: as
// wide as the cell allows, or as high when that is too high, centred.
QRect FitAlbumPicture(const QRect &Cell, int Border, double Ratio);

// The picture of FileName turned clockwise by QuarterTurns x 90 degrees, at its exact turned size.
// Raises what loading raises.
std::unique_ptr<TPixelGraphic> LoadRotatedPicture(const QString &FileName, int QuarterTurns);
// Source turned clockwise by QuarterTurns x 90 degrees: Source itself for no turn, else a new picture.
std::unique_ptr<TPixelGraphic> RotatePicture(std::unique_ptr<TPixelGraphic> Source, int QuarterTurns);

struct TAlbumCellOptions
{
    int Border = 20;
    bool PrintFrames = false;
    int CaptionOption = 0; // 0 none, 1 file name, 2 caption
    int Quality = 1;       // 0 good, 1 better, 2 best
    QColor CaptionColor = Qt::black;
};

// The pixels per inch a quality prints its pictures at.
int AlbumQualityDpi(int Quality);

// Draws one entry into Cell on the printer's current page, with the page canvas's font and pen.
// Raises when the picture cannot be loaded or drawn; the frame may be drawn by then.
void DrawAlbumCell(TPreviewPrinter &Printer, const QRect &Cell, const TAlbumCellOptions &Options,
                   const QString &FileName, const QString &Caption, int Rotation);
