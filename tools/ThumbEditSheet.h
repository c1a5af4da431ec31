#pragma once
// The contact sheet's composition, apart from its windows: the options, the sheet's geometry, the
// drawing of borders, shadows and backgrounds, and the composing of a whole sheet. None of it
// touches a widget or asks the user anything, so the composer runs on a worker thread; what went
// wrong comes back in the result for the window to show.

#include "imagelib/core/PixelGraphic.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// How a background image covers the sheet. Center has no drawing of its own: it tiles, as the
// options window keeps the choice hidden at Tile.
enum class TBGOption { Center, SizeToFit, Tile };

// The limits of the options; a sheet asked for outside them is refused, not composed.
inline constexpr int kMinThumbSize = 30, kMaxThumbSize = 900;
inline constexpr int kMinCols = 2, kMaxCols = 20;
inline constexpr int kMinHSpace = 5, kMinVSpace = 20, kMaxSpace = 1000;
inline constexpr int kMinSharpening = 50, kMaxSharpening = 100;
inline constexpr int kMinTextSize = 6, kMaxTextSize = 72;

// Every option of the options window, at its defaults.
struct TThumbVaneSettings
{
    int Size = 96;
    int Cols = 6;
    int HSpace = 20;
    int VSpace = 30;
    bool IncFileNames = true;
    TColor BGColor = RGB(255, 255, 255);
    TColor FontColor = RGB(0, 0, 0);
    bool AutoSharpen = true;
    int SharpeningFactor = 50;
    bool UseBGImage = false;
    QString BGImage;
    TBGOption BGOption = TBGOption::Tile;
    bool AddBorder = true;
    TColor BorderColor = RGB(255, 0, 0);
    bool DropShadow = true;
    bool Bevel = false;
    bool Title = false;
    QString TitleText = "ThumbVane created by Morvane";
    QString TitleFont = "Arial";
    int TitleSize = 24;
    TColor TitleColor = RGB(255, 0, 0);
    bool Footer = false;
    QString FooterText = "Made with Morvane";
    QString FooterFont = "Arial";
    int FooterSize = 8;
    TColor FooterColor = RGB(128, 0, 0);
};

// The first option outside its limits as the message to show ("Invalid value. Enter a value
// between 30 and 900" for the size), empty when every option is within them.
QString ThumbVaneSettingsError(const TThumbVaneSettings &Settings);

// Geometry ------------------------------------------------------------------------------------------

// A font of Points points as a sheet draws it: measured at 96 pixels per inch whatever the screen.
QFont ThumbVaneFont(const QString &Family, int Points);
// The file names' font: "Arial", 8 points.
QFont ThumbVaneNameFont();
// The height of a title or footer band in that font: Trunc(1.4 x the text height of "X").
int ThumbVaneTextBand(const QFont &Font);

int ThumbVaneRows(int FileCount, int Cols);
// The sheet's size for FileCount files with title and footer bands of TitleBand and FooterBand.
QSize ThumbVaneSheetSize(const TThumbVaneSettings &Settings, int FileCount, int TitleBand, int FooterBand);
// The top-left of the Size x Size cell of file Index (0-based).
QPoint ThumbVaneCellOrigin(const TThumbVaneSettings &Settings, int Index, int TitleBand);
// A Width x Height picture fitted into Size x Size, enlarged when smaller: the longer side at Size,
// the other truncated in proportion and at least 1.
QSize ThumbVaneFit(int Width, int Height, int Size);
// Where a thumbnail of that size stands in the cell at Cell: centred across, on the cell's bottom.
QPoint ThumbVaneThumbPos(const QPoint &Cell, const QSize &Fitted, int Size);

// Where a file name of TextWidth pixels goes under the cell at Cell: its left edge, and the
// rectangle it is clipped to (its text starts at the rectangle's top).
struct TThumbVaneNamePlace
{
    int X = 0;
    QRect Clip;
};
TThumbVaneNamePlace ThumbVaneNamePlace(const TThumbVaneSettings &Settings, const QPoint &Cell, int TextWidth);

// The window's texts: "ThumbVane size : W X H" and "Processing k of n".
QString ThumbVaneSizeText(const QSize &Sheet);
QString ThumbVaneProgressText(int Number, int Count);

// Drawing (24-bit pictures, in place) ---------------------------------------------------------------

// Every pixel of the outermost rows and columns in Color.
void DrawBorder(TPixelGraphic &Graphic, TColor Color);
// The drop shadow below and right of the Width x Height rectangle at (Left, Top): six steps, each
// darkening a row and a column one pixel further out, the first halving the sheet's colour, the
// last keeping about eleven twelfths. Pixels off the sheet are skipped.
void DrawShadow(TPixelGraphic &Sheet, int Left, int Top, int Width, int Height);
// Tiles the picture in FileName over the whole of Sheet from its top-left, clipped at the edges.
// Raises what the library raises when the file cannot be loaded; the sheet is then untouched.
void TileBackground(TPixelGraphic &Sheet, const QString &FileName);
// Makes Sheet Width x Height at 24 bits, the picture in FileName stretched over it (its aspect not
// kept). When the file cannot be loaded the sheet is still Width x Height, cleared to its
// background colour, and what the library raised goes on.
void FitBackground(TPixelGraphic &Sheet, int Width, const QString &FileName, int Height);

// Composing ----------------------------------------------------------------------------------------

// What the composer tells as it goes, from the thread it runs on. Each member may be empty.
struct TThumbVaneObserver
{
    // Once, when the sheet's size is known (before the first file).
    std::function<void(const QSize &Sheet)> SheetSized;
    // Before file Number (1-based) of Count.
    std::function<void(int Number, int Count)> Processing;
    // Asked before each file, and every 256 rows while a large picture is read: true stops the
    // composing, keeping the cells done before.
    std::function<bool()> Stop;
};

struct TThumbVaneResult
{
    // The sheet; null when Error says why none was made.
    std::unique_ptr<TPixelGraphic> Sheet;
    // The gaps the sheet was composed with.
    int HSpace = 0;
    int VSpace = 0;
    // The files that could not be loaded or placed, in list order; their cells stay empty.
    QStringList FailedFiles;
    // "Could not load Background Image file " + name (tiling) or "Could not load " + name (fitting);
    // the sheet then has the plain background colour. Empty when the background was fine.
    QString BackgroundError;
    // Why no sheet was made: no files, an option outside its limits, a sheet too large to hold.
    QString Error;
    // Stopped by the observer: the sheet holds the cells done before, with title and footer.
    bool Cancelled = false;
};

// Composes the contact sheet of Files (full paths, in order) with Settings. Raises nothing for bad
// files or a bad background: those come back in the result.
TThumbVaneResult ComposeThumbVane(const QStringList &Files, const TThumbVaneSettings &Settings,
                                  const TThumbVaneObserver &Observer = {});
