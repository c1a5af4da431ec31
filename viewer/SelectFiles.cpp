/*
 * A file window with a folder tree, a file list and a preview, which leans on Form1 for filling
 * lists, settings, messages and file operations, so Form1 must exist before it is used. Choosing a
 * folder refills and sorts the list, and commands act on the selected rows and refill it
 * afterwards. While Auto Update is on, a change in the folder refills the list too, and its rows
 * are compared with FSnapshot to find, select and preview a new file. Message boxes and long runs
 * turn the event loop, so methods copy the folder and names they need beforehand and check the
 * folder again later.
 */
#include "SelectFiles.h"

#include "FileDialogs.h"
#include "FileList.h"
#include "FileProp.h"
#include "FileUtils.h"
#include "Form1.h"
#include "LoadFile.h"
#include "NView.h"
#include "ToolWindows.h"
#include "imagelib/gui/BusyCursor.h"
#include "platform/files/FileNames.h"
#include "platform/help/Help.h"
#include "viewer/controls/ChangeNotify.h"
#include "viewer/controls/LedLamp.h"
#include "viewer/controls/StatusBar.h"
#include "viewer/controls/SystemTreeView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

TfSelectFiles *fSelectFiles = nullptr;

namespace {

QString Shown(const QString &Path)
{
    return FileNameForDisplay(Path);
}

} // namespace

// The result is sorted by plain, case-sensitive string order and holds no duplicates. FirstNewRow
// searches it by halving, so that order must not change.
QStringList SnapshotFileNames(const QString &Folder, const QString &Masks)
{
    QStringList Names;
    for (const TFileEntry &Entry : ListFolderFiles(Folder, Masks, false))
        Names.append(Entry.Name);
    std::sort(Names.begin(), Names.end());
    // std::unique drops only neighbouring equals, which is why the sort comes first.
    Names.erase(std::unique(Names.begin(), Names.end()), Names.end());
    return Names;
}

// Gives the index of the first row whose name is not in Snapshot, or -1 when there is none. Rows
// may be in any order: a.jpg, c.jpg, b.jpg against a snapshot of a.jpg, b.jpg gives 1. Snapshot
// must be sorted; an empty one makes row 0 the new one.
int FirstNewRow(const QStringList &Rows, const QStringList &Snapshot)
{
    // Names that differ only in case are two files here, so the new one is told apart.
    for (int I = 0; I < Rows.size(); ++I)
        if (!std::binary_search(Snapshot.begin(), Snapshot.end(), Rows[I]))
            return I;
    return -1;
}

TfSelectFiles::TfSelectFiles(QWidget *Parent) : QMainWindow(Parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName("fSelectFiles");
    setWindowTitle("File Manager");
    resize(454, 386);
    FChangeNotify1 = new TChangeNotify(this);
    FChangeNotify1->setObjectName("ChangeNotify1");
    FChangeNotify1->SetWatchFor({TChangeNotifyFilter::noSize});
    // The order matters: ConnectHandlers uses the widgets from BuildWindow and finds the actions
    // from BuildCommands by name.
    BuildWindow();
    BuildStatusBar();
    BuildCommands();
    ConnectHandlers();
    // SortList reads this pair after every fill, so the order the user chose outlasts a refill.
    FSortColumn = 0;
    FSortAscending = true;
}

TfSelectFiles::~TfSelectFiles() = default;

// Searches the window's children by object name and gives null for an unknown one; callers use the
// result unchecked, so their names must match those in BuildCommands.
QAction *TfSelectFiles::Action(const char *Name) const
{
    return findChild<QAction *>(Name);
}

// Reads the tree afresh on each call, so the answer may differ after anything that runs the event
// loop. It can be empty.
QString TfSelectFiles::Folder() const
{
    return FSTV4->Selection();
}

void TfSelectFiles::BuildWindow()
{
    auto *Central = new QWidget(this);
    auto *Layout = new QHBoxLayout(Central);
    Layout->setContentsMargins(2, 2, 2, 2);
    auto *Left = new QSplitter(Qt::Vertical, Central);
    Left->setObjectName("Splitter1");
    FSTV4 = new TmvSystemTreeView(Left);
    FSTV4->setObjectName("STV4");
    FSLV4 = new QTreeWidget(Left);
    FSLV4->setObjectName("SLV4");
    FSLV4->setRootIsDecorated(false);
    FSLV4->setUniformRowHeights(true);
    FSLV4->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FSLV4->setSelectionBehavior(QAbstractItemView::SelectRows);
    FSLV4->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FSLV4->setHeaderLabels({"Name", "Size (KB)", "Type", "Modified"});
    FSLV4->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    FSLV4->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    FSLV4->headerItem()->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    FSLV4->setColumnWidth(0, 160);
    FSLV4->setColumnWidth(1, 60);
    FSLV4->setColumnWidth(3, 140);
    FSLV4->header()->setSectionsClickable(true);
    Layout->addWidget(Left, 1);

    auto *Right = new QWidget(Central);
    Right->setObjectName("pnlRight");
    auto *RightLayout = new QVBoxLayout(Right);
    RightLayout->setContentsMargins(0, 0, 0, 0);
    FAutoPreview = new QCheckBox("Auto Preview", Right);
    FAutoPreview->setObjectName("AutoPreview");
    FAutoPreview->setChecked(true);
    FAutoUpdate = new QCheckBox("Auto Update", Right);
    FAutoUpdate->setObjectName("AutoUpdate");
    FpnlPreview = new QWidget(Right);
    FpnlPreview->setObjectName("pnlPreview");
    FpnlPreview->setFixedSize(kPreviewBox, kPreviewBox);
    // The panel has to exist by now, since the preview is built inside it.
    BuildPreview(FpnlPreview);
    FpnlName = new QLabel(Right);
    FpnlName->setObjectName("pnlName");
    // Plain text keeps a file name that contains markup characters from being rendered as rich
    // text.
    FpnlName->setTextFormat(Qt::PlainText);
    FpnlName->setAlignment(Qt::AlignCenter);
    // The fixed width keeps a long file name from widening the right column.
    FpnlName->setFixedWidth(kPreviewBox);
    FbtnHelp = new QPushButton("Help", Right);
    FbtnHelp->setObjectName("btnHelp");
    RightLayout->addWidget(FAutoPreview);
    RightLayout->addWidget(FAutoUpdate);
    RightLayout->addWidget(FpnlPreview);
    RightLayout->addWidget(FpnlName);
    RightLayout->addStretch(1);
    RightLayout->addWidget(FbtnHelp);
    Layout->addWidget(Right);
    setCentralWidget(Central);
}

void TfSelectFiles::BuildStatusBar()
{
    FStatusBar1 = new TmvStatusBar(this);
    FStatusBar1->setObjectName("StatusBar1");
    FStatusBar1->setSizeGripEnabled(false);
    setStatusBar(FStatusBar1);
    const struct
    {
        int Width;
        TAlignment Alignment;
    } Panels[] = {{25, TAlignment::taLeftJustify},
                  {80, TAlignment::taCenter},
                  {60, TAlignment::taCenter},
                  {50, TAlignment::taLeftJustify}};
    for (const auto &Layout : Panels) {
        TmvStatusPanel *Panel = FStatusBar1->Panels().Add();
        Panel->SetWidth(Layout.Width);
        Panel->SetAlignment(Layout.Alignment);
    }
    // The first panel only keeps room for the lamp: its draw handler paints nothing, and the lamp
    // is a child of the status bar laid over it.
    TmvStatusPanel *Lamp = FStatusBar1->Panels()[0];
    Lamp->SetPanelType(TmvStatusPanelType::sptOwnerDraw);
    Lamp->OnDrawPanel = [](TmvStatusBar *, TmvStatusPanel *, QPainter &, const QRect &) {};
    FLedLamp1 = new TLedLamp(FStatusBar1);
    FLedLamp1->setObjectName("LedLamp1");
    FLedLamp1->SetBlink(false);
    FLedLamp1->SetTrueColor(Qt::red);
    FLedLamp1->SetFalseColor(QColor(128, 0, 0));
    FLedLamp1->SetLEDStyle(TLEDStyle::LEDHorizontal);
    FLedLamp1->move(4, 4);
}

void TfSelectFiles::BuildCommands()
{
    // Describes one action: its object name, its caption and a number kept as the action's data.
    // Only the move and copy commands use the number, 1 for move and 2 for copy, and
    // ConnectHandlers passes it to MoveOrCopy.
    struct TCommand
    {
        const char *Name, *Text;
        int Tag;
    };
    // The window is the parent of each action, which is what lets Action find it and frees it with
    // the window.
    auto Make = [this](const TCommand &Command) {
        auto *Item = new QAction(Command.Text, this);
        Item->setObjectName(Command.Name);
        Item->setData(Command.Tag);
        return Item;
    };
    auto *Bar = addToolBar("Toolbar");
    Bar->setObjectName("ToolBar1");
    const TCommand Tools[] = {
        {"tbRefresh", "Refresh", 0},
        {"tbDelete", "Delete", 0},
        {"tbRename", "Rename", 0},
        {"tbMove", "Move to...", 1},
        {"tbCopy", "Copy to...", 2},
        {"tbPreview", "Preview", 0},
        {"tbAttributes", "File Attributes...", 0},
        {"tbInfo", "Image Info", 0},
        {"tbView", "View", 0},
        {"tbSelectAll", "Select All", 0},
        {"tbSelectNone", "Select None", 0},
    };
    for (const TCommand &Command : Tools) {
        QAction *Item = Make(Command);
        Item->setToolTip(Command.Text);
        Bar->addAction(Item);
    }
    FPopupMenu1 = new QMenu(this);
    FPopupMenu1->setObjectName("PopupMenu1");
    const std::initializer_list<TCommand> ListItems = {
        {"Refresh1", "Refresh", 0},
        {"Delete1", "Delete Files", 0},
        {"Rename1", "Rename File", 0},
        {"Move1", "Move Files", 1},
        {"Copy1", "Copy Files", 2},
        {"ForcePreview1", "Force Preview", 0},
        {nullptr, nullptr, 0},
        {"FileAttributes1", "File Attributes...", 0},
        {"ImageProperties1", "Image Properties...", 0},
        {"LargeView1", "Large View...", 0},
        {nullptr, nullptr, 0},
        {"SelectAll1", "Select All", 0},
        {"SelectNone1", "Select None", 0},
    };
    // An entry with a null name becomes a separator, so Make never sees a null.
    auto Fill = [&Make](QMenu *Menu, std::initializer_list<TCommand> Items) {
        for (const TCommand &Command : Items) {
            if (Command.Name)
                Menu->addAction(Make(Command));
            else
                Menu->addSeparator();
        }
    };
    Fill(FPopupMenu1, ListItems);
    FPopupMenu2 = new QMenu(this);
    FPopupMenu2->setObjectName("PopupMenu2");
    const std::initializer_list<TCommand> TreeItems = {
        {"AddFolder1", "Add Folder...", 0},
        {"DeleteFolder1", "Delete Folder...", 0},
        {"TreeRefresh1", "Refresh", 0},
        {nullptr, nullptr, 0},
        {"SaveDefaultPath1", "Save Default Path", 0},
    };
    Fill(FPopupMenu2, TreeItems);
}

void TfSelectFiles::ConnectHandlers()
{
    // A toolbar button and its menu counterpart are separate actions that share a handler. A name
    // added here needs an action of that name in BuildCommands.
    const std::pair<const char *, void (TfSelectFiles::*)()> Handlers[] = {
        {"tbRefresh", &TfSelectFiles::Refresh1Click},
        {"Refresh1", &TfSelectFiles::Refresh1Click},
        {"tbDelete", &TfSelectFiles::Delete1Click},
        {"Delete1", &TfSelectFiles::Delete1Click},
        {"tbRename", &TfSelectFiles::Rename1Click},
        {"Rename1", &TfSelectFiles::Rename1Click},
        {"tbPreview", &TfSelectFiles::Preview1Click},
        {"ForcePreview1", &TfSelectFiles::Preview1Click},
        {"tbAttributes", &TfSelectFiles::FileAttributes1Click},
        {"FileAttributes1", &TfSelectFiles::FileAttributes1Click},
        {"tbInfo", &TfSelectFiles::ImageProperties1Click},
        {"ImageProperties1", &TfSelectFiles::ImageProperties1Click},
        {"tbView", &TfSelectFiles::LargeView1Click},
        {"LargeView1", &TfSelectFiles::LargeView1Click},
        {"tbSelectAll", &TfSelectFiles::SelectAll1Click},
        {"SelectAll1", &TfSelectFiles::SelectAll1Click},
        {"tbSelectNone", &TfSelectFiles::SelectNone1Click},
        {"SelectNone1", &TfSelectFiles::SelectNone1Click},
        {"AddFolder1", &TfSelectFiles::AddFolder1Click},
        {"DeleteFolder1", &TfSelectFiles::DeleteFolder1Click},
        {"TreeRefresh1", &TfSelectFiles::TreeRefresh1Click},
        {"SaveDefaultPath1", &TfSelectFiles::SaveDefaultPath1Click},
    };
    for (const auto &[Name, Handler] : Handlers)
        connect(Action(Name), &QAction::triggered, this, Handler);
    // These four need their tag as an argument, so they are wired through a lambda instead of the
    // table above.
    for (const char *Name : {"tbMove", "Move1", "tbCopy", "Copy1"}) {
        QAction *Item = Action(Name);
        connect(Item, &QAction::triggered, this, [this, Item] { MoveOrCopy(Item->data().toInt()); });
    }
    connect(FSTV4, &TmvCustomSystemTreeView::Change, this, &TfSelectFiles::STV4Change);
    FSTV4->SetPopupMenuMethod(TPopupMenuMethod::pmmUser);
    FSTV4->SetPopupMenu(FPopupMenu2);
    connect(FSLV4, &QTreeWidget::itemSelectionChanged, this, &TfSelectFiles::SLV4Change);
    connect(FSLV4->header(), &QHeaderView::sectionClicked, this, &TfSelectFiles::SLV4ColumnClick);
    // With extended selection a double click made with Ctrl held can leave no row or several
    // selected; the large view opens only for exactly one.
    connect(FSLV4, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (TForm1::IsSingleSelection(FSLV4))
            LargeView1Click();
    });
    FSLV4->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FSLV4, &QWidget::customContextMenuRequested, this, [this](const QPoint &Pos) {
        // The items are enabled or disabled for the current selection before the menu appears.
        PopupMenu1Popup();
        // The list reports the position in the coordinates of its viewport, not of the whole
        // widget with its header.
        FPopupMenu1->popup(FSLV4->viewport()->mapToGlobal(Pos));
    });
    // Connected to clicked, which setChecked does not emit, so code that unticks the box does not
    // run AutoUpdateClick again.
    connect(FAutoUpdate, &QCheckBox::clicked, this, &TfSelectFiles::AutoUpdateClick);
    connect(FbtnHelp, &QPushButton::clicked, this, &TfSelectFiles::btnHelpClick);
    FChangeNotify1->OnChange = [this](TChangeNotify *) { ChangeNotify1Change(); };
    // The list's own key, not a command of the window's menus.
    auto *DeleteKey =
        new QShortcut(QKeySequence(Qt::Key_Delete), FSLV4, nullptr, nullptr, Qt::WidgetShortcut);
    connect(DeleteKey, &QShortcut::activated, this, &TfSelectFiles::Delete1Click);
}

void TfSelectFiles::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    // Restoring a minimised window sends a spontaneous event; running FormShow then would jump
    // back to the saved folder.
    if (!Event->spontaneous())
        FormShow();
}

void TfSelectFiles::closeEvent(QCloseEvent *Event)
{
    FormClose();
    QMainWindow::closeEvent(Event);
}

void TfSelectFiles::FormShow()
{
    FSTV4->HandleNeeded();
    // The folder last saved, else home; a folder that has gone since is replaced by home too.
    QString Source = FileNameFromText(Form1->ReadSetting(SettingsKey, "SourceDir", QString()));
    if (Source.isEmpty() || !IsDirectoryPath(Source))
        Source = QDir::homePath();
    Source = AbsoluteFileName(Source);
    FSTV4->SetSelection(Source);
    // If the tree could not select the folder, its selection may be empty; the title, the watch
    // and the list then still use Source.
    const QString Selected = Folder().isEmpty() ? Source : Folder();
    FChangeNotify1->SetPathname(Selected);
    setWindowTitle(Shown(Selected));
    try {
        Form1->FillFileList(FSLV4, Selected, FStatusBar1, Form1->FileMasks());
    } catch (const std::exception &E) {
        Form1->MessageBox(QString::fromStdString(E.what()));
    }
    SortList();
}

void TfSelectFiles::FormClose()
{
    FLoaders.WaitAll();
    ClearPreview();
    // The watch and its check box go off together, so the next showing starts with Auto Update
    // unticked and nothing watched.
    FChangeNotify1->SetEnabled(false);
    FAutoUpdate->setChecked(false);
}

// The refill for what the user asked for: a failure is shown in a box, where FillQuietly keeps
// silent. Sorting follows either way.
void TfSelectFiles::FillAndSort()
{
    try {
        Form1->FillFileList(FSLV4, Folder(), FStatusBar1, Form1->FileMasks());
    } catch (const std::exception &E) {
        Form1->MessageBox(QString::fromStdString(E.what()));
    }
    SortList();
}

void TfSelectFiles::SortList()
{
    FSLV4->sortItems(FSortColumn, FSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TfSelectFiles::SLV4ColumnClick(int Column)
{
    // The sort fields are handed over to take the click into account before SortList reads them.
    ClickSortColumn(Column, FSortColumn, FSortAscending);
    SortList();
}

void TfSelectFiles::STV4Change()
{
    // The watch belongs to the folder shown before, whether or not the new choice is a folder.
    FAutoUpdate->setChecked(false);
    FChangeNotify1->SetEnabled(false);
    const QString Path = Folder();
    if (Path.isEmpty() || !IsDirectoryPath(Path)) {
        // A virtual folder holds no files; rows of the folder before would be taken for its own.
        FSLV4->clear();
        // Leaving here keeps the former title and watched path, but the watch itself is already
        // off.
        return;
    }
    setWindowTitle(Shown(Path));
    FillQuietly();
    // The watch is only pointed at the new folder; it stays off until the user ticks Auto Update
    // again.
    FChangeNotify1->SetPathname(Path);
}

// Refills without a message box, for folder changes and change notices. The result is false when
// the fill threw, which tells ChangeNotify1Change not to look for new rows in that list.
bool TfSelectFiles::FillQuietly()
{
    bool Filled = true;
    try {
        Form1->FillFileList(FSLV4, Folder(), FStatusBar1, Form1->FileMasks());
    } catch (const std::exception &) {
        // The list is empty and its count says so; no box for what the user did not ask for.
        Filled = false;
    }
    SortList();
    return Filled;
}

void TfSelectFiles::AutoUpdateClick()
{
    try {
        // The path is set before enabling, so the watch starts on the folder now shown. Unticking
        // takes the same way, with false.
        FChangeNotify1->SetPathname(Folder());
        FChangeNotify1->SetEnabled(FAutoUpdate->isChecked());
    } catch (const EChangeNotify &E) {
        // The box must not stay ticked when no watch is running.
        FAutoUpdate->setChecked(false);
        Form1->MessageBox("Cannot watch " + Shown(Folder()) + ": " + QString::fromStdString(E.what()));
        return;
    }
    // The names present now are the base against which later changes are compared.
    if (FAutoUpdate->isChecked())
        TakeSnapshot();
}

// Records the current names for FirstNewRow. A hidden window keeps its former snapshot, and a
// folder that cannot be listed leaves an empty one, against which the first row of any later list
// counts as new.
void TfSelectFiles::TakeSnapshot()
{
    if (!isVisible())
        return;
    try {
        FSnapshot = SnapshotFileNames(Folder(), Form1->FileMasks());
    } catch (const std::exception &) {
        FSnapshot.clear();
    }
}

// Refills the list on a change notice, then selects and previews the first row not in the
// snapshot. When several files arrive at once, only the first in list order is chosen; the
// snapshot taken afterwards makes the others known too.
void TfSelectFiles::ChangeNotify1Change()
{
    if (!FillQuietly())
        return;
    QStringList Rows;
    for (int I = 0; I < FSLV4->topLevelItemCount(); ++I)
        Rows.append(TForm1::RowFileName(FSLV4->topLevelItem(I)));
    const int New = FirstNewRow(Rows, FSnapshot);
    // Nothing was added, as after a deletion, so selection, focus and preview are not touched
    // further.
    if (New < 0)
        return;
    QTreeWidgetItem *Row = FSLV4->topLevelItem(New);
    // SelectRow only adds to the selection, and SelectedPath needs exactly one selected row.
    FSLV4->clearSelection();
    SelectRow(Row);
    TakeSnapshot();
    FSLV4->setFocus();
    // Called directly, so the new file is previewed even when Auto Preview is unticked.
    Preview1Click();
}

void TfSelectFiles::SelectRow(QTreeWidgetItem *Row)
{
    // NoUpdate moves the current row, from which the arrow keys go on, without changing the
    // selection; the next line selects the row.
    FSLV4->selectionModel()->setCurrentIndex(FSLV4->indexFromItem(Row), QItemSelectionModel::NoUpdate);
    Row->setSelected(true);
    FSLV4->scrollToItem(Row);
}

// Gives a full path only when exactly one row is selected. None or several give an empty string,
// which callers take as nothing to do.
QString TfSelectFiles::SelectedPath() const
{
    const QList<QTreeWidgetItem *> Selected = FSLV4->selectedItems();
    if (Selected.size() != 1)
        return {};
    return TForm1::AddBackslash(Folder()) + TForm1::RowFileName(Selected.first());
}

void TfSelectFiles::SLV4Change()
{
    if (!FAutoPreview->isChecked())
        return;
    const QString Path = SelectedPath();
    // Selection signals can repeat for the same file; the remembered path avoids loading it again.
    // Delete1Click clears that path.
    if (Path.isEmpty() || Path == FLastPreviewPath)
        return;
    FLastPreviewPath = Path;
    if (IsRegularFilePath(Path))
        Preview1Click();
}

// Moves (Tag 1) or copies the selected files into the folder chosen in the main window's tree.
// Each file is handled on its own: a refusal or error is reported and the run goes on with the
// next. Afterwards this list is refilled and the main window is told what arrived.
void TfSelectFiles::MoveOrCopy(int Tag)
{
    const QString Target = Form1->STV1()->Selection();
    if (Target.isEmpty() || FSLV4->selectedItems().isEmpty())
        return;
    TBusyCursor Busy;
    const QString MainSelected = TForm1::IsSingleSelection(Form1->SLV1())
                                     ? TForm1::RowFileName(Form1->SLV1()->selectedItems().first())
                                     : QString();
    // Starts as the main list's single selected file and becomes the last file handled
    // successfully. If a.jpg and c.jpg succeed and b.jpg between them fails, it ends as c.jpg; if
    // all fail, the main window gets its own selection back.
    QString Remembered = MainSelected;
    // Worked out now, while the selected rows are still in the list.
    const QString FollowUp = TForm1::FollowUpName(FSLV4);
    const QString Source = Folder();
    // The rows' names are read first: a box runs the event loop, and a watch may refill the list.
    QStringList Names;
    for (int I = 0; I < FSLV4->topLevelItemCount(); ++I)
        if (FSLV4->topLevelItem(I)->isSelected())
            Names.append(TForm1::RowFileName(FSLV4->topLevelItem(I)));
    for (const QString &Name : std::as_const(Names)) {
        const QString From = TForm1::AddBackslash(Source) + Name;
        const QString To = TForm1::AddBackslash(Target) + Name;
        // The busy cursor is taken back before the box opens, since the user has to answer it.
        auto Say = [&Busy](const QString &Text) {
            Busy.Restore();
            Form1->MessageBox(Text);
        };
        // An existing target is refused before anything is written, so the run does not replace
        // files.
        if (PathEntryExists(To)) {
            Say("file " + Shown(To) + " already exists. Select another directory before moving");
        } else if (FileSizeOf(From) <= 0) {
            Say(Shown(From) + " has a size of zero. This may be because it is not yet closed.");
        } else {
            try {
                if (Tag == 1)
                    MoveFileOrCopy(From, To);
                else
                    CopyFileWithoutReplacing(From, To);
                // Reached only when the call above did not throw.
                Remembered = Name;
            } catch (const std::exception &) {
                Say("error moving file " + Shown(From));
            }
        }
        // The row is looked up by name again, because a refill during a box or during
        // processEvents replaces the row objects and would leave a kept pointer dangling.
        // Deselecting it shows the progress.
        for (int I = 0; I < FSLV4->topLevelItemCount(); ++I)
            if (TForm1::RowFileName(FSLV4->topLevelItem(I)) == Name)
                FSLV4->topLevelItem(I)->setSelected(false);
        FSLV4->repaint();
        // Lets the window react between files. The user may pick another folder meanwhile, hence
        // the comparisons with Source below.
        QCoreApplication::processEvents();
    }
    // If another folder was chosen during the run, STV4Change has already filled the list for it.
    if (Folder() == Source)
        FillAndSort();
    Form1->FilesArrived(Target, Remembered);
    // Only a move takes files out of this folder, so only then is a new snapshot taken and a
    // follow-up row selected.
    if (Tag == 1) {
        TakeSnapshot();
        if (FAutoPreview->isChecked() && !FollowUp.isEmpty() && Folder() == Source)
            TForm1::SelectRowByName(FSLV4, TForm1::AddBackslash(Source) + FollowUp);
    }
}

void TfSelectFiles::Delete1Click()
{
    const QString Path = Folder();
    QString FollowUp;
    // A false result ends the command with list and snapshot untouched; otherwise FollowUp may
    // name the row to select next.
    if (!Form1->DeleteSelectedFiles(FSLV4, Path, FStatusBar1, &FollowUp))
        return;
    FillAndSort();
    // Cleared before the follow-up row is selected, so that SLV4Change does not skip it as already
    // previewed.
    FLastPreviewPath.clear();
    if (!FollowUp.isEmpty() && Folder() == Path)
        TForm1::SelectRowByName(FSLV4, TForm1::AddBackslash(Path) + FollowUp);
    if (FAutoUpdate->isChecked())
        TakeSnapshot();
}

void TfSelectFiles::Rename1Click()
{
    const qsizetype Count = FSLV4->selectedItems().size();
    if (Count >= 2) {
        Form1->MessageBox("You must select a single file for this function");
        return;
    }
    if (Count == 0) {
        Form1->MessageBox("You must click on a file");
        return;
    }
    // Folder and name are copied before the call, because the refill afterwards replaces the row
    // they come from.
    const QString Path = Folder();
    const QString OldName = TForm1::RowFileName(FSLV4->selectedItems().first());
    if (Form1->RenameInFolder(Path, OldName))
        FillAndSort();
    // Without a fresh snapshot the next change notice would take the new name for a file that has
    // just arrived.
    if (FAutoUpdate->isChecked())
        TakeSnapshot();
}

void TfSelectFiles::Refresh1Click()
{
    // The refill discards the row objects, so the selection is carried over by name. With none or
    // several rows selected nothing is restored.
    const QString Kept =
        TForm1::IsSingleSelection(FSLV4) ? TForm1::RowFileName(FSLV4->selectedItems().first()) : QString();
    FillAndSort();
    if (Kept.isEmpty())
        return;
    for (int I = 0; I < FSLV4->topLevelItemCount(); ++I)
        if (TForm1::RowFileName(FSLV4->topLevelItem(I)).startsWith(Kept)) {
            SelectRow(FSLV4->topLevelItem(I));
            return;
        }
}

void TfSelectFiles::FileAttributes1Click()
{
    if (const QString Path = SelectedPath(); !Path.isEmpty())
        Form1->EditFileAttributes(Path);
}

void TfSelectFiles::ImageProperties1Click()
{
    const QString Path = SelectedPath();
    // The dialog exists only between the creation and the teardown of the long-lived windows.
    if (Path.isEmpty() || !frmFileProp)
        return;
    frmFileProp->FileName = Path;
    Form1->RunDialog(frmFileProp);
}

void TfSelectFiles::LargeView1Click()
{
    const QString Path = SelectedPath();
    // ShowLargeView is an optional hook set from outside the viewer; while it is empty the command
    // does nothing, and PopupMenu1Popup greys out its menu item.
    if (Path.isEmpty() || !ToolWindows().ShowLargeView)
        return;
    // The title gets only the part after the last slash, while the real path goes along
    // separately: in /pics/a.jpg the slash is at 5, so the title starts at 6 with a.jpg.
    ToolWindows().ShowLargeView(this, Shown(Path.mid(Path.lastIndexOf('/') + 1)), Path);
}

void TfSelectFiles::SelectAll1Click()
{
    FSLV4->selectAll();
    // The Delete shortcut works only while the list itself has the focus, so focus goes there
    // after selecting.
    FSLV4->setFocus();
}

void TfSelectFiles::SelectNone1Click()
{
    FSLV4->clearSelection();
    FSLV4->setFocus();
}

void TfSelectFiles::AddFolder1Click()
{
    Form1->AddFolderIn(FSTV4);
}

void TfSelectFiles::DeleteFolder1Click()
{
    Form1->DeleteFolderIn(FSTV4);
}

void TfSelectFiles::TreeRefresh1Click()
{
    const TBusyCursor Busy;
    FSTV4->RecreateWnd();
}

void TfSelectFiles::SaveDefaultPath1Click()
{
    const QString Path = Folder();
    // Stored in the text form that FormShow turns back with FileNameFromText; the two conversions
    // must stay a pair.
    Form1->WriteSetting(SettingsKey, "SourceDir", FileNameToText(Path));
    Form1->MessageBox("Saved default as " + Shown(Path));
}

void TfSelectFiles::btnHelpClick()
{
    ShowHelpContext(THelpTopic::FileManager);
}

// Sets the list menu's items for the current selection: single-file commands need exactly one row,
// copy and move at least one. The toolbar's actions are not changed here, so the handlers still
// have to check the selection themselves.
void TfSelectFiles::PopupMenu1Popup()
{
    const qsizetype Selected = FSLV4->selectedItems().size();
    for (const char *Name : {"Rename1", "ForcePreview1", "ImageProperties1", "FileAttributes1", "LargeView1"})
        Action(Name)->setEnabled(Selected == 1);
    for (const char *Name : {"Copy1", "Move1"})
        Action(Name)->setEnabled(Selected >= 1);
    // Comes after the loop, which looked at the selection alone, and adds the condition that the
    // large view hook is set.
    Action("LargeView1")->setEnabled(Selected == 1 && bool(ToolWindows().ShowLargeView));
}
