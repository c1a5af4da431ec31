/*
 * Works out viewer sizes and status texts from plain numbers and names; WallpaperBitmapName alone
 * also looks at the disk, to find a free name.
 */
#include "PaneFit.h"

#include "platform/files/FileNames.h"

#include <QFileInfo>

#include <cmath>

namespace {

// Halves go to the even neighbour, as the design's rounding does.
int RoundEven(double Value)
{
    return static_cast<int>(std::nearbyint(Value));
}

} // namespace

QSize FitToPaneSize(int ContentWidth, int ContentHeight, int PaneWidth, int PaneHeight)
{
    if (ContentWidth <= 0 || ContentHeight <= 0 || PaneWidth <= 0)
        return {};
    const double R = double(ContentHeight) / ContentWidth;
    const double P = double(PaneHeight) / PaneWidth;
    const int Inner = 2 * kPaneMargin;
    // The limiting side is found by comparing height-to-width ratios. A 400x200 picture (0.5) in a
    // 208x208 pane (1) is limited by width and gets 200x100; a 100x400 one gets 50x200.
    if (P - R >= 0)
        return {PaneWidth - Inner, RoundEven(R * (PaneWidth - Inner))};
    return {RoundEven((PaneHeight - Inner) / R), PaneHeight - Inner};
}

bool ContentExceedsPane(int ContentWidth, int ContentHeight, int PaneWidth, int PaneHeight)
{
    return PaneWidth < ContentWidth + 2 * kPaneMargin || PaneHeight < ContentHeight + 2 * kPaneMargin;
}

QSize FitAviSize(int FrameWidth, int FrameHeight)
{
    if (FrameWidth <= 0 || FrameHeight <= 0)
        return {};
    const double R = double(FrameHeight) / FrameWidth;
    if (R > 1)
        return {RoundEven(145 / R), 145};
    // A 320x240 clip has R = 0.75 and becomes 145x109.
    return {145, RoundEven(145 * R)};
}

QString FileSizePanelText(qint64 Size)
{
    // Whole kilobytes plus one: 1023 bytes give "1K", 1024 give "2K".
    return QString::number(Size / 1024 + 1) + 'K';
}

QString PicturePanelText(const QString &Name, int Width, int Height)
{
    // In one pass, so a "%2" in the file's name is not taken for the width's place.
    return QString(" %1  (%2 x %3)").arg(Name, QString::number(Width), QString::number(Height));
}

QString WallpaperBitmapName(const QString &FileName)
{
    const QFileInfo Info(FileName);
    // Cut at the first dot, "a.b.png" leads to "a.bmp", then to "a-2.bmp" if that exists.
    const QString Base = Info.absolutePath() + '/' + Info.fileName().section('.', 0, 0);
    QString Candidate = Base + ".bmp";
    for (int Number = 2; FileStatus(Candidate).Exists; ++Number)
        Candidate = Base + '-' + QString::number(Number) + ".bmp";
    return Candidate;
}
