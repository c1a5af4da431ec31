/*
 * The dialog fills its controls each time it is shown and changes nothing outside itself until
 * BitBtn1Click runs. That slot stores the choices one by one, updates the globals DeletionMode and
 * ConfirmDeletions as it goes, has the main window rebuild its file list and then closes the
 * dialog. The controls for the ten types are looked up by object name, so the form's names and
 * kFileTypeNames must agree.
 */
#include "Prefs.h"

#include "Form1.h"
#include "NView.h"
#include "imagelib/gui/BusyCursor.h"
#include "imagelib/gui/WindowPlacement.h"
#include "platform/settings/Settings.h"
#include "ui_Prefs.h"
#include "viewer/controls/SystemTreeView.h"

#include <QFileDialog>
#include <QMessageBox>

TfPrefs *fPrefs = nullptr;

TfPrefs::TfPrefs(QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ui(new Ui::fPrefs),
      AssociationPlaces(UserAssociationPlaces())
{
    ui->setupUi(this);
    OD1Execute = [this] { return QFileDialog::getOpenFileName(this, "Open"); };
    ConfirmBox = [this](const QString &Text) {
        return ShowMessageBox(this, QMessageBox::Question, "Confirm", Text,
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    // The ten buttons share one slot, which tells them apart by their Tag property.
    for (int I = 0; I < 10; ++I)
        connect(LocateButton(I), &QPushButton::clicked, this, &TfPrefs::L1Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TfPrefs::BitBtn1Click);
    connect(ui->Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Button1, &QPushButton::clicked, this, &TfPrefs::Button1Click);
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, &TfPrefs::PageControl1Change);
}

TfPrefs::~TfPrefs()
{
    // Another instance may be the global one, and then its pointer must survive this destructor.
    if (fPrefs == this)
        fPrefs = nullptr;
}

QTabWidget *TfPrefs::PageControl1() const
{
    return ui->PageControl1;
}
QCheckBox *TfPrefs::TypeBox(int Index) const
{
    return findChild<QCheckBox *>(kFileTypeNames[Index]);
}
QLineEdit *TfPrefs::EditorEdit(int Index) const
{
    // Object names count from 1, so Index 0 finds Edit1 and Index 9 finds Edit10.
    return findChild<QLineEdit *>("Edit" + QString::number(Index + 1));
}
QPushButton *TfPrefs::LocateButton(int Index) const
{
    return findChild<QPushButton *>("L" + QString::number(Index + 1));
}
int TfPrefs::DeletionType() const
{
    return ui->DeletionType1->isChecked() ? 1 : 0;
}
void TfPrefs::SetDeletionType(int Index)
{
    (Index == 1 ? ui->DeletionType1 : ui->DeletionType0)->setChecked(true);
}
QCheckBox *TfPrefs::cbConfirmDeletions() const
{
    return ui->cbConfirmDeletions;
}
QPushButton *TfPrefs::BitBtn1() const
{
    return ui->BitBtn1;
}
QPushButton *TfPrefs::Button1() const
{
    return ui->Button1;
}

void TfPrefs::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // A spontaneous event comes from the window system, for example on restoring a minimised
    // window; reloading then would throw away edits not yet stored.
    if (!Event->spontaneous())
        FormShow();
}

void TfPrefs::FormShow()
{
    PlaceWindow(this, true);
    const QString FileTypes = ReadProgramSetting("FileTypes");
    for (int I = 0; I < 10; ++I) {
        // One character per type: "101" checks JPG and BMP, and the size test leaves types beyond
        // the end of a short or missing string unchecked.
        TypeBox(I)->setChecked(I < FileTypes.size() && FileTypes[I] == '1');
        EditorEdit(I)->setText(ReadProgramSetting(QString(kFileTypeNames[I]) + " Editor"));
    }
    SetDeletionType(DeletionMode);
    ui->cbConfirmDeletions->setChecked(ReadProgramSetting("Confirm Deletions") == "1");
    // currentChanged fires only when the page changes, so the button's visibility is set here for
    // the page already in front.
    PageControl1Change();
}

namespace {

// A setting that cannot be stored is said, naming the file, rather than taken as done: the dialog
// stays open and the choices not yet stored stay out of force.
void StoreSetting(const QString &Name, const QString &Value)
{
    if (!WriteSetting(kSettingsKey, Name, Value))
        throw ERegistryError(("Cannot write " + SettingsFileName(kSettingsKey)).toStdString());
}

} // namespace

void TfPrefs::BitBtn1Click()
{
    QString FileTypes;
    for (int I = 0; I < 10; ++I)
        FileTypes += TypeBox(I)->isChecked() ? '1' : '0';
    StoreSetting("FileTypes", FileTypes);
    for (int I = 0; I < 10; ++I)
        StoreSetting(QString(kFileTypeNames[I]) + " Editor", EditorEdit(I)->text());
    StoreSetting("Deletions", QString::number(DeletionType()));
    // Each global changes only after its own value was stored; if the next write throws, the new
    // deletion mode already applies while ConfirmDeletions keeps its old value.
    DeletionMode = DeletionType();
    StoreSetting("Confirm Deletions", ui->cbConfirmDeletions->isChecked() ? "1" : "0");
    ConfirmDeletions = ui->cbConfirmDeletions->isChecked();
    if (Form1) {
        // The masks come first because the refill below is given Form1->FileMasks(). A failed
        // refill is only reported: the settings are stored by then, so the dialog still closes.
        Form1->BuildFileMasks();
        try {
            Form1->FillFileList(Form1->SLV1(), Form1->STV1()->Selection(), Form1->SB1(), Form1->FileMasks());
        } catch (const std::exception &E) {
            Form1->MessageBox(QString::fromStdString(E.what()));
        }
        Form1->AlphaSort();
    }
    accept();
}

void TfPrefs::L1Click()
{
    // Tags run from 1 to 10; a direct call has no sender, yields 0 and does nothing.
    const int Tag = sender() ? sender()->property("Tag").toInt() : 0;
    if (Tag < 1 || Tag > 10)
        return;
    const QString FileName = OD1Execute();
    if (!FileName.isEmpty())
        EditorEdit(Tag - 1)->setText(FileName);
}

void TfPrefs::Button1Click()
{
    if (!ConfirmBox("Would you like to associate the selected file types with Morvane?"))
        return;
    const QImage Icon = Form1 ? Form1->windowIcon().pixmap(64).toImage() : QImage();
    // The hourglass goes when the run ends, also when a file cannot be written.
    const TBusyCursor Busy;
    for (const char *Type : kFileTypeNames)
        if (findChild<QCheckBox *>(Type)->isChecked())
            AssociateType(Type, AssociationPlaces, Icon);
}

void TfPrefs::PageControl1Change()
{
    // The page is recognised by its object name, so reordering the tabs does not matter.
    ui->Button1->setVisible(ui->PageControl1->currentWidget()->objectName() == "TabSheet1");
}
