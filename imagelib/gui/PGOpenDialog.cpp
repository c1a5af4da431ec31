/*
 * Runs a file dialog that shows a preview and header details of the selected picture. The
 * component keeps the options and results; each run builds a form that reads them, enters its
 * event loop and, if accepted, hands back the files and filter index. In the form, a selection
 * restarts a short timer, whose end reads the header and starts a preview thread. Pictures and
 * clock progress come back as events carrying a generation number, and those that do not match the
 * current one are dropped. Since the event loop can outlive the component, callers up the chain
 * check that it still exists before touching members.
 */
#include "PGOpenDialog.h"

#include "PGFonts.h"
#include "PGOpenDialogPreview.h"
#include "PixelGraphicImage.h"
#include "WindowPlacement.h"
#include "imagelib/core/Prompter.h"
#include "platform/screen/ScreenInfo.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

// The dialog component ----------------------------------------------------------------------------

TPGOpenDialog::TPGOpenDialog(QObject *Owner) : TPGOpenDialog(false, Owner) {}

// Save selects both the writer or reader registry and the wording of the filter, and stays with
// the object as FSave.
TPGOpenDialog::TPGOpenDialog(bool Save, QObject *Owner) : QObject(Owner), FSave(Save)
{
    // FormatList is virtual, and the save dialog's is not there yet while the base is constructed.
    const TFormatList Formats =
        Save ? MakeFormatList(FileFormatWriters()) : MakeFormatList(FileFormatReaders());
    FFilter = QString::fromStdString(BuildPGFilter(Formats, Save));
}

TPGOpenDialog::~TPGOpenDialog()
{
    // A dialog destroyed while its form is up (by a host's timer, inside the form's event loop)
    // takes the form and its preview thread with it.
    delete FForm.data();
}

TFormatList TPGOpenDialog::FormatList() const
{
    return MakeFormatList(FileFormatReaders());
}

// FormatList is dispatched virtually, so a save dialog builds this from the writers without
// overriding it.
std::string TPGOpenDialog::BuildFilter() const
{
    return BuildPGFilter(FormatList(), FSave);
}

// Index counts from 1, as FilterIndex does. With a host's own filter the answer is empty, which
// makes the naming code leave file names alone.
std::string TPGOpenDialog::GetFilterExtension(int Index) const
{
    return FUseDefaultFilter ? PGFilterExtension(FormatList(), FSave, Index) : std::string();
}

// Valid entries run from 1 to this count; a host's own filter has none that can be matched to a
// format.
int TPGOpenDialog::FilterEntryCount() const
{
    return FUseDefaultFilter ? int(ShownFormats(FormatList()).size()) : 0;
}

void TPGOpenDialog::SetOptions(TOpenOptions Value)
{
    // ofShareAware ends up in FOptions whatever the caller passes. The warning appears only when a
    // prompter is installed; the flag is added either way.
    if (!Value.testFlag(TOpenOption::ofShareAware)) {
        if (TPGPrompter *Prompter = GetPGPrompter())
            Prompter->Warn(QCoreApplication::applicationName().toStdString(),
                           "TPGOpenDialog.Options and TPGSaveDialog.Options must include ofShareAware!",
                           TPromptButtons::OK);
        Value |= TOpenOption::ofShareAware;
    }
    FOptions = Value;
}

bool TPGOpenDialog::Execute()
{
    // Rebuilt on each run, so formats registered since construction are listed too.
    if (FUseDefaultFilter)
        FFilter = QString::fromStdString(BuildFilter());
    return Run();
}

bool TPGOpenDialog::Run()
{
    // exec runs a nested event loop in which a host may destroy this object. After it returns, no
    // member may be touched until Self has been tested.
    const QPointer<TPGOpenDialog> Self(this);
    QWidget *Owner = BoxOwner();
    auto *Form = new TPGOpenDialogForm(*this, Owner);
    AttachBox(Form, Owner);
    FForm = Form;
    const int Result = Form->exec();
    if (!Self)
        return false;
    // Results are copied only on acceptance, so Cancel keeps the earlier files and filter index.
    // value(0) gives an empty name for an empty list instead of failing.
    if (Result == QDialog::Accepted && FForm) {
        FFiles = FForm->selectedFiles();
        FFileName = FFiles.value(0);
        FFilterIndex = FForm->CurrentFilterIndex();
    }
    // The form goes on either outcome, after its results have been read; its destructor stops the
    // preview.
    delete FForm.data();
    return Result == QDialog::Accepted;
}

TPGSaveDialog::TPGSaveDialog(QObject *Owner) : TPGOpenDialog(true, Owner) {}

TFormatList TPGSaveDialog::FormatList() const
{
    return MakeFormatList(FileFormatWriters());
}

bool TPGSaveDialog::Execute()
{
    if (UseDefaultFilter()) {
        SetFilter(QString::fromStdString(BuildFilter()));
        // Starts the dialog on the type that matches the name: the first filter entry with the
        // same extension wins, and with no match the filter index stays as it was.
        const std::string Ext = GetFileExtension(FileName().toStdString());
        if (!Ext.empty())
            for (int K = 1; K <= FilterEntryCount(); ++K)
                if (GetFilterExtension(K) == Ext) {
                    SetFilterIndex(K);
                    break;
                }
    }
    // The base Execute has its own guard, but it can only report false; this one keeps the naming
    // step below from running on a destroyed object.
    const QPointer<TPGSaveDialog> Self(this);
    const bool Result = TPGOpenDialog::Execute();
    if (!Self)
        return false;
    // OK gave the name its extension already, before the question about replacing a file; after
    // Cancel the name gets it here.
    SetFileName(WithFilterExtension(FileName(), FilterIndex()));
    return Result;
}

QString TPGOpenDialog::WithFilterExtension(const QString &Name, int Index) const
{
    // An empty name stays empty, and an extension already present is kept even if it differs from
    // the filter's.
    if (Name.isEmpty() || !GetFileExtension(Name.toStdString()).empty())
        return Name;
    const std::string Ext = GetFilterExtension(Index);
    if (Ext.empty())
        return Name;
    // A trailing dot is dropped first, so "photo." with the extension "bmp" gives "photo.bmp" and
    // not two dots.
    return (Name.endsWith(u'.') ? Name.chopped(1) : Name) + "." + QString::fromStdString(Ext);
}

// The form --------------------------------------------------------------------------------------

namespace {

// A panel the form paints itself.
class TOpenDialogPanel : public QWidget
{
public:
    // Paint is called on each repaint and captures the form, so the panel must not outlive it. The
    // form ensures this by having the panels as descendants.
    TOpenDialogPanel(QWidget *Parent, std::function<void(QPainter &)> Paint)
        : QWidget(Parent), FPaint(std::move(Paint))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter Painter(this);
        FPaint(Painter);
    }

private:
    std::function<void(QPainter &)> FPaint;
};

// Dialog units of the form's font, as the panels' sizes are given: a quarter of the mean character
// width across, an eighth of the line height down.
QSize DialogUnits(const QFontMetrics &Metrics, int X, int Y)
{
    // Dividing the width of 52 letters by 26 gives twice the mean, and adding 1 before halving
    // rounds it: 364 pixels give 14, then 15 / 2 = 7.
    const int BaseX =
        (Metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
             26 +
         1) /
        2;
    const int BaseY = Metrics.height();
    // Multiplying before dividing keeps the precision: 92 units at a base of 7 are 644 / 4 = 161
    // pixels.
    return {X * BaseX / 4, Y * BaseY / 8};
}

// The order matters: saving overrides the other options, and multiple selection demands existing
// files whether or not ofFileMustExist is set.
QFileDialog::FileMode ModeFor(const TPGOpenDialog &Dialog)
{
    if (Dialog.IsSave())
        return QFileDialog::AnyFile;
    if (Dialog.Options().testFlag(TOpenOption::ofAllowMultiSelect))
        return QFileDialog::ExistingFiles;
    return Dialog.Options().testFlag(TOpenOption::ofFileMustExist) ? QFileDialog::ExistingFile
                                                                   : QFileDialog::AnyFile;
}

} // namespace

TPGOpenDialogForm::TPGOpenDialogForm(TPGOpenDialog &Dialog, QWidget *Parent)
    : QFileDialog(Parent), FDialog(Dialog)
{
    // The panels go into the dialog's own layout and the name field is looked up as a child
    // widget, neither of which a native dialog offers.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(Dialog.IsSave() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    setFileMode(ModeFor(Dialog));
    setOption(QFileDialog::DontConfirmOverwrite, !Dialog.Options().testFlag(TOpenOption::ofOverwritePrompt));
    if (!Dialog.Title().isEmpty())
        setWindowTitle(Dialog.Title());

    const QStringList Filters = PGNameFilters(Dialog.Filter());
    setNameFilters(Filters);
    // FilterIndex counts from 1 and the list from 0. An index out of range selects nothing here.
    if (Dialog.FilterIndex() >= 1 && Dialog.FilterIndex() <= Filters.size())
        selectNameFilter(Filters[Dialog.FilterIndex() - 1]);

    const QFileInfo Named(Dialog.FileName());
    // InitialDir wins over the folder of an absolute file name, and the home folder is the last
    // resort. A relative name does not influence the folder.
    if (!Dialog.InitialDir().isEmpty())
        setDirectory(Dialog.InitialDir());
    else if (!Dialog.FileName().isEmpty() && Named.isAbsolute())
        setDirectory(Named.absolutePath());
    else
        setDirectory(QDir::homePath());
    // Only the last part of the name is passed, so it is looked for in the folder just chosen.
    if (!Dialog.FileName().isEmpty())
        selectFile(Named.fileName());

    // The panels must exist before the signals are connected, because SelectionChanged uses them
    // without a check.
    BuildPanels();

    FTimer.setSingleShot(true);
    // Each new selection restarts these 150 ms, so moving quickly through a list does not read
    // every file passed on the way.
    FTimer.setInterval(150);
    connect(&FTimer, &QTimer::timeout, this, &TPGOpenDialogForm::StartPreview);
    connect(this, &QFileDialog::currentChanged, this, &TPGOpenDialogForm::SelectionChanged);
    connect(this, &QFileDialog::filterSelected, this, &TPGOpenDialogForm::TypeChanged);
}

TPGOpenDialogForm::~TPGOpenDialogForm()
{
    // The timer and the thread are stopped while the form is still whole, since both refer back to
    // it.
    FTimer.stop();
    StopPreview();
}

void TPGOpenDialogForm::BuildPanels()
{
    const QFontMetrics Metrics(font());
    PreviewPanel = new TOpenDialogPanel(this, [this](QPainter &Painter) { PaintPreview(Painter); });
    PreviewPanel->setObjectName(QStringLiteral("PreviewPanel"));
    // Fixed sizes keep the preview limits, which StartPreview takes from the panel, the same when
    // the dialog is resized.
    PreviewPanel->setFixedSize(DialogUnits(Metrics, 92, 85));
    InfoPanel = new TOpenDialogPanel(this, [this](QPainter &Painter) { PaintInfo(Painter); });
    InfoPanel->setObjectName(QStringLiteral("InfoPanel"));
    InfoPanel->setFixedSize(DialogUnits(Metrics, 92, 33));

    auto *Column = new QWidget(this);
    auto *Layout = new QVBoxLayout(Column);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addSpacing(DialogUnits(Metrics, 0, 20).height());
    Layout->addWidget(PreviewPanel);
    Layout->addSpacing(DialogUnits(Metrics, 0, 5).height());
    Layout->addWidget(InfoPanel);
    // Takes up the spare height, so the panels stay at the top of the column.
    Layout->addStretch(1);
    // The non-native dialog lays its controls out in a grid; the panels take a column of their own.
    if (auto *Grid = qobject_cast<QGridLayout *>(layout()))
        Grid->addWidget(Column, 0, Grid->columnCount(), Grid->rowCount(), 1);
    else if (layout())
        layout()->addWidget(Column);
}

void TPGOpenDialogForm::accept()
{
    // Qt asks about replacing a file before it closes: the name typed gets its extension first, so
    // that the question is asked about the file that will be written.
    auto *Edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    // Without a field of that name the step is skipped and Execute adds the extension afterwards.
    if (FDialog.IsSave() && Edit) {
        const QString Name = Edit->text();
        // Wildcards and folders are left as typed. Adding an extension to the name of an existing
        // folder would turn it into the name of a new file.
        const bool Pattern = Name.contains(u'*') || Name.contains(u'?');
        if (!Pattern && !QFileInfo(QDir(directory().absolutePath()).absoluteFilePath(Name)).isDir())
            Edit->setText(FDialog.WithFilterExtension(Name, CurrentFilterIndex()));
    }
    QFileDialog::accept();
}

void TPGOpenDialogForm::showEvent(QShowEvent *Event)
{
    QFileDialog::showEvent(Event);
    if (FPlaced)
        return;
    // Only the first showing is positioned; if the form is hidden and shown again it stays where
    // it was.
    FPlaced = true;
    // A third of the way down the screen, centred across.
    if (const QScreen *Screen = QGuiApplication::primaryScreen()) {
        const QRect Area = Screen->geometry();
        // The frame is included in the size. A 480-pixel dialog on a 1080-pixel screen starts 600
        // / 3 = 200 pixels down.
        const QSize Size = frameGeometry().size();
        move(Area.left() + (Area.width() - Size.width()) / 2,
             Area.top() + (Area.height() - Size.height()) / 3);
    }
}

int TPGOpenDialogForm::CurrentFilterIndex() const
{
    // Converts back to counting from 1. If two filters have the same text the first is reported,
    // and an unknown one falls back to the component's index.
    const qsizetype Index = nameFilters().indexOf(selectedNameFilter());
    return Index < 0 ? FDialog.FilterIndex() : int(Index) + 1;
}

void TPGOpenDialogForm::StopPreview()
{
    // Clears the thread, the picture and the clock, but leaves the timer and generation to the
    // callers. The thread goes first, so it is dropped before the picture it was to replace.
    FThread.reset();
    FPreview.reset();
    FClockStage = 0;
}

void TPGOpenDialogForm::SelectionChanged(const QString &Path)
{
    FTimer.stop();
    FCurrentPath = Path;
    // Events already queued by the previous thread still arrive later; the new number makes
    // customEvent ignore them.
    ++FGeneration;
    StopPreview();
    // The old details vanish at once, so they are not shown beside the new selection while the
    // timer runs.
    FInfoValid = false;
    PreviewPanel->update();
    InfoPanel->update();
    FTimer.start();
}

QString TPGOpenDialogForm::SelectedPath() const
{
    // With several files chosen the first of them is previewed.
    if (FDialog.Options().testFlag(TOpenOption::ofAllowMultiSelect)) {
        // If the first selected path is a folder or does not exist, the path last reported by
        // currentChanged is used instead.
        const QStringList Selected = selectedFiles();
        if (!Selected.isEmpty() && QFileInfo(Selected.first()).isFile())
            return Selected.first();
    }
    return FCurrentPath;
}

void TPGOpenDialogForm::StartPreview()
{
    FTimer.stop();
    // Raised again, so this thread has a number not shared with anything started before it.
    ++FGeneration;
    StopPreview();
    const QString Path = SelectedPath();
    // The information is read here, on the user-interface thread, from the header alone; a pipe or a
    // device is no picture and is not opened at all.
    const std::string Name = Path.toStdString();
    FInfo = TGraphicInfo();
    // The file check comes first and short-circuits, so the header is read only for a regular
    // file.
    FInfoValid = QFileInfo(Path).isFile() && GetGraphicFileInfo(Name, 0, FInfo);
    InfoPanel->update();
    PreviewPanel->update();
    // With no readable header there is nothing to preview, and no thread is started.
    if (!FInfoValid)
        return;
    TOpenDialogPreviewSettings Settings;
    // Leaves out the two-pixel border on each side.
    Settings.MaxWidth = PreviewPanel->width() - 4;
    Settings.MaxHeight = PreviewPanel->height() - 4;
    Settings.StretchMode = FDialog.StretchMode();
    Settings.Palette8BitSys24BitGraphic = FDialog.Palette8BitSys24BitGraphic();
    Settings.Palette8BitSys8BitGraphic = FDialog.Palette8BitSys8BitGraphic();
    Settings.ScreenDepth = ScreenInfo().ColorDepth();
    // The settings are gathered here beforehand, so the thread is handed plain values and the
    // generation its events must carry.
    FThread = std::make_unique<TCreateOpenSaveDialogPaintPGThread>(false, this, FGeneration, Name, Settings);
    ++FPreviewsStarted;
    FThread->start();
}

void TPGOpenDialogForm::customEvent(QEvent *Event)
{
    if (Event->type() == TOpenDialogPictureEvent::EventType()) {
        auto *Ready = static_cast<TOpenDialogPictureEvent *>(Event);
        // A picture of an earlier selection goes with its event, unseen.
        if (Ready->Generation != FGeneration || !Ready->Graphic)
            return;
        // The picture is moved out because Qt deletes a posted event once it has been handled.
        FPreview = std::move(Ready->Graphic);
        FClockStage = 0;
        ++FPreviewsShown;
        PreviewPanel->update();
    } else if (Event->type() == TOpenDialogClockEvent::EventType()) {
        const auto *Clock = static_cast<TOpenDialogClockEvent *>(Event);
        // A clock event arriving after its picture is ignored, so the clock cannot come back.
        if (Clock->Generation != FGeneration || FPreview)
            return;
        // Integer division: a stage below 16 becomes 0, which draws no clock, and 40 becomes 2.
        FClockStage = Clock->Stage / 16;
        FClockPercent = Clock->Percent;
        if (FDialog.ProgressClockVisible())
            PreviewPanel->update();
    } else {
        QFileDialog::customEvent(Event);
    }
}

void TPGOpenDialogForm::TypeChanged(const QString &NameFilter)
{
    // Only a single name being saved is rewritten; in an open dialog the text refers to a file
    // that already exists.
    if (!FDialog.IsSave() || FDialog.Options().testFlag(TOpenOption::ofAllowMultiSelect))
        return;
    auto *Edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!Edit)
        return;
    const QString Folder = directory().absolutePath();
    const QString Name = Edit->text();
    // The name of an existing folder is not given an extension.
    if (!Name.isEmpty() && QFileInfo(QDir(Folder).absoluteFilePath(Name)).isDir())
        return;
    const qsizetype Index = nameFilters().indexOf(NameFilter);
    // An unknown filter gives index 0 here, and the test of Index below discards the outcome.
    const std::string Ext = FDialog.GetFilterExtension(int(Index) + 1);
    // A type with no extension of ours (a filter of the host's own) leaves the name as it is.
    if (Index < 0 || Ext.empty())
        return;
    Edit->setText(TypeChangedFileName(Name, Folder, QString::fromStdString(Ext)));
}

// Painting ---------------------------------------------------------------------------------------

void TPGOpenDialogForm::PaintPreview(QPainter &Painter) const
{
    const QWidget &Panel = *PreviewPanel;
    const QPalette &Colors = Panel.palette();
    const int L = 0, T = 0, R = Panel.width(), B = Panel.height();
    Painter.fillRect(QRect(L + 2, T + 2, R - L - 4, B - T - 4), Colors.button());
    // The sunken border, two pixels deep.
    const auto Line = [&Painter](const QColor &Colour, std::initializer_list<QPoint> Points) {
        Painter.setPen(Colour);
        Painter.drawPolyline(std::data(Points), int(Points.size()));
    };
    // The order of the four lines settles the corners: the white one overwrites the end of the
    // dark one at the top right, and the last one does the same to the black.
    Line(Colors.dark().color(), {{L, B - 2}, {L, T}, {R - 1, T}});
    Line(Qt::black, {{L + 1, B - 3}, {L + 1, T + 1}, {R - 2, T + 1}});
    Line(Qt::white, {{L, B - 1}, {R - 1, B - 1}, {R - 1, T}});
    Line(Colors.button().color(), {{L + 1, B - 2}, {R - 2, B - 2}, {R - 2, T + 1}});

    // A finished picture takes precedence over the clock. With neither, the panel stays an empty
    // sunken frame.
    if (FPreview) {
        DrawPixelGraphic(Painter, *FPreview,
                         OpenDialogPreviewRect(Panel.rect(), FPreview->GetWidth(), FPreview->GetHeight()));
    } else if (FClockStage > 0 && FDialog.ProgressClockVisible()) {
        // An invalid colour means the host has set none, and the panel's palette supplies it.
        const QColor Face = FDialog.ProgressClockBkColor().isValid() ? FDialog.ProgressClockBkColor()
                                                                     : Colors.button().color();
        const QColor Lines = FDialog.ProgressClockLineColor().isValid() ? FDialog.ProgressClockLineColor()
                                                                        : Colors.dark().color();
        const QPoint Origin = Panel.rect().center() - QPoint(8, 8);
        // The clock is drawn in its own coordinates, 0 to 14 with the hands starting at (7, 7);
        // restore takes back the shift, pen and brush.
        Painter.save();
        Painter.translate(Origin);
        Painter.fillRect(0, 0, 15, 15, Colors.button());
        Painter.setPen(Lines);
        Painter.setBrush(Face);
        Painter.drawEllipse(0, 0, 14, 14);
        const auto [Hour, Minute] = OpenDialogClockHands(FClockStage, FClockPercent);
        Painter.drawLine(QPoint(7, 7), Hour);
        Painter.drawLine(QPoint(7, 7), Minute);
        Painter.restore();
    }
}

void TPGOpenDialogForm::PaintInfo(QPainter &Painter) const
{
    if (!FDialog.ShowInfo() || !FInfoValid)
        return;
    const QStringList Lines = OpenDialogInfoLines(FInfo);
    const int Height = InfoPanel->height();
    Painter.setFont(PGDefaultFont());
    Painter.setPen(InfoPanel->palette().windowText().color());
    for (int I = 0; I < Lines.size(); ++I) {
        // Lines share the height evenly: four lines in 60 pixels start at 0, 15, 30 and 45. An
        // empty list never enters the loop, so the division by its size is not reached.
        const int Y = I * Height / int(Lines.size());
        // Each rectangle runs to the bottom of the panel, so a font taller than its share is not
        // cut off at the next line's start.
        Painter.drawText(QRect(0, Y, InfoPanel->width(), Height - Y), Qt::AlignLeft | Qt::AlignTop, Lines[I]);
    }
}
