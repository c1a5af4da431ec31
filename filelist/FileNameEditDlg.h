#pragma once
// TFileNameEditDlg: an edit that shows the file list's selected file name; Enter makes its text
// the list's file mask ("*.jpg;*.gif").
//
// Handlers of the edit's signals (textChanged, textEdited, returnPressed, editingFinished) may empty it,
// let the list go or close the window that holds it through a box (the window's deleteLater): while the
// edit handles a key, that deletion waits until the key is handled, since Qt's edit goes on after its
// signals; so does a list let go with deleteLater while it shows its selected name here. They may not
// delete the edit, its window or the list with delete then.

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
    // The list shows its selected file's name.
    void ShowFileName(const QString &Name);

protected:
    void keyPressEvent(QKeyEvent *Event) override;

private:
    // Cleared by Qt when the list goes.
    QPointer<TFileListViewDlg> FFileListView;
};
