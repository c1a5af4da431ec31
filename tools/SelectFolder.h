#pragma once
// TfrmSelectFolder: a folder tree with OK and Cancel, for choosing where thumbnails go.

#include <QDialog>

class TmvSystemTreeView;

class TfrmSelectFolder : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmSelectFolder(QWidget *Parent = nullptr);
    TmvSystemTreeView *STV3() const { return FSTV3; }

private:
    TmvSystemTreeView *FSTV3;
};

extern TfrmSelectFolder *frmSelectFolder;
