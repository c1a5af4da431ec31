/*
 * Builds the page-number dialog and hands out its spin box, which the dialog keeps.
 */
#include "Gopage.h"
#include "ui_Gopage.h"

TGoPageForm::TGoPageForm(QWidget *Parent) : QDialog(Parent), ui(new Ui::GoPageForm)
{
    ui->setupUi(this);
    ui->OKBtn->setFocus();
}

TGoPageForm::~TGoPageForm() = default;

QSpinBox *TGoPageForm::PageNum() const
{
    return ui->PageNum;
}
