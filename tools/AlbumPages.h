#pragma once
// The album's page layout and the drawing of one cell, apart from its window so they are tested
// without one: rows x columns of cells inside the page margins, each holding a picture fitted
// inside a border, an optional frame and a caption under the picture.

#include "AlbumFile.h"
#include "imagelib/core/PixelGraphic.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <functional>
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

// Everything an album's pages are made from, kept so that they can be made again for other paper.
struct TAlbumJob
{
    std::vector<TAlbumEntry> Entries;
    int Rows = 1;
    int Cols = 1;
    TAlbumCellOptions Options;
    // The resolution Options.Border was measured at, so that pages made again at another keep the
    // border's size on paper; 0 takes it in the pixels of the page.
    int BorderDpi = 0;
    QFont CaptionFont; // in points
};

// Told before each entry is drawn, and after it with whether its picture could be drawn; returning
// false there stops the album after that entry.
struct TAlbumProgress
{
    std::function<void(int Index)> Starting;
    std::function<bool(int Index, bool Drawn)> Done;
};

// Records the album's pages on Printer as one document, header and footer on each page; a page is
// begun only for an entry that goes on it. Gives the number of entries laid out (fewer when stopped).
// A picture that cannot be drawn leaves its cell without it. The document is ended also when an
// exception leaves.
int RecordAlbumPages(TPreviewPrinter &Printer, const TAlbumJob &Job, const TAlbumProgress &Progress = {});
