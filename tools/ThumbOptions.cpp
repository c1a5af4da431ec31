#include "tools/ThumbOptions.h"

#include "imagelib/gui/PGOpenDialog.h"
#include "imagelib/gui/WindowPlacement.h"
#include "platform/files/FileNames.h"
#include "tools/ToolColorButtons.h"
#include "ui_ThumbOptions.h"
#include "viewer/Form1.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShowEvent>
#include <QTabBar>

TfrmThumbVaneOptions *frmThumbVaneOptions = nullptr;

namespace {

constexpr const char *kDefaultSize = "96";
// Room the style leaves beside the tab bar inside the tab widget.
constexpr int kTabBarInset = 8;

// The family a font combo starts with: the stored one when it is installed (in the database's
// spelling), else the family the application's default font resolves to, so the combo shows glyphs
// and its list opens on that font.
QString InstalledFamily(const QString &Stored)
{
    for (const QString &Family : QFontDatabase::families())
        if (Family.compare(Stored, Qt::CaseInsensitive) == 0)
            return Family;
    return QFontInfo(QApplication::font()).family();
}

} // namespace

TfrmThumbVaneOptions::TfrmThumbVaneOptions(QWidget *Parent)
    : QWidget(Parent, Qt::Window | Qt::WindowStaysOnTopHint), ui(new Ui::frmThumbVaneOptions),
      FPGOpenDialog1(std::make_unique<TPGOpenDialog>())
{
    ui->setupUi(this);
    // All four tab titles show at once, in whatever font the desktop gives them: no scroll arrows
    // hiding a page from a new user.
    ui->PageControl1->setMinimumWidth(ui->PageControl1->tabBar()->sizeHint().width() + kTabBarInset);
    FPGOpenDialog1->setObjectName("PGOpenDialog1");
    // The spin boxes are the up-down buttons with their edits; the edits keep their own names.
    const std::pair<QSpinBox *, const char *> Edits[] = {{ui->udCols, "eCols"},
                                                         {ui->udHSpace, "eHSpace"},
                                                         {ui->udVSpace, "eVSpace"},
                                                         {ui->udTitleSize, "eTitleSize"},
                                                         {ui->udFooterSize, "eFooterSize"}};
    for (const auto &[UpDown, Name] : Edits)
        UpDown->findChild<QLineEdit *>()->setObjectName(Name);
    // The columns are only stepped: the arrows still work on a read-only edit.
    ui->udCols->findChild<QLineEdit *>()->setReadOnly(true);
    ui->eSize->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), ui->eSize));
    ui->eSize->installEventFilter(this);
    for (TmvColorButton *Button :
         {ui->cbtnBGColor, ui->cbtnFontColor, ui->cbtnBorderColor, ui->cbtnTitleColor, ui->cbtnFooterColor})
        SetupToolColorButton(*Button);
    connect(ui->btnBGImage, &QPushButton::clicked, this, &TfrmThumbVaneOptions::btnBGImageClick);
    connect(ui->cbAutoSharpen, &QCheckBox::toggled, this, &TfrmThumbVaneOptions::cbAutoSharpenClick);
    // Generate checks the size with this window hidden: the box then stands over the creator, which
    // stays on top, rather than over nothing and perhaps behind it.
    MessageBox = [this](const QString &Text) {
        ShowMessageBox(this, QMessageBox::Information, windowTitle(), Text, QMessageBox::Ok, Qt::PlainText);
    };
    BrowseBackground = [this] { return FPGOpenDialog1->Execute() ? FPGOpenDialog1->FileName() : QString(); };
    FormCreate();
}

TfrmThumbVaneOptions::~TfrmThumbVaneOptions()
{
    if (frmThumbVaneOptions == this)
        frmThumbVaneOptions = nullptr;
}

void TfrmThumbVaneOptions::FormCreate()
{
    FPGOpenDialog1->SetStretchMode(smFast);
    const QString Backgrounds = TForm1::AddBackslash(QCoreApplication::applicationDirPath()) + "Backgrounds";
    if (IsDirectoryPath(Backgrounds))
        FPGOpenDialog1->SetInitialDir(Backgrounds);
    const TThumbVaneSettings Defaults;
    ui->eTitle->setText(Defaults.TitleText);
    ui->fcbTitle->setText(InstalledFamily(Defaults.TitleFont));
    ui->eFooter->setText(Defaults.FooterText);
    ui->fcbFooter->setText(InstalledFamily(Defaults.FooterFont));
    ui->cbtnBGColor->SetColor(Defaults.BGColor);
    ui->cbtnFontColor->SetColor(Defaults.FontColor);
    ui->cbtnBorderColor->SetColor(Defaults.BorderColor);
    ui->cbtnTitleColor->SetColor(Defaults.TitleColor);
    ui->cbtnFooterColor->SetColor(Defaults.FooterColor);
    cbAutoSharpenClick();
}

void TfrmThumbVaneOptions::showEvent(QShowEvent *Event)
{
    if (!FCentred && !Event->spontaneous()) {
        FCentred = true;
        PlaceWindow(this, true);
    }
    QWidget::showEvent(Event);
}

bool TfrmThumbVaneOptions::eventFilter(QObject *Watched, QEvent *Event)
{
    // Moving to another control of the window checks the edit; the window losing the focus does not
    // (Generate checks for itself). The box comes once the focus has settled, so it does not run
    // inside the focus change.
    if (Watched == ui->eSize && Event->type() == QEvent::FocusOut && isVisible()) {
        const Qt::FocusReason Reason = static_cast<QFocusEvent *>(Event)->reason();
        if (Reason != Qt::ActiveWindowFocusReason && Reason != Qt::PopupFocusReason)
            QMetaObject::invokeMethod(this, &TfrmThumbVaneOptions::eSizeExit, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(Watched, Event);
}

bool TfrmThumbVaneOptions::CheckSize()
{
    bool Number = false;
    const int Size = ui->eSize->text().toInt(&Number);
    if (Number && Size >= kMinThumbSize && Size <= kMaxThumbSize)
        return true;
    // "96" goes back before the box, whose event loop may run another check of the edit.
    ui->eSize->setText(kDefaultSize);
    // The window may go with the creator while the box waits.
    const QPointer<TfrmThumbVaneOptions> Self(this);
    MessageBox(
        QString("Invalid value. Enter a value between %1 and %2").arg(kMinThumbSize).arg(kMaxThumbSize));
    if (Self && isVisible()) {
        ui->PageControl1->setCurrentWidget(ui->TabSheet1);
        ui->eSize->setFocus();
    }
    return false;
}

void TfrmThumbVaneOptions::eSizeExit()
{
    CheckSize();
}

void TfrmThumbVaneOptions::cbAutoSharpenClick()
{
    ui->tbSharpeningFactor->setEnabled(ui->cbAutoSharpen->isChecked());
}

void TfrmThumbVaneOptions::btnBGImageClick()
{
    const QString FileName = BrowseBackground ? BrowseBackground() : QString();
    if (!FileName.isEmpty())
        ui->eBGImage->setText(FileName);
}

TThumbVaneSettings TfrmThumbVaneOptions::Settings() const
{
    TThumbVaneSettings S;
    S.Size = ui->eSize->text().toInt();
    S.Cols = ui->udCols->value();
    S.HSpace = ui->udHSpace->value();
    S.VSpace = ui->udVSpace->value();
    S.IncFileNames = ui->cbIncFileNames->isChecked();
    S.BGColor = ui->cbtnBGColor->GetColor();
    S.FontColor = ui->cbtnFontColor->GetColor();
    S.AutoSharpen = ui->cbAutoSharpen->isChecked();
    S.SharpeningFactor = ui->tbSharpeningFactor->value();
    S.UseBGImage = ui->cbUseBGImage->isChecked();
    S.BGImage = ui->eBGImage->text();
    S.BGOption = ui->rbSizeToFit->isChecked() ? TBGOption::SizeToFit
                 : ui->rbCenter->isChecked()  ? TBGOption::Center
                                              : TBGOption::Tile;
    S.AddBorder = ui->cbAddBorder->isChecked();
    S.BorderColor = ui->cbtnBorderColor->GetColor();
    S.DropShadow = ui->cbDropShadow->isChecked();
    S.Bevel = ui->cbBevel->isChecked();
    S.Title = ui->cbTitle->isChecked();
    S.TitleText = ui->eTitle->text();
    S.TitleFont = ui->fcbTitle->text();
    S.TitleSize = ui->udTitleSize->value();
    S.TitleColor = ui->cbtnTitleColor->GetColor();
    S.Footer = ui->cbFooter->isChecked();
    S.FooterText = ui->eFooter->text();
    S.FooterFont = ui->fcbFooter->text();
    S.FooterSize = ui->udFooterSize->value();
    S.FooterColor = ui->cbtnFooterColor->GetColor();
    return S;
}
