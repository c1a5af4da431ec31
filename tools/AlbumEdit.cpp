/*
 * Runs a caption edit as a dialog: the filter on FEdit1 turns Enter into accept() and Escape into
 * reject(), and the edit is stretched over the whole dialog on every resize.
 */
#include "AlbumEdit.h"

#include <QKeyEvent>
#include <QLineEdit>

TfrmEdit *frmEdit = nullptr;

TfrmEdit::TfrmEdit(QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::FramelessWindowHint), FEdit1(new QLineEdit(this))
{
    setObjectName("frmEdit");
    setAutoFillBackground(true);
    QPalette White = palette();
    White.setColor(QPalette::Window, Qt::white);
    setPalette(White);
    FEdit1->setObjectName("Edit1");
    FEdit1->setFrame(false);
    FEdit1->installEventFilter(this);
    resize(274, 20);
}

bool TfrmEdit::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FEdit1 && Event->type() == QEvent::KeyPress) {
        const int Key = static_cast<QKeyEvent *>(Event)->key();
        if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
            accept();
            // Returning true ends the key press here, so neither the edit nor the dialog handles
            // it a second time.
            return true;
        }
        if (Key == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TfrmEdit::resizeEvent(QResizeEvent *Event)
{
    QDialog::resizeEvent(Event);
    FEdit1->setGeometry(0, 0, width(), height());
}
