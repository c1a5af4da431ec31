#pragma once
// The owner-drawn tree's data: its nodes, their collection and the plain tree control that keeps
// what a native tree window would (items, expansion, selection, hit tests, rectangles, the label
// being edited and the notifications). None of it paints, so all of it is tested without a window.

#include "imagelib/core/Exceptions.h"

#include <QByteArray>
#include <QFlags>
#include <QFont>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TmcTreeNode;
class TmcTreeNodes;
class TmcTreeControl;
class TmcCustomTreeView;

class ETreeViewError : public Exception
{
public:
    using Exception::Exception;
};

enum TmcTreeViewOption : unsigned {
    tvoExpandOnDblClk = 1u << 0,
    tvoExpandButtons3D = 1u << 1,
    tvoFlatCheckBoxes = 1u << 2,
    tvoHideSelection = 1u << 3,
    tvoRowSelect = 1u << 4,
    tvoShowButtons = 1u << 5,
    tvoShowLines = 1u << 6,
    tvoShowRoot = 1u << 7,
    tvoHotTrack = 1u << 8,
    tvoAutoURL = 1u << 9,
    tvoToolTips = 1u << 10,
    tvoEditText = 1u << 11,
    tvo3StateCheckbox = 1u << 12,
};
Q_DECLARE_FLAGS(TmcTreeViewOptions, TmcTreeViewOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TmcTreeViewOptions)

enum class TmcSortType { mcstNone, mcstData, mcstText, mcstBoth };

// Where MoveTo puts a node, relative to the destination.
enum class TmcNodeAttachMode { naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert, naInsertAfter };

enum THitTest : unsigned {
    htAbove = 1u << 0,
    htBelow = 1u << 1,
    htNowhere = 1u << 2,
    htOnItem = 1u << 3,
    htOnButton = 1u << 4,
    htOnIcon = 1u << 5,
    htOnIndent = 1u << 6,
    htOnLabel = 1u << 7,
    htOnRight = 1u << 8,
    htOnStateIcon = 1u << 9,
    htToLeft = 1u << 10,
    htToRight = 1u << 11,
};
Q_DECLARE_FLAGS(THitTests, THitTest)
Q_DECLARE_OPERATORS_FOR_FLAGS(THitTests)

// The item state handed to OnCalcNodeAttributes and OnDrawText: the low nine custom-draw bits.
using TmcItemStates = unsigned;
constexpr TmcItemStates cdisSelected = 0x1, cdisGrayed = 0x2, cdisDisabled = 0x4, cdisChecked = 0x8,
                        cdisFocus = 0x10, cdisDefault = 0x20, cdisHot = 0x40, cdisMarked = 0x80,
                        cdisIndeterminate = 0x100;

// What the tree control tells its owner; each answer of a "can" question may refuse the change.
class TmcTreeNotify
{
public:
    virtual ~TmcTreeNotify() = default;
    virtual bool SelChanging(TmcTreeNode *) { return true; }
    virtual void SelChanged(TmcTreeNode *) {}
    virtual bool ItemExpanding(TmcTreeNode *, bool /*Expand*/) { return true; }
    virtual void ItemExpanded(TmcTreeNode *, bool /*Expand*/) {}
    virtual bool BeginLabelEdit(TmcTreeNode *) { return true; }
    // Text is null when the edit was cancelled.
    virtual void EndLabelEdit(TmcTreeNode *, const QString * /*Text*/) {}
    virtual void DeleteItem(TmcTreeNode *) {}
    virtual void InvalidateRect(const QRect &) {}
    virtual void LayoutChanged() {}
};

class TmcTreeNode
{
public:
    // The record of the node stream: fixed fields and a text of at most 255 bytes.
    static constexpr int kRecordSize = 294;
    static constexpr int kFixedSize = 38;

    explicit TmcTreeNode(TmcTreeNodes *Owner);
    virtual ~TmcTreeNode();
    TmcTreeNode(const TmcTreeNode &) = delete;
    TmcTreeNode &operator=(const TmcTreeNode &) = delete;

    TmcTreeNodes *Owner() const { return FOwner; }
    TmcCustomTreeView *TreeView() const;

    const QString &Text() const { return FText; }
    void SetText(const QString &Value);
    int Data() const { return FData; }
    void SetData(int Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    int SelectedIndex() const { return FSelectedIndex; }
    void SetSelectedIndex(int Value);
    int OverlayIndex() const { return FOverlayIndex; }
    void SetOverlayIndex(int Value);
    int StateIndex() const { return FStateIndex; }
    void SetStateIndex(int Value);
    int CheckboxType() const { return FCheckboxType; }
    void SetCheckboxType(int Value);
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    bool Grayed() const { return FGrayed; }
    void SetGrayed(bool Value);
    bool MultiSelected() const { return FMultiSelected; }
    void SetMultiSelected(bool Value);
    const QString &StringData() const { return FStringData; }
    void SetStringData(const QString &Value) { FStringData = Value; }
    const QString &StringData2() const { return FStringData2; }
    void SetStringData2(const QString &Value) { FStringData2 = Value; }

    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool Value);
    bool Selected() const;
    void SetSelected(bool Value);
    // The caret of a tree is its selection.
    bool Focused() const { return Selected(); }
    void SetFocused(bool Value) { SetSelected(Value); }
    bool Cut() const { return FCut; }
    void SetCut(bool Value);
    bool DropTarget() const;
    void SetDropTarget(bool Value);
    bool HasChildren() const { return FHasChildren; }
    void SetHasChildren(bool Value);

    TmcTreeNode *Parent() const;
    TmcTreeNode *GetNextSibling() const;
    TmcTreeNode *GetPrevSibling() const;
    TmcTreeNode *GetNextVisible() const;
    TmcTreeNode *GetPrevVisible() const;
    TmcTreeNode *GetFirstChild() const { return FChildren.empty() ? nullptr : FChildren.front().get(); }
    TmcTreeNode *GetLastChild() const { return FChildren.empty() ? nullptr : FChildren.back().get(); }
    TmcTreeNode *GetNext() const;
    TmcTreeNode *GetPrev() const;
    int Level() const;
    int AbsoluteIndex() const;
    int Index() const;
    TmcTreeNode *Item(int Index) const;
    int Count() const { return int(FChildren.size()); }
    int IndexOf(const TmcTreeNode *Child) const;
    // Shown: every ancestor expanded.
    bool IsVisible() const;

    void Expand(bool Recurse);
    void Collapse(bool Recurse);
    void EndEdit(bool Cancel);
    void MakeVisible();
    QRect DisplayRect(bool TextOnly) const;
    bool AlphaSort();
    bool CustomSort(const std::function<int(TmcTreeNode *, TmcTreeNode *)> &Compare);
    void Delete();
    virtual void Assign(const TmcTreeNode &Source);
    virtual void MoveTo(TmcTreeNode *Destination, TmcNodeAttachMode Mode);
    virtual void Invalidate();

    // Richer node classes store more: GetDataSize beyond kRecordSize is the length of the block they
    // write after their children, and read back with ReadTrailing.
    virtual int GetDataSize() const { return kRecordSize; }
    virtual QByteArray WriteTrailing() const { return {}; }
    virtual void ReadTrailing(const QByteArray &) {}

    // What a reader or the multi-selection stores without raising the check rules.
    void LoadCheckState(bool Checked, bool Grayed)
    {
        FChecked = Checked;
        FGrayed = Grayed;
    }

private:
    friend class TmcTreeControl;
    friend class TmcTreeNodes;
    friend class TmcCustomTreeView;

    void ReSortSiblings();
    void ExpandOrCollapse(bool Expanding, bool Recurse);
    bool TakesPartInCheckMultiSelect() const;
    // Position among the parent's children in constant time while the order is unchanged; after a
    // change, a node a few places from where it was is found there, else the first look renumbers
    // all siblings once.
    int SiblingIndex() const;
    bool IsInSubtreeOf(const TmcTreeNode *Node) const;

    TmcTreeNodes *FOwner;
    TmcTreeControl *FControl;
    bool FMultiSelected = false;
    int FCheckboxType = 0;
    bool FChecked = false;
    QString FText;
    QString FStringData;
    QString FStringData2;
    int FData = 0;
    int FImageIndex = 0;
    int FSelectedIndex = 0;
    int FOverlayIndex = -1;
    int FStateIndex = -1;
    bool FDeleting = false;
    bool FGrayed = false;
    // What the native item kept.
    TmcTreeNode *FParent = nullptr; // the control's hidden root for a top node
    std::vector<std::unique_ptr<TmcTreeNode>> FChildren;
    bool FExpanded = false;
    bool FCut = false;
    bool FHasChildren = false;
    mutable int FIndexHint = -1;
    // The node's row among the shown rows, valid while FRowGeneration is the control's.
    mutable int FRow = -1;
    mutable unsigned FRowGeneration = 0;
    // The text's width in the control's font, valid while FWidthGeneration is the control's font's.
    mutable int FTextWidth = -1;
    mutable unsigned FWidthGeneration = 0;
};

// The plain tree control: the items and every rule a native tree window applied to them.
class TmcTreeControl
{
public:
    TmcTreeControl();
    ~TmcTreeControl();

    void SetNotify(TmcTreeNotify *Notify) { FNotify = Notify; }
    TmcTreeNode *Root() { return FRoot.get(); }
    const TmcTreeNode *Root() const { return FRoot.get(); }
    TmcTreeNode *FirstNode() const { return FRoot->GetFirstChild(); }

    // Structure. Insert takes the node; After null puts it first under Parent, kLast last.
    static inline TmcTreeNode *const kLast = reinterpret_cast<TmcTreeNode *>(~uintptr_t(0));
    TmcTreeNode *Insert(std::unique_ptr<TmcTreeNode> Node, TmcTreeNode *Parent, TmcTreeNode *After);
    // Unlinks Node (with its subtree) and hands it back; the selection and edit leave it first.
    std::unique_ptr<TmcTreeNode> Unlink(TmcTreeNode *Node);
    // Deletes Node and its subtree, children first, telling the owner of each once it is out of the
    // tree (so a deletion handler finds it without parent and cannot delete it again).
    void DeleteItem(TmcTreeNode *Node);
    void StructureChanged();

    // Expansion: asks the owner, then tells it; false when refused or nothing to do.
    bool Expand(TmcTreeNode *Node, bool Expand, bool Notify = true);
    // Selection and focus (one item). Select asks SelChanging and tells SelChanged.
    TmcTreeNode *Selected() const { return FSelected; }
    bool Select(TmcTreeNode *Node);
    TmcTreeNode *DropHilite() const { return FDropHilite; }
    void SetDropHilite(TmcTreeNode *Node);
    TmcTreeNode *HotItem() const { return FHot; }
    void SetHotItem(TmcTreeNode *Node);

    // Layout.
    void SetFont(const QFont &Font);
    const QFont &Font() const { return FFont; }
    void SetOptions(TmcTreeViewOptions Options);
    TmcTreeViewOptions Options() const { return FOptions; }
    void SetIndent(int Indent);
    int Indent() const { return FIndent; }
    void SetImageSize(QSize Size);
    QSize ImageSize() const { return FImageSize; }
    void SetStateImageSize(QSize Size);
    int StateWidth() const { return FStateSize.width(); }
    bool HasStateImages() const { return FHasStateImages; }
    void SetHasStateImages(bool Value) { FHasStateImages = Value; }
    void SetClientSize(QSize Size);
    // The owner's client size when it tells it (a hidden window gets its resize only when shown).
    std::function<QSize()> ClientSource;
    QSize ClientSize() const { return ClientSource ? ClientSource() : FClient; }
    int ItemHeight() const { return FItemHeight; }
    int TextWidth(const QString &Text, const QFont *Font = nullptr) const;
    // A node's text width in the control's font, measured once per text and font.
    int TextWidth(const TmcTreeNode *Node) const;

    // Rows shown in order, and the scroll position in rows and pixels.
    const std::vector<TmcTreeNode *> &VisibleNodes() const;
    int VisibleIndex(const TmcTreeNode *Node) const;
    int TopIndex() const
    {
        VisibleNodes(); // a pending clamp of the top row happens with the rows
        return FTopIndex;
    }
    void SetTopIndex(int Index);
    TmcTreeNode *TopItem() const;
    int PageRows() const;
    int XOffset() const { return FXOffset; }
    void SetXOffset(int Offset);
    // The width the horizontal scroll range covers: the widest row measured so far, the rows on the
    // page measured at each call. Rows never shown are not measured (a tree of many nodes would measure
    // every text at its first layout); the widest row counts while it is shown at its width, after which
    // the page's rows start the measure again.
    int ContentWidth() const;
    void EnsureVisible(TmcTreeNode *Node);

    // Rectangles of a shown row in client coordinates; empty for a node not shown.
    QRect ItemRect(const TmcTreeNode *Node) const;
    int ButtonCellLeft(const TmcTreeNode *Node) const; // -1: no button cell
    int StateLeft(const TmcTreeNode *Node) const;
    bool ShowsStateColumn(const TmcTreeNode *Node) const;
    int ImageLeft(const TmcTreeNode *Node) const;
    // The label: text width + 4 wide, the row's height.
    QRect TextRect(const TmcTreeNode *Node) const;
    THitTests HitTest(QPoint Point, TmcTreeNode **Node) const;

    // The label editor's state; the editor itself is the owner's.
    TmcTreeNode *EditNode() const { return FEditNode; }
    bool BeginEdit(TmcTreeNode *Node);
    void EndEdit(bool Cancel, const QString &Text);

    // A check-box node takes part when the owner says so; asked while painting and hit testing.
    std::function<bool(const TmcTreeNode *)> ShowsCheck;
    // State images the owner has (count), so a state index outside gives no state image.
    int StateImageCount = 0;

    TmcTreeNotify *Notify() const { return FNotify; }
    void InvalidateNode(const TmcTreeNode *Node);
    void InvalidateAll();
    // While updating, the rows are neither laid out nor invalidated; the last EndUpdate does both once.
    void BeginUpdate() { ++FUpdating; }
    void EndUpdate();
    // How often the list of shown rows was built (bulk changes must not rebuild it per node).
    int VisibleRebuilds() const { return FVisibleRebuilds; }
    // Watches a node: Node() turns null when it is deleted (also with the whole control), so a caller
    // that ran a handler can tell. Every step here that runs a handler watches the nodes it goes on
    // with, so handlers may delete nodes, clear the tree or destroy it (see TmcCustomTreeView).
    class Watch
    {
    public:
        Watch(TmcTreeControl &Control, TmcTreeNode *Node);
        ~Watch();
        Watch(const Watch &) = delete;
        Watch &operator=(const Watch &) = delete;
        TmcTreeNode *Node() const { return FNode; }
        explicit operator bool() const { return FNode != nullptr; }

    private:
        friend class TmcTreeControl;
        TmcTreeControl &FControl;
        TmcTreeNode *FNode;
        bool FControlGone = false;
    };
    // Told of every change of order or shape, so an index cache can forget what it held.
    std::function<void()> OnStructureChanged;
    // While a handler answers a question about nodes the tree is walking (painting, sorting, asking
    // whether a node may be chosen), deleting or clearing nodes is refused: the walk holds them.
    class Freeze
    {
    public:
        explicit Freeze(TmcTreeControl &Control) : FControl(Control) { ++FControl.FFrozen; }
        ~Freeze() { --FControl.FFrozen; }
        Freeze(const Freeze &) = delete;
        Freeze &operator=(const Freeze &) = delete;

    private:
        TmcTreeControl &FControl;
    };
    bool Frozen() const { return FFrozen > 0; }
    bool Clearing() const { return FClearing; }
    void SetClearing(bool Value) { FClearing = Value; }
    // Nodes are added (one by one, by a stream or by a move) only to a tree neither frozen nor being
    // cleared, and never under a node whose deletion is under way: it would be freed with them, and they
    // without their own deletion. False, with a warning, when refused.
    bool MayAdd(const TmcTreeNode *Parent) const;
    // The node being collapsed while the selection moves up to it out of the branch it hides; the owner
    // tells that move from a choice of the node.
    const TmcTreeNode *CollapsingTo() const { return FCollapsingTo; }
    // False once the control is destroyed: a loop that runs handlers (which may destroy the tree
    // around it) keeps a copy and stops when it turns false.
    std::shared_ptr<const bool> Life() const { return FLife; }

private:
    void Forget(TmcTreeNode *Node);
    // After a change of the rows, the top row is kept in range when the rows are next built, so a run
    // of changes (a full expansion, deleting many nodes) builds them once.
    void ClampTop() { FClampPending = true; }
    void ClampTopNow();
    void Relayout();
    // False for a node already out of the tree (its deletion handler runs): selecting it, or making it
    // the drop target, the hot item or the edited node, would leave the tree holding it once it is freed.
    static bool InTree(const TmcTreeNode *Node) { return !Node || Node->FParent; }
    // Where a row's label ends, unscrolled; 0 for a row not shown.
    int RowEnd(const TmcTreeNode *Node) const;

    std::unique_ptr<TmcTreeNode> FRoot;
    TmcTreeNotify *FNotify = nullptr;
    TmcTreeNotify FNoNotify;
    TmcTreeNode *FSelected = nullptr;
    TmcTreeNode *FDropHilite = nullptr;
    TmcTreeNode *FHot = nullptr;
    TmcTreeNode *FEditNode = nullptr;
    QFont FFont;
    TmcTreeViewOptions FOptions;
    int FIndent = 19;
    QSize FImageSize; // empty without Images
    QSize FStateSize{16, 16};
    bool FHasStateImages = false;
    QSize FClient{117, 93};
    int FItemHeight = 16;
    mutable int FTopIndex = 0;
    int FXOffset = 0;
    mutable int FWidest = 0;
    mutable const TmcTreeNode *FWidestNode = nullptr;
    mutable std::vector<TmcTreeNode *> FVisible;
    mutable bool FVisibleDirty = true;
    mutable unsigned FVisibleGeneration = 0;
    unsigned FFontGeneration = 1;
    mutable int FVisibleRebuilds = 0;
    int FUpdating = 0;
    mutable bool FClampPending = false;
    std::vector<Watch *> FWatches;
    bool FClearing = false;
    int FFrozen = 0;
    const TmcTreeNode *FCollapsingTo = nullptr;
    std::shared_ptr<bool> FLife = std::make_shared<bool>(true);
};

// The node collection as the tree's users see it.
class TmcTreeNodes
{
public:
    TmcTreeNodes(TmcCustomTreeView *Owner, TmcTreeControl *Control);
    ~TmcTreeNodes();

    TmcCustomTreeView *Owner() const { return FOwner; }
    TmcTreeControl *Control() const { return FControl; }
    // Makes the nodes this collection adds; a richer tree makes a richer class.
    std::function<std::unique_ptr<TmcTreeNode>(TmcTreeNodes *)> CreateNode;

    int Count() const;
    TmcTreeNode *Item(int Index) const;
    TmcTreeNode *GetFirstNode() const { return FControl->FirstNode(); }

    TmcTreeNode *Add(TmcTreeNode *Node, const QString &S, int Data = 0);
    TmcTreeNode *AddFirst(TmcTreeNode *Node, const QString &S, int Data = 0);
    TmcTreeNode *AddChild(TmcTreeNode *Node, const QString &S, int Data = 0);
    TmcTreeNode *AddChildFirst(TmcTreeNode *Node, const QString &S, int Data = 0);
    TmcTreeNode *Insert(TmcTreeNode *Node, const QString &S, int Data = 0);
    void Clear();
    void Delete(TmcTreeNode *Node) { Node->Delete(); }
    TmcTreeNode *FindNode(const QString &Text, bool VisibleOnly) const;
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // The node stream: "Data" as the tree stores it. ReadData replaces every node, or, when the
    // bytes are not a sound stream, throws EReadError and keeps the nodes as they were. While the tree
    // is being cleared or is frozen, reading (and Assign) is refused with a warning and changes nothing.
    QByteArray WriteData() const;
    void ReadData(const QByteArray &Bytes, int StreamVersion);
    int StreamVersion() const { return FStreamVersion; }
    void Assign(const TmcTreeNodes &Source);

    // Inserts a new node; Parent null for a top node, After as TmcTreeControl::Insert takes it. Every
    // way of adding gives null where the control refuses the node (see TmcTreeControl::MayAdd).
    TmcTreeNode *InternalAdd(TmcTreeNode *Parent, TmcTreeNode *After, const QString &S, int Data);

private:
    friend class TmcTreeNode;
    TmcCustomTreeView *FOwner;
    TmcTreeControl *FControl;
    int FUpdateCount = 0;
    mutable const TmcTreeNode *FCacheNode = nullptr;
    mutable int FCacheIndex = -1;
    int FStreamVersion = 0;
};
