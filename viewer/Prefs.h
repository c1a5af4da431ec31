#pragma once
// TfPrefs, "Preferences": which picture types the list shows (and the program is associated with),
// an external editor per type, and how files are deleted. Read from the settings on every showing,
// written on OK.

#include "platform/associations/Associations.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
namespace Ui {
class fPrefs;
}

// The ten types in the order of the "FileTypes" flags; each is also the name of its check box.
inline constexpr const char *kFileTypeNames[10] = {"JPG", "GIF", "BMP", "ICO", "WMF",
                                                   "AVI", "PCX", "PNG", "TGA", "TIF"};

class TfPrefs : public QDialog
{
    Q_OBJECT

public:
    explicit TfPrefs(QWidget *Parent = nullptr);
    ~TfPrefs() override;

    QTabWidget *PageControl1() const;
    // The check box of type Index (0 = JPG) and the edit of its editor.
    QCheckBox *TypeBox(int Index) const;
    QLineEdit *EditorEdit(int Index) const;
    // The Locate button with Tag Index + 1.
    QPushButton *LocateButton(int Index) const;
    // The deletion choice: 0 to the trash, 1 permanently.
    int DeletionType() const;
    void SetDeletionType(int Index);
    QCheckBox *cbConfirmDeletions() const;
    QPushButton *BitBtn1() const;
    QPushButton *Button1() const;

    // Where Associate writes; the user's own places unless a test points it elsewhere.
    TAssociationPlaces AssociationPlaces;
    // The open dialog OD1: the chosen file, or an empty string when it is cancelled.
    std::function<QString()> OD1Execute;
    // The Yes/No question before associating.
    std::function<bool(const QString &)> ConfirmBox;

public slots:
    void FormShow();
    void BitBtn1Click();
    void L1Click();
    void Button1Click();
    void PageControl1Change();

protected:
    void showEvent(QShowEvent *Event) override;

private:
    std::unique_ptr<Ui::fPrefs> ui;
};

extern TfPrefs *fPrefs;
