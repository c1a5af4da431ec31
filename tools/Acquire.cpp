/*
 * Builds the image editor's window and carries out its commands. Rotations, flips, crops, effects
 * and filters go through StartCommand, which copies the shown picture and gives a TEditorJob a
 * function to run over that copy. The outcome returns as events to customEvent, and CommandDone
 * shows the new picture and keeps the copy for Undo. FJob doubles as the busy flag behind Busy(),
 * and a generation number tells the running job's events from those of a job given up. Opening a
 * file, taking a hand-off and capturing the screen replace the picture directly, after cancelling
 * a running job.
 */
#include "tools/Acquire.h"

#include "ui_Acquire.h"

#include "imagelib/core/Filters.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/gui/BusyCursor.h"
#include "imagelib/gui/FilterDialogs.h"
#include "imagelib/gui/PGImage.h"
#include "imagelib/gui/PGOpenDialog.h"
#include "imagelib/gui/PGTwainU.h"
#include "imagelib/gui/PixelGraphicPrint.h"
#include "imagelib/gui/WindowPlacement.h"
#include "platform/files/FileNames.h"
#include "platform/help/Help.h"
#include "platform/settings/Settings.h"
#include "tools/Barrel.h"
#include "tools/EditorCursors.h"
#include "tools/EditorDialogs.h"
#include "tools/EditorToolIcons.h"
#include "tools/GIFExport.h"
#include "tools/NewEFX.h"
#include "tools/PictureDrop.h"
#include "tools/RedEye.h"
#include "tools/SaveShownPicture.h"
#include "tools/ScreenCapture.h"
#include "ui_FileSaveOptions.h"
#include "viewer/Form1.h"
#include "viewer/NView.h"
#include "viewer/controls/GIFWriter.h"
#include "viewer/controls/StatusBar.h"
#include "viewer/controls/SystemTreeView.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QScrollBar>
#include <QShortcut>
#include <QTemporaryFile>

#include <utility>

TfrmAcquire *frmAcquire = nullptr;

TfrmAcquire::TfrmAcquire(QWidget *Parent) : QMainWindow(Parent), ui(std::make_unique<Ui::frmAcquire>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    FPGImage1 = new TPGImage(this);
    FPGImage1->setObjectName("PGImage1");
    FPGImage1->SetZoomFactor(1.0);
    FPGImage1->SetPicBoxColor(palette().color(QPalette::Button));
    FPGImage1->SetPicBoxDragMode(dmManual);
    setCentralWidget(FPGImage1);
    // The bar has to exist before the view can report a picture change, because
    // PGImage1PixelGraphicChange writes the picture's size into its first panel.
    SetUpStatusBar();

    FPGOpenDialog1 = new TPGOpenDialog(this);
    FPGOpenDialog1->setObjectName("PGOpenDialog1");
    // The window's own list of types, not the one the dialog would build from the library.
    FPGOpenDialog1->SetUseDefaultFilter(false);
    // The string is a run of label and pattern pairs split by "|", with the patterns of one entry
    // split by ";". The last pair, "*.*", lets the user pick a file whose extension is not listed.
    FPGOpenDialog1->SetFilter(
        "Image files|*.bmp;*.dib;*.jif;*.jpeg;*.jpg;*.pbm;*.pcx;*.pgm;*.png;*.ppm;*.rle;*.tga;*.tif;*.tiff|"
        "BMP - Bitmap|*.bmp|DIB - Bitmap|*.dib|JIF - JPEG (JFIF compliant)|*.jif|"
        "JPEG - JPEG (JFIF compliant)|*.jpeg|JPG - JPEG (JFIF compliant)|*.jpg|PBM - Portable Bitmap|*.pbm|"
        "PCX - Paintbrush|*.pcx|PGM - Portable Graymap|*.pgm|PNG - Portable Network Graphics|*.png|"
        "PPM - Portable Pixelmap|*.ppm|RLE - Bitmap|*.rle|TGA - Truevision Targa|*.tga|"
        "TIF - Tagged Image File Format|*.tif|TIFF - Tagged Image File Format|*.tiff|All files|*.*");
    FPGSaveDialog1 = new TPGSaveDialog(this);
    FPGSaveDialog1->setObjectName("PGSaveDialog1");
    FPGSaveDialog1->SetTitle("Morvane Save File");
    FPGSaveDialog1->SetOptions(TOpenOption::ofOverwritePrompt | TOpenOption::ofHideReadOnly |
                               TOpenOption::ofShareAware);
    FPGSaveDialog1->SetStretchMode(smFast);
    FPGSaveDialog1->SetFilter(kShownPictureSaveFilter);

    // The filter dialogs are made before ConnectHandlers runs, since its table copies these
    // pointers. The values set on some of them are where the dialog starts the first time it is
    // opened.
    RGBFilterDialog1 = new TRGBFilterDialog(this);
    CMYFilterDialog1 = new TCMYFilterDialog(this);
    YCbCrFilterDialog1 = new TYCbCrFilterDialog(this);
    HLSFilterDialog1 = new THLSFilterDialog(this);
    HSVFilterDialog1 = new THSVFilterDialog(this);
    BCGFilterDialog1 = new TBCGFilterDialog(this);
    BCGFilterDialog1->SetContrast(1.0);
    BCGFilterDialog1->SetGamma(1.0);
    GrayScaleFilterDialog1 = new TGrayScaleFilterDialog(this);
    NegativeFilterDialog1 = new TNegativeFilterDialog(this);
    SharpenFilterDialog1 = new TSharpenFilterDialog(this);
    SharpenFilterDialog1->SetStdDeviation(0.75);
    DetailFilterDialog1 = new TDetailFilterDialog(this);
    DetailFilterDialog1->SetStdDeviation(0.75);
    SmoothFilterDialog1 = new TSmoothFilterDialog(this);
    SmoothFilterDialog1->SetStdDeviation(1.3);
    BlurFilterDialog1 = new TBlurFilterDialog(this);
    BlurFilterDialog1->SetRadius(2.5);
    ContourFilterDialog1 = new TContourFilterDialog(this);
    ContourFilterDialog1->SetStdDeviation(1.0);

    // The title is read when a message is shown, not now, so a later change of the window's title
    // is followed.
    MessageBox = [this](const QString &Text) {
        ShowMessageBox(this, QMessageBox::Information, windowTitle(), Text);
    };
    // The default suffix completes a name typed without one, so "photo" becomes "photo.gif".
    // value(0) gives an empty string rather than failing if the list of files is empty, and the
    // caller treats that like Cancel.
    GetGIFExportName = [this](const QString &Folder) {
        QFileDialog Dialog(this, "GIF89a Export", Folder, "GIF (*.gif)");
        Dialog.setAcceptMode(QFileDialog::AcceptSave);
        Dialog.setDefaultSuffix("gif");
        Dialog.setOption(QFileDialog::DontUseNativeDialog);
        return Dialog.exec() == QDialog::Accepted ? Dialog.selectedFiles().value(0) : QString();
    };
    // The order matters: ConnectHandlers needs the view and the filter dialogs, and FormCreate
    // needs the status bar's panels. FormShow reads frmFileSaveOptions, so CreateDialogs must have
    // run before the window is first shown.
    CreateDialogs();
    ConnectHandlers();
    DisableMissingCommands();
    FormCreate();
}

TfrmAcquire::~TfrmAcquire()
{
    // The command is given up first, while the actions and the status bar that CancelCommand
    // updates still exist. Left to the members' own destruction, the job would end after this body
    // with no one resetting them.
    CancelCommand();
    // FormCreate reads these same four keys back at the next start, so a key renamed here must be
    // renamed there too.
    WriteSetting(kSettingsKey, "AcquireLeft", QString::number(x()));
    WriteSetting(kSettingsKey, "AcquireTop", QString::number(y()));
    WriteSetting(kSettingsKey, "AcquireWidth", QString::number(width()));
    WriteSetting(kSettingsKey, "AcquireHeight", QString::number(height()));
}

// The search covers the whole tree of children by object name and gives null when nothing matches.
// ConnectHandlers uses the result unchecked, so the names in its lists must match the form's
// object names exactly.
QAction *TfrmAcquire::Action(const char *Name) const
{
    return findChild<QAction *>(Name);
}

QAction *TfrmAcquire::Undo1() const
{
    return ui->Undo1;
}

QMenu *TfrmAcquire::Menu(const char *Name) const
{
    return findChild<QMenu *>(Name);
}

void TfrmAcquire::SetUpStatusBar()
{
    FSB1 = new TmvStatusBar(this);
    FSB1->setObjectName("SB1");
    setStatusBar(FSB1);
    // Other methods reach the panels by index: ShowSize writes to panel 0, the progress methods
    // use panel 1. A panel added before these two would shift both.
    TmvStatusPanel *Size = FSB1->Panels().Add();
    Size->SetWidth(120);
    TmvStatusPanel *Gauge = FSB1->Panels().Add();
    Gauge->SetWidth(4);
    Gauge->SetAlignment(TAlignment::taCenter);
    Gauge->SetAutoFit(true);
}

void TfrmAcquire::ConnectHandlers()
{
    // Several actions may share one handler: the toolbar's rotate buttons run the same code as the
    // menu items, and the three quick effects all arrive at Fisheye1Click, which asks the sender
    // which one was meant.
    auto On = [this](const char *Name, void (TfrmAcquire::*Handler)()) {
        connect(Action(Name), &QAction::triggered, this, Handler);
    };
    On("New1", &TfrmAcquire::New1Click);
    On("Open1", &TfrmAcquire::Open1Click);
    On("SaveAs1", &TfrmAcquire::SaveAs1Click);
    On("ExportasGif89a1", &TfrmAcquire::ExportasGif89a1Click);
    On("Print1", &TfrmAcquire::Print1Click);
    On("Quit1", &TfrmAcquire::Quit1Click);
    On("Undo1", &TfrmAcquire::Undo1Click);
    On("Select1", &TfrmAcquire::Select1Click);
    On("Acquire1", &TfrmAcquire::Acquire1Click);
    On("N180Degrees1", &TfrmAcquire::N180Degrees1Click);
    On("N90DegreesCW1", &TfrmAcquire::N90DegreesCW1Click);
    On("N90DegreesCCW1", &TfrmAcquire::N90DegreesCCW1Click);
    On("tbRotateLeft", &TfrmAcquire::N90DegreesCCW1Click);
    On("tbRotateRight", &TfrmAcquire::N90DegreesCW1Click);
    On("FlipHorizontal1", &TfrmAcquire::FlipHorizontal1Click);
    On("FlipVertical1", &TfrmAcquire::FlipVertical1Click);
    On("Crop1", &TfrmAcquire::Crop1Click);
    On("N3DBevel1", &TfrmAcquire::N3DBevel1Click);
    On("PencilDraw1", &TfrmAcquire::PencilDraw1Click);
    On("Posterize1", &TfrmAcquire::Posterize1Click);
    On("Emboss1", &TfrmAcquire::Fisheye1Click);
    On("Fisheye1", &TfrmAcquire::Fisheye1Click);
    On("Swirl1", &TfrmAcquire::Fisheye1Click);
    On("HelponAcquire1", &TfrmAcquire::HelponAcquire1Click);
    On("HelponEditing1", &TfrmAcquire::HelponEditing1Click);
    On("tbAutoSize", &TfrmAcquire::tbAutoSizeClick);
    On("tbTile", &TfrmAcquire::tbTileClick);
    On("tbPointer", &TfrmAcquire::tbPointerClick);
    On("tbZoom", &TfrmAcquire::tbZoomClick);
    On("tbSelector", &TfrmAcquire::tbSelectorClick);
    On("tbScreenCapture", &TfrmAcquire::tbScreenCaptureClick);
    On("SaveOptions1", &TfrmAcquire::SaveOptions1Click);
    On("Arbitrary1", &TfrmAcquire::Arbitrary1Click);
    On("Border1", &TfrmAcquire::Border1Click);
    On("ChangeColorResolution1", &TfrmAcquire::ChangeColorResolution1Click);
    On("Resize1", &TfrmAcquire::Resize1Click);
    On("RadialAdjustment1", &TfrmAcquire::RadialAdjustment1Click);
    On("RedEyeReduction1", &TfrmAcquire::RedEyeReduction1Click);
    On("tbRedEye", &TfrmAcquire::RedEyeReduction1Click);
    for (const char *Name : {"SprayPaint1", "BWNoise1", "ColorNoise1", "Mosaic1"})
        On(Name, &TfrmAcquire::SprayPaint1Click);
    // Each row ties a menu item to its dialog and to the word that follows "Undo " once the filter
    // has been applied, for instance "Undo Sharpen".
    const struct
    {
        const char *Name;
        TFilterDialog *Dialog;
        const char *Operation;
    } Filters[] = {
        {"RGB2", RGBFilterDialog1, "RGB"},
        {"CMY2", CMYFilterDialog1, "CMY"},
        {"YCbCr1", YCbCrFilterDialog1, "YCbCr"},
        {"HSL2", HLSFilterDialog1, "HSL"},
        {"HSV2", HSVFilterDialog1, "HSV"},
        {"BCG1", BCGFilterDialog1, "BCG"},
        {"ConvertToGreyscale1", GrayScaleFilterDialog1, "Greyscale"},
        {"Negative1", NegativeFilterDialog1, "Negative"},
        {"Sharpen1", SharpenFilterDialog1, "Sharpen"},
        {"Detail1", DetailFilterDialog1, "Detail"},
        {"Smooth1", SmoothFilterDialog1, "Smooth"},
        {"Blur1", BlurFilterDialog1, "Blur"},
        {"Contour1", ContourFilterDialog1, "Contour"},
    };
    for (const auto &Item : Filters) {
        // Dialog and Operation are copied into locals so that the lambda captures their values.
        // The table itself is gone when this method returns, long before an item is clicked.
        TFilterDialog *Dialog = Item.Dialog;
        const QString Operation = Item.Operation;
        connect(Action(Item.Name), &QAction::triggered, this,
                [this, Dialog, Operation] { RunFilter(Dialog, Operation); });
    }
    // The effects' menu items tell the handler which effect they stand for.
    ui->Fisheye1->setData(int(TQuickEffect::Fisheye));
    ui->Swirl1->setData(int(TQuickEffect::Swirl));
    ui->Emboss1->setData(int(TQuickEffect::Emboss));
    // These four carry a TNewEffect and belong to the items connected to SprayPaint1Click. The
    // three above carry a TQuickEffect, which Fisheye1Click casts back from the number. The two
    // enums must not be mixed, since the stored int does not say which one it came from.
    ui->SprayPaint1->setData(int(TNewEffect::Spray));
    ui->BWNoise1->setData(int(TNewEffect::MonoNoise));
    ui->ColorNoise1->setData(int(TNewEffect::ColorNoise));
    ui->Mosaic1->setData(int(TNewEffect::Mosaic));

    for (QAction *Tool : ui->ToolBar1->actions())
        if (!Tool->isSeparator())
            DecorateEditorTool(*Tool);

    // A QActionGroup is exclusive by default, so checking one mode unchecks the other two. That
    // change emits toggled but not triggered, so the handler of the mode being left does not run,
    // and the handler of the new mode has to set up the view by itself.
    auto *Modes = new QActionGroup(this);
    for (QAction *Mode : {ui->tbPointer, ui->tbZoom, ui->tbSelector})
        Modes->addAction(Mode);
    ui->tbPointer->setChecked(true);

    connect(FPGImage1, &TPGImage::OnPixelGraphicChange, this, &TfrmAcquire::PGImage1PixelGraphicChange);
    connect(FPGImage1, &TPGImage::PicBoxOnMouseDown, this, &TfrmAcquire::PGImage1PicBoxOnMouseDown);
    AcceptListDrops(
        FPGImage1, this, [this] { return !Busy(); },
        [this](QObject *Source) { PGImage1PicBoxOnDragDrop(Source); });

    // Escape is a QShortcut and not a QAction, so SetCommandsEnabled, which switches off actions,
    // leaves it working while a command runs. With no command running it does nothing.
    auto *Escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(Escape, &QShortcut::activated, this, [this] {
        if (Busy())
            CancelCommand();
    });
}

void TfrmAcquire::CreateDialogs()
{
    // The editor's dialogs live as long as the editor and keep their values between showings.
    frmFileSaveOptions = new TfrmFileSaveOptions(this);
    fRotate = new TfRotate(this);
    frmBorder = new TfrmBorder(this);
    frmColorRez = new TfrmColorRez(this);
    frmResize = new TfrmResize(this);
    frmNewEFX = new TfrmNewEFX(this);
    frmRedEyeReduction = new TfrmRedEyeReduction(this);
    frmBarrel = new TfrmBarrel(this);
}

void TfrmAcquire::DisableMissingCommands()
{
    // Stay off until the main window finds the scanner library; the GIF export is a hidden command.
    for (QAction *Command : {ui->Select1, ui->Acquire1})
        Command->setEnabled(false);
    // SetCommandsEnabled changes only whether actions are enabled, so commands hidden here stay
    // hidden after a command has run.
    for (QAction *Command : {ui->New1, ui->Save1, ui->ExportasGif89a1})
        Command->setVisible(false);
}

void TfrmAcquire::FormCreate()
{
    setGeometry(ReadProgramIntSetting("AcquireLeft"), ReadProgramIntSetting("AcquireTop"),
                ReadProgramIntSetting("AcquireWidth"), ReadProgramIntSetting("AcquireHeight"));
    // Puts the commands in the state for a view with no picture: Undo off, and the Image and
    // Filters menus off.
    ResetUndo();
    PGImage1PixelGraphicChange();
}

void TfrmAcquire::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    // Spontaneous show events come from the window system, as when a minimized window is restored.
    // Only a show made by the program runs FormShow, so restoring the window does not reset the
    // quality or the folders.
    if (!Event->spontaneous())
        FormShow();
}

void TfrmAcquire::FormShow()
{
    // The quality used for saving and the slider that displays it are set together so that they
    // agree. Both go back to 80 each time the program shows the hidden window again.
    JPEGQuality = 80;
    frmFileSaveOptions->Form()->tbImageQuality->setValue(80);
    if (Form1) {
        const QString Folder = Form1->STV1()->Selection();
        FPGOpenDialog1->SetInitialDir(Folder);
        FPGSaveDialog1->SetInitialDir(Folder);
    }
    if (!FPGImage1->IsEmpty())
        ShowSize();
}

void TfrmAcquire::closeEvent(QCloseEvent *Event)
{
    // The window lives on hidden, with its picture, its undo copy and its tools.
    Event->ignore();
    // A running command is not cancelled by hiding. Its events still arrive, and its picture is
    // waiting when the window is shown again.
    hide();
}

void TfrmAcquire::ShowSize()
{
    FSB1->Panels()[0]->SetText(QString::number(FPGImage1->GetPictureWidth()) + " X " +
                               QString::number(FPGImage1->GetPictureHeight()));
}

// Runs when the view reports a new picture and also from SetCommandsEnabled, so the two menus
// follow both conditions: there is a picture and no command is running. As a side effect, starting
// or ending a command also turns tiling off.
void TfrmAcquire::PGImage1PixelGraphicChange()
{
    ShowSize();
    const bool HasPicture = !FPGImage1->IsEmpty();
    ui->Image1->setEnabled(HasPicture && !Busy());
    ui->Filters1->setEnabled(HasPicture && !Busy());
    ui->Image1->menuAction()->setEnabled(HasPicture && !Busy());
    ui->Filters1->menuAction()->setEnabled(HasPicture && !Busy());
    if (HasPicture) {
        FPGImage1->SetTiling(tNone);
        ui->tbTile->setChecked(false);
    }
}

// Undo -------------------------------------------------------------------------------------------

void TfrmAcquire::PushUndo(TPGImage *Image, const QString &Operation)
{
    // Commands run through StartCommand do not come this way. CommandDone reuses the copy the job
    // has read, which spares a second copy of the picture.
    FUndoGraphic = Image->CopyPixelGraphic();
    ui->Undo1->setText("Undo " + Operation);
    ui->Undo1->setEnabled(true);
}

// The copy, the caption and the enabled state change together. SetCommandsEnabled later decides
// about Undo from FUndoGraphic alone, so a copy left behind here would switch the item on again.
void TfrmAcquire::ResetUndo()
{
    FUndoGraphic.reset();
    ui->Undo1->setText("Undo");
    ui->Undo1->setEnabled(false);
}

void TfrmAcquire::Undo1Click()
{
    if (!FUndoGraphic || Busy())
        return;
    // The view takes the copy itself: the editor holds no pointer to the shown picture afterwards.
    FPGImage1->SetPixelGraphic(std::move(FUndoGraphic));
    FPGImage1->Invalidate();
    // The copy has been handed to the view, so there is nothing left to restore. Undo goes one
    // step back and offers no redo.
    ResetUndo();
}

// Commands on the command thread ------------------------------------------------------------------

void TfrmAcquire::StartCommand(const QString &Operation, TEditorPictureCommand Command)
{
    // One job at a time. Without the Busy() check a second start would replace FJobSource while
    // the first thread was still reading it.
    if (FPGImage1->IsEmpty() || Busy())
        return;
    FJobSource = FPGImage1->CopyPixelGraphic();
    FJobOperation = Operation;
    // The job gets a plain pointer, so FJobSource must stay in place until FJob is gone.
    // CancelCommand and CommandDone both release the job first for that reason.
    const TPixelGraphic *Source = FJobSource.get();
    FJob = std::make_unique<TEditorJob>(this, ++FJobGeneration,
                                        [Source, Command = std::move(Command)](const TEditorProgress &Hooks) {
                                            return Command(*Source, Hooks);
                                        });
    // FJob is already set here, so Busy() is true and the Image and Filters menus are switched off
    // too. The thread starts last, when the window is ready for its progress.
    SetCommandsEnabled(false);
    ProgressStart();
    FJob->start();
}

void TfrmAcquire::CancelCommand()
{
    if (!FJob)
        return;
    // Raising the number makes events already on their way from this job stale. For example, a job
    // started as generation 1 is cancelled, the counter goes to 2, and its late event, still
    // marked 1, is dropped by customEvent. The next job runs as 3.
    ++FJobGeneration;
    FJob.reset();
    FJobSource.reset();
    FJobClearsSelection = false;
    // Called after FJob is cleared, because the menus are enabled only when Busy() is false.
    SetCommandsEnabled(true);
    // Whoever gives the command up (Escape, a hand-off, Open, New, a capture), its gauge goes too.
    ProgressEnd();
}

void TfrmAcquire::WaitForCommand()
{
    // Handling events is what ends the wait, since FJob is cleared when the done event reaches
    // customEvent. Other events are handled as well, so the user can act on the window, and press
    // Escape, in the meantime.
    while (Busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

void TfrmAcquire::customEvent(QEvent *Event)
{
    if (Event->type() == TEditorJobProgressEvent::EventType()) {
        const auto &Step = static_cast<TEditorJobProgressEvent &>(*Event);
        // Both tests are needed. The generation rules out a job that was cancelled, and Busy()
        // rules out progress arriving after the job has finished, when the counter still has the
        // same value.
        if (Step.Generation == FJobGeneration && Busy())
            Progress(Step.Percent);
    } else if (Event->type() == TEditorJobDoneEvent::EventType()) {
        auto &Done = static_cast<TEditorJobDoneEvent &>(*Event);
        if (Done.Generation == FJobGeneration && Busy())
            CommandDone(Done);
    }
}

void TfrmAcquire::CommandDone(TEditorJobDoneEvent &Done)
{
    // The job goes before its source is moved out, and before SetCommandsEnabled, which must find
    // Busy() false to switch the menus on.
    FJob.reset();
    std::unique_ptr<TPixelGraphic> Before = std::move(FJobSource);
    // Reads the flag and clears it in one step, so a crop that failed cannot make the next command
    // drop the selection.
    const bool ClearSelection = std::exchange(FJobClearsSelection, false);
    SetCommandsEnabled(true);
    ProgressEnd();
    // No picture means the command produced nothing to show. The view, the selection and the
    // earlier undo copy stay as they were, and a message appears only if there is an error text.
    if (!Done.Graphic) {
        if (!Done.Error.isEmpty())
            MessageBox(Done.Error);
        return;
    }
    // The copy the command read is the picture as it was: it becomes the undo copy.
    FUndoGraphic = std::move(Before);
    ui->Undo1->setText("Undo " + FJobOperation);
    // SetCommandsEnabled ran before the copy was stored and may have left Undo off, so it is
    // switched on here.
    ui->Undo1->setEnabled(true);
    // The selection was measured on the old picture, so it is removed before the cropped one takes
    // its place.
    if (ClearSelection)
        FPGImage1->SetSelection(false);
    FPGImage1->SetPixelGraphic(std::move(Done.Graphic));
}

void TfrmAcquire::SetCommandsEnabled(bool Enabled)
{
    for (QAction *Command : findChildren<QAction *>())
        if (Command != ui->Select1 && Command != ui->Acquire1 && Command->menu() == nullptr)
            Command->setEnabled(Enabled && (Command != ui->Undo1 || FUndoGraphic));
    setCursor(Enabled ? Qt::ArrowCursor : Qt::BusyCursor);
    PGImage1PixelGraphicChange();
}

void TfrmAcquire::ProgressStart()
{
    TmvStatusPanel *Panel = FSB1->Panels()[1];
    Panel->SetPanelType(TmvStatusPanelType::sptGauge);
    // The gauge starts again from 0 so that the position reached by the previous command does not
    // show.
    Panel->GaugeAttrs().SetPosition(0);
}

void TfrmAcquire::Progress(int Percent)
{
    FSB1->Panels()[1]->GaugeAttrs().SetPosition(Percent);
}

void TfrmAcquire::ProgressEnd()
{
    FSB1->Panels()[1]->SetPanelType(TmvStatusPanelType::sptNormal);
}

void TfrmAcquire::RotateImage(double Angle)
{
    const long double A = Angle;
    StartCommand("Rotate", [A](const TPixelGraphic &Source, const TEditorProgress &Hooks) {
        return RotatedPicture(Source, A, Hooks);
    });
}

void TfrmAcquire::N180Degrees1Click()
{
    RotateImage(180);
}

void TfrmAcquire::N90DegreesCW1Click()
{
    RotateImage(90);
}

void TfrmAcquire::N90DegreesCCW1Click()
{
    // Counter-clockwise 90 is clockwise 270.
    RotateImage(270);
}

void TfrmAcquire::FlipHorizontal1Click()
{
    // The progress hooks are not passed on, so flipping reports no steps of its own. The same
    // holds for the crop.
    StartCommand("Flip Horizontal", [](const TPixelGraphic &Source, const TEditorProgress &) {
        return FlippedPicture(Source, true);
    });
}

void TfrmAcquire::FlipVertical1Click()
{
    StartCommand("Flip Vertical", [](const TPixelGraphic &Source, const TEditorProgress &) {
        return FlippedPicture(Source, false);
    });
}

void TfrmAcquire::Crop1Click()
{
    if (!FPGImage1->Selection()) {
        MessageBox("You need to select an area first");
        return;
    }
    // The rectangle is read now, on the window's thread, and captured by value. The job therefore
    // uses the selection as it was at the click, whatever happens to it afterwards.
    const int Left = FPGImage1->SelectionLeft(), Top = FPGImage1->SelectionTop();
    const int Width = FPGImage1->SelectionWidth(), Height = FPGImage1->SelectionHeight();
    StartCommand("Crop", [=](const TPixelGraphic &Source, const TEditorProgress &) {
        return CroppedPicture(Source, Left, Top, Width, Height);
    });
    // Busy() is false here if StartCommand refused because the view is empty, and then no flag is
    // left behind. Setting it after the start is in time, because the result is delivered as an
    // event once this handler has returned.
    FJobClearsSelection = Busy();
}

void TfrmAcquire::N3DBevel1Click()
{
    StartCommand("3D Bevel", [](const TPixelGraphic &Source, const TEditorProgress &Hooks) {
        return BevelledPicture(Source, Hooks);
    });
}

void TfrmAcquire::PencilDraw1Click()
{
    StartCommand("Pencil Draw", [](const TPixelGraphic &Source, const TEditorProgress &Hooks) {
        return PencilDrawing(Source, Hooks);
    });
}

void TfrmAcquire::Posterize1Click()
{
    StartCommand("Posterize", [](const TPixelGraphic &Source, const TEditorProgress &Hooks) {
        return PosterizedPicture(Source, Hooks);
    });
}

void TfrmAcquire::Fisheye1Click()
{
    // The effect comes from the clicked item, so the handler does nothing when it is called
    // directly and there is no sender.
    const auto *Item = qobject_cast<QAction *>(sender());
    if (!Item)
        return;
    const auto Effect = TQuickEffect(Item->data().toInt());
    // A value that is neither Fisheye nor Swirl is named "Emboss". The name becomes the caption of
    // Undo.
    const char *Operation = Effect == TQuickEffect::Fisheye ? "Fisheye"
                            : Effect == TQuickEffect::Swirl ? "Swirl"
                                                            : "Emboss";
    StartCommand(Operation, [Effect](const TPixelGraphic &Source, const TEditorProgress &Hooks) {
        return QuickEffectPicture(Source, Effect, Hooks);
    });
}

void TfrmAcquire::RunFilter(TFilterDialog *Dialog, const QString &Operation)
{
    if (FPGImage1->IsEmpty() || Busy())
        return;
    // The colour filters preview the picture, which their threads read; nothing replaces it while
    // the modal dialog runs. The convolution filters show no preview.
    auto *Preview = qobject_cast<TPreviewFilterDialog *>(Dialog);
    if (!(Preview ? Preview->Execute(FPGImage1->GetPixelGraphic()) : Dialog->Execute()))
        return;
    // repaint() draws at once instead of waiting for the event loop, so the view is redrawn before
    // the command starts.
    FPGImage1->repaint();
    // The filter as the dialog shows it, for the command thread alone.
    std::shared_ptr<TPGFilter> Filter = Dialog->CreateFilter();
    Dialog->ApplySettings(*Filter);
    StartCommand(Operation, [Filter](const TPixelGraphic &Source, const TEditorProgress &Hooks) {
        return FilteredPicture(Source, *Filter, Hooks);
    });
}

// Files ------------------------------------------------------------------------------------------

void TfrmAcquire::New1Click()
{
    CancelCommand();
    FPGImage1->SetPixelGraphic(nullptr);
}

void TfrmAcquire::Open1Click()
{
    FPGImage1->SetSelection(false);
    if (!FPGOpenDialog1->Execute())
        return;
    // Cancelled only once a file has been chosen, so backing out of the dialog does not stop a
    // command.
    CancelCommand();
    FPGImage1->SetZoomFactor(1.0);
    // The handler runs inside Qt's event delivery, which no exception may cross: a file that does
    // not load is said here, and the view stays empty.
    try {
        FPGImage1->SetFileName(FileNameToBytes(FPGOpenDialog1->FileName()).toStdString());
    } catch (const std::exception &E) {
        MessageBox(QString::fromStdString(E.what()));
        return;
    }
    // Reached only after a successful load, so Save As does not propose the name of a file that
    // could not be opened.
    FPGSaveDialog1->SetFileName(FPGOpenDialog1->FileName());
}

void TfrmAcquire::EditFile(const QString &FileName)
{
    TBusyCursor Busy;
    CancelCommand();
    FPGImage1->SetZoomFactor(1.0);
    // A failed load leaves the view empty; the undo copy belongs to the picture before, so it goes
    // either way.
    ResetUndo();
    // An exception from here goes on to the caller. In that case the save dialog keeps its old
    // name and the window is not brought up.
    FPGImage1->SetFileName(FileNameToBytes(FileName).toStdString());
    FPGSaveDialog1->SetFileName(FileName);
    show();
    raise();
    activateWindow();
}

void TfrmAcquire::EnableAcquire()
{
    ui->Select1->setEnabled(true);
    ui->Acquire1->setEnabled(true);
}

QString TempImageFileName()
{
    // The file is made empty here, so that no other program takes the name before the scan is written.
    QTemporaryFile File(QDir::tempPath() + "/PGLXXXXXX.tmp");
    // Without this the file would be deleted when File goes out of scope at the return. The caller
    // has to remove it instead, as Acquire1Click does.
    File.setAutoRemove(false);
    return File.open() ? File.fileName() : QString();
}

void TfrmAcquire::Select1Click()
{
    TwainSelectImageSource(this);
}

void TfrmAcquire::Acquire1Click()
{
    // SetCommandsEnabled leaves Acquire on during a command, so the handler has to check for
    // itself.
    if (Busy())
        return;
    TTwainDIB DIB = TwainAcquireDIB(this, 0);
    raise();
    activateWindow();
    update();
    if (DIB.isEmpty())
        return;
    const QString FileName = TempImageFileName();
    try {
        // A missing name and a failed write are turned into an exception, so that they end in the
        // same message as a file that does not load.
        if (FileName.isEmpty() || TwainSaveDIBToFile(DIB, FileName) != 0)
            throw std::runtime_error("the scan could not be written");
        TwainFreeDIB(DIB);
        FPGImage1->LoadFromFile(FileNameToBytes(FileName).toStdString());
    } catch (const std::exception &) {
        MessageBox("Unable to acquire image");
    }
    // Runs after success and failure alike, because nothing else deletes the temporary file.
    if (!FileName.isEmpty())
        QFile::remove(FileName);
}

void TfrmAcquire::SaveAs1Click()
{
    SaveShownPicture(*FPGImage1, *FPGSaveDialog1, MessageBox);
}

void TfrmAcquire::ExportasGif89a1Click()
{
    const TPixelGraphic *Picture = FPGImage1->GetPixelGraphic();
    if (!Picture || FPGImage1->IsEmpty())
        return;
    // Only a notice: the reduction is made in the exported copy, and the picture in the view keeps
    // its colors.
    if (Picture->GetBitCount() == pgbc24)
        MessageBox("GIF images can only have 256 colors. I will optimize the colors...");
    std::unique_ptr<TPixelGraphic> Exported;
    {
        // The inner block ends the busy cursor before the save dialog opens.
        TBusyCursor Busy;
        Exported = GIFExportCopy(*Picture);
    }
    const QString FileName = GetGIFExportName(Form1 ? Form1->STV1()->Selection() : QString());
    if (FileName.isEmpty())
        return;
    try {
        // Failure has two forms here: false, with the code left in GIFWriteStatus, and an
        // exception. The main window is told about the file only when neither occurred.
        if (!SavePixelGraphicAsGIF(FileName, *Exported, false, false, 0)) {
            MessageBox(QString("Error exporting GIF  (code %1)").arg(GIFWriteStatus));
            return;
        }
    } catch (const std::exception &E) {
        // The file could not be made at all: the message names it.
        MessageBox(QString::fromStdString(E.what()));
        return;
    }
    if (Form1)
        Form1->FileWritten(FileName);
}

void TfrmAcquire::Print1Click()
{
    if (const TPixelGraphic *Picture = FPGImage1->GetPixelGraphic())
        PrintPixelGraphic(*Picture, true, true, this);
}

void TfrmAcquire::Quit1Click()
{
    // close() leads to closeEvent, which hides the window, so Quit keeps the picture and the undo
    // copy.
    close();
}

void TfrmAcquire::HelponAcquire1Click()
{
    if (!ShowHelpContext(THelpTopic::Acquiring))
        MessageBox("The help topic could not be opened.");
}

void TfrmAcquire::HelponEditing1Click()
{
    if (!ShowHelpContext(THelpTopic::Editing))
        MessageBox("The help topic could not be opened.");
}

void TfrmAcquire::tbScreenCaptureClick()
{
    std::unique_ptr<TPixelGraphic> Picture;
    try {
        Picture = CaptureScreen();
    } catch (const std::exception &) {
        // A capture that fails leaves the picture as it was.
        return;
    }
    if (!Picture) {
        MessageBox("The screen could not be captured: the desktop gives no picture of it to programs.");
        return;
    }
    // A running command is given up only when there is a captured picture to show. Otherwise its
    // result would later replace the capture.
    CancelCommand();
    FPGImage1->SetPixelGraphic(std::move(Picture));
    ui->SaveAs1->setEnabled(true);
}

void TfrmAcquire::PGImage1PicBoxOnDragDrop(QObject *Source)
{
    // Checked again at the drop, since a command may have started after the drag was accepted.
    if (!Busy())
        LoadDroppedPicture(*FPGImage1, Source, MessageBox);
}

// Tool modes -------------------------------------------------------------------------------------

void TfrmAcquire::tbAutoSizeClick()
{
    if (ui->tbAutoSize->isChecked()) {
        FPGImage1->SetStretch(sAlwaysKAR);
        ui->tbPointer->setChecked(true);
        // setChecked() does not emit triggered, so the pointer's handler is called by hand to drop
        // the selection and set the move mode and the arrow.
        tbPointerClick();
    } else {
        FPGImage1->SetStretch(sNeverKAR);
    }
}

void TfrmAcquire::tbTileClick()
{
    FPGImage1->SetTiling(ui->tbTile->isChecked() ? tRepeat : tNone);
}

void TfrmAcquire::tbPointerClick()
{
    FPGImage1->SetSelection(false);
    FPGImage1->SetActionMode(amMoveImage);
    FPGImage1->SetPicBoxCursor(QCursor(Qt::ArrowCursor));
}

void TfrmAcquire::tbSelectorClick()
{
    if (ui->tbSelector->isChecked()) {
        FPGImage1->SetActionMode(amCreateSelection);
    } else {
        FPGImage1->SetSelection(false);
        FPGImage1->SetActionMode(amMoveImage);
    }
}

void TfrmAcquire::tbZoomClick()
{
    FPGImage1->SetSelection(false);
    if (ui->tbZoom->isChecked()) {
        // The scroll positions are read before the stretch mode changes and put back afterwards,
        // so that the same part of the picture stays in view.
        const int X = FPGImage1->horizontalScrollBar()->value(), Y = FPGImage1->verticalScrollBar()->value();
        ui->tbAutoSize->setChecked(false);
        FPGImage1->SetActionMode(amNone);
        FPGImage1->SetStretch(sZoomKAR);
        FPGImage1->horizontalScrollBar()->setValue(X);
        FPGImage1->verticalScrollBar()->setValue(Y);
        FPGImage1->SetPicBoxCursor(MagnifierCursor());
    } else {
        FPGImage1->SetActionMode(amMoveImage);
        // Puts back the stretch that the auto-size button stands for, which zooming had replaced.
        tbAutoSizeClick();
        FPGImage1->SetPicBoxCursor(QCursor(Qt::ArrowCursor));
    }
}

void TfrmAcquire::PGImage1PicBoxOnMouseDown(QWidget *, Qt::MouseButton Button, Qt::KeyboardModifiers, int X,
                                            int Y)
{
    if (!ui->tbZoom->isChecked())
        return;
    const double Factor = FPGImage1->ZoomFactor();
    // The click is divided by the old factor to get a point in the unzoomed picture, which can
    // then be placed at the new factor. For example, X = 300 at factor 1.5 is picture column 200.
    const int PX = int(X / Factor), PY = int(Y / Factor);
    // Steps of 0.2, from 3 up no further in and from 0.3 down no further out.
    double NewFactor = Factor;
    if (Button == Qt::RightButton) {
        // The limit is tested before the step, so a right click at 0.4 still goes to about 0.2,
        // and the next one does nothing. Buttons other than the right one zoom in.
        if (Factor > 0.3)
            NewFactor = Factor - 0.2;
    } else if (Factor < 3) {
        NewFactor = Factor + 0.2;
    }
    FPGImage1->SetZoomFactor(NewFactor);
    // The clicked point moves towards the middle of the view where the picture is larger than it.
    QScrollBar *Horizontal = FPGImage1->horizontalScrollBar();
    if (Horizontal->maximum() > 0)
        Horizontal->setValue(int(NewFactor * PX) - (FPGImage1->width() - 21) / 2);
    QScrollBar *Vertical = FPGImage1->verticalScrollBar();
    if (Vertical->maximum() > 0)
        Vertical->setValue(int(NewFactor * PY) - (FPGImage1->height() - 21) / 2);
}
