#include "filelist/FileNameEditDlg.h"

#include "filelist/FileListViewDlg.h"

#include <QKeyEvent>

TFileNameEditDlg::TFileNameEditDlg(QWidget *Parent) : QLineEdit(Parent) {}

TFileListViewDlg *TFileNameEditDlg::FileListView() const
{
    return FFileListView;
}

void TFileNameEditDlg::SetFileListView(TFileListViewDlg *List)
{
    if (FFileListView == List)
        return;
    TFileListViewDlg *Old = FFileListView;
    FFileListView = List;
    if (Old && Old->FileEdit() == this)
        Old->SetFileEdit(nullptr);
    if (List && List->FileEdit() != this)
        List->SetFileEdit(this);
}

void TFileNameEditDlg::keyPressEvent(QKeyEvent *Event)
{
    QLineEdit::keyPressEvent(Event);
    if (Event->key() != Qt::Key_Return && Event->key() != Qt::Key_Enter)
        return;
    if (FFileListView)
        FFileListView->SetMask(text());
    Event->accept();
}
