/*
 * Chooses the window that a box or dialog belongs to and works out where windows go on the screen.
 * BoxOwner picks the owner, falling back on a list of recently active windows that TActiveWindows
 * builds from focus changes; AttachBox, ExecDialogFor and ShowMessageBox build on that choice.
 * Positions pass through PlacedFrame, which works on frame rectangles, so FrameMargins supplies
 * the difference between a window's inner area and its frame. Placement that needs the final size
 * waits for the Show event in a one-shot event filter owned by the window.
 */
#include "WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {

// A QPointer, so it turns null by itself when the main window is destroyed.
QPointer<QWidget> MainWindow;
// Marks a window whose first showing is placed already.
constexpr const char *kPlaced = "PlacedOnFirstShowing";

// Qt reports a minimized window as visible, so both states are tested. Null gives false, so a
// lookup's result can be passed straight in.
bool IsShown(const QWidget *Window)
{
    return Window && Window->isVisible() && !Window->isMinimized();
}

// The windows that were active, the latest first. A box asked for right after a dialog closed finds
// no active window, since the window manager has not handed the focus back yet; the window the user
// worked in before is then the one still shown that was active last.
class TActiveWindows : public QObject
{
public:
    static TActiveWindows &Instance()
    {
        static auto *Windows = new TActiveWindows;
        return *Windows;
    }

    QWidget *LatestShown() const
    {
        for (const QPointer<QWidget> &Window : FWindows)
            if (IsShown(Window))
                return Window;
        return nullptr;
    }

private:
    TActiveWindows() : QObject(qApp)
    {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &TActiveWindows::Activated);
        if (QWidget *Active = QApplication::activeWindow())
            Remember(Active);
    }

    // Focus on no window at all leaves the list alone, which is what keeps the last active window
    // known in the gap after a dialog closes. A QWindow that backs no top-level widget is ignored.
    void Activated(QWindow *Window)
    {
        if (!Window)
            return;
        for (QWidget *Widget : QApplication::topLevelWidgets())
            if (Widget->windowHandle() == Window) {
                Remember(Widget);
                return;
            }
    }

    void Remember(QWidget *Widget)
    {
        // Short-lived windows such as menus and tooltips would make poor owners, since a box goes
        // when its parent does.
        const Qt::WindowType Type = Widget->windowType();
        if (Type == Qt::Popup || Type == Qt::ToolTip || Type == Qt::SplashScreen)
            return;
        // Erasing before inserting keeps a window in the list at most once and drops the entries
        // whose windows are gone: with A, B, C listed, activating C gives C, A, B.
        std::erase_if(FWindows,
                      [Widget](const QPointer<QWidget> &Known) { return !Known || Known == Widget; });
        FWindows.insert(FWindows.begin(), Widget);
        constexpr size_t kKept = 16;
        if (FWindows.size() > kKept)
            FWindows.resize(kKept);
    }

    std::vector<QPointer<QWidget>> FWindows;
};

void FollowActiveWindows()
{
    // Widgets need a QApplication. Without one nothing is created, and a later call tries again.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        TActiveWindows::Instance();
}

// The owners count too: a dialog without the hint whose parent window has it still gives true.
bool StaysOnTop(const QWidget *Window)
{
    for (; Window; Window = Window->parentWidget() ? Window->parentWidget()->window() : nullptr)
        if (Window->windowFlags() & Qt::WindowStaysOnTopHint)
            return true;
    return false;
}

// The window frame's margins; before a window is first mapped they are unknown, and the main
// window's, drawn by the same window manager, stand in for them.
QMargins FrameMargins(const QWidget *Window)
{
    for (const QWidget *Known : {Window, static_cast<const QWidget *>(MainWindow.data())}) {
        if (!Known || !Known->isVisible())
            continue;
        const QRect Inner = Known->geometry();
        const QRect Outer = Known->frameGeometry();
        const QMargins Margins(Inner.left() - Outer.left(), Inner.top() - Outer.top(),
                               Outer.right() - Inner.right(), Outer.bottom() - Inner.bottom());
        if (!Margins.isNull() || Known == Window)
            return Margins;
    }
    return {};
}

// The centre is taken from the owner's frame, and the limits from the owner's screen, which need
// not be the main window's. Only the position is used: a dialog wider than the screen keeps its
// size and starts at the left edge of the available area.
void CentreOver(QWidget *Window, const QWidget *Owner)
{
    const QMargins Margins = FrameMargins(Window);
    QRect Outer = Window->geometry().marginsAdded(Margins);
    Outer.moveCenter(Owner->frameGeometry().center());
    const QScreen *Screen = Owner->screen();
    Window->move(Screen ? PlacedFrame(Outer, Screen->availableGeometry(), false).topLeft() : Outer.topLeft());
}

// Centres a dialog over its owner as it is shown, when its size is known.
class TCentreOver : public QObject
{
public:
    TCentreOver(QWidget *Window, QWidget *Owner) : QObject(Window), FOwner(Owner)
    {
        Window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        // A spontaneous Show comes from the window system, for example on restoring a minimized
        // window, and must not move it.
        if (Event->type() == QEvent::Show && !Event->spontaneous()) {
            Watched->removeEventFilter(this);
            if (FOwner)
                CentreOver(static_cast<QWidget *>(Watched), FOwner);
            // The filter is still running its own method here, so its deletion waits for the event
            // loop. Returning false afterwards lets the dialog handle its Show event as usual.
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> FOwner;
};

class TFirstShowing : public QObject
{
public:
    TFirstShowing(QWidget *Window, bool Centre) : QObject(Window), FCentre(Centre)
    {
        // ExecDialogFor finds a pending placement by this name.
        setObjectName(kName);
        Window->installEventFilter(this);
    }
    static constexpr const char *kName = "FirstShowingPlacement";

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Show && !Event->spontaneous()) {
            Watched->removeEventFilter(this);
            PlaceWindow(static_cast<QWidget *>(Watched), FCentre);
            deleteLater();
        }
        return false;
    }

private:
    bool FCentre;
};

} // namespace

void SetPlacementMainWindow(QWidget *Window)
{
    MainWindow = Window;
    FollowActiveWindows();
}

QWidget *BoxOwner(QWidget *Asker)
{
    FollowActiveWindows();
    // A hidden window speaks through the shown window that owns it.
    for (QWidget *Window = Asker ? Asker->window() : nullptr; Window;
         Window = Window->parentWidget() ? Window->parentWidget()->window() : nullptr)
        if (IsShown(Window))
            return Window;
    if (QWidget *Modal = QApplication::activeModalWidget(); IsShown(Modal))
        return Modal;
    if (QWidget *Active = QApplication::activeWindow(); IsShown(Active))
        return Active;
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        if (QWidget *Latest = TActiveWindows::Instance().LatestShown())
            return Latest;
    return IsShown(MainWindow) ? MainWindow.data() : nullptr;
}

void AttachBox(QWidget *Box, QWidget *Asker)
{
    QWidget *Owner = BoxOwner(Asker);
    if (!Owner || Owner == Box)
        return;
    // Without a window type, setParent would embed the box inside its owner instead of opening it
    // as a window.
    Qt::WindowFlags Flags = Box->windowFlags();
    if (!(Flags & Qt::Window))
        Flags |= Qt::Dialog;
    if (StaysOnTop(Owner))
        Flags |= Qt::WindowStaysOnTopHint;
    Box->setParent(Owner, Flags);
}

int ExecDialogFor(QDialog *Dialog, QWidget *Asker)
{
    QWidget *Owner = BoxOwner(Asker);
    if (!Owner || Owner == Dialog)
        return Dialog->exec();
    // The dialog may be destroyed while exec runs its event loop; the flags are restored only if
    // it still exists.
    const QPointer<QDialog> Guard(Dialog);
    const Qt::WindowFlags Flags = Dialog->windowFlags();
    if (StaysOnTop(Owner) && !(Flags & Qt::WindowStaysOnTopHint))
        Dialog->setWindowFlags(Flags | Qt::WindowStaysOnTopHint);
    // Over the asking window, also at the dialog's first showing, which would centre it on the screen.
    for (QObject *First : Dialog->findChildren<QObject *>(TFirstShowing::kName, Qt::FindDirectChildrenOnly)) {
        // A pending first placement would run on the same Show event and compete with TCentreOver,
        // so its filter goes first. The window stays marked as placed, so it gets no other first
        // placement later.
        Dialog->removeEventFilter(First);
        First->deleteLater();
    }
    new TCentreOver(Dialog, Owner);
    const int Result = Dialog->exec();
    // Changing window flags hides a window, so a dialog that is showing again by now keeps the
    // ones it has.
    if (Guard && Guard->windowFlags() != Flags && !Guard->isVisible())
        Guard->setWindowFlags(Flags);
    return Result;
}

QMessageBox::StandardButton ShowMessageBox(QWidget *Asker, QMessageBox::Icon Icon, const QString &Title,
                                           const QString &Text, QMessageBox::StandardButtons Buttons,
                                           Qt::TextFormat Format)
{
    const QPointer<QMessageBox> Box = new QMessageBox(Icon, Title, Text, Buttons);
    Box->setTextFormat(Format);
    AttachBox(Box, Asker);
    const int Answer = Box->exec();
    // Null here means the owner was destroyed during exec and took the box with it, so there is no
    // answer to read and nothing to delete.
    if (!Box)
        return QMessageBox::NoButton;
    delete Box.data();
    return QMessageBox::StandardButton(Answer);
}

QRect PlacedFrame(const QRect &Frame, const QRect &Area, bool Centre)
{
    // Shrinking comes first because std::clamp needs its lower bound not above its upper one. On a
    // 1920 by 1080 area at the origin, an 800 by 600 frame at (1500, 900) has its left limited to
    // 1120 and its top to 480; centred, it lands at (560, 240).
    QRect Result(Frame.topLeft(),
                 QSize(std::min(Frame.width(), Area.width()), std::min(Frame.height(), Area.height())));
    if (Centre)
        Result.moveTopLeft(Area.topLeft() + QPoint((Area.width() - Result.width()) / 2,
                                                   (Area.height() - Result.height()) / 2));
    Result.moveLeft(std::clamp(Result.left(), Area.left(), Area.left() + Area.width() - Result.width()));
    Result.moveTop(std::clamp(Result.top(), Area.top(), Area.top() + Area.height() - Result.height()));
    return Result;
}

QRect PlacementArea()
{
    const QScreen *Screen = MainWindow ? MainWindow->screen() : QGuiApplication::primaryScreen();
    return Screen ? Screen->availableGeometry() : QRect();
}

void PlaceWindow(QWidget *Window, bool Centre)
{
    const QRect Area = PlacementArea();
    if (!Window || Area.isEmpty())
        return;
    const QMargins Margins = FrameMargins(Window);
    const QRect Outer = Window->geometry().marginsAdded(Margins);
    const QRect Placed = PlacedFrame(Outer, Area, Centre);
    // The sizes compared are the frame's, while resize takes the inner size. With 34 pixels of
    // vertical margins, an inner height of 1100 makes a frame of 1134; on an area 1080 high the
    // window is resized to 1046.
    if (Placed.size() != Outer.size())
        Window->resize(Placed.size().shrunkBy(Margins));
    // A window's position is its frame's.
    Window->move(Placed.topLeft());
}

void PlaceOnFirstShowing(QWidget *Window, bool Centre)
{
    // The first request wins: a later call with another Centre changes nothing.
    if (!Window || Window->property(kPlaced).toBool())
        return;
    Window->setProperty(kPlaced, true);
    new TFirstShowing(Window, Centre);
}

void CentreWindowsOnFirstShowing()
{
    // A window without a frame (an in-place editor) is placed by the window it serves.
    for (QWidget *Window : QApplication::topLevelWidgets())
        if (Window->windowType() == Qt::Window || Window->windowType() == Qt::Dialog)
            if (!Window->isVisible() && !Window->windowFlags().testFlag(Qt::FramelessWindowHint))
                PlaceOnFirstShowing(Window, true);
}
