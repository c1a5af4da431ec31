/*
 * Converts a picture file to one of six types and shows source and result side by side.
 * LoadSourceFile fills the left view; the convert button derives a name from the source, writes
 * the picture at its own size or at the size shown, and loads the written file into the right
 * view. SourceFileName and FConvertedFileName name the files behind the two views, and the delete
 * command acts on the second, so loading a source clears it. Message boxes and dialogs run the
 * event loop, in which either view may change, so handlers look things up again after one or work
 * on copies.
 */
#include "Convert.h"

#include "ConvertNames.h"
#include "GIFExport.h"
#include "GIFTrans.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/Filters.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/gui/BusyCursor.h"
#include "imagelib/gui/PGImage.h"
#include "imagelib/gui/WindowPlacement.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileOperations.h"
#include "platform/shell/ShellCommands.h"
#include "ui_Convert.h"
#include "viewer/DragRule.h"
#include "viewer/FileProp.h"
#include "viewer/Form1.h"
#include "viewer/NView.h"
#include "viewer/controls/GIFWriter.h"
#include "viewer/controls/StatusBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSlider>
#include <QToolButton>

TfrmConvert *frmConvert = nullptr;

namespace {

// The first three letters, in lower case, become the extension of the written file: "JPG - jpeg
// (jfif compliant)" gives "jpg". The order has to match kJPGIndex and kGIFIndex, which choose the
// tool bar to show.
const char *const kFileTypes[] = {
    "BMP - bitmap",
    "JPG - jpeg (jfif compliant)",
    "TIF - Tagged Image File Format",
    "PNG - Portable Network Graphics",
    "TGA - Truevision Targa",
    "GIF - Graphic Interchange Format",
};
constexpr int kJPGIndex = 1;
constexpr int kGIFIndex = 5;

// The picture classes take file names as byte strings; elsewhere in this window names stay QString
// and are converted just for the call.
std::string Native(const QString &Name)
{
    return FileNameToBytes(Name).toStdString();
}

QString Shown(const QString &Name)
{
    return FileNameForDisplay(Name);
}

} // namespace

TfrmConvert::TfrmConvert(QWidget *Parent) : QMainWindow(Parent), ui(new Ui::frmConvert)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // Plain text, so that a file name containing markup characters is shown as it is spelled.
    auto Box = [this](QMessageBox::Icon Icon, const QString &Text, QMessageBox::StandardButtons Buttons) {
        return ShowMessageBox(this, Icon, windowTitle(), Text, Buttons, Qt::PlainText);
    };
    MessageBox = [Box](const QString &Text) { Box(QMessageBox::Information, Text, QMessageBox::Ok); };
    ConfirmBox = [Box](const QString &Text) {
        return Box(QMessageBox::Question, Text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    // The order matters: BuildMenus fills the FOptions menu that BuildToolBars creates,
    // ConnectHandlers needs the controls and menus of both, and FormCreate calls handlers that use
    // them. The status bar's panels must exist before the event filter is installed, since
    // FormResize sets the width of panel 0.
    BuildToolBars();
    BuildMenus();
    FSB1 = new TmvStatusBar(this);
    FSB1->setObjectName("SB1");
    FSB1->Panels().Add();
    FSB1->Panels().Add();
    setStatusBar(FSB1);
    for (TPGImage *View : {ui->pgLeft, ui->pgRight}) {
        View->SetCenter(true);
        View->SetStretch(sAlwaysKAR);
    }
    // The left view's picture is written in whatever depth the chosen type stores, without asking.
    ui->pgLeft->SetSaveColorResWarningAction(pgwaIgnore);
    ui->pgLeft->SetPicBoxPopupMenu(FLeftMenu);
    ui->pgLeft->SetPopupMenu(FLeftMenu);
    ui->pgRight->SetPicBoxPopupMenu(FRightMenu);
    ui->pgRight->SetPopupMenu(FRightMenu);
    ui->Client->installEventFilter(this);
    ConnectHandlers();
    FormCreate();
}

TfrmConvert::~TfrmConvert()
{
    if (frmConvert == this)
        frmConvert = nullptr;
}

TPGImage *TfrmConvert::pgLeft() const
{
    return ui->pgLeft;
}
TPGImage *TfrmConvert::pgRight() const
{
    return ui->pgRight;
}
QToolBar *TfrmConvert::tbJpeg() const
{
    return ui->tbJpeg;
}
QToolBar *TfrmConvert::tbGif() const
{
    return ui->tbGif;
}
// Finds an action by its object name, so renaming one in the form breaks callers without a compile
// error; an unknown name gives null.
QAction *TfrmConvert::Action(const char *Name) const
{
    return findChild<QAction *>(Name);
}

void TfrmConvert::BuildToolBars()
{
    ui->ToolButton7->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    FFileType = new QComboBox(this);
    FFileType->setObjectName("cbFileType");
    for (const char *Type : kFileTypes)
        FFileType->addItem(Type);
    ui->ToolBar1->addWidget(FFileType);
    FOptions = new QMenu(this);
    FOptions->setObjectName("pmOptions");
    FOptions->setToolTipsVisible(true);
    FOptionsButton = new QToolButton(this);
    FOptionsButton->setObjectName("tbOptions");
    FOptionsButton->setText("Options");
    FOptionsButton->setMenu(FOptions);
    FOptionsButton->setPopupMode(QToolButton::InstantPopup);
    ui->ToolBar1->addWidget(FOptionsButton);

    FTrackBar1 = new QSlider(Qt::Horizontal, this);
    FTrackBar1->setObjectName("TrackBar1");
    FTrackBar1->setRange(10, 100);
    FTrackBar1->setValue(100);
    FTrackBar1->setToolTip("JPG Compression Quality (left more compression, right more quality)");
    FPosition = new QLabel(this);
    FPosition->setObjectName("lPosition");
    FPosition->setMinimumWidth(30);
    ui->tbJpeg->addWidget(new QLabel("Size", this));
    ui->tbJpeg->addWidget(FTrackBar1);
    ui->tbJpeg->addWidget(new QLabel("Quality", this));
    ui->tbJpeg->addWidget(FPosition);

    FInterlaced = new QCheckBox("Interlaced", this);
    FInterlaced->setObjectName("cbInterlaced");
    FTransparent = new QCheckBox("Transparent", this);
    FTransparent->setObjectName("cbTransparent");
    ui->tbGif->addWidget(FInterlaced);
    ui->tbGif->addWidget(FTransparent);
}

void TfrmConvert::BuildMenus()
{
    for (const char *Name : {"opMOS", "AutoSharpenwhenResizing1", "SizeToFit1"})
        FOptions->addAction(Action(Name));
    FLeftMenu = new QMenu(this);
    FLeftMenu->setObjectName("pmLeft");
    FLeftMenu->addAction(ui->ImageProperties1);
    FLeftMenu->addAction(ui->DisplaySize1);
    FRightMenu = new QMenu(this);
    FRightMenu->setObjectName("pmRight");
    FRightMenu->addAction(ui->ImageProperties2);
    FRightMenu->addSeparator();
    FRightMenu->addAction(ui->DeleteConvertedFile1);
}

void TfrmConvert::ConnectHandlers()
{
    connect(ui->ToolButton7, &QAction::triggered, this, &TfrmConvert::ToolButton7Click);
    connect(FFileType, &QComboBox::currentIndexChanged, this, &TfrmConvert::cbFileTypeChange);
    connect(FTrackBar1, &QSlider::valueChanged, this, &TfrmConvert::TrackBar1Change);
    connect(ui->opMOS, &QAction::triggered, this, &TfrmConvert::opMOSClick);
    connect(ui->AutoSharpenwhenResizing1, &QAction::triggered, this,
            &TfrmConvert::AutoSharpenwhenResizing1Click);
    connect(ui->SizeToFit1, &QAction::triggered, this, &TfrmConvert::SizeToFit1Click);
    connect(FRightMenu, &QMenu::aboutToShow, this, &TfrmConvert::pmRightPopup);
    connect(ui->ImageProperties1, &QAction::triggered, this, &TfrmConvert::ImageProperties1Click);
    connect(ui->ImageProperties2, &QAction::triggered, this, &TfrmConvert::ImageProperties2Click);
    connect(ui->DisplaySize1, &QAction::triggered, this, &TfrmConvert::DisplaySize1Click);
    connect(ui->DeleteConvertedFile1, &QAction::triggered, this, &TfrmConvert::DeleteConvertedFile1Click);
    connect(ui->pgLeft, &TPGImage::OnPixelGraphicChange, this, &TfrmConvert::pgLeftPixelGraphicChange);
    connect(ui->pgRight, &TPGImage::OnPixelGraphicChange, this, &TfrmConvert::pgRightPixelGraphicChange);
    ConnectDrop(ui->pgLeft);
}

void TfrmConvert::ConnectDrop(TPGImage *View)
{
    // The view hands drags over its paint box and over its margins apart; both take list rows.
    auto Over = [](QObject *Source, bool &Accept) { Accept = AcceptsListDrag(Source); };
    // These connections are direct because Accept is a reference to the sender's variable: the
    // handler must have written its answer before the signal returns.
    connect(
        View, &TPGImage::PicBoxOnDragOver, this,
        [Over](QWidget *, QObject *Source, int, int, TDragState, bool &Accept) { Over(Source, Accept); },
        Qt::DirectConnection);
    connect(
        View, &TPGImage::OnDragOver, this,
        [Over](QObject *Source, int, int, TDragState, bool &Accept) { Over(Source, Accept); },
        Qt::DirectConnection);
    connect(
        View, &TPGImage::PicBoxOnDragDrop, this,
        [this](QWidget *, QObject *Source, int, int) { pgLeftDragDrop(Source); }, Qt::DirectConnection);
    connect(
        View, &TPGImage::OnDragDrop, this, [this](QObject *Source, int, int) { pgLeftDragDrop(Source); },
        Qt::DirectConnection);
}

bool TfrmConvert::eventFilter(QObject *Watched, QEvent *Event)
{
    // The client area already has its new size when this event arrives, so FormResize can read it.
    // The event is passed on afterwards, not consumed.
    if (Watched == ui->Client && Event->type() == QEvent::Resize)
        FormResize();
    return QMainWindow::eventFilter(Watched, Event);
}

void TfrmConvert::FormCreate()
{
    // The first item added to the box already made index 0 current, before the handlers were
    // connected, so this sends no change. The two handlers are therefore called directly, to fill
    // the quality label and hide the JPEG and GIF tool bars.
    FFileType->setCurrentIndex(0);
    TrackBar1Change();
    cbFileTypeChange();
}

void TfrmConvert::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. It must not run FormShow, which would load the source again and clear the
    // converted picture.
    if (!Event->spontaneous())
        FormShow();
}

void TfrmConvert::FormShow()
{
    // Placed at the first show alone, so that a window the user has moved stays there when it is
    // shown again.
    if (!FCentred) {
        FCentred = true;
        PlaceWindow(this, true);
    }
    if (!SourceFileName.isEmpty())
        LoadSourceFile(SourceFileName);
}

void TfrmConvert::FormResize()
{
    // With the window and the client area 800 wide, Half is 400: both panels get 394, the right
    // one starts at 406, and a gap of 12 stays between them. Panel 0 of the status bar gets 397
    // and so ends inside that gap. The lower bound of 0 matters for windows narrower than 12,
    // where Half - 6 is negative.
    const int Half = width() / 2;
    const int Height = ui->Client->height();
    ui->pnlLeft->setGeometry(0, 0, std::max(Half - 6, 0), Height);
    // The right panel keeps to the right edge.
    const int RightWidth = std::max(Half - 6, 0);
    ui->pnlRight->setGeometry(ui->Client->width() - RightWidth, 0, RightWidth, Height);
    FSB1->Panels()[0]->SetWidth(std::max(Half - 3, 0));
}

void TfrmConvert::LoadSourceFile(const QString &FileName)
{
    // Set before loading, so that after a failure it no longer names the previous source. FormShow
    // passes this very member, which makes it a self-assignment; QString allows that.
    SourceFileName = FileName;
    try {
        ui->pgLeft->LoadFromFile(Native(FileName));
    } catch (...) {
        // The left view is empty now: nothing may still name the previous source or its copy.
        FSB1->Panels()[0]->SetText(QString());
        ClearRight();
        throw;
    }
    FSB1->Panels()[0]->SetText(ConvertPanelText(FileName));
    ClearRight();
}

void TfrmConvert::ClearRight()
{
    // Forgets the converted file but leaves it on disk. With no name, DeleteConvertedFile1Click
    // returns at once.
    FConvertedFileName.clear();
    ui->pgRight->LoadFromFile(std::string());
    FSB1->Panels()[1]->SetText(QString());
}

void TfrmConvert::pgLeftPixelGraphicChange()
{
    ui->pgRight->LoadFromFile(std::string());
    FSB1->Panels()[1]->SetText(QString());
}

void TfrmConvert::pgRightPixelGraphicChange()
{
    if (ui->pgRight->IsEmpty())
        FSB1->Panels()[1]->SetText(QString());
    else
        FSB1->Panels()[1]->SetText(ConvertPanelText(FConvertedFileName));
}

void TfrmConvert::ToolButton7Click()
{
    if (ui->pgLeft->IsEmpty() || SourceFileName.isEmpty())
        return;
    const QString Ext = FFileType->currentText().left(3).toLower();
    const QString Name = ChooseConvertedName(ConvertedFileNameFor(SourceFileName, Ext), ConfirmBox);
    // Writing over the source would replace the only copy with a re-encoding of itself, and make
    // the right view's delete remove it.
    if (IsSameFile(Name, SourceFileName)) {
        MessageBox("Can't overwrite " + Shown(Name) + ": it is the file being converted");
        return;
    }
    // The question ran the event loop: the picture is looked up only now.
    const TPixelGraphic *Source = ui->pgLeft->PeekPixelGraphic();
    if (!Source)
        return;
    {
        const TBusyCursor Busy;
        // JPEGQuality is shared by the whole program, so the slider's value stays in force after
        // this conversion. Its range of 10 to 100 fits the byte.
        if (Ext == "jpg")
            JPEGQuality = std::uint8_t(FTrackBar1->value());
        if (Ext == "gif") {
            if (!WriteGIF(Name, *Source))
                return;
        } else if (ui->opMOS->isChecked()) {
            ui->pgLeft->SaveToFile(Native(Name));
        } else {
            ResizedCopy(*Source)->SaveToFile(Native(Name));
        }
    }
    // Set before the right view loads, because pgRightPixelGraphicChange puts this name into the
    // status bar.
    FConvertedFileName = Name;
    // The file is written: the main list shows it even when it cannot be read back to be shown.
    RefreshMainList();
    ui->pgRight->LoadFromFile(Native(Name));
}

QSize TfrmConvert::ShownSize(const TPixelGraphic &Source) const
{
    // The size comes from the paint box at this moment, not from the picture: with a box of 400 x
    // 300 the file gets 400 x 300 pixels. DisplaySize1Click shows the same box size, so the user
    // can check it beforehand.
    const QSize Box = ui->pgLeft->GetPicBox()->size();
    // A view never laid out shows nothing; the picture's own size is then what it would show.
    return Box.isEmpty() ? QSize(Source.GetWidth(), Source.GetHeight()) : Box;
}

std::unique_ptr<TPixelGraphic> TfrmConvert::ResizedCopy(const TPixelGraphic &Source) const
{
    const QSize Size = ShownSize(Source);
    auto Resized = std::make_unique<TPixelGraphic>();
    Resized->SetSize(Size.width(), Size.height(), pgbc24);
    Resized->StretchFrom(Source);
    if (ui->AutoSharpenwhenResizing1->isChecked()) {
        TConvFilter Sharpen;
        Sharpen.SetupSharpen(dsTent, false, 0.75, 70);
        // Sharpened starts as a copy of Resized, which gives it the same size, and takes the
        // filter's result while Resized serves as the input. The result is then copied back, as
        // Resized is what is returned.
        TPixelGraphic Sharpened;
        Sharpened.Assign(Resized.get());
        Sharpened.ApplyFilter(Sharpen, *Resized);
        Resized->Assign(&Sharpened);
    }
    return Resized;
}

bool TfrmConvert::WriteGIF(const QString &Name, const TPixelGraphic &Source)
{
    const QSize Size =
        ui->opMOS->isChecked() ? QSize(Source.GetWidth(), Source.GetHeight()) : ShownSize(Source);
    // Source belongs to the left view and is not used after this line: the transparency dialog
    // runs the event loop, in which that view may get another picture. The dialog and the writer
    // share this one reduced copy, so the colour is picked from the very picture that is written.
    const std::unique_ptr<TPixelGraphic> Reduced = GIFReducedCopy(Source, Size.width(), Size.height());
    const bool Transparent = FTransparent->isChecked() && frmGIFTrans;
    if (Transparent) {
        frmGIFTrans->PGImage1()->AssignPixelGraphic(Reduced.get());
        RunDialog(frmGIFTrans);
    }
    // The 0 is a mere filler: without the dialog Transparent is false as well.
    const TColor Key = frmGIFTrans ? frmGIFTrans->PickedColor : 0;
    if (!SavePixelGraphicAsGIF(Name, *Reduced, FInterlaced->isChecked(), Transparent, Key)) {
        MessageBox(QString("Error writing %1  (code %2)").arg(Shown(Name)).arg(GIFWriteStatus));
        return false;
    }
    return true;
}

void TfrmConvert::RefreshMainList()
{
    if (Form1)
        if (QAction *Update = Form1->Action("Update1"))
            Update->trigger();
}

int TfrmConvert::RunDialog(QDialog *Dialog)
{
    // ExecDialog, when set, takes the place of the modal loop and supplies the result.
    return ExecDialog ? ExecDialog(Dialog) : Dialog->exec();
}

void TfrmConvert::DeleteConvertedFile1Click()
{
    // A copy, because the member may change while the question is open; the comparison below
    // depends on the old value.
    const QString Name = FConvertedFileName;
    if (Name.isEmpty())
        return;
    if (ConfirmDeletions && !ConfirmBox("Delete file " + Shown(Name) + "?"))
        return;
    // The question ran the event loop, in which another conversion may have replaced the file.
    if (FConvertedFileName != Name)
        return;
    TBusyCursor Busy;
    // Mode 1 removes the file outright, and other values send it to the recycle bin. The busy
    // cursor is restored before a message box so that the user does not answer it under an
    // hourglass.
    if (DeletionMode == 1) {
        if (RemoveFile(Name) != 0) {
            Busy.Restore();
            MessageBox("Error deleting " + Shown(Name));
            // A file that is still there stays shown and named, so it can be deleted again.
            if (PathEntryExists(Name)) {
                RefreshMainList();
                return;
            }
        }
    } else if (!(Form1 ? Form1->RecycleFile(Name) : MoveToTrash(Name, nullptr))) {
        Busy.Restore();
        MessageBox("Error moving " + Shown(Name) + " to recycle bin");
    }
    ClearRight();
    RefreshMainList();
}

void TfrmConvert::pmRightPopup()
{
    const bool HasPicture = !ui->pgRight->IsEmpty();
    // Also covers the delete command, so it cannot be chosen while the right view is empty.
    for (QAction *Item : FRightMenu->actions())
        Item->setEnabled(HasPicture);
}

void TfrmConvert::ImageProperties1Click()
{
    if (ui->pgLeft->IsEmpty() || !frmFileProp)
        return;
    frmFileProp->FileName = SourceFileName;
    RunDialog(frmFileProp);
}

void TfrmConvert::ImageProperties2Click()
{
    if (ui->pgRight->IsEmpty() || !frmFileProp)
        return;
    frmFileProp->FileName = FConvertedFileName;
    RunDialog(frmFileProp);
}

void TfrmConvert::DisplaySize1Click()
{
    const QSize Box = ui->pgLeft->GetPicBox()->size();
    MessageBox(QString::number(Box.width()) + 'X' + QString::number(Box.height()));
}

void TfrmConvert::opMOSClick()
{
    if (ui->opMOS->isChecked()) {
        setWindowTitle("VaneConverter - Original Size Mode");
        return;
    }
    setWindowTitle("VaneConverter - ReSize Mode");
    // Resized files take the size of the left view's paint box, so this mode starts with the
    // pictures fitted to their views. setChecked() does not emit triggered, which means
    // SizeToFit1Click does not run and the stretch has to be set here.
    ui->SizeToFit1->setChecked(true);
    ui->pgLeft->SetStretch(sAlwaysKAR);
    ui->pgRight->SetStretch(sAlwaysKAR);
}

void TfrmConvert::AutoSharpenwhenResizing1Click()
{
    // The check mark is the setting; the action toggles it itself.
}

void TfrmConvert::SizeToFit1Click()
{
    // The action has toggled before triggered is sent, so isChecked() is already the new state.
    const TStretch Stretch = ui->SizeToFit1->isChecked() ? sAlwaysKAR : sNeverKAR;
    ui->pgLeft->SetStretch(Stretch);
    ui->pgRight->SetStretch(Stretch);
}

void TfrmConvert::cbFileTypeChange()
{
    ui->tbJpeg->setVisible(FFileType->currentIndex() == kJPGIndex);
    ui->tbGif->setVisible(FFileType->currentIndex() == kGIFIndex);
}

void TfrmConvert::TrackBar1Change()
{
    FPosition->setText(QString::number(FTrackBar1->value()));
}

void TfrmConvert::pgLeftDragDrop(QObject *Source)
{
    const QStringList Paths = DraggedFilePaths(Source, true);
    // One file is converted at a time: a drag of none or of several is ignored without a message.
    if (Paths.size() != 1)
        return;
    const QString Path = Paths.first();
    // Stays false both for a file that is no droppable picture and for one whose loading fails, so
    // both end in the same message. LoadSourceFile has cleared the right side by the time its
    // exception arrives here. The queued call holds its own copy of Path, since it runs after this
    // function has returned.
    bool Taken = false;
    if (IsDroppablePicture(Path)) {
        try {
            LoadSourceFile(Path);
            Taken = true;
        } catch (const std::exception &) {
        }
    }
    // After the drag has ended: the box runs the event loop, which must not run inside the drop.
    if (!Taken)
        QMetaObject::invokeMethod(
            this, [this, Path] { MessageBox("Can't convert " + Shown(Path)); }, Qt::QueuedConnection);
}
