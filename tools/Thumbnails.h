#pragma once
// TfrmThumbnails: the thumbnail explorer. A folder tree beside the folder's picture files, shown as
// details, a plain list or thumbnails drawn in memory; one model holds the rows for all three
// views, filled by the main window's list fill and read by the drag rule. It saves small thumbnail
// files of the selected rows through TfrmSaveThumbnail.
//
// Loading and saving run on the user-interface thread and let events through between files, so
// ESC and the other commands work during a run. A run stops before its list is refilled and runs
// never nest: a reload asked for during a run stops it and starts once it has unwound.

#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QString>

#include <functional>

class QAction;
class QActionGroup;
class QDialog;
class QListView;
class QMenu;
class QProgressBar;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class TmvStatusBar;
class TmvSystemTreeView;

// The edge of the explorer's thumbnail cells, set by its size menu.
extern int ThumbSize;

class TfrmThumbnails : public QMainWindow
{
    Q_OBJECT

public:
    enum TViewStyle { vsList, vsReport, vsIcon };

    explicit TfrmThumbnails(QWidget *Parent = nullptr);
    ~TfrmThumbnails() override;

    // Rebuilds the thumbnail of every row from the tree's folder.
    void LoadThumbnails();
    // Writes thumbnail files for the selected rows of View, whose files lie in Folder.
    void SaveThumbnails(QTreeWidget *View, const QString &Folder);
    // Files of Folder were deleted elsewhere: a showing explorer on that folder refills its list and,
    // in thumbnail view, its thumbnails.
    void FilesDeleted(const QString &Folder);

    void tbListClick();
    void tbReportClick();
    void tbIconClick();
    void Refresh2Click();
    void STV2Change();
    void SLV2ColumnClick(int Column);
    void SizeClick(QAction *Item);
    void View1Click();
    void Info1Click();
    void SaveAsThumbnail1Click();
    void PopupMenu1Popup();

    TmvSystemTreeView *STV2() const { return FSTV2; }
    // The rows, in the details view; the list and thumbnail views show the same model.
    QTreeWidget *SLV2() const { return FSLV2; }
    QListView *IconView() const { return FIconView; }
    TmvStatusBar *SB1() const { return FSB1; }
    QProgressBar *ProgressBar1() const { return FProgressBar1; }
    QMenu *PopupMenu1() const { return FPopupMenu1; }
    QMenu *pmSize() const { return FpmSize; }
    QAction *Action(const char *Name) const;
    TViewStyle ViewStyle() const { return FViewStyle; }
    int SortColumn() const { return FSortColumn; }
    bool SortAscending() const { return FSortAscending; }
    bool Loading() const { return FLoading; }
    bool Running() const { return FRunning; }
    QString LoadedFolder() const { return FLoadedFolder; }
    // The thumbnails in row order; a row's image index (kImageIndexRole) points into it.
    const QList<QImage> &ImageList1() const { return FImageList1; }
    // How many thumbnail runs have finished; tests count loads with it.
    int LoadRuns() const { return FLoadRuns; }
    static constexpr int kImageIndexRole = Qt::UserRole + 20;

    // The window's boxes and modal dialogs; tests record and answer them. AskReplace asks whether a
    // thumbnail may replace the existing file at its path and answers QMessageBox::Yes, YesToAll, No
    // or Cancel.
    std::function<void(const QString &)> MessageBox;
    std::function<int(const QString &)> AskReplace;
    std::function<int(QDialog *)> ExecDialog;

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

private:
    void BuildToolBar();
    void BuildMenus();
    void SetViewStyle(TViewStyle Style);
    void ShowProgress(bool Show);
    void AlphaSort();
    // Refills the list from Folder; any run stops first, and the rows carry no thumbnails after.
    void FillList(const QString &Folder);
    void StopRun();
    void StopByUser();
    void SetRunCommands(bool Enabled);
    QImage QuestionMarkCell(const QColor &Background, const QString &Caption);
    QStringList SelectedNames(QTreeWidget *View) const;
    int RunDialog(QDialog *Dialog);
    void SetPanel(int Index, const QString &Text);

    TmvSystemTreeView *FSTV2;
    QTreeWidget *FSLV2;
    QListView *FIconView;
    QStackedWidget *FViews;
    TmvStatusBar *FSB1;
    QProgressBar *FProgressBar1;
    QMenu *FPopupMenu1;
    QMenu *FpmSize;
    QActionGroup *FSizeGroup;
    QActionGroup *FLoadGroup;
    TViewStyle FViewStyle = vsReport;
    int FSortColumn = 0;
    bool FSortAscending = true;
    bool FLoading = false;
    bool FRunning = false;
    bool FReloadAfterRun = false;
    // Bumped by every refill: a run that sees it change has lost its rows and stops.
    quint64 FListGeneration = 0;
    int FLoadRuns = 0;
    QString FLoadedFolder;
    QList<QImage> FImageList1;
};

extern TfrmThumbnails *frmThumbnails;

// Makes and frees the explorer and its two dialogs.
void CreateThumbnailWindows(QWidget *Owner);
void DestroyThumbnailWindows();
