/*
 * Runs the image editor's dialogs for save options, rotation angle, border, colour depth and new
 * size. A caller fills a dialog, runs it, and after OK reads the answer back through a method such
 * as Choice, NewSize or StoreSettings. OK itself only closes the dialog: the colour and resize
 * dialogs disable it while a field is bad, while the save options are checked when StoreSettings
 * is called. Number fields are read as text through WholeNumber and RealNumber, which give an
 * empty optional for bad input, and key filters keep most wrong characters from being typed.
 */
#include "tools/EditorDialogs.h"

#include "imagelib/core/LibSettings.h"
#include "imagelib/gui/WindowPlacement.h"
#include "ui_Border.h"
#include "ui_ColorRez.h"
#include "ui_FileSaveOptions.h"
#include "ui_Resize.h"
#include "ui_Rotate.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>

#include <cmath>
#include <limits>

// These start null. A dialog's destructor sets its pointer back to null only if it points to that
// very dialog, so destroying a second instance leaves the pointer to the first one intact.
TfrmFileSaveOptions *frmFileSaveOptions = nullptr;
TfRotate *fRotate = nullptr;
TfrmBorder *frmBorder = nullptr;
TfrmColorRez *frmColorRez = nullptr;
TfrmResize *frmResize = nullptr;

// Takes a decimal number with blanks around it: " 12 " gives 12. An empty text, "1.5", "12px" or a
// number too large for an int gives no value, which callers must keep apart from 0.
std::optional<int> WholeNumber(const QString &Text)
{
    bool Ok = false;
    const int Value = Text.trimmed().toInt(&Ok);
    return Ok ? std::optional<int>(Value) : std::nullopt;
}

std::optional<double> RealNumber(const QString &Text)
{
    bool Ok = false;
    const double Value = Text.trimmed().toDouble(&Ok);
    return Ok && std::isfinite(Value) ? std::optional<double>(Value) : std::nullopt;
}

// Scales the other side by NewSide / OldSide: a 640 x 480 picture set to width 320 gives 320 * 480
// / 640 = 240. There is no value when the old side is 0 or the result does not fit an int. A very
// flat picture can give 0, which the caller has to expect.
std::optional<int> LockedSide(int NewSide, int OldSide, int OldOther)
{
    if (OldSide == 0)
        return std::nullopt;
    // The product is taken in 64 bits, since 50000 * 50000 already exceeds an int. In the default
    // rounding mode a tie goes to the even number, so 2.5 becomes 2.
    const double Side = std::nearbyint(double(std::int64_t(NewSide) * OldOther) / OldSide);
    // Has to come before the cast, because converting a double outside the range of int is
    // undefined.
    if (!(std::abs(Side) <= std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(Side);
}

namespace {

// Looks at key presses only. Text set by the program or pasted with the mouse does not pass
// through it, so whoever reads the field must still check the number.
class TDigitKeyFilter : public QObject
{
public:
    TDigitKeyFilter(QObject *Parent, bool AllowEditing) : QObject(Parent), FAllowEditing(AllowEditing) {}

protected:
    // Returning false lets the field have the event; returning true swallows it.
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() != QEvent::KeyPress)
            return false;
        const auto *Key = static_cast<QKeyEvent *>(Event);
        const QString Text = Key->text();
        // Arrow, Home and shift keys carry no text and must pass, or the cursor could not be
        // moved.
        if (Text.isEmpty())
            return false;
        if (Text.size() == 1 && Text[0] >= '0' && Text[0] <= '9')
            return false;
        // In effect the flag decides about Backspace, as the other keys named here also pass the
        // next test.
        if (FAllowEditing && (Key->key() == Qt::Key_Backspace || Key->key() == Qt::Key_Tab ||
                              Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter))
            return false;
        // Tab and return still move on and confirm the dialog; they type nothing into the field.
        if (Key->key() == Qt::Key_Tab || Key->key() == Qt::Key_Backtab || Key->key() == Qt::Key_Return ||
            Key->key() == Qt::Key_Enter || Key->key() == Qt::Key_Escape)
            return false;
        // Letters, the minus sign and the decimal point end here, so only numbers without a sign
        // can be typed.
        return true;
    }

private:
    const bool FAllowEditing;
};

// Clicking OK goes straight to accept without looking at any field. A dialog with fields that can
// be wrong has to disable the button meanwhile or have its values checked afterwards.
void DialogFrame(QDialog *Dialog, QAbstractButton *OK, QAbstractButton *Cancel)
{
    Dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QObject::connect(OK, &QAbstractButton::clicked, Dialog, &QDialog::accept);
    QObject::connect(Cancel, &QAbstractButton::clicked, Dialog, &QDialog::reject);
}

QString NotAnInteger(const QLineEdit *Edit)
{
    return "'" + Edit->text() + "' is not a valid integer value";
}

} // namespace

void FilterDigitKeys(QLineEdit *Edit, bool AllowEditing)
{
    // The edit is the filter's parent and deletes it, so nobody has to keep the pointer.
    Edit->installEventFilter(new TDigitKeyFilter(Edit, AllowEditing));
}

void CentreOnScreen(QWidget *Window)
{
    PlaceWindow(Window, true);
}

// Save options ------------------------------------------------------------------------------------

TfrmFileSaveOptions::TfrmFileSaveOptions(QWidget *Parent) : QDialog(Parent), ui(new Ui::frmFileSaveOptions)
{
    ui->setupUi(this);
    DialogFrame(this, ui->OKBtn, ui->CancelBtn);
}

TfrmFileSaveOptions::~TfrmFileSaveOptions()
{
    if (frmFileSaveOptions == this)
        frmFileSaveOptions = nullptr;
}

void TfrmFileSaveOptions::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Centring then would move a window the user has already placed.
    if (!Event->spontaneous())
        CentreOnScreen(this);
}

// The counterpart of StoreSettings: the number each button stands for is written out in both
// methods and has to be changed in both. A setting that matches no button checks none in its
// group.
void TfrmFileSaveOptions::LoadFromSettings()
{
    ui->JPEGWIntFastRB->setChecked(JPEGWriteDCTMethod == 1);
    ui->JPEGWIntPreciseRB->setChecked(JPEGWriteDCTMethod == 0);
    ui->JPEGWFloatRB->setChecked(JPEGWriteDCTMethod == 2);
    ui->tbImageQuality->setValue(JPEGQuality);
    ui->JPEGWProgressiveCB->setChecked(JPEGProgressive);
    ui->JPEGRIntFastRB->setChecked(JPEGReadDCTMethod == 1);
    ui->JPEGRIntPreciseRB->setChecked(JPEGReadDCTMethod == 0);
    ui->JPEGRFloatRB->setChecked(JPEGReadDCTMethod == 2);
    (PxMWriteBinary ? ui->PXMBinaryRB : ui->PXMASCIIRB)->setChecked(true);
    // 1 and 32773 are the values of the TIFF Compression tag for no compression and PackBits.
    ui->TIFFCompNoneRB->setChecked(TIFFWriteCompression == 1);
    ui->TIFFCompPackBitsRB->setChecked(TIFFWriteCompression == 32773);
    (TIFFWriteMotorola ? ui->TIFFByteOrderMRB : ui->TIFFByteOrderIRB)->setChecked(true);
    (TIFFWriteCMYK ? ui->TIFFCMYKRB : ui->TIFFRGBRB)->setChecked(true);
    (TIFFWriteWhiteIsZero ? ui->TIFFWhiteIsZeroRB : ui->TIFFBlackIsZeroRB)->setChecked(true);
    ui->TIFFResNoneRB->setChecked(TIFFWriteResolutionUnit == 0);
    ui->TIFFResInchRB->setChecked(TIFFWriteResolutionUnit == 1);
    ui->TIFFResCentimeterRB->setChecked(TIFFWriteResolutionUnit == 2);
    // Each resolution is a fraction, numerator in element 0 and denominator in element 1: 72 and 1
    // mean 72 per unit.
    ui->TIFFResHorizNEdit->setText(QString::number(TIFFWriteXResolution[0]));
    ui->TIFFResHorizDEdit->setText(QString::number(TIFFWriteXResolution[1]));
    ui->TIFFResVertNEdit->setText(QString::number(TIFFWriteYResolution[0]));
    ui->TIFFResVertDEdit->setText(QString::number(TIFFWriteYResolution[1]));
    ui->WriteGammaCB->setChecked(PNGWriteGamma);
    // QString::number writes a decimal point in every locale, the form RealNumber reads back.
    ui->ScreenGammaEdit->setText(QString::number(ScreenGamma));
    ui->GammaCorrectionOnReadCB->setChecked(GammaCorrectionOnRead);
}

// Returns an empty string when the settings were stored, else the message to show, with no setting
// changed. The caller has to test the result, as the dialog does not show the message itself.
QString TfrmFileSaveOptions::StoreSettings()
{
    // Every number is read before anything is written, so a bad field leaves all settings as they
    // were instead of half of them changed.
    int Resolution[4] = {};
    QLineEdit *const ResolutionEdits[4] = {ui->TIFFResHorizNEdit, ui->TIFFResHorizDEdit, ui->TIFFResVertNEdit,
                                           ui->TIFFResVertDEdit};
    for (int I = 0; I < 4; ++I) {
        const std::optional<int> Value = WholeNumber(ResolutionEdits[I]->text());
        if (!Value)
            return NotAnInteger(ResolutionEdits[I]);
        Resolution[I] = *Value;
    }
    // A TIFF resolution is an unsigned fraction: a negative part would be written as a huge one, and
    // a fraction over 0 means nothing.
    for (int I = 0; I < 4; ++I) {
        const QString Field = I < 2 ? QStringLiteral("Horiz.") : QStringLiteral("Vert.");
        if (Resolution[I] < 0)
            return QStringLiteral("The TIFF resolution %1 may not be negative: '%2'")
                .arg(Field, ResolutionEdits[I]->text());
        // A numerator of 0 is let through; only the denominators are tested.
        if (I % 2 == 1 && Resolution[I] == 0)
            return QStringLiteral("The TIFF resolution %1 may not be a fraction over 0").arg(Field);
    }
    const std::optional<double> Gamma = RealNumber(ui->ScreenGammaEdit->text());
    if (!Gamma)
        return "'" + ui->ScreenGammaEdit->text() + "' is not a valid floating point value";
    // Gamma is an exponent of the display's response; 0 or less turns every picture black or white.
    if (*Gamma <= 0)
        return QStringLiteral("The Screen Gamma must be greater than 0: '%1'")
            .arg(ui->ScreenGammaEdit->text());

    // From here on nothing can fail. Each value is written only if its button is checked, so a
    // group without a checked button keeps its present setting.
    if (ui->JPEGWIntFastRB->isChecked())
        JPEGWriteDCTMethod = 1;
    if (ui->JPEGWIntPreciseRB->isChecked())
        JPEGWriteDCTMethod = 0;
    if (ui->JPEGWFloatRB->isChecked())
        JPEGWriteDCTMethod = 2;
    // The cast keeps only the low eight bits, so the slider's range has to stay within 0 to 255.
    JPEGQuality = std::uint8_t(ui->tbImageQuality->value());
    JPEGProgressive = ui->JPEGWProgressiveCB->isChecked();
    if (ui->JPEGRIntFastRB->isChecked())
        JPEGReadDCTMethod = 1;
    if (ui->JPEGRIntPreciseRB->isChecked())
        JPEGReadDCTMethod = 0;
    if (ui->JPEGRFloatRB->isChecked())
        JPEGReadDCTMethod = 2;
    if (ui->PXMBinaryRB->isChecked())
        PxMWriteBinary = true;
    if (ui->PXMASCIIRB->isChecked())
        PxMWriteBinary = false;
    if (ui->TIFFCompNoneRB->isChecked())
        TIFFWriteCompression = 1;
    if (ui->TIFFCompPackBitsRB->isChecked())
        TIFFWriteCompression = 32773;
    if (ui->TIFFByteOrderIRB->isChecked())
        TIFFWriteMotorola = false;
    if (ui->TIFFByteOrderMRB->isChecked())
        TIFFWriteMotorola = true;
    if (ui->TIFFRGBRB->isChecked())
        TIFFWriteCMYK = false;
    if (ui->TIFFCMYKRB->isChecked())
        TIFFWriteCMYK = true;
    if (ui->TIFFBlackIsZeroRB->isChecked())
        TIFFWriteWhiteIsZero = false;
    if (ui->TIFFWhiteIsZeroRB->isChecked())
        TIFFWriteWhiteIsZero = true;
    if (ui->TIFFResNoneRB->isChecked())
        TIFFWriteResolutionUnit = 0;
    if (ui->TIFFResInchRB->isChecked())
        TIFFWriteResolutionUnit = 1;
    if (ui->TIFFResCentimeterRB->isChecked())
        TIFFWriteResolutionUnit = 2;
    TIFFWriteXResolution[0] = Resolution[0];
    TIFFWriteXResolution[1] = Resolution[1];
    TIFFWriteYResolution[0] = Resolution[2];
    TIFFWriteYResolution[1] = Resolution[3];
    PNGWriteGamma = ui->WriteGammaCB->isChecked();
    ScreenGamma = *Gamma;
    GammaCorrectionOnRead = ui->GammaCorrectionOnReadCB->isChecked();
    return {};
}

// Rotation angle ----------------------------------------------------------------------------------

TfRotate::TfRotate(QWidget *Parent) : QDialog(Parent), ui(new Ui::fRotate)
{
    ui->setupUi(this);
    DialogFrame(this, ui->OKBtn, ui->CancelBtn);
    // With editing off, neither a minus sign nor a decimal point can be typed, so a typed angle is
    // a whole number of degrees from 0 up.
    FilterDigitKeys(ui->eAngle, false);
}

TfRotate::~TfRotate()
{
    if (fRotate == this)
        fRotate = nullptr;
}

// Border ------------------------------------------------------------------------------------------

TfrmBorder::TfrmBorder(QWidget *Parent) : QDialog(Parent), ui(new Ui::frmBorder)
{
    ui->setupUi(this);
    DialogFrame(this, ui->OKBtn, ui->CancelBtn);
    FilterDigitKeys(ui->eWidth, false);
    ColorDialog1 = new QColorDialog(this);
    ColorDialog1->setObjectName("ColorDialog1");
    // Sends the colour panel's events through eventFilter below, which turns a mouse release into
    // a click.
    ui->pColor->installEventFilter(this);
    // Paints the panel with the initial colour, so that it agrees with FColor before the user
    // picks one.
    SetColor(FColor);
}

TfrmBorder::~TfrmBorder()
{
    if (frmBorder == this)
        frmBorder = nullptr;
}

// The one place that changes the colour after construction. Going through it keeps FColor, which
// the caller gets, and the panel, which the user sees, the same.
void TfrmBorder::SetColor(TColor Value)
{
    FColor = Value;
    QPalette Palette = ui->pColor->palette();
    Palette.setColor(QPalette::Window, QColor(GetRValue(Value), GetGValue(Value), GetBValue(Value)));
    ui->pColor->setPalette(Palette);
}

// 0 is also the answer when neither shape is checked.
int TfrmBorder::ShapeIndex() const
{
    return ui->rgShapeEllipse->isChecked() ? 1 : 0;
}

bool TfrmBorder::eventFilter(QObject *Watched, QEvent *Event)
{
    // The colour dialog runs inside this call, so the release event goes on to the panel only
    // after that dialog has closed.
    if (Watched == ui->pColor && Event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton)
        pColorClick();
    return QDialog::eventFilter(Watched, Event);
}

void TfrmBorder::pColorClick()
{
    // Set before each run, so the dialog opens on the border's present colour and not on one
    // picked earlier and then cancelled.
    ColorDialog1->setCurrentColor(QColor(GetRValue(FColor), GetGValue(FColor), GetBValue(FColor)));
    if (ColorDialog1->exec() != QDialog::Accepted)
        return;
    const QColor Chosen = ColorDialog1->selectedColor();
    SetColor(RGB(Chosen.red(), Chosen.green(), Chosen.blue()));
}

// Colour resolution -------------------------------------------------------------------------------

TfrmColorRez::TfrmColorRez(QWidget *Parent) : QDialog(Parent), ui(new Ui::frmColorRez)
{
    ui->setupUi(this);
    DialogFrame(this, ui->OKButton, ui->CancelButton);
    // Picking a palette also picks the depth it belongs to, so the user cannot choose a 4-bit
    // palette and leave 8 bits checked. The signal is clicked, which setChecked does not send, so
    // one button checking another starts no chain. Depth is captured by value because the
    // parameter is gone when the click comes.
    auto Selects = [this](std::initializer_list<QAbstractButton *> Buttons, QRadioButton *Depth) {
        for (QAbstractButton *Button : Buttons)
            connect(Button, &QAbstractButton::clicked, this, [Depth] { Depth->setChecked(true); });
    };
    Selects({ui->BC1BlackWhiteRB, ui->BC1OptimizedRB}, ui->BC1RB);
    Selects({ui->BC4Gray4RB, ui->BC4GraySys4RB, ui->BC4Gray16RB, ui->BC4Sys16RB, ui->BC4OptimizedRB},
            ui->BC4RB);
    Selects({ui->BC8Gray236RB, ui->BC8Gray256RB, ui->BC8Special125RB, ui->BC8Special216RB,
             ui->BC8Special252RB, ui->BC8OptimizedRB},
            ui->BC8RB);
    // The box has a meaning only for an optimal 8-bit palette, so touching it selects both that
    // palette and that depth.
    connect(ui->BC8OptimizedIncludeSys16CB, &QAbstractButton::clicked, this, [this] {
        ui->BC8OptimizedRB->setChecked(true);
        ui->BC8RB->setChecked(true);
    });
    connect(ui->BC4ColorsEdit, &QLineEdit::textChanged, this, &TfrmColorRez::BCXColorsEditChange);
    connect(ui->BC8ColorsEdit, &QLineEdit::textChanged, this, &TfrmColorRez::BCXColorsEditChange);
}

TfrmColorRez::~TfrmColorRez()
{
    if (frmColorRez == this)
        frmColorRez = nullptr;
}

void TfrmColorRez::BCXColorsEditChange()
{
    const std::optional<int> Count4 = WholeNumber(ui->BC4ColorsEdit->text());
    const std::optional<int> Count8 = WholeNumber(ui->BC8ColorsEdit->text());
    // Both counts have to be valid whichever depth is chosen: 17 in the 4-bit field disables OK
    // even while 8 bits is checked. The upper limits are what 4 and 8 bits can index.
    ui->OKButton->setEnabled(Count4 && Count8 && *Count4 >= 2 && *Count4 <= 16 && *Count8 >= 2 &&
                             *Count8 <= 256);
    // Typing a count selects its palette and depth. sender() is set only while a signal is being
    // delivered; called directly, this method would just update the OK button.
    if (sender() == ui->BC4ColorsEdit) {
        ui->BC4OptimizedRB->setChecked(true);
        ui->BC4RB->setChecked(true);
    } else if (sender() == ui->BC8ColorsEdit) {
        ui->BC8OptimizedRB->setChecked(true);
        ui->BC8RB->setChecked(true);
    }
}

// Reads only the buttons under the checked depth. With no lower depth checked the result keeps the
// struct's defaults, 24 bits and no palette. Either Ident or OptimalColors gets set, and
// ColorResolutionPicture looks at OptimalColors first.
TColorRezChoice TfrmColorRez::Choice() const
{
    TColorRezChoice Choice;
    Choice.Dither = ui->DitheringCB->isChecked();
    Choice.RGBWeighting = ui->RGBWeightingCB->isChecked();
    if (ui->BC1RB->isChecked()) {
        Choice.BitCount = pgbc1;
        if (ui->BC1BlackWhiteRB->isChecked())
            Choice.Ident = pBlackWhite;
        else
            Choice.OptimalColors = 2;
    } else if (ui->BC4RB->isChecked()) {
        Choice.BitCount = pgbc4;
        const std::pair<QRadioButton *, TPaletteIdent> Fixed[] = {{ui->BC4Gray4RB, pGray4},
                                                                  {ui->BC4GraySys4RB, pSysGray4},
                                                                  {ui->BC4Gray16RB, pGray16},
                                                                  {ui->BC4Sys16RB, pSys16}};
        for (const auto &[Button, Ident] : Fixed)
            if (Button->isChecked())
                Choice.Ident = Ident;
        // The fallback applies only when the text is no number at all; the range is kept by the
        // disabled OK button, not here.
        if (ui->BC4OptimizedRB->isChecked())
            Choice.OptimalColors = WholeNumber(ui->BC4ColorsEdit->text()).value_or(16);
    } else if (ui->BC8RB->isChecked()) {
        Choice.BitCount = pgbc8;
        const std::pair<QRadioButton *, TPaletteIdent> Fixed[] = {{ui->BC8Gray236RB, pGray236},
                                                                  {ui->BC8Gray256RB, pGray256},
                                                                  {ui->BC8Special125RB, pSpecial125},
                                                                  {ui->BC8Special216RB, pSpecial216},
                                                                  {ui->BC8Special252RB, pSpecial252}};
        for (const auto &[Button, Ident] : Fixed)
            if (Button->isChecked())
                Choice.Ident = Ident;
        if (ui->BC8OptimizedRB->isChecked()) {
            Choice.OptimalColors = WholeNumber(ui->BC8ColorsEdit->text()).value_or(252);
            Choice.ReserveSystemColors = ui->BC8OptimizedIncludeSys16CB->isChecked();
        }
    }
    return Choice;
}

// Resize ------------------------------------------------------------------------------------------

TfrmResize::TfrmResize(QWidget *Parent) : QDialog(Parent), ui(new Ui::frmResize)
{
    ui->setupUi(this);
    DialogFrame(this, ui->OKBtn, ui->CancelBtn);
    // Replaces all window flags, including those DialogFrame set, so it has to come after that
    // call. Only the title is asked for, which leaves out the close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    for (QLineEdit *Edit : {ui->eNewWidth, ui->eNewHeight}) {
        FilterDigitKeys(Edit, true);
        // The dialog watches the fields too, to learn when the focus leaves them.
        Edit->installEventFilter(this);
        connect(Edit, &QLineEdit::textChanged, this, &TfrmResize::FieldsChange);
    }
}

TfrmResize::~TfrmResize()
{
    if (frmResize == this)
        frmResize = nullptr;
}

// The old sizes go into labels that Lock later reads as the base of the ratio. Setting the fields
// from here causes no focus change, so the ratio is not applied to them.
void TfrmResize::SetSize(int Width, int Height)
{
    ui->lOldWidth->setText(QString::number(Width));
    ui->lOldHeight->setText(QString::number(Height));
    ui->eNewWidth->setText(QString::number(Width));
    ui->eNewHeight->setText(QString::number(Height));
}

// Gives no size unless both fields hold whole numbers of at least 1. FieldsChange uses the same
// test for the OK button, so the two cannot disagree.
std::optional<QSize> TfrmResize::NewSize() const
{
    const std::optional<int> Width = WholeNumber(ui->eNewWidth->text());
    const std::optional<int> Height = WholeNumber(ui->eNewHeight->text());
    if (!Width || !Height || *Width < 1 || *Height < 1)
        return std::nullopt;
    return QSize(*Width, *Height);
}

void TfrmResize::FieldsChange()
{
    // An empty field or a size of 0 has no picture to make: OK waits for two real sizes.
    ui->OKBtn->setEnabled(NewSize().has_value());
}

bool TfrmResize::eventFilter(QObject *Watched, QEvent *Event)
{
    // The ratio is applied when a field is left, not on each key; otherwise typing 320 would first
    // resize the other side for 3 and then for 32.
    if (Event->type() == QEvent::FocusOut) {
        if (Watched == ui->eNewWidth)
            eNewWidthExit();
        else if (Watched == ui->eNewHeight)
            eNewHeightExit();
    }
    return QDialog::eventFilter(Watched, Event);
}

void TfrmResize::eNewWidthExit()
{
    Lock(ui->eNewWidth, ui->lOldWidth, ui->eNewHeight, ui->lOldHeight);
}

void TfrmResize::eNewHeightExit()
{
    Lock(ui->eNewHeight, ui->lOldHeight, ui->eNewWidth, ui->lOldWidth);
}

// The ratio comes from the old sizes in the labels, not from the numbers last shown, so rounding
// does not pile up over repeated edits.
void TfrmResize::Lock(QLineEdit *Left, QLabel *OldLeft, QLineEdit *Other, QLabel *OldOther)
{
    if (!ui->cbMaintainRatio->isChecked())
        return;
    // A field without a whole number leaves the other as it is.
    const std::optional<int> New = WholeNumber(Left->text());
    const std::optional<int> Old = WholeNumber(OldLeft->text());
    const std::optional<int> OldOtherSide = WholeNumber(OldOther->text());
    if (!New || !Old || !OldOtherSide)
        return;
    // Without a result the other field stays as it is. A result of 0, as for width 1 on a 1000 x
    // 100 picture, is still written, and the textChanged it causes then disables OK.
    if (const std::optional<int> Side = LockedSide(*New, *Old, *OldOtherSide))
        Other->setText(QString::number(*Side));
}
