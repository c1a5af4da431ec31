/*
 * Holds the row rules and the table model behind the file list. The free functions compare rows,
 * word the sizes, test paths and work out rename targets and thumbnail places; the model owns the
 * rows and hands them to the views by column and role. Sorting runs from the model into
 * CompareFileItems, and an edited caption leaves through OnEdited, so no rename is carried out
 * here. Rows must change through the model's methods, since these send the signals that keep the
 * views in step.
 */
#include "FileListItems.h"

#include "platform/files/FileNames.h"
#include "platform/shell/ShellFolder.h"
#include "platform/shell/ShellItems.h"

#include <QIcon>
#include <QPixmap>

#include <sys/stat.h>

#include <algorithm>

namespace {

int Sign(std::int64_t Value)
{
    return Value < 0 ? -1 : (Value > 0 ? 1 : 0);
}

// Type counts from 1 in the enum's order: name, size, type, date, attributes. The caller has
// already folded the inverted orders onto 1 to 5, and the default branch serves the name.
int CompareKeys(const TFileListItem &First, const TFileListItem &Second, int Type)
{
    switch (Type) {
    case 2:
        return Sign(First.Size - Second.Size);
    case 3:
        return Sign(First.TypeName.localeAwareCompare(Second.TypeName));
    case 4:
        // The later date first; a row without a date after every dated one.
        if (First.Modified.isValid() != Second.Modified.isValid())
            return First.Modified.isValid() ? -1 : 1;
        if (First.Modified == Second.Modified)
            return 0;
        return First.Modified > Second.Modified ? -1 : 1;
    case 5:
        return Sign(First.AttrText.localeAwareCompare(Second.AttrText));
    default:
        return Sign(First.Caption.localeAwareCompare(Second.Caption));
    }
}

// The lower rank sorts first. The match is case-sensitive: "Deleted" starts with a capital D and
// an empty attribute text gives a null QChar, so both rank 2, with the files.
int Precedence(const TFileListItem &Item)
{
    const QChar Kind = Item.Kind();
    if (Kind == 'X')
        return 0;
    if (Kind == 'd')
        return 1;
    return 2;
}

} // namespace

int CompareFileItems(const TFileListItem &First, const TFileListItem &Second, TSortedBy SortedBy)
{
    // The inverted orders lie five places after the plain ones: sbDateInv (8) becomes 9, counts as
    // inverted and drops to 4, the date key. A new order put into the enum would shift this
    // mapping.
    int Type = static_cast<int>(SortedBy) + 1;
    const bool Inverted = Type > 5;
    if (Inverted)
        Type -= 5;
    int Result = Precedence(First) - Precedence(Second);
    if (Result == 0)
        Result = CompareKeys(First, Second, Type);
    return Inverted ? -Result : Result;
}

QString GroupThousands(std::int64_t Value)
{
    QString Digits = QString::number(Value);
    // First is the index of the leading digit, past any minus sign, and no comma may go in front
    // of it. "-123" stays as it is; "-1234567" gets commas at 5, then at 2, and becomes
    // "-1,234,567".
    const qsizetype First = Value < 0 ? 1 : 0;
    for (qsizetype At = Digits.size() - 3; At > First; At -= 3)
        Digits.insert(At, ',');
    return Digits;
}

QString FileSizeText(std::int64_t Size)
{
    return Size == 0 ? QStringLiteral(" ") : GroupThousands(Size);
}

QString DriveSizeText(std::int64_t Size)
{
    // Rounded down to whole kilobytes: 10,240,000 bytes give 10,000 and read "10,000 Kb", while
    // 10,241,024 bytes give 10,001 and read "10 Mb". Anything under 1,024 bytes reads "0 Kb".
    const std::int64_t Kilobytes = Size / 1024;
    if (Kilobytes > 10000)
        return GroupThousands(Kilobytes / 1000) + " Mb";
    if (Kilobytes <= 0)
        return QStringLiteral("0 Kb");
    return GroupThousands(Kilobytes) + " Kb";
}

bool IsPseudoFolder(const QString &Path)
{
    for (const char *Name : {"DESKTOP", "DRIVES", "NETWORK", "RECYCLED"}) {
        if (Path.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool SameDirectory(const QString &First, const QString &Second)
{
    if (IsPseudoFolder(First) || IsPseudoFolder(Second))
        return First.compare(Second, Qt::CaseInsensitive) == 0;
    return First == Second;
}

std::vector<ShellVolume> ShellVolumes()
{
    const ShellEnvironment &Environment = GetShellEnvironment();
    return Environment.Volumes ? Environment.Volumes() : std::vector<ShellVolume>{};
}

QString VolumeOf(const QString &Path)
{
    QString Best;
    for (const ShellVolume &Volume : ShellVolumes()) {
        const QString &Root = Volume.RootPath;
        // The added "/" keeps "/mnt/a" from claiming "/mnt/ab". The root needs a test of its own,
        // because adding "/" to it would make "//", which ordinary paths do not start with.
        const bool Holds = Path == Root || Root == QLatin1String("/") || Path.startsWith(Root + '/');
        if (Holds && Root.size() > Best.size())
            Best = Root;
    }
    return Best;
}

// The outputs are untouched when the folder is not found, but may be overwritten before an empty
// name or a negative icon index makes the result false. Read them only on true.
bool GetSpecialFolderInfo(int Folder, QString &Name, int &IconIndex)
{
    ItemIDListPtr IDList(SHGetSpecialFolderLocation(nullptr, Folder));
    if (!IDList)
        return false;
    Name = SHGetDesktopFolder()->GetDisplayNameOf(IDList.get(), SHGDN::NORMAL);
    IconIndex = SHGetFileIconIndex(IDList.get(), false);
    return !Name.isEmpty() && IconIndex >= 0;
}

int NamespaceIconIndex(const QString &Path, int Fallback)
{
    ItemIDListPtr IDList(SHGetDesktopFolder()->ParseDisplayName(nullptr, Path, nullptr));
    const int Index = IDList ? SHGetFileIconIndex(IDList.get(), false) : -1;
    return Index < 0 ? Fallback : Index;
}

QString JoinPath(const QString &Folder, const QString &Name)
{
    return Folder.isEmpty() ? QString() : ShellItems::JoinPath(Folder, Name);
}

bool PathExists(const QString &Path)
{
    return !Path.isEmpty() && IsDirectoryPath(Path);
}

bool IsPlainFileName(const QString &Caption)
{
    return !Caption.contains('/') && !Caption.contains(QChar(0)) && Caption != "." && Caption != "..";
}

QString RenameTarget(const QString &Directory, const QString &OldCaption, const QString &FileName,
                     const QString &NewCaption)
{
    // The caption shows a raw byte of the name as U+FFFD: an edit that leaves it as shown renames
    // nothing, where joining it would name another file.
    if (NewCaption.isEmpty() || NewCaption == OldCaption)
        return {};
    QString NewPath = JoinPath(Directory, NewCaption);
    const qsizetype Dot = FileName.lastIndexOf('.');
    // A dot at index 0 starts no extension, so a name like ".profile" has none to add back.
    if (Dot > 0) {
        const QString Extension = FileName.mid(Dot);
        // True only when the caption was the file name without its last extension. "Photo.jpg"
        // shown as "Photo" and edited to "Trip" gives "Trip.jpg"; shown in full, the edit is taken
        // as typed.
        if (OldCaption + Extension == FileName)
            NewPath += Extension;
    }
    // Names are told apart by their bytes here: "Photo.jpg" and "photo.jpg" are two files.
    if (NewPath == JoinPath(Directory, FileName))
        return {};
    return NewPath;
}

QString NewFolderPath(const QString &Directory, const QString &BaseName)
{
    QString Path = JoinPath(Directory, BaseName);
    // This only looks for a free path. Nothing is created, so the name is not reserved for the
    // caller.
    for (int Number = 2; PathEntryExists(Path); ++Number)
        Path = JoinPath(Directory, BaseName + ' ' + QString::number(Number));
    return Path;
}

QRect ThumbnailRect(int Width, int Height, int Size)
{
    if (Width <= 0 || Height <= 0 || Size <= 0)
        return {};
    if (Width > Height) {
        // The longer side fills the cell and the other is scaled, in 64 bits so that the product
        // cannot overflow an int. 200 x 100 in a cell of 64 gives Extent 32, Margin 16 and rows 16
        // to 47.
        const int Extent = static_cast<int>(std::int64_t(Height) * Size / Width);
        const int Margin = (Size - Extent) / 2;
        // QRect's corners are inclusive, hence the - 1. An odd pixel left over goes to the
        // picture: 300 x 100 in 64 gives Extent 21, Margin 21 and rows 21 to 42, which is 22 rows.
        return QRect(QPoint(0, Margin), QPoint(Size - 1, Size - Margin - 1));
    }
    // Square pictures come this way too, with Extent equal to Size and no margin.
    const int Extent = static_cast<int>(std::int64_t(Width) * Size / Height);
    const int Margin = (Size - Extent) / 2;
    return QRect(QPoint(Margin, 0), QPoint(Size - Margin - 1, Size - 1));
}

int TFileListModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : static_cast<int>(FItems.size());
}

int TFileListModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : 5;
}

QVariant TFileListModel::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid() || Index.row() >= rowCount())
        return {};
    const TFileListItem &Row = Item(Index.row());
    if (Role == Qt::DisplayRole || Role == Qt::EditRole) {
        switch (Index.column()) {
        case 0:
            return Row.Caption;
        case 1:
            return Row.SizeText;
        case 2:
            return Row.TypeName;
        case 3:
            return Row.DateText;
        default:
            return Row.AttrText;
        }
    }
    if (Role == Qt::DecorationRole && Index.column() == 0) {
        if (!Row.Thumbnail.isNull())
            return QPixmap::fromImage(Row.Thumbnail);
        return SystemImageListIcon(Row.ImageIndex);
    }
    if (Role == Qt::TextAlignmentRole && (Index.column() == 1 || Index.column() == 4))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TFileListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole && Section >= 0 && Section < FHeaders.size())
        return FHeaders[Section];
    if (Orientation == Qt::Horizontal && Role == Qt::TextAlignmentRole && (Section == 1 || Section == 4))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags TFileListModel::flags(const QModelIndex &Index) const
{
    Qt::ItemFlags Flags = QAbstractTableModel::flags(Index);
    if (Index.isValid() && Index.column() == 0 && FEditable)
        Flags |= Qt::ItemIsEditable;
    return Flags;
}

bool TFileListModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    if (Role != Qt::EditRole || !Index.isValid() || Index.column() != 0 || !OnEdited)
        return false;
    // The row itself is not changed here; that is left to the callback's side. True says only that
    // the edit was handed over, not that a file was renamed.
    OnEdited(Index.row(), Value.toString());
    return true;
}

void TFileListModel::SetItems(std::vector<TFileListItem> Items)
{
    // A reset makes the views drop their selection and invalidates persistent indexes, which is
    // why Sort uses the layout signals instead.
    beginResetModel();
    FItems = std::move(Items);
    endResetModel();
}

void TFileListModel::Append(TFileListItem Item)
{
    const int Row = rowCount();
    beginInsertRows({}, Row, Row);
    FItems.push_back(std::move(Item));
    endInsertRows();
}

void TFileListModel::Remove(int Row)
{
    if (Row < 0 || Row >= rowCount())
        return;
    beginRemoveRows({}, Row, Row);
    FItems.erase(FItems.begin() + Row);
    endRemoveRows();
}

void TFileListModel::Sort(TSortedBy SortedBy)
{
    // This must come before the indexes are collected: views answer the signal by storing their
    // selection as persistent indexes.
    emit layoutAboutToBeChanged();
    const QModelIndexList Before = persistentIndexList();
    std::vector<int> Order(FItems.size());
    for (std::size_t Index = 0; Index < Order.size(); ++Index)
        Order[Index] = static_cast<int>(Index);
    // Only row numbers are sorted, so FItems stays whole while the comparison reads it. Order ends
    // up listing the old rows in their new sequence.
    std::stable_sort(Order.begin(), Order.end(), [this, SortedBy](int First, int Second) {
        return CompareFileItems(Item(First), Item(Second), SortedBy) < 0;
    });
    std::vector<TFileListItem> Sorted;
    Sorted.reserve(FItems.size());
    std::vector<int> NewRow(FItems.size());
    for (std::size_t Index = 0; Index < Order.size(); ++Index) {
        Sorted.push_back(std::move(FItems[static_cast<std::size_t>(Order[Index])]));
        // NewRow is the inverse of Order, from old row to new. Captions c, a, b sorted by name
        // give Order {1, 2, 0} and NewRow {2, 0, 1}: old row 0 is now row 2.
        NewRow[static_cast<std::size_t>(Order[Index])] = static_cast<int>(Index);
    }
    FItems = std::move(Sorted);
    QModelIndexList After;
    // After must follow Before entry by entry, since the two lists are paired by position.
    for (const QModelIndex &Old : Before)
        After << index(NewRow[static_cast<std::size_t>(Old.row())], Old.column());
    changePersistentIndexList(Before, After);
    emit layoutChanged();
}

void TFileListModel::SetHeaders(const QStringList &Headers)
{
    FHeaders = Headers;
    emit headerDataChanged(Qt::Horizontal, 0, 4);
}
