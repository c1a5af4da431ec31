#pragma once
// "File Search": finds the files matching a pattern on one volume or on every volume in turn, lists
// their full paths sorted, and opens a double-clicked one in the main window. The search runs on
// the user-interface thread and turns the message loop as it goes, so Stop, Escape and repaints
// work meanwhile; the walk itself is SearchVolume (FileSearch.h).

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TBusyCursor;
class TmvStatusBar;
namespace Ui {
class fSearch;
}

// More results than a list is sensibly scrolled through; the search stops there.
inline constexpr int kSearchListCapacity = 100000;

class TfSearch : public QDialog
{
    Q_OBJECT

public:
    explicit TfSearch(QWidget *Parent = nullptr);
    ~TfSearch() override;

    bool Searching() const { return FSearching; }
    // The root paths of the drive box's entries, in order.
    QStringList DriveRoots() const;
    // The full path a result line stands for.
    static QString ResultPath(int Row, const QListWidget *List);

    QLineEdit *SearchFor() const;
    QRadioButton *AllDrives() const;
    QRadioButton *SelectedDrive() const;
    QComboBox *DriveComboBox1() const;
    QPushButton *btnFind() const;
    QPushButton *btnStop() const;
    QListWidget *ListBox1() const;
    TmvStatusBar *SB1() const { return FSB1; }

    // The information box; tests record it instead.
    std::function<void(const QString &)> MessageBox;
    // Results the list takes before the search ends with a message; tests make it small.
    int ListCapacity = kSearchListCapacity;

protected:
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private slots:
    void btnFindClick();
    void btnStopClick();
    void RG1Click();
    void ListBox1DblClick();

private:
    void FillDriveBox();
    // Searches one volume; false when the search as a whole is to end.
    bool SearchFolder(const QString &Root);
    bool AddResult(const QString &Path);
    void SetStatus(const QString &Text);

    std::unique_ptr<Ui::fSearch> ui;
    TmvStatusBar *FSB1 = nullptr;
    bool FSearching = false;
    // A search is on the stack: FSearching may be cleared by Stop while its walk still unwinds.
    bool FRunning = false;
    TBusyCursor *FBusy = nullptr; // the running search's hourglass
};

extern TfSearch *fSearch;
