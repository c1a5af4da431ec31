#pragma once
// The rule every window follows when list rows are dragged onto it: which drags it takes, which
// folder and rows they stand for, and which files are pictures it may take.

#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QTreeWidget;

// The extensions, upper case with their dots, that a drop between lists takes (no AVI).
inline constexpr const char *kDropPictureExtensions = ".JPG.GIF.BMP.ICO.TIF.PNG.PCX.TGA.WMF";

// The "Tag" property of a drag source: the main list is 1, the thumbnail explorer's list 2.
inline constexpr const char *kDragSourceTag = "Tag";

// Whether a target takes a drag from Source: exactly when Source is a list.
bool AcceptsListDrag(const QObject *Source);
// The folder a source's rows are in: the main tree's for tag 1, the thumbnail explorer's tree's
// otherwise (empty until that window registers it with SetThumbnailFolderSource).
QString DragSourceFolder(const QObject *Source);
void SetThumbnailFolderSource(std::function<QString()> Folder);
// The paths a drop from Source stands for: for a target taking one file, the focused row's when
// exactly one row is selected (else none); for one taking many, every selected row's in list order.
QStringList DraggedFilePaths(const QObject *Source, bool OneFile);
// Whether a file's upper-cased extension, dot included, is one of kDropPictureExtensions, or another
// extension the same format's reader is registered for (".jpeg" beside ".JPG").
bool IsDroppablePicture(const QString &Path);
