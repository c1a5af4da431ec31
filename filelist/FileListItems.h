#pragma once
// The file list's rows and the rules that need no window: how sizes read, how rows sort, where a
// rename goes, where a thumbnail sits in its cell. The list view (FileListViewDlg.h) shows them.

#include "platform/shell/ShellFolder.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

enum class TSortedBy {
    sbName,
    sbSize,
    sbType,
    sbDate,
    sbAttr,
    sbNameInv,
    sbSizeInv,
    sbTypeInv,
    sbDateInv,
    sbAttrInv
};

// One row. The sort reads the stored values (Size, Modified), never the texts shown for them.
struct TFileListItem
{
    QString Caption;
    int ImageIndex = 0;     // in the system image list
    QImage Thumbnail;       // the image view's cell; null elsewhere
    std::int64_t Size = -1; // bytes; -1 for a row that has none (a folder, a pseudo folder)
    QString SizeText;
    QString TypeName;
    QDateTime Modified; // invalid for a row that has none
    QString DateText;
    QString AttrText; // the attribute letters, or a kind letter ("X", "L", "d", "U", "N") or "Deleted"
    QString FileName; // the name in the folder, or the full path or key of a shell item or volume
    QString LinkTarget;

    QChar Kind() const { return AttrText.isEmpty() ? QChar() : AttrText.front(); }
};

// Negative, zero or positive as First sorts before, with or after Second. Pseudo folders ("X") come
// first, then folders ("d"), then the key; the inverted orders turn all of it round. Equal keys
// compare equal, so the order is a strict weak one.
int CompareFileItems(const TFileListItem &First, const TFileListItem &Second, TSortedBy SortedBy);

// "1,234,567": digits in groups of three.
QString GroupThousands(std::int64_t Value);
// A file's size column: a blank for an empty file.
QString FileSizeText(std::int64_t Size);
// A volume's size column: kilobytes up to 10,000 of them, then megabytes of 1,000 kilobytes.
QString DriveSizeText(std::int64_t Size);

// Whether Path names one of the four pseudo folders ("DESKTOP", "DRIVES", "NETWORK", "RECYCLED"),
// in any case.
bool IsPseudoFolder(const QString &Path);
// Whether two folders are the same: pseudo folder names without regard to case, paths exactly.
bool SameDirectory(const QString &First, const QString &Second);

// The shell environment's volumes.
std::vector<ShellVolume> ShellVolumes();
// The mount point of the volume that holds Path: the longest one that is Path or above it; empty
// when none does.
QString VolumeOf(const QString &Path);
// A special folder's name and icon; false when the shell has no such folder here.
bool GetSpecialFolderInfo(int Folder, QString &Name, int &IconIndex);
// The icon the namespace gives an absolute path (a volume's root gets its drive icon), or Fallback.
int NamespaceIconIndex(const QString &Path, int Fallback);

// Folder + "/" + Name, the separator left out when Folder ends in one; empty for an empty Folder.
QString JoinPath(const QString &Folder, const QString &Name);
// Whether the path is an existing folder.
bool PathExists(const QString &Path);

// Where a rename in place goes: the new caption in Directory, with the old extension added back
// when the old caption hid it. Empty when nothing is to be renamed (an empty caption, the same
// name).
// Whether a caption can be a name in a folder: no "/" (nor NUL, which ends a name for the
// system), not "." or "..". An empty caption counts, since it keeps the old name.
bool IsPlainFileName(const QString &Caption);
QString RenameTarget(const QString &Directory, const QString &OldCaption, const QString &FileName,
                     const QString &NewCaption);
// "New folder", else "New folder 2", "New folder 3", ... the first that is not there.
QString NewFolderPath(const QString &Directory, const QString &BaseName);

// Where a Width x Height picture is stretched in a Size x Size cell: fitted keeping its aspect,
// with equal margins on both sides.
QRect ThumbnailRect(int Width, int Height, int Size);

// The rows as a table of five columns (name, size, type, date, attributes) shared by the list and
// the report view.
class TFileListModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role) override;

    const std::vector<TFileListItem> &Items() const { return FItems; }
    const TFileListItem &Item(int Row) const { return FItems[static_cast<std::size_t>(Row)]; }
    void SetItems(std::vector<TFileListItem> Items);
    void Append(TFileListItem Item);
    void Remove(int Row);
    // A stable sort by CompareFileItems that keeps the selection on its rows.
    void Sort(TSortedBy SortedBy);
    void SetHeaders(const QStringList &Headers);
    void SetEditable(bool Editable) { FEditable = Editable; }

    // Called with the row and the edited caption; the list renames the file.
    std::function<void(int Row, const QString &Caption)> OnEdited;

private:
    std::vector<TFileListItem> FItems;
    QStringList FHeaders;
    bool FEditable = true;
};
