/*
 * A combo box that shows the current directory within a tree of desktop, drives, volumes and
 * network, and lets the user go to another. Each row stores an icon index, an indent and a key,
 * which is a path or the name of a pseudo folder. BuildBase fills the fixed rows, and ExpandPath
 * adds the folders leading to the current directory below its volume. A user's choice goes through
 * Click to SetDirectory, which updates the rows, emits DirectoryChange and passes the directory on
 * to the linked file list.
 */
#include "filelist/DirectoryComboDlg.h"

#include "filelist/FileListItems.h"
#include "filelist/FileListViewDlg.h"
#include "imagelib/gui/BusyCursor.h"
#include "platform/files/FileNames.h"
#include "platform/shell/FileInfo.h"
#include "platform/shell/ShellFolder.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Draws an entry's icon and name moved right by its indent; the closed combo shows it unindented.
class TDirectoryEntryDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const bool Selected = Option.state & QStyle::State_Selected;
        const QPalette &Palette = Option.palette;
        // The background is filled before the index is tested, so an invalid index still leaves a
        // clean row.
        Painter->fillRect(Option.rect, Selected ? Palette.highlight() : Palette.base());
        if (!Index.isValid())
            return;
        const int Indent = Index.data(TDirectoryComboDlg::IndentRole).toInt();
        const QRect &Rect = Option.rect;
        const QIcon Icon = SystemImageListIcon(Index.data(TDirectoryComboDlg::IconRole).toInt());
        Icon.paint(Painter,
                   QRect(Rect.left() + Indent + 2, (Rect.top() + Rect.bottom() + 1 - 16) / 2, 16, 16),
                   Qt::AlignCenter, Selected ? QIcon::Selected : QIcon::Normal);
        Painter->setPen(Selected ? Palette.highlightedText().color() : Palette.text().color());
        // 22 is the 2 pixels before the icon, its 16 and a gap of 4. sizeHint uses the same 22, so
        // the two must change together.
        const QRect Text(Rect.left() + Indent + 22, Rect.top(), Rect.width() - Indent - 22, Rect.height());
        Painter->drawText(Text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                          Index.data().toString());
    }

    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const int Indent = Index.data(TDirectoryComboDlg::IndentRole).toInt();
        const QFontMetrics Metrics(Option.font);
        // Leaves 4 pixels after the text, and never makes a row lower than the icon.
        return QSize(Indent + 22 + Metrics.horizontalAdvance(Index.data().toString()) + 4,
                     std::max(Metrics.height(), 16));
    }
};

int VolumeIcon(const QString &Root)
{
    return NamespaceIconIndex(Root, 0);
}

} // namespace

TDirectoryComboDlg::TDirectoryComboDlg(QWidget *Parent) : QComboBox(Parent)
{
    setItemDelegate(new TDirectoryEntryDelegate(this));
    setIconSize(QSize(16, 16));
    // Must be set before BuildBase, which ends by expanding and selecting this directory.
    FDirectory = AbsoluteFileName(QStringLiteral("."));
    // activated comes only from the user's choice; selecting an entry from code never fires it.
    connect(this, &QComboBox::activated, this, &TDirectoryComboDlg::Click);
    BuildBase();
}

TDirectoryComboDlg::~TDirectoryComboDlg()
{
    // Unlinks the list if it still refers to this combo, so that it does not go on using one that
    // is gone. A list that has moved to another combo is left alone.
    if (FFileListView && FFileListView->DirCombo() == this)
        FFileListView->SetDirCombo(nullptr);
}

TFileListViewDlg *TDirectoryComboDlg::FileListView() const
{
    return FFileListView;
}

// Keeps the link the same on both sides: the old list lets go of this combo and the new one takes
// it.
void TDirectoryComboDlg::SetFileListView(TFileListViewDlg *List)
{
    if (FFileListView == List)
        return;
    TFileListViewDlg *Old = FFileListView;
    // Stored before either list is called. If a list calls back with the same value, the test at
    // the top ends the exchange.
    FFileListView = List;
    if (Old && Old->DirCombo() == this)
        Old->SetDirCombo(nullptr);
    if (List && List->DirCombo() != this)
        List->SetDirCombo(this);
}

void TDirectoryComboDlg::AddEntry(int At, int IconIndex, int Indent, const QString &Key, const QString &Name)
{
    insertItem(At, SystemImageListIcon(IconIndex), Name);
    setItemData(At, IconIndex, IconRole);
    setItemData(At, Indent, IndentRole);
    setItemData(At, Key, KeyRole);
}

void TDirectoryComboDlg::BuildBase()
{
    TBusyCursor Busy;
    const QSignalBlocker Blocker(this);
    clear();
    // The rows are gone, so the old anchor must not lead ExpandPath to remove new ones.
    FAnchor = -1;
    const auto AddSpecial = [this](int Folder, int Indent, const QString &Key) {
        QString Name = Key;
        int Icon = 0;
        if (!GetSpecialFolderInfo(Folder, Name, Icon)) {
            // The failed call took both variables by reference and may have changed them, so the
            // defaults are set again.
            Name = Key;
            Icon = 0;
        }
        AddEntry(count(), Icon, Indent, Key, Name);
    };
    AddSpecial(CSIDL::DESKTOP, 0, QStringLiteral("DeskTop"));
    AddSpecial(CSIDL::DRIVES, 10, QStringLiteral("Drives"));
    for (const ShellVolume &Volume : ShellVolumes()) {
        const QString Name =
            Volume.DisplayName.isEmpty() ? FileNameForDisplay(Volume.RootPath) : Volume.DisplayName;
        AddEntry(count(), VolumeIcon(Volume.RootPath), 20, Volume.RootPath, Name);
    }
    AddSpecial(CSIDL::NETWORK, 10, QStringLiteral("NetWork"));
    AddSpecial(CSIDL::BITBUCKET, 10, QStringLiteral("Recycled"));
    ExpandPath();
}

void TDirectoryComboDlg::ExpandPath()
{
    const QSignalBlocker Blocker(this);
    if (FAnchor >= 0) {
        // Removes the previous chain of folders. Those start at indent 30, while volumes have 20
        // and the special folders at most 10, so the loop stops at the next fixed row.
        while (FAnchor + 1 < count() && Indent(FAnchor + 1) > 20)
            removeItem(FAnchor + 1);
    }
    QString AnchorKey;
    if (IsPseudoFolder(FDirectory))
        AnchorKey = FDirectory;
    else
        AnchorKey = VolumeOf(FDirectory);
    FAnchor = AnchorKey.isEmpty() ? -1 : FindEntry(AnchorKey);
    if (FAnchor >= 0 && !IsPseudoFolder(FDirectory)) {
        QStringList Chain;
        // Walks up from the directory to the volume's root, putting each parent in front. With
        // root "/", "/usr/share" gives "/usr" and "/usr/share", shown at indents 30 and 40. The
        // root is left out because it already has its row, and a directory equal to it adds
        // nothing.
        for (QString Path = FDirectory; Path.size() > AnchorKey.size();) {
            Chain.prepend(Path);
            const qsizetype Slash = Path.lastIndexOf('/');
            Path = Slash <= 0 ? QStringLiteral("/") : Path.left(Slash);
        }
        for (int Index = 0; Index < Chain.size(); ++Index) {
            const bool Current = Index == Chain.size() - 1;
            const TShellFileInfo Info = ShellFileInfo(Chain[Index], true);
            AddEntry(FAnchor + Index + 1, SystemImageListFileIndex(Chain[Index], true, Current),
                     30 + 10 * Index, Chain[Index], Info.DisplayName);
        }
    }
    SelectCurrent();
}

void TDirectoryComboDlg::SelectCurrent()
{
    const QSignalBlocker Blocker(this);
    // A directory without a row gives -1, which leaves the combo with no selection.
    setCurrentIndex(FindEntry(FDirectory));
}

// Compares with SameDirectory rather than as plain strings; the first matching row wins, and -1
// means there is none.
int TDirectoryComboDlg::FindEntry(const QString &Key) const
{
    for (int Index = 0; Index < count(); ++Index) {
        if (SameDirectory(itemData(Index, KeyRole).toString(), Key))
            return Index;
    }
    return -1;
}

// Packs a row into one string: icon 3, indent 20, key "/mnt" and name "Data" give
// "0003020/mnt;Data".
QString TDirectoryComboDlg::Entry(int Index) const
{
    return QString::asprintf("%.4d%.3d", itemData(Index, IconRole).toInt(), Indent(Index)) +
           itemData(Index, KeyRole).toString() + ';' + itemText(Index);
}

int TDirectoryComboDlg::Indent(int Index) const
{
    return itemData(Index, IndentRole).toInt();
}

void TDirectoryComboDlg::Click(int Index)
{
    if (Index >= 0)
        SetDirectory(itemData(Index, KeyRole).toString());
}

// Accepts a pseudo folder or an existing path. Anything else leaves FDirectory as it was and emits
// nothing.
void TDirectoryComboDlg::SetDirectory(const QString &Path)
{
    if (!SameDirectory(Path, FDirectory)) {
        const QString Old = FDirectory;
        const QString Target = Path == QLatin1String("\\\\") ? QStringLiteral("NETWORK") : Path;
        bool Changed = false;
        if (IsPseudoFolder(Target)) {
            FDirectory = Target;
            // A pseudo folder rebuilds all rows, volumes included, while a real path replaces just
            // the chain of folders.
            BuildBase();
            Changed = true;
        } else if (PathExists(Target)) {
            FDirectory = Target == QLatin1String("/") ? Target : AbsoluteFileName(Target);
            ExpandPath();
            Changed = true;
        }
        if (Changed) {
            // Either side's handler may let the window, and this combo with it, go.
            const QPointer<TDirectoryComboDlg> Self(this);
            // The last argument is false for the desktop, in any case of letters, and true for all
            // other directories.
            emit DirectoryChange(Old, FDirectory,
                                 FDirectory.compare(QLatin1String("DESKTOP"), Qt::CaseInsensitive) != 0);
            // The list is told only if it shows another directory, which keeps the two from
            // passing the same change back and forth.
            if (Self && FFileListView && !SameDirectory(FFileListView->Directory(), FDirectory))
                FFileListView->SetDirectory(FDirectory);
            // Once the combo is destroyed no member may be touched, so SelectCurrent below must be
            // skipped.
            if (!Self)
                return;
        }
    }
    // Also runs when nothing changed: after a click on a folder that no longer exists, it moves
    // the selection back to the current directory.
    SelectCurrent();
}
