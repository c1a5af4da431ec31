#pragma once
// TfrmEdit: the album's in-place caption editor, a borderless white strip with one flat edit laid
// over the caption column. Enter keeps the text (the dialog is accepted), Escape drops it.

#include <QDialog>

class QLineEdit;

class TfrmEdit : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmEdit(QWidget *Parent = nullptr);
    QLineEdit *Edit1() const { return FEdit1; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    QLineEdit *FEdit1;
};

extern TfrmEdit *frmEdit;
