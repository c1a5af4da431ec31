/*
 * Drives the radial adjustment from four text fields and two picture views. Apply copies the left
 * picture and starts a TEditorJob on it; the job answers with events, which customEvent passes on
 * to the gauge and to ApplyDone, and the result lands in the right view. FJob being set is what
 * Applying() means, so it decides whether a drop, a second Apply or an event is accepted.
 * FJobGeneration tells a late event from a current one. Closing or destroying the dialog cancels a
 * running job first.
 */
#include "tools/Barrel.h"

#include "imagelib/gui/PGImage.h"
#include "imagelib/gui/WindowPlacement.h"
#include "platform/help/Help.h"
#include "platform/settings/Settings.h"
#include "tools/EditorDialogs.h"
#include "tools/EditorJob.h"
#include "tools/PictureDrop.h"
#include "ui_Barrel.h"
#include "viewer/controls/StatusBar.h"

#include <QCoreApplication>
#include <QMessageBox>

TfrmBarrel *frmBarrel = nullptr;

namespace {

struct TBarrelSetting
{
    const char *Name;
    const char *Default;
};
// The order is that of the fields eA, eB, eC, eD: FormCreate and FormDestroy pair the two lists by
// index, so an entry moved here would load and store another field's value.
constexpr TBarrelSetting kSettings[] = {
    {"RAOuter", "-0.02"}, {"RAMiddle", "0"}, {"RAInner", "0"}, {"RAScaling", "1"}};

} // namespace

TfrmBarrel::TfrmBarrel(QWidget *Parent) : QDialog(Parent), ui(new Ui::frmBarrel)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    FSB1 = new TmvStatusBar(this);
    FSB1->setObjectName("SB1");
    FSB1->setSizeGripEnabled(false);
    FSB1->Panels().Add()->SetWidth(200);
    TmvStatusPanel *Gauge = FSB1->Panels().Add();
    Gauge->SetWidth(50);
    Gauge->SetAlignment(TAlignment::taCenter);
    Gauge->SetPanelType(TmvStatusPanelType::sptGauge);
    // The bar's last panel reaches its right edge; an empty one after the gauge keeps the gauge at
    // its own width.
    FSB1->Panels().Add()->SetBevel(TStatusPanelBevel::pbNone);
    ui->Layout->addWidget(FSB1);
    for (TPGImage *View : {ui->PGImage1, ui->PGImage2}) {
        View->SetStretch(sAlwaysKAR);
        View->SetCenter(true);
    }
    MessageBox = [this](const QString &Text) {
        ShowMessageBox(this, QMessageBox::Information, windowTitle(), Text);
    };
    connect(ui->ComboBox1, &QComboBox::currentIndexChanged, this, &TfrmBarrel::ComboBox1Change);
    connect(ui->btnSmBarrel, &QPushButton::clicked, this, &TfrmBarrel::btnSmBarrelClick);
    connect(ui->OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->HelpBtn, &QPushButton::clicked, this, &TfrmBarrel::HelpClick);
    AcceptListDrops(
        ui->PGImage1, this, [this] { return !Applying(); },
        [this](QObject *Source) { PGImage1DragDrop(Source); });
    // Index 1 of the combo box stands for the sAlwaysKAR set above, so views and box agree whether
    // or not setting the index sends a change.
    FormCreate();
}

TfrmBarrel::~TfrmBarrel()
{
    // Comes first because the job reads FJobSource, and because CancelApply, like FormDestroy,
    // needs the controls held by ui.
    CancelApply();
    FormDestroy();
    if (frmBarrel == this)
        frmBarrel = nullptr;
}

TPGImage *TfrmBarrel::PGImage1() const
{
    return ui->PGImage1;
}

TPGImage *TfrmBarrel::PGImage2() const
{
    return ui->PGImage2;
}

void TfrmBarrel::FormCreate()
{
    ui->ComboBox1->setCurrentIndex(1);
    QLineEdit *const Edits[] = {ui->eA, ui->eB, ui->eC, ui->eD};
    for (int I = 0; I < 4; ++I)
        Edits[I]->setText(ReadSetting(kSettingsKey, kSettings[I].Name, kSettings[I].Default));
}

void TfrmBarrel::FormDestroy()
{
    const QLineEdit *const Edits[] = {ui->eA, ui->eB, ui->eC, ui->eD};
    for (int I = 0; I < 4; ++I)
        WriteSetting(kSettingsKey, kSettings[I].Name, Edits[I]->text());
}

void TfrmBarrel::ComboBox1Change(int Index)
{
    for (TPGImage *View : {ui->PGImage1, ui->PGImage2})
        View->SetStretch(Index == 0 ? sNeverKAR : sAlwaysKAR);
}

std::optional<TBarrelValues> TfrmBarrel::Values() const
{
    const std::optional<double> A = RealNumber(ui->eA->text()), B = RealNumber(ui->eB->text()),
                                C = RealNumber(ui->eC->text()), D = RealNumber(ui->eD->text());
    if (!A || !B || !C || !D)
        return std::nullopt;
    return TBarrelValues{*A, *B, *C, *D};
}

void TfrmBarrel::btnSmBarrelClick()
{
    if (Applying() || ui->PGImage1->IsEmpty())
        return;
    const std::optional<TBarrelValues> Read = Values();
    if (!Read) {
        MessageBox("Invalid values entered!");
        return;
    }
    // The job gets a copy of its own, so a later change of the view cannot reach what it reads.
    // The lambda holds a raw pointer to it: FJobSource has to stay until FJob is gone.
    FJobSource = ui->PGImage1->CopyPixelGraphic();
    const TPixelGraphic *Source = FJobSource.get();
    const TBarrelValues V = *Read;
    // A run takes a new number: if run 1 is cancelled, CancelApply raises the count to 2 and the
    // next Apply becomes run 3, so events still queued from run 1 match nothing.
    FJob = std::make_unique<TEditorJob>(this, ++FJobGeneration, [Source, V](const TEditorProgress &Hooks) {
        return BarrelPicture(*Source, V, Hooks);
    });
    SetApplying(true);
    FJob->start();
}

void TfrmBarrel::customEvent(QEvent *Event)
{
    if (Event->type() == TEditorJobProgressEvent::EventType()) {
        const auto &Step = static_cast<TEditorJobProgressEvent &>(*Event);
        if (Step.Generation == FJobGeneration && Applying())
            FSB1->Panels()[1]->GaugeAttrs().SetPosition(Step.Percent);
    } else if (Event->type() == TEditorJobDoneEvent::EventType()) {
        auto &Done = static_cast<TEditorJobDoneEvent &>(*Event);
        if (Done.Generation == FJobGeneration && Applying())
            ApplyDone(Done);
    }
}

void TfrmBarrel::ApplyDone(TEditorJobDoneEvent &Done)
{
    // The job goes before the picture it reads, and both before the message box, whose event loop
    // must find the dialog ready for another Apply. With neither picture nor error the right view
    // keeps what it had.
    FJob.reset();
    FJobSource.reset();
    SetApplying(false);
    if (Done.Graphic)
        ui->PGImage2->SetPixelGraphic(std::move(Done.Graphic));
    else if (!Done.Error.isEmpty())
        MessageBox(Done.Error);
}

void TfrmBarrel::CancelApply()
{
    if (!FJob)
        return;
    ++FJobGeneration;
    FJob.reset();
    FJobSource.reset();
    SetApplying(false);
}

void TfrmBarrel::SetApplying(bool Applying)
{
    // OK and the fields are locked but Cancel is not: it leads through done() to CancelApply.
    for (QWidget *Control :
         std::initializer_list<QWidget *>{ui->btnSmBarrel, ui->OKBtn, ui->eA, ui->eB, ui->eC, ui->eD})
        Control->setEnabled(!Applying);
    setCursor(Applying ? Qt::BusyCursor : Qt::ArrowCursor);
    FSB1->Panels()[1]->GaugeAttrs().SetPosition(0);
}

void TfrmBarrel::WaitForApply()
{
    // The done event that clears FJob is delivered by this thread's event loop, so the loop has to
    // run here; plain blocking would never end.
    while (Applying())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

void TfrmBarrel::done(int Result)
{
    CancelApply();
    QDialog::done(Result);
}

void TfrmBarrel::HelpClick()
{
    if (!ShowHelpContext(THelpTopic::RadialAdjustment))
        MessageBox("The help topic could not be opened.");
}

void TfrmBarrel::PGImage1DragDrop(QObject *Source)
{
    // The adjusted picture belongs to the original it was computed from: a new original empties it,
    // so OK without a new Apply is reported instead of handing back the old result.
    if (!Applying() && LoadDroppedPicture(*ui->PGImage1, Source, MessageBox))
        ui->PGImage2->SetPixelGraphic(nullptr);
}
