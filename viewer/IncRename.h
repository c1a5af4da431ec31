#pragma once
// "Incremental File Rename": gives a list of files one new name with a growing, zero-padded number
// ("Holiday_008.jpg", "Holiday_009.jpg", ...), each keeping its folder and extension. A rename never
// replaces a file that is already there; such a line is marked "ERROR * " and the numbering goes on.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
namespace Ui {
class frmIncRename;
}

// The mark of a line whose file could not be renamed.
inline constexpr const char *kRenameErrorMark = "ERROR * ";

// The number typed in the number field, or nothing when it is no number.
std::optional<long long> RenameNumber(const QString &Text);
// The path File takes: its folder, NewName, "_", Number with at least Width digits (leading zeros)
// and File's own extension, its case kept.
QString IncrementalFileName(const QString &File, const QString &NewName, long long Number, int Width);
// Renames each file in order, counting from the number of NumberText with its width; a file whose
// new name is taken, or that cannot be renamed, is left as it was. The lines to show: the new path,
// or kRenameErrorMark + the old one. NumberText must be a number (RenameNumber).
QStringList RenameIncrementally(const QStringList &Files, const QString &NewName, const QString &NumberText);

class TfrmIncRename : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmIncRename(QWidget *Parent = nullptr);
    ~TfrmIncRename() override;

    // The paths the lines stand for, in order (a failed line with its mark).
    QStringList Files() const;
    void ClearFiles();
    void AddFiles(const QStringList &Paths);
    // Appends the pictures among the rows dragged from Source (a list of the program), by the drop rule.
    void DropFiles(const QObject *Source);

    QListWidget *lbRenameFiles() const;
    QLineEdit *txtNewName() const;
    QLineEdit *txtNumber() const;
    QPushButton *BitBtn1() const;
    QMenu *PopupMenu1() const { return FPopupMenu1; }

    // The window's boxes; tests answer them instead.
    std::function<bool(const QString &)> ConfirmBox;
    std::function<void(const QString &)> ErrorBox;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private slots:
    void BitBtn1Click();
    void BitBtn3Click();
    void ClearAll1Click();
    void DeleteSelected1Click();
    void ImportCurrentDirectory1Click();

private:
    void BuildPopupMenu();
    void SetLines(const QStringList &Paths);

    std::unique_ptr<Ui::frmIncRename> ui;
    QMenu *FPopupMenu1 = nullptr;
};

extern TfrmIncRename *frmIncRename;
