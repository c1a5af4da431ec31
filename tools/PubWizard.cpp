/*
 * Runs the wizard from its first page to the written web pages. Each showing that the program
 * starts goes back to page 0 and reloads the layout from the preferences, and changes to columns,
 * rows and frames are stored there at once. Button2Click moves forward, and on the last page it
 * starts StartPublishing, which checks the folder and calls WritePublishPages. That method keeps
 * the dialog alive by pumping events from the publisher's progress callback, so reject can run in
 * the middle of it; FPublishing and FStopRequested are the state the two sides share.
 */
#include "PubWizard.h"

#include "APrefs.h"
#include "Album.h"
#include "ToolColorButtons.h"
#include "controls/BrowseDirectoryDlg.h"
#include "controls/ColorButton.h"
#include "imagelib/gui/BusyCursor.h"
#include "imagelib/gui/PGOpenDialog.h"
#include "imagelib/gui/WindowPlacement.h"
#include "platform/files/FileNames.h"
#include "platform/help/Help.h"
#include "platform/shell/ShellFolder.h"
#include "ui_PubWizard.h"
#include "viewer/Form1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QScopeGuard>
#include <QShowEvent>

#include <optional>
#include <tuple>

TfrmPubWizard *frmPubWizard = nullptr;

namespace {

// Counted from 0, so this is the third page; Button2Click checks the folder when leaving it.
constexpr int kFolderPage = 2;

// Folder made with its parents (Parents) or one level. A relative name is refused: it would land
// wherever the program happened to start, and the browser could not be pointed at the pages.
bool MakeWebFolder(const QString &Folder, bool Parents)
{
    if (!QDir::isAbsolutePath(Folder))
        return false;
    if (IsDirectoryPath(Folder))
        return true;
    return (Parents ? QDir().mkpath(Folder) : QDir().mkdir(Folder)) && IsDirectoryPath(Folder);
}

} // namespace

TfrmPubWizard::TfrmPubWizard(QWidget *Parent)
    : QDialog(Parent), ui(new Ui::frmPubWizard), FPGOpenDialog1(std::make_unique<TPGOpenDialog>()),
      FBrowseDirectoryDlg1(new TmvBrowseDirectoryDlg(this)), FMVColorButton1(new TmvColorButton),
      FMVColorButton2(new TmvColorButton)
{
    ui->setupUi(this);
    setModal(true);
    // The color buttons are created without a parent. Adding them to a layout installed on their
    // placeholder hands them to that widget, which then deletes them with the dialog.
    for (const auto &[Place, Button, Name] :
         {std::tuple(ui->MVColorButton1Place, FMVColorButton1, "MVColorButton1"),
          std::tuple(ui->MVColorButton2Place, FMVColorButton2, "MVColorButton2")}) {
        auto *Layout = new QHBoxLayout(Place);
        Layout->setContentsMargins(0, 0, 0, 0);
        Layout->addWidget(Button);
        Button->setObjectName(Name);
        SetupToolColorButton(*Button);
    }
    FBrowseDirectoryDlg1->setObjectName("BrowseDirectoryDlg1");
    FBrowseDirectoryDlg1->SetShowSelectionInStatus(false);
    // The ids are the CaptionOption values themselves: 0 none, 1 file name, 2 caption.
    // SetCaptionOption and PublishOptions find the group by its object name, so the name must stay
    // the same in all three places.
    auto *Captions = new QButtonGroup(this);
    Captions->setObjectName("rgCaptionGroup");
    Captions->addButton(ui->rbNone, 0);
    Captions->addButton(ui->rbFilename, 1);
    Captions->addButton(ui->rbCaption, 2);
    connect(ui->Button1, &QPushButton::clicked, this, &TfrmPubWizard::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TfrmPubWizard::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TfrmPubWizard::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &TfrmPubWizard::Button4Click);
    connect(ui->Button5, &QPushButton::clicked, this, &TfrmPubWizard::Button5Click);
    connect(ui->Button6, &QPushButton::clicked, this, &TfrmPubWizard::Button6Click);
    // These signals also fire when code changes a value, so FormShow's setValue calls run the same
    // slots as the user's clicks.
    connect(ui->udCols, &QSpinBox::valueChanged, this, &TfrmPubWizard::udColsClick);
    connect(ui->udRows, &QSpinBox::valueChanged, this, &TfrmPubWizard::udRowsClick);
    connect(ui->cbPrintFrames, &QCheckBox::toggled, this, &TfrmPubWizard::cbPrintFramesClick);
    connect(ui->cbAutoSharpen, &QCheckBox::toggled, this, &TfrmPubWizard::cbAutoSharpenClick);
    connect(ui->eWebFolder, &QLineEdit::editingFinished, this, &TfrmPubWizard::eWebFolderExit);
    // The three handlers below are defaults that a caller may replace after construction. Plain
    // text keeps a folder name containing markup readable as typed.
    MessageBox = [this](const QString &Text) {
        ShowMessageBox(this, QMessageBox::Information, windowTitle(), Text, QMessageBox::Ok, Qt::PlainText);
    };
    BrowseFolder = [this](QString &Folder) {
        if (!FBrowseDirectoryDlg1->Execute())
            return false;
        Folder = FBrowseDirectoryDlg1->GetSelection();
        return true;
    };
    BrowseBackground = [this] { return FPGOpenDialog1->Execute() ? FPGOpenDialog1->FileName() : QString(); };
    FormCreate();
}

TfrmPubWizard::~TfrmPubWizard()
{
    // Only the wizard the global points at clears it; destroying another instance leaves the
    // pointer alone.
    if (frmPubWizard == this)
        frmPubWizard = nullptr;
}

void TfrmPubWizard::FormCreate()
{
    // The program's folder is not the user's to write into: the album goes into the home folder.
    ui->eWebFolder->setText(TForm1::AddBackslash(GetShellEnvironment().Home) + "MyAlbum");
    // The dialog offers these three types, not the library's whole list it would build itself.
    FPGOpenDialog1->SetUseDefaultFilter(false);
    FPGOpenDialog1->SetFilter("JPG - JPEG (JFIF compliant)|*.jpg|GIF - Graphic Interchange Format|*.gif|"
                              "PNG - Portable Network Graphics|*.png");
    FPGOpenDialog1->SetStretchMode(smFast);
    const QString Backgrounds = TForm1::AddBackslash(QCoreApplication::applicationDirPath()) + "Backgrounds";
    if (IsDirectoryPath(Backgrounds))
        FPGOpenDialog1->SetInitialDir(Backgrounds);
    // 16777215 is 0xFFFFFF, white, for the page background; 0 is black, for its text.
    FMVColorButton1->SetColor(16777215);
    FMVColorButton2->SetColor(0);
}

void TfrmPubWizard::showEvent(QShowEvent *Event)
{
    // A spontaneous show comes from the window system, for example on restoring a minimized
    // window; resetting then would throw the user back to the first page.
    if (!Event->spontaneous())
        FormShow();
    QDialog::showEvent(Event);
}

void TfrmPubWizard::FormShow()
{
    ui->PageControl1->setCurrentIndex(0);
    if (fAPrefs) {
        SetCaptionOption(fAPrefs->CaptionOption());
        // If the spin box limits the stored number, the changed value goes back into the
        // preferences through udRowsClick; the same holds for the columns.
        ui->udRows->setValue(fAPrefs->Rows());
        ui->udCols->setValue(fAPrefs->Cols());
        ui->cbPrintFrames->setChecked(fAPrefs->PrintFrames());
    }
    ui->tbImageQuality->setValue(80);
    ui->tbSharpeningFactor->setValue(60);
    SetNavigation(true);
    // Needed even after the setValue calls: an unchanged value sends no signal, and the album may
    // have changed since the last showing.
    UpdatePageCount();
}

void TfrmPubWizard::SetCaptionOption(int Value)
{
    // A number without a button, such as 3, gives null and leaves the present choice as it is.
    if (QAbstractButton *Button = findChild<QButtonGroup *>("rgCaptionGroup")->button(Value))
        Button->setChecked(true);
}

std::vector<TAlbumEntry> TfrmPubWizard::AlbumEntries() const
{
    // The list is fetched anew on each call. Without a handler or an album maker it is empty,
    // which Button2Click reports to the user.
    if (Entries)
        return Entries();
    return fAlbum ? fAlbum->Entries() : std::vector<TAlbumEntry>();
}

void TfrmPubWizard::UpdatePageCount()
{
    const int Pages = WebPageCount(int(AlbumEntries().size()), ui->udCols->value(), ui->udRows->value());
    ui->ePageCount->setText(WebPageCountText(Pages));
}

TWebPublishOptions TfrmPubWizard::PublishOptions() const
{
    TWebPublishOptions Options;
    Options.Folder = ui->eWebFolder->text();
    Options.ThumbnailSize = ui->udThumbnailSize->value();
    Options.Cols = ui->udCols->value();
    Options.Rows = ui->udRows->value();
    Options.PrintFrames = ui->cbPrintFrames->isChecked();
    Options.MaxSize = ui->udMaxSize->value();
    Options.Quality = ui->tbImageQuality->value();
    Options.AutoSharpen = ui->cbAutoSharpen->isChecked();
    Options.SharpeningFactor = ui->tbSharpeningFactor->value();
    Options.Progressive = ui->cbProgressive->isChecked();
    // checkedId is -1 while no button is checked; that becomes 0, no captions.
    Options.CaptionOption = std::max(0, findChild<QButtonGroup *>("rgCaptionGroup")->checkedId());
    Options.PageName = ui->ePageName->text();
    Options.Title = ui->eTitle->text();
    Options.Header = ui->eHeader->text();
    Options.Footer = ui->eFooter->text();
    Options.BackgroundColor = FMVColorButton1->GetColor();
    Options.TextColor = FMVColorButton2->GetColor();
    Options.BackgroundImage = ui->eBGImage->text();
    Options.UseBackgroundImage = ui->cbUseBGImage->isChecked();
    // What the dialog gave is a file; once the user types over it, it is text again.
    if (!FChosenBackground.isEmpty() && Options.BackgroundImage == FChosenBackground)
        Options.BackgroundFile = FChosenBackground;
    return Options;
}

void TfrmPubWizard::SetNavigation(bool Enabled)
{
    // Only Back and Next are switched; Button3 stays usable, so that a running publication can be
    // stopped.
    ui->Button1->setEnabled(Enabled);
    ui->Button2->setEnabled(Enabled);
}

QString TfrmPubWizard::FolderError(const QString &Folder) const
{
    return "Error creating folder " + FileNameForDisplay(Folder) + "\r\n" +
           "Please use a standard windows path like C:\\MyWebPages";
}

void TfrmPubWizard::Button1Click()
{
    if (ui->PageControl1->currentIndex() > 0)
        ui->PageControl1->setCurrentIndex(ui->PageControl1->currentIndex() - 1);
}

void TfrmPubWizard::Button2Click()
{
    const int Page = ui->PageControl1->currentIndex();
    if (Page >= ui->PageControl1->count() - 1) {
        // Progress pumps events during publishing, so Next must be off before it starts, or a
        // second click would come back in here. StartPublishing turns it on again on both of its
        // ways out.
        SetNavigation(false);
        if (AlbumEntries().empty()) {
            MessageBox("You need to have some image files added to the Album list!");
            SetNavigation(true);
            // The base class closes the dialog directly, since there is no publication to stop.
            QDialog::reject();
            return;
        }
        StartPublishing();
        return;
    }
    if (Page == kFolderPage) {
        const QString Folder = ui->eWebFolder->text();
        // The absolute test comes first because a relative name could match a folder under the
        // current directory. If leaving the edit has already made the folder, this branch is taken
        // and one click is enough.
        if (QDir::isAbsolutePath(Folder) && IsDirectoryPath(Folder)) {
            ui->PageControl1->setCurrentIndex(Page + 1);
        } else if (!MakeWebFolder(Folder, true)) {
            MessageBox(FolderError(Folder));
            ui->eWebFolder->setFocus();
        }
        // A folder just made is shown on its page first; the next Next moves on.
        return;
    }
    ui->PageControl1->setCurrentIndex(Page + 1);
}

void TfrmPubWizard::Button3Click()
{
    reject();
}

void TfrmPubWizard::reject()
{
    // Closing while publishing stops after the picture at hand; the pages hold what was done.
    FStopRequested = true;
    QDialog::reject();
}

void TfrmPubWizard::Button4Click()
{
    ShowHelpContext(THelpTopic::WebPublishing);
}

void TfrmPubWizard::Button5Click()
{
    // The handler starts with the present text, and on Cancel the edit is left alone. setText does
    // not finish an edit, so the chosen folder is first checked by Next.
    QString Folder = ui->eWebFolder->text();
    if (BrowseFolder && BrowseFolder(Folder))
        ui->eWebFolder->setText(Folder);
}

void TfrmPubWizard::Button6Click()
{
    if (!BrowseBackground)
        return;
    const QString Name = BrowseBackground();
    if (!Name.isEmpty()) {
        // Both get the same string, because PublishOptions recognizes a chosen file by comparing
        // the two.
        FChosenBackground = Name;
        ui->eBGImage->setText(Name);
    }
}

void TfrmPubWizard::udColsClick()
{
    if (fAPrefs)
        fAPrefs->SetCols(ui->udCols->value());
    UpdatePageCount();
}

void TfrmPubWizard::udRowsClick()
{
    if (fAPrefs)
        fAPrefs->SetRows(ui->udRows->value());
    UpdatePageCount();
}

void TfrmPubWizard::cbPrintFramesClick()
{
    if (fAPrefs)
        fAPrefs->SetPrintFrames(ui->cbPrintFrames->isChecked());
}

void TfrmPubWizard::cbAutoSharpenClick()
{
    ui->tbSharpeningFactor->setEnabled(ui->cbAutoSharpen->isChecked());
}

void TfrmPubWizard::eWebFolderExit()
{
    // The box takes the focus, which finishes the edit again: one box per leaving. Focus that leaves
    // with the window (closing, or switching to another program) is not the user leaving the edit.
    if (FInFolderExit || FPublishing || !isVisible() || !isActiveWindow())
        return;
    FInFolderExit = true;
    // The flag is still set during setFocus below and is cleared on every way out, even by an
    // exception.
    const auto Done = qScopeGuard([this] { FInFolderExit = false; });
    const QString Folder = ui->eWebFolder->text();
    if (!MakeWebFolder(Folder, true)) {
        MessageBox(FolderError(Folder));
        ui->eWebFolder->setFocus();
    }
}

void TfrmPubWizard::StartPublishing()
{
    const QString Folder = ui->eWebFolder->text();
    // Only the last level is made here: if C:\Web is gone, C:\Web\Album fails instead of being
    // rebuilt with its parents.
    if (!MakeWebFolder(Folder, false)) {
        MessageBox("Cannot create " + FileNameForDisplay(Folder));
        SetNavigation(true);
        ui->PageControl1->setCurrentIndex(1);
        return;
    }
    WritePublishPages();
    SetNavigation(true);
}

void TfrmPubWizard::WritePublishPages()
{
    // The events pumped by Progress could call this slot again while a run is under way.
    if (FPublishing)
        return;
    // Album and options are copied before any event is pumped, so edits made during the run do not
    // affect it.
    const std::vector<TAlbumEntry> Album = AlbumEntries();
    const TWebPublishOptions Options = PublishOptions();
    FPublishing = true;
    FStopRequested = false;
    std::optional<TBusyCursor> Busy(std::in_place);
    // Runs on return and on exceptions alike. FPublishing thus stays set while the message box is
    // open, which keeps eWebFolderExit from adding a box of its own.
    const auto Finish = qScopeGuard([this] {
        FPublishing = false;
        ui->ProgressBar1->setValue(0);
    });
    // A range of 0 to 0 would turn the bar into Qt's endless busy display, so an empty album gets
    // 1.
    ui->ProgressBar1->setRange(0, std::max(1, int(Album.size())));
    ui->ProgressBar1->setValue(0);
    TWebPublisher Publisher;
    Publisher.Progress = [this](int Done, int) {
        ui->ProgressBar1->setValue(Done);
        // Lets a click on Button3 reach reject, whose flag the next line reads; false asks the
        // publisher to stop.
        QApplication::processEvents();
        return !FStopRequested;
    };
    const TWebPublishResult Result = Publisher.Publish(Options, Album);
    // Ends the busy cursor now; left to the end of the scope, it would last through the message
    // box.
    Busy.reset();
    if (!Result.Messages.isEmpty())
        MessageBox(Result.Messages.join("\r\n"));
    // The browser shows the album only when every page of it is there.
    if (Result.Complete && ui->cbDisplayResults->isChecked()) {
        // The address uses the copied options, not the edit, whose text may have changed during
        // the run. Without an OpenUrl handler nothing is opened.
        const ShellEnvironment &Environment = GetShellEnvironment();
        if (Environment.OpenUrl)
            Environment.OpenUrl(FileNameUrl(TForm1::AddBackslash(Options.Folder) + Result.Pages.first()));
    }
}
