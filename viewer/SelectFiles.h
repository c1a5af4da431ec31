#pragma once
// TfSelectFiles: the file manager. A second folder tree and file list for moving and copying
// picture files into the folder the main window shows, a small preview of the selected file, the
// file commands of the main window on its own list, and Auto Update: a watch on the folder that
// selects and previews each new file once its writer has closed it.

#include "LoaderSet.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TAVIPlay;
class TChangeNotify;
class TGIFPlayer;
class TLedLamp;
class TLoadedEvent;
class TMetafileImage;
class TmvStatusBar;
class TmvSystemTreeView;
class TPGImage;

// The side of the preview's square box.
inline constexpr int kPreviewBox = 145;

// The names of the ordinary files of Folder matching the ";"-terminated Masks, in byte order;
// "View All Files" does not apply. The process's working folder is left alone.
QStringList SnapshotFileNames(const QString &Folder, const QString &Masks);
// The first of Rows (in list order) that is not in the sorted Snapshot, compared exactly; -1 when
// every one is.
int FirstNewRow(const QStringList &Rows, const QStringList &Snapshot);

class TfSelectFiles : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfSelectFiles(QWidget *Parent = nullptr);
    ~TfSelectFiles() override;

    // Controls tests and other windows reach.
    TmvSystemTreeView *STV4() const { return FSTV4; }
    QTreeWidget *SLV4() const { return FSLV4; }
    TmvStatusBar *StatusBar1() const { return FStatusBar1; }
    TLedLamp *LedLamp1() const { return FLedLamp1; }
    QCheckBox *AutoPreview() const { return FAutoPreview; }
    QCheckBox *AutoUpdate() const { return FAutoUpdate; }
    TMetafileImage *Image1() const { return FImage1; }
    TGIFPlayer *GIFPlayer1() const { return FGIFPlayer1; }
    TAVIPlay *AVIPlay1() const { return FAVIPlay1; }
    TPGImage *PGImage1() const { return FPGImage1; }
    QLabel *pnlName() const { return FpnlName; }
    QPushButton *btnHelp() const { return FbtnHelp; }
    TChangeNotify *ChangeNotify1() const { return FChangeNotify1; }
    QMenu *PopupMenu1() const { return FPopupMenu1; }
    QMenu *PopupMenu2() const { return FPopupMenu2; }
    QAction *Action(const char *Name) const;
    // The folder the tree shows.
    QString Folder() const;
    // The upper-cased extension (three letters at most) of the file the preview shows.
    QString CurrentExt() const { return FCurrentExt; }
    // Previews still loading; tests wait for zero.
    int PendingLoads() const { return FLoaders.Pending(); }
    const QStringList &Snapshot() const { return FSnapshot; }

    // Moves (Tag 1) or copies (Tag 2) the selected files into the main window's folder.
    void MoveOrCopy(int Tag);
    void TakeSnapshot();

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void customEvent(QEvent *Event) override;

private slots:
    void FormShow();
    void FormClose();
    void STV4Change();
    void SLV4Change();
    void SLV4ColumnClick(int Column);
    void AutoUpdateClick();
    void ChangeNotify1Change();
    void Preview1Click();
    void Delete1Click();
    void Rename1Click();
    void Refresh1Click();
    void FileAttributes1Click();
    void ImageProperties1Click();
    void LargeView1Click();
    void SelectAll1Click();
    void SelectNone1Click();
    void AddFolder1Click();
    void DeleteFolder1Click();
    void TreeRefresh1Click();
    void SaveDefaultPath1Click();
    void btnHelpClick();
    void PopupMenu1Popup();

private:
    void BuildWindow();
    void BuildCommands();
    void BuildStatusBar();
    void BuildPreview(QWidget *Panel);
    void ConnectHandlers();
    void FillAndSort();
    // Fills and sorts the list without a box; false when the folder could not be read.
    bool FillQuietly();
    void SortList();
    QString SelectedPath() const;
    void SelectRow(QTreeWidgetItem *Row);
    // The preview (SelectFilesPreview.cpp).
    void ClearPreview();
    void ShowPreview(TLoadedEvent &Loaded);

    TmvSystemTreeView *FSTV4 = nullptr;
    QTreeWidget *FSLV4 = nullptr;
    TmvStatusBar *FStatusBar1 = nullptr;
    TLedLamp *FLedLamp1 = nullptr;
    QCheckBox *FAutoPreview = nullptr;
    QCheckBox *FAutoUpdate = nullptr;
    QWidget *FpnlPreview = nullptr;
    TMetafileImage *FImage1 = nullptr; // metafiles and icons
    TGIFPlayer *FGIFPlayer1 = nullptr;
    TAVIPlay *FAVIPlay1 = nullptr;
    TPGImage *FPGImage1 = nullptr;
    QLabel *FpnlName = nullptr;
    QPushButton *FbtnHelp = nullptr;
    TChangeNotify *FChangeNotify1 = nullptr;
    QMenu *FPopupMenu1 = nullptr;
    QMenu *FPopupMenu2 = nullptr;
    int FSortColumn = 0;
    bool FSortAscending = true;
    QStringList FSnapshot;
    QString FLastPreviewPath;
    QString FCurrentExt;
    TLoaderSet FLoaders{this}; // waits for its loaders, which post here, before the window goes
};

extern TfSelectFiles *fSelectFiles;
