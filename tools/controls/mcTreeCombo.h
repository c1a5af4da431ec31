#pragma once
// The tree combo: a drop-down combo whose drop-down is a tree. Its value is a text; opening selects
// the node with that text, the mouse and the arrow keys move the selection, accepting sets the text
// to the chosen node's, and typing completes the text to the first node that starts with it.

#include "tools/controls/mcCombo.h"
#include "tools/controls/mcTreeView.h"

#include <QHash>

#include <vector>

class TmcCustomTreeCombo;

// The published Boolean properties of a drop-down node, which its stream block holds by name.
struct TmcTreeComboNodeProps
{
    Q_GADGET
    Q_PROPERTY(bool Selectable MEMBER Selectable)
public:
    bool Selectable = true;
};

// A drop-down node that may refuse to be chosen.
class TmcTreeComboTreeNode : public TmcTreeNode
{
public:
    explicit TmcTreeComboTreeNode(TmcTreeNodes *Owner);

    bool Selectable() const { return FProps.Selectable; }
    void SetSelectable(bool Value) { FProps.Selectable = Value; }

    // The stream keeps the published Boolean properties after the children: Int32 count, a byte each.
    int GetDataSize() const override;
    QByteArray WriteTrailing() const override;
    void ReadTrailing(const QByteArray &Bytes) override;

private:
    TmcTreeComboNodeProps FProps;
};

// The drop-down window: a bordered popup the tree fills.
class TmcPopupPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TmcPopupPanel(QWidget *Parent = nullptr);

protected:
    void paintEvent(QPaintEvent *Event) override;
};

// The tree in the drop-down. It never takes the focus; the mouse chooses, holding the button beyond
// its top or bottom scrolls the selection.
class TmcPopupTreeView : public TmcTreeView
{
    Q_OBJECT
public:
    TmcPopupTreeView(TmcCustomTreeCombo *Combo, QWidget *Parent);

    TmcCustomTreeCombo *Combo() const { return FCombo; }
    bool TextFollowsSelection() const { return FTextFollowsSelection; }
    void SetTextFollowsSelection(bool Value) { FTextFollowsSelection = Value; }
    void ResetMouseState();
    bool ScrollTimerRunning() const { return FScrollTimer.isActive(); }
    virtual void StopScrollTimer();
    virtual void StartScrollTimer();

protected:
    void SelChanged(TmcTreeNode *Node) override;
    void DoCalcNodeAttributes(TmcTreeNode *Node, TmcItemStates State) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;

private:
    void ScrollTick();
    // -1 above the tree by more than the combo's height, 1 below, 0 elsewhere.
    int ScrollDirection(const QPoint &Pos) const;

    TmcCustomTreeCombo *FCombo;
    QPoint FLastMousePos{-1, -1};
    QTimer FScrollTimer;
    int FScrollDirection = 0;
    bool FTextFollowsSelection = false;
    bool FReleaseAllowed = true;
    bool FPressStarted = false;
};

enum TmcTreeComboOption : unsigned {
    tcoExpandOnDropDown = 1u << 0,
    tcoLeavesSelectable = 1u << 1, // only nodes without children may be chosen
};

class TmcCustomTreeCombo : public TmcCustomCombo
{
    Q_OBJECT
    Q_PROPERTY(bool ShowMatchText READ ShowMatchText WRITE SetShowMatchText)
    Q_PROPERTY(int DropDownWidth READ DropDownWidth WRITE SetDropDownWidth)
    Q_PROPERTY(bool Sorted READ Sorted WRITE SetSorted)

public:
    explicit TmcCustomTreeCombo(QWidget *Parent = nullptr);
    ~TmcCustomTreeCombo() override;

    bool ShowMatchText() const { return FShowMatchText; }
    void SetShowMatchText(bool Value) { FShowMatchText = Value; }
    int DropDownWidth() const { return FDropDownWidth; }
    void SetDropDownWidth(int Value) { FDropDownWidth = Value; }
    unsigned TreeComboOptions() const { return FTreeComboOptions; }
    void SetTreeComboOptions(unsigned Value) { FTreeComboOptions = Value; }
    bool Sorted() const;
    void SetSorted(bool Value);
    TmcTreeViewOptions TreeOptions() const { return FTreeView->Options(); }
    void SetTreeOptions(TmcTreeViewOptions Value) { FTreeView->SetOptions(Value); }
    const TImageList *Images() const { return FTreeView->Images(); }
    void SetImages(const TImageList *Value);
    TmcTreeNodes *Items() const { return FTreeView->Items(); }
    TmcPopupTreeView *TreeView() const { return FTreeView; }
    TmcPopupPanel *PopupPanel() const { return FPopupPanel; }
    TmcTreeNode *SelectedNode() const { return FSelectedNode; }
    // The image index recorded for a node text, -1 for none.
    int NodeImageIndex(const QString &Text) const;

    bool IsDroppedDown() const override;
    void DropDown() override;
    void CloseUp(bool Select) override;

    // Moves the popup selection from Start by Key (Page Up/Down, Home, End, Up, Down) to a
    // selectable node; false when it does not move.
    bool NavigateTree(TmcTreeNode *Start, int Key);
    virtual bool IsSelectable(TmcTreeNode *Node);
    virtual TmcTreeNode *GetFirstNode();

    // Asked while the nodes are walked: like the tree's painting handlers it may not delete nodes or
    // clear the list (refused) nor destroy the combo. The other handlers and signals may do all three.
    std::function<void(TmcCustomTreeCombo *, TmcTreeNode *, bool &)> OnCheckSelectable;

signals:
    void SelectionChange();

protected:
    friend class TmcPopupTreeView;

    // Descendants show a richer tree: CreatePopupTree makes it in the panel.
    using TPopupTreeMaker = TmcPopupTreeView *(*)(TmcCustomTreeCombo *Combo, QWidget *Panel);
    TmcCustomTreeCombo(QWidget *Parent, TPopupTreeMaker CreatePopupTree);
    virtual void NodeNotify(TmcTreeNode *Node, const QVariant &Value, int Code);
    virtual void SelectNodeByText(const QString &Text);
    virtual void DoSelectionChange();
    virtual void StartSelectionChange();

    QWidget *GetDropDownControl() override;
    QWidget *GetDropDownContainer() override;
    int GetItemCount() override;
    QPoint GetItemSize() override;
    int GetLeftIndent() override;
    void DoDropDown() override;
    void ShowEditCaret() override;
    void PaintContents(QPainter &Canvas) override;
    bool IsEditable() override;
    QRect CalcEditRect() override;
    void PaintItem(QPainter &Canvas, const QRect &Rect, const QString &Text) override;
    void Change() override;
    void CheckCancelMode(const QPoint &Global) override;
    void keyPressEvent(QKeyEvent *Event) override;

    // The steps of a key, true when they took it.
    virtual bool KeyDown(int Key, Qt::KeyboardModifiers Shift);
    virtual bool KeyPress(const QString &Char);

    TmcPopupTreeView *FTreeView = nullptr;

private:
    void SelectText(int Start, int Length);
    TmcTreeNode *NextDepthFirst(TmcTreeNode *Node);

    TmcTreeNode *FOriginalNode = nullptr;
    QString FOriginalText;
    TmcTreeNode *FSelectedNode = nullptr;
    TmcPopupPanel *FPopupPanel;
    bool FShowMatchText = true;
    unsigned FTreeComboOptions = tcoExpandOnDropDown;
    int FDropDownWidth = 0;
    bool FDestroying = false;
    // The image index of every popup node by its case-folded text. Equally named nodes keep the
    // order they were made in, and the first made answers for the name.
    struct TNodeImage
    {
        quint64 Order;
        int Image;
        const TmcTreeNode *Node; // whose entry it is: renaming or deleting moves exactly that one
    };
    QHash<QString, std::vector<TNodeImage>> FNodeImages;
    quint64 FNodeImageOrder = 0;
};
