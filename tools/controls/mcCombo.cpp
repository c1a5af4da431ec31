#include "tools/controls/mcCombo.h"

#include "platform/screen/ScreenInfo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QStyleOption>
#include <QWindow>

// One watch serves every combo: whichever drops down installs it, any close-up removes it.
class TComboMouseHook : public QObject
{
public:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
};

namespace {

TComboMouseHook *GHook = nullptr;
// The combo that installed the watch; destroying it takes the watch away with it.
QPointer<TmcCustomCombo> GHookOwner;

// The combo with the focus, when it is dropped down; else the one that dropped down last, which
// is without the focus only for as long as a window system lets its drop-down take the activation.
TmcCustomCombo *ActiveDroppedCombo()
{
    auto *combo = qobject_cast<TmcCustomCombo *>(QApplication::focusWidget());
    if (combo && combo->IsDroppedDown())
        return combo;
    combo = GHookOwner.data();
    return combo && combo->IsDroppedDown() ? combo : nullptr;
}

// Closes once the current event is handled, and only if nothing closed the drop-down meanwhile.
void PostCloseUp(TmcCustomCombo *Combo)
{
    QMetaObject::invokeMethod(
        Combo,
        [Combo] {
            if (Combo->IsDroppedDown())
                Combo->CloseUp(true);
        },
        Qt::QueuedConnection);
}

QRect GlobalRect(const QWidget *Widget)
{
    return QRect(Widget->mapToGlobal(QPoint(0, 0)), Widget->size());
}

} // namespace

bool TComboMouseHook::eventFilter(QObject *Watched, QEvent *Event)
{
    const QEvent::Type type = Event->type();
    TmcCustomCombo *combo = nullptr;
    switch (type) {
    case QEvent::WindowDeactivate:
    case QEvent::Move:
        // The window manager owns the title bar: a click there shows here only as the combo's
        // window moving or losing activation.
        combo = ActiveDroppedCombo();
        if (combo && Watched == combo->window() && !combo->DropDownTookActivation())
            PostCloseUp(combo);
        return false;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonPress:
        break;
    default:
        return false;
    }
    // Each input event reaches its window once and then its widgets, maybe several times over as it
    // propagates; look at it on the window only. Events posted below go to a widget and pass.
    if (!qobject_cast<QWindow *>(Watched))
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(Event);
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) &&
        mouse->button() != Qt::LeftButton)
        return false;
    combo = ActiveDroppedCombo();
    QWidget *control = combo ? combo->GetDropDownControl() : nullptr;
    if (!control)
        return false;
    const QPoint global = mouse->globalPosition().toPoint();
    if (GlobalRect(control).contains(global))
        return false;
    if (type == QEvent::NonClientAreaMouseButtonPress) {
        PostCloseUp(combo);
        return false;
    }
    QPoint local = control->mapFromGlobal(global);
    local.setX(qMax(-1, local.x()));
    local.setY(qMax(-1, local.y()));
    QCoreApplication::postEvent(control,
                                new QMouseEvent(type, QPointF(local), QPointF(global), mouse->button(),
                                                mouse->buttons(), mouse->modifiers()));
    return false;
}

TmcDropDownButton::TmcDropDownButton(TmcCustomCombo *Combo, QWidget *Parent) : QWidget(Parent), FCombo(Combo)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

void TmcDropDownButton::SetState(TButtonState Value)
{
    if (Value == FState)
        return;
    FState = Value;
    update();
}

void TmcDropDownButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    bool defaultDraw = true;
    const TButtonState state = isEnabled() ? FState : TButtonState::bsDisabled;
    FCombo->DrawButton(p, rect(), defaultDraw, false, state);
    if (defaultDraw) {
        QStyleOptionButton opt;
        opt.initFrom(this);
        if (state == TButtonState::bsDown)
            opt.state |= QStyle::State_Sunken;
        style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, this);
    }
}

void TmcDropDownButton::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton)
        SetState(TButtonState::bsDown);
    FCombo->BtnMouseDown(Event->button());
}

void TmcDropDownButton::mouseMoveEvent(QMouseEvent *Event)
{
    // Dragging off the pressed button lets it go, as letting the mouse button up would.
    if (FState == TButtonState::bsDown && !rect().contains(Event->position().toPoint())) {
        SetState(TButtonState::bsUp);
        releaseMouse();
    }
}

void TmcDropDownButton::mouseReleaseEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton)
        SetState(TButtonState::bsUp);
}

void TmcDropDownButton::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(Event);
}

TmcCustomCombo::TmcCustomCombo(QWidget *Parent) : QLineEdit(Parent)
{
    const int scrollBar = ScreenInfo().VertScrollBarWidth();
    FBtnParent = new TBtnWinControl(this);
    FBtnParent->resize(IntMax(scrollBar + 4, 17), 17);
    FButton = new TmcDropDownButton(this, FBtnParent);
    FButton->setGeometry(0, 0, FBtnParent->width(), FBtnParent->height());
    FButton->resize(IntMax(scrollBar, 15), FButton->height());
    setCursor(FSavedCursor);
    connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
    UpdateButtonPosition();
}

TmcCustomCombo::~TmcCustomCombo()
{
    if (GHookOwner == this || GHookOwner.isNull())
        RemoveMouseHook();
}

QObject *TmcCustomCombo::ComboMouseHook()
{
    return GHook;
}

void TmcCustomCombo::RemoveMouseHook()
{
    if (!GHook)
        return;
    qApp->removeEventFilter(GHook);
    GHook->deleteLater();
    GHook = nullptr;
    GHookOwner = nullptr;
}

void TmcCustomCombo::PrepareDropDownContainer(QWidget &Container)
{
    Container.setParent(this, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    Container.setAttribute(Qt::WA_ShowWithoutActivating);
    Container.setFocusPolicy(Qt::NoFocus);
    Container.setAutoFillBackground(true);
}

void TmcCustomCombo::SetStyle(TmcComboStyle Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    if (FStyle == TmcComboStyle::csDropDownList) {
        SetEditReadOnly(true);
        HideEditCaret();
    } else {
        ShowEditCaret();
    }
}

void TmcCustomCombo::SetReadOnly(bool Value)
{
    FReadOnly = Value;
    SetEditReadOnly(Value);
}

void TmcCustomCombo::SetButtonStyle(int Value)
{
    if (Value == FButtonStyle)
        return;
    FButtonStyle = Value;
    FButton->update();
}

void TmcCustomCombo::HideEditCaret()
{
    // A read-only edit shows no caret.
    SetEditReadOnly(true);
}

void TmcCustomCombo::ShowEditCaret()
{
    // The caret comes back, but a read-only combo stays read-only: otherwise a paste from the context
    // menu could change it while its drop-down is open.
    SetEditReadOnly(IsReadOnly());
}

void TmcCustomCombo::SetEditReadOnly(bool Value)
{
    // The edit picks its own cursor when its read-only state changes; the combo's rule wins, and
    // the cursor a program set is kept for later.
    FSettingCursor = true;
    setReadOnly(Value);
    setCursor(FStyle == TmcComboStyle::csDropDownList ? Qt::ArrowCursor : FSavedCursor);
    FSettingCursor = false;
}

bool TmcCustomCombo::IsButtonVisible() const
{
    return !FBtnParent->isHidden();
}

int TmcCustomCombo::GetButtonWidth() const
{
    return FBtnParent->width();
}

namespace {

// The area inside the edit's frame, which the button and the text share.
QRect ClientRect(const QLineEdit &Edit)
{
    QStyleOptionFrame opt;
    opt.initFrom(&Edit);
    opt.rect = Edit.rect();
    opt.lineWidth =
        Edit.hasFrame() ? Edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &Edit) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    return Edit.style()->subElementRect(QStyle::SE_LineEditContents, &opt, &Edit);
}

} // namespace

QRect TmcCustomCombo::GetTextRect()
{
    QRect r = ClientRect(*this);
    if (IsButtonVisible())
        r.setRight(FBtnParent->x() - 1);
    return r;
}

int TmcCustomCombo::GetTopIndent() const
{
    return hasFrame() ? 0 : 1;
}

QRect TmcCustomCombo::CalcEditRect()
{
    // In client coordinates, right and bottom exclusive.
    const QRect client = ClientRect(*this);
    const int right = IsButtonVisible() ? FBtnParent->x() - client.x() - 1 : client.width() - 2;
    const int left = (hasFrame() ? 0 : 1) + GetLeftIndent();
    const int top = GetTopIndent();
    const int bottom = client.height() + 1;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void TmcCustomCombo::SetEditRect()
{
    const QRect client = ClientRect(*this);
    const QRect edit = CalcEditRect();
    setTextMargins(edit.left(), edit.top(), IntMax(0, client.width() - (edit.right() + 1)), 0);
}

void TmcCustomCombo::UpdateButtonPosition()
{
    const QRect client = ClientRect(*this);
    const int width = FButton->width();
    FBtnParent->setGeometry(client.right() + 1 - width, client.top(), width, client.height());
    if (hasFrame())
        FButton->setGeometry(0, 0, width, FBtnParent->height());
    else
        FButton->setGeometry(0, -1, width, FBtnParent->height() + 1);
    SetEditRect();
}

void TmcCustomCombo::DrawButton(QPainter &Canvas, const QRect &Rect, bool &DefaultDraw, bool PaintCopy,
                                TButtonState ButtonState)
{
    DefaultDraw = false;
    if (FButtonStyle == 1)
        DrawComboButton(Canvas, Rect, ButtonState, PaintCopy, isEnabled(), FButton);
    else
        DrawEllipsisButton(Canvas, Rect, ButtonState, PaintCopy, FButton->palette());
}

void TmcCustomCombo::BtnMouseDown(Qt::MouseButton Button)
{
    if (Button != Qt::LeftButton)
        return;
    if (IsDroppedDown()) {
        CloseUp(true);
        return;
    }
    if (focusPolicy() != Qt::NoFocus && isEnabled() && isVisible())
        setFocus(Qt::MouseFocusReason);
    if (hasFocus())
        PostDropDown();
}

void TmcCustomCombo::PostDropDown()
{
    // A combo hidden before the call comes (its window closed meanwhile) leaves no drop-down behind.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isVisible())
                DropDown();
        },
        Qt::QueuedConnection);
}

void TmcCustomCombo::DropDown()
{
    if (!GHook) {
        GHook = new TComboMouseHook;
        GHookOwner = this;
        qApp->installEventFilter(GHook);
    }
    // Handlers may fill the drop-down here, so nothing is measured before. One may also show a box
    // whose event loop outlives the combo.
    const QPointer<TmcCustomCombo> self(this);
    DoDropDown();
    if (!self)
        return;
    QWidget *container = GetDropDownContainer();
    QWidget *control = GetDropDownControl();
    if (!container)
        return;

    QPoint p = mapToGlobal(QPoint(0, 0));
    const int border = 2;
    const QPoint item = GetItemSize();
    const int count = GetItemCount();
    const int rows = IntMax(0, IntMin(FDropDownCount, count));
    const int h = (count > 0 ? rows * item.y() : height()) + border;
    const int w = IntMax(width(), item.x() + border + 2 * ScreenInfo().VertScrollBarWidth());
    const QScreen *scr = screen();
    const QRect desk = scr ? scr->geometry() : QRect();
    // Near the right edge the drop-down lines up with the combo's right edge; near the bottom it
    // opens above the combo.
    if (desk.x() + desk.width() - w < p.x())
        p.rx() += width() - w;
    if (desk.y() + desk.height() < p.y() + height() + h)
        p.ry() -= height() + h;

    if (control) {
        QPalette pal = container->palette();
        pal.setColor(QPalette::Window, control->palette().color(control->backgroundRole()));
        container->setPalette(pal);
    }
    const bool onTop = window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (container->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop)
        container->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    container->setGeometry(p.x(), p.y() + height(), w, h);
    container->show();
    container->raise();
    if (control)
        control->repaint();
    ShowEditCaret();
}

void TmcCustomCombo::CloseUp(bool Select)
{
    Q_UNUSED(Select);
    const auto unhook = qScopeGuard([] { RemoveMouseHook(); });
    SelectEditText();
    if (IsDroppedDown()) {
        if (QWidget *container = GetDropDownContainer())
            container->hide();
        update();
        QWidget *control = GetDropDownControl();
        if (control && control->hasFocus())
            setFocus();
    }
    if (FStyle == TmcComboStyle::csDropDownList)
        HideEditCaret();
}

bool TmcCustomCombo::DropDownTookActivation()
{
    QWidget *container = GetDropDownContainer();
    return container && container->windowHandle() &&
           QGuiApplication::focusWindow() == container->windowHandle();
}

void TmcCustomCombo::CheckCancelMode(const QPoint &Global)
{
    QWidget *control = GetDropDownControl();
    const bool overControl = control && GlobalRect(control).contains(Global);
    if (!overControl && !GlobalRect(this).contains(Global))
        CloseUp(false);
}

void TmcCustomCombo::Reset()
{
    SelectEditText();
    MarkModified(false);
    update();
}

bool TmcCustomCombo::HandleDropDownKeys(int Key, Qt::KeyboardModifiers Shift)
{
    const bool alt = Shift.testFlag(Qt::AltModifier);
    const bool enter = Key == Qt::Key_Return || Key == Qt::Key_Enter;
    if ((enter || Key == Qt::Key_Escape) && IsDroppedDown() && !alt) {
        CloseUp(enter);
        return true;
    }
    if ((Key == Qt::Key_Up || Key == Qt::Key_Down) && alt) {
        if (IsDroppedDown())
            CloseUp(true);
        else
            DropDown();
        return true;
    }
    return false;
}

int TmcCustomCombo::TypedChar(const QKeyEvent &Event)
{
    const int key = Event.key();
    const Qt::KeyboardModifiers mods = Event.modifiers();
    if (mods.testFlag(Qt::ControlModifier) && !mods.testFlag(Qt::AltModifier) && key >= Qt::Key_A &&
        key <= Qt::Key_Z)
        return key - Qt::Key_A + 1;
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    default:
        break;
    }
    const QString text = Event.text();
    if (text.isEmpty() || text.at(0).unicode() < 32 || text.at(0).unicode() == 127)
        return 0;
    return text.at(0).unicode();
}

bool TmcCustomCombo::SwallowsChar(int Char)
{
    if (IsReadOnly())
        return true;
    const bool edits = Char == 8 || Char == 22 || Char == 24 || Char >= 32;
    if (edits && !IsEditable())
        return true;
    return Char == 27;
}

bool TmcCustomCombo::event(QEvent *Event)
{
    if (Event->type() == QEvent::ShortcutOverride && IsDroppedDown()) {
        // While dropped down these keys close the drop-down; no window shortcut may take them.
        const auto *key = static_cast<QKeyEvent *>(Event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Up:
        case Qt::Key_Down:
            Event->accept();
            return true;
        default:
            break;
        }
    }
    if (Event->type() == QEvent::KeyPress && IsDroppedDown()) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            // The close-up's handlers may run a box's event loop that outlives the combo.
            const QPointer<TmcCustomCombo> self(this);
            CloseUp(true);
            if (!self) {
                Event->accept();
                return true;
            }
        }
    }
    if (Event->type() == QEvent::CursorChange && !FSettingCursor)
        FSavedCursor = cursor().shape();
    return QLineEdit::event(Event);
}

void TmcCustomCombo::keyPressEvent(QKeyEvent *Event)
{
    const int key = Event->key();
    const bool enterOrEscape = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
    // Enter and Escape while dropped down end here, whatever they did to the drop-down; closed,
    // they go on to the window (its default button, its cancel), except an Escape that undoes an edit.
    const bool droppedDown = IsDroppedDown();
    if (isModified() && !droppedDown && key == Qt::Key_Escape) {
        Reset();
        Event->accept();
        return;
    }
    if (HandleDropDownKeys(key, Event->modifiers()) || (enterOrEscape && droppedDown)) {
        Event->accept();
        return;
    }
    const int typed = TypedChar(*Event);
    if (typed && !enterOrEscape && SwallowsChar(typed)) {
        Event->accept();
        return;
    }
    QLineEdit::keyPressEvent(Event);
}

void TmcCustomCombo::mousePressEvent(QMouseEvent *Event)
{
    QLineEdit::mousePressEvent(Event);
    if (FStyle != TmcComboStyle::csDropDownList)
        return;
    if (IsDroppedDown() || Event->button() != Qt::LeftButton) {
        CloseUp(true);
    } else {
        PostDropDown();
        if (QWidget::mouseGrabber() == this)
            releaseMouse();
    }
}

void TmcCustomCombo::mouseDoubleClickEvent(QMouseEvent *Event)
{
    // In list style the second click of a double click is one more press on the text, which closes
    // the drop-down the first one opened; it picks no word.
    if (FStyle == TmcComboStyle::csDropDownList)
        mousePressEvent(Event);
    else
        QLineEdit::mouseDoubleClickEvent(Event);
}

void TmcCustomCombo::mouseMoveEvent(QMouseEvent *Event)
{
    FSettingCursor = true;
    setCursor(FStyle == TmcComboStyle::csDropDownList ? Qt::ArrowCursor : FSavedCursor);
    FSettingCursor = false;
    QLineEdit::mouseMoveEvent(Event);
}

void TmcCustomCombo::focusInEvent(QFocusEvent *Event)
{
    QLineEdit::focusInEvent(Event);
    if (FReclaimingFocus) {
        FReclaimingFocus = false;
        return;
    }
    if (!QApplication::mouseButtons().testFlag(Qt::LeftButton))
        SelectEditText();
    setModified(false);
    if (FStyle == TmcComboStyle::csDropDownList) {
        update();
        ShowEditCaret();
        HideEditCaret();
    }
}

void TmcCustomCombo::focusOutEvent(QFocusEvent *Event)
{
    if (DropDownTookActivation()) {
        // Some window systems activate a tool window when it is shown or clicked, whatever it asks;
        // the drop-down is part of the combo, so the combo's window takes the activation back and
        // the combo carries on as though it had kept the focus.
        FReclaimingFocus = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (DropDownTookActivation())
                    window()->activateWindow();
                else
                    FReclaimingFocus = false;
            },
            Qt::QueuedConnection);
        QLineEdit::focusOutEvent(Event);
        return;
    }
    QLineEdit::focusOutEvent(Event);
    QWidget *container = GetDropDownContainer();
    QWidget *gaining = QApplication::focusWidget();
    if (container && !(gaining && (gaining == container || container->isAncestorOf(gaining)))) {
        const QPointer<TmcCustomCombo> self(this);
        CloseUp(true);
        if (!self)
            return;
    }
    if (FStyle == TmcComboStyle::csDropDownList)
        update();
}

void TmcCustomCombo::paintEvent(QPaintEvent *Event)
{
    QLineEdit::paintEvent(Event);
    QPainter p(this);
    PaintContents(p);
}

void TmcCustomCombo::resizeEvent(QResizeEvent *Event)
{
    QLineEdit::resizeEvent(Event);
    UpdateButtonPosition();
}

void TmcCustomCombo::changeEvent(QEvent *Event)
{
    QLineEdit::changeEvent(Event);
    if (Event->type() == QEvent::FontChange || Event->type() == QEvent::StyleChange)
        SetEditRect();
    // The drop-down is a window of its own: it would stay on the screen, and its watch on the
    // application, for a combo that can no longer be used.
    if (Event->type() == QEvent::EnabledChange && !isEnabled() && IsDroppedDown())
        CloseUp(false);
}

void TmcCustomCombo::hideEvent(QHideEvent *Event)
{
    QLineEdit::hideEvent(Event);
    if (IsDroppedDown())
        CloseUp(false);
}
