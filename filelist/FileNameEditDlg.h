#pragma once
// TFileNameEditDlg: an edit that shows the file list's selected file name; Enter makes its text
// the list's file mask ("*.jpg;*.gif").

#include <QLineEdit>
#include <QPointer>

class TFileListViewDlg;

class TFileNameEditDlg : public QLineEdit
{
    Q_OBJECT

public:
    explicit TFileNameEditDlg(QWidget *Parent = nullptr);

    TFileListViewDlg *FileListView() const;
    void SetFileListView(TFileListViewDlg *List);

protected:
    void keyPressEvent(QKeyEvent *Event) override;

private:
    // Cleared by Qt when the list goes.
    QPointer<TFileListViewDlg> FFileListView;
};
