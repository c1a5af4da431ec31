/*
 * Builds the thumbnail-saving options dialog in code and lets its folder button fill the folder
 * edit through the shared frmSelectFolder dialog. The constructor makes the option widgets first,
 * then lays them out on a single tab page above OK and Cancel. Closing the dialog does not reset
 * the widgets, so their values can be read through the accessors afterwards.
 */
#include "SaveThumbnail.h"

#include "SelectFolder.h"
#include "viewer/FileList.h"
#include "viewer/controls/SystemTreeView.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmSaveThumbnail *frmSaveThumbnail = nullptr;

// The option widgets start without a parent; the layouts below give them one, so Qt deletes them
// with the dialog.
TfrmSaveThumbnail::TfrmSaveThumbnail(QWidget *Parent)
    : QDialog(Parent), FPrefix(new QLineEdit("thm_")), FFileType(new QComboBox), FSize(new QComboBox),
      FDirPath(new QLineEdit), FNumSelected(new QLabel), FButton1(new QPushButton("..."))
{
    setObjectName("frmSaveThumbnail");
    setWindowTitle("Save Thumbnail");
    FPrefix->setObjectName("ePrefix");
    FPrefix->setToolTip("File Name Prefix");
    FFileType->setObjectName("cbFileType");
    FFileType->addItems({"BMP - bitmap", "JPG - jpeg (jfif compliant)", "TIF - Tagged Image File Format",
                         "PNG - Portable Network Graphics", "TGA - Truevision Targa"});
    FFileType->setToolTip("Save To File Type");
    FSize->setObjectName("cbSize");
    FSize->addItems({"64 X 64", "80 X 80", "96 X 96", "128 X 128"});
    FSize->setToolTip("Maximum Dimensions");
    FDirPath->setObjectName("eDirPath");
    FNumSelected->setObjectName("LNumSelected");
    FButton1->setObjectName("Button1");
    FButton1->setFixedWidth(30);
    connect(FButton1, &QPushButton::clicked, this, &TfrmSaveThumbnail::Button1Click);

    auto *Page = new QWidget;
    auto *Form = new QFormLayout(Page);
    Form->addRow("File Prefix", FPrefix);
    Form->addRow("Format", FFileType);
    Form->addRow("Size", FSize);
    auto *Folder = new QHBoxLayout;
    Folder->addWidget(FDirPath);
    Folder->addWidget(FButton1);
    Form->addRow("Save Folder", Folder);
    Form->addRow(FNumSelected);
    auto *Pages = new QTabWidget;
    Pages->addTab(Page, "Save Options");
    auto *Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *Layout = new QVBoxLayout(this);
    Layout->addWidget(Pages);
    Layout->addWidget(Buttons);
    // The first entries are the starting choices: BMP and 64 X 64.
    FFileType->setCurrentIndex(0);
    FSize->setCurrentIndex(0);
}

void TfrmSaveThumbnail::Button1Click()
{
    // Until the shared picker has been created the button does nothing.
    if (!frmSelectFolder)
        return;
    // The picker is shared, so its tree is put on this edit's folder before each run instead of
    // staying where the last use left it.
    frmSelectFolder->STV3()->SetSelection(FDirPath->text());
    // ExecDialog, when set, replaces exec() and must return QDialog::Accepted for the choice to be
    // taken; after any other result the edit keeps its text.
    const int Result = ExecDialog ? ExecDialog(frmSelectFolder) : frmSelectFolder->exec();
    if (Result == QDialog::Accepted)
        FDirPath->setText(AddBackslash(frmSelectFolder->STV3()->Selection()));
}
