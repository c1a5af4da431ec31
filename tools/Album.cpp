/*
 * Keeps an editable list of pictures with captions and quarter-turn rotations, stores it as an
 * album file and lays it out into pages for preview. The rows of the list widget are the data
 * themselves: path and rotation sit in item roles, the caption in the second column, and Entries()
 * copies them out for saving and page building. FPreviewRunning ties the parts together: a build
 * sets it, Escape or closing the window clears it, and the build stops at the next picture.
 * Commands that would change the list test the same flag. The album window has to be created
 * before its dialogs, which take it as their parent.
 */
#include "Album.h"

#include "APrefs.h"
#include "AlbumEdit.h"
#include "AlbumPages.h"
#include "PubWizard.h"
#include "ThumbVane.h"
#include "imagelib/gui/BusyCursor.h"
#include "imagelib/gui/PGImage.h"
#include "imagelib/gui/PixelGraphicPrint.h"
#include "imagelib/gui/WindowPlacement.h"
#include "platform/files/FileNames.h"
#include "viewer/DragRule.h"
#include "viewer/FileProp.h"
#include "viewer/Form1.h"
#include "viewer/LoadFile.h"
#include "viewer/NView.h"
#include "viewer/controls/PrevPrinter.h"
#include "viewer/controls/SystemTreeView.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QScopeGuard>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

// Set by CreateAlbumWindows and back to null once that window is destroyed, so code using it after
// shutdown has to test it.
TfAlbum *fAlbum = nullptr;

namespace {

// Both roles are stored on column 0. The path has a role of its own because the visible text has
// gone through FileNameForDisplay and is not used to open the file.
constexpr int kPathRole = Qt::UserRole;
constexpr int kRotationRole = Qt::UserRole + 1;
const QString kAlbumFilter = QStringLiteral("Morvane Photo Album (*.alb)");

// The small pictures of the four rotations: a page with its top edge marked, turned as the entry is.
// Made once per window and shared by every row, so a long album costs no picture per entry.
QIcon PaintRotationIcon(int Rotation)
{
    QPixmap Pixmap(16, 16);
    Pixmap.fill(Qt::transparent);
    QPainter Painter(&Pixmap);
    // The origin moves to the middle of the 16 by 16 picture, so the rotation turns the page about
    // its own centre instead of swinging it out of view.
    Painter.translate(8, 8);
    // Qt's y axis points down, so positive angles turn clockwise on screen: Rotation 1 puts the
    // marked edge on the right, 3 on the left.
    Painter.rotate(90.0 * Rotation);
    Painter.setPen(Qt::black);
    Painter.setBrush(Qt::white);
    Painter.drawRect(-5, -6, 10, 12);
    // The bar is 11 wide against the rectangle's 10 because an outline drawn with a one-pixel pen
    // covers one pixel more than the width given.
    Painter.fillRect(-5, -6, 11, 3, QColor(40, 80, 150));
    return QIcon(Pixmap);
}

QColor ColorOf(std::int32_t Color)
{
    // A negative value names a system colour; captions print those in black.
    if (Color < 0)
        return Qt::black;
    // Red is in the lowest byte and blue in the third, the reverse of the usual RRGGBB: 0xFF8000
    // gives red 0, green 128, blue 255.
    return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

} // namespace

// CustomizeWindowHint turns off the default title bar, so each button wanted has to be listed. The
// list, progress bar and labels start without a parent and get their owner when they are added to
// the layout and the status bar below.
TfAlbum::TfAlbum(QWidget *Parent)
    : QMainWindow(Parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                              Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      FPreviewPrinter1(std::make_unique<TPreviewPrinter>()), FLVAlbum(new QTreeWidget),
      FPB1(new QProgressBar), FPanel0(new QLabel), FPanel1(new QLabel), FPopupMenu1(new QMenu(this)),
      FAlbumFolder(QDir::homePath())
{
    // The icons have to exist before the first row is added, since SetRotation takes them from
    // this array.
    for (int Rotation = 0; Rotation < 4; ++Rotation)
        FRotationIcons[std::size_t(Rotation)] = PaintRotationIcon(Rotation);
    setObjectName("fAlbum");
    setWindowTitle("Morvane VaneAlbum Maker");
    FLVAlbum->setObjectName("LVAlbum");
    FLVAlbum->setColumnCount(2);
    FLVAlbum->setHeaderLabels({"Filename", "Caption"});
    FLVAlbum->setColumnWidth(0, 220);
    FLVAlbum->setColumnWidth(1, 240);
    FLVAlbum->setRootIsDecorated(false);
    FLVAlbum->setSelectionMode(QAbstractItemView::SingleSelection);
    FLVAlbum->setSelectionBehavior(QAbstractItemView::SelectRows);
    FLVAlbum->setAcceptDrops(true);
    FLVAlbum->viewport()->setAcceptDrops(true);
    // Two filters are needed: in a Qt scroll area, drags and drops arrive at the viewport, while
    // key presses arrive at the list itself.
    FLVAlbum->viewport()->installEventFilter(this);
    FLVAlbum->installEventFilter(this);
    FLVAlbum->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area this position is already in viewport coordinates, hence the mapping
    // through the viewport and not through the list.
    connect(FLVAlbum, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &At) { FPopupMenu1->popup(FLVAlbum->viewport()->mapToGlobal(At)); });
    connect(FLVAlbum, &QTreeWidget::itemDoubleClicked, this, &TfAlbum::LVAlbumDblClick);
    FPB1->setObjectName("PB1");
    FPB1->setRange(0, 100);
    FPB1->setValue(0);
    auto *Central = new QWidget;
    auto *Layout = new QVBoxLayout(Central);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(FLVAlbum);
    Layout->addWidget(FPB1);
    setCentralWidget(Central);
    statusBar()->setObjectName("SB1");
    statusBar()->setSizeGripEnabled(false);
    FPanel0->setMinimumWidth(300);
    FPanel1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusBar()->addWidget(FPanel0);
    statusBar()->addPermanentWidget(FPanel1, 1);
    BuildMenus();
    BuildToolBar();
    // Messages, questions and file dialogs are held as function objects, so what they do can be
    // replaced without touching the commands that call them. Plain text keeps a file name
    // containing markup characters readable as it is.
    MessageBox = [this](const QString &Text) {
        ShowMessageBox(this, QMessageBox::Information, "Morvane", Text, QMessageBox::Ok, Qt::PlainText);
    };
    ConfirmBox = [this](const QString &Text) {
        return ShowMessageBox(this, QMessageBox::Question, "Confirm", Text,
                              QMessageBox::Yes | QMessageBox::No, Qt::PlainText) == QMessageBox::Yes;
    };
    GetOpenAlbumName = [this](const QString &Folder) {
        return QFileDialog::getOpenFileName(this, "Morvane Open Album", Folder, kAlbumFilter);
    };
    GetSaveAlbumName = [this](const QString &Folder, const QString &Name) {
        QFileDialog Dialog(this, "Morvane Save Album", Folder, kAlbumFilter);
        Dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without an extension gets one: "holiday" is returned as "holiday.alb".
        Dialog.setDefaultSuffix("alb");
        // The pattern "*.alb" marks an album that has no name yet, as New1Click sets it, so it is
        // not offered as a file name.
        if (Name != QLatin1String("*.alb"))
            Dialog.selectFile(Name);
        // An empty string tells Saveas1Click that the dialog was cancelled.
        return Dialog.exec() == QDialog::Accepted && !Dialog.selectedFiles().isEmpty()
                   ? Dialog.selectedFiles().first()
                   : QString();
    };
    SetCaptionFont(QFont("Arial", 8), 0);
    resize(520, 400);
    UpdateCount();
}

TfAlbum::~TfAlbum()
{
    // The global is cleared only if it points at this window, so destroying a second album window
    // leaves the first one reachable.
    if (fAlbum == this)
        fAlbum = nullptr;
}

// The object name is the key by which Action() finds the command and SetBuilding disables it, so
// renaming one means changing the list there too. With the window as parent, the command is both
// findable and deleted with it.
QAction *TfAlbum::MakeAction(const char *Name, const QString &Text, void (TfAlbum::*Handler)())
{
    auto *Command = new QAction(Text, this);
    Command->setObjectName(Name);
    Command->setToolTip(QString(Text).remove("..."));
    // A command without a handler is created but stays unconnected.
    if (Handler)
        connect(Command, &QAction::triggered, this, Handler);
    return Command;
}

QAction *TfAlbum::Action(const char *Name) const
{
    // Gives null for an unknown name; SetBuilding tests for that, so a misspelt name there is
    // skipped without a sign.
    return findChild<QAction *>(Name);
}

void TfAlbum::BuildMenus()
{
    QMenu *File = menuBar()->addMenu("&File");
    File->addAction(MakeAction("New1", "New", &TfAlbum::New1Click));
    File->addAction(MakeAction("Open1", "Open", &TfAlbum::Open1Click));
    File->addAction(MakeAction("Save1", "Save", &TfAlbum::Save1Click));
    File->addAction(MakeAction("Saveas1", "Save as...", &TfAlbum::Saveas1Click));
    File->addSeparator();
    File->addAction(MakeAction("SelectPrinter1", "Select Printer...", &TfAlbum::SelectPrinter1Click));
    File->addAction(MakeAction("PageSetup1", "Page Setup...", &TfAlbum::PageSetup1Click));
    File->addAction(
        MakeAction("PreviewCurrentAlbum1", "Preview Current Album", &TfAlbum::PreviewCurrentAlbum1Click));
    QAction *Print = MakeAction("PrintCurrentAlbum1", "Print Current Album", nullptr);
    Print->setVisible(false);
    File->addAction(Print);
    File->addSeparator();
    File->addAction(MakeAction("Close1", "Close", &TfAlbum::Close1Click));
    QMenu *Edit = menuBar()->addMenu("&Edit");
    Edit->addAction(MakeAction("ClearAllEntries1", "Clear All Entries", &TfAlbum::ClearAllEntries1Click));
    Edit->addAction(MakeAction("AddAllEntries1", "Import All Files", &TfAlbum::AddAllEntries1Click));
    Edit->addSeparator();
    Edit->addAction(MakeAction("SelectCaptionFont1", "Frame Setup...", &TfAlbum::SelectCaptionFont1Click));

    FPopupMenu1->setObjectName("PopupMenu1");
    FPopupMenu1->addAction(MakeAction("ViewImage1", "View Image", &TfAlbum::ViewImage1Click));
    FPopupMenu1->addAction(
        MakeAction("ImageProperties1", "Image Properties", &TfAlbum::ImageProperties1Click));
    FPopupMenu1->addSeparator();
    // The popup menu and the toolbar repeat commands of the menu bar as separate actions with
    // their own names. A new one that changes the list or starts a build must be added to
    // SetBuilding as well, or it stays enabled while pages are made.
    FPopupMenu1->addAction(
        MakeAction("PreviewAlbum1", "Preview Album...", &TfAlbum::PreviewCurrentAlbum1Click));
    FPopupMenu1->addAction(MakeAction("FrameSetup1", "Frame Setup...", &TfAlbum::SelectCaptionFont1Click));
    FPopupMenu1->addSeparator();
    FPopupMenu1->addAction(MakeAction("DeleteSelection1", "Delete Selection", &TfAlbum::Delete1Click));
    FPopupMenu1->addAction(MakeAction("DeleteAll1", "Delete All", &TfAlbum::ClearAllEntries1Click));
}

void TfAlbum::BuildToolBar()
{
    QToolBar *Bar = addToolBar("ToolBar1");
    Bar->setObjectName("ToolBar1");
    Bar->setMovable(false);
    // The hint serves as both the action's text and its tool tip, which MakeAction derives from
    // the text.
    const auto Button = [this, Bar](const char *Name, const char *Hint, void (TfAlbum::*Handler)(),
                                    QStyle::StandardPixmap Icon) {
        QAction *Command = MakeAction(Name, QString::fromLatin1(Hint), Handler);
        Command->setIcon(style()->standardIcon(Icon));
        Bar->addAction(Command);
        return Command;
    };
    Button("tbPageSetup", "Page Setup", &TfAlbum::PageSetup1Click, QStyle::SP_FileDialogDetailedView);
    Button("tbPreview", "Preview", &TfAlbum::PreviewCurrentAlbum1Click, QStyle::SP_FileDialogContentsView);
    Bar->addSeparator();
    Button("tbClearList", "Clear List", &TfAlbum::ClearAllEntries1Click, QStyle::SP_TrashIcon);
    Button("tbImport", "Import Directory", &TfAlbum::AddAllEntries1Click, QStyle::SP_DirOpenIcon);
    Button("tbFrameSetup", "Frame Setup", &TfAlbum::SelectCaptionFont1Click, QStyle::SP_FileDialogListView);
    Bar->addSeparator();
    Button("tbMoveUp", "Move Up", &TfAlbum::tbMoveUpClick, QStyle::SP_ArrowUp);
    Button("tbMoveDown", "Move Down", &TfAlbum::tbMoveDownClick, QStyle::SP_ArrowDown);
    Button("tbRotateCW", "Rotate Clockwise", &TfAlbum::tbRotateCWClick, QStyle::SP_BrowserReload);
    Button("tbRotateCCW", "Rotate Counter Clockwise", &TfAlbum::tbRotateCCWClick, QStyle::SP_ArrowBack);
    Bar->addSeparator();
    Button("tbContactSheet", "Contact Sheet", &TfAlbum::tbContactSheetClick, QStyle::SP_FileDialogInfoView);
    Button("ToolButton9", "Create Web Photo Album", &TfAlbum::ToolButton9Click, QStyle::SP_DriveNetIcon);
}

QString TfAlbum::PanelText(int Index) const
{
    return Index == 0 ? FPanel0->text() : FPanel1->text();
}

// Only stores the values; they are read when pages are built or the album is saved. Color uses the
// byte order that ColorOf takes apart, so 0 is black.
void TfAlbum::SetCaptionFont(const QFont &Font, std::int32_t Color)
{
    FCaptionFont = Font;
    FCaptionColor = Color;
}

void TfAlbum::UpdateCount()
{
    FPanel1->setText(QString::number(FLVAlbum->topLevelItemCount()));
}

void TfAlbum::SetRotation(QTreeWidgetItem *Item, int Rotation)
{
    Item->setData(0, kRotationRole, Rotation);
    // The mask keeps the index within the four icons whatever is passed: 5 shows icon 1 and -1
    // shows icon 3. The role above keeps the number as given.
    Item->setIcon(0, FRotationIcons[std::size_t(Rotation & 3)]);
}

// Returns a copy in list order, which is also the order of the pages, so later edits of the list
// do not reach a result already taken.
std::vector<TAlbumEntry> TfAlbum::Entries() const
{
    std::vector<TAlbumEntry> Result;
    for (int Index = 0; Index < FLVAlbum->topLevelItemCount(); ++Index) {
        const QTreeWidgetItem *Item = FLVAlbum->topLevelItem(Index);
        Result.push_back(
            {Item->data(0, kPathRole).toString(), Item->text(1), Item->data(0, kRotationRole).toInt()});
    }
    return Result;
}

void TfAlbum::AddEntry(const TAlbumEntry &Entry)
{
    AppendItem(Entry);
    UpdateCount();
}

// Leaves the count in the status bar alone, so that loading or importing many rows updates it once
// at the end; callers other than AddEntry must call UpdateCount themselves.
void TfAlbum::AppendItem(const TAlbumEntry &Entry)
{
    auto *Item = new QTreeWidgetItem;
    Item->setText(0, FileNameForDisplay(Entry.Path));
    Item->setData(0, kPathRole, Entry.Path);
    Item->setText(1, Entry.Caption);
    SetRotation(Item, Entry.Rotation);
    // From here the list owns the item and deletes it when it is cleared.
    FLVAlbum->addTopLevelItem(Item);
}

QTreeWidgetItem *TfAlbum::SingleSelection() const
{
    const QList<QTreeWidgetItem *> Selected = FLVAlbum->selectedItems();
    return Selected.size() == 1 ? Selected.first() : nullptr;
}

// While pages are built the list is read entry by entry between turns of the message loop: what
// would change it, or start another build, waits until the build ends.
void TfAlbum::SetBuilding(bool Building)
{
    // The flag is more than a lock: the progress callback in BuildPages returns it, so setting it
    // to false during a build also ends that build.
    FPreviewRunning = Building;
    for (const char *Name : {"New1",
                             "Open1",
                             "PreviewCurrentAlbum1",
                             "ClearAllEntries1",
                             "AddAllEntries1",
                             "SelectCaptionFont1",
                             "PageSetup1",
                             "SelectPrinter1",
                             "PreviewAlbum1",
                             "FrameSetup1",
                             "DeleteSelection1",
                             "DeleteAll1",
                             "tbPageSetup",
                             "tbPreview",
                             "tbClearList",
                             "tbImport",
                             "tbFrameSetup",
                             "tbMoveUp",
                             "tbMoveDown",
                             "tbRotateCW",
                             "tbRotateCCW",
                             "tbContactSheet",
                             "ToolButton9"})
        if (QAction *Command = Action(Name))
            Command->setEnabled(!Building);
    FLVAlbum->setAcceptDrops(!Building);
    FLVAlbum->viewport()->setAcceptDrops(!Building);
}

void TfAlbum::showEvent(QShowEvent *Event)
{
    // A window restored from minimised is shown again too; Frame Setup keeps what an album set.
    if (fAPrefs && !Event->spontaneous())
        fAPrefs->LoadSettings();
    QMainWindow::showEvent(Event);
}

void TfAlbum::closeEvent(QCloseEvent *Event)
{
    // A build still running ends with the pages made so far, and shows them to no one.
    if (FPreviewRunning)
        FClosedDuringBuild = true;
    // This must come after the test above, which needs the old value. Clearing it makes the
    // running build stop after the current picture, and FClosedDuringBuild then keeps BuildPages
    // from reporting success.
    FPreviewRunning = false;
    QMainWindow::closeEvent(Event);
}

void TfAlbum::keyPressEvent(QKeyEvent *Event)
{
    FormKeyPress(Event->key());
    QMainWindow::keyPressEvent(Event);
}

// Reached from the window's key handler and from the list's event filter, because the list
// normally has the focus. Both may run for one key press, which does no harm as the flag is only
// cleared.
void TfAlbum::FormKeyPress(int Key)
{
    if (Key == Qt::Key_Escape)
        FPreviewRunning = false;
}

bool TfAlbum::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FLVAlbum && Event->type() == QEvent::KeyPress) {
        const int Key = static_cast<QKeyEvent *>(Event)->key();
        FormKeyPress(Key);
        // Returning true ends the event here, so the list does not also act on Delete or Insert.
        // Insert opens the caption editor just as a double click does.
        if (Key == Qt::Key_Delete) {
            Delete1Click();
            return true;
        }
        if (Key == Qt::Key_Insert) {
            LVAlbumDblClick();
            return true;
        }
    }
    if (Watched == FLVAlbum->viewport()) {
        if (Event->type() == QEvent::DragEnter || Event->type() == QEvent::DragMove) {
            // Drag enter and drag move events both derive from QDropEvent in Qt, so one cast
            // serves both.
            auto *Drag = static_cast<QDropEvent *>(Event);
            if (!FPreviewRunning && AcceptsListDrag(Drag->source()))
                Drag->acceptProposedAction();
            else
                Drag->ignore();
            // The event counts as handled even when the drag is refused; otherwise the list's own
            // drag handling would decide again.
            return true;
        }
        if (Event->type() == QEvent::Drop) {
            LVAlbumDragDrop(static_cast<QDropEvent *>(Event));
            return true;
        }
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TfAlbum::LVAlbumDragDrop(QDropEvent *Event)
{
    if (FPreviewRunning || !AcceptsListDrag(Event->source()))
        return;
    Event->acceptProposedAction();
    // Files that are not droppable pictures are left out without a message. The same path may be
    // added more than once, since rows are not compared.
    for (const QString &Path : DraggedFilePaths(Event->source(), false))
        if (IsDroppablePicture(Path))
            AddEntry({Path, QString(), 0});
}

void TfAlbum::New1Click()
{
    if (FPreviewRunning)
        return;
    // Only the list, the font and the save name start afresh; rows, columns and border in Frame
    // Setup stay as they are.
    SetCaptionFont(QFont("Arial", 8), 0);
    FSaveFileName = QStringLiteral("*.alb");
    FLVAlbum->clear();
    UpdateCount();
}

TAlbumSettings TfAlbum::CurrentSettings() const
{
    TAlbumSettings Settings;
    // Without the Frame Setup window, the layout values keep the defaults of TAlbumSettings.
    if (fAPrefs) {
        Settings.Rows = fAPrefs->Rows();
        Settings.Cols = fAPrefs->Cols();
        Settings.Border = fAPrefs->Border();
        Settings.PrintFrames = fAPrefs->PrintFrames();
        Settings.CaptionOption = fAPrefs->CaptionOption();
    }
    Settings.FontName = FCaptionFont.family();
    // Adding 0.5 before the cast rounds to the nearest whole point size: 8.25 becomes 8 and 9.5
    // becomes 10.
    Settings.FontSize = int(FCaptionFont.pointSizeF() + 0.5);
    Settings.FontColor = FCaptionColor;
    Settings.Bold = FCaptionFont.bold();
    Settings.Italic = FCaptionFont.italic();
    return Settings;
}

// Writes to FSaveFileName, so callers settle the name first. An empty album is refused, and a
// failed write ends in a message, not in an exception for the caller.
void TfAlbum::SaveAlbum()
{
    if (FLVAlbum->topLevelItemCount() == 0) {
        MessageBox("You need to have entries in the Album to save");
        return;
    }
    try {
        TAlbumFile::Save(FSaveFileName, {CurrentSettings(), Entries()});
    } catch (const EAlbumFile &Error) {
        MessageBox(QString::fromStdString(Error.what()));
    }
}

void TfAlbum::Save1Click()
{
    if (FSaveFileName == QLatin1String("*.alb"))
        return;
    // Answering No does not drop the save: it goes on to ask for another name.
    if (ConfirmBox("Replace " + FileNameForDisplay(FSaveFileName) + "?"))
        SaveAlbum();
    else
        Saveas1Click();
}

void TfAlbum::Saveas1Click()
{
    const QString Name = GetSaveAlbumName(FAlbumFolder, FSaveFileName);
    if (Name.isEmpty())
        return;
    FSaveFileName = Name;
    FAlbumFolder = QFileInfo(Name).absolutePath();
    SaveAlbum();
}

void TfAlbum::Open1Click()
{
    if (FPreviewRunning)
        return;
    const QString Name = GetOpenAlbumName(FAlbumFolder);
    if (Name.isEmpty())
        return;
    TAlbumContents Contents;
    try {
        Contents = TAlbumFile::Load(Name);
    } catch (const EAlbumFile &Error) {
        MessageBox(QString::fromStdString(Error.what()));
        return;
    }
    ApplyOpened(Contents, Name);
}

// Only a file read whole reaches here: the list, Frame Setup, the font and Save's name change
// together or not at all.
void TfAlbum::ApplyOpened(const TAlbumContents &Contents, const QString &FileName)
{
    FLVAlbum->clear();
    FAlbumFolder = QFileInfo(FileName).absolutePath();
    FSaveFileName = FileName;
    const TAlbumSettings &Settings = Contents.Settings;
    if (fAPrefs) {
        fAPrefs->SetRows(Settings.Rows);
        fAPrefs->SetCols(Settings.Cols);
        fAPrefs->SetBorder(Settings.Border);
        fAPrefs->SetPrintFrames(Settings.PrintFrames);
        fAPrefs->SetCaptionOption(Settings.CaptionOption);
    }
    QFont Font(Settings.FontName);
    Font.setPointSize(Settings.FontSize);
    Font.setBold(Settings.Bold);
    Font.setItalic(Settings.Italic);
    SetCaptionFont(Font, Settings.FontColor);
    // Painting is held back while rows are added, so a long album does not redraw per row. It has
    // to be switched on again below or the list stays frozen on screen.
    FLVAlbum->setUpdatesEnabled(false);
    for (const TAlbumEntry &Entry : Contents.Entries)
        AppendItem(Entry);
    FLVAlbum->setUpdatesEnabled(true);
    UpdateCount();
}

void TfAlbum::SelectPrinter1Click()
{
    // The dialog writes the choice into the shared printer object itself, so its result needs no
    // handling here.
    QPrintDialog Dialog(&PGPrinter(), this);
    Dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    Dialog.exec();
}

void TfAlbum::PageSetup1Click()
{
    // PageSetup is empty until CreateAlbumWindows assigns it, and calling an empty std::function
    // would throw.
    if (!FPreviewRunning && PageSetup)
        PageSetup(*FPreviewPrinter1, this);
}

void TfAlbum::Close1Click()
{
    // Goes through closeEvent, so this command also ends a running build; it stays enabled during
    // one.
    close();
}

void TfAlbum::ClearAllEntries1Click()
{
    if (FPreviewRunning)
        return;
    FLVAlbum->clear();
    FPanel1->setText("0");
}

void TfAlbum::ImportFiles(const QString &Folder, const QStringList &Names)
{
    FLVAlbum->setUpdatesEnabled(false);
    for (const QString &Name : Names) {
        const QString Path = TForm1::AddBackslash(Folder) + Name;
        // Files with the extension AVI get no row, so the count may come out smaller than the
        // number of names.
        if (TLoadFile::ExtOf(Path) != QLatin1String("AVI"))
            AppendItem({Path, QString(), 0});
    }
    FLVAlbum->setUpdatesEnabled(true);
    UpdateCount();
}

// Imports what the main window shows at this moment: the names come from the rows of its file list
// and the folder from the selection in its tree. Rows already in the album are kept and the new
// ones follow them.
void TfAlbum::AddAllEntries1Click()
{
    if (FPreviewRunning || !Form1)
        return;
    QStringList Names;
    QTreeWidget *List = Form1->SLV1();
    for (int Index = 0; Index < List->topLevelItemCount(); ++Index)
        Names << TForm1::RowFileName(List->topLevelItem(Index));
    ImportFiles(Form1->STV1()->Selection(), Names);
}

void TfAlbum::SelectCaptionFont1Click()
{
    if (!FPreviewRunning && fAPrefs)
        fAPrefs->exec();
}

void TfAlbum::MoveSelected(int Offset)
{
    QTreeWidgetItem *Item = SingleSelection();
    if (FPreviewRunning || !Item)
        return;
    const int Index = FLVAlbum->indexOfTopLevelItem(Item);
    const int Target = Index + Offset;
    // The ends of the list stop the move: the first row with -1 gives -1, and the last of three
    // rows with +1 gives 3, and both are left where they are.
    if (Target < 0 || Target >= FLVAlbum->topLevelItemCount())
        return;
    // Taking an item out does not delete it, so its path, caption and rotation travel along.
    // Target holds for the shortened list too: moving A down in A B C leaves B C, and inserting at
    // 1 gives B A C.
    FLVAlbum->takeTopLevelItem(Index);
    FLVAlbum->insertTopLevelItem(Target, Item);
    // The selection is lost when the row is taken out; it is set again so that repeated clicks
    // keep moving the same row.
    FLVAlbum->clearSelection();
    Item->setSelected(true);
    FLVAlbum->setCurrentItem(Item);
    UpdateCount();
}

void TfAlbum::tbMoveUpClick()
{
    MoveSelected(-1);
}

void TfAlbum::tbMoveDownClick()
{
    MoveSelected(1);
}

void TfAlbum::tbRotateCWClick()
{
    if (QTreeWidgetItem *Item = SingleSelection(); Item && !FPreviewRunning)
        SetRotation(Item, (Item->data(0, kRotationRole).toInt() + 1) % 4);
}

void TfAlbum::tbRotateCCWClick()
{
    // Adding 3 is one step back modulo 4 without passing through a negative number: 0 becomes 3
    // and 1 becomes 0.
    if (QTreeWidgetItem *Item = SingleSelection(); Item && !FPreviewRunning)
        SetRotation(Item, (Item->data(0, kRotationRole).toInt() + 3) % 4);
}

void TfAlbum::Delete1Click()
{
    if (FPreviewRunning)
        return;
    if (QTreeWidgetItem *Item = SingleSelection()) {
        // Deleting a QTreeWidgetItem also removes it from its tree, so the count below is already
        // the new one.
        delete Item;
        UpdateCount();
    }
}

void TfAlbum::LVAlbumDblClick()
{
    QTreeWidgetItem *Item = SingleSelection();
    if (FPreviewRunning || !Item || !frmEdit)
        return;
    frmEdit->Edit1()->setText(Item->text(1));
    const QRect Row = FLVAlbum->visualItemRect(Item);
    // The editor is laid over the caption cell: its left edge is the width of the first column
    // plus 5, which is 225 at the starting width, and it takes the width of the caption column.
    const QPoint At = FLVAlbum->viewport()->mapToGlobal(QPoint(FLVAlbum->columnWidth(0) + 5, Row.top()));
    frmEdit->move(At);
    frmEdit->resize(FLVAlbum->columnWidth(1), frmEdit->height());
    frmEdit->Edit1()->selectAll();
    frmEdit->Edit1()->setFocus();
    // The entry may be gone when the editor returns (the loop ran meanwhile): find it again.
    QPointer<QTreeWidget> List(FLVAlbum);
    const int Index = FLVAlbum->indexOfTopLevelItem(Item);
    // The order of these tests matters. A freed list ends the check before FLVAlbum is used, and
    // Item is only compared as a pointer until it is found in its old place. If the row has moved
    // or gone, the typed caption is dropped.
    if (frmEdit->exec() == QDialog::Accepted && List && Index < FLVAlbum->topLevelItemCount() &&
        FLVAlbum->topLevelItem(Index) == Item)
        Item->setText(1, frmEdit->Edit1()->text());
}

// Returns null after showing its own message, so callers need not report the failure again. Angle
// is in degrees.
std::unique_ptr<TPixelGraphic> TfAlbum::LoadRotated(const QString &FileName, int Angle)
{
    if (Angle % 90 != 0) {
        MessageBox("Error Rotating Image");
        return nullptr;
    }
    try {
        // Whole turns drop out and negative angles wrap: 270 gives 3, 450 gives 5 and then 1, and
        // -90 gives -1 and then 3.
        return LoadRotatedPicture(FileName, (Angle / 90) & 3);
    } catch (const std::exception &) {
        MessageBox("Error Rotating Image");
        return nullptr;
    }
}

void TfAlbum::ViewImage1Click()
{
    QTreeWidgetItem *Item = SingleSelection();
    if (!Item) {
        MessageBox("You must click on a filename first");
        return;
    }
    const QString Path = Item->data(0, kPathRole).toString();
    const int Rotation = Item->data(0, kRotationRole).toInt();
    TBusyCursor Busy;
    // Not modal: after a successful load the viewer stays open when this method returns, so it has
    // no local owner. The failure paths below must delete it themselves.
    auto *Pop = new TfrmThumbVane(this);
    Pop->setWindowTitle(FileNameForDisplay(Path));
    try {
        if (Rotation == 0) {
            Pop->PGImage1()->LoadFromFile(FileNameToBytes(Path).toStdString());
        } else {
            std::unique_ptr<TPixelGraphic> Turned = LoadRotated(Path, Rotation * 90);
            if (!Turned) {
                delete Pop;
                return;
            }
            Pop->PGImage1()->SetPixelGraphic(std::move(Turned));
        }
    } catch (const std::exception &) {
        delete Pop;
        // The normal pointer comes back before the message box waits for a click.
        Busy.Restore();
        MessageBox("Can't load graphic file " + FileNameForDisplay(Path));
        return;
    }
    Pop->SizeToPicture();
    Busy.Restore();
    Pop->show();
}

void TfAlbum::ImageProperties1Click()
{
    const QList<QTreeWidgetItem *> Selected = FLVAlbum->selectedItems();
    if (Selected.isEmpty()) {
        MessageBox("You must click on a filename first");
        return;
    }
    if (!frmFileProp)
        return;
    frmFileProp->FileName = Selected.first()->data(0, kPathRole).toString();
    frmFileProp->exec();
}

void TfAlbum::PreviewCurrentAlbum1Click()
{
    if (FPreviewRunning)
        return;
    // A build stopped with Escape still returns true and previews the pages made so far; one ended
    // by closing the window returns false. The call must stay on the left, because after a false
    // result this window may no longer exist and Preview must not be read.
    if (BuildPages() && Preview)
        Preview(*FPreviewPrinter1, this);
}

// Copies the list and settings into a job, records its pages with progress callbacks that keep the
// window responsive, then gives the printer a function that can record the same pages again.
// Returns whether a preview may be shown.
bool TfAlbum::BuildPages()
{
    TAlbumJob Job;
    Job.Entries = Entries();
    const int Count = int(Job.Entries.size());
    // Held in an optional so the busy pointer can be ended before the message box, while an
    // exception still cleans it up.
    std::optional<TBusyCursor> Busy(std::in_place);
    FPB1->setValue(0);
    // A QProgressBar whose minimum and maximum are both 0 shows an endless busy animation, so an
    // empty album gets a maximum of 1.
    FPB1->setMaximum(std::max(1, Count));
    FClosedDuringBuild = false;
    TPreviewPrinter &Printer = *FPreviewPrinter1;
    SetBuilding(true);
    // Whatever ends the build, a failing page included, the album's commands come back.
    auto Finish = qScopeGuard([this] {
        SetBuilding(false);
        FPB1->setValue(0);
    });
    if (fAPrefs) {
        Job.Rows = fAPrefs->Rows();
        Job.Cols = fAPrefs->Cols();
        Job.Options.Border = fAPrefs->Border();
        Job.Options.PrintFrames = fAPrefs->PrintFrames();
        Job.Options.CaptionOption = fAPrefs->CaptionOption();
        Job.Options.Quality = fAPrefs->Quality();
    }
    Job.Options.CaptionColor = ColorOf(FCaptionColor);
    Job.CaptionFont = FCaptionFont;
    TAlbumProgress Progress;
    Progress.Starting = [&](int Index) {
        FPanel0->setText("Hit ESC to break - " + FileNameForDisplay(Job.Entries[std::size_t(Index)].Path));
        // Index counts from 0 and the text from 1: the first of 12 pictures shows as 1/12.
        FPanel1->setText(QString("%1/%2    ").arg(Index + 1).arg(Count));
    };
    // Pictures that cannot be shown are named together once the pages are built: a folder of
    // broken files asks for one OK, not one per file.
    QStringList Unreadable;
    Progress.Done = [&](int Index, bool Drawn) {
        if (!Drawn) {
            Unreadable << "Can't load graphic file " + FileNameForDisplay(Job.Entries[std::size_t(Index)].Path);
        }
        FPB1->setValue(Index + 1);
        // This is where Escape and closing the window get through. The flag has to be read after
        // it, since the handlers run inside this call; false stops the build.
        QApplication::processEvents();
        return FPreviewRunning;
    };
    const int Laid = RecordAlbumPages(Printer, Job, Progress);
    // Printing on other paper makes the same pages again, without the boxes and the progress: the
    // entries the preview holds, as they were when it was made.
    Job.Entries.resize(std::size_t(Laid));
    Job.BorderDpi = Printer.PixelsPerInchX();
    // The job is captured by value because the function outlives this call. The progress callbacks
    // refer to local variables here and so must not be captured with it.
    Printer.SetLayout([Job](TPreviewPrinter &Again) { RecordAlbumPages(Again, Job); });
    Printer.ZoomOption = TZoomOption::zoFitToPage;
    // The guard now serves only exceptions. Its work is done by hand here so that commands are
    // enabled before the message box opens, and so that it cannot touch a window freed during that
    // box.
    Finish.dismiss();
    SetBuilding(false);
    FPB1->setValue(0);
    Busy.reset();
    FPanel0->setText("Done");
    repaint();
    // Comes before the list of unreadable files, so a window the user has closed brings up no
    // message either.
    if (FClosedDuringBuild)
        return false;
    if (!Unreadable.isEmpty()) {
        // The program may free the window while the box waits.
        const QPointer<TfAlbum> Self(this);
        MessageBox(Unreadable.join('\n'));
        if (!Self)
            return false;
    }
    return true;
}

// Sets landscape and a grid of 6 by 6, or 36 pictures a page, then runs the normal preview. The
// values go into Frame Setup first because BuildPages reads them there, and they stay in force for
// later previews and saves.
void TfAlbum::ContactSheet()
{
    FPreviewPrinter1->Orientation = QPageLayout::Landscape;
    if (fAPrefs) {
        fAPrefs->SetCols(6);
        fAPrefs->SetRows(6);
        fAPrefs->SetBorder(20);
    }
    PreviewCurrentAlbum1Click();
}

void TfAlbum::tbContactSheetClick()
{
    if (!FPreviewRunning)
        ContactSheet();
}

void TfAlbum::ToolButton9Click()
{
    if (!FPreviewRunning && frmPubWizard)
        frmPubWizard->exec();
}

void CreateAlbumWindows()
{
    // The order is fixed: the three dialogs take the album window as parent, and the connection
    // below needs both Frame Setup and the wizard.
    fAlbum = new TfAlbum;
    fAPrefs = new TfAPrefs(fAlbum);
    frmEdit = new TfrmEdit(fAlbum);
    frmPubWizard = new TfrmPubWizard(fAlbum);
    // Frame Setup's caption choice reaches the wizard at once.
    QObject::connect(fAPrefs->rgCaption(), &QButtonGroup::idClicked, frmPubWizard,
                     [](int Id) { frmPubWizard->SetCaptionOption(Id); });
    // The album prints through the same page setup as the main window's report: its stored defaults,
    // its preview window and its dialog.
    fAlbum->PreviewPrinter1().Loaded();
    // Until these two are assigned, the album builds pages without showing them and its Page Setup
    // command does nothing.
    fAlbum->Preview = [](TPreviewPrinter &Printer, QWidget *Parent) { Printer.Preview(Parent); };
    fAlbum->PageSetup = [](TPreviewPrinter &Printer, QWidget *Parent) { Printer.PageSetup(Parent); };
}

void DestroyAlbumWindows()
{
    // The dialogs are children of the album window and are deleted with it, so their pointers are
    // only cleared, and before the delete, so that nothing running during it finds a dialog half
    // destroyed.
    fAPrefs = nullptr;
    frmEdit = nullptr;
    frmPubWizard = nullptr;
    delete fAlbum;
    fAlbum = nullptr;
}
