#pragma once
// TFileListViewDlg: a file list control. It lists one folder, or one of four pseudo folders (the
// desktop, the volumes, the network, the trash), with the shell's icons, five report columns,
// sorting by any column, thumbnails of pictures, drops of files, rename in place, new folder,
// delete to the trash, copy and Send To, its captions in one of five languages. One model is shown
// by a QListView (icons, small icons, list, images) or a QTreeView (report). The program's
// windows do not create one: it is a component for hosts that want it.

#include "filelist/AllMap.h"
#include "filelist/FileListItems.h"
#include "filelist/FileVStrings.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

class QListView;
class QStackedLayout;
class QTreeView;
class QAbstractItemView;
class TDirectoryComboDlg;
class TFileListPopupMenu;
class TFileNameEditDlg;
struct TFileOperationDialogs;

// Which entries a fill takes beside the plain ones; the values are the attribute bits.
enum TFileListViewTypeBit : int { flvReadOnly = 1, flvHidden = 2, flvSystem = 4 };
enum class TViewIconStyle { visIcon, visSmallIcon, visList, visReport, visBrowseImage };
enum class TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

// What the list tells of a volume: whether it answers, its size and its file system's type.
struct TVolumeFacts
{
    bool Valid = false;
    std::int64_t BytesTotal = 0;
    QString FileSystemType;
    bool Removable = false;
};

class TFileListViewDlg : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Mask READ Mask WRITE SetMask)
    Q_PROPERTY(int ThumbnailSize READ ThumbnailSize WRITE SetThumbnailSize)
    Q_PROPERTY(bool MaskBrowseImage READ MaskBrowseImage WRITE SetMaskBrowseImage)
    Q_PROPERTY(bool ReadEnabled READ ReadEnabled WRITE SetReadEnabled)
    Q_PROPERTY(bool ResolveLink READ ResolveLink WRITE SetResolveLink)
    Q_PROPERTY(bool ExecuteOpen READ ExecuteOpen WRITE SetExecuteOpen)
    Q_PROPERTY(bool NetWorkEnabled READ NetWorkEnabled WRITE SetNetWorkEnabled)
    Q_PROPERTY(bool PopupImageBrowserEnabled READ PopupImageBrowserEnabled WRITE SetPopupImageBrowserEnabled)

public:
    explicit TFileListViewDlg(QWidget *Parent = nullptr);
    ~TFileListViewDlg() override;

    // Properties.
    TDirectoryComboDlg *DirCombo() const;
    void SetDirCombo(TDirectoryComboDlg *Combo);
    TFileNameEditDlg *FileEdit() const;
    void SetFileEdit(TFileNameEditDlg *Edit);
    int FileViewType() const { return FFileViewType; }
    void SetFileViewType(int Type);
    TFileViewLanguage Language() const { return FLanguage; }
    void SetLanguage(TFileViewLanguage Language);
    QString Mask() const { return FMask; }
    void SetMask(const QString &Mask);
    TSortedBy SortedBy() const { return FSortedBy; }
    void SetSortedBy(TSortedBy SortedBy);
    TViewIconStyle ViewIconStyle() const { return FViewIconStyle; }
    void SetViewIconStyle(TViewIconStyle Style);
    TViewStyle ViewStyle() const { return FViewStyle; }
    bool NetWorkEnabled() const { return FNetWorkEnabled; }
    void SetNetWorkEnabled(bool Enabled) { FNetWorkEnabled = Enabled; }
    bool ReadEnabled() const { return FReadEnabled; }
    void SetReadEnabled(bool Enabled);
    bool ResolveLink() const { return FResolveLink; }
    void SetResolveLink(bool Resolve) { FResolveLink = Resolve; }
    bool ExecuteOpen() const { return FExecuteOpen; }
    void SetExecuteOpen(bool Open) { FExecuteOpen = Open; }
    int ThumbnailSize() const { return FThumbnailSize; }
    void SetThumbnailSize(int Size);
    bool MaskBrowseImage() const { return FMaskBrowseImage; }
    void SetMaskBrowseImage(bool Masked);
    bool PopupImageBrowserEnabled() const { return FPopupImageBrowserEnabled; }
    void SetPopupImageBrowserEnabled(bool Enabled) { FPopupImageBrowserEnabled = Enabled; }

    // The folder shown, or "DESKTOP", "DRIVES", "NETWORK", "RECYCLED" in any case.
    QString Directory() const { return FDirectory; }
    int LanguageBase() const { return FLanguageBase; }
    QString String(int Offset) const { return FileViewString(FLanguageBase + Offset); }

    void SetDirectory(const QString &Path);
    void Refresh();
    virtual QString SelectedPath() const;
    QString SelectedFileName() const;
    bool GoUp();
    void EditSelected();
    void DeleteSelected();
    void NewFolder();
    bool CopySelectedTo(const QString &Folder);
    void SendSelectedTo(const QString &Target);
    void OpenSelected();
    // The mount point of the volume that holds the folder shown; empty in a pseudo folder.
    QString CurrentDrive() const;
    // Shows the root of the volume mounted at MountPoint, when it answers.
    void SetDrive(const QString &MountPoint);
    bool InPseudoFolder() const;
    // Copies Files into the folder item at Position, or into the folder shown, as a drop does.
    void DropFiles(const QStringList &Files, const QPoint &Position);

    // The rows and the views, for hosts and tests.
    TFileListModel *Model() const { return FModel; }
    QAbstractItemView *CurrentView() const;
    QListView *ListView() const { return FListView; }
    QTreeView *ReportView() const { return FReportView; }
    TFileListPopupMenu *PopupMenu() const { return FPopupMenu; }
    int SelectedRow() const;
    void SelectRow(int Row);
    // The row whose file name (the last column) is Name; -1 when none.
    int FindRow(const QString &Name) const;
    // Double click or Enter on the selected row.
    void ActivateSelected();

    // A volume's size and type; the default asks QStorageInfo. Tests give made-up volumes.
    std::function<TVolumeFacts(const QString &MountPoint)> VolumeFacts;
    // Starts a program on the selection (Send To a program); the default starts it detached.
    std::function<bool(const QString &Program, const QStringList &Arguments)> StartProgram;

    // The thumbnail cell of a picture: fitted, centred in white, or the file's icon stretched over
    // the cell when it does not load. Public for the benchmark and tests.
    QImage MakeThumbnail(const QString &Path);

signals:
    // A handler of any of these may delete the file it is told of, refill or empty the list, or let
    // the list go (delete it, or close its window while a box of its own runs): the list checks that
    // it is still there after each one and stops when it is not.
    void ViewChange(TViewStyle Style);
    void DirectoryChange(const QString &OldDir, const QString &Directory, bool CanPrev);
    void FileSelect(const QString &FileName);
    void FileDrop(const QStringList &Files, int X, int Y);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    void ColumnClick(int Column);
    void SelectionChanged();
    void ShowContextMenu(const QPoint &Position);
    bool KeyDown(int Key);
    void Edited(int Row, const QString &Caption);
    void UpdateLanguage();
    void ApplyViewStyle();
    void AcceptDrops();
    void Resort();
    void SyncCombo();
    TFileOperationDialogs Dialogs() const;

    void FillFolder();
    void FillDesktop();
    void FillDrives();
    void FillNetwork();
    void FillRecycled();
    bool AddFiles(const QString &Folder, const QString &Mask, int Attributes,
                  std::vector<TFileListItem> &Items);
    bool MakeItem(const QString &Folder, const QString &Name, int Attributes, TFileListItem &Item);
    void ShellOpen(const QString &Target, const QStringList &Parameters);

    TFileListModel *FModel;
    QStackedLayout *FStack;
    QListView *FListView;
    QTreeView *FReportView;
    TFileListPopupMenu *FPopupMenu;
    QPointer<TDirectoryComboDlg> FDirCombo;
    QPointer<TFileNameEditDlg> FFileEdit;
    TAnymap FMap;

    QString FDirectory;
    int FFileViewType = flvReadOnly | flvHidden | flvSystem;
    TFileViewLanguage FLanguage = TFileViewLanguage::lnUserDefault;
    int FLanguageBase = 900;
    QString FMask = QStringLiteral("*.*");
    TSortedBy FSortedBy = TSortedBy::sbName;
    TViewIconStyle FViewIconStyle = TViewIconStyle::visList;
    TViewStyle FViewStyle = TViewStyle::vsList;
    bool FNetWorkEnabled = false;
    bool FReadEnabled = true;
    bool FResolveLink = false;
    bool FExecuteOpen = false;
    int FThumbnailSize = 32;
    bool FMaskBrowseImage = false;
    bool FPopupImageBrowserEnabled = true;
    int FSortColumn = -1;
    bool FSortDescending = false;
    bool FShown = false;
};
