#pragma once
// The shell folder tree: the namespace from a chosen root, with the shell's names and icons,
// children read on first expansion, the selected folder followed on disk, renaming in place and
// the shell's context menu. Selection (alias Directory) is the program's current folder.

#include "FileChange.h"
#include "ShellControlBase.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>

class QMenu;

enum class TRootFolder {
    rfDesktop,
    rfRecycleBin,
    rfControlPanel,
    rfDesktopDir,
    rfDrives,
    rfFavoriteURLs,
    rfFonts,
    rfNetHood,
    rfNetHoodDir,
    rfDocumentDir,
    rfPrinters,
    rfPrograms,
    rfRecentDir,
    rfSendTo,
    rfStartMenu,
    rfStartup,
    rfTemplates,
    rfFileSystem,
    rfCustom,
};

enum class TPopupMenuMethod { pmmNone, pmmContext, pmmUser, pmmContextUser };

// What a node knows of its item; owned by the node.
struct TFolderItemData
{
    bool Enumerated = false;
    std::shared_ptr<::ShellFolder> ShellFolder;
    std::uint32_t Attributes = 0;
    ItemIDListPtr RelativeIDList;
    ItemIDListPtr AbsoluteIDList;
};

class TmvSystemTreeView;

class TFolderNode : public QTreeWidgetItem
{
public:
    explicit TFolderNode(std::unique_ptr<TFolderItemData> Data);
    TFolderItemData *Data() const { return ItemData.get(); }
    bool operator<(const QTreeWidgetItem &Other) const override;

    // The icon indexes in the system image list, as the node shows them.
    static constexpr int ImageIndexRole = Qt::UserRole + 1;
    static constexpr int SelectedIndexRole = Qt::UserRole + 2;
    static constexpr int OverlayIndexRole = Qt::UserRole + 3;

private:
    std::unique_ptr<TFolderItemData> ItemData;
};

int CompareNodes(QTreeWidgetItem *Node1, QTreeWidgetItem *Node2);
// The rest of Path below the root node's text, or the whole Path when it does not start there.
QString StripRootPath(const QString &RootText, const QString &Path);
// Whether Path is an existing folder; a trailing separator is ignored, and "/" is a folder.
bool FolderExists(const QString &Path);

class TmvSystemTreeView : public TmvCustomSystemTreeView
{
    Q_OBJECT

public:
    explicit TmvSystemTreeView(QWidget *Parent = nullptr);
    ~TmvSystemTreeView() override;

    TRootFolder RootFolder() const { return RootFolderValue; }
    void SetRootFolder(TRootFolder Value);
    QString CustomDir() const { return CustomDirValue; }
    void SetCustomDir(const QString &Value);
    QString CustomDirCaption() const { return CustomDirCaptionValue; }
    void SetCustomDirCaption(const QString &Value);
    bool ShowFiles() const { return ShowFilesValue; }
    void SetShowFiles(bool Value);
    QString FileMask() const { return FileMaskValue; }
    void SetFileMask(const QString &Value);
    bool ShowHiddenDirs() const { return ShowHiddenDirsValue; }
    void SetShowHiddenDirs(bool Value) { ShowHiddenDirsValue = Value; }
    bool ExpandRoot() const { return ExpandRootValue; }
    void SetExpandRoot(bool Value) { ExpandRootValue = Value; }
    bool Checkboxes() const { return CheckboxesValue; }
    void SetCheckboxes(bool Value);
    bool Autoscroll() const { return AutoscrollValue; }
    void SetAutoscroll(bool Value) { AutoscrollValue = Value; }
    TPopupMenuMethod PopupMenuMethod() const { return PopupMethod; }
    void SetPopupMenuMethod(TPopupMenuMethod Value) { PopupMethod = Value; }
    QMenu *PopupMenu() const { return UserMenu; }
    void SetPopupMenu(QMenu *Menu) { UserMenu = Menu; }
    bool ReadOnly() const { return ReadOnlyValue; }
    void SetReadOnly(bool Value);

    QString Selection() { return GetSelection(); }
    void SetSelection(const QString &Path);
    QString Directory() { return GetSelection(); }
    void SetDirectory(const QString &Path) { SetSelection(Path); }
    QString Version() const { return QStringLiteral("TmvSystemTreeView v1.0"); }

    QString GetNodePath(QTreeWidgetItem *Node) const;
    TFolderItemData *GetFolderData(QTreeWidgetItem *Node);
    QTreeWidgetItem *FindNodeFromIDList(const ItemIDList *IDList);
    bool ExpandNode(QTreeWidgetItem *Node);
    void RefreshNode(QTreeWidgetItem *Node);
    bool RenameNode(QTreeWidgetItem *Node, const QString &NewName);
    void DeleteNode(QTreeWidgetItem *Node);
    bool SortAll(const std::function<int(QTreeWidgetItem *, QTreeWidgetItem *)> &Compare = {});
    bool ShowItemContextMenu(QTreeWidgetItem *Node, QPoint ScreenPoint);
    // The folder the watcher follows, or empty.
    QString WatchedPath() const { return WatchedDirectory; }

    const ItemIDList *GetSelectedIDList() override;
    std::shared_ptr<ShellFolder> GetDesktopFolder() override;
    void LinkedFolderChosen(ShellFolder *Folder, const ItemIDList *IDList, bool Rescan) override;

signals:
    // OnPopulated: a node's children were read. It may delete the node, clear the tree or let its
    // window close (a box): an expansion or a selection by path stops where its node has gone, and
    // the tree goes once the expansion is over. It may not delete the tree or its window itself.
    void Populated(QTreeWidgetItem *Node);

protected:
    void Reset() override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void ReadDelayElapsed() override;
    void contextMenuEvent(QContextMenuEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void dragMoveEvent(QDragMoveEvent *Event) override;

private:
    friend class TRenameDelegate;

    // Scrolls Node into view with its name shown from its start.
    void ShowNodeName(QTreeWidgetItem *Node);

    QString GetSelection();
    TFolderNode *CreateFolderNode(const std::shared_ptr<ShellFolder> &Folder, ItemIDListPtr &AbsIDList,
                                  QTreeWidgetItem *Parent, ItemIDListPtr &RelIDList);
    TFolderNode *AddFolderNode(const std::shared_ptr<ShellFolder> &Folder, ItemIDListPtr &AbsIDList,
                               QTreeWidgetItem *Parent, ItemIDListPtr &RelIDList);
    bool Expanding(QTreeWidgetItem *Node);
    void Expanded(QTreeWidgetItem *Node);
    void ItemExpandedByUser(QTreeWidgetItem *Node);
    bool EnumerateFolder(const std::shared_ptr<ShellFolder> &Folder, QTreeWidgetItem *Parent);
    void SortChildren(QTreeWidgetItem *Node);
    ItemIDListPtr ParseFolderPath(ShellFolder *Folder, const QString &Path);
    void WatchFolder(QTreeWidgetItem *Node);
    void StopWatching();
    void FolderChanged();
    void DoAutoScroll(QPoint Position);
    void ReaddressChildren(QTreeWidgetItem *Node);
    QTreeWidgetItem *WatchedNode() const;
    QIcon NodeIcon(int Normal, int Open, int Overlay);

    std::shared_ptr<ShellFolder> DesktopFolder;
    QString PendingSelection;
    bool WindowDestroying = false;
    QPointer<TFileChangeThread> Watcher;
    int WatchGeneration = 0;
    QPersistentModelIndex WatchedIndex;
    QString WatchedDirectory;
    QStringList MaskList;

    TRootFolder RootFolderValue = TRootFolder::rfDesktop;
    QString CustomDirValue;
    QString CustomDirCaptionValue;
    bool ShowFilesValue = false;
    QString FileMaskValue;
    bool ShowHiddenDirsValue = true;
    bool ExpandRootValue = true;
    bool CheckboxesValue = false;
    bool AutoscrollValue = false;
    TPopupMenuMethod PopupMethod = TPopupMenuMethod::pmmContext;
    QMenu *UserMenu = nullptr;
    bool ReadOnlyValue = false;
    int UpdateLocks = 0;
    bool InternalExpand = false;
    QHash<quint64, QIcon> IconCache;

    friend class TUpdateLock;
};
