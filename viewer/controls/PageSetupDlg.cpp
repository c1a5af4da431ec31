/*
 * Carries page settings between a preview printer's options and the dialog's controls. Showing the
 * dialog fills the controls from the printer, and nothing typed or chosen in them reaches the
 * options until OK, which first checks that the margins are numbers and leave room on the page.
 * Chosen fonts wait in three font dialogs in the meantime. Stored defaults take the same route
 * without showing anything: they are loaded over the printer's values, repaired where a margin is
 * unusable, then applied.
 */
#include "PageSetupDlg.h"
#include "ui_PageSetupDlg.h"

#include "FormSettings.h"
#include "PrevPrinter.h"
#include "imagelib/gui/PixelGraphicPrint.h"
#include "imagelib/gui/WindowPlacement.h"
#include "platform/settings/Settings.h"

#include <QDir>
#include <QHash>
#include <QPageSetupDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <tuple>

namespace {

// The value of the checked one of Buttons (its Tag), or -1 when none is checked.
int CheckedTag(std::initializer_list<QRadioButton *> Buttons)
{
    for (QRadioButton *Button : Buttons)
        if (Button->isChecked())
            return Button->property("Tag").toInt();
    // Apply in ApplyControls takes a negative tag as "leave the target alone".
    return -1;
}

// A Tag that none of the Buttons carries changes nothing, so the group keeps the choice it had.
void CheckTag(std::initializer_list<QRadioButton *> Buttons, int Tag)
{
    for (QRadioButton *Button : Buttons)
        if (Button->property("Tag").toInt() == Tag)
            Button->setChecked(true);
}

} // namespace

// Value is written only on success, so callers preset it and use the preset for unreadable text. "
// 2.50 " gives 2.5, while "2,5" and an empty text fail.
bool ParseMargin(const QString &Text, double &Value)
{
    bool Ok = false;
    const double Parsed = Text.trimmed().toDouble(&Ok);
    if (!Ok || !std::isfinite(Parsed))
        return false;
    Value = Parsed;
    return true;
}

// Writes a decimal point whatever the user's locale, so ParseMargin can read the text back. Digits
// past the third are lost: 0.12345 is shown as "0.123", and OK then stores 0.123.
QString FormatMargin(double Value)
{
    return QString::number(Value, 'f', 3);
}

// FPrinter and FTextOptions are references into the caller's printer, which must therefore outlive
// the dialog. The font dialogs and the form settings are children of the dialog and go with it.
TPageSetupForm::TPageSetupForm(TPreviewPrinter &Printer, QWidget *Parent)
    : QDialog(Parent), ui(new Ui::PageSetupForm), FPrinter(Printer), FTextOptions(Printer.TextOptions())
{
    ui->setupUi(this);
    FHeaderFontDialog = new TFontDialog(QStringLiteral("HeaderFontDialog"), this);
    FFooterFontDialog = new TFontDialog(QStringLiteral("FooterFontDialog"), this);
    FPageNumFontDialog = new TFontDialog(QStringLiteral("PageNumFontDialog"), this);
    FFormSettings1 = new TFormSettings(this);
    FFormSettings1->SavePosition = true;
    // Values are written only while SetDefaultButClick raises this flag; otherwise a save would
    // turn whatever the controls hold into the defaults.
    FFormSettings1->SaveValues = false;
    FFormSettings1->LoadValues = true;

    connect(ui->OKBut, &QPushButton::clicked, this, &TPageSetupForm::OKButClick);
    connect(ui->CancelBut, &QPushButton::clicked, this, &QDialog::reject);
    // toggled fires when PortBut is switched off as well as on, so LandBut needs no connection of
    // its own.
    connect(ui->PortBut, &QRadioButton::toggled, this, &TPageSetupForm::PortButClick);
    connect(ui->HdrFontBut, &QPushButton::clicked, this, &TPageSetupForm::HdrFontButClick);
    connect(ui->FtrFontBut, &QPushButton::clicked, this, &TPageSetupForm::FtrFontButClick);
    connect(ui->PageNumFontBut, &QPushButton::clicked, this, &TPageSetupForm::PageNumFontButClick);
    connect(ui->PrinterSetupBut, &QPushButton::clicked, this, &TPageSetupForm::PrinterSetupButClick);
    connect(ui->SetDefaultBut, &QPushButton::clicked, this, &TPageSetupForm::SetDefaultButClick);
    PortButClick();
    // The group's width is set by its radio buttons, and the long label beside the field would leave
    // it a sliver: it shows a page number text of the usual length whole.
    ui->PageNumEdit->setMinimumWidth(
        ui->PageNumEdit->fontMetrics().horizontalAdvance(QStringLiteral("Page %d of 999")) + 16);

    // The window's stored place and values, as when a form has been read from its layout.
    FFormSettings1->LoadSettings();
}

// Defined here because the unique_ptr needs the complete Ui::PageSetupForm to delete it, and the
// header only declares that class.
TPageSetupForm::~TPageSetupForm() = default;

// Finds a control by its object name; null when no line edit has that name. Radio and Button work
// alike for their types.
QLineEdit *TPageSetupForm::Edit(const char *Name) const
{
    return findChild<QLineEdit *>(QString::fromLatin1(Name));
}

QRadioButton *TPageSetupForm::Radio(const char *Name) const
{
    return findChild<QRadioButton *>(QString::fromLatin1(Name));
}

QPushButton *TPageSetupForm::Button(const char *Name) const
{
    return findChild<QPushButton *>(QString::fromLatin1(Name));
}

QMessageBox::StandardButton TPageSetupForm::Ask(QMessageBox::Icon Icon, const QString &Text,
                                                QMessageBox::StandardButtons Buttons)
{
    if (MessageBox)
        return MessageBox(Icon, Text, Buttons);
    // Plain text, because messages quote what was typed, and a margin such as "<b>1" must appear
    // as it stands.
    return ShowMessageBox(this, Icon,
                          Icon == QMessageBox::Warning ? QStringLiteral("Warning") : QStringLiteral("Error"),
                          Text, Buttons, Qt::PlainText);
}

int TPageSetupForm::RunDialog(QDialog *Dialog)
{
    return ExecDialog ? ExecDialog(Dialog) : Dialog->exec();
}

int TPageSetupForm::Execute()
{
    return RunDialog(this);
}

void TPageSetupForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // The window system also sends show events, for instance when a minimised window returns.
    // Refilling then would throw away what the user has typed.
    if (!Event->spontaneous())
        FormShow();
}

void TPageSetupForm::FormShow()
{
    FillFromOptions();
}

// Also loads the three font dialogs, from which ApplyControls later reads the fonts. It must
// therefore run before anything is applied.
void TPageSetupForm::FillFromOptions()
{
    const TTextOptions &Options = FTextOptions;
    CheckTag({ui->InchBut, ui->CentBut}, int(FPrinter.Units()));
    ui->LeftEdit->setText(FormatMargin(Options.MarginLeft));
    ui->RightEdit->setText(FormatMargin(Options.MarginRight));
    ui->TopEdit->setText(FormatMargin(Options.MarginTop));
    ui->BotEdit->setText(FormatMargin(Options.MarginBottom));
    CheckTag({ui->PortBut, ui->LandBut}, int(FPrinter.Orientation));
    // toggled stays silent when the orientation was already the checked one, so the picture is set
    // here directly.
    PortButClick();
    CheckTag({ui->PageBotBut, ui->PageTopBut, ui->PageNoneBut}, int(Options.PrintPageNumber));
    CheckTag({ui->PageLeftBut, ui->PageCenterBut, ui->PageRightBut}, int(Options.PageNumAlign));
    ui->PageNumEdit->setText(Options.PageNumText);
    ui->HeaderEdit->setText(Options.Header);
    ui->HdrMarginEdit->setText(FormatMargin(Options.HeaderMargin));
    CheckTag({ui->HdrLeftBut, ui->HdrCenterBut, ui->HdrRightBut}, int(Options.HeaderAlign));
    ui->FooterEdit->setText(Options.Footer);
    ui->FtrMarginEdit->setText(FormatMargin(Options.FooterMargin));
    CheckTag({ui->FtrLeftBut, ui->FtrCenterBut, ui->FtrRightBut}, int(Options.FooterAlign));
    ShowFont(ui->HdrFontBut, FHeaderFontDialog, Options.HeaderFont());
    ShowFont(ui->FtrFontBut, FFooterFontDialog, Options.FooterFont());
    ShowFont(ui->PageNumFontBut, FPageNumFontDialog, Options.PageNumFont());
}

// The order of the list decides which of several bad margins is reported first.
QLineEdit *TPageSetupForm::BadMargin() const
{
    for (QLineEdit *Edit :
         {ui->LeftEdit, ui->TopEdit, ui->RightEdit, ui->BotEdit, ui->HdrMarginEdit, ui->FtrMarginEdit}) {
        double Value = 0;
        if (!ParseMargin(Edit->text(), Value))
            return Edit;
    }
    return nullptr;
}

QSizeF TPageSetupForm::ShownPage() const
{
    // The page in the units and the orientation the dialog shows.
    const double PerInch = ui->CentBut->isChecked() ? 2.54 : 1.0;
    // Pixels over pixels per inch give inches: 5100 by 6600 pixels at 600 per inch is 8.5 by 11,
    // or 21.59 by 27.94 in centimetres. Sorting the sides below makes the result follow the
    // dialog's orientation rather than the printer's current one, so LandBut gives 11 by 8.5.
    const double Width = double(FPrinter.PageWidth()) / FPrinter.PixelsPerInchX() * PerInch;
    const double Height = double(FPrinter.PageHeight()) / FPrinter.PixelsPerInchY() * PerInch;
    const bool Land = ui->LandBut->isChecked();
    return Land ? QSizeF(std::max(Width, Height), std::min(Width, Height))
                : QSizeF(std::min(Width, Height), std::max(Width, Height));
}

// Unreadable text counts as 0 here, so callers deal with such margins first. Across 8.5, margins
// of 5 and 4 fail by their sum, and so does a sum of exactly 8.5.
QLineEdit *TPageSetupForm::PairWithoutRoom(QLineEdit *Near, QLineEdit *Far, double Extent) const
{
    auto Value = [](const QLineEdit *Edit) {
        double Result = 0;
        ParseMargin(Edit->text(), Result);
        return Result;
    };
    // Each margin is also measured alone, by its size without sign: -1 and 9 add up to only 8, yet
    // 9 is refused across 8.5. The negated comparisons also refuse an Extent that is not a number.
    if (!(std::abs(Value(Near)) < Extent))
        return Near;
    if (!(std::abs(Value(Far)) < Extent))
        return Far;
    if (!(Value(Near) + Value(Far) < Extent))
        return Near;
    return nullptr;
}

// Header and footer margins are not measured against the page; BadMargin only requires them to be
// numbers.
QLineEdit *TPageSetupForm::MarginsWithoutRoom() const
{
    const QSizeF Page = ShownPage();
    if (QLineEdit *Bad = PairWithoutRoom(ui->LeftEdit, ui->RightEdit, Page.width()))
        return Bad;
    return PairWithoutRoom(ui->TopEdit, ui->BotEdit, Page.height());
}

bool TPageSetupForm::CheckMargins()
{
    // Numbers come before room, since the room check would take a bad text for 0 and pass it.
    // Either fault ends up in Bad, so both share the focusing below.
    QLineEdit *Bad = BadMargin();
    if (Bad)
        Ask(QMessageBox::Critical,
            QStringLiteral("'%1' is not a valid floating point value").arg(Bad->text()), QMessageBox::Ok);
    else if ((Bad = MarginsWithoutRoom()))
        Ask(QMessageBox::Critical, QStringLiteral("The margins leave no room to print on the page."),
            QMessageBox::Ok);
    if (!Bad)
        return true;
    Bad->setFocus();
    Bad->selectAll();
    return false;
}

bool TPageSetupForm::ApplyToOptions()
{
    // Every margin is checked before anything changes, so a typing error leaves the printer as it was
    // instead of half set.
    if (!CheckMargins())
        return false;
    ApplyControls();
    return true;
}

// Checks nothing itself: an unreadable margin would be written as 0. ApplyToOptions therefore runs
// CheckMargins first, and LoadDefaults replaces unusable texts.
void TPageSetupForm::ApplyControls()
{
    TTextOptions &Options = FTextOptions;
    auto Margin = [](const QLineEdit *Edit) {
        double Value = 0;
        ParseMargin(Edit->text(), Value);
        return Value;
    };
    // A group with no button checked (which the dialog never leaves so) keeps the printer's value.
    auto Apply = [](int Tag, auto &Target) {
        // The tag is cast straight to the target's type, so each button's Tag must equal the value
        // of its enumerator, as it must for CheckTag in FillFromOptions.
        if (Tag >= 0)
            Target = std::remove_reference_t<decltype(Target)>(Tag);
    };
    TUnits Units = FPrinter.Units();
    Apply(CheckedTag({ui->InchBut, ui->CentBut}), Units);
    // Units go first, so the margins written after it are the numbers as typed, read in the unit
    // now checked.
    FPrinter.SetUnits(Units);
    Options.MarginLeft = Margin(ui->LeftEdit);
    Options.MarginTop = Margin(ui->TopEdit);
    Options.MarginRight = Margin(ui->RightEdit);
    Options.MarginBottom = Margin(ui->BotEdit);
    Apply(CheckedTag({ui->PortBut, ui->LandBut}), FPrinter.Orientation);
    Apply(CheckedTag({ui->PageBotBut, ui->PageTopBut, ui->PageNoneBut}), Options.PrintPageNumber);
    Apply(CheckedTag({ui->PageLeftBut, ui->PageCenterBut, ui->PageRightBut}), Options.PageNumAlign);
    Options.PageNumText = ui->PageNumEdit->text();
    Options.Header = ui->HeaderEdit->text();
    Options.HeaderMargin = Margin(ui->HdrMarginEdit);
    Apply(CheckedTag({ui->HdrLeftBut, ui->HdrCenterBut, ui->HdrRightBut}), Options.HeaderAlign);
    Options.Footer = ui->FooterEdit->text();
    Options.FooterMargin = Margin(ui->FtrMarginEdit);
    Apply(CheckedTag({ui->FtrLeftBut, ui->FtrCenterBut, ui->FtrRightBut}), Options.FooterAlign);
    Options.SetHeaderFont(FHeaderFontDialog->Font);
    Options.SetFooterFont(FFooterFontDialog->Font);
    Options.SetPageNumFont(FPageNumFontDialog->Font);
}

void TPageSetupForm::LoadDefaults()
{
    // The printer's values go in first, and their margin texts are kept in Own before the stored
    // ones arrive, as the fallback for the repairs below.
    FillFromOptions();
    QHash<QLineEdit *, QString> Own;
    for (QLineEdit *Edit :
         {ui->LeftEdit, ui->TopEdit, ui->RightEdit, ui->BotEdit, ui->HdrMarginEdit, ui->FtrMarginEdit})
        Own.insert(Edit, Edit->text());
    FFormSettings1->LoadSettings();
    // A damaged stored margin must not stop the program from starting: that one keeps its own value.
    for (auto It = Own.cbegin(); It != Own.cend(); ++It) {
        double Value = 0;
        if (!ParseMargin(It.key()->text(), Value))
            It.key()->setText(It.value());
    }
    // Nor may stored margins that leave no room on this page (stored for other paper, or by hand):
    // such a pair takes the printer's own margins, every other stored value stays, and no box stops
    // the start.
    const QSizeF Page = ShownPage();
    // Runs after the single repairs, so every text is a number by now. Both edits of a pair go
    // back together even if one alone is too large: stored 9 and 0.5 across 8.5 with own margins
    // of 1 and 1 become 1 and 1.
    for (const auto &[Near, Far, Extent] : {std::tuple(ui->LeftEdit, ui->RightEdit, Page.width()),
                                            std::tuple(ui->TopEdit, ui->BotEdit, Page.height())})
        if (PairWithoutRoom(Near, Far, Extent)) {
            Near->setText(Own.value(Near));
            Far->setText(Own.value(Far));
        }
    ApplyControls();
}

// When the check fails the dialog stays open, with the margin at fault selected for retyping.
void TPageSetupForm::OKButClick()
{
    if (ApplyToOptions())
        accept();
}

void TPageSetupForm::PortButClick()
{
    ui->PortShape->setVisible(ui->PortBut->isChecked());
    ui->LandShape->setVisible(!ui->PortBut->isChecked());
}

// Sets the dialog's Font and the button's label together; the label is for display, and
// ApplyControls reads the dialog's Font.
void TPageSetupForm::ShowFont(QPushButton *Button, TFontDialog *Dialog, const QFont &Font)
{
    Dialog->Font = Font;
    Button->setText(QStringLiteral("%1 %2 pt").arg(Font.family()).arg(Font.pointSize()));
}

// The choice stays in the font dialog until OK. After Cancel, the next showing overwrites it from
// the options.
void TPageSetupForm::ChooseFont(QPushButton *Button, TFontDialog *Dialog)
{
    if (Dialog->Execute(this))
        ShowFont(Button, Dialog, Dialog->Font);
}

void TPageSetupForm::HdrFontButClick()
{
    ChooseFont(ui->HdrFontBut, FHeaderFontDialog);
}

void TPageSetupForm::FtrFontButClick()
{
    ChooseFont(ui->FtrFontBut, FFooterFontDialog);
}

void TPageSetupForm::PageNumFontButClick()
{
    ChooseFont(ui->PageNumFontBut, FPageNumFontDialog);
}

// Works on the printer that PGPrinter() returns, not on FPrinter's options, so cancelling the page
// setup afterwards does not undo it.
void TPageSetupForm::PrinterSetupButClick()
{
    QPageSetupDialog Dialog(&PGPrinter(), this);
    RunDialog(&Dialog);
}

// Stores what the controls show but leaves FPrinter as it is; only OK applies the values to it.
void TPageSetupForm::SetDefaultButClick()
{
    // What would be stored is checked first: a margin that is no number would stop nothing now but
    // would be passed over at every start.
    if (!CheckMargins())
        return;
    if (Ask(QMessageBox::Warning,
            QStringLiteral("Are you sure you want to save these values as the Default Settings?"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    // Raised for this one save and lowered before the error box, whether or not the save
    // succeeded.
    FFormSettings1->SaveValues = true;
    const bool Stored = FFormSettings1->SaveSettings();
    FFormSettings1->SaveValues = false;
    if (!Stored)
        Ask(QMessageBox::Critical,
            QStringLiteral("The default settings could not be stored in %1.")
                .arg(QDir::toNativeSeparators(SettingsFileName(FFormSettings1->GetKeyName()))),
            QMessageBox::Ok);
}
