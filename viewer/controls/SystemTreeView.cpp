/*
 * Builds a tree of shell folders that is read level by level as nodes are opened and kept current
 * by a watcher on one directory. Reset makes the root node; opening a node goes through Expanding,
 * which calls EnumerateFolder once and marks the node's data as Enumerated, and RefreshNode clears
 * that mark to have the folder read again. Nodes hold two item ID lists, one relative to the shell
 * folder that listed them and one absolute, and comparing, naming, renaming and path lookups work
 * on these lists rather than on the node's text. Populated and selection handlers may delete nodes
 * in the middle of an operation, so the methods hold a QPersistentModelIndex across such calls and
 * check it before touching the node again. TUpdateLock is taken around changes to the tree, and
 * WatchGeneration tells a live watcher's signal from one queued by a stopped watcher.
 */
#include "SystemTreeView.h"

#include "HoldDeletion.h"
#include "ItemProp.h"
#include "MaskSearch.h"
#include "imagelib/gui/BusyCursor.h"
#include "platform/files/FileNames.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <climits>

namespace {

// The attributes every node asks for.
constexpr std::uint32_t NodeAttributeMask = 0xF20B0177;

// Two roots share one shell location: rfDrives and rfFileSystem both start at DRIVES, and the
// difference between them is made in CreateFolderNode, which drops items outside the file system
// for rfFileSystem.
int CsidlOf(TRootFolder Root)
{
    switch (Root) {
    case TRootFolder::rfDesktop:
        return CSIDL::DESKTOP;
    case TRootFolder::rfRecycleBin:
        return CSIDL::BITBUCKET;
    case TRootFolder::rfControlPanel:
        return CSIDL::CONTROLS;
    case TRootFolder::rfDesktopDir:
        return CSIDL::DESKTOPDIRECTORY;
    case TRootFolder::rfDrives:
    case TRootFolder::rfFileSystem:
        return CSIDL::DRIVES;
    case TRootFolder::rfFavoriteURLs:
        return CSIDL::FAVORITES;
    case TRootFolder::rfFonts:
        return CSIDL::FONTS;
    case TRootFolder::rfNetHood:
        return CSIDL::NETWORK;
    case TRootFolder::rfNetHoodDir:
        return CSIDL::NETHOOD;
    case TRootFolder::rfDocumentDir:
        return CSIDL::PERSONAL;
    case TRootFolder::rfPrinters:
        return CSIDL::PRINTERS;
    case TRootFolder::rfPrograms:
        return CSIDL::PROGRAMS;
    case TRootFolder::rfRecentDir:
        return CSIDL::RECENT;
    case TRootFolder::rfSendTo:
        return CSIDL::SENDTO;
    case TRootFolder::rfStartMenu:
        return CSIDL::STARTMENU;
    case TRootFolder::rfStartup:
        return CSIDL::STARTUP;
    case TRootFolder::rfTemplates:
        return CSIDL::TEMPLATES;
    // A custom root has no number of its own. Reset parses its path instead of calling this, so
    // the desktop returned below is only a fallback that keeps the function total.
    case TRootFolder::rfCustom:
        break;
    }
    return CSIDL::DESKTOP;
}

TFolderNode *AsFolderNode(QTreeWidgetItem *Node)
{
    return dynamic_cast<TFolderNode *>(Node);
}

// Value 1 marks a link and other values mark a share, matching the overlay chosen in
// CreateFolderNode. The theme's emblem is preferred; the drawing below stands in for a theme that
// has none.
QPixmap OverlayPixmap(int Overlay)
{
    QIcon Emblem = QIcon::fromTheme(Overlay == 1 ? "emblem-symbolic-link" : "emblem-shared");
    if (!Emblem.isNull())
        return Emblem.pixmap(8, 8);
    QPixmap Drawn(8, 8);
    Drawn.fill(Qt::transparent);
    QPainter Painter(&Drawn);
    Painter.setPen(QPen(Qt::black, 1));
    Painter.setBrush(Qt::white);
    // With a pen one pixel wide, a 7 by 7 rectangle covers pixels 0 to 7 in each direction, which
    // fills the 8 by 8 pixmap exactly.
    Painter.drawRect(0, 0, 7, 7);
    if (Overlay == 1) {
        Painter.drawLine(2, 5, 5, 2);
        Painter.drawLine(3, 2, 5, 2);
        Painter.drawLine(5, 2, 5, 4);
    } else {
        Painter.fillRect(2, 2, 4, 4, Qt::blue);
    }
    return Drawn;
}

} // namespace

// Node inserts run with painting off; the last lock to go paints once.
class TUpdateLock
{
public:
    explicit TUpdateLock(TmvSystemTreeView *Tree) : Tree(Tree)
    {
        // Only the step from 0 to 1 switches painting off, so locks can nest. FolderChanged holds
        // one while RefreshNode takes a second and EnumerateFolder a third; the count falls from 3
        // back to 1 and the view stays unpainted until FolderChanged itself is done.
        if (Tree->UpdateLocks++ == 0)
            Tree->setUpdatesEnabled(false);
    }
    ~TUpdateLock()
    {
        if (--Tree->UpdateLocks == 0)
            Tree->setUpdatesEnabled(true);
    }
    TUpdateLock(const TUpdateLock &) = delete;
    TUpdateLock &operator=(const TUpdateLock &) = delete;

private:
    TmvSystemTreeView *Tree;
};

// Renaming in place asks the shell first; a refused name leaves the node as it was.
class TRenameDelegate : public QStyledItemDelegate
{
public:
    explicit TRenameDelegate(TmvSystemTreeView *Tree) : QStyledItemDelegate(Tree), Tree(Tree) {}

    // The model is deliberately not written here. RenameNode sets the text itself once the shell
    // has returned the renamed item, so the result needs no handling: after a refusal the old text
    // is simply still there.
    void setModelData(QWidget *Editor, QAbstractItemModel *, const QModelIndex &Index) const override
    {
        const auto *Line = qobject_cast<QLineEdit *>(Editor);
        if (!Line)
            return;
        Tree->RenameNode(Tree->itemFromIndex(Index), Line->text());
    }

private:
    TmvSystemTreeView *Tree;
};

TFolderNode::TFolderNode(std::unique_ptr<TFolderItemData> Data) : ItemData(std::move(Data)) {}

bool TFolderNode::operator<(const QTreeWidgetItem &Other) const
{
    // Qt's sortChildren orders items through this operator, so SortChildren and the batch sort in
    // EnumerateFolder follow the same order. The casts only satisfy the signature of CompareNodes,
    // which changes neither node.
    return CompareNodes(const_cast<TFolderNode *>(this), const_cast<QTreeWidgetItem *>(&Other)) < 0;
}

// Null sorts before a node, and nodes without folder data count as equal. The relative lists are
// compared by the first node's shell folder, so the result has meaning for siblings, whose lists
// start from the same folder.
int CompareNodes(QTreeWidgetItem *Node1, QTreeWidgetItem *Node2)
{
    if (Node1 == Node2)
        return 0;
    if (!Node1)
        return -1;
    if (!Node2)
        return 1;
    const TFolderNode *First = AsFolderNode(Node1);
    const TFolderNode *Second = AsFolderNode(Node2);
    if (!First || !First->Data() || !Second || !Second->Data())
        return 0;
    const TFolderItemData &Data1 = *First->Data();
    return Data1.ShellFolder->CompareIDs(Data1.RelativeIDList.get(), Second->Data()->RelativeIDList.get());
}

// The slash is added before comparing so that only whole path components match: with root
// "/home/ann", "/home/ann/docs" becomes "docs" while "/home/anna" is left alone. A root of "/"
// already ends in a slash and is not doubled. The root's own path has nothing after it and comes
// back unchanged, as does a path outside the root.
QString StripRootPath(const QString &RootText, const QString &Path)
{
    QString Root = RootText;
    if (!Root.endsWith('/'))
        Root += '/';
    if (Path.startsWith(Root, Qt::CaseInsensitive))
        return Path.mid(Root.size());
    return Path;
}

bool FolderExists(const QString &Path)
{
    if (Path.isEmpty())
        return false;
    QString Folder = Path;
    // One trailing slash is dropped, so "/home/" is tested as "/home". The length check keeps "/"
    // itself from becoming an empty path.
    if (Folder.size() > 1 && Folder.endsWith('/'))
        Folder.chop(1);
    return IsDirectoryPath(Folder);
}

TmvSystemTreeView::TmvSystemTreeView(QWidget *Parent) : TmvCustomSystemTreeView(Parent)
{
    DesktopFolder = SHGetDesktopFolder();
    setHeaderHidden(true);
    setColumnCount(1);
    // Deep folders' names are shown whole and the view scrolls sideways to them, rather than cut
    // down to "..." in a column as wide as the view.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setRootIsDecorated(true);
    // Qt's own sorting stays off because the order is made here: EnumerateFolder inserts sorted
    // batches, and SortChildren repairs a level when something was added out of order.
    setSortingEnabled(false);
    // Rows share one height, which keeps layout linear for folders with thousands of children.
    setUniformRowHeights(true);
    setItemDelegate(new TRenameDelegate(this));
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // MaskList has to mirror FileMaskValue from the start, as CreateFolderNode matches names
    // against the parsed list and not against the string.
    ParseMaskList(FileMaskValue, MaskList);
    connect(this, &QTreeWidget::itemExpanded, this, &TmvSystemTreeView::ItemExpandedByUser);
}

TmvSystemTreeView::~TmvSystemTreeView()
{
    // Set before anything is torn down, because the watcher's queued handler tests this flag
    // before it calls FolderChanged.
    Destroying = true;
    StopWatching();
    // Nodes go before the desktop folder they refer to.
    clear();
}

void TmvSystemTreeView::SetRootFolder(TRootFolder Value)
{
    if (RootFolderValue == Value)
        return;
    RootFolderValue = Value;
    Reset();
}

void TmvSystemTreeView::SetCustomDir(const QString &Value)
{
    if (CustomDirValue == Value)
        return;
    CustomDirValue = Value;
    Reset();
}

void TmvSystemTreeView::SetCustomDirCaption(const QString &Value)
{
    if (CustomDirCaptionValue == Value)
        return;
    CustomDirCaptionValue = Value;
    if (QTreeWidgetItem *Root = topLevelItem(0))
        Root->setText(0, Value);
}

void TmvSystemTreeView::SetShowFiles(bool Value)
{
    if (ShowFilesValue == Value)
        return;
    ShowFilesValue = Value;
    Reset();
}

void TmvSystemTreeView::SetFileMask(const QString &Value)
{
    if (FileMaskValue == Value)
        return;
    FileMaskValue = Value;
    // The list must be parsed before Reset, which creates nodes and filters them by it.
    ParseMaskList(Value, MaskList);
    Reset();
}

void TmvSystemTreeView::SetCheckboxes(bool Value)
{
    if (CheckboxesValue == Value)
        return;
    CheckboxesValue = Value;
    // A node receives its check box flag and state in CreateFolderNode, so existing nodes cannot
    // simply be switched over; the window is made anew.
    RecreateWnd();
}

void TmvSystemTreeView::SetReadOnly(bool Value)
{
    // This governs editing started by the user in the view. RenameNode does not consult the flag,
    // so a direct call still renames.
    ReadOnlyValue = Value;
    setEditTriggers(Value ? QAbstractItemView::NoEditTriggers
                          : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

void TmvSystemTreeView::CreateWnd()
{
    WindowDestroying = false;
    TmvCustomSystemTreeView::CreateWnd();
}

void TmvSystemTreeView::DestroyWnd()
{
    WindowDestroying = true;
    // The selection is kept as a path, since the nodes are about to be deleted. A path already
    // waiting is not overwritten: it was asked for and has not been applied yet. Reading the
    // selection has to come before clear, which leaves no current item to ask.
    if (PendingSelection.isEmpty())
        PendingSelection = GetSelection();
    StopWatching();
    {
        const TUpdateLock Lock(this);
        clear();
    }
    TmvCustomSystemTreeView::DestroyWnd();
}

// Rebuilds the tree from its root and then restores a selection. A pending path takes precedence;
// otherwise the absolute list copied from the old current node is looked up in the new tree.
// Without a window nothing is built, and the setters that call this have already stored their new
// values.
void TmvSystemTreeView::Reset()
{
    if (!HandleAllocated())
        return;
    ItemIDListPtr Saved;
    // A copy is needed because the node's own list is deleted with the node by the clear below.
    if (const TFolderNode *Current = AsFolderNode(currentItem()); Current && Current->Data())
        Saved.reset(CopyItemIDList(Current->Data()->AbsoluteIDList.get()));
    const bool SavedReadNow = ReadNow;
    ReadNow = true;
    {
        const TUpdateLock Lock(this);
        StopWatching();
        setCurrentItem(nullptr);
        clear();
        // Deselecting was a selection change that used up ReadNow; what the rebuild selects
        // is still told at once.
        ReadNow = true;
        ItemIDListPtr Base;
        if (RootFolderValue == TRootFolder::rfCustom)
            Base = ParseFolderPath(DesktopFolder.get(), CustomDirValue);
        else
            Base.reset(SHGetSpecialFolderLocation(GetOwnerWindow(), CsidlOf(RootFolderValue)));
        if (Base) {
            // The root is addressed from the desktop folder, so its relative and absolute lists
            // are equal. They are still two separate copies, since the node takes ownership of
            // both.
            ItemIDListPtr Absolute(CopyItemIDList(Base.get()));
            TFolderNode *Root = AddFolderNode(DesktopFolder, Absolute, nullptr, Base);
            if (ExpandRootValue && Root)
                ExpandNode(Root);
        }
        if (!PendingSelection.isEmpty()) {
            // The member is emptied before the call, so the path is applied once, and SetSelection
            // works from a local copy that this cannot touch.
            const QString Path = PendingSelection;
            PendingSelection.clear();
            SetSelection(Path);
        } else if (Saved) {
            if (QTreeWidgetItem *Node = FindNodeFromIDList(Saved.get()))
                setCurrentItem(Node);
        }
    }
    ReadNow = SavedReadNow;
    NotifyLinkedControls(false);
}

// Creates a node without inserting it, or returns null when the item is filtered out. Both lists
// are passed by reference and are moved from only after the filters have passed: on null the
// caller still owns them, and after success both of the caller's pointers are empty and must not
// be used.
TFolderNode *TmvSystemTreeView::CreateFolderNode(const std::shared_ptr<ShellFolder> &Folder,
                                                 ItemIDListPtr &AbsIDList, QTreeWidgetItem *Parent,
                                                 ItemIDListPtr &RelIDList)
{
    QString Name;
    GetItemDisplayName(Folder.get(), RelIDList.get(), 0, Name);
    if (!Parent && RootFolderValue == TRootFolder::rfCustom && !CustomDirCaptionValue.isEmpty())
        Name = CustomDirCaptionValue;
    const std::uint32_t Attributes = Folder->GetAttributesOf(RelIDList.get(), NodeAttributeMask);
    // Either attribute is enough: an item may be in the file system itself or merely contain
    // something that is. The test applies to the root too, which is why Reset checks for a null
    // root.
    if (RootFolderValue == TRootFolder::rfFileSystem &&
        !(Attributes & (SFGAO::FILESYSTEM | SFGAO::FILESYSANCESTOR)))
        return nullptr;
    // The mask concerns items that are not folders. Folders pass whatever their name, as otherwise
    // a mask such as "*.jpg" would hide the way to the matching files.
    if (!FileMaskValue.isEmpty() && !(Attributes & SFGAO::FOLDER) && !MatchMaskList(Name, MaskList))
        return nullptr;

    auto Data = std::make_unique<TFolderItemData>();
    Data->ShellFolder = Folder;
    Data->Attributes = Attributes;
    Data->RelativeIDList = std::move(RelIDList);
    Data->AbsoluteIDList = std::move(AbsIDList);
    TFolderItemData *Stored = Data.get();
    auto *Node = new TFolderNode(std::move(Data));
    Node->setText(0, Name);

    int Normal = 0;
    int Open = 0;
    GetItemIconIndexes(Stored->AbsoluteIDList.get(), Normal, Open);
    // An open index of 0 is taken as no separate open icon. With Normal 3 and Open 4 a folder
    // shows 3, and 4 when selected, while a file shows 4 in both states; with Open 0 both kinds
    // show 3 throughout.
    if (Open == 0 && Normal != 0)
        Open = Normal;
    const int Image = (Attributes & SFGAO::FOLDER) ? Normal : Open;
    int Overlay = -1;
    if (Attributes & SFGAO::SHARE)
        Overlay = 0;
    // Tested after the share so that it wins: an item that is both shared and a link gets the
    // link's emblem.
    if (Attributes & SFGAO::LINK)
        Overlay = 1;
    Node->setData(0, TFolderNode::ImageIndexRole, Image);
    Node->setData(0, TFolderNode::SelectedIndexRole, Open);
    Node->setData(0, TFolderNode::OverlayIndexRole, Overlay);
    Node->setIcon(0, NodeIcon(Image, Open, Overlay));

    Qt::ItemFlags Flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (Attributes & SFGAO::CANRENAME)
        Flags |= Qt::ItemIsEditable;
    if (CheckboxesValue)
        Flags |= Qt::ItemIsUserCheckable;
    Node->setFlags(Flags);
    if (CheckboxesValue)
        Node->setCheckState(0, Qt::Unchecked);

    // HASSUBFOLDER speaks of folders only, so when files are shown a folder holding nothing but
    // files would get no expansion mark. The folder is then asked for its first non-folder item;
    // one is enough, and the rest are not read. The mark is provisional, since Expanding takes it
    // away when the listing turns out empty.
    bool Button = Attributes & SFGAO::HASSUBFOLDER;
    if (ShowFilesValue && !Button) {
        if (std::shared_ptr<ShellFolder> Child = Folder->BindToObject(Stored->RelativeIDList.get())) {
            std::uint32_t Flags = SHCONTF::NONFOLDERS;
            if (ShowHiddenDirsValue)
                Flags |= SHCONTF::INCLUDEHIDDEN;
            if (std::unique_ptr<EnumIDList> Files = Child->EnumObjects(GetOwnerWindow(), Flags)) {
                ItemIDListPtr First(Files->Next());
                Button = First != nullptr;
            }
        }
    }
    Node->setChildIndicatorPolicy(Button ? QTreeWidgetItem::ShowIndicator
                                         : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return Node;
}

// Inserts a single node at the end of its parent's children, or at the top level when Parent is
// null, and hands its ownership to the tree. Nothing is sorted here, and FindNodeFromIDList relies
// on the new child being the last one.
TFolderNode *TmvSystemTreeView::AddFolderNode(const std::shared_ptr<ShellFolder> &Folder,
                                              ItemIDListPtr &AbsIDList, QTreeWidgetItem *Parent,
                                              ItemIDListPtr &RelIDList)
{
    TFolderNode *Node = CreateFolderNode(Folder, AbsIDList, Parent, RelIDList);
    if (!Node)
        return nullptr;
    if (Parent)
        Parent->addChild(Node);
    else
        addTopLevelItem(Node);
    return Node;
}

QIcon TmvSystemTreeView::NodeIcon(int Normal, int Open, int Overlay)
{
    // The key packs the three values into separate bit ranges. Normal 3, Open 4 and no overlay
    // (-1) give 3 in the upper half and 0x400 in the lower; the link overlay adds 2. Adding 1 to
    // the overlay turns "none" into 0 and keeps the number from being negative.
    const quint64 Key =
        (quint64(quint32(Normal)) << 32) ^ (quint64(quint32(Open)) << 8) ^ quint64(Overlay + 1);
    const auto Found = IconCache.constFind(Key);
    if (Found != IconCache.constEnd())
        return *Found;
    const QSize Size = iconSize().isValid() ? iconSize() : QSize(16, 16);
    auto Compose = [&](int Index) {
        QPixmap Base = SystemImageListIcon(Index).pixmap(Size);
        // An icon missing from the image list is replaced by a transparent pixmap, so the names
        // stay aligned and QPainter has a valid surface for the emblem.
        if (Base.isNull()) {
            Base = QPixmap(Size);
            Base.fill(Qt::transparent);
        }
        if (Overlay >= 0) {
            QPainter Painter(&Base);
            const QPixmap Emblem = OverlayPixmap(Overlay);
            Painter.drawPixmap(0, Base.height() - Emblem.height(), Emblem);
        }
        return Base;
    };
    QIcon Icon;
    Icon.addPixmap(Compose(Normal), QIcon::Normal);
    Icon.addPixmap(Compose(Open), QIcon::Selected);
    IconCache.insert(Key, Icon);
    return Icon;
}

// Reads the node's folder if that has not been done and tells whether the node may open. It emits
// Populated whenever opening is allowed, including for a node that was read earlier, so handlers
// can be called more than once for the same node. After it returns, a caller must check that the
// node still exists.
bool TmvSystemTreeView::Expanding(QTreeWidgetItem *Node)
{
    TFolderNode *FolderNode = AsFolderNode(Node);
    TFolderItemData *Data = FolderNode ? FolderNode->Data() : nullptr;
    bool Allowed = true;
    if (Data && !Data->Enumerated) {
        std::shared_ptr<ShellFolder> Folder;
        // A desktop root stands for DesktopFolder itself, which is used directly. Other nodes are
        // bound from the folder that listed them, using their relative list.
        if (Node->parent() || RootFolderValue != TRootFolder::rfDesktop) {
            Folder = Data->ShellFolder->BindToObject(Data->RelativeIDList.get());
            if (!Folder) {
                // The box runs the event loop, in which the watcher's refresh may delete this node;
                // it is shown once the expansion has finished with the node.
                QMetaObject::invokeMethod(
                    this,
                    [this, Text = tr("Could not open the folder %1.").arg(Node->text(0))] { ErrorBox(Text); },
                    Qt::QueuedConnection);
                // A folder that cannot be opened counts as read, so further clicks do not repeat
                // the attempt and its message. RefreshNode resets the mark and thereby allows a
                // new try.
                Data->Enumerated = true;
                Allowed = false;
            }
        } else {
            Folder = DesktopFolder;
        }
        if (Folder) {
            const bool Any = EnumerateFolder(Folder, Node);
            Data->Enumerated = true;
            // An empty folder refuses to open and loses its expansion mark below; the desktop root
            // may open even when nothing was listed.
            Allowed = Any || (!Node->parent() && RootFolderValue == TRootFolder::rfDesktop);
        }
    }
    if (Allowed) {
        // Qt's view may be in the middle of the click that expands the node.
        const THoldDeletion Hold(this);
        emit Populated(Node);
    } else
        Node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return Allowed;
}

void TmvSystemTreeView::Expanded(QTreeWidgetItem *Node)
{
    const TUpdateLock Lock(this);
    SortChildren(Node);
}

// Opens a node from code. The folder is read before the view expands it, so the children are in
// place when the row opens. Returns true at once for an open node, and false when opening is
// refused or a handler has deleted the node.
bool TmvSystemTreeView::ExpandNode(QTreeWidgetItem *Node)
{
    if (!Node)
        return false;
    if (Node->isExpanded())
        return true;
    // The Populated handler may delete the node.
    const QPersistentModelIndex Index(indexFromItem(Node));
    if (!Expanding(Node) || !Index.isValid())
        return false;
    // setExpanded emits itemExpanded, which is connected to ItemExpandedByUser; the flag makes
    // that slot return, so the node is not sorted twice.
    InternalExpand = true;
    Node->setExpanded(true);
    InternalExpand = false;
    Expanded(Node);
    return true;
}

// Runs after the view has already opened the node, unlike ExpandNode, which reads first. A refusal
// therefore has to be undone by closing the node again.
void TmvSystemTreeView::ItemExpandedByUser(QTreeWidgetItem *Node)
{
    if (InternalExpand)
        return;
    const TFolderNode *FolderNode = AsFolderNode(Node);
    if (FolderNode && FolderNode->Data() && !FolderNode->Data()->Enumerated) {
        // The Populated handler may delete the node.
        const QPersistentModelIndex Index(indexFromItem(Node));
        const bool Allowed = Expanding(Node);
        if (!Index.isValid())
            return;
        if (!Allowed) {
            InternalExpand = true;
            Node->setExpanded(false);
            InternalExpand = false;
            return;
        }
    }
    Expanded(Node);
}

// Adds the folder's items below Parent, or at the top level when it is null. The result tells
// whether the folder listed anything at all, which includes items skipped as already present or
// filtered out, so true does not promise that a node was added.
bool TmvSystemTreeView::EnumerateFolder(const std::shared_ptr<ShellFolder> &Folder, QTreeWidgetItem *Parent)
{
    const TUpdateLock Lock(this);
    const TBusyCursor Busy;
    std::uint32_t Flags = SHCONTF::FOLDERS;
    if (ShowHiddenDirsValue)
        Flags |= SHCONTF::INCLUDEHIDDEN;
    if (ShowFilesValue)
        Flags |= SHCONTF::NONFOLDERS;
    std::unique_ptr<EnumIDList> Items = Folder->EnumObjects(GetOwnerWindow(), Flags);
    if (!Items)
        return false;
    const TFolderNode *ParentNode = AsFolderNode(Parent);
    const ItemIDList *ParentList =
        ParentNode && ParentNode->Data() ? ParentNode->Data()->AbsoluteIDList.get() : nullptr;
    // A refresh keeps the branch that holds the selection; that child already stands for its item.
    QList<const ItemIDList *> Present;
    for (int Index = 0; Parent && Index < Parent->childCount(); ++Index) {
        if (const TFolderNode *Child = AsFolderNode(Parent->child(Index)); Child && Child->Data())
            Present << Child->Data()->RelativeIDList.get();
    }
    bool Any = false;
    QList<QTreeWidgetItem *> Batch;
    while (ItemIDList *Raw = Items->Next()) {
        Any = true;
        ItemIDListPtr Item(Raw);
        // Items are matched by the shell's comparison, not by name or pointer, because the listing
        // yields new lists even for an item whose node was kept.
        if (std::any_of(Present.begin(), Present.end(),
                        [&](const ItemIDList *Known) { return Folder->CompareIDs(Known, Item.get()) == 0; }))
            continue;
        // The absolute list is the parent's with this item appended. It must be made before
        // CreateFolderNode, which takes over both lists.
        ItemIDListPtr Absolute(ParentList ? ConcatItemIDLists(ParentList, Item.get())
                                          : CopyItemIDList(Item.get()));
        if (!Absolute)
            continue;
        if (TFolderNode *Node = CreateFolderNode(Folder, Absolute, Parent, Item))
            Batch << Node;
    }
    // Children go in sorted and in one insertion, which keeps ten thousand of them quick.
    std::stable_sort(Batch.begin(), Batch.end(),
                     [](QTreeWidgetItem *A, QTreeWidgetItem *B) { return CompareNodes(A, B) < 0; });
    if (Parent)
        Parent->addChildren(Batch);
    else
        addTopLevelItems(Batch);
    return Any;
}

void TmvSystemTreeView::SortChildren(QTreeWidgetItem *Node)
{
    if (!Node || Node->childCount() < 2)
        return;
    bool Sorted = true;
    // A pass over neighbours comes first, as the children usually arrive sorted from
    // EnumerateFolder. Equal neighbours count as sorted, and the scan stops at the first pair out
    // of order.
    for (int Index = 1; Index < Node->childCount() && Sorted; ++Index)
        Sorted = CompareNodes(Node->child(Index - 1), Node->child(Index)) <= 0;
    if (!Sorted)
        Node->sortChildren(0, Qt::AscendingOrder);
}

// An empty Compare stands for the shell's order. The top-level nodes are taken out, sorted and put
// back in one insertion.
bool TmvSystemTreeView::SortAll(const std::function<int(QTreeWidgetItem *, QTreeWidgetItem *)> &Compare)
{
    if (!HandleAllocated())
        return false;
    const TUpdateLock Lock(this);
    QList<QTreeWidgetItem *> Top;
    while (topLevelItemCount() > 0)
        Top << takeTopLevelItem(0);
    const auto Order = Compare ? Compare : CompareNodes;
    std::stable_sort(Top.begin(), Top.end(),
                     [&](QTreeWidgetItem *A, QTreeWidgetItem *B) { return Order(A, B) < 0; });
    addTopLevelItems(Top);
    QList<QTreeWidgetItem *> Pending = Top;
    // Pending serves as a stack in place of recursion, so deep trees do not deepen the call stack.
    // A node's children are pushed after they have been sorted.
    while (!Pending.isEmpty()) {
        QTreeWidgetItem *Node = Pending.takeLast();
        SortChildren(Node);
        for (int Index = 0; Index < Node->childCount(); ++Index)
            Pending << Node->child(Index);
    }
    return true;
}

// Returns null for an empty path, a missing folder or a name the folder cannot parse. PATH_MAX
// counts the terminating null, hence the comparison with >=: where it is 4096, a path of 4095
// characters still passes.
ItemIDListPtr TmvSystemTreeView::ParseFolderPath(ShellFolder *Folder, const QString &Path)
{
    // Paths here reach PATH_MAX, far beyond the 260 characters other shells parse; a deep folder
    // the user can open in the tree must be selectable by its path too.
    if (!Folder || Path.isEmpty() || Path.size() >= PATH_MAX)
        return nullptr;
    return ItemIDListPtr(Folder->ParseDisplayName(GetOwnerWindow(), Path, nullptr));
}

// Accepts null and nodes without folder data and gives an empty path for them, which FolderChanged
// relies on when the watched node has gone.
QString TmvSystemTreeView::GetNodePath(QTreeWidgetItem *Node) const
{
    const TFolderNode *FolderNode = AsFolderNode(Node);
    if (!FolderNode || !FolderNode->Data())
        return {};
    return SHGetPathFromIDList(FolderNode->Data()->AbsoluteIDList.get());
}

QString TmvSystemTreeView::GetSelection()
{
    if (!HandleAllocated())
        return {};
    return GetNodePath(currentItem());
}

// The result belongs to the node and lives no longer than it does. Missing data is reported to the
// user in a box, so this suits user commands rather than silent checks.
TFolderItemData *TmvSystemTreeView::GetFolderData(QTreeWidgetItem *Node)
{
    const TFolderNode *FolderNode = AsFolderNode(Node);
    if (!FolderNode || !FolderNode->Data()) {
        ErrorBox(tr("Could not get folder data."));
        return nullptr;
    }
    return FolderNode->Data();
}

// Selects the node for a path, opening folders on the way. Without a window the path is only
// remembered, for Reset to apply later. A path that cannot be parsed leaves the selection as it
// was.
void TmvSystemTreeView::SetSelection(const QString &Path)
{
    if (!HandleAllocated()) {
        PendingSelection = Path;
        return;
    }
    QTreeWidgetItem *Root = topLevelItem(0);
    if (!Root)
        return;
    if (!Root->isExpanded()) {
        // The Populated handler may delete the root or clear the tree.
        const QPersistentModelIndex Kept(indexFromItem(Root));
        ExpandNode(Root);
        if (!Kept.isValid())
            return;
    }
    if (Root->childCount() == 0)
        return;
    // The root's children were listed by the root's own shell folder, so any child's ShellFolder
    // can parse a path relative to the root. That is why the root has to be open and have at least
    // one child.
    const TFolderNode *First = AsFolderNode(Root->child(0));
    if (!First || !First->Data())
        return;
    const bool Whole = RootFolderValue == TRootFolder::rfDesktop ||
                       RootFolderValue == TRootFolder::rfDrives ||
                       RootFolderValue == TRootFolder::rfFileSystem;
    const QString ToParse = Whole ? Path : StripRootPath(Root->text(0), Path);
    ItemIDListPtr List = ParseFolderPath(First->Data()->ShellFolder.get(), ToParse);
    if (!List)
        return;
    const TBusyCursor Busy;
    QPersistentModelIndex Chosen;
    {
        const TUpdateLock Lock(this);
        QTreeWidgetItem *Node = FindNodeFromIDList(List.get());
        Chosen = indexFromItem(Node);
        setCurrentItem(Node);
    }
    // The Change handler may have deleted the node.
    if (Chosen.isValid())
        ShowNodeName(itemFromIndex(Chosen));
}

void TmvSystemTreeView::ShowNodeName(QTreeWidgetItem *Node)
{
    scrollToItem(Node);
    // Scrolling to a deep node shows the end of its row, which may be past its name: the view is
    // turned back so the name reads from its start, with its expansion mark.
    executeDelayedItemsLayout();
    // The scroll bar's range has to match the finished layout first, as setValue clamps to the
    // range in force at that moment.
    updateGeometries();
    QScrollBar *Sideways = horizontalScrollBar();
    // The row's left edge is measured from the visible area. Scrolled to 100 with the row starting
    // at -80 and an indentation of 20, the new value is 100 - 80 - 20 = 0, which leaves one
    // indentation free for the expansion mark.
    Sideways->setValue(Sideways->value() + visualItemRect(Node).left() - indentation());
}

// Walks down from the root one item ID at a time, reading folders as needed and adding a node for
// an item that is not there. Returns the deepest node reached, which may be an ancestor of the
// target when an item is filtered out or a folder will not open. Null means an empty tree, a null
// list or a node deleted by a handler.
QTreeWidgetItem *TmvSystemTreeView::FindNodeFromIDList(const ItemIDList *IDList)
{
    QTreeWidgetItem *Current = topLevelItem(0);
    if (!Current || !IDList)
        return nullptr;
    if (ItemIDSize(IDList) == 0 || Current->childCount() == 0)
        return Current;
    const ItemIDList *Rest = IDList;
    ItemIDListPtr Item(CopyFirstItemID(Rest));
    int Index = 0;
    QTreeWidgetItem *Child = Current->child(0);
    while (Child && Item) {
        const TFolderNode *ChildNode = AsFolderNode(Child);
        if (!ChildNode || !ChildNode->Data() || !ChildNode->Data()->RelativeIDList)
            break;
        const TFolderItemData &Data = *ChildNode->Data();
        if (Data.ShellFolder->CompareIDs(Data.RelativeIDList.get(), Item.get()) == 0) {
            Current = Child;
            Rest = NextItemID(Rest);
            // The last item has been matched, so the search ends before ExpandNode: the target is
            // found but not opened.
            if (ItemIDSize(Rest) == 0)
                break;
            Item.reset(CopyFirstItemID(Rest));
            // The Populated handler may delete the node or clear the tree.
            const QPersistentModelIndex Reached(indexFromItem(Current));
            ExpandNode(Current);
            if (!Reached.isValid())
                return nullptr;
            if (Current->childCount() == 0)
                break;
            Index = 0;
        } else if (++Index == Current->childCount()) {
            // Not in the tree: a hidden folder, or one made since the node was read. Its node is
            // addressed from its parent's absolute list, like every other node.
            const TFolderNode *CurrentNode = AsFolderNode(Current);
            const ItemIDList *ParentList =
                CurrentNode && CurrentNode->Data() ? CurrentNode->Data()->AbsoluteIDList.get() : nullptr;
            ItemIDListPtr Absolute(ParentList ? ConcatItemIDLists(ParentList, Item.get())
                                              : CopyItemIDList(Item.get()));
            ItemIDListPtr Relative(CopyItemIDList(Item.get()));
            // The new node lands at the end, exactly at Index. With three children and no match,
            // Index is 3 when the node is added; child(3) is then the new node, which the next
            // round compares, matches and descends into. A refused node ends the search at the
            // current folder.
            if (!Absolute || !Relative || !AddFolderNode(Data.ShellFolder, Absolute, Current, Relative))
                break;
        }
        Child = Current->child(Index);
    }
    return Current;
}

// The list still belongs to the current node. Deleting or renaming that node frees it, so a caller
// that keeps it longer must copy it.
const ItemIDList *TmvSystemTreeView::GetSelectedIDList()
{
    const TFolderNode *Node = AsFolderNode(currentItem());
    return Node && Node->Data() ? Node->Data()->AbsoluteIDList.get() : nullptr;
}

std::shared_ptr<ShellFolder> TmvSystemTreeView::GetDesktopFolder()
{
    return DesktopFolder;
}

void TmvSystemTreeView::LinkedFolderChosen(ShellFolder *, const ItemIDList *IDList, bool)
{
    if (!IDList)
        return;
    if (QTreeWidgetItem *Node = FindNodeFromIDList(IDList))
        setCurrentItem(Node);
}

void TmvSystemTreeView::ReadDelayElapsed()
{
    if (currentItem() && AsFolderNode(currentItem()) && AsFolderNode(currentItem())->Data())
        WatchFolder(currentItem());
}

void TmvSystemTreeView::StopWatching()
{
    // A signal may already be queued when its watcher is stopped. Advancing the generation makes
    // the handler connected in WatchFolder ignore it, as it compares the number it captured with
    // the current one.
    ++WatchGeneration;
    if (Watcher)
        Watcher->Terminate();
    Watcher = nullptr;
    WatchedIndex = QPersistentModelIndex();
    WatchedDirectory.clear();
}

QTreeWidgetItem *TmvSystemTreeView::WatchedNode() const
{
    // The persistent index turns invalid when the node is deleted, so this gives null where a
    // stored pointer would dangle.
    return WatchedIndex.isValid() ? itemFromIndex(WatchedIndex) : nullptr;
}

// Only one directory is watched at a time, so the previous watcher is stopped first. A node
// without a file system path leaves nothing watched. For a selected file, while files are shown,
// the directory that holds it is watched.
void TmvSystemTreeView::WatchFolder(QTreeWidgetItem *Node)
{
    StopWatching();
    QString Path = GetNodePath(Node);
    if (ShowFilesValue && IsRegularFilePath(Path))
        Path = QFileInfo(Path).path();
    if (Path.isEmpty())
        return;
    WatchedIndex = QPersistentModelIndex(indexFromItem(Node));
    WatchedDirectory = Path;
    using namespace FILE_NOTIFY_CHANGE;
    // A tree of folders alone changes only when a directory name does. Once files are shown, or a
    // list view is linked, file names, sizes, times and attributes matter as well.
    const std::uint32_t Filter =
        (ListView() || ShowFilesValue) ? FILE_NAME | DIR_NAME | ATTRIBUTES | SIZE | LAST_WRITE : DIR_NAME;
    Watcher = new TFileChangeThread(Path, false, Filter);
    // Captured after StopWatching has advanced the counter: if that made it 8, this watcher's
    // signals count while it stays 8, and the next StopWatching makes it 9.
    const int Generation = WatchGeneration;
    connect(
        Watcher, &TFileChangeThread::ChangeSignalled, this,
        [this, Generation] {
            if (Generation == WatchGeneration && !Destroying && !WindowDestroying)
                FolderChanged();
        },
        Qt::QueuedConnection);
}

// Re-reads what changed and sets up the next watch. If the folder still exists, it is refreshed
// and watched again; if it has gone, its parent is refreshed and selected instead.
void TmvSystemTreeView::FolderChanged()
{
    QTreeWidgetItem *Node = WatchedNode();
    // The watcher that signalled is let go without Terminate; the StopWatching that follows then
    // finds no watcher and only advances the generation and clears the record.
    Watcher = nullptr;
    QString Path = GetNodePath(Node);
    if (Path.isEmpty())
        return;
    const TUpdateLock Lock(this);
    // A selected file is watched through its folder, so the change happened there: only re-reading
    // that folder shows it, where watching the folder from now on would let this one pass unseen.
    if (ShowFilesValue && IsRegularFilePath(Path) && Node->parent() &&
        !GetNodePath(Node->parent()).isEmpty()) {
        Node = Node->parent();
        Path = GetNodePath(Node);
    }
    // The handlers of what follows may delete the node or clear the tree.
    if (FolderExists(Path)) {
        const bool WasExpanded = Node->isExpanded();
        const QPersistentModelIndex Index(indexFromItem(Node));
        RefreshNode(Node);
        // RefreshNode normally reopens the node itself, in which case ExpandNode returns at once.
        if (WasExpanded && Index.isValid())
            ExpandNode(Node);
        if (!Index.isValid())
            return;
        if (WasExpanded)
            scrollToItem(Node);
        WatchFolder(Node);
    } else if (QTreeWidgetItem *Parent = Node->parent()) {
        // Stopped before the refresh deletes nodes. It also empties WatchedDirectory, which the
        // check at the end uses to learn whether the selection change has started a new watch.
        StopWatching();
        const bool WasExpanded = Parent->isExpanded();
        const QPersistentModelIndex Index(indexFromItem(Parent));
        RefreshNode(Parent);
        if (WasExpanded && Index.isValid())
            ExpandNode(Parent);
        if (!Index.isValid())
            return;
        setCurrentItem(Parent);
        if (!Index.isValid())
            return;
        // A change notified at once moved the watcher already; a delayed one will.
        if (WatchedDirectory.isEmpty() && ReadDelay() == 0)
            WatchFolder(Parent);
    }
}

void TmvSystemTreeView::RefreshNode(QTreeWidgetItem *Node)
{
    if (!Node)
        return;
    const bool WasExpanded = Node->isExpanded();
    // The child on the way to the selection, when the selection lies below Node. Deleting it would
    // move the selection up to Node and make every window list that folder instead, so it stays,
    // and the folder's listing goes round it.
    QTreeWidgetItem *Kept = currentItem();
    // Climbs from the selection until the parent is Node. Refreshing "a" with "a/b/c" selected
    // stops at "b". If the selection is Node itself or lies elsewhere, the climb runs past the
    // root and ends in null, so no child needs keeping.
    while (Kept && Kept->parent() != Node)
        Kept = Kept->parent();
    {
        const TUpdateLock Lock(this);
        if (Kept) {
            // In two runs around it; taking it out, even for a moment, would move the selection.
            const QModelIndex Parent = indexFromItem(Node);
            const int Row = Node->indexOfChild(Kept);
            // The rows after the kept child go first, so that Row still holds for the second call.
            // With five children and Row 2, rows 3 and 4 are removed, then rows 0 and 1.
            model()->removeRows(Row + 1, Node->childCount() - Row - 1, Parent);
            model()->removeRows(0, Row, Parent);
        } else {
            InternalExpand = true;
            Node->setExpanded(false);
            InternalExpand = false;
            qDeleteAll(Node->takeChildren());
        }
        Node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
        TFolderNode *FolderNode = AsFolderNode(Node);
        if (FolderNode && FolderNode->Data()) {
            // Without this, Expanding would take the folder as read and list nothing.
            FolderNode->Data()->Enumerated = false;
            // The Populated and Change handlers may delete the node or the child kept, or clear the
            // tree; the child goes with the node.
            const QPersistentModelIndex NodeIndex(indexFromItem(Node));
            const QPersistentModelIndex KeptIndex(indexFromItem(Kept));
            const bool Allowed = Expanding(Node);
            if (KeptIndex.isValid()) {
                const QString KeptPath = GetNodePath(Kept);
                if (!KeptPath.isEmpty() && !PathEntryExists(KeptPath)) {
                    // Gone or renamed: the selection goes to the folder that held it.
                    setCurrentItem(Node);
                    // The selection has to move before this deletion, so that Qt does not pick the
                    // next current item on its own. The node is fetched through the index again
                    // because a Change handler may already have deleted it, and deleting null does
                    // nothing.
                    delete itemFromIndex(KeptIndex);
                } else {
                    // EnumerateFolder appends its sorted batch after the kept child, which
                    // therefore stands first whatever its name and has to be moved into place.
                    SortChildren(Node);
                }
            }
            if (NodeIndex.isValid() && Allowed && Node->childCount() > 0)
                Node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            if (NodeIndex.isValid() && WasExpanded && Allowed)
                ExpandNode(Node);
        }
    }
    NotifyLinkedControls(true);
}

// Renames the item through the shell and then brings the node and those below it in line. The node
// is altered only once both new lists exist, so its two lists cannot come to name different items.
// A null parent list means a top-level node, whose absolute list equals its relative one.
bool TmvSystemTreeView::RenameNode(QTreeWidgetItem *Node, const QString &NewName)
{
    TFolderNode *FolderNode = AsFolderNode(Node);
    if (!FolderNode || !FolderNode->Data() || NewName.isEmpty())
        return false;
    TFolderItemData &Data = *FolderNode->Data();
    ItemIDListPtr Renamed(Data.ShellFolder->SetNameOf(GetOwnerWindow(), Data.RelativeIDList.get(), NewName));
    if (!Renamed)
        return false;
    const TFolderNode *Parent = AsFolderNode(Node->parent());
    const ItemIDList *ParentList = Parent && Parent->Data() ? Parent->Data()->AbsoluteIDList.get() : nullptr;
    ItemIDListPtr Absolute(ParentList ? ConcatItemIDLists(ParentList, Renamed.get())
                                      : CopyItemIDList(Renamed.get()));
    if (!Absolute)
        return false;
    Data.RelativeIDList = std::move(Renamed);
    Data.AbsoluteIDList = std::move(Absolute);
    Node->setText(0, NewName);
    ReaddressChildren(Node);
    return true;
}

// Expects the node's own lists to be up to date already. After "old" becomes "new", a child's
// absolute list goes from old/x to new/x, while its relative list, which names only x, stays
// valid.
void TmvSystemTreeView::ReaddressChildren(QTreeWidgetItem *Node)
{
    // Children already read still name the folder by its old name, in their lists and in the
    // folder they were read from; left so, their paths would point at nothing (or at a new
    // item of the old name) and commands on them would miss or hit the wrong item.
    const TFolderNode *ParentNode = AsFolderNode(Node);
    if (!ParentNode || !ParentNode->Data() || Node->childCount() == 0)
        return;
    const TFolderItemData &Parent = *ParentNode->Data();
    const std::shared_ptr<ShellFolder> Folder = Parent.ShellFolder->BindToObject(Parent.RelativeIDList.get());
    for (int Index = 0; Index < Node->childCount(); ++Index) {
        TFolderNode *Child = AsFolderNode(Node->child(Index));
        if (!Child || !Child->Data())
            continue;
        TFolderItemData &Data = *Child->Data();
        // If the renamed folder cannot be bound, the children keep their previous folder object
        // but still receive new absolute lists, from which their paths are made.
        if (Folder)
            Data.ShellFolder = Folder;
        if (ItemIDList *Absolute = ConcatItemIDLists(Parent.AbsoluteIDList.get(), Data.RelativeIDList.get()))
            Data.AbsoluteIDList.reset(Absolute);
        // Comes after the child's absolute list is replaced, as the grandchildren's lists are
        // built from it.
        ReaddressChildren(Child);
    }
}

void TmvSystemTreeView::DeleteNode(QTreeWidgetItem *Node)
{
    // The item's destructor takes it out of the tree and deletes its children with it. Null is
    // allowed.
    delete Node;
}

// The shell menu works on an array of items from one folder, here with a single entry. The result
// lets contextMenuEvent decide whether to go on to the user's menu.
bool TmvSystemTreeView::ShowItemContextMenu(QTreeWidgetItem *Node, QPoint ScreenPoint)
{
    TFolderItemData *Data = GetFolderData(Node);
    if (!Data || !Data->RelativeIDList)
        return false;
    const ItemIDList *Lists[] = {Data->RelativeIDList.get()};
    return ShowShellContextMenu(Data->ShellFolder.get(), Lists, Data->Attributes, this, ScreenPoint);
}

void TmvSystemTreeView::contextMenuEvent(QContextMenuEvent *Event)
{
    if (PopupMethod == TPopupMenuMethod::pmmContext || PopupMethod == TPopupMenuMethod::pmmContextUser) {
        if (QTreeWidgetItem *Node = itemAt(Event->pos())) {
            setCurrentItem(Node);
            if (ShowItemContextMenu(Node, Event->globalPos())) {
                Event->accept();
                return;
            }
        }
    }
    // Reached in the combined mode when no node was hit or the shell menu reported false, so the
    // user's menu serves as the second choice there. An event that neither menu takes is ignored
    // and passes on to the parent widget.
    if ((PopupMethod == TPopupMenuMethod::pmmUser || PopupMethod == TPopupMenuMethod::pmmContextUser) &&
        UserMenu) {
        UserMenu->popup(Event->globalPos());
        Event->accept();
        return;
    }
    Event->ignore();
}

void TmvSystemTreeView::mouseMoveEvent(QMouseEvent *Event)
{
    if (AutoscrollValue)
        DoAutoScroll(Event->position().toPoint());
    TmvCustomSystemTreeView::mouseMoveEvent(Event);
}

void TmvSystemTreeView::dragMoveEvent(QDragMoveEvent *Event)
{
    if (AutoscrollValue)
        DoAutoScroll(Event->position().toPoint());
    TmvCustomSystemTreeView::dragMoveEvent(Event);
}

void TmvSystemTreeView::DoAutoScroll(QPoint Position)
{
    // The height of a text line sets the width of the band along the edges in which scrolling
    // starts. With a height of 15, a pointer at y = 10 moves the view up by one single step. Each
    // call scrolls at most one step per direction, so scrolling goes on only while move events
    // keep arriving, and a corner scrolls both ways.
    const int Margin = std::abs(fontMetrics().height());
    const int V = verticalScrollBar()->maximum() > verticalScrollBar()->minimum() ? 16 : 0;
    const int H = horizontalScrollBar()->maximum() > horizontalScrollBar()->minimum() ? 16 : 0;
    if (Position.y() < Margin)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (Position.y() > height() - V - Margin)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    if (Position.x() < Margin)
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (Position.x() > width() - H - Margin)
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}
