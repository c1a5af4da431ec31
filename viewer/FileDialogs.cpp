/*
 * Passes text and check states between a caller and three small dialogs. Each constructor builds
 * its form and wires OK to accept and Cancel to reject, so the dialog's result tells the caller
 * whether to use the values. The setters write to the widgets at once, whereas the attribute
 * dialog's public strings reach its labels only when it is shown.
 */
#include "FileDialogs.h"

#include "platform/files/FileOperations.h"
#include "ui_DirAdd.h"
#include "ui_FileAttrForm.h"
#include "ui_Rename.h"

#include <QShowEvent>

TfRename *fRename = nullptr;
TFileAttrForm *FileAttrForm = nullptr;
TfDirAdd *fDirAdd = nullptr;

namespace {

// A dialog frame without the minimise and maximise buttons.
constexpr Qt::WindowFlags kDialogFrame = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// The generated form classes share no base class, so this is a template; it needs only members
// named OKButton and CancelButton.
template <typename Form> void ConnectButtons(QDialog *Dialog, Form &ui)
{
    QObject::connect(ui.OKButton, &QPushButton::clicked, Dialog, &QDialog::accept);
    QObject::connect(ui.CancelButton, &QPushButton::clicked, Dialog, &QDialog::reject);
}

} // namespace

TfRename::TfRename(QWidget *Parent) : QDialog(Parent, kDialogFrame), ui(new Ui::fRename)
{
    ui->setupUi(this);
    ConnectButtons(this, *ui);
}

TfRename::~TfRename() = default;

void TfRename::SetOldName(const QString &Name)
{
    ui->lOldName->setText(Name);
    ui->Edit1->setText(Name);
    // With the whole name selected, typing replaces it.
    ui->Edit1->selectAll();
    ui->Edit1->setFocus();
}

QLineEdit *TfRename::Edit1() const
{
    return ui->Edit1;
}

TFileAttrForm::TFileAttrForm(QWidget *Parent) : QDialog(Parent, kDialogFrame), ui(new Ui::FileAttrForm)
{
    ui->setupUi(this);
    ConnectButtons(this, *ui);
}

TFileAttrForm::~TFileAttrForm() = default;

QCheckBox *TFileAttrForm::ReadOnly() const
{
    return ui->cbReadOnly;
}
QCheckBox *TFileAttrForm::Archive() const
{
    return ui->cbArchive;
}
QCheckBox *TFileAttrForm::System() const
{
    return ui->cbSystem;
}
QCheckBox *TFileAttrForm::Hidden() const
{
    return ui->cbHidden;
}

// Disabling a box does not clear it: a system or archive bit passed in stays ticked, and
// Attributes still reports it.
void TFileAttrForm::SetAttributes(int Attributes, bool DosBitsKept)
{
    ui->cbReadOnly->setChecked(Attributes & faReadOnly);
    ui->cbHidden->setChecked(Attributes & faHidden);
    ui->cbSystem->setChecked(Attributes & faSysFile);
    ui->cbArchive->setChecked(Attributes & faArchive);
    ui->cbSystem->setEnabled(DosBitsKept);
    ui->cbArchive->setEnabled(DosBitsKept);
}

// Builds the value from the four boxes alone, so any other bit given to SetAttributes is missing
// from the result. For example, faReadOnly and faHidden ticked give faReadOnly | faHidden.
int TFileAttrForm::Attributes() const
{
    return (ui->cbReadOnly->isChecked() ? faReadOnly : 0) | (ui->cbHidden->isChecked() ? faHidden : 0) |
           (ui->cbSystem->isChecked() ? faSysFile : 0) | (ui->cbArchive->isChecked() ? faArchive : 0);
}

void TFileAttrForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (Event->spontaneous())
        return;
    // The strings must be set before the dialog is shown; a change made while it is open appears
    // only at the next showing.
    ui->lFileName->setText(FileDirName);
    ui->lPath->setText(FilePathName);
    ui->lChangeDate->setText(ChangeDate);
}

TfDirAdd::TfDirAdd(QWidget *Parent) : QDialog(Parent, kDialogFrame), ui(new Ui::fDirAdd)
{
    ui->setupUi(this);
    ConnectButtons(this, *ui);
}

TfDirAdd::~TfDirAdd() = default;

void TfDirAdd::SetCurrentDirectory(const QString &Folder)
{
    ui->Label1->setText(Folder);
}

QLineEdit *TfDirAdd::NewFolder() const
{
    return ui->NewFolder;
}

void TfDirAdd::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (Event->spontaneous())
        return;
    // Clearing on show rather than on close leaves the typed name readable after OK, and a reused
    // dialog still starts empty. A name filled in before showing is lost.
    ui->NewFolder->clear();
    ui->NewFolder->setFocus();
}
