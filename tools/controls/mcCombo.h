#pragma once
// The drop-down combo: an edit with a drop-down button at its right edge. It places and shows a
// drop-down window and closes it when the user clicks elsewhere, and keeps the keyboard rules of a
// combo box; what the drop-down holds is the descendants' (the tree combo shows a tree in it).
//
// The drop-down is a frameless tool window that never takes the focus, so keys keep going to the
// edit. While one is open, one application event filter stands watch for every combo: mouse input
// outside the drop-down is handed to the drop-down's control, and deactivating or moving the combo's
// window (a title-bar click belongs to the window manager) closes the drop-down, accepting its value.

#include "tools/controls/mcCommon.h"

#include <QLineEdit>
#include <QPointer>

class TmcCustomCombo;

enum class TmcComboStyle { csDropDown, csDropDownList };

// The button's container, a child of the combo at its right edge.
class TBtnWinControl : public QWidget
{
    Q_OBJECT

public:
    explicit TBtnWinControl(QWidget *Parent) : QWidget(Parent) {}
};

// The drop-down button. It paints through the combo's DrawButton, and dragging off it while it is
// pressed releases it.
class TmcDropDownButton : public QWidget
{
    Q_OBJECT

public:
    TmcDropDownButton(TmcCustomCombo *Combo, QWidget *Parent);
    TButtonState State() const { return FState; }

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    void SetState(TButtonState Value);

    TmcCustomCombo *FCombo;
    TButtonState FState = TButtonState::bsUp;
};

class TmcCustomCombo : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(int DropDownCount READ GetDropDownCount WRITE SetDropDownCount)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool AllowClearKey READ GetAllowClearKey WRITE SetAllowClearKey)

public:
    explicit TmcCustomCombo(QWidget *Parent = nullptr);
    ~TmcCustomCombo() override;

    int GetDropDownCount() const { return FDropDownCount; }
    virtual void SetDropDownCount(int Value) { FDropDownCount = Value; }
    TmcComboStyle GetStyle() const { return FStyle; }
    void SetStyle(TmcComboStyle Value);
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    bool GetAllowClearKey() const { return FAllowClearKey; }
    void SetAllowClearKey(bool Value) { FAllowClearKey = Value; }
    // 1 gives the combo arrow face, anything else the ellipsis face.
    int GetButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(int Value);

    TBtnWinControl *ButtonContainer() const { return FBtnParent; }
    TmcDropDownButton *Button() const { return FButton; }

    virtual bool IsDroppedDown() const { return false; }
    virtual void DropDown();
    virtual void CloseUp(bool Select);
    // Drops the combo down once the events now queued are handled, as a posted message did.
    void PostDropDown();

    // The button's face; DefaultDraw left true would ask for a plain button face under it.
    virtual void DrawButton(QPainter &Canvas, const QRect &Rect, bool &DefaultDraw, bool PaintCopy,
                            TButtonState ButtonState);
    virtual void BtnMouseDown(Qt::MouseButton Button);

    // The installed watch over the application's input while a drop-down is open; null when closed.
    static QObject *ComboMouseHook();

signals:
    // OnDropDown: before the drop-down is measured, so handlers may fill it.
    void DroppingDown();
    // OnCloseUp, raised by the descendants' close-up.
    void ClosedUp(bool Select);

protected:
    // Makes Container the combo's drop-down window: frameless, a tool window of the combo's window,
    // never activated and never focused.
    void PrepareDropDownContainer(QWidget &Container);

    virtual QWidget *GetDropDownControl() = 0;
    virtual QWidget *GetDropDownContainer() = 0;
    virtual int GetItemCount() = 0;
    // Width (x) and height (y) of one row.
    virtual QPoint GetItemSize() = 0;
    virtual int GetLeftIndent() { return 0; }
    virtual void HideEditCaret();
    virtual void PaintContents(QPainter &) {}
    virtual void ShowEditCaret();
    virtual bool IsButtonVisible() const;
    virtual void MarkModified(bool Value) { setModified(Value); }
    virtual bool IsEditable() { return true; }
    virtual bool EditCanModify() { return !IsReadOnly(); }
    virtual QRect GetTextRect();
    virtual QRect CalcEditRect();
    virtual int GetButtonWidth() const;
    virtual void DoDropDown() { emit DroppingDown(); }
    virtual bool HandleDropDownKeys(int Key, Qt::KeyboardModifiers Shift);
    virtual void Reset();
    virtual void SetEditRect();
    virtual void UpdateButtonPosition();
    virtual bool IsReadOnly() const { return FReadOnly; }
    virtual void DoCloseUp(bool Select) { emit ClosedUp(Select); }
    virtual int GetTopIndent() const;
    virtual void PaintItem(QPainter &Canvas, const QRect &Rect, const QString &Text) = 0;
    virtual void SelectEditText() { selectAll(); }
    // Closes, dropping the choice, when Global lies neither over the drop-down control nor over the combo.
    virtual void CheckCancelMode(const QPoint &Global);
    // Runs on every text change, from the user or the program: the text counts as modified.
    virtual void Change() { setModified(true); }

    bool event(QEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;

private:
    friend class TComboMouseHook;

    // The character a key press types, as the native edit saw it (Ctrl+V as 22); 0 for none.
    static int TypedChar(const QKeyEvent &Event);
    bool SwallowsChar(int Char);
    static void RemoveMouseHook();
    void SetEditReadOnly(bool Value);
    // True when the window system made the drop-down the active window.
    bool DropDownTookActivation();

    TBtnWinControl *FBtnParent;
    TmcDropDownButton *FButton;
    int FDropDownCount = 8;
    int FButtonStyle = 1;
    TmcComboStyle FStyle = TmcComboStyle::csDropDown;
    bool FReadOnly = false;
    bool FAllowClearKey = false;
    Qt::CursorShape FSavedCursor = Qt::IBeamCursor;
    bool FSettingCursor = false;
    bool FReclaimingFocus = false;
};
