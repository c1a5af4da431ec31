/*
 * Runs a modal box in which the user sets up a picture filter with sliders, a check box and radio
 * buttons, with a live preview if the form description asks for one. The form is built from that
 * description, and a change in a control is copied back into it, applied to the filter and passed
 * to the preview through a hook. For the preview one thread fills a preview-sized copy of the
 * picture, then another runs a separate filter over that copy after a pause in the changes. Both
 * threads report to the form by posted events, and they have to end before the pictures they work
 * on go.
 */
#include "FilterDialog.h"

#include "FilterPreview.h"
#include "FilterTrackBar.h"
#include "PGControls.h"
#include "PGFonts.h"
#include "PGImage.h"
#include "WindowPlacement.h"
#include "imagelib/core/LangStr.h"
#include "platform/screen/ScreenInfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace {

QString LangText(std::uint8_t Id)
{
    return QString::fromStdString(GetLangStr(Id));
}

// The geometry is set before the text because SetLabelText measures against the label's width; it
// also takes the parent's font, so Parent must not be null. The parent owns the label.
QLabel *MakeLabel(QWidget *Parent, const QRect &Rect, const QString &Text, Qt::Alignment Alignment)
{
    auto *Label = new QLabel(Parent);
    Label->setGeometry(Rect);
    Label->setAlignment(Alignment | Qt::AlignTop);
    SetLabelText(*Label, Text);
    return Label;
}

} // namespace

// The design's widths fit its narrow dialog face; text of a wider face is condensed to fit its label
// rather than clipped (no further than 70 %).
void SetLabelText(QLabel &Label, const QString &Text)
{
    // Starting from the parent's font, not the label's, keeps the condensing of an earlier text
    // from carrying over to this one. Example: a text 75 wide in a label 60 wide starts at 60 *
    // 100 / 75 = 80 % and steps down until it fits. In a label 40 wide the estimate of 53 is
    // raised to 70, and the text is set at 70 % even if it is still too wide.
    QFont Font = Label.parentWidget()->font();
    const int Needed = QFontMetrics(Font).horizontalAdvance(Text);
    // Glyph widths round, so step down from the estimate until the text fits.
    for (int Stretch = std::clamp(Label.width() * 100 / std::max(1, Needed), 70, 100);
         Needed > Label.width() && Stretch >= 70; --Stretch) {
        Font.setStretch(Stretch);
        if (QFontMetrics(Font).horizontalAdvance(Text) <= Label.width())
            break;
    }
    Label.setFont(Font);
    Label.setText(Text);
}

// The dialog ----------------------------------------------------------------------------------------

TFilterDialog::TFilterDialog(std::unique_ptr<TPGFilter> Filter, QObject *Owner)
    : QObject(Owner), FFilter(std::move(Filter))
{
    // Defaults for the preview's progress clock. Build copies them into the preview, so a change
    // made once the form exists has no effect on it.
    const QPalette Palette = QApplication::palette();
    FProgressClockBkColor = Palette.color(QPalette::Button);
    FProgressClockLineColor = Palette.color(QPalette::Dark);
}

TFilterDialog::~TFilterDialog()
{
    // A dialog destroyed while its form is up (by a host's timer, inside the form's event loop)
    // takes the form and its threads with it before its filter goes.
    delete FForm.data();
}

QString TFilterDialog::SliderValueText(int Index) const
{
    // A negative number brings its own sign, so 5 gives "+5%" and -5 gives "-5%".
    const int Position = Slider(Index).Position;
    if (Position > 0)
        return QStringLiteral("+%1%").arg(Position);
    if (Position == 0)
        return LangText(82) + QStringLiteral("0%");
    return QStringLiteral("%1%").arg(Position);
}

// Execute calls this before it creates the form, because the form copies the captions from the
// description while it is built.
void TFilterDialog::SetTexts() {}

void TFilterDialog::SetRadioStates(bool First, bool Second)
{
    FDescription.FirstChecked = First;
    FDescription.SecondChecked = Second;
}

bool TFilterDialog::Execute()
{
    // Saved before the form exists, so that leaving the box without OK can undo every change made
    // in it.
    SaveSettings();
    SetTexts();
    // The form's event loop can run code that destroys this dialog. Self is then null after exec,
    // and no member may be touched any more.
    const QPointer<TFilterDialog> Self(this);
    // The form follows the window it is made for (it stops its preview when that window goes), and
    // stands on top with it.
    QWidget *Owner = BoxOwner();
    auto *Form = new TFilterDialogForm(*this, Owner);
    AttachBox(Form, Owner);
    FForm = Form;
    if (FDescription.Preview) {
        FChangeHook = [Form] { Form->RestartPreview(); };
        Form->StartPreview(FGraphic);
    }
    const int Result = Form->exec();
    if (!Self)
        return false;
    // The hook holds a plain pointer to the form, so it is cleared before the form is deleted.
    FChangeHook = nullptr;
    if (Result != QDialog::Accepted) {
        // ControlChanged has already applied each change to the filter, so restoring the settings
        // is not enough: they must be applied to the filter again.
        RestoreSettings();
        ApplySettings(*FFilter);
    }
    // FForm is null if the form was already destroyed with its parent window; the delete then does
    // nothing.
    delete FForm.data();
    return Result == QDialog::Accepted;
}

void TFilterDialog::ControlChanged()
{
    // There is no form before Execute has stored it or after it is gone; a call at such a time
    // changes nothing.
    TFilterDialogForm *Form = FForm;
    if (!Form)
        return;
    for (std::size_t K = 0; K < 3; ++K) {
        auto &Record = FDescription.Sliders[K];
        if (!Record.Present)
            continue;
        Record.Position = Form->Sliders[K].TrackBar->value();
        SetLabelText(*Form->Sliders[K].Value, SliderValueText(int(K)));
    }
    if (FDescription.CheckBoxPresent)
        FDescription.Checked = Form->CheckBox->isChecked();
    if (FDescription.RadioButtonsPresent)
        SetRadioStates(Form->Radio1->isChecked(), Form->Radio2->isChecked());
    // Applied only after all the control states are in the description, and before the hook, which
    // leads to a preview run with the same settings.
    ApplySettings(*FFilter);
    if (FChangeHook)
        FChangeHook();
}

TPreviewFilterDialog::TPreviewFilterDialog(std::unique_ptr<TPGFilter> Filter, QObject *Owner)
    : TFilterDialog(std::move(Filter), Owner)
{
}

bool TPreviewFilterDialog::Execute(const TPixelGraphic *Graphic)
{
    // The picture is set for this one run and withdrawn afterwards, unless the dialog was
    // destroyed meanwhile. It must stay alive while the box is up, as the source thread reads it.
    SetGraphic(Graphic);
    const QPointer<TPreviewFilterDialog> Self(this);
    const bool Result = TFilterDialog::Execute();
    if (Self)
        SetGraphic(nullptr);
    return Result;
}

// The form ------------------------------------------------------------------------------------------

TFilterDialogForm::TFilterDialogForm(TFilterDialog &Dialog, QWidget *Parent)
    : QDialog(Parent), FDialog(Dialog)
{
    // Execute deletes the form itself after reading the result, so closing must not do it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (PGDialogFont)
        setFont(*PGDialogFont);
    setWindowTitle(Dialog.FDescription.FormCaption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // Fixes the form's size, which the centring below depends on.
    Build();
    if (Parent)
        Parent->installEventFilter(this);
    if (const QScreen *Screen = QGuiApplication::primaryScreen())
        move(Screen->availableGeometry().center() - rect().center());
}

TFilterDialogForm::~TFilterDialogForm()
{
    StopPreview();
}

void TFilterDialogForm::Build()
{
    const TFilterFormDescription &D = FDialog.FDescription;
    // The font is set before any label is made, since SetLabelText measures with the form's font.
    QFont Font = font();
    Font.setPointSize(8);
    setFont(Font);
    // The design's pixel layout is for text of 100 dots per inch; it grows and shrinks with the
    // desktop's setting.
    FLayout = ScaleFilterFormLayout(LayoutFilterForm(D), ScreenInfo().LogicalDpi(), 100);
    const TFilterFormLayout &L = FLayout;

    for (std::size_t K = 0; K < 3; ++K) {
        const auto &Record = D.Sliders[K];
        auto &Controls = Sliders[K];
        const auto &Rects = L.Sliders[K];
        // A caption depends on its rectangle alone, so it can appear without a slider; the other
        // controls need Present, which ControlChanged tests as well before it uses them.
        if (!Rects.Caption.isNull())
            Controls.Caption = MakeLabel(this, Rects.Caption, Record.Caption, Qt::AlignLeft);
        if (!Record.Present)
            continue;
        auto *TrackBar = new TFilterTrackBar(this);
        TrackBar->setGeometry(Rects.TrackBar);
        // The range comes before the value, because a slider clamps a value to its current range:
        // with the default 0 to 99, a position of -20 would become 0.
        TrackBar->setRange(Record.Min, Record.Max);
        TrackBar->setTickInterval(Record.Frequency);
        TrackBar->setPageStep(Record.Frequency);
        TrackBar->setValue(Record.Position);
        TrackBar->SetNeutralMark(Record.NeutralMark);
        Controls.TrackBar = TrackBar;
        const QString Texts[3] = {Record.LeftScale, Record.MiddleScale, Record.RightScale};
        const Qt::Alignment Alignments[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        for (int I = 0; I < 3; ++I)
            Controls.Scales[I] = MakeLabel(this, Rects.Scales[I], Texts[I], Alignments[I]);
        Controls.Value = MakeLabel(this, Rects.Value, FDialog.SliderValueText(int(K)), Qt::AlignRight);
        // Connected after the value is set, so building the form does not count as a change by the
        // user.
        connect(TrackBar, &QSlider::valueChanged, this, [this] { FDialog.ControlChanged(); });
    }
    if (D.Preview) {
        Preview = new TPGImage(this);
        Preview->setGeometry(L.Preview);
        Preview->SetPalette8BitSys24BitGraphic(FDialog.FPalette8BitSys24BitGraphic);
        Preview->SetPalette8BitSys8BitGraphic(FDialog.FPalette8BitSys8BitGraphic);
        Preview->SetProgressClockBkColor(FDialog.FProgressClockBkColor);
        Preview->SetProgressClockLineColor(FDialog.FProgressClockLineColor);
        Preview->SetProgressClockVisible(FDialog.FProgressClockVisible);
        // When the preview builds its display copy on a thread, the old copy stays on screen until
        // the new one arrives.
        Preview->SetKeepOldPaintPixelGraphic(true);
        Preview->SetCenter(true);
    }
    if (D.CheckBoxPresent) {
        CheckBox = new QCheckBox(D.CheckBoxCaption, this);
        CheckBox->setGeometry(L.CheckBox);
        CheckBox->setChecked(D.Checked);
        connect(CheckBox, &QCheckBox::clicked, this, [this] { FDialog.ControlChanged(); });
    }
    if (D.RadioButtonsPresent) {
        Radio1 = new QRadioButton(D.FirstRadioCaption, this);
        Radio1->setGeometry(L.Radio1);
        Radio2 = new QRadioButton(D.SecondRadioCaption, this);
        Radio2->setGeometry(L.Radio2);
        Radio1->setChecked(D.FirstChecked);
        Radio2->setChecked(D.SecondChecked);
        // The signal is clicked, not toggled: choosing one button also switches the other off, and
        // toggled would report that single choice twice.
        for (QRadioButton *Radio : {Radio1, Radio2})
            connect(Radio, &QRadioButton::clicked, this, [this] { FDialog.ControlChanged(); });
    }
    if (!D.ExtraText.isEmpty())
        ExtraLabel = MakeLabel(this, L.ExtraLabel, D.ExtraText, Qt::AlignLeft);
    Bevel = new TPGBevel(this);
    Bevel->SetShape(TBevelShape::bsTopLine);
    Bevel->setGeometry(L.Bevel);
    OKButton = new QPushButton(LangText(42), this);
    OKButton->setGeometry(L.OK);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    CancelButton = new QPushButton(LangText(43), this);
    CancelButton->setGeometry(L.Cancel);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(L.ClientWidth, L.ClientHeight);
}

void TFilterDialogForm::StartPreview(const TPixelGraphic *Graphic)
{
    // To be called once per form: a second call would connect the timer again, and each timeout
    // would then run PreviewTimer twice.
    FRestartTimer.setSingleShot(true);
    FRestartTimer.setInterval(100);
    connect(&FRestartTimer, &QTimer::timeout, this, &TFilterDialogForm::PreviewTimer);
    FSourceReady = false;
    const int ClientWidth = Preview->width() - 2 * Preview->frameWidth();
    const int ClientHeight = Preview->height() - 2 * Preview->frameWidth();
    const QSize Size =
        Graphic ? PreviewCopySize(Graphic->GetWidth(), Graphic->GetHeight(), ClientWidth, ClientHeight)
                : QSize(0, 0);
    FSourceCopy = std::make_unique<TPixelGraphic>();
    FSourceCopy->SetSize(Size.width(), Size.height(), pgbc24);
    // Without a picture the copy stays empty and is its own source: the thread only reports it ready.
    FSourceThread = std::make_unique<TCreateSrcPGThread>(this, FGeneration, Graphic ? *Graphic : *FSourceCopy,
                                                         *FSourceCopy);
    FSourceThread->start();
}

void TFilterDialogForm::RestartPreview()
{
    if (FResultThread)
        FResultThread->requestInterruption();
    // The new number makes a result still on its way out of date at once. Starting the running
    // timer begins its 100 ms again, so changes at 0, 40 and 90 ms lead to one run at about 190
    // ms.
    ++FGeneration;
    FRestartTimer.start();
}

void TFilterDialogForm::PreviewTimer()
{
    FRestartTimer.stop();
    // Nothing is lost by dropping this tick, as the source-ready event calls RestartPreview again.
    if (!FSourceReady)
        return;
    // A newer tick waits for the run before it: the filter itself is not interrupted.
    FResultThread.reset();
    ++FGeneration;
    // The thread gets a filter of its own, so ControlChanged can go on changing the dialog's
    // filter while this one works.
    auto Filter = FDialog.CreateFilter();
    FDialog.ApplySettings(*Filter);
    FResultThread = std::make_unique<TCreateDestPGThread>(this, FGeneration, *FSourceCopy, std::move(Filter));
    FResultThread->start();
}

bool TFilterDialogForm::ResultThreadRunning() const
{
    return FResultThread && FResultThread->isRunning();
}

void TFilterDialogForm::WaitForResultThread()
{
    // Waits for the thread only; a result it posted is shown once the event loop delivers it.
    if (FResultThread)
        FResultThread->wait();
}

void TFilterDialogForm::StopPreview()
{
    // The timer stops first so that no new run begins, then both threads end before the copy they
    // use is freed. Events are removed last, when no thread can post more: a late source-ready
    // event would restart the timer and lead PreviewTimer to a copy that is gone. A second call,
    // as from the destructor, finds nothing left to stop.
    FRestartTimer.stop();
    FResultThread.reset();
    FSourceThread.reset();
    FSourceCopy.reset();
    FSourceReady = false;
    // What the threads posted before they stopped is of no use now.
    QCoreApplication::removePostedEvents(this, TFilterSourceReadyEvent::EventType());
    QCoreApplication::removePostedEvents(this, TFilterResultEvent::EventType());
}

bool TFilterDialogForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // The window the form stays over is about to be destroyed, most likely with the picture the
    // source thread reads, which goes before the form does: stop the threads while it still exists.
    if (Watched == parentWidget() && Event->type() == QEvent::DeferredDelete) {
        StopPreview();
        // Ends exec with a rejected result, so Execute restores the settings. The event is still
        // passed on below, and the window's destruction goes ahead.
        reject();
    }
    return QDialog::eventFilter(Watched, Event);
}

bool TFilterDialogForm::event(QEvent *Event)
{
    if (Event->type() == TFilterSourceReadyEvent::EventType()) {
        // The source copy is filled once per form; nothing can make it stale.
        FSourceReady = true;
        RestartPreview();
        return true;
    }
    if (Event->type() == TFilterResultEvent::EventType()) {
        auto *Result = static_cast<TFilterResultEvent *>(Event);
        // A result with an older number comes from settings changed since; it is not shown.
        if (Result->Generation == FGeneration && Preview)
            Preview->SetPixelGraphic(std::move(Result->Graphic));
        return true;
    }
    return QDialog::event(Event);
}
