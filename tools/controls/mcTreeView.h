#pragma once
// The owner-drawn tree view: check boxes and radio buttons per node, multi-selection, URL nodes,
// its own hints for cut-off items and a delayed change event, painted by the control itself.

#include "tools/controls/ImageList.h"
#include "tools/controls/mcTreeNodes.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>

class QLineEdit;
class TmcCanvas;

class TmcTVMultiSelectAttributes
{
public:
    explicit TmcTVMultiSelectAttributes(TmcCustomTreeView *Tree) : FTree(Tree) {}
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool AutoUnselect() const { return FAutoUnselect; }
    void SetAutoUnselect(bool Value) { FAutoUnselect = Value; }
    int MultiSelectLevel() const { return FMultiSelectLevel; }
    void SetMultiSelectLevel(int Value);
    bool MultiSelectCheckbox() const { return FMultiSelectCheckbox; }
    void SetMultiSelectCheckbox(bool Value);
    void Assign(const TmcTVMultiSelectAttributes &Source);

private:
    TmcCustomTreeView *FTree;
    bool FEnabled = false;
    bool FAutoUnselect = true;
    int FMultiSelectLevel = 0;
    bool FMultiSelectCheckbox = true;
};

// Shows the whole text of a node that the tree cuts off at its right edge.
class TmcTreeHintWindow : public QWidget
{
public:
    TmcTreeHintWindow(TmcCustomTreeView *Tree, TmcTreeNode *Node);
    TmcTreeNode *Node() const { return FNode; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    TmcCustomTreeView *FTree;
    TmcTreeNode *FNode;
};

// What handlers may do. Every event handler may delete the node it is given (or any other), clear the
// tree, read a node stream, or destroy the tree (say, through a box that lets its window close): the
// input, expansion, selection or edit that raised it stops where its node or the tree has gone.
// Nothing is added to a tree being cleared, nor under a node being deleted: an OnDeletion handler's
// add, move into it or stream read there is refused, with a warning.
// The handlers that answer a question while the tree walks its nodes (OnGetImageIndex,
// OnGetSelectedIndex, OnCalcNodeAttributes and OnDrawText while painting, OnCompare while sorting) may
// change the node they are given but neither delete, add or move nodes, clear the tree nor read a
// stream (refused, with a warning), nor destroy it.
class TmcCustomTreeView : public QAbstractScrollArea, protected TmcTreeNotify
{
    Q_OBJECT
public:
    explicit TmcCustomTreeView(QWidget *Parent = nullptr);
    ~TmcCustomTreeView() override;

    TmcTreeNodes *Items() { return &FItems; }
    const TmcTreeNodes *Items() const { return &FItems; }
    TmcTreeControl *Control() { return &FControl; }
    TmcTVMultiSelectAttributes *MultiSelectAttributes() { return &FMultiSelectAttributes; }

    TmcTreeViewOptions Options() const { return FOptions; }
    void SetOptions(TmcTreeViewOptions Value);
    bool AutoExpand() const { return FAutoExpand; }
    void SetAutoExpand(bool Value) { FAutoExpand = Value; }
    int ChangeDelay() const { return FChangeDelay; }
    void SetChangeDelay(int Value) { FChangeDelay = Value; }
    QColor Color() const { return FColor; }
    void SetColor(const QColor &Value);
    QColor LineColor() const { return FLineColor; }
    void SetLineColor(const QColor &Value);
    QColor InactiveFocusColor() const { return FInactiveFocusColor; }
    void SetInactiveFocusColor(const QColor &Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool RightClickSelects() const { return FRightClickSelects; }
    void SetRightClickSelects(bool Value) { FRightClickSelects = Value; }
    TmcSortType SortType() const { return FSortType; }
    void SetSortType(TmcSortType Value);
    int Indent() const { return FControl.Indent(); }
    void SetIndent(int Value);
    void SetTreeFont(const QFont &Font);
    const TImageList *Images() const { return FImages; }
    void SetImages(const TImageList *Value);
    const TImageList *StateImages() const { return FStateImages; }
    void SetStateImages(const TImageList *Value);
    // Tells this tree's owner of node life and of text and image changes (codes 0 to 3).
    using TOwnerNotify = std::function<void(TmcCustomTreeView *, TmcTreeNode *, const QVariant &, int)>;
    void SetOwnerNotify(TOwnerNotify Notify) { FOwnerNotify = std::move(Notify); }

    TmcTreeNode *Selected() const { return FControl.Selected(); }
    void SetSelected(TmcTreeNode *Node);
    TmcTreeNode *DropTarget() const { return FControl.DropHilite(); }
    void SetDropTarget(TmcTreeNode *Node) { FControl.SetDropHilite(Node); }
    TmcTreeNode *TopItem() const { return FControl.TopItem(); }
    void SetTopItem(TmcTreeNode *Node);
    TmcTreeNode *GetNodeAt(int X, int Y) const;
    THitTests GetHitTestInfoAt(int X, int Y) const;
    bool IsEditing() const;
    QLineEdit *LabelEditor() const { return FEditor; }
    void FullExpand();
    void FullCollapse();
    bool AlphaSort();
    int GetItemHeight() const { return FControl.ItemHeight(); }
    TmcTreeNode *FindNode(const QString &Text, bool VisibleOnly) const
    {
        return FItems.FindNode(Text, VisibleOnly);
    }
    const std::vector<TmcTreeNode *> &SelectedNodes() const { return FSelectedNodes; }
    TmcTreeNode *LastSelected() const { return FLastSelected; }
    TmcTreeNode *RightClickedNode() const { return FRClickNode; }
    TmcTreeHintWindow *HintWindow() const { return FHintWindow; }
    QTimer *ChangeTimer() { return &FChangeTimer; }

    // Multi-selection.
    bool LevelMayMultiSelect(int Level) const;
    bool TakesPartInCheckMultiSelect(const TmcTreeNode *Node) const;
    bool ShowsCheck(const TmcTreeNode *Node) const;
    virtual void SetNodeMultiSelected(TmcTreeNode *Node, bool Value, bool Redraw);
    void ClearMultiSelection(TmcTreeNode *Keep = nullptr);
    void ClearMultiSelectMarks();
    virtual bool IsNodeInClient(const TmcTreeNode *Node, bool UseTop) const;

    // Steps the nodes take through the tree.
    virtual int GetImageIndex(TmcTreeNode *Node);
    virtual int GetSelectedIndex(TmcTreeNode *Node);
    virtual int DoCompare(TmcTreeNode *Node1, TmcTreeNode *Node2, int Data);
    virtual void DoToggleCheckbox(TmcTreeNode *Node);
    virtual void GetDisplayText(TmcTreeNode *Node, QString &S);
    virtual bool IsRowSelect() const;
    void OwnerNotify(TmcTreeNode *Node, const QVariant &Value, int Code);
    bool CanExpand(TmcTreeNode *Node);
    bool CanCollapse(TmcTreeNode *Node);
    void Expand(TmcTreeNode *Node);
    void Collapse(TmcTreeNode *Node);
    bool InternalExpanding() const { return FInternalExpand; }
    void SetInternalExpanding(bool Value) { FInternalExpand = Value; }
    void InvalidateNode(const TmcTreeNode *Node);
    void HideHint();
    // Ends the label edit: Cancel keeps the text, otherwise OnEdited may change it before it is set.
    void FinishLabelEdit(bool Cancel);
    // The state a node is painted in, as the item's custom-draw state.
    TmcItemStates ItemState(const TmcTreeNode *Node) const;

    // Events, sender first.
    std::function<void(TmcCustomTreeView *, TmcTreeNode *, bool &)> OnChanging;
    std::function<void(TmcCustomTreeView *, TmcTreeNode *)> OnChange;
    std::function<void(TmcCustomTreeView *, TmcTreeNode *, bool &)> OnExpanding;
    std::function<void(TmcCustomTreeView *, TmcTreeNode *)> OnExpanded;
    std::function<void(TmcCustomTreeView *, TmcTreeNode *, bool &)> OnCollapsing;
    std::function<void(TmcCustomTreeView *, TmcTreeNode *)> OnCollapsed;
    std::function<void(TmcCustomTreeView *, TmcTreeNode *)> OnDeletion;
    std::function<void(TmcCustomTreeView *, TmcTreeNode *)> OnGetImageIndex;
    std::function<void(TmcCustomTreeView *, TmcTreeNode *)> OnGetSelectedIndex;
    std::function<void(TmcCustomTreeView *, TmcTreeNode *, bool &)> OnEditing;
    std::function<void(TmcCustomTreeView *, TmcTreeNode *, QString &)> OnEdited;
    std::function<void(TmcCustomTreeView *, TmcTreeNode *, TmcTreeNode *, int, int &)> OnCompare;
    std::function<void(TmcCustomTreeView *, TmcTreeNode *, Qt::MouseButton, Qt::KeyboardModifiers, int, int)>
        OnMouseDown, OnMouseUp, OnDblClick;
    std::function<void(TmcCustomTreeView *, TmcTreeNode *, Qt::KeyboardModifiers, int, int)> OnMouseMove;
    // A left press and release in the tree, before OnMouseUp.
    std::function<void(TmcCustomTreeView *)> OnClick;
    std::function<void(TmcCustomTreeView *, TmcTreeNode *)> OnToggleCheckbox;
    std::function<void(TmcCustomTreeView *, TmcTreeNode *, TmcItemStates)> OnCalcNodeAttributes;
    std::function<void(TmcCustomTreeView *, TmcTreeNode *, QRect, TmcItemStates, bool &)> OnDrawText;
    // The canvas OnCalcNodeAttributes and OnDrawText may change or draw on.
    TmcCanvas *Canvas() const { return FCanvas; }

    QSize sizeHint() const override { return {121, 97}; }

protected:
    // The tree control's notifications.
    bool SelChanging(TmcTreeNode *Node) override;
    void SelChanged(TmcTreeNode *Node) override;
    bool ItemExpanding(TmcTreeNode *Node, bool Expand) override;
    void ItemExpanded(TmcTreeNode *Node, bool Expand) override;
    bool BeginLabelEdit(TmcTreeNode *Node) override;
    void EndLabelEdit(TmcTreeNode *Node, const QString *Text) override;
    void DeleteItem(TmcTreeNode *Node) override;
    void InvalidateRect(const QRect &Rect) override;
    void LayoutChanged() override;

    bool CanEdit(TmcTreeNode *Node);
    bool CanChange(TmcTreeNode *Node);
    void Change(TmcTreeNode *Node);

    // Painting.
    virtual void BeginPainting();
    virtual void EndPainting();
    virtual void PrePaintNode(TmcTreeNode *) {}
    virtual void PaintNode(TmcTreeNode *Node, QRect Rect, TmcItemStates State);
    virtual void PostPaintNode(TmcTreeNode *) {}
    virtual void DoDrawText(TmcTreeNode *Node, QRect Rect, TmcItemStates State, bool &DefaultDrawing);
    virtual void DoCalcNodeAttributes(TmcTreeNode *Node, TmcItemStates State);
    void PaintLines(TmcTreeNode *Node, QRect Row);
    void PaintButton(TmcTreeNode *Node, QRect Row);
    void PaintImages(TmcTreeNode *Node, QRect Row, TmcItemStates State);

    // Mouse, keys and hints.
    virtual void TrackButton(int X, int Y);
    virtual void CreateHintWindow(TmcTreeNode *Node);
    void UpdateHint(TmcTreeNode *Node);
    void MultiSelectPress(TmcTreeNode *Node, THitTests Hit, QPoint Pos, Qt::KeyboardModifiers Shift);
    void ToggleByPress(TmcTreeNode *Node);
    void OpenUrl(TmcTreeNode *Node);
    void MouseDownStep(QMouseEvent *Event, bool DoubleClick);

    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void scrollContentsBy(int Dx, int Dy) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void UpdateScrollBars();
    void StartLabelEdit(TmcTreeNode *Node);
    // Takes the label editor down without ending the edit; gives back its text.
    QString CloseLabelEditor();
    void NativeKey(QKeyEvent *Event);
    // False when the key is not the tree's (a plain Space on the multi-selection path).
    bool SpaceKey(Qt::KeyboardModifiers Shift);
    void HintTick();
    void ChangeTimerFired();
    // AutoExpand's single-expand style on a selection change; false when a handler took the new
    // node or the tree away.
    bool SingleExpand(TmcTreeNode *Node);

    TmcTreeControl FControl;
    TmcTreeNodes FItems;
    TmcTVMultiSelectAttributes FMultiSelectAttributes;
    TmcTreeViewOptions FOptions =
        tvoExpandOnDblClk | tvoHideSelection | tvoShowButtons | tvoShowLines | tvoShowRoot | tvoToolTips;
    bool FAutoExpand = false;
    int FChangeDelay = 0;
    QColor FColor;
    QColor FLineColor;
    QColor FInactiveFocusColor;
    bool FReadOnly = false;
    bool FRightClickSelects = false;
    TmcSortType FSortType = TmcSortType::mcstNone;
    const TImageList *FImages = nullptr;
    const TImageList *FStateImages = nullptr;
    TImageList FDefStateImages; // holds no image: it only gives the state column its 16 pixels
    TOwnerNotify FOwnerNotify;

    std::vector<TmcTreeNode *> FSelectedNodes;
    TmcTreeNode *FLastSelected = nullptr;
    TmcTreeNode *FHintNode = nullptr;
    QPointer<TmcTreeHintWindow> FHintWindow;
    QTimer FHintTimer;
    int FHintTicks = 0;
    QTimer FChangeTimer;
    TmcTreeNode *FChangeNode = nullptr;
    TmcTreeNode *FButtonNode = nullptr; // the node whose expand button is held
    bool FButtonPressed = false;
    TmcTreeNode *FRClickNode = nullptr;
    TmcTreeNode *FPrevSelected = nullptr; // selected before the last left press
    TmcTreeNode *FSelectedBefore = nullptr; // selected when the last selection change was asked for
    bool FLeftPressed = false;              // a left press in the tree waits for its release
    bool FInternalExpand = false;
    QLineEdit *FEditor = nullptr;
    TmcCanvas *FCanvas = nullptr; // set while painting
    int FPaintedCount = 0;
    bool FLayoutPending = false;
    QTimer FEditTimer; // a second press on the selected label edits it once no double-click follows
};

// The published form.
class TmcTreeView : public TmcCustomTreeView
{
    Q_OBJECT
public:
    using TmcCustomTreeView::TmcCustomTreeView;
};
