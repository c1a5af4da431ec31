#include "tools/ThumbEditSheet.h"

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/Filters.h"
#include "platform/files/FileNames.h"
#include "tools/Bevel.h"
#include "tools/ThumbnailFit.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <vector>

namespace {

// The bevel round each thumbnail, in rings.
constexpr int kThumbBevel = 6;
// The sheet's margins: 20 pixels round the grid, and 20 more below it for the last row's names.
constexpr int kMargin = 20;
constexpr int kShadowSteps = 6;
// How many progress steps of a picture's reading pass between two stop questions.
constexpr int kStopEverySteps = 256;

QColor QColorOf(TColor Color)
{
    return QColor(GetRValue(Color), GetGValue(Color), GetBValue(Color));
}

QString RangeError(int Low, int High)
{
    return QString("Invalid value. Enter a value between %1 and %2").arg(Low).arg(High);
}

// Some headers (a bitmap of 0 x 0) load without complaint as no pixels: stretching nothing would
// leave the memory it was to fill unset on the sheet.
void RequirePixels(const TPixelGraphic &Picture)
{
    if (Picture.GetEmpty() || Picture.GetWidth() <= 0 || Picture.GetHeight() <= 0)
        throw EPixelGraphic("The picture has no pixels");
}

void LoadPicture(const QString &FileName, TPixelGraphic &Picture)
{
    // A worker has no one to ask: recoverable read problems are passed over.
    Picture.SetReadWarningAction(pgwaIgnore);
    Picture.LoadFromFile(FileNameToBytes(FileName).toStdString());
    RequirePixels(Picture);
}

// Text on the sheet is painted on a top-down copy of the few rows it covers, then copied back:
// Qt paints neither bottom-up rows nor from a worker through a picture's shared canvas.
class TSheetStrip
{
public:
    TSheetStrip(TPixelGraphic &Sheet, const QRect &Area)
        : FSheet(Sheet), FArea(Area.intersected(QRect(0, 0, Sheet.GetWidth(), Sheet.GetHeight())))
    {
        if (FArea.isEmpty())
            return;
        FImage = QImage(FArea.width(), FArea.height(), QImage::Format_BGR888);
        for (int Y = 0; Y < FArea.height(); ++Y)
            std::memcpy(FImage.scanLine(Y), FSheet.GetScanLine(FArea.top() + Y) + 3 * FArea.left(),
                        3 * std::size_t(FArea.width()));
    }
    ~TSheetStrip()
    {
        if (FImage.isNull())
            return;
        for (int Y = 0; Y < FArea.height(); ++Y)
            std::memcpy(FSheet.GetScanLine(FArea.top() + Y) + 3 * FArea.left(), FImage.constScanLine(Y),
                        3 * std::size_t(FArea.width()));
    }
    TSheetStrip(const TSheetStrip &) = delete;
    TSheetStrip &operator=(const TSheetStrip &) = delete;

    // Draws Text with its top-left at (X, Y) in sheet coordinates, clipped to the strip.
    void DrawText(int X, int Y, const QString &Text, const QFont &Font, TColor Color)
    {
        if (FImage.isNull())
            return;
        QPainter Painter(&FImage);
        Painter.setFont(Font);
        Painter.setPen(QColorOf(Color));
        Painter.drawText(X - FArea.left(), Y - FArea.top() + QFontMetrics(Font).ascent(), Text);
    }

private:
    TPixelGraphic &FSheet;
    QRect FArea;
    QImage FImage;
};

// A title or footer line at Y: centred, or "Text Too Long" at the left when it is wider than the sheet.
void DrawBandText(TPixelGraphic &Sheet, int Y, const QString &Text, const QFont &Font, TColor Color)
{
    const QFontMetrics Metrics(Font);
    const int Width = Metrics.horizontalAdvance(Text);
    const bool TooLong = Width > Sheet.GetWidth();
    TSheetStrip Strip(Sheet, QRect(0, Y, Sheet.GetWidth(), Metrics.height()));
    if (TooLong)
        Strip.DrawText(0, Y, "Text Too Long", Font, Color);
    else
        Strip.DrawText((Sheet.GetWidth() - Width) / 2, Y, Text, Font, Color);
}

struct TPlacedName
{
    QPoint Cell;
    QString Name;
};

void DrawNames(TPixelGraphic &Sheet, const TThumbVaneSettings &Settings,
               const std::vector<TPlacedName> &Names)
{
    const QFont Font = ThumbVaneNameFont();
    const QFontMetrics Metrics(Font);
    for (const TPlacedName &Placed : Names) {
        const TThumbVaneNamePlace Place =
            ThumbVaneNamePlace(Settings, Placed.Cell, Metrics.horizontalAdvance(Placed.Name));
        TSheetStrip Strip(Sheet, Place.Clip);
        Strip.DrawText(Place.X, Place.Clip.top(), Placed.Name, Font, Settings.FontColor);
    }
}

void SharpenThumbnail(TPixelGraphic &Thumbnail, int Percent)
{
    TConvFilter Sharpen;
    Sharpen.SetupSharpen(dsTent, false, 0.75, Percent);
    TPixelGraphic Sharpened;
    Sharpened.ApplyFilter(Sharpen, Thumbnail);
    Thumbnail.Assign(&Sharpened);
}

// Raised when the observer asks to stop while a picture is read; not a failure of the file.
struct TStopped
{
};

// File Index loaded, fitted, sharpened and framed, then placed in its cell. Raises on any failure,
// before the sheet is touched, and TStopped when Stop says so during the reading.
void PlaceThumbnail(TPixelGraphic &Sheet, const QString &File, int Index, const TThumbVaneSettings &Settings,
                    int TitleBand, const std::function<bool()> &Stop)
{
    TPixelGraphic Picture;
    // A large picture takes long to read: the stop question is asked every few hundred of its
    // progress steps (rows, for most formats) too; small pictures are read without a question.
    bool Stopped = false;
    int Steps = 0;
    if (Stop)
        Picture.SetOnProgress([&](TPixelGraphic *, int, int, bool &Abort) {
            if (!Stopped && ++Steps % kStopEverySteps == 0 && Stop())
                Stopped = true;
            Abort = Abort || Stopped;
        });
    try {
        LoadThumbnailSource(File, Picture);
    } catch (const std::exception &) {
        if (Stopped)
            throw TStopped();
        throw;
    }
    if (Stopped)
        throw TStopped();
    RequirePixels(Picture);
    const QSize Fitted = ThumbVaneFit(Picture.GetWidth(), Picture.GetHeight(), Settings.Size);
    TPixelGraphic Thumbnail;
    Thumbnail.SetBackgroundColor(Sheet.GetBackgroundColor());
    Thumbnail.SetStretchMode(smPrecise);
    Thumbnail.SetSize(Fitted.width(), Fitted.height(), pgbc24);
    Thumbnail.StretchFrom(Picture);
    if (Settings.AutoSharpen)
        SharpenThumbnail(Thumbnail, Settings.SharpeningFactor);
    if (Settings.AddBorder)
        DrawBorder(Thumbnail, Settings.BorderColor);
    if (Settings.Bevel)
        DrawBevel(Thumbnail, kThumbBevel);
    const QPoint Pos =
        ThumbVaneThumbPos(ThumbVaneCellOrigin(Settings, Index, TitleBand), Fitted, Settings.Size);
    if (Settings.DropShadow)
        DrawShadow(Sheet, Pos.x(), Pos.y(), Fitted.width(), Fitted.height());
    Sheet.CopyRectFrom(Pos.x(), Pos.y(), Fitted.width(), Fitted.height(), 0, 0, Thumbnail);
}

// The sheet W x H in its background colour, with the background image where one is asked for;
// returns the message for a background image that could not be used.
QString MakeBackground(TPixelGraphic &Sheet, const TThumbVaneSettings &Settings, const QSize &Size)
{
    if (Settings.UseBGImage && Settings.BGOption == TBGOption::SizeToFit) {
        try {
            FitBackground(Sheet, Size.width(), Settings.BGImage, Size.height());
        } catch (const std::exception &) {
            return "Could not load " + Settings.BGImage;
        }
        return {};
    }
    Sheet.SetSize(Size.width(), Size.height(), pgbc24);
    Sheet.Clear();
    if (!Settings.UseBGImage)
        return {};
    try {
        TileBackground(Sheet, Settings.BGImage);
    } catch (const std::exception &) {
        return "Could not load Background Image file " + Settings.BGImage;
    }
    return {};
}

} // namespace

QString ThumbVaneSettingsError(const TThumbVaneSettings &Settings)
{
    const struct
    {
        int Value, Low, High;
    } Ranges[] = {
        {Settings.Size, kMinThumbSize, kMaxThumbSize},
        {Settings.Cols, kMinCols, kMaxCols},
        {Settings.HSpace, kMinHSpace, kMaxSpace},
        {Settings.VSpace, kMinVSpace, kMaxSpace},
        {Settings.SharpeningFactor, kMinSharpening, kMaxSharpening},
        {Settings.TitleSize, kMinTextSize, kMaxTextSize},
        {Settings.FooterSize, kMinTextSize, kMaxTextSize},
    };
    for (const auto &Range : Ranges)
        if (Range.Value < Range.Low || Range.Value > Range.High)
            return RangeError(Range.Low, Range.High);
    return {};
}

QFont ThumbVaneFont(const QString &Family, int Points)
{
    QFont Font(Family);
    // Points become whole pixels at 96 per inch, rounded, so a sheet looks the same on any screen.
    Font.setPixelSize(std::max(1, (Points * 96 + 36) / 72));
    return Font;
}

QFont ThumbVaneNameFont()
{
    return ThumbVaneFont("Arial", 8);
}

int ThumbVaneTextBand(const QFont &Font)
{
    // 1.4 as a fraction: in doubles 15 x 1.4 lies just below 21.
    return QFontMetrics(Font).height() * 14 / 10;
}

int ThumbVaneRows(int FileCount, int Cols)
{
    return Cols <= 0 ? 0 : FileCount / Cols + (FileCount % Cols != 0 ? 1 : 0);
}

QSize ThumbVaneSheetSize(const TThumbVaneSettings &Settings, int FileCount, int TitleBand, int FooterBand)
{
    // In 64 bits, capped: a list long enough to overflow the height gives a sheet too large to make,
    // not a small one.
    const qint64 Rows = ThumbVaneRows(FileCount, Settings.Cols);
    const qint64 Width =
        qint64(Settings.HSpace) * (Settings.Cols - 1) + qint64(Settings.Size) * Settings.Cols + 2 * kMargin;
    const qint64 Height =
        Settings.VSpace * (Rows - 1) + Rows * Settings.Size + TitleBand + FooterBand + 3 * kMargin;
    return {int(std::min<qint64>(Width, INT_MAX)), int(std::min<qint64>(Height, INT_MAX))};
}

QPoint ThumbVaneCellOrigin(const TThumbVaneSettings &Settings, int Index, int TitleBand)
{
    const int Row = Index / Settings.Cols, Col = Index % Settings.Cols;
    return {Col * (Settings.Size + Settings.HSpace) + kMargin,
            TitleBand + Row * (Settings.Size + Settings.VSpace) + kMargin};
}

QSize ThumbVaneFit(int Width, int Height, int Size)
{
    // Exact integer proportions, never below one pixel: a 1000 x 3 picture still has a row.
    if (Height < Width)
        return {Size, std::max(1, int(qint64(Height) * Size / Width))};
    return {std::max(1, int(qint64(Width) * Size / std::max(1, Height))), Size};
}

QPoint ThumbVaneThumbPos(const QPoint &Cell, const QSize &Fitted, int Size)
{
    return {Cell.x() + (Size - Fitted.width()) / 2, Cell.y() + Size - Fitted.height()};
}

TThumbVaneNamePlace ThumbVaneNamePlace(const TThumbVaneSettings &Settings, const QPoint &Cell, int TextWidth)
{
    const int Half = Settings.HSpace / 2;
    TThumbVaneNamePlace Place;
    Place.X = TextWidth < Settings.HSpace + Settings.Size ? Cell.x() + Settings.Size / 2 - TextWidth / 2
                                                          : Cell.x() - Half;
    Place.Clip = QRect(QPoint(Cell.x() - Half, Cell.y() + Settings.Size + 4),
                       QPoint(Cell.x() + Settings.Size + Half - 1, Cell.y() + Settings.Size + 23));
    return Place;
}

QString ThumbVaneSizeText(const QSize &Sheet)
{
    return QString("ThumbVane size : %1 X %2").arg(Sheet.width()).arg(Sheet.height());
}

QString ThumbVaneProgressText(int Number, int Count)
{
    return QString("Processing %1 of %2").arg(Number).arg(Count);
}

void DrawBorder(TPixelGraphic &Graphic, TColor Color)
{
    const int W = Graphic.GetWidth(), H = Graphic.GetHeight();
    if (Graphic.GetBitCount() != pgbc24 || W == 0 || H == 0)
        return;
    const std::uint8_t Pixel[3] = {std::uint8_t(GetBValue(Color)), std::uint8_t(GetGValue(Color)),
                                   std::uint8_t(GetRValue(Color))};
    auto Paint = [&](int X, int Y) { std::memcpy(Graphic.GetScanLine(Y) + 3 * X, Pixel, 3); };
    for (int X = 0; X < W; ++X) {
        Paint(X, 0);
        Paint(X, H - 1);
    }
    for (int Y = 0; Y < H; ++Y) {
        Paint(0, Y);
        Paint(W - 1, Y);
    }
    Graphic.Changed();
}

void DrawShadow(TPixelGraphic &Sheet, int Left, int Top, int Width, int Height)
{
    const int W = Sheet.GetWidth(), H = Sheet.GetHeight();
    if (Sheet.GetBitCount() != pgbc24)
        return;
    auto Darken = [&](int X, int Y, int Step) {
        if (X < 0 || Y < 0 || X >= W || Y >= H)
            return;
        std::uint8_t *Pixel = Sheet.GetScanLine(Y) + 3 * X;
        for (int C = 0; C < 3; ++C)
            Pixel[C] = std::uint8_t(Pixel[C] / 12 * Step + Pixel[C] / 2);
    };
    for (int Step = 0; Step < kShadowSteps; ++Step) {
        for (int X = Left + 6; X <= Left + Width + Step; ++X)
            Darken(X, Top + Height + Step, Step);
        for (int Y = Top + 6; Y <= Top + Height + Step - 1; ++Y)
            Darken(Left + Width + Step, Y, Step);
    }
    Sheet.Changed();
}

void TileBackground(TPixelGraphic &Sheet, const QString &FileName)
{
    TPixelGraphic Tile;
    LoadPicture(FileName, Tile);
    const int W = Sheet.GetWidth(), H = Sheet.GetHeight();
    const int TW = std::min(Tile.GetWidth(), W), TH = std::min(Tile.GetHeight(), H);
    if (TW <= 0 || TH <= 0 || Sheet.GetBitCount() != pgbc24)
        return;
    // One tile, then its rows repeated across and the first band repeated down, each by doubling
    // what is done: a one-pixel tile on a large sheet takes a few copies a row, not one a pixel.
    Sheet.CopyRectFrom(0, 0, TW, TH, 0, 0, Tile);
    const std::size_t RowBytes = 3 * std::size_t(W);
    for (int Y = 0; Y < TH; ++Y) {
        std::uint8_t *Row = Sheet.GetScanLine(Y);
        for (std::size_t Done = 3 * std::size_t(TW); Done < RowBytes; Done *= 2)
            std::memcpy(Row + Done, Row, std::min(Done, RowBytes - Done));
    }
    for (int Y = TH; Y < H; ++Y)
        std::memcpy(Sheet.GetScanLine(Y), Sheet.GetScanLine(Y % TH), RowBytes);
    Sheet.Changed();
}

void FitBackground(TPixelGraphic &Sheet, int Width, const QString &FileName, int Height)
{
    TPixelGraphic Picture;
    try {
        LoadPicture(FileName, Picture);
    } catch (...) {
        // A sheet with no size would take no thumbnails: it stays plain and the failure goes on.
        Sheet.SetSize(Width, Height, pgbc24);
        Sheet.Clear();
        throw;
    }
    Sheet.SetSize(Width, Height, pgbc24);
    Sheet.StretchFrom(Picture);
}

TThumbVaneResult ComposeThumbVane(const QStringList &Files, const TThumbVaneSettings &Settings,
                                  const TThumbVaneObserver &Observer)
{
    TThumbVaneResult Result;
    Result.HSpace = Settings.HSpace;
    Result.VSpace = Settings.VSpace;
    if (Files.isEmpty()) {
        Result.Error = "You must drag some images into the listbox first!";
        return Result;
    }
    Result.Error = ThumbVaneSettingsError(Settings);
    if (!Result.Error.isEmpty())
        return Result;

    const QFont TitleFont = ThumbVaneFont(Settings.TitleFont, Settings.TitleSize);
    const QFont FooterFont = ThumbVaneFont(Settings.FooterFont, Settings.FooterSize);
    const int TitleBand = Settings.Title ? ThumbVaneTextBand(TitleFont) : 0;
    const int FooterBand = Settings.Footer ? ThumbVaneTextBand(FooterFont) : 0;
    const QSize SheetSize = ThumbVaneSheetSize(Settings, int(Files.size()), TitleBand, FooterBand);
    if (qint64(SheetSize.width()) * SheetSize.height() * 3 > kMaxImageBytes) {
        Result.Error = QString("A contact sheet of %1 files would be too large to make").arg(Files.size());
        return Result;
    }

    auto Sheet = std::make_unique<TPixelGraphic>();
    Sheet->SetStretchMode(smPrecise);
    Sheet->SetBackgroundColor(Settings.BGColor);
    Sheet->BeginUpdate();
    try {
        Result.BackgroundError = MakeBackground(*Sheet, Settings, SheetSize);
    } catch (const std::exception &Error) {
        Result.Error = QString::fromStdString(Error.what());
        return Result;
    }
    if (Observer.SheetSized)
        Observer.SheetSized(SheetSize);

    std::vector<TPlacedName> Names;
    for (int K = 0; K < Files.size(); ++K) {
        if (Observer.Stop && Observer.Stop()) {
            Result.Cancelled = true;
            break;
        }
        if (Observer.Processing)
            Observer.Processing(K + 1, int(Files.size()));
        try {
            PlaceThumbnail(*Sheet, Files[K], K, Settings, TitleBand, Observer.Stop);
        } catch (const TStopped &) {
            Result.Cancelled = true;
            break;
        } catch (const std::exception &) {
            Result.FailedFiles << Files[K];
            continue;
        }
        if (Settings.IncFileNames)
            Names.push_back({ThumbVaneCellOrigin(Settings, K, TitleBand), QFileInfo(Files[K]).fileName()});
    }

    DrawNames(*Sheet, Settings, Names);
    if (Settings.Title)
        DrawBandText(*Sheet, kMargin, Settings.TitleText, TitleFont, Settings.TitleColor);
    if (Settings.Footer)
        DrawBandText(*Sheet, Sheet->GetHeight() - FooterBand - 10, Settings.FooterText, FooterFont,
                     Settings.FooterColor);
    Sheet->EndUpdate();
    Result.Sheet = std::move(Sheet);
    return Result;
}
