#include "AlbumPages.h"

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/FilterMath.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/Metafile.h"
#include "imagelib/gui/PGMeta.h"
#include "imagelib/gui/PixelGraphicImage.h"
#include "platform/files/FileNames.h"
#include "viewer/LoadFile.h"
#include "viewer/controls/PrevPrinter.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QScopeGuard>

#include <algorithm>
#include <functional>

namespace {

// The picture of Width x Height page pixels at the quality's resolution, at least one pixel.
QSize QualitySize(const TPreviewPrinter &Printer, int Width, int Height, int Quality)
{
    const int Dpi = AlbumQualityDpi(Quality);
    return QSize(std::max(1, int(double(Width) / Printer.PixelsPerInchX() * Dpi)),
                 std::max(1, int(double(Height) / Printer.PixelsPerInchY() * Dpi)));
}

// Frames the cell and draws the picture Render makes, at the quality's size for the place the
// picture's shape gives it. The page records an owned copy of the pixels: it is played long after
// the picture is gone.
void DrawFittedCell(const TPreviewPrinter &Printer, QPainter &Canvas, const QRect &Cell,
                    const TAlbumCellOptions &Options, double Ratio,
                    const std::function<void(TPixelGraphic &Printed, QSize Size)> &Render)
{
    const QRect Target = FitAlbumPicture(Cell, Options.Border, Ratio);
    if (Options.PrintFrames)
        Canvas.drawRect(Cell.adjusted(0, 0, -1, -1));
    if (Target.isEmpty())
        return;
    TPixelGraphic Printed;
    Render(Printed, QualitySize(Printer, Target.width(), Target.height(), Options.Quality));
    Canvas.drawImage(Target, PixelGraphicToQImage(Printed));
}

void DrawMetafileCell(const TPreviewPrinter &Printer, QPainter &Canvas, const QRect &Cell,
                      const TAlbumCellOptions &Options, const QString &FileName)
{
    TFileStream Stream(FileNameToBytes(FileName).toStdString(), TFileMode::fmOpenRead);
    TCheckedMetafile Metafile;
    if (!LoadMetafileStream(Stream, false, Metafile) || Metafile.Width <= 0 || Metafile.Height <= 0)
        throw EPixelGraphic("Invalid Metafile");
    DrawFittedCell(Printer, Canvas, Cell, Options, double(Metafile.Height) / Metafile.Width,
                   [&Metafile](TPixelGraphic &Printed, QSize Size) {
                       PlayMetafile(Metafile, Printed, Size.width(), Size.height());
                   });
}

void DrawPictureCell(const TPreviewPrinter &Printer, QPainter &Canvas, const QRect &Cell,
                     const TAlbumCellOptions &Options, const QString &FileName, int Rotation)
{
    const std::unique_ptr<TPixelGraphic> Source = LoadRotatedPicture(FileName, Rotation);
    if (Source->GetEmpty() || Source->GetWidth() <= 0)
        throw EPixelGraphic("Empty picture");
    DrawFittedCell(Printer, Canvas, Cell, Options, double(Source->GetHeight()) / Source->GetWidth(),
                   [&Source, &Options](TPixelGraphic &Printed, QSize Size) {
                       Printed.SetStretchMode(Options.Quality == 0 ? smFast : smPrecise);
                       Printed.SetSize(Size.width(), Size.height(), pgbc24);
                       Printed.StretchFrom(*Source);
                   });
}

} // namespace

std::vector<QRect> LayoutAlbumCells(const TPreviewPrinter &Printer, int Rows, int Cols)
{
    Rows = std::clamp(Rows, 1, 6);
    Cols = std::clamp(Cols, 1, 6);
    const TTextOptions &Text = Printer.TextOptions();
    const int Left = Printer.UnitsToPixelsX(Text.MarginLeft);
    const int Right = Printer.UnitsToPixelsX(Text.MarginRight);
    const int Top = Printer.UnitsToPixelsY(Text.MarginTop);
    const int Bottom = Printer.UnitsToPixelsY(Text.MarginBottom);
    const int CellWidth = (Printer.PageWidth() - Left - Right) / Cols;
    const int CellHeight = (Printer.PageHeight() - Top - Bottom) / Rows;
    std::vector<QRect> Cells;
    for (int Row = 0; Row < Rows; ++Row)
        for (int Col = 0; Col < Cols; ++Col)
            Cells.emplace_back(QPoint(Left + Col * CellWidth, Top + Row * CellHeight),
                               QPoint(Left + (Col + 1) * CellWidth - 1, Top + (Row + 1) * CellHeight - 1));
    return Cells;
}

QRect FitAlbumPicture(const QRect &Cell, int Border, double Ratio)
{
    const int L = Cell.left(), T = Cell.top(), R = Cell.right() + 1, B = Cell.bottom() + 1;
    int W = R - L - 2 * Border;
    int H = filtermath::RoundInt(Ratio * W);
    if (H > B - T - 2 * Border) {
        H = B - T - 2 * Border;
        W = filtermath::RoundInt(H / Ratio);
    }
    // A border wider than the cell leaves no room: nothing to draw rather than a turned rectangle.
    if (W <= 0 || H <= 0)
        return QRect();
    const int Left = L + (R - L - W) / 2;
    const int Top = T + (B - T - H) / 2;
    return QRect(Left, Top, W, H);
}

std::unique_ptr<TPixelGraphic> LoadRotatedPicture(const QString &FileName, int QuarterTurns)
{
    auto Source = std::make_unique<TPixelGraphic>();
    Source->SetReadWarningAction(pgwaIgnore);
    Source->LoadFromFile(FileNameToBytes(FileName).toStdString());
    return RotatePicture(std::move(Source), QuarterTurns);
}

std::unique_ptr<TPixelGraphic> RotatePicture(std::unique_ptr<TPixelGraphic> Source, int QuarterTurns)
{
    QuarterTurns &= 3;
    if (QuarterTurns == 0)
        return Source;
    // Quarter turns are exact in the library: the fitted target is the turned size itself.
    auto Result = std::make_unique<TPixelGraphic>();
    Result->SetSmoothRotate(true);
    Result->SetBitCount(Source->GetBitCount());
    if (Source->GetBitCount() != pgbc24)
        Result->CopyPaletteFrom(*Source);
    Result->RotateFrom(true, *Source, QuarterTurns * 90);
    return Result;
}

int AlbumQualityDpi(int Quality)
{
    return Quality <= 0 ? 150 : Quality == 1 ? 200 : 250;
}

void DrawAlbumCell(TPreviewPrinter &Printer, const QRect &Cell, const TAlbumCellOptions &Options,
                   const QString &FileName, const QString &Caption, int Rotation)
{
    QPainter &Canvas = Printer.Canvas();
    if (TLoadFile::ExtOf(FileName) == QLatin1String("WMF"))
        DrawMetafileCell(Printer, Canvas, Cell, Options, FileName);
    else
        DrawPictureCell(Printer, Canvas, Cell, Options, FileName, Rotation);
    if (Options.CaptionOption <= 0)
        return;
    const QString Text =
        Options.CaptionOption == 1 ? FileNameForDisplay(QFileInfo(FileName).fileName()) : Caption;
    const QFontMetrics Metrics = Canvas.fontMetrics();
    const int X = (Cell.left() + Cell.right() + 1) / 2 - Metrics.horizontalAdvance(Text) / 2;
    const int Y = Cell.bottom() + 1 - filtermath::RoundInt(1.5 * Metrics.height());
    // The caption keeps the font's colour; the frames keep the page's pen.
    Canvas.save();
    Canvas.setPen(Options.CaptionColor);
    Canvas.drawText(X, Y + Metrics.ascent(), Text);
    Canvas.restore();
}

int RecordAlbumPages(TPreviewPrinter &Printer, const TAlbumJob &Job, const TAlbumProgress &Progress)
{
    const auto End = qScopeGuard([&Printer] {
        if (Printer.InDocument())
            Printer.EndDoc();
    });
    Printer.BeginDoc();
    TAlbumCellOptions Options = Job.Options;
    if (Job.BorderDpi > 0)
        Options.Border =
            filtermath::RoundInt(double(Options.Border) * Printer.PixelsPerInchX() / Job.BorderDpi);
    const std::vector<QRect> Cells = LayoutAlbumCells(Printer, Job.Rows, Job.Cols);
    const std::size_t CellsPerPage = Cells.size();
    // Later pages take the canvas's font over from the page before.
    if (Options.CaptionOption > 0)
        Printer.Canvas().setFont(Printer.PageFont(Job.CaptionFont));
    Printer.PrintHeaderFooter(Printer.PageCount());
    std::size_t Cell = 0;
    int Count = 0;
    for (const TAlbumEntry &Entry : Job.Entries) {
        // The next page is begun only for a picture that goes on it, so a build stopped at a page's
        // end leaves no page holding nothing but its header and footer.
        if (Cell == CellsPerPage) {
            Cell = 0;
            Printer.NewPage();
            Printer.PrintHeaderFooter(Printer.PageCount());
        }
        if (Progress.Starting)
            Progress.Starting(Count);
        bool Drawn = true;
        try {
            DrawAlbumCell(Printer, Cells[Cell], Options, Entry.Path, Entry.Caption, Entry.Rotation);
        } catch (const std::exception &) {
            Drawn = false;
        }
        // A picture that could not be read drew nothing: the next one takes its cell, so the pages
        // have no holes.
        if (Drawn)
            ++Cell;
        ++Count;
        if (Progress.Done && !Progress.Done(Count - 1, Drawn))
            break;
    }
    return Count;
}
