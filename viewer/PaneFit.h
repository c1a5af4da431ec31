#pragma once
// Sizing a viewer to the preview pane, and the pane's status texts: plain functions so they are
// tested without widgets.

#include <QSize>
#include <QString>

// The viewers sit 4 pixels in from the pane's corner, so a fitted viewer leaves 4 pixels on its
// limiting sides.
inline constexpr int kPaneMargin = 4;

// The size that fills a pane of PaneWidth x PaneHeight less 8 pixels while keeping the content's
// shape (small pictures are enlarged); rounding halves to even. An empty content gives an empty size.
QSize FitToPaneSize(int ContentWidth, int ContentHeight, int PaneWidth, int PaneHeight);
// Whether content of this size must be fitted to be seen whole: the pane is narrower than the
// width + 8 or lower than the height + 8.
bool ContentExceedsPane(int ContentWidth, int ContentHeight, int PaneWidth, int PaneHeight);
// A clip too large for the pane shown with its long side at 145 pixels.
QSize FitAviSize(int FrameWidth, int FrameHeight);

// Panel 2: the size in kilobytes, "1K" for an empty file.
QString FileSizePanelText(qint64 Size);
// Panel 3: " name  (width x height)".
QString PicturePanelText(const QString &Name, int Width, int Height);

// The bitmap a wallpaper is converted into: the file's folder + its name before the first "." +
// ".bmp". An existing file is never overwritten: "-2", "-3", ... are added to the name until it is free.
QString WallpaperBitmapName(const QString &FileName);
