#include "DragRule.h"

#include "Form1.h"
#include "NView.h"
#include "imagelib/core/FileFormat.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PGMeta.h"
#include "viewer/controls/SystemTreeView.h"

#include <QTreeWidget>

namespace {

std::function<QString()> ThumbnailFolder;

} // namespace

bool AcceptsListDrag(const QObject *Source)
{
    return qobject_cast<const QTreeWidget *>(Source) != nullptr;
}

void SetThumbnailFolderSource(std::function<QString()> Folder)
{
    ThumbnailFolder = std::move(Folder);
}

QString DragSourceFolder(const QObject *Source)
{
    if (Source && Source->property(kDragSourceTag).toInt() == 1)
        return Form1 ? Form1->STV1()->Selection() : QString();
    return ThumbnailFolder ? ThumbnailFolder() : QString();
}

QStringList DraggedFilePaths(const QObject *Source, bool OneFile)
{
    const auto *List = qobject_cast<const QTreeWidget *>(Source);
    if (!List)
        return {};
    const QString Folder = DragSourceFolder(Source);
    if (Folder.isEmpty())
        return {};
    QStringList Paths;
    if (OneFile) {
        if (List->selectedItems().size() == 1 && List->currentItem())
            Paths.append(AddBackslash(Folder) + TForm1::RowFileName(List->currentItem()));
        return Paths;
    }
    // selectedItems() follows the order of selecting; the rule wants the list's order.
    for (int I = 0; I < List->topLevelItemCount(); ++I)
        if (const QTreeWidgetItem *Row = List->topLevelItem(I); Row->isSelected())
            Paths.append(AddBackslash(Folder) + TForm1::RowFileName(Row));
    return Paths;
}

namespace {

// The reader's description stands for its format: the readers a format registers for its other
// spellings (jpeg and jif beside jpg, tiff beside tif, dib and rle beside bmp) share it.
std::string FormatOfExtension(const std::string &Extension)
{
    for (const auto &Reader : FileFormatReaders())
        if (Reader->Extension == Extension)
            return Reader->Description;
    return {};
}

} // namespace

bool IsDroppablePicture(const QString &Path)
{
    const QString Name = Path.mid(Path.lastIndexOf('/') + 1);
    const qsizetype Dot = Name.lastIndexOf('.');
    if (Dot < 0)
        return false;
    const QString Ext = Name.mid(Dot + 1).toUpper();
    // Matched as a whole extension: ".JP" or ".G" occur in the text too, but are none.
    const QStringList Listed = QString(kDropPictureExtensions).split('.', Qt::SkipEmptyParts);
    if (Listed.contains(Ext))
        return true;
    RegisterStandardFileFormats();
    RegisterMetafileFormats();
    const std::string Format = FormatOfExtension(Ext.toLower().toStdString());
    if (Format.empty())
        return false;
    for (const QString &Known : Listed)
        if (FormatOfExtension(Known.toLower().toStdString()) == Format)
            return true;
    return false;
}
