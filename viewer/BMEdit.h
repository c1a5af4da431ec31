#pragma once
// "Edit Bookmarks": the bookmarked folders in a list to reorder and thin out. It writes nothing;
// the caller saves the list after OK.

#include <QDialog>

#include <memory>

class QListWidget;
namespace Ui {
class fBMEdit;
}

class TfBMEdit : public QDialog
{
    Q_OBJECT

public:
    explicit TfBMEdit(QWidget *Parent = nullptr);
    ~TfBMEdit() override;

    QListWidget *ListBox1() const;
    // The lines of the list, in order.
    QStringList Lines() const;

protected:
    void showEvent(QShowEvent *Event) override;

private slots:
    void FormShow();
    void UpButtonClick();
    void DownButtonClick();
    void DeleteButtonClick();

private:
    void MoveSelected(int Delta);
    std::unique_ptr<Ui::fBMEdit> ui;
};
