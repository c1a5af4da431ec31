#pragma once
// TForm1: the main window. A folder tree and the folder's picture list on the left, the preview
// pane on the right, the slide show and bookmarks, the settings read at creation and written at
// close. Handlers keep the design's names and are connected in one place, the constructor.

#include "FileList.h"
#include "LoaderSet.h"

#include <QColor>
#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QDialog;
class QMenu;
class QSpinBox;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TAVIPlay;
class TGIFPlayer;
class TLedLamp;
class TLoadedEvent;
class TmvStatusBar;
class TmvSystemTreeView;
class TPGImage;
class TMetafileImage;
class TDdeServerConv;
class TPixelGraphic;
class TPreviewPrinter;
namespace Ui {
class Form1;
}

// Set on the commands whose windows or operations are not built yet.
inline constexpr const char *kMissingCommand = "MissingCommand";

class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *Parent = nullptr);
    ~TForm1() override;

    // The settings store under Key; see platform/settings.
    QString ReadSetting(const QString &Key, const QString &Name, const QString &Default) const;
    void WriteSetting(const QString &Key, const QString &Name, const QString &Value) const;

    // The file list, shared with other windows.
    void FillFileList(QTreeWidget *ListView, const QString &Folder, TmvStatusBar *StatusBar,
                      const QString &Masks);
    static QString AddBackslash(const QString &Path) { return ::AddBackslash(Path); }
    static bool IsSingleSelection(QTreeWidget *ListView);
    // The file name a row of the list stands for; its text shows only how the name looks.
    static QString RowFileName(const QTreeWidgetItem *Row);
    void BuildFileMasks();
    void SelectFileByName(const QString &FileName);
    // Selects the row of List named as FileName's file (else the first whose name begins with it)
    // and scrolls it into view; nothing when the file does not exist.
    static void SelectRowByName(QTreeWidget *List, const QString &FileName);
    // The row to select once List's selected rows are gone: the last unselected one before the
    // first selected, else the first unselected after it; "" when none is left.
    static QString FollowUpName(QTreeWidget *List);
    void LoadBookmarks();
    void AlphaSort();

    // Files and folders.
    bool RecycleFile(const QString &FileName);
    // The Delete command on the files selected in List, the files of Folder: asks, deletes or moves
    // them to the trash as the preferences say, reports each failure. False when it did not run (no
    // selection, declined, a delete already running); FollowUp gets the row to select afterwards.
    bool DeleteSelectedFiles(QTreeWidget *List, const QString &Folder, TmvStatusBar *StatusBar,
                             QString *FollowUp);
    // The Rename dialog on OldName in Folder; true when the file was renamed.
    bool RenameInFolder(const QString &Folder, const QString &OldName);
    // The attributes dialog on Path.
    void EditFileAttributes(const QString &Path);
    // Add Folder and Delete Folder on Tree's selected folder.
    void AddFolderIn(TmvSystemTreeView *Tree);
    void DeleteFolderIn(TmvSystemTreeView *Tree);
    // Another window put files into Folder: when the list shows it, it is refilled, and the first
    // row whose name begins with Name (when given) is selected and shown.
    void FilesArrived(const QString &Folder, const QString &Name);
    int RunDialog(QDialog *Dialog);
    // Moves files dropped from another program into the listed folder and selects the last one.
    void MoveDroppedFiles(const QStringList &Names);
    // Another window wrote FileName: the list is refilled when it shows the file's folder.
    void FileWritten(const QString &FileName);

    // The preview pane.
    void ShowImageFile(const QString &FileName);
    // Opens FileName's folder in the tree and the list, selects the file's own row and shows the file
    // (also when the tree could not reach its folder).
    void OpenFile(const QString &FileName);
    // The command handler of both command topics: opens the file of the last "[Open(" line and
    // raises the window.
    void MorvaneDdeServerExecuteMacro(QObject *Sender, const QStringList &Msg);
    void FitImageToPane();
    void SetWallpaper(const QString &FileName, const QString &Tile, const QString &Style);

    // The one command-line argument shown at the first showing; tests set it.
    QStringList CommandLine;

    QString FileMasks() const { return FFileMasks; }
    QString CurrentFile() const { return FCurrentFile; }
    int SortColumn() const { return FSortColumn; }
    bool SortAscending() const { return FSortAscending; }
    // Loads still running or not yet handed back; tests wait for zero.
    int PendingLoads() const { return FLoaders.Pending(); }

    // Controls other windows and tests reach.
    TmvSystemTreeView *STV1() const;
    QTreeWidget *SLV1() const;
    TmvStatusBar *SB1() const { return FSB1; }
    QWidget *RightMain() const;
    TPGImage *PGImage1() const { return FPGImage1; }
    TMetafileImage *Image1() const { return FImage1; }
    TGIFPlayer *GIFPlayer1() const { return FGIFPlayer1; }
    // The busy lamp in panel 0: lit while a file loads.
    TLedLamp *LedLamp1() const { return FLedLamp1; }
    QSpinBox *Seconds() const { return FSeconds; }
    TAVIPlay *AVIPlay1() const { return FAVIPlay1; }
    QTimer *Timer1() const { return FTimer1; }
    QMenu *PopupMenu1() const { return FPopupMenu1; }
    QMenu *PopupMenu2() const { return FPopupMenu2; }
    QMenu *Bookmarks1() const;
    QAction *Action(const char *Name) const;
    // The directory report's printer.
    TPreviewPrinter *PP1() const { return FPP1.get(); }
    // The message boxes of the window; tests record them instead.
    std::function<void(const QString &)> MessageBox;
    std::function<bool(const QString &)> ConfirmBox;
    std::function<void(const QString &)> WarningBox;
    // Runs one of the window's modal dialogs; tests fill and answer them instead.
    std::function<int(QDialog *)> ExecDialog;

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void customEvent(QEvent *Event) override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;

private slots:
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormKeyDown(int Key, Qt::KeyboardModifiers Shift);
    void STV1Change();
    void SLV1Change();
    void SLV1ColumnClick(int Column);
    void Update1Click();
    void ViewAllFiles1Click();
    void Refresh1Click();
    void PopupMenu1Popup();
    void NextImageButtonClick();
    void PreviousImageButtonClick();
    void MorvaneBtnClick();
    void Timer1Timer();
    void UpDown1Click();
    void AddBookmark1Click();
    void EditBookmarks1Click();
    void BookmarkClick();
    void ZoomIn1Click();
    void RefreshFile1Click();
    void AutoZoomClick();
    void RightMainResize();
    void SetColorClick();
    void Copy1Click();
    void Centered1Click();
    void Tiled1Click();
    void Stretched1Click();
    void RemoveWallpaper1Click();
    void Contents1Click();
    void SearchForHelpOn1Click();
    void FeatureOverview1Click();
    void HowToUseHelp1Click();
    void Gotoourwebsite1Click();
    void emailus1Click();
    void Quit1Click();
    void DeleteFile1Click();
    void RenameFile1Click();
    void FileAttributes1Click();
    void AddFolder1Click();
    void DeleteFolder1Click();
    void EditFile1Click();
    void ImageProperties1Click();
    void EXIFData1Click();
    void SearchFiles1Click();
    void IncrementalRenameFiles1Click();
    void AboutMorvane1Click();
    void Print1Click();
    void PageSetup1Click();
    void AlbumMaker1Click();
    void tbPhotoAlbumClick();
    void tbThumbVaneClick();
    void ThumbVaneCreator1Click();
    void Convert1Click();
    void SetPreferences1Click();
    void tbAcquireClick();
    void EditFileinMorvane1Click();
    void MoveFiles1Click();

private:
    void ConnectHandlers();
    void BuildPopupMenus();
    void SetUpStatusBar();
    void SetUpPane();
    void SetUpPrinter();
    // Puts a pane viewer at the margin with Size.
    void PlaceViewer(QWidget *Viewer, const QSize &Size);
    void DisableMissingCommands();
    void ReadWindowSettings();
    void OpenFolder(const QString &Folder);
    void WriteWindowSettings();
    void LoadImage(TLoadedEvent &Loaded);
    void StepSelection(int Direction);
    void AddBookmarkItem(const QString &Folder);
    void ShowSelectedAfresh();
    QString SelectedFilePath() const;
    void SetBusyLamp(bool Lit);
    void PlaceBusyLamp();
    // The GIF branch of the pane (Form1GIF.cpp).
    void SetUpGIFPlayer();
    void ShowGIF(TLoadedEvent &Loaded);
    void HideGIFPlayer();
    // Copy of a shown GIF: its first frame; false when no GIF is shown.
    bool CopyShownGIF();
    void SetPaneColor(const QColor &Color);
    bool eventFilterRightMain(QEvent *Event);
    void ClearPane();
    // The Rename dialog on OldName in Folder: the new name, "" when nothing was renamed.
    QString RenameFile(const QString &Folder, const QString &OldName);
    void RefillFileList();
    void SetRowFileName(QTreeWidgetItem *Row, const QString &Name);
    // The pane's video clip player (Form1Avi.cpp).
    void SetUpAviPlayer();
    void ShowAviClip(const TLoadedEvent &Loaded);
    void StopAviPlayer();
    void ShowUnplayableClip(const QString &FileName);
    bool FitAviPlayerToPane();

    std::unique_ptr<Ui::Form1> ui;
    TmvStatusBar *FSB1 = nullptr;
    TPGImage *FPGImage1 = nullptr;
    TMetafileImage *FImage1 = nullptr; // Windows metafiles
    TGIFPlayer *FGIFPlayer1 = nullptr;
    TLedLamp *FLedLamp1 = nullptr;
    QSpinBox *FSeconds = nullptr;
    TAVIPlay *FAVIPlay1 = nullptr; // video clips
    QTimer *FTimer1 = nullptr;
    QMenu *FPopupMenu1 = nullptr;
    QMenu *FPopupMenu2 = nullptr;
    QString FCurrentFile;
    QString FFileMasks;
    int FSortColumn = 0;
    bool FSortAscending = true;
    bool FShown = false;
    bool FClosed = false;
    bool FDeleting = false;
    TLoaderSet FLoaders{this}; // waits for its loaders, which post here, before the window goes
    std::unique_ptr<TPreviewPrinter> FPP1;
    TDdeServerConv *FMorvaneDdeServer = nullptr; // the topic "MorvaneDdeServer"
};
