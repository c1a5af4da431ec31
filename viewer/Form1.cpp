/*
 * Builds and runs the main window: a folder tree, a file list, a pane for the selected picture and
 * a status bar with a busy lamp. The constructor adds what the designed form lacks, ties commands
 * to methods by object name and reads the settings; the first showing then opens a file or the
 * stored folder. Opening a folder fills and sorts the list, and selecting a row there shows its
 * picture. Closing clears the selection, stops playback, waits for the loaders and only then
 * writes the settings that the next start reads.
 */
#include "Form1.h"

#include "Bookmarks.h"
#include "DDEHandler.h"
#include "DragRule.h"
#include "LoadFile.h"
#include "MetafileImage.h"
#include "NView.h"
#include "Prefs.h"
#include "ToolWindows.h"
#include "imagelib/gui/PGImage.h"
#include "imagelib/gui/PGTwainU.h"
#include "imagelib/gui/WindowPlacement.h"
#include "platform/files/FileNames.h"
#include "platform/help/Help.h"
#include "platform/settings/Settings.h"
#include "ui_Form1.h"
#include "viewer/controls/LedLamp.h"
#include "viewer/controls/PrevPrinter.h"
#include "viewer/controls/StatusBar.h"
#include "viewer/controls/SystemTreeView.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>

#include <set>

namespace {

// The window's own icon: the product's initial on the splash window's blue.
QIcon MorvaneIcon()
{
    // Each size is drawn for itself rather than scaled, so small icons stay sharp: at 32 the
    // corner radius is about 5.3 and the letter's pixel size 24.
    QIcon Icon;
    for (const int Size : {16, 32, 64}) {
        QPixmap Pixmap(Size, Size);
        Pixmap.fill(Qt::transparent);
        QPainter Painter(&Pixmap);
        Painter.setRenderHint(QPainter::Antialiasing);
        Painter.setPen(Qt::NoPen);
        Painter.setBrush(QColor(40, 80, 150));
        Painter.drawRoundedRect(QRectF(0, 0, Size, Size), Size / 6.0, Size / 6.0);
        QFont Letter;
        Letter.setPixelSize(Size * 3 / 4);
        Letter.setBold(true);
        Painter.setFont(Letter);
        Painter.setPen(Qt::white);
        Painter.drawText(QRect(0, 0, Size, Size), Qt::AlignCenter, "M");
        Painter.end();
        Icon.addPixmap(Pixmap);
    }
    return Icon;
}

const char *const kWebSite = "https://morvane.example.org/";
const char *const kMailAddress = "mailto:support@morvane.example.org";

} // namespace

// The order of the steps counts. SetUpPane makes the view that BuildPopupMenus gives a menu, and
// ConnectHandlers needs that menu as well as the timer and the seconds box. FormCreate comes last
// because it may already run waiting commands, which can need the message functions and everything
// else in place.
TForm1::TForm1(QWidget *Parent) : QMainWindow(Parent), ui(new Ui::Form1)
{
    ui->setupUi(this);
    FSeconds = new QSpinBox(this);
    FSeconds->setObjectName("Seconds");
    FTimer1 = new QTimer(this);
    FTimer1->setObjectName("Timer1");
    FMorvaneDdeServer = new TDdeServerConv("MorvaneDdeServer", this);
    FMorvaneDdeServer->OnExecuteMacro = [this](QObject *Sender, const QStringList &Msg) {
        MorvaneDdeServerExecuteMacro(Sender, Msg);
    };
    SetUpStatusBar();
    SetUpPane();
    SetUpPrinter();
    BuildPopupMenus();
    ConnectHandlers();
    DisableMissingCommands();
    // The texts carry file names, which may look like markup: a name is shown as it is spelt.
    auto Box = [](QMessageBox::Icon Icon, const QString &Title, const QString &Text,
                  QMessageBox::StandardButtons Buttons) {
        // These boxes serve the file manager too: each speaks for the window the user works in.
        return ShowMessageBox(nullptr, Icon, Title, Text, Buttons, Qt::PlainText);
    };
    MessageBox = [Box](const QString &Text) { Box(QMessageBox::Information, "Morvane", Text, QMessageBox::Ok); };
    // True for Yes alone, so a box closed in another way counts as a refusal.
    ConfirmBox = [Box](const QString &Text) {
        return Box(QMessageBox::Question, "Confirm", Text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    WarningBox = [Box](const QString &Text) { Box(QMessageBox::Warning, "Morvane", Text, QMessageBox::Ok); };
    FormCreate();
}

// The global pointer is cleared only when it means this window; one that already points to another
// stays.
TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

// Searches the whole object tree by exact name and gives nullptr for an unknown one. The callers
// here use the result at once, so renaming an action in the form means changing its name in the
// tables below too.
QAction *TForm1::Action(const char *Name) const
{
    return findChild<QAction *>(Name);
}
TmvSystemTreeView *TForm1::STV1() const
{
    return ui->STV1;
}
QTreeWidget *TForm1::SLV1() const
{
    return ui->SLV1;
}
QWidget *TForm1::RightMain() const
{
    return ui->RightMain;
}
QMenu *TForm1::Bookmarks1() const
{
    return ui->Bookmarks1;
}

QString TForm1::ReadSetting(const QString &Key, const QString &Name, const QString &Default) const
{
    // The leading :: picks the free function; without it the method would call itself.
    return ::ReadSetting(Key, Name, Default);
}

void TForm1::WriteSetting(const QString &Key, const QString &Name, const QString &Value) const
{
    ::WriteSetting(Key, Name, Value);
}

void TForm1::SetUpStatusBar()
{
    FSB1 = new TmvStatusBar(this);
    FSB1->setObjectName("SB1");
    FSB1->setSizeGripEnabled(false);
    setStatusBar(FSB1);
    const struct
    {
        int Width;
        TAlignment Alignment;
    } Panels[] = {{25, TAlignment::taCenter},
                  {80, TAlignment::taCenter},
                  {60, TAlignment::taCenter},
                  {250, TAlignment::taLeftJustify},
                  {50, TAlignment::taLeftJustify}};
    for (const auto &Layout : Panels) {
        TmvStatusPanel *Panel = FSB1->Panels().Add();
        Panel->SetWidth(Layout.Width);
        Panel->SetAlignment(Layout.Alignment);
    }
    // Panel 0 holds the busy lamp: red while a file loads, maroon otherwise. The panel draws
    // nothing itself; the lamp sits over it.
    TmvStatusPanel *Lamp = FSB1->Panels()[0];
    Lamp->SetPanelType(TmvStatusPanelType::sptOwnerDraw);
    Lamp->OnDrawPanel = [](TmvStatusBar *, TmvStatusPanel *, QPainter &, const QRect &) {};
    FLedLamp1 = new TLedLamp(FSB1);
    FLedLamp1->setObjectName("LedLamp1");
    FLedLamp1->SetTrueColor(Qt::red);
    FLedLamp1->SetFalseColor(QColor(128, 0, 0));
    FLedLamp1->SetLEDStyle(TLEDStyle::LEDHorizontal);
    // The lamp is a child of the bar and is placed by PlaceBusyLamp, not by a layout, so
    // eventFilter puts it back over its panel whenever the bar is resized or shown.
    FSB1->installEventFilter(this);
    PlaceBusyLamp();
}

void TForm1::SetUpPane()
{
    // This view and the metafile view below start hidden at the same spot, 4 pixels in from the
    // pane's corner, since one pane serves both kinds of picture.
    FPGImage1 = new TPGImage(ui->RightMain);
    FPGImage1->setObjectName("PGImage1");
    FPGImage1->hide();
    FPGImage1->setFrameShape(QFrame::NoFrame);
    // The window sizes the view itself (natural size or fitted), and the view stretches the
    // picture into whatever size it is given, keeping its shape.
    FPGImage1->SetAutoSize(false);
    FPGImage1->SetStretch(sAlwaysKAR);
    FPGImage1->SetZoomFactor(1.0);
    FPGImage1->SetShowHourGlass(false);
    FPGImage1->SetReadWarningAction(pgwaIgnore);
    // The display copy is made on the view's thread, so a large picture never stalls the window.
    FPGImage1->SetUseThread(true);
    FPGImage1->move(4, 4);
    FImage1 = new TMetafileImage(ui->RightMain);
    FImage1->setObjectName("Image1");
    FImage1->hide();
    FImage1->move(4, 4);
    SetUpGIFPlayer();
    SetUpAviPlayer();
    ui->RightMain->installEventFilter(this);
    // Starts from the palette's window colour; ReadWindowSettings replaces it when a colour is
    // stored.
    SetPaneColor(ui->RightMain->palette().color(QPalette::Window));
}

// The menus take existing actions instead of making new ones, so a command that is disabled or
// retitled changes here and wherever else it appears. The actions therefore have to exist under
// these names when this runs.
void TForm1::BuildPopupMenus()
{
    FPopupMenu1 = new QMenu(this);
    FPopupMenu1->setObjectName("PopupMenu1");
    auto Add = [this](QMenu *Menu, const char *Name) { Menu->addAction(Action(Name)); };
    for (const char *Name : {"ZoomIn1", "RefreshFile1"})
        Add(FPopupMenu1, Name);
    FPopupMenu1->addSeparator();
    for (const char *Name : {"EditFileinMorvane1", "EditwithExternalEditor1", "ConvertwithVaneConverter1"})
        Add(FPopupMenu1, Name);
    FPopupMenu1->addSeparator();
    for (const char *Name : {"ViewAllFiles1", "Update1", "RenameFile2", "IncrementalRename1", "DeleteFiles1"})
        Add(FPopupMenu1, Name);
    FPopupMenu1->addSeparator();
    for (const char *Name : {"EXIFData1", "ImageProperties1", "FileAttributes2"})
        Add(FPopupMenu1, Name);
    FPopupMenu1->addSeparator();
    QMenu *Wallpaper = FPopupMenu1->addMenu("Set As Wallpaper");
    // A submenu is reached through its menu action; the name lets Action find this one.
    Wallpaper->menuAction()->setObjectName("SetAsWallpaper1");
    for (const char *Name : {"Centered1", "Tiled1", "Stretched1"})
        Add(Wallpaper, Name);
    Add(FPopupMenu1, "RemoveWallpaper1");

    FPopupMenu2 = new QMenu(this);
    FPopupMenu2->setObjectName("PopupMenu2");
    for (const char *Name : {"AddFolder1", "DeleteFolder1", "Refresh1"})
        Add(FPopupMenu2, Name);

    // The list reports the click in coordinates of its viewport, below the header, whereas the
    // plain pane reports its own; each position is mapped from the widget it belongs to.
    ui->SLV1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->SLV1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &Pos) { FPopupMenu1->popup(ui->SLV1->viewport()->mapToGlobal(Pos)); });
    ui->RightMain->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->RightMain, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &Pos) { FPopupMenu1->popup(ui->RightMain->mapToGlobal(Pos)); });
    FPGImage1->SetPicBoxPopupMenu(FPopupMenu1);
    ui->STV1->SetPopupMenuMethod(TPopupMenuMethod::pmmUser);
    ui->STV1->SetPopupMenu(FPopupMenu2);
}

// Commands offered in several places, such as Copy1 and CopyClipButton, are separate actions
// joined to one handler. Each of them has to be named here; an action left out does nothing when
// chosen.
void TForm1::ConnectHandlers()
{
    auto On = [this](const char *Name, void (TForm1::*Handler)()) {
        connect(Action(Name), &QAction::triggered, this, Handler);
    };
    connect(ui->STV1, &TmvCustomSystemTreeView::Change, this, &TForm1::STV1Change);
    // Fires for every change of the selection, including one made by code; OpenFile relies on this
    // to show the picture.
    connect(ui->SLV1, &QTreeWidget::itemSelectionChanged, this, &TForm1::SLV1Change);
    ui->SLV1->header()->setSectionsClickable(true);
    connect(ui->SLV1->header(), &QHeaderView::sectionClicked, this, &TForm1::SLV1ColumnClick);
    connect(FPopupMenu1, &QMenu::aboutToShow, this, &TForm1::PopupMenu1Popup);
    connect(FTimer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    // Connected before FormCreate sets the value, so UpDown1Click already runs during start-up.
    connect(FSeconds, &QSpinBox::valueChanged, this, &TForm1::UpDown1Click);
    On("Update1", &TForm1::Update1Click);
    On("VaneAlbums1", &TForm1::AlbumMaker1Click);
    On("tbPhotoAlbum", &TForm1::tbPhotoAlbumClick);
    On("ThumbVane1", &TForm1::tbThumbVaneClick);
    On("tbThumbVane", &TForm1::tbThumbVaneClick);
    On("ThumbVaneCreator1", &TForm1::ThumbVaneCreator1Click);
    On("ToolButton5", &TForm1::ThumbVaneCreator1Click);
    On("SetPreferences1", &TForm1::SetPreferences1Click);
    On("ViewAllFiles1", &TForm1::ViewAllFiles1Click);
    On("Refresh1", &TForm1::Refresh1Click);
    On("NextImageButton", &TForm1::NextImageButtonClick);
    On("PreviousImageButton", &TForm1::PreviousImageButtonClick);
    On("MorvaneBtn", &TForm1::MorvaneBtnClick);
    On("AddBookmark1", &TForm1::AddBookmark1Click);
    On("EditBookmarks1", &TForm1::EditBookmarks1Click);
    On("ZoomIn1", &TForm1::ZoomIn1Click);
    On("RefreshFile1", &TForm1::RefreshFile1Click);
    On("AutoZoom", &TForm1::AutoZoomClick);
    On("SetColor", &TForm1::SetColorClick);
    On("SetColor1", &TForm1::SetColorClick);
    On("Copy1", &TForm1::Copy1Click);
    On("CopyClipButton", &TForm1::Copy1Click);
    On("Centered1", &TForm1::Centered1Click);
    On("Tiled1", &TForm1::Tiled1Click);
    On("Stretched1", &TForm1::Stretched1Click);
    On("RemoveWallpaper1", &TForm1::RemoveWallpaper1Click);
    On("Contents1", &TForm1::Contents1Click);
    On("SearchForHelpOn1", &TForm1::SearchForHelpOn1Click);
    On("FeatureOverview1", &TForm1::FeatureOverview1Click);
    On("HowToUseHelp1", &TForm1::HowToUseHelp1Click);
    On("Gotoourwebsite1", &TForm1::Gotoourwebsite1Click);
    On("emailus1", &TForm1::emailus1Click);
    On("Quit1", &TForm1::Quit1Click);
    On("PrintDirectoryListings1", &TForm1::Print1Click);
    On("PageSetup1", &TForm1::PageSetup1Click);
    On("DeleteFile1", &TForm1::DeleteFile1Click);
    On("DeleteFiles1", &TForm1::DeleteFile1Click);
    On("RenameFile1", &TForm1::RenameFile1Click);
    On("RenameFile2", &TForm1::RenameFile1Click);
    On("FileAttributes1", &TForm1::FileAttributes1Click);
    On("FileAttributes2", &TForm1::FileAttributes1Click);
    On("AddFolder1", &TForm1::AddFolder1Click);
    On("DeleteFolder1", &TForm1::DeleteFolder1Click);
    On("InExternalEditor1", &TForm1::EditFile1Click);
    On("OpenExternalEditor1", &TForm1::EditFile1Click);
    On("EditwithExternalEditor1", &TForm1::EditFile1Click);
    On("ImageProperties1", &TForm1::ImageProperties1Click);
    On("EXIFData1", &TForm1::EXIFData1Click);
    for (const char *Name : {"SearchFiles1", "VaneSearch1", "SearchButton"})
        On(Name, &TForm1::SearchFiles1Click);
    On("IncrementalRename1", &TForm1::IncrementalRenameFiles1Click);
    On("AboutMorvane1", &TForm1::AboutMorvane1Click);
    On("VaneConverter1", &TForm1::Convert1Click);
    On("ConvertwithVaneConverter1", &TForm1::Convert1Click);
    On("ToolButton1", &TForm1::Convert1Click);
    On("VaneEdit1", &TForm1::tbAcquireClick);
    On("tbAcquire", &TForm1::tbAcquireClick);
    On("InMorvane1", &TForm1::EditFileinMorvane1Click);
    On("OpenMorvaneEditor1", &TForm1::EditFileinMorvane1Click);
    On("EditFileinMorvane1", &TForm1::EditFileinMorvane1Click);
    for (const char *Name : {"MoveFiles1", "VaneMover1", "MoveButton"})
        On(Name, &TForm1::MoveFiles1Click);
    connect(ui->SLV1, &QTreeWidget::itemDoubleClicked, this, &TForm1::EditFileinMorvane1Click);
    // The window sees these keys wherever the focus is inside it.
    const std::pair<QKeySequence, int> Keys[] = {
        {QKeySequence(Qt::Key_Delete), Qt::Key_Delete},
        {QKeySequence(Qt::KeypadModifier | Qt::Key_Plus), Qt::Key_Plus},
        {QKeySequence(Qt::KeypadModifier | Qt::Key_Minus), Qt::Key_Minus},
        {QKeySequence(Qt::Key_Plus), Qt::Key_Plus},
        {QKeySequence(Qt::Key_Minus), Qt::Key_Minus},
        {QKeySequence(Qt::Key_F1), Qt::Key_F1},
        {QKeySequence(Qt::Key_F2), Qt::Key_F2},
        {QKeySequence(Qt::Key_F3), Qt::Key_F3},
        {QKeySequence(Qt::Key_F5), Qt::Key_F5},
        {QKeySequence(Qt::Key_F8), Qt::Key_F8},
    };
    // Except where the focused control needs them: + and - open and close the tree's nodes.
    ui->STV1->installEventFilter(this);
    // The keypad's + and - are separate key sequences but give the same code, so FormKeyDown needs
    // one case for each sign.
    for (const auto &[Sequence, Key] : Keys) {
        auto *Shortcut = new QShortcut(Sequence, this);
        const int K = Key;
        connect(Shortcut, &QShortcut::activated, this, [this, K] { FormKeyDown(K, Qt::NoModifier); });
    }
}

// Runs once during construction, so the ToolWindows entries have to be filled in before the window
// is made. The property records that the command is off for good, which the enabled flag alone
// cannot tell from one that is off for the moment.
void TForm1::DisableMissingCommands()
{
    // The converter, the album maker, the editor and the contact-sheet creator live with the image
    // tools; a program without them keeps their commands off.
    const auto Disable = [this](std::initializer_list<const char *> Names) {
        for (const char *Name : Names) {
            Action(Name)->setEnabled(false);
            Action(Name)->setProperty(kMissingCommand, true);
        }
    };
    if (!ToolWindows().ConvertFile)
        Disable({"VaneConverter1", "ConvertwithVaneConverter1", "ToolButton1"});
    if (!ToolWindows().ShowAlbum)
        Disable({"VaneAlbums1", "tbPhotoAlbum"});
    if (!ToolWindows().ShowThumbnails)
        Disable({"ThumbVane1", "tbThumbVane"});
    if (!ToolWindows().ShowThumbEdit)
        Disable({"ThumbVaneCreator1", "ToolButton5"});
    if (!ToolWindows().ShowEditor)
        Disable({"VaneEdit1", "tbAcquire", "InMorvane1", "OpenMorvaneEditor1", "EditFileinMorvane1"});
}

void TForm1::FormCreate()
{
    setWindowTitle(VersionText + " by Brenmoor Software");
    setWindowIcon(MorvaneIcon());
    FSortColumn = 0;
    FSortAscending = true;
    // Set before ReadWindowSettings, which looks up the stored bounds under this key.
    SettingsKey = kSettingsKey;
    SetPlacementMainWindow(this);
    BookmarkList.clear();
    LoadBookmarks();
    // Toolbar: the interval edit sits after the previous/next buttons' separator.
    FSeconds->setRange(1, 60);
    FSeconds->setWrapping(false);
    FSeconds->setValue(4);
    FSeconds->setToolTip("Seconds");
    // Only the arrows change the interval, so its text is always one the slide show can use and the
    // window's keys reach their commands even when the edit has the focus.
    if (auto *Edit = FSeconds->findChild<QLineEdit *>())
        Edit->setReadOnly(true);
    ui->ToolBar1->insertWidget(Action("MorvaneBtn"), FSeconds);
    const std::pair<const char *, QStyle::StandardPixmap> Icons[] = {
        {"PreviousImageButton", QStyle::SP_ArrowBack},
        {"NextImageButton", QStyle::SP_ArrowForward},
        {"MorvaneBtn", QStyle::SP_MediaPlay},
        {"MoveButton", QStyle::SP_DirIcon},
        {"tbAcquire", QStyle::SP_DesktopIcon},
        {"tbPhotoAlbum", QStyle::SP_FileDialogContentsView},
        {"ToolButton1", QStyle::SP_BrowserReload},
        {"SearchButton", QStyle::SP_FileDialogDetailedView},
        {"tbThumbVane", QStyle::SP_FileDialogListView},
        {"ToolButton5", QStyle::SP_FileDialogNewFolder},
        {"SetColor", QStyle::SP_DialogResetButton},
        {"AutoZoom", QStyle::SP_TitleBarMaxButton},
        {"CopyClipButton", QStyle::SP_DialogSaveButton},
    };
    for (const auto &[Name, Pixmap] : Icons)
        Action(Name)->setIcon(style()->standardIcon(Pixmap));
    ui->SLV1->setColumnWidth(0, 160);
    ui->SLV1->setColumnWidth(1, 60);
    ui->SLV1->setColumnWidth(3, 140);
    // Comes after the built-in values above, which would otherwise overwrite the stored seconds.
    ReadWindowSettings();
    ui->SLV1->setFocus();
    // Rows start dragging by themselves; files come in from other programs.
    ui->SLV1->setProperty(kDragSourceTag, 1);
    ui->SLV1->setDragEnabled(true);
    // The list only gives files out; drops are taken by the window, which setAcceptDrops turns on.
    ui->SLV1->setDragDropMode(QAbstractItemView::DragOnly);
    setAcceptDrops(true);
    // Commands that came before the window existed run now. The handler outlives no window: a
    // command for a window that is gone is dropped.
    SetCommandHandler([Window = QPointer<TForm1>(this)](QObject *Sender, const QStringList &Msg) {
        if (Window)
            Window->MorvaneDdeServerExecuteMacro(Sender, Msg);
    });
}

// Reads what WriteWindowSettings stored, in an order that matters: the window gets its size first,
// because the shares of both splitters are worked out from width() and height().
void TForm1::ReadWindowSettings()
{
    // Each number falls back to its own default when the stored text is not one, so a damaged value
    // never keeps the later settings (deletion confirmation above all) from being read.
    DeletionMode = ReadProgramIntSetting("Deletions");
    // A first start has no stored bounds. The design's 620 x 460 in the screen's corner left most of
    // a desktop screen unused and the tree too narrow for its names: the window takes two thirds of
    // the screen (never less than the design's size), centred, and the tree a share of it.
    const bool FirstStart =
        ReadSetting(SettingsKey, "Width", {}).isNull() && ReadSetting(SettingsKey, "Height", {}).isNull();
    int LeftWidth = std::max(0, ReadProgramIntSetting("LeftWidth"));
    // A first start means that neither Width nor Height is stored, not merely that one is missing.
    // On a screen area of 1920 x 1080 the window becomes 1280 x 720 and the left side at least 384
    // wide; on an area 800 wide, two thirds would be 533, so the design's 620 is kept.
    if (FirstStart) {
        const QRect Area = PlacementArea();
        resize(std::max(ReadProgramIntSetting("Width"), Area.width() * 2 / 3),
               std::max(ReadProgramIntSetting("Height"), Area.height() * 2 / 3));
        if (ReadSetting(SettingsKey, "LeftWidth", {}).isNull())
            LeftWidth = std::max(LeftWidth, width() * 3 / 10);
    } else {
        move(ReadProgramIntSetting("Left"), ReadProgramIntSetting("Top"));
        resize(std::max(1, ReadProgramIntSetting("Width")), std::max(1, ReadProgramIntSetting("Height")));
    }
    // Stored bounds from a larger or another screen would leave the window partly off this one.
    PlaceOnFirstShowing(this, FirstStart);
    // The panels keep their stored sizes when the window takes its size; the pane and the list take
    // the rest, so the sizes written at close are the ones read here.
    ui->Splitter1->setStretchFactor(0, 0);
    ui->Splitter1->setStretchFactor(1, 1);
    ui->Splitter2->setStretchFactor(0, 0);
    ui->Splitter2->setStretchFactor(1, 1);
    ui->Splitter1->setSizes({LeftWidth, std::max(1, width() - LeftWidth)});
    const int LeftHeight = std::max(0, ReadProgramIntSetting("LeftHeight"));
    ui->Splitter2->setSizes({LeftHeight, std::max(1, height() - LeftHeight)});
    FSeconds->setValue(std::clamp(ReadProgramIntSetting("Seconds"), 1, 60));
    ConfirmDeletions = ReadProgramSetting("Confirm Deletions") == "1";
    // The number holds red in its lowest byte, then green, then blue: 16744512 gives red 64, green
    // 128 and blue 255. -1 stands for no stored colour, and the pane keeps the palette's.
    const int Color = ReadProgramIntSetting("BG Color");
    if (Color != -1)
        SetPaneColor(QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF));
}

// Qt sends a show event every time the window reappears, so the flag limits the start-up work to
// the first. It is set before FormShow, whose message box can let further events in.
void TForm1::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TForm1::FormShow()
{
    // Registers the program with the scanner interface before EnableAcquire offers scanning, and
    // skips both where TWAIN is not available.
    if (TwainIsAvailable()) {
        TwainRegisterApp(1, 0, 2, 1, "1.0", "Morvane by Brenmoor Software", "Morvane", "Morvane");
        if (ToolWindows().EnableAcquire)
            ToolWindows().EnableAcquire();
    }
    // The tree is made ready and the masks are built before any folder opens, since OpenFolder
    // selects in the tree and fills the list by FFileMasks.
    ui->STV1->HandleNeeded();
    BuildFileMasks();
    try {
        // Exactly one argument is taken as a file to show. With none or several, the folder stored
        // at the last close is opened if it still exists; otherwise nothing is opened.
        if (CommandLine.size() == 1) {
            OpenFile(AbsoluteFileName(CommandLine.first()));
            return;
        }
        const QString Directory = FileNameFromText(ReadProgramSetting("Directory"));
        if (!Directory.isEmpty() && IsDirectoryPath(Directory))
            OpenFolder(AbsoluteFileName(Directory));
    } catch (const std::exception &E) {
        MessageBox(QString::fromStdString(E.what()));
    }
}

void TForm1::OpenFolder(const QString &Folder)
{
    ui->STV1->SetSelection(Folder);
    // A folder the tree could not select is named itself, not by the tree's empty selection.
    const QString Selected = ui->STV1->Selection();
    FillFileList(ui->SLV1, Selected.isEmpty() ? Folder : Selected, FSB1, FFileMasks);
    // FSortColumn and FSortAscending are left as they are, so the order chosen for the last folder
    // also holds for this one.
    AlphaSort();
}

void TForm1::OpenFile(const QString &FileName)
{
    // Expects an absolute path. "/pics/a.jpg" gives "/pics"; for "/a.jpg" the slash is at 0, and
    // the minimum length of 1 keeps "/" instead of an empty folder.
    const QString Folder = FileName.left(std::max<qsizetype>(1, FileName.lastIndexOf('/')));
    OpenFolder(Folder);
    // Starts from an empty selection, so the last test tells whether this file's row was found and
    // not whether some other row was left selected.
    ui->SLV1->clearSelection();
    // Only the file's own row, and only when the tree reached its folder: another folder's file of
    // the same name is another file. The selection shows the file.
    const QString Name = FileName.mid(FileName.lastIndexOf('/') + 1);
    if (ui->STV1->Selection() == Folder)
        for (int I = 0; I < ui->SLV1->topLevelItemCount(); ++I)
            if (QTreeWidgetItem *Row = ui->SLV1->topLevelItem(I); RowFileName(Row) == Name) {
                // Making the row current also selects it, which runs SLV1Change and so shows the
                // picture.
                ui->SLV1->setCurrentItem(Row);
                ui->SLV1->scrollToItem(Row);
                break;
            }
    // The named file itself, even when the tree could not select its folder and still shows
    // another one.
    if (ui->SLV1->selectedItems().isEmpty())
        ShowImageFile(FileName);
}

// The flag lets the closing work run once; a later close event is simply accepted. The main window
// stops its own work and saves before the tool windows are hidden.
void TForm1::closeEvent(QCloseEvent *Event)
{
    if (!FClosed) {
        FClosed = true;
        FormClose();
        if (ToolWindows().Hide)
            ToolWindows().Hide();
    }
    Event->accept();
}

// The selection goes and the timer stops before the loaders are waited for, so neither can ask for
// another picture behind the wait. The settings come last and are read from the widgets, which
// still exist at this point.
void TForm1::FormClose()
{
    if (!ui->SLV1->selectedItems().isEmpty())
        ui->SLV1->clearSelection();
    FTimer1->stop();
    StopAviPlayer();
    FPGImage1->hide();
    FImage1->hide();
    HideGIFPlayer();
    FLoaders.WaitAll();
    WriteWindowSettings();
}

void TForm1::WriteWindowSettings()
{
    WriteSetting(SettingsKey, "LeftWidth", QString::number(ui->LeftMain->width()));
    WriteSetting(SettingsKey, "LeftHeight", QString::number(ui->LeftTop->height()));
    WriteSetting(SettingsKey, "Seconds", FSeconds->text());
    // FileNameToText is undone by FileNameFromText in FormShow; both sides have to change
    // together.
    WriteSetting(SettingsKey, "Directory", FileNameToText(ui->STV1->Selection()));
    // x() and y() include the window frame, as move() does, while width() and height() leave it
    // out, as resize() does, so stored bounds come back without creeping.
    WriteSetting(SettingsKey, "Left", QString::number(x()));
    WriteSetting(SettingsKey, "Top", QString::number(y()));
    WriteSetting(SettingsKey, "Width", QString::number(width()));
    WriteSetting(SettingsKey, "Height", QString::number(height()));
    // Written only after a change of colour; otherwise the stored value, or its absence, stays as
    // it is. Red 64, green 128 and blue 255 pack into 16744512, the order ReadWindowSettings
    // unpacks.
    if (BackgroundColorChanged) {
        const QColor Color = ui->RightMain->palette().color(QPalette::Window);
        WriteSetting(SettingsKey, "BG Color",
                     QString::number(Color.red() | Color.green() << 8 | Color.blue() << 16));
    }
}

// Watches three widgets and lets their events pass on: the base call at the end decides the
// result, so accepting an override does not swallow the key.
bool TForm1::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == ui->RightMain && Event->type() == QEvent::Resize)
        RightMainResize();
    if (Watched == FSB1 && (Event->type() == QEvent::Resize || Event->type() == QEvent::Show))
        PlaceBusyLamp();
    // Accepting a ShortcutOverride tells Qt that the tree wants the key itself; it then arrives as
    // an ordinary key press instead of firing the window's shortcut.
    if (Watched == ui->STV1 && Event->type() == QEvent::ShortcutOverride) {
        const int Key = static_cast<QKeyEvent *>(Event)->key();
        if (Key == Qt::Key_Plus || Key == Qt::Key_Minus)
            Event->accept();
    }
    return QMainWindow::eventFilter(Watched, Event);
}

// Called by the shortcuts of ConnectHandlers rather than by a key event, with the key's code
// stripped of its keypad modifier; a new key needs a line in that table as well as a case here.
void TForm1::FormKeyDown(int Key, Qt::KeyboardModifiers)
{
    switch (Key) {
    case Qt::Key_Plus:
        ZoomIn1Click();
        break;
    case Qt::Key_Minus:
        // Minus is no step back: it shows the selected picture afresh, however often + was
        // pressed.
        ShowSelectedAfresh();
        break;
    case Qt::Key_F1:
        Contents1Click();
        break;
    case Qt::Key_F5:
        Update1Click();
        break;
    case Qt::Key_Delete:
        DeleteFile1Click();
        break;
    case Qt::Key_F2:
        RenameFile1Click();
        break;
    case Qt::Key_F3:
        SearchFiles1Click();
        break;
    case Qt::Key_F8:
        EditFileinMorvane1Click();
        break;
    default:
        break;
    }
}

void TForm1::Contents1Click()
{
    if (!ShowHelpContents())
        MessageBox("The help contents could not be opened.");
}

void TForm1::SearchForHelpOn1Click()
{
    Contents1Click();
}

void TForm1::FeatureOverview1Click()
{
    if (!ShowHelpContext(THelpTopic::Overview))
        MessageBox("The help topic could not be opened.");
}

void TForm1::HowToUseHelp1Click()
{
    if (!ShowHelpOnHelp())
        MessageBox("The help topic could not be opened.");
}

void TForm1::Gotoourwebsite1Click()
{
    QDesktopServices::openUrl(QUrl(kWebSite));
}

void TForm1::emailus1Click()
{
    QDesktopServices::openUrl(QUrl(kMailAddress));
}

void TForm1::Quit1Click()
{
    // Goes through closeEvent, so quitting saves the settings and waits for the loaders just as
    // closing the window does.
    close();
}
