#pragma once
// TfrmSaveThumbnail: the options of a thumbnail-saving run (prefix, format, size, folder). It keeps
// them between uses; the explorer writes the folder in before each run.

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmSaveThumbnail : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmSaveThumbnail(QWidget *Parent = nullptr);

    QLineEdit *ePrefix() const { return FPrefix; }
    QComboBox *cbFileType() const { return FFileType; }
    QComboBox *cbSize() const { return FSize; }
    QLineEdit *eDirPath() const { return FDirPath; }
    QLabel *LNumSelected() const { return FNumSelected; }
    QPushButton *Button1() const { return FButton1; }

    // "...": the folder picker on the folder typed; on OK the edit takes its choice.
    void Button1Click();
    // How the folder picker is run; tests answer it without a window.
    std::function<int(QDialog *)> ExecDialog;

private:
    QLineEdit *FPrefix;
    QComboBox *FFileType;
    QComboBox *FSize;
    QLineEdit *FDirPath;
    QLabel *FNumSelected;
    QPushButton *FButton1;
};

extern TfrmSaveThumbnail *frmSaveThumbnail;
