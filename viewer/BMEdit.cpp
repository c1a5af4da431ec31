/*
 * Lets the user reorder and thin out the bookmark list, working on the list widget alone. A show
 * by the program reloads the rows from the bookmark file; the buttons then move or delete whole
 * items, and Lines reads the result back from top to bottom. Each row carries its folder twice, as
 * display text and as the exact string under Qt::UserRole, so the two stay together whatever the
 * buttons do.
 */
#include "BMEdit.h"

#include "Bookmarks.h"
#include "platform/files/FileNames.h"
#include "ui_BMEdit.h"

#include <QScreen>

TfBMEdit::TfBMEdit(QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ui(new Ui::fBMEdit)
{
    ui->setupUi(this);
    connect(ui->UpButton, &QPushButton::clicked, this, &TfBMEdit::UpButtonClick);
    connect(ui->DownButton, &QPushButton::clicked, this, &TfBMEdit::DownButtonClick);
    connect(ui->DeleteButton, &QPushButton::clicked, this, &TfBMEdit::DeleteButtonClick);
    connect(ui->OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because the header only forward-declares Ui::fBMEdit, and unique_ptr needs the
// complete type to delete it.
TfBMEdit::~TfBMEdit() = default;

QListWidget *TfBMEdit::ListBox1() const
{
    return ui->ListBox1;
}

QStringList TfBMEdit::Lines() const
{
    QStringList Result;
    for (int I = 0; I < ui->ListBox1->count(); ++I) {
        // A row shows how its folder looks; the folder itself is in its data.
        const QListWidgetItem *Row = ui->ListBox1->item(I);
        const QVariant Folder = Row->data(Qt::UserRole);
        // A row without stored data falls back on its text.
        Result.append(Folder.isValid() ? Folder.toString() : Row->text());
    }
    return Result;
}

void TfBMEdit::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (!Event->spontaneous())
        FormShow();
}

void TfBMEdit::FormShow()
{
    // Centred on the screen rather than on the main window, wherever that stands.
    if (const QScreen *Screen = screen())
        move(pos() + Screen->availableGeometry().center() - frameGeometry().center());
    // A dialog shown again would otherwise list every folder twice; edits left over from an
    // earlier showing go too.
    ui->ListBox1->clear();
    for (const QString &Folder : LoadBookmarkFile(BookmarkFileName())) {
        auto *Item = new QListWidgetItem(FileNameForDisplay(Folder), ui->ListBox1);
        Item->setData(Qt::UserRole, Folder);
    }
    if (ui->ListBox1->count() > 0)
        ui->ListBox1->setCurrentRow(0);
}

void TfBMEdit::MoveSelected(int Delta)
{
    // With no current row this is -1, which needs its own test: moving down would give target 0, a
    // valid index.
    const int Row = ui->ListBox1->currentRow();
    const int Target = Row + Delta;
    if (Row < 0 || Target < 0 || Target >= ui->ListBox1->count())
        return;
    // takeItem passes ownership to us and insertItem gives it back, folder data included. Target
    // counts rows after the removal: moving B down in A, B, C leaves A, C, and inserting at 2
    // gives A, C, B.
    QListWidgetItem *Item = ui->ListBox1->takeItem(Row);
    ui->ListBox1->insertItem(Target, Item);
    ui->ListBox1->setCurrentRow(Target);
}

void TfBMEdit::UpButtonClick()
{
    MoveSelected(-1);
}

void TfBMEdit::DownButtonClick()
{
    MoveSelected(1);
}

void TfBMEdit::DeleteButtonClick()
{
    const int Row = ui->ListBox1->currentRow();
    if (Row < 0)
        return;
    // A taken item no longer belongs to the list, so it must be deleted here.
    delete ui->ListBox1->takeItem(Row);
    if (ui->ListBox1->count() > 0)
        ui->ListBox1->setCurrentRow(0);
}
