#pragma once
// The small modal dialogs of the main window's file commands: "Rename File", "File attributes"
// and "Add New Folder". They hold no logic of their own: the caller fills them before showing
// and reads them after OK.

#include <QDialog>
#include <QString>

#include <memory>

class QCheckBox;
class QLineEdit;
namespace Ui {
class fRename;
class FileAttrForm;
class fDirAdd;
} // namespace Ui

class TfRename : public QDialog
{
    Q_OBJECT

public:
    explicit TfRename(QWidget *Parent = nullptr);
    ~TfRename() override;
    // The old name as shown; the edit starts with it.
    void SetOldName(const QString &Name);
    QLineEdit *Edit1() const;

private:
    std::unique_ptr<Ui::fRename> ui;
};

class TFileAttrForm : public QDialog
{
    Q_OBJECT

public:
    explicit TFileAttrForm(QWidget *Parent = nullptr);
    ~TFileAttrForm() override;
    // Shown as they are set, when the dialog is shown.
    QString FileDirName, FilePathName, ChangeDate;
    QCheckBox *ReadOnly() const;
    QCheckBox *Archive() const;
    QCheckBox *System() const;
    QCheckBox *Hidden() const;
    // Sets the boxes from the attribute bits; system and archive are disabled where the file system
    // cannot keep them, hidden always (it is the name's leading dot).
    void SetAttributes(int Attributes, bool DosBitsKept);
    // The bits the boxes ask for.
    int Attributes() const;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    std::unique_ptr<Ui::FileAttrForm> ui;
};

class TfDirAdd : public QDialog
{
    Q_OBJECT

public:
    explicit TfDirAdd(QWidget *Parent = nullptr);
    ~TfDirAdd() override;
    void SetCurrentDirectory(const QString &Folder);
    QLineEdit *NewFolder() const;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    std::unique_ptr<Ui::fDirAdd> ui;
};

extern TfRename *fRename;
extern TFileAttrForm *FileAttrForm;
extern TfDirAdd *fDirAdd;
