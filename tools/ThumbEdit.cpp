/*
 * Runs the contact-sheet window: a list of files filled by drag and drop, a view of the composed
 * sheet, and a worker thread that composes it. Generating copies the list and the options into a
 * TThumbEditJob, which reports back through posted events; customEvent handles them on the
 * window's thread, so the worker touches no widget. FJob holds the job from Generate until its
 * Done event is handled, and a generation number ties each event to its run. Stopping is only a
 * request: the stopped run still ends with a Done event.
 */
#include "tools/ThumbEdit.h"

#include "imagelib/gui/BusyCursor.h"
#include "imagelib/gui/PGImage.h"
#include "imagelib/gui/PGOpenDialog.h"
#include "imagelib/gui/WindowPlacement.h"
#include "platform/files/FileNames.h"
#include "tools/SaveShownPicture.h"
#include "tools/ThumbOptions.h"
#include "tools/ThumbVane.h"
#include "tools/Thumbnails.h"
#include "ui_ThumbEdit.h"
#include "viewer/DragRule.h"
#include "viewer/FileProp.h"
#include "viewer/Form1.h"
#include "viewer/NView.h"
#include "viewer/controls/StatusBar.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QThread>

#include <algorithm>

TfrmThumbEdit *frmThumbEdit = nullptr;

namespace {

const QColor kListColor(254, 255, 230);
// The least width of the size panel; SetPanel widens it for a longer text.
constexpr int kSizePanelWidth = 160;
// Room for the panel's bevel and the gap before its text, as the status bar draws it.
constexpr int kPanelPadding = 8;

// A status-bar text from the composer: panel 0 the sheet's size, panel 1 the file under way.
class TThumbEditTextEvent : public QEvent
{
public:
    TThumbEditTextEvent(std::uint64_t AGeneration, int APanel, QString AText)
        : QEvent(EventType()), Generation(AGeneration), Panel(APanel), Text(std::move(AText))
    {
    }
    static QEvent::Type EventType()
    {
        // Registered on the first call, whichever thread makes it: the initialisation of a local
        // static is thread-safe, so the worker and the window get the same number.
        static const QEvent::Type Type = QEvent::Type(QEvent::registerEventType());
        return Type;
    }
    std::uint64_t Generation;
    int Panel;
    QString Text;
};

// The composer's end; owns the sheet until the window takes it (Qt frees an event the window
// never receives).
class TThumbEditDoneEvent : public QEvent
{
public:
    TThumbEditDoneEvent(std::uint64_t AGeneration, TThumbVaneResult AResult)
        : QEvent(EventType()), Generation(AGeneration), Result(std::move(AResult))
    {
    }
    static QEvent::Type EventType()
    {
        // A number of its own, because customEvent picks the cast from the type alone.
        static const QEvent::Type Type = QEvent::Type(QEvent::registerEventType());
        return Type;
    }
    std::uint64_t Generation;
    TThumbVaneResult Result;
};

// Composes one sheet from its own copy of the list and the options, posting what it does to the
// window. The window stops it and waits for it before it goes, so the window outlives every post.
class TThumbEditJob : public QThread
{
public:
    TThumbEditJob(QObject *Window, std::uint64_t Generation, QStringList Files, TThumbVaneSettings Settings)
        : FWindow(Window), FGeneration(Generation), FFiles(std::move(Files)), FSettings(std::move(Settings))
    {
    }
    // A QThread must not be destroyed while it runs. The wait belongs in this destructor, not in a
    // base class, because run() uses the members below until it returns; it blocks the caller
    // until the composer has noticed the stop.
    ~TThumbEditJob() override
    {
        requestInterruption();
        wait();
    }

protected:
    void run() override
    {
        // The callbacks only post events or read the interruption flag, so they may run on the
        // worker thread.
        TThumbVaneObserver Observer;
        Observer.SheetSized = [this](const QSize &Sheet) { Post(0, ThumbVaneSizeText(Sheet)); };
        Observer.Processing = [this](int Number, int Count) {
            Post(1, ThumbVaneProgressText(Number, Count));
        };
        Observer.Stop = [this] { return isInterruptionRequested(); };
        TThumbVaneResult Result;
        // An exception leaving run() would end the program, so it travels to the window as the
        // text in Result.Error.
        try {
            Result = ComposeThumbVane(FFiles, FSettings, Observer);
        } catch (const std::exception &E) {
            Result = TThumbVaneResult();
            Result.Error = QString::fromStdString(E.what());
        }
        // The last act of every run, whether finished, stopped or failed: on receiving it the
        // window destroys this job.
        QCoreApplication::postEvent(FWindow, new TThumbEditDoneEvent(FGeneration, std::move(Result)));
    }

private:
    void Post(int Panel, const QString &Text)
    {
        // postEvent may be called from any thread and takes ownership of the event.
        QCoreApplication::postEvent(FWindow, new TThumbEditTextEvent(FGeneration, Panel, Text));
    }

    QObject *const FWindow;
    const std::uint64_t FGeneration;
    const QStringList FFiles;
    const TThumbVaneSettings FSettings;
};

void CentreOnScreen(QWidget &Window)
{
    PlaceWindow(&Window, true);
}

} // namespace

TfrmThumbEdit::TfrmThumbEdit(QWidget *Parent)
    : QMainWindow(Parent, Qt::Window | Qt::WindowStaysOnTopHint), ui(new Ui::frmThumbEdit),
      FPopupMenu1(new QMenu(this)), FPGSaveDialog1(new TPGSaveDialog(this))
{
    ui->setupUi(this);
    QPalette Colours = ui->ListBox1->palette();
    Colours.setColor(QPalette::Base, kListColor);
    ui->ListBox1->setPalette(Colours);
    // Drag and drop events of a scroll area arrive at its viewport, so the filter sits there and
    // not on the list.
    ui->ListBox1->viewport()->installEventFilter(this);
    ui->PGImage1->SetCenter(true);
    ui->PGImage1->SetZoomFactor(1.0);
    ui->PGImage1->SetStretch(sNeverKAR);
    // The pane at index 1 takes the extra space when the window grows.
    ui->Splitter1->setStretchFactor(1, 1);
    ui->Splitter1->setSizes({220, 540});
    ui->sbKAR->setIcon(style()->standardIcon(QStyle::SP_TitleBarMaxButton));
    ui->SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    ui->SpeedButton2->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));

    ui->StatusBar1->setSizeGripEnabled(false);
    // The order of the two Add calls fixes the indexes: SetPanel and the job address the size as
    // panel 0 and the progress as panel 1.
    ui->StatusBar1->Panels().Add()->SetWidth(kSizePanelWidth);
    // Until the first sheet the progress panel tells where the files come from.
    ui->StatusBar1->Panels().Add()->SetText("Drag and drop files from the Thumbnail Explorer");

    FPopupMenu1->setObjectName("PopupMenu1");
    // Name becomes the action's object name, by which Action() finds it again, so the names here
    // and in PopupMenu1Popup must agree. An entry without a name makes a separator.
    const struct
    {
        const char *Name;
        const char *Text;
        void (TfrmThumbEdit::*Click)();
    } Items[] = {{"View1", "View Image...", &TfrmThumbEdit::View1Click},
                 {"ImageProperties1", "Image Properties...", &TfrmThumbEdit::ImageProperties1Click},
                 {nullptr, nullptr, nullptr},
                 {"Deletecurrentitem1", "Delete Selected Item", &TfrmThumbEdit::Deletecurrentitem1Click},
                 {"ClearAllItems1", "Clear All Items", &TfrmThumbEdit::ClearAllItems1Click}};
    for (const auto &Item : Items) {
        if (!Item.Name) {
            FPopupMenu1->addSeparator();
            continue;
        }
        QAction *Command = FPopupMenu1->addAction(Item.Text);
        Command->setObjectName(Item.Name);
        connect(Command, &QAction::triggered, this, Item.Click);
    }
    connect(FPopupMenu1, &QMenu::aboutToShow, this, &TfrmThumbEdit::PopupMenu1Popup);
    // The list reports the position in viewport coordinates, so the viewport has to map it to the
    // screen.
    connect(ui->ListBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &Pos) { FPopupMenu1->popup(ui->ListBox1->viewport()->mapToGlobal(Pos)); });
    connect(ui->ListBox1, &QListWidget::itemDoubleClicked, this, [this] { View1Click(); });

    FPGSaveDialog1->setObjectName("PGSaveDialog1");
    FPGSaveDialog1->SetTitle("Save ThumbVane");
    FPGSaveDialog1->SetOptions(TOpenOption::ofOverwritePrompt | TOpenOption::ofHideReadOnly |
                               TOpenOption::ofShareAware);
    FPGSaveDialog1->SetStretchMode(smFast);
    FPGSaveDialog1->SetFilter(kShownPictureSaveFilter);

    connect(ui->GenerateThumbVane1, &QAction::triggered, this, &TfrmThumbEdit::GenerateThumbVane1Click);
    connect(ui->btnMakeThumbVane, &QPushButton::clicked, this, &TfrmThumbEdit::GenerateThumbVane1Click);
    connect(ui->SaveAs1, &QAction::triggered, this, &TfrmThumbEdit::SaveAs1Click);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TfrmThumbEdit::SaveAs1Click);
    connect(ui->SpeedButton2, &QToolButton::clicked, this, &TfrmThumbEdit::SpeedButton2Click);
    connect(ui->sbKAR, &QToolButton::clicked, this, &TfrmThumbEdit::sbKARClick);
    connect(ui->Close1, &QAction::triggered, this, &TfrmThumbEdit::Close1Click);

    // Plain text, so that a path or an error text containing < or & is shown as it is written.
    MessageBox = [this](const QString &Text) {
        ShowMessageBox(this, QMessageBox::Information, windowTitle(), Text, QMessageBox::Ok, Qt::PlainText);
    };
}

TfrmThumbEdit::~TfrmThumbEdit()
{
    // The job goes first, while the window it posts to is still whole: reset() waits for the
    // thread to end. Events still queued for the window are deleted by Qt along with it, and so is
    // a sheet inside one.
    FJob.reset();
    if (frmThumbEdit == this)
        frmThumbEdit = nullptr;
}

QListWidget *TfrmThumbEdit::ListBox1() const
{
    return ui->ListBox1;
}

TPGImage *TfrmThumbEdit::PGImage1() const
{
    return ui->PGImage1;
}

TmvStatusBar *TfrmThumbEdit::StatusBar1() const
{
    return ui->StatusBar1;
}

QAction *TfrmThumbEdit::Action(const char *Name) const
{
    return findChild<QAction *>(Name);
}

void TfrmThumbEdit::SetPanel(int Index, const QString &Text)
{
    TmvStatusPanel &Panel = *ui->StatusBar1->Panels()[Index];
    Panel.SetText(Text);
    // The size panel keeps its width unless the size text needs more: a sheet of four-digit
    // sides would otherwise lose its height.
    if (Index == 0) {
        // A text 170 pixels wide needs 178 and widens the panel to that; one of 100 needs 108, so
        // the panel has 160, also after a wider text.
        const int Needed =
            QFontMetrics(ui->StatusBar1->MeasureFont()).horizontalAdvance(Text) + kPanelPadding;
        Panel.SetWidth(std::max(kSizePanelWidth, Needed));
    }
}

void TfrmThumbEdit::PostMessageBox(const QString &Text)
{
    // Queued, so the box opens from a later turn of the event loop, when the handler that reports
    // has returned. Several texts come up in the order they were posted, and those still waiting
    // when the window is destroyed are dropped.
    QMetaObject::invokeMethod(
        this, [this, Text] { MessageBox(Text); }, Qt::QueuedConnection);
}

// Generating ---------------------------------------------------------------------------------------

void TfrmThumbEdit::GenerateThumbVane1Click()
{
    // The button and the action are disabled during a run, but a direct call can still come here.
    // Replacing FJob would then block the window until the first thread had ended.
    if (Generating())
        return;
    if (ui->ListBox1->count() == 0) {
        MessageBox("You must drag some images into the listbox first!");
        return;
    }
    // The size edit checks itself when it is left, but Generate may come while it still has the
    // focus.
    if (frmThumbVaneOptions && !frmThumbVaneOptions->CheckSize())
        return;
    const TThumbVaneSettings Settings =
        frmThumbVaneOptions ? frmThumbVaneOptions->Settings() : TThumbVaneSettings();
    QStringList Files;
    for (int I = 0; I < ui->ListBox1->count(); ++I)
        Files.append(ui->ListBox1->item(I)->text());
    // Kept apart from FSheetBGColor until the new sheet arrives, because a run that brings none
    // leaves the old sheet on show in its own colour.
    FRunBGColor = Settings.BGColor;
    FDropRun = false;
    // Raising the number first makes events left over from an earlier run fail the comparison in
    // customEvent.
    FJob = std::make_unique<TThumbEditJob>(this, ++FJobGeneration, Files, Settings);
    SetGenerating(true);
    FJob->start();
}

void TfrmThumbEdit::SetGenerating(bool Generating)
{
    ui->btnMakeThumbVane->setEnabled(!Generating);
    ui->GenerateThumbVane1->setEnabled(!Generating);
    if (Generating)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

// Only asks: FJob stays set and Generate stays disabled until the job's Done event comes in. Does
// nothing when there is no job.
void TfrmThumbEdit::StopGeneration()
{
    if (FJob)
        FJob->requestInterruption();
}

void TfrmThumbEdit::customEvent(QEvent *Event)
{
    if (Event->type() == TThumbEditTextEvent::EventType()) {
        const auto &Text = static_cast<TThumbEditTextEvent &>(*Event);
        // The number rejects events of an earlier run, and Generating() those that come when no
        // run is on.
        if (Text.Generation == FJobGeneration && Generating())
            SetPanel(Text.Panel, Text.Text);
    } else if (Event->type() == TThumbEditDoneEvent::EventType()) {
        auto &Done = static_cast<TThumbEditDoneEvent &>(*Event);
        if (Done.Generation == FJobGeneration && Generating())
            GenerationDone(Done.Result);
    }
}

// Result is the one inside the event, passed by reference so that the sheet can be moved out of
// it. A run marked with FDropRun shows neither sheet nor message, and one that failed shows its
// error and leaves the old sheet in place.
void TfrmThumbEdit::GenerationDone(TThumbVaneResult &Result)
{
    // The Done event is posted at the very end of run(), so the wait in the job's destructor is
    // short here.
    FJob.reset();
    SetGenerating(false);
    // However the run ended, "Processing k of n" no longer describes anything.
    SetPanel(1, QString());
    if (FDropRun) {
        FDropRun = false;
        return;
    }
    if (!Result.Error.isEmpty()) {
        PostMessageBox(Result.Error);
        return;
    }
    FHSpace = Result.HSpace;
    FVSpace = Result.VSpace;
    // A result may hold no sheet; the picture on show and its colour then stay as they were.
    if (Result.Sheet) {
        ui->PGImage1->SetPixelGraphic(std::move(Result.Sheet));
        // A sheet taller or wider than the view starts at its title, not at its middle.
        ui->PGImage1->horizontalScrollBar()->setValue(0);
        ui->PGImage1->verticalScrollBar()->setValue(0);
        // From here on the colour describes the sheet on show; ClearAllItems1Click uses it for the
        // blank one.
        FSheetBGColor = FRunBGColor;
    }
    if (!Result.BackgroundError.isEmpty())
        PostMessageBox(Result.BackgroundError);
    // One box for all the files that failed, a line each: a folder of broken files asks for one OK,
    // not one per file.
    if (!Result.FailedFiles.isEmpty()) {
        QStringList Lines;
        for (const QString &Path : Result.FailedFiles)
            Lines.append("Error loading file " + Path);
        PostMessageBox(Lines.join('\n'));
    }
}

// Must run on the window's thread. It handles events instead of waiting for the thread, because
// only the delivery of the Done event ends the run; user input is handled meanwhile too.
void TfrmThumbEdit::WaitForGeneration()
{
    while (Generating())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

// The sheet ----------------------------------------------------------------------------------------

void TfrmThumbEdit::SaveAs1Click()
{
    SaveShownPicture(*ui->PGImage1, *FPGSaveDialog1, MessageBox);
}

void TfrmThumbEdit::sbKARClick()
{
    ui->PGImage1->SetStretch(ui->sbKAR->isChecked() ? sAlwaysKAR : sNeverKAR);
}

void TfrmThumbEdit::SpeedButton2Click()
{
    if (!frmThumbVaneOptions)
        return;
    frmThumbVaneOptions->show();
    frmThumbVaneOptions->raise();
    frmThumbVaneOptions->activateWindow();
}

void TfrmThumbEdit::Close1Click()
{
    close();
}

void TfrmThumbEdit::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Escape) {
        // The key stops here even when no sheet is under way, so the base class does not get it.
        StopGeneration();
        return;
    }
    QMainWindow::keyPressEvent(Event);
}

void TfrmThumbEdit::closeEvent(QCloseEvent *Event)
{
    // The window only hides, keeping its list and sheet; a sheet under way stops, as with ESC.
    StopGeneration();
    QMainWindow::closeEvent(Event);
}

void TfrmThumbEdit::showEvent(QShowEvent *Event)
{
    // Only the first show made by the program centres the window; later it reappears where the
    // user left it.
    if (!FCentred && !Event->spontaneous()) {
        FCentred = true;
        CentreOnScreen(*this);
    }
    QMainWindow::showEvent(Event);
}

void TfrmThumbEdit::hideEvent(QHideEvent *Event)
{
    // A spontaneous hide comes from the window system, as on minimising; the options window is
    // hidden only when the program hides this one.
    if (!Event->spontaneous() && frmThumbVaneOptions)
        frmThumbVaneOptions->hide();
    QMainWindow::hideEvent(Event);
}

// The list -----------------------------------------------------------------------------------------

QString TfrmThumbEdit::SelectedPath() const
{
    // The current item may be unselected, for example after a Ctrl-click, so both are checked. An
    // empty string means that nothing is chosen.
    const QListWidgetItem *Item = ui->ListBox1->currentItem();
    return Item && Item->isSelected() ? Item->text() : QString();
}

// Runs each time the menu is about to open, so the three commands that need an item match the
// selection of that moment.
void TfrmThumbEdit::PopupMenu1Popup()
{
    const bool Selected = !SelectedPath().isEmpty();
    for (const char *Name : {"View1", "ImageProperties1", "Deletecurrentitem1"})
        Action(Name)->setEnabled(Selected);
}

void TfrmThumbEdit::Deletecurrentitem1Click()
{
    // Deleting a QListWidgetItem also takes it out of its list.
    if (QListWidgetItem *Item = ui->ListBox1->currentItem(); Item && Item->isSelected())
        delete Item;
}

void TfrmThumbEdit::ClearAllItems1Click()
{
    // A sheet still under way would bring back what the user just cleared.
    if (FJob) {
        // The request alone is not enough: the job may be past its last look at the flag and still
        // deliver a finished sheet, which FDropRun makes GenerationDone discard.
        FDropRun = true;
        FJob->requestInterruption();
    }
    ui->ListBox1->clear();
    const TPixelGraphic *Shown = ui->PGImage1->GetPixelGraphic();
    if (!Shown || ui->PGImage1->IsEmpty())
        return;
    // The blank sheet takes the size of the one it replaces and the colour that one was made with,
    // not the colour now set in the options.
    auto Blank = std::make_unique<TPixelGraphic>();
    Blank->SetBackgroundColor(FSheetBGColor);
    Blank->SetSize(Shown->GetWidth(), Shown->GetHeight(), pgbc24);
    Blank->Clear();
    // Shown points to the picture being replaced here, so it must not be used after this call.
    ui->PGImage1->SetPixelGraphic(std::move(Blank));
}

void TfrmThumbEdit::View1Click()
{
    const QString Path = SelectedPath();
    if (Path.isEmpty())
        return;
    TBusyCursor Busy;
    QWidget *Owner = frmThumbnails ? static_cast<QWidget *>(frmThumbnails) : this;
    TfrmThumbVane *Pop = nullptr;
    try {
        Pop = OpenThumbVane(Owner, Path, Path);
    } catch (const std::exception &) {
        // Busy would otherwise last until the return, and the message box would open under a busy
        // cursor.
        Busy.Restore();
        MessageBox("Can't load graphic file " + Path);
        return;
    }
    Busy.Restore();
    Pop->show();
}

void TfrmThumbEdit::ImageProperties1Click()
{
    const QString Path = SelectedPath();
    if (Path.isEmpty() || !frmFileProp)
        return;
    frmFileProp->FileName = Path;
    // ExecDialog, when set, runs the dialog in place of exec(), so FileName has to be set before
    // either.
    if (ExecDialog)
        ExecDialog(frmFileProp);
    else
        frmFileProp->exec();
}

bool TfrmThumbEdit::ListBox1DragOver(QObject *Source) const
{
    return AcceptsListDrag(Source);
}

void TfrmThumbEdit::ListBox1DragDrop(QObject *Source)
{
    if (!ListBox1DragOver(Source))
        return;
    // Files that IsDroppablePicture turns down are passed over without a message. There is no
    // check for duplicates: a path dropped twice is listed twice.
    for (const QString &Path : DraggedFilePaths(Source, false))
        if (IsDroppablePicture(Path))
            ui->ListBox1->addItem(Path);
}

// Drag and drop events of the viewport end here whether they are accepted or not, so the list's
// own drop handling does not see them. All other events go on to the base class.
bool TfrmThumbEdit::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == ui->ListBox1->viewport()) {
        if (Event->type() == QEvent::DragEnter || Event->type() == QEvent::DragMove) {
            // The enter and move events both derive from QDropEvent, so one cast serves for the
            // two.
            auto *Drag = static_cast<QDropEvent *>(Event);
            if (ListBox1DragOver(Drag->source()))
                Drag->acceptProposedAction();
            else
                Drag->ignore();
            return true;
        }
        if (Event->type() == QEvent::Drop) {
            auto *Drop = static_cast<QDropEvent *>(Event);
            if (ListBox1DragOver(Drop->source())) {
                Drop->acceptProposedAction();
                ListBox1DragDrop(Drop->source());
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(Watched, Event);
}

// Making the windows -------------------------------------------------------------------------------

void CreateThumbEditWindows(QWidget *Owner)
{
    // Must come first, since the options window takes this one as its parent.
    frmThumbEdit = new TfrmThumbEdit(Owner);
    frmThumbEdit->setObjectName("frmThumbEdit");
    // The options belong to the creator: they go with it.
    frmThumbVaneOptions = new TfrmThumbVaneOptions(frmThumbEdit);
}

void DestroyThumbEditWindows()
{
    // The destructor sets the global back to null, so a second call deletes a null pointer, which
    // does nothing.
    delete frmThumbEdit;
}
