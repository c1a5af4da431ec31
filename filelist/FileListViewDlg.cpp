/*
 * Shows one folder as rows of a single model that an icon or list view and a report view share,
 * and runs navigation, renaming, deleting, copying and drops on it. The shared state is
 * FDirectory, which holds a real path or a pseudo key such as "Drives": SetDirectory checks and
 * stores it, Refresh rebuilds the rows from it, and the DirectoryChange signal and the linked
 * combo follow. A row's Kind, which goes with the AttrText its fill method wrote, decides what
 * activation, selection and a drop do with it. Signals and message boxes can let the host delete
 * the list, so code that goes on after one holds a QPointer to it. Renames and drops are queued so
 * that they run after the editor or the drag has finished.
 */
#include "filelist/FileListViewDlg.h"

#include "filelist/DirectoryComboDlg.h"
#include "filelist/FileListPopupMenu.h"
#include "filelist/FileNameEditDlg.h"
#include "imagelib/core/Prompter.h"
#include "imagelib/gui/BusyCursor.h"
#include "imagelib/gui/Prompter.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileOperations.h"
#include "platform/shell/FileInfo.h"
#include "platform/shell/FileOperation.h"
#include "platform/shell/ShellFolder.h"
#include "platform/shell/Wildcard.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QStackedLayout>
#include <QStorageInfo>
#include <QTreeView>

#include <cstring>
#include <exception>

namespace {

// An invalid time gives an empty text, so a row whose date is unknown shows a blank cell.
QString LocalDateText(const QDateTime &Time)
{
    return Time.isValid() ? QLocale::system().toString(Time.toLocalTime(), QLocale::ShortFormat) : QString();
}

// The letters come in a fixed order with the directory's first, and a blank closes the text, so it
// is never empty: a read-only folder gives "dr ", a file with no bits set gives " ".
QString AttributeText(int Attributes)
{
    QString Text;
    if (Attributes & faDirectory)
        Text += 'd';
    if (Attributes & faReadOnly)
        Text += 'r';
    if (Attributes & faHidden)
        Text += 'h';
    if (Attributes & faSysFile)
        Text += 's';
    if (Attributes & faArchive)
        Text += 'a';
    return Text + ' ';
}

// The default source of volume facts. Removable is not filled in here; FillDrives adds it from the
// shell's volume entry. Valid needs the volume to be ready as well as known, and callers test it
// before they use the size.
TVolumeFacts StorageFacts(const QString &MountPoint)
{
    const QStorageInfo Storage(MountPoint);
    TVolumeFacts Facts;
    Facts.Valid = Storage.isValid() && Storage.isReady();
    Facts.BytesTotal = Storage.bytesTotal();
    Facts.FileSystemType = QString::fromLatin1(Storage.fileSystemType());
    return Facts;
}

// Gives the number that FillDrives passes to String for the type column. The order of the tests
// decides: a removable disc with "udf" gives 23, not 26, and a fixed "ext4" volume falls through
// to 24. File system names are compared exactly, case included.
int DriveTypeOffset(const TVolumeFacts &Facts)
{
    static const QStringList Network = {"nfs",        "nfs4",  "cifs", "smb3", "smbfs",
                                        "fuse.sshfs", "sshfs", "9p",   "afs"};
    static const QStringList Optical = {"iso9660", "udf"};
    static const QStringList Memory = {"tmpfs", "ramfs"};
    if (Facts.Removable)
        return 23;
    if (Facts.FileSystemType.isEmpty())
        return 21;
    if (Network.contains(Facts.FileSystemType))
        return 25;
    if (Optical.contains(Facts.FileSystemType))
        return 26;
    if (Memory.contains(Facts.FileSystemType))
        return 27;
    return 24;
}

} // namespace

TFileListViewDlg::TFileListViewDlg(QWidget *Parent)
    : QWidget(Parent), FModel(new TFileListModel(this)), FStack(new QStackedLayout(this)),
      FListView(new QListView(this)), FReportView(new QTreeView(this)),
      FPopupMenu(new TFileListPopupMenu(this))
{
    // Both hooks are plain function members that can be replaced, even by an empty one, so their
    // callers test them before the call.
    VolumeFacts = StorageFacts;
    StartProgram = [](const QString &Program, const QStringList &Arguments) {
        return QProcess::startDetached(Program, Arguments);
    };
    // The starting folder is the process's current one, made absolute because GoUp and JoinPath
    // work on the text of the path. No rows are read here.
    FDirectory = AbsoluteFileName(QStringLiteral("."));
    FStack->setContentsMargins(0, 0, 0, 0);
    FStack->addWidget(FListView);
    FStack->addWidget(FReportView);
    FReportView->setRootIsDecorated(false);
    FReportView->setItemsExpandable(false);
    FReportView->setUniformRowHeights(true);
    // Both models are set before the selection is shared: setModel gives a view a new selection
    // model of its own, which would undo the sharing.
    FReportView->setModel(FModel);
    FListView->setModel(FModel);
    // One selection for both views, so switching the view keeps the selected row.
    FReportView->setSelectionModel(FListView->selectionModel());
    QHeaderView *Header = FReportView->header();
    Header->setSectionsClickable(true);
    Header->setStretchLastSection(false);
    for (QAbstractItemView *View :
         {static_cast<QAbstractItemView *>(FListView), static_cast<QAbstractItemView *>(FReportView)}) {
        View->setSelectionMode(QAbstractItemView::SingleSelection);
        // Whole rows in every view: the list views would otherwise select the name's cell only, which
        // is no selected row to the code that asks for one.
        View->setSelectionBehavior(QAbstractItemView::SelectRows);
        View->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
        View->setContextMenuPolicy(Qt::CustomContextMenu);
        // Key presses arrive at the view itself, mouse and drop events at its viewport, so
        // eventFilter has to watch both.
        View->installEventFilter(this);
        View->viewport()->installEventFilter(this);
        connect(View, &QWidget::customContextMenuRequested, this, [this, View](const QPoint &Position) {
            // A right click on no row is about the folder: the row chosen before is no longer the
            // one the menu acts on.
            if (!View->indexAt(Position).isValid())
                View->selectionModel()->clearSelection();
            ShowContextMenu(View->viewport()->mapToGlobal(Position));
        });
    }
    connect(Header, &QHeaderView::sectionClicked, this, &TFileListViewDlg::ColumnClick);
    // This one connection serves both views, as they share the selection model. It has to follow
    // the setModel calls, which replace that model.
    connect(FListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFileListViewDlg::SelectionChanged);
    // The callback holds a bare this, so the destructor has to clear it.
    FModel->OnEdited = [this](int Row, const QString &Caption) { Edited(Row, Caption); };
    UpdateLanguage();
    ApplyViewStyle();
}

TFileListViewDlg::~TFileListViewDlg()
{
    // The views outlive this part of the object while QWidget deletes its children: nothing of theirs
    // may reach it then.
    FModel->OnEdited = nullptr;
    // The selection model is shared, so one disconnect covers the report view too.
    FListView->selectionModel()->disconnect(this);
    for (QAbstractItemView *View :
         {static_cast<QAbstractItemView *>(FListView), static_cast<QAbstractItemView *>(FReportView)}) {
        View->removeEventFilter(this);
        View->viewport()->removeEventFilter(this);
        View->disconnect(this);
    }
    if (FDirCombo)
        FDirCombo->SetFileListView(nullptr);
    if (FFileEdit)
        FFileEdit->SetFileListView(nullptr);
}

void TFileListViewDlg::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    if (FShown)
        return;
    // The first show stands for the window's creation: the list is filled, the host hears of the
    // folder and the combo follows it. The handler runs once the show is over, since it may let the
    // window go, which Qt's show in progress would not survive.
    FShown = true;
    Refresh();
    // With this as the context object, Qt drops the queued call if the list is deleted before it
    // runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const QPointer<TFileListViewDlg> Self(this);
            // The last argument of DirectoryChange tells whether there is a folder above this one;
            // the desktop is the top. Case is ignored because the key is written "DeskTop"
            // elsewhere.
            const bool CanPrev = FDirectory.compare(QLatin1String("DESKTOP"), Qt::CaseInsensitive) != 0;
            // The old folder is empty here, which sets this first report apart from a later change
            // of folder.
            emit DirectoryChange(QString(), FDirectory, CanPrev);
            if (Self)
                SyncCombo();
        },
        Qt::QueuedConnection);
}

TDirectoryComboDlg *TFileListViewDlg::DirCombo() const
{
    return FDirCombo;
}

TFileNameEditDlg *TFileListViewDlg::FileEdit() const
{
    return FFileEdit;
}

// Links the two sides to each other. The own pointer is set before the combo is told, so a call
// back from the combo with the same pointer ends at the first test instead of going round for
// ever. Null unlinks.
void TFileListViewDlg::SetDirCombo(TDirectoryComboDlg *Combo)
{
    if (FDirCombo == Combo)
        return;
    FDirCombo = Combo;
    if (Combo && Combo->FileListView() != this)
        Combo->SetFileListView(this);
    SyncCombo();
}

// The same two-way link as SetDirCombo, with the pointer set first for the same reason. There is
// no folder to pass on, so nothing is synchronised.
void TFileListViewDlg::SetFileEdit(TFileNameEditDlg *Edit)
{
    if (FFileEdit == Edit)
        return;
    FFileEdit = Edit;
    if (Edit && Edit->FileListView() != this)
        Edit->SetFileListView(this);
}

// Type is a set of flv bits naming the read-only, hidden and system files to be let in; MakeItem
// tests them while a real folder is filled, hence the new read.
void TFileListViewDlg::SetFileViewType(int Type)
{
    if (FFileViewType == Type)
        return;
    FFileViewType = Type;
    Refresh();
}

void TFileListViewDlg::SetLanguage(TFileViewLanguage Language)
{
    FLanguage = Language;
    UpdateLanguage();
}

// Replaces the headers and the menu, but rows already filled keep their texts, such as a drive's
// type name, until the next Refresh. The column widths go back to these values at each change of
// language.
void TFileListViewDlg::UpdateLanguage()
{
    FLanguageBase = FileViewLanguageBase(FLanguage);
    FModel->SetHeaders({String(11), String(12), String(13), String(14), String(15)});
    FPopupMenu->BuildItems(FLanguageBase);
    FReportView->setColumnWidth(0, 135);
    FReportView->setColumnWidth(1, 60);
    FReportView->setColumnWidth(2, 125);
    FReportView->setColumnWidth(3, 120);
    FReportView->setColumnWidth(4, 50);
}

// The mask is a list parted by semicolons that AddFiles applies while reading, so a new one means
// a new read; hiding rows would not bring back files left out before.
void TFileListViewDlg::SetMask(const QString &Mask)
{
    if (FMask == Mask)
        return;
    FMask = Mask;
    Refresh();
}

// Sorts even when the order is the same as before, because rows appended since the last sort may
// be out of place.
void TFileListViewDlg::SetSortedBy(TSortedBy SortedBy)
{
    FSortedBy = SortedBy;
    Resort();
}

void TFileListViewDlg::Resort()
{
    TBusyCursor Busy;
    FModel->Sort(FSortedBy);
}

void TFileListViewDlg::SetViewIconStyle(TViewIconStyle Style)
{
    if (FViewIconStyle == Style)
        return;
    // Taken before FViewIconStyle is overwritten; the comparison below needs the style that is
    // being left.
    const bool FromImages = FViewIconStyle == TViewIconStyle::visBrowseImage;
    const bool ToImages = Style == TViewIconStyle::visBrowseImage;
    FViewIconStyle = Style;
    switch (Style) {
    // Plain icons and thumbnails share one view style. What tells them apart is FViewIconStyle,
    // which sets the icon size and whether MakeItem draws thumbnails.
    case TViewIconStyle::visIcon:
    case TViewIconStyle::visBrowseImage:
        FViewStyle = TViewStyle::vsIcon;
        break;
    case TViewIconStyle::visSmallIcon:
        FViewStyle = TViewStyle::vsSmallIcon;
        break;
    case TViewIconStyle::visList:
        FViewStyle = TViewStyle::vsList;
        break;
    case TViewIconStyle::visReport:
        FViewStyle = TViewStyle::vsReport;
        break;
    }
    ApplyViewStyle();
    // Thumbnails are made while rows are filled, so going to or from them needs the folder read
    // again. Between the other styles the rows serve as they are.
    if (FromImages != ToImages)
        Refresh();
    Resort();
    emit ViewChange(FViewStyle);
}

void TFileListViewDlg::AcceptDrops()
{
    // A QListView's change of view mode or movement switches its viewport's drops off; the drop
    // would then go to the view, which refuses the files.
    for (QAbstractItemView *View :
         {static_cast<QAbstractItemView *>(FListView), static_cast<QAbstractItemView *>(FReportView)}) {
        View->setDragDropMode(QAbstractItemView::DropOnly);
        View->setAcceptDrops(true);
        // Drag events are delivered to a widget that accepts drops, and eventFilter looks for them
        // on the viewport, so the flag is needed there and not just on the view.
        View->viewport()->setAcceptDrops(true);
    }
}

// Brings the front widget and the list view's layout in line with FViewStyle and FViewIconStyle.
// It leaves the rows alone, so callers that change what a thumbnail looks like refresh as well.
void TFileListViewDlg::ApplyViewStyle()
{
    if (FViewStyle == TViewStyle::vsReport) {
        FStack->setCurrentWidget(FReportView);
        AcceptDrops();
        return;
    }
    FStack->setCurrentWidget(FListView);
    const bool Images = FViewIconStyle == TViewIconStyle::visBrowseImage;
    switch (FViewStyle) {
    case TViewStyle::vsIcon:
        // The mode goes first, since it brings its own defaults for flow, wrapping and movement;
        // the calls after it then have the last word.
        FListView->setViewMode(QListView::IconMode);
        // The icons fill rows from the left, as icon views do; the list's own flow is columns.
        FListView->setFlow(QListView::LeftToRight);
        FListView->setWrapping(true);
        // Thumbnails are drawn as cells of exactly FThumbnailSize, so with this icon size they
        // show unscaled.
        FListView->setIconSize(Images ? QSize(FThumbnailSize, FThumbnailSize) : QSize(32, 32));
        break;
    case TViewStyle::vsSmallIcon:
        FListView->setViewMode(QListView::ListMode);
        FListView->setFlow(QListView::LeftToRight);
        FListView->setWrapping(true);
        FListView->setIconSize(QSize(16, 16));
        break;
    default:
        FListView->setViewMode(QListView::ListMode);
        FListView->setFlow(QListView::TopToBottom);
        FListView->setWrapping(true);
        FListView->setIconSize(QSize(16, 16));
        break;
    }
    // Static keeps the user from dragging icons about, and Adjust lays them out anew when the
    // window is resized. AcceptDrops has to come after both the mode and the movement.
    FListView->setMovement(QListView::Static);
    FListView->setResizeMode(QListView::Adjust);
    AcceptDrops();
}

// Switching reading back on does not fill the list by itself; the caller follows with Refresh.
// While it is off, the rows stay as they were.
void TFileListViewDlg::SetReadEnabled(bool Enabled)
{
    FReadEnabled = Enabled;
}

// A size of zero or less is refused, as MakeThumbnail could not paint on an image without pixels.
// The icon size and the pictures both depend on the value, so the layout is applied first and the
// rows are then made again.
void TFileListViewDlg::SetThumbnailSize(int Size)
{
    if (FThumbnailSize == Size || Size <= 0)
        return;
    FThumbnailSize = Size;
    ApplyViewStyle();
    Refresh();
}

// The mask is worked into the thumbnails by MakeThumbnail, so the rows have to be made again.
void TFileListViewDlg::SetMaskBrowseImage(bool Masked)
{
    if (FMaskBrowseImage == Masked)
        return;
    FMaskBrowseImage = Masked;
    Refresh();
}

bool TFileListViewDlg::InPseudoFolder() const
{
    return IsPseudoFolder(FDirectory);
}

// The view in front, for what depends on geometry, focus or an editor. The selection needs no such
// choice, being shared.
QAbstractItemView *TFileListViewDlg::CurrentView() const
{
    if (FViewStyle == TViewStyle::vsReport)
        return FReportView;
    return FListView;
}

int TFileListViewDlg::SelectedRow() const
{
    // Any selected cell stands for its row, whichever view made the selection.
    const QModelIndexList Cells = FListView->selectionModel()->selectedIndexes();
    return Cells.isEmpty() ? -1 : Cells.first().row();
}

// A row out of range clears the selection, so the -1 of a failed FindRow can be passed straight
// in. Otherwise the row becomes current as well as selected, and the arrow keys go on from it.
void TFileListViewDlg::SelectRow(int Row)
{
    QItemSelectionModel *Selection = FListView->selectionModel();
    if (Row < 0 || Row >= FModel->rowCount()) {
        Selection->clearSelection();
        return;
    }
    Selection->setCurrentIndex(FModel->index(Row, 0),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Compares the stored name, not the caption, and minds case: "Readme" does not find "README". In
// pseudo folders the stored name may be a full path or a key.
int TFileListViewDlg::FindRow(const QString &Name) const
{
    const std::vector<TFileListItem> &Items = FModel->Items();
    for (std::size_t Row = 0; Row < Items.size(); ++Row) {
        if (Items[Row].FileName == Name)
            return static_cast<int>(Row);
    }
    return -1;
}

// -- changing folder ---------------------------------------------------------------------------

void TFileListViewDlg::SetDirectory(const QString &Path)
{
    // A path that is neither a pseudo key nor existing leaves the folder, the rows and the combo
    // untouched, and no signal is sent.
    if (SameDirectory(Path, FDirectory))
        return;
    const QString Old = FDirectory;
    // Two backslashes are accepted as another spelling of the network folder.
    QString Target = Path == QLatin1String("\\\\") ? QStringLiteral("NETWORK") : Path;
    if (IsPseudoFolder(Target)) {
        FDirectory = Target;
    } else if (PathExists(Target)) {
        FDirectory = Target == QLatin1String("/") ? Target : AbsoluteFileName(Target);
    } else {
        return;
    }
    // Compared once more because a relative path such as "." may prove to be the folder already
    // shown once it is made absolute.
    if (SameDirectory(Old, FDirectory))
        return;
    // The rows are filled before the signal, so a handler finds the new folder's content. With
    // reading disabled the folder still changes and is still announced.
    Refresh();
    const QPointer<TFileListViewDlg> Self(this);
    emit DirectoryChange(Old, FDirectory,
                         FDirectory.compare(QLatin1String("DESKTOP"), Qt::CaseInsensitive) != 0);
    if (Self)
        SyncCombo();
}

// The comparison keeps list and combo from setting each other in turn: once both name the same
// folder, neither call goes further.
void TFileListViewDlg::SyncCombo()
{
    if (FDirCombo && !SameDirectory(FDirCombo->Directory(), FDirectory))
        FDirCombo->SetDirectory(FDirectory);
}

QString TFileListViewDlg::CurrentDrive() const
{
    return InPseudoFolder() ? QString() : VolumeOf(FDirectory);
}

// Choosing the drive one is already on goes back to its root: from /media/usb/pics, the mount
// point /media/usb is still a change. Just standing at the root itself ends early.
void TFileListViewDlg::SetDrive(const QString &MountPoint)
{
    if (MountPoint == CurrentDrive() && FDirectory == MountPoint)
        return;
    // Only a volume that answers is switched to.
    if (!VolumeFacts || !VolumeFacts(MountPoint).Valid)
        return;
    SetDirectory(MountPoint);
}

// Climbs one level and tells whether there is a further one. From a volume's root the way leads to
// "Drives", from there to "DeskTop", where the result is false.
bool TFileListViewDlg::GoUp()
{
    if (FDirectory.compare(QLatin1String("DESKTOP"), Qt::CaseInsensitive) == 0)
        return false;
    // The change's handler may let the list go.
    const QPointer<TFileListViewDlg> Self(this);
    if (InPseudoFolder()) {
        SetDirectory(QStringLiteral("DeskTop"));
    } else {
        // A volume's root stands where a drive's root stood: its parent is the list of volumes.
        bool Root = FDirectory == QLatin1String("/");
        // A mounted volume counts as a root though its path has a parent: from /media/usb the next
        // step is the list of volumes, not /media.
        for (const ShellVolume &Volume : ShellVolumes())
            Root = Root || Volume.RootPath == FDirectory;
        if (Root) {
            SetDirectory(QStringLiteral("Drives"));
        } else {
            const qsizetype Slash = FDirectory.lastIndexOf('/');
            // /home/u/pics has its last slash at 7, and the first 7 characters give /home/u. For
            // /home the slash is at 0, which would leave an empty path, so "/" is set instead.
            SetDirectory(Slash <= 0 ? QStringLiteral("/") : FDirectory.left(Slash));
        }
    }
    // Self is tested first, as FDirectory may no longer exist. A list that is gone answers false,
    // like one that has reached the top.
    return Self && FDirectory.compare(QLatin1String("DESKTOP"), Qt::CaseInsensitive) != 0;
}

// -- filling -------------------------------------------------------------------------------------

void TFileListViewDlg::Refresh()
{
    if (!FReadEnabled)
        return;
    if (!InPseudoFolder()) {
        // In a real folder the captions stand for file names and may be edited; pseudo entries are
        // keys, volumes or links, so editing is switched off for them further down.
        FModel->SetEditable(true);
        FillFolder();
        return;
    }
    FModel->SetEditable(false);
    // Pseudo folders show no thumbnails. The style is changed before the fill because MakeItem
    // reads it, and it stays at plain icons after the list returns to a real folder.
    if (FViewIconStyle == TViewIconStyle::visBrowseImage) {
        FViewIconStyle = TViewIconStyle::visIcon;
        FViewStyle = TViewStyle::vsIcon;
        ApplyViewStyle();
    }
    TBusyCursor Busy;
    if (FDirectory.compare(QLatin1String("DESKTOP"), Qt::CaseInsensitive) == 0)
        FillDesktop();
    else if (FDirectory.compare(QLatin1String("DRIVES"), Qt::CaseInsensitive) == 0)
        FillDrives();
    else if (FDirectory.compare(QLatin1String("NETWORK"), Qt::CaseInsensitive) == 0)
        FillNetwork();
    else
        FillRecycled();
    FModel->Sort(FSortedBy);
}

void TFileListViewDlg::FillFolder()
{
    TBusyCursor Busy;
    std::vector<TFileListItem> Items;
    // The result is not needed: a folder that cannot be read leaves Items empty, and the list is
    // then shown empty rather than with the rows of the folder before.
    AddFiles(FDirectory, FMask, FFileViewType, Items);
    FModel->SetItems(std::move(Items));
    FModel->Sort(FSortedBy);
}

// Appends to Items without clearing it and tells whether something was added. False therefore
// stands for an unreadable folder as well as for one with nothing to show.
bool TFileListViewDlg::AddFiles(const QString &Folder, const QString &Mask, int Attributes,
                                std::vector<TFileListItem> &Items)
{
    QStringList Names;
    if (!ReadFolderNames(Folder, &Names))
        return false;
    // "*.bmp; *.gif" gives two parts, and the blank before the second is trimmed at the match. An
    // empty mask gives no parts, and then no file matches while folders still appear.
    const QStringList Masks = Mask.split(';', Qt::SkipEmptyParts);
    bool Any = false;
    for (const QString &Name : Names) {
        TFileListItem Item;
        // MakeItem runs before the masks are tried, because the Kind tested next is known only
        // once the row is filled.
        if (!MakeItem(Folder, Name, Attributes, Item))
            continue;
        // Folders are always listed; files when one of the masks takes them.
        if (Item.Kind() != 'd') {
            bool Matches = false;
            for (const QString &One : Masks)
                Matches = Matches || MatchFileSearch(Name, One.trimmed());
            if (!Matches)
                continue;
        }
        Any = true;
        Items.push_back(std::move(Item));
    }
    return Any;
}

// Fills a row from the file on disk, for a folder's listing as well as for a single new or renamed
// file. On false nothing has been written to Item and the caller leaves the file out.
bool TFileListViewDlg::MakeItem(const QString &Folder, const QString &Name, int Attributes,
                                TFileListItem &Item)
{
    const QString Path = JoinPath(Folder, Name);
    const int Bits = FileGetAttr(Path);
    // A link whose target is missing has no attributes to read but still exists, so it is kept
    // with no bits set. A file that vanished after the names were read is dropped.
    if (Bits < 0 && !IsSymbolicLink(Path))
        return false;
    const int Found = Bits < 0 ? 0 : Bits;
    // Leaves a file out if it carries one of the three bits that Attributes does not allow. With
    // just flvReadOnly allowed, a hidden file keeps its flvHidden bit here and is refused; callers
    // that pass all three bits let everything through.
    if ((Found & (flvReadOnly | flvHidden | flvSystem) & ~Attributes) != 0)
        return false;
    const bool Folder_ = (Found & faDirectory) != 0;
    const TFileStatus Status = FileStatus(Path);
    const TShellFileInfo Info = ShellFileInfo(Path, Folder_);
    Item.Caption = Info.DisplayName.isEmpty() ? FileNameForDisplay(Name) : Info.DisplayName;
    Item.ImageIndex = Info.IconIndex;
    Item.TypeName = Info.TypeName;
    Item.Size = Folder_ ? 0 : Status.Size;
    Item.SizeText = FileSizeText(Item.Size);
    Item.Modified = Status.Modified;
    Item.DateText = LocalDateText(Status.Modified);
    Item.AttrText = AttributeText(Found);
    Item.FileName = Name;
    if (IsSymbolicLink(Path)) {
        const QString Target = CanonicalFileName(Path);
        // A link that leads somewhere trades its attribute letters for "L" and keeps its target.
        // One that leads nowhere keeps the ordinary letters, so it is handled by those instead of
        // as a link.
        if (!Target.isEmpty()) {
            Item.AttrText = QStringLiteral("L");
            Item.LinkTarget = Target;
        }
    }
    if (FViewIconStyle == TViewIconStyle::visBrowseImage && !Folder_)
        Item.Thumbnail = MakeThumbnail(Path);
    return true;
}

// Draws a square cell of FThumbnailSize on white: the picture fitted into it or, failing that, the
// file's icon. The picture stays in the member FMap after drawing, because the masking step reads
// its pixels again.
QImage TFileListViewDlg::MakeThumbnail(const QString &Path)
{
    const int Size = FThumbnailSize;
    QImage Cell(Size, Size, QImage::Format_RGB32);
    Cell.fill(Qt::white);
    QPainter Painter(&Cell);
    const std::string Native = FileNameToBytes(Path).toStdString();
    bool Drawn = false;
    if (TAnymap::CanLoad(Native)) {
        // Emptied first, so that a failed load cannot leave the picture of the file before in
        // place.
        FMap = TAnymap();
        try {
            FMap.LoadFromFile(Native);
        } catch (const std::exception &) {
            // An unreadable picture shows its icon, as any other file does.
            FMap = TAnymap();
        }
        // An empty picture would stretch nothing over the cell: the icon stands for it instead.
        if (!FMap.Empty()) {
            Painter.drawImage(ThumbnailRect(FMap.Width(), FMap.Height(), Size), FMap.Image());
            Drawn = true;
        }
    }
    if (!Drawn) {
        const QPixmap Icon = SystemImageListIcon(ShellFileInfo(Path, false).IconIndex).pixmap(32, 32);
        // The 32 by 32 icon is stretched over the whole cell.
        Painter.drawPixmap(QRect(0, 0, Size, Size), Icon);
    }
    // The painter has to let go of Cell before the image is converted or returned.
    Painter.end();
    // Needs a picture that was really drawn: with an empty FMap there would be no pixel to take
    // the colour from.
    if (FMaskBrowseImage && Drawn) {
        // The picture's bottom-left pixel is the colour seen through.
        const QImage &Image = FMap.Image();
        const QRgb Key = Image.pixel(0, Image.height() - 1);
        // The cell's RGB32 format has no usable alpha, so transparency needs a copy in ARGB32.
        // Both formats hold 32 bits a pixel, which makes the QRgb access to a line valid.
        QImage Masked = Cell.convertToFormat(QImage::Format_ARGB32);
        for (int Y = 0; Y < Masked.height(); ++Y) {
            QRgb *Line = reinterpret_cast<QRgb *>(Masked.scanLine(Y));
            for (int X = 0; X < Masked.width(); ++X) {
                // The alpha byte is masked off, so 0xFFFF00FF and 0x00FF00FF count as the same
                // colour. The match is exact: pixels blended by scaling stay. With a white key,
                // the white margin round the picture turns transparent too.
                if ((Line[X] & 0xFFFFFF) == (Key & 0xFFFFFF))
                    Line[X] = 0;
            }
        }
        return Masked;
    }
    return Cell;
}

void TFileListViewDlg::FillDesktop()
{
    std::vector<TFileListItem> Items;
    // Each key becomes the row's FileName, and ActivateSelected hands it to SetDirectory, so the
    // keys have to be names that IsPseudoFolder knows.
    const struct
    {
        int Folder;
        const char *Key;
    } Pseudo[] = {{CSIDL::DRIVES, "Drives"}, {CSIDL::NETWORK, "NetWork"}, {CSIDL::BITBUCKET, "Recycled"}};
    for (const auto &Entry : Pseudo) {
        TFileListItem Item;
        if (!GetSpecialFolderInfo(Entry.Folder, Item.Caption, Item.ImageIndex)) {
            // The network has no folder here; it keeps its entry, as the desktop always showed it.
            Item.Caption = Entry.Folder == CSIDL::NETWORK ? String(31) : QString::fromLatin1(Entry.Key);
            Item.ImageIndex = SystemImageListFileIndex(QString(), true, false);
        }
        Item.AttrText = QStringLiteral("X");
        Item.FileName = QString::fromLatin1(Entry.Key);
        Items.push_back(std::move(Item));
    }
    // The desktop folder's own files, as links: a symbolic link to what it points at, any other
    // file to itself. Folders are not listed, and a link that leads nowhere is left out.
    const ShellEnvironment &Environment = GetShellEnvironment();
    QStringList Names;
    // A desktop set to the home folder itself is passed over, which keeps the whole home folder
    // from being listed here.
    if (!Environment.Desktop.isEmpty() && Environment.Desktop != Environment.Home &&
        ReadFolderNames(Environment.Desktop, &Names)) {
        for (const QString &Name : Names) {
            const QString Path = JoinPath(Environment.Desktop, Name);
            const QString Target = IsSymbolicLink(Path) ? CanonicalFileName(Path) : Path;
            if (Target.isEmpty() || IsDirectoryPath(Path))
                continue;
            TFileListItem Item;
            if (!MakeItem(Environment.Desktop, Name, flvReadOnly | flvHidden | flvSystem, Item))
                continue;
            // Written after MakeItem, which sets its own text and the bare name. The full path is
            // needed because FDirectory holds a key here and could not be joined with a name.
            Item.AttrText = QStringLiteral("L");
            Item.FileName = Path;
            Item.LinkTarget = Target;
            Items.push_back(std::move(Item));
        }
    }
    FModel->SetItems(std::move(Items));
}

void TFileListViewDlg::FillDrives()
{
    std::vector<TFileListItem> Items;
    const int DriveIcon = SystemImageListFileIndex(QString(), true, false);
    for (const ShellVolume &Volume : ShellVolumes()) {
        TVolumeFacts Facts = VolumeFacts ? VolumeFacts(Volume.RootPath) : TVolumeFacts{};
        // A volume that does not answer is left out.
        if (!Facts.Valid)
            continue;
        // Either source can mark a volume as removable. This has to precede the call of
        // DriveTypeOffset, which tests that flag before the file system.
        Facts.Removable = Facts.Removable || Volume.Removable;
        TFileListItem Item;
        Item.Caption =
            Volume.DisplayName.isEmpty() ? FileNameForDisplay(Volume.RootPath) : Volume.DisplayName;
        Item.ImageIndex = NamespaceIconIndex(Volume.RootPath, DriveIcon);
        Item.Size = Facts.BytesTotal;
        Item.SizeText = DriveSizeText(Facts.BytesTotal);
        Item.TypeName = String(DriveTypeOffset(Facts));
        Item.AttrText = QStringLiteral("U");
        // The root path is what activation passes to SetDirectory for a row of kind 'U'.
        Item.FileName = Volume.RootPath;
        Items.push_back(std::move(Item));
    }
    FModel->SetItems(std::move(Items));
}

// Also called when the entry itself is activated, which just builds it again. Its FileName stays
// empty, so SelectedPath is empty for it and ShellOpen does nothing.
void TFileListViewDlg::FillNetwork()
{
    // The namespace offers no network to browse, so NetWorkEnabled or not the folder holds its one
    // entry.
    TFileListItem Item;
    Item.Caption = String(31);
    Item.ImageIndex = SystemImageListFileIndex(QString(), true, false);
    Item.AttrText = QStringLiteral("N");
    std::vector<TFileListItem> Items;
    Items.push_back(std::move(Item));
    FModel->SetItems(std::move(Items));
}

// Lists the "files" folder of the trash with no regard to mask or view type: the masks are not
// consulted, and the three flv bits let hidden, read-only and system files in.
void TFileListViewDlg::FillRecycled()
{
    std::vector<TFileListItem> Items;
    const QString Files = GetShellEnvironment().TrashDir() + "/files";
    QStringList Names;
    if (ReadFolderNames(Files, &Names)) {
        for (const QString &Name : Names) {
            TFileListItem Item;
            if (!MakeItem(Files, Name, flvReadOnly | flvHidden | flvSystem, Item))
                continue;
            Item.Thumbnail = QImage();
            // This text replaces the attribute letters, and SelectedFileName recognises a trashed
            // file by it.
            Item.AttrText = String(32);
            Item.FileName = JoinPath(Files, Name);
            // Without a target, a trashed link stands for itself and is not followed to the file
            // it points at.
            Item.LinkTarget.clear();
            Items.push_back(std::move(Item));
        }
    }
    FModel->SetItems(std::move(Items));
}

// -- selection -----------------------------------------------------------------------------------

QString TFileListViewDlg::SelectedPath() const
{
    const int Row = SelectedRow();
    if (Row < 0)
        return {};
    const TFileListItem &Item = FModel->Item(Row);
    // With FResolveLink set, a link /home/u/a to /data/b gives /data/b. Without it, or with no
    // known target, the path is that of the link.
    if (Item.Kind() == 'L' && FResolveLink && !Item.LinkTarget.isEmpty())
        return Item.LinkTarget;
    // Pseudo folders keep full paths (or keys) in the row: those are the path already.
    if (Item.FileName.startsWith('/') || InPseudoFolder())
        return Item.FileName;
    return JoinPath(FDirectory, Item.FileName);
}

// The bare name for the file edit, empty when nothing is selected or the row is a folder, drive,
// pseudo entry or trashed file.
QString TFileListViewDlg::SelectedFileName() const
{
    const int Row = SelectedRow();
    if (Row < 0)
        return {};
    const TFileListItem &Item = FModel->Item(Row);
    const QChar Kind = Item.Kind();
    if (Kind == 'X' || Kind == 'd' || Kind == 'U' || Kind == 'N' || Item.AttrText == String(32))
        return {};
    const QString Path = Kind == 'L' && FResolveLink ? Item.LinkTarget : Item.FileName;
    // "/data/b.png" has its last slash at 5, so the text from 6 on is "b.png". A plain name has no
    // slash, the search gives -1, and the whole name is kept.
    return Path.mid(Path.lastIndexOf('/') + 1);
}

void TFileListViewDlg::SelectionChanged()
{
    const QString Name = SelectedFileName();
    // An empty name is not passed on, so selecting a folder or clearing the selection leaves the
    // edit's text as it was.
    if (FFileEdit && !Name.isEmpty())
        FFileEdit->ShowFileName(FileNameForDisplay(Name));
}

void TFileListViewDlg::ActivateSelected()
{
    const int Row = SelectedRow();
    if (Row < 0)
        return;
    // A copy, not a reference: SetDirectory refills the model, which would pull the row away while
    // its fields are still in use.
    const TFileListItem Item = FModel->Item(Row);
    const QChar Kind = Item.Kind();
    if (Kind == 'X' || Kind == 'U') {
        SetDirectory(Item.FileName);
    } else if (Kind == 'L') {
        // A link to a folder opens it; a link to a file is chosen like the file.
        if (PathExists(Item.LinkTarget))
            SetDirectory(Item.LinkTarget);
        else
            emit FileSelect(SelectedPath());
    } else if (Kind == 'd') {
        SetDirectory(InPseudoFolder() ? Item.FileName : JoinPath(FDirectory, Item.FileName));
    } else if (Kind == 'N') {
        FillNetwork();
    } else if (FExecuteOpen) {
        OpenSelected();
    } else {
        // Nothing may touch the object after this signal, since its handler can let the list go.
        emit FileSelect(SelectedPath());
    }
}

// The first click on a column sorts upward and a repeated one turns the order round: coming from
// another column, column 2 gives 2, then 7. TSortedBy has to hold the five upward orders in column
// order, followed by the five downward ones.
void TFileListViewDlg::ColumnClick(int Column)
{
    FSortDescending = Column == FSortColumn ? !FSortDescending : false;
    FSortColumn = Column;
    SetSortedBy(static_cast<TSortedBy>(Column + (FSortDescending ? 5 : 0)));
}

void TFileListViewDlg::ShowContextMenu(const QPoint &Position)
{
    FPopupMenu->Popup(Position);
}

// True means the key is used up, even if there was nothing to do, as for Delete without a
// selection. No member is touched after the action, which may have ended the list.
bool TFileListViewDlg::KeyDown(int Key)
{
    switch (Key) {
    case Qt::Key_Backspace:
        GoUp();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ActivateSelected();
        return true;
    case Qt::Key_Delete:
        DeleteSelected();
        return true;
    case Qt::Key_F5:
        Refresh();
        return true;
    default:
        return false;
    }
}

bool TFileListViewDlg::eventFilter(QObject *Watched, QEvent *Event)
{
    // The filter sits on both views, but events are acted on just for the one in front.
    QAbstractItemView *View = CurrentView();
    // While a caption is edited the keys go to the editor, not to the view.
    if (Watched == View && Event->type() == QEvent::KeyPress) {
        if (KeyDown(static_cast<QKeyEvent *>(Event)->key()))
            return true;
    }
    if (Watched == View->viewport()) {
        if (Event->type() == QEvent::MouseButtonDblClick) {
            // Handled here rather than through the view's signal: a FileSelect or DirectoryChange
            // handler may let the list go, and the view's own double-click code would go on after it.
            auto *Mouse = static_cast<QMouseEvent *>(Event);
            // A persistent index follows its row and turns invalid when the row goes, so the
            // comparison below can tell whether the activation replaced the rows. A plain index
            // would be stale by then.
            const QPersistentModelIndex Under = View->indexAt(Mouse->position().toPoint());
            if (Mouse->button() == Qt::LeftButton && Under.isValid()) {
                const QPointer<TFileListViewDlg> Self(this);
                ActivateSelected();
                // While the row is still there the view ends its double click itself, which calls
                // off the rename its first click began on a row already selected.
                return !Self || Under != View->indexAt(Mouse->position().toPoint());
            }
        } else if (Event->type() == QEvent::DragEnter || Event->type() == QEvent::DragMove) {
            // Drag enter and drag move events both derive from QDropEvent, so one cast serves the
            // two.
            auto *Drag = static_cast<QDropEvent *>(Event);
            if (Drag->mimeData()->hasUrls()) {
                Drag->acceptProposedAction();
                return true;
            }
        } else if (Event->type() == QEvent::Drop) {
            auto *Drop = static_cast<QDropEvent *>(Event);
            QStringList Files;
            for (const QUrl &Url : Drop->mimeData()->urls()) {
                if (const QString File = LocalFileOfUrl(Url); !File.isEmpty())
                    Files << File;
            }
            // Files and position are copied out now, as the event no longer exists when the queued
            // call runs.
            const QPoint Position = Drop->position().toPoint();
            Drop->acceptProposedAction();
            // The copy and its questions run after the drop is finished, not inside the drag.
            QMetaObject::invokeMethod(
                this, [this, Files, Position] { DropFiles(Files, Position); }, Qt::QueuedConnection);
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

// -- file operations -----------------------------------------------------------------------------

namespace {

// The list asks and reports through the program's prompter. A host that installs none still gets
// the question and the error in a box: without one a file would be replaced unasked and a failure
// would go unseen, where the library's "no prompter answers OK" suits only tools without a window.
bool Warn(const QString &Caption, const std::string &Text, TPromptButtons Buttons)
{
    if (TPGPrompter *Prompter = GetPGPrompter())
        return Prompter->Warn(Caption.toStdString(), Text, Buttons);
    return WarnInMessageBox(Caption.toStdString(), Text, Buttons);
}

} // namespace

// The callbacks capture nothing of this list, so a file operation can still ask and report through
// them after the host has let the list go.
TFileOperationDialogs TFileListViewDlg::Dialogs() const
{
    TFileOperationDialogs Result;
    Result.ConfirmReplace = [](const QString &Existing) {
        const QString Name = FileNameForDisplay(Existing.mid(Existing.lastIndexOf('/') + 1));
        const std::string Text = QObject::tr("This folder already contains a file named '%1'.\n\nWould you "
                                             "like to replace the existing file?")
                                     .arg(Name)
                                     .toStdString();
        return Warn(QObject::tr("Confirm File Replace"), Text, TPromptButtons::OKCancel);
    };
    Result.ReportError = [](const QString &Message) {
        Warn(QObject::tr("Error"), Message.toStdString(), TPromptButtons::OK);
    };
    return Result;
}

void TFileListViewDlg::Edited(int Row, const QString &Caption)
{
    if (InPseudoFolder() || Row < 0 || Row >= FModel->rowCount())
        return;
    const TFileListItem &Item = FModel->Item(Row);
    // The name is kept by value because the row may have moved or gone by the time the queued
    // rename runs.
    const QString OldName = Item.FileName;
    const QString Folder = FDirectory;
    if (!IsPlainFileName(Caption)) {
        // Joined to the folder, such a caption would name a file elsewhere and move this one there.
        QMetaObject::invokeMethod(
            this,
            [this, OldName, Caption] {
                Dialogs().ReportError(
                    tr("Cannot rename %1 to %2: a name cannot contain \"/\" and cannot be \".\" or \"..\".")
                        .arg(FileNameForDisplay(OldName), FileNameForDisplay(Caption)));
            },
            Qt::QueuedConnection);
        return;
    }
    // An empty result means there is nothing to rename.
    const QString NewPath = RenameTarget(FDirectory, Item.Caption, Item.FileName, Caption);
    if (NewPath.isEmpty())
        return;
    // The rename may ask or report; it runs once the editor is closed, and finds its row again.
    QMetaObject::invokeMethod(
        this,
        [this, OldName, Folder, NewPath] {
            // If the list has moved to another folder in the meantime, the stored names no longer
            // belong to what it shows.
            if (FDirectory != Folder)
                return;
            bool Aborted = false;
            const QPointer<TFileListViewDlg> Self(this);
            // The order of the tests counts: the operation may ask questions that end the list, so
            // Self is looked at before FDirectory.
            if (!FileOperation(this, FO_RENAME, {JoinPath(Folder, OldName)}, Aborted, NewPath, Dialogs()) ||
                !Self || FDirectory != Folder)
                return;
            const int Old = FindRow(OldName);
            if (Old >= 0)
                FModel->Remove(Old);
            TFileListItem Renamed;
            const QString NewName = NewPath.mid(NewPath.lastIndexOf('/') + 1);
            // The file is taken in whatever its attributes, and the mask is not applied: under
            // "*.bmp", a file renamed to a.txt stays visible until the next Refresh.
            if (MakeItem(Folder, NewName, flvReadOnly | flvHidden | flvSystem, Renamed))
                FModel->Append(std::move(Renamed));
            Resort();
            // Sorting has moved the rows, so the new one is looked up by name. If it could not be
            // made, the -1 clears the selection.
            SelectRow(FindRow(NewName));
        },
        Qt::QueuedConnection);
}

// Opens the editor on column 0, the caption; the text typed there comes back through the model's
// OnEdited to Edited.
void TFileListViewDlg::EditSelected()
{
    const int Row = SelectedRow();
    if (Row < 0 || InPseudoFolder())
        return;
    CurrentView()->edit(FModel->index(Row, 0));
}

void TFileListViewDlg::NewFolder()
{
    if (InPseudoFolder())
        return;
    const QString Path = NewFolderPath(FDirectory, String(33));
    // MakeFolder gives 0 on success and otherwise an error number, which strerror turns into text.
    if (const int Error = MakeFolder(Path)) {
        Dialogs().ReportError(tr("Cannot create the folder %1: %2")
                                  .arg(FileNameForDisplay(Path), QString::fromLocal8Bit(strerror(Error))));
        return;
    }
    TFileListItem Item;
    const QString Name = Path.mid(Path.lastIndexOf('/') + 1);
    if (!MakeItem(FDirectory, Name, flvReadOnly | flvHidden | flvSystem, Item))
        return;
    FModel->Append(std::move(Item));
    // Append does not hand back the place of the row, so it is found by its name before it is
    // selected and opened for naming.
    const int Row = FindRow(Name);
    SelectRow(Row);
    CurrentView()->setFocus();
    CurrentView()->edit(FModel->index(Row, 0));
}

void TFileListViewDlg::DeleteSelected()
{
    const int Row = SelectedRow();
    if (Row < 0 || InPseudoFolder())
        return;
    bool Aborted = false;
    // The error box runs the event loop, in which the host may let the list go.
    const QPointer<TFileListViewDlg> Self(this);
    // The path is put together before the operation starts. The list is read again whatever the
    // outcome, because a failed or aborted delete may have removed part of a folder.
    FileOperation(this, FO_DELETE, {JoinPath(FDirectory, FModel->Item(Row).FileName)}, Aborted, QString(),
                  Dialogs());
    if (Self)
        Refresh();
}

bool TFileListViewDlg::CopySelectedTo(const QString &Folder)
{
    const int Row = SelectedRow();
    if (Row < 0 || InPseudoFolder())
        return false;
    SetCurrentFolder(FDirectory);
    bool Aborted = false;
    return FileOperation(this, FO_COPY, {JoinPath(FDirectory, FModel->Item(Row).FileName)}, Aborted, Folder,
                         Dialogs());
}

// The kind of target decides: a folder, or a link to one, gets a copy of the selected file, while
// a link to something else is started with the selected path as its argument. A link that leads
// nowhere does nothing.
void TFileListViewDlg::SendSelectedTo(const QString &Target)
{
    if (IsSymbolicLink(Target)) {
        const QString Resolved = CanonicalFileName(Target);
        if (Resolved.isEmpty())
            return;
        if (IsDirectoryPath(Resolved))
            CopySelectedTo(Resolved);
        else
            ShellOpen(Resolved, {SelectedPath()});
    } else if (PathExists(Target)) {
        CopySelectedTo(Target);
    }
}

void TFileListViewDlg::OpenSelected()
{
    ShellOpen(SelectedPath(), {});
}

// Without parameters, the target is a document, handed to the desktop's opener as a URL. With
// them, it is a program to be started. In both cases a row has to be selected.
void TFileListViewDlg::ShellOpen(const QString &Target, const QStringList &Parameters)
{
    if (SelectedRow() < 0 || Target.isEmpty())
        return;
    if (Parameters.isEmpty()) {
        const ShellEnvironment &Environment = GetShellEnvironment();
        if (Environment.OpenUrl)
            Environment.OpenUrl(FileNameUrl(Target));
        return;
    }
    // Another program is handed names as text: one that is not valid UTF-8 cannot reach it.
    for (const QString &Parameter : Parameters) {
        if (HasRawFileNameBytes(Parameter) || HasRawFileNameBytes(Target))
            return;
    }
    if (StartProgram)
        StartProgram(Target, Parameters);
}

// Runs from the event queue, so the row under the position is looked up in the list as it stands
// now. The view may have been scrolled or refilled since the drop.
void TFileListViewDlg::DropFiles(const QStringList &Files, const QPoint &Position)
{
    // The copy's boxes run the event loop, in which the host may let the list go.
    const QPointer<TFileListViewDlg> Self(this);
    if (!InPseudoFolder() && !Files.isEmpty()) {
        const QModelIndex Under = CurrentView()->indexAt(Position);
        bool Aborted = false;
        if (Under.isValid() && FModel->Item(Under.row()).Kind() == 'd') {
            // The path is built before the copy starts, since the rows may change while its boxes
            // are open.
            const QString Folder = JoinPath(FDirectory, FModel->Item(Under.row()).FileName);
            SelectRow(Under.row());
            FileOperation(this, FO_COPY, Files, Aborted, Folder, Dialogs());
        } else {
            // A drop beside the folder rows copies into the folder shown, which then has to be
            // read again; a copy into a subfolder leaves the rows as they are.
            FileOperation(this, FO_COPY, Files, Aborted, FDirectory, Dialogs());
            if (Self)
                Refresh();
        }
    }
    // The host hears of the drop even when nothing was copied, as in a pseudo folder or with no
    // local files among the URLs.
    if (Self)
        emit FileDrop(Files, Position.x(), Position.y());
}
