/*
 * Builds the folder picker in code: a system tree above OK and Cancel, which end the dialog with
 * Accepted or Rejected. The dialog does not store the choice itself; callers read it from the tree
 * through STV3() once the dialog has closed.
 */
#include "SelectFolder.h"

#include "viewer/controls/SystemTreeView.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

TfrmSelectFolder *frmSelectFolder = nullptr;

TfrmSelectFolder::TfrmSelectFolder(QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      FSTV3(new TmvSystemTreeView(this))
{
    setObjectName("frmSelectFolder");
    setWindowTitle("Select Folder");
    FSTV3->setObjectName("STV3");
    auto *Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *Layout = new QVBoxLayout(this);
    Layout->addWidget(FSTV3);
    Layout->addWidget(Buttons);
    resize(300, 380);
}
