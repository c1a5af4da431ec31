// The view's events beside the picture: dragging controls onto the view and its paint box and
// away from them, mouse events and the popup menu outside the paint box, and the paint box's
// colour and hint following the view.
// Before the view helpers, whose Press and Release it would otherwise meet in its own calls.
#include "common/UserInput.h"

#include "ViewTestSupport.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

struct TDragCall
{
    QObject *Sender;
    int X, Y;
    TDragState State;
};

// A drag from another program (no source) entering Target at Pos; returns whether it may drop.
bool DragEnter(QWidget *Target, QPoint Pos)
{
    QMimeData Data;
    QDragEnterEvent Event(Pos, Qt::CopyAction | Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &Event);
    return Event.isAccepted();
}

bool Drop(QWidget *Target, QPoint Pos)
{
    QMimeData Data;
    QDropEvent Event(QPointF(Pos), Qt::CopyAction | Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &Event);
    return Event.isAccepted();
}

TEST(PGImageEvents, DragOverAsksTheHandlerOfTheControlUnderTheMouse)
{
    const TTestScreen Screen(24);
    auto View = MakeShownView(100, 100);
    View->SetCenter(true);
    View->SetPixelGraphic(MakeSolid(40, 40, RGB(255, 0, 0)));
    TPicBox *Box = View->GetPicBox();
    ASSERT_EQ(Box->geometry(), QRect(30, 30, 40, 40));

    // Nobody handles drags: nothing can be dropped, on the paint box or beside it.
    EXPECT_FALSE(DragEnter(Box, {5, 5}));
    EXPECT_FALSE(DragEnter(View->viewport(), {5, 5}));

    std::vector<TDragCall> BoxCalls, ViewCalls;
    bool Refuse = false;
    QObject::connect(View.get(), &TPGImage::PicBoxOnDragOver,
                     [&](QWidget *Sender, QObject *Source, int X, int Y, TDragState State, bool &Accept) {
                         EXPECT_EQ(Source, nullptr);
                         BoxCalls.push_back({Sender, X, Y, State});
                         Accept = !Refuse;
                     });
    EXPECT_TRUE(DragEnter(Box, {5, 6}));
    ASSERT_EQ(BoxCalls.size(), 1u);
    EXPECT_EQ(BoxCalls[0].Sender, Box);
    EXPECT_EQ(QPoint(BoxCalls[0].X, BoxCalls[0].Y), QPoint(5, 6));
    EXPECT_EQ(BoxCalls[0].State, dsDragEnter);
    {
        QMimeData Data;
        QDragMoveEvent Move(QPoint(7, 8), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Box, &Move);
        EXPECT_TRUE(Move.isAccepted());
    }
    ASSERT_EQ(BoxCalls.size(), 2u);
    EXPECT_EQ(QPoint(BoxCalls[1].X, BoxCalls[1].Y), QPoint(7, 8));
    EXPECT_EQ(BoxCalls[1].State, dsDragMove);
    Refuse = true;
    EXPECT_FALSE(DragEnter(Box, {5, 6}));

    // The view's own handler answers beside the paint box only; over a paint box that refused it
    // does not take the drop in its place.
    QObject::connect(View.get(), &TPGImage::OnDragOver,
                     [&](QObject *, int X, int Y, TDragState State, bool &) {
                         ViewCalls.push_back({View.get(), X, Y, State});
                     });
    EXPECT_TRUE(DragEnter(View->viewport(), {5, 7}));
    ASSERT_EQ(ViewCalls.size(), 1u);
    EXPECT_EQ(QPoint(ViewCalls[0].X, ViewCalls[0].Y), QPoint(5, 7));
    EXPECT_FALSE(DragEnter(Box, {5, 6}));
    EXPECT_EQ(ViewCalls.size(), 1u);

    std::vector<QPoint> Drops;
    QObject::connect(View.get(), &TPGImage::PicBoxOnDragDrop, [&](QWidget *Sender, QObject *, int X, int Y) {
        EXPECT_EQ(Sender, Box);
        Drops.push_back({X, Y});
    });
    // The drop goes where the drag was last taken.
    Refuse = false;
    ASSERT_TRUE(DragEnter(Box, {8, 9}));
    EXPECT_TRUE(Drop(Box, {8, 9}));
    EXPECT_EQ(Drops, std::vector<QPoint>{QPoint(8, 9)});
}

TEST(PGImageEvents, AutomaticDragModeStartsADragInsteadOfTheMouseHandlers)
{
    const TTestScreen Screen(24);
    auto View = MakeShownView(100, 100);
    View->SetActionMode(amNone);
    View->SetPixelGraphic(MakeSolid(60, 60, RGB(255, 0, 0)));
    TPicBox *Box = View->GetPicBox();
    int Downs = 0, Starts = 0, Ends = 0;
    QObject *EndTarget = Box;
    QObject::connect(View.get(), &TPGImage::PicBoxOnMouseDown, [&] { ++Downs; });
    QObject::connect(View.get(), &TPGImage::PicBoxOnStartDrag, [&](QWidget *Sender) {
        EXPECT_EQ(Sender, Box);
        ++Starts;
        // A platform with a real drag waits for a button release no test sends: cancel it from
        // inside its own event loop.
        QTimer::singleShot(0, View.get(), [] { QDrag::cancel(); });
    });
    QObject::connect(View.get(), &TPGImage::PicBoxOnEndDrag, [&](QWidget *, QObject *Target, int, int) {
        EndTarget = Target;
        ++Ends;
    });
    const int Far = QApplication::startDragDistance() + 1;

    // Manual: the press reaches the handlers, moving does not drag.
    Press(Box, {10, 10});
    MoveTo(Box, {10 + Far, 10});
    Release(Box, {10 + Far, 10});
    EXPECT_EQ(Downs, 1);
    EXPECT_EQ(Starts, 0);

    View->SetPicBoxDragMode(dmAutomatic);
    // A press that hardly moves is no drag, and no handler sees it either.
    Press(Box, {10, 10});
    MoveTo(Box, {11, 10});
    Release(Box, {11, 10});
    EXPECT_EQ(Starts, 0);
    Press(Box, {10, 10});
    MoveTo(Box, {10 + Far, 10});
    EXPECT_EQ(Downs, 1);
    EXPECT_EQ(Starts, 1);
    // Cancelled, or at once where there is no real drag: it ends without a target.
    EXPECT_EQ(Ends, 1);
    EXPECT_EQ(EndTarget, nullptr);
}

TEST(PGImageEvents, MouseAndPopupMenuBesideThePaintBox)
{
    const TTestScreen Screen(24);
    auto View = MakeShownView(100, 100);
    View->SetPixelGraphic(MakeSolid(40, 40, RGB(255, 0, 0)));
    std::vector<std::string> Events;
    QObject::connect(View.get(), &TPGImage::OnMouseDown,
                     [&](Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
                         Events.push_back("down " + std::to_string(X) + "," + std::to_string(Y));
                     });
    QObject::connect(View.get(), &TPGImage::OnMouseUp, [&] { Events.push_back("up"); });
    QObject::connect(View.get(), &TPGImage::OnClick, [&] { Events.push_back("click"); });
    QObject::connect(View.get(), &TPGImage::PicBoxOnMouseDown, [&] { Events.push_back("box down"); });
    Press(View->viewport(), {70, 80});
    Release(View->viewport(), {70, 80});
    Press(View->GetPicBox(), {5, 5});
    Release(View->GetPicBox(), {5, 5});
    EXPECT_EQ(Events, (std::vector<std::string>{"down 70,80", "up", "click", "box down"}));

    // A double click is one click and one double click, beside the paint box and on it.
    int Clicks = 0, DoubleClicks = 0;
    QObject::connect(View.get(), &TPGImage::OnClick, [&] { ++Clicks; });
    QObject::connect(View.get(), &TPGImage::OnDblClick, [&] { ++DoubleClicks; });
    QObject::connect(View.get(), &TPGImage::PicBoxOnClick, [&] { ++Clicks; });
    QObject::connect(View.get(), &TPGImage::PicBoxOnDblClick, [&] { ++DoubleClicks; });
    const std::pair<QWidget *, QPoint> Places[] = {{View->viewport(), {70, 80}}, {View->GetPicBox(), {6, 6}}};
    for (const auto &[Target, Pos] : Places) {
        Press(Target, Pos);
        Release(Target, Pos);
        SendMouse(Target, QEvent::MouseButtonDblClick, Pos);
        Release(Target, Pos);
    }
    EXPECT_EQ(Clicks, 2);
    EXPECT_EQ(DoubleClicks, 2);

    // A paint box without a menu of its own offers the view's.
    QMenu Menu;
    Menu.addAction("Image Properties");
    View->SetPopupMenu(&Menu);
    int Shown = 0;
    QObject::connect(&Menu, &QMenu::aboutToShow, [&] {
        ++Shown;
        QMetaObject::invokeMethod(&Menu, &QMenu::close, Qt::QueuedConnection);
    });
    QContextMenuEvent Event(QContextMenuEvent::Mouse, {5, 5}, View->GetPicBox()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(View->GetPicBox(), &Event);
    EXPECT_EQ(Shown, 1);
}

TEST(PGImageEvents, PaintBoxColourAndHintFollowTheViewUntilSetOwn)
{
    TPGImage View;
    View.SetColor(QColor(0, 128, 0));
    EXPECT_TRUE(View.PicBoxParentColor());
    EXPECT_EQ(View.PicBoxColor(), QColor(0, 128, 0));
    View.SetPicBoxColor(QColor(255, 255, 0));
    EXPECT_FALSE(View.PicBoxParentColor());
    View.SetColor(QColor(0, 0, 128));
    EXPECT_EQ(View.PicBoxColor(), QColor(255, 255, 0));
    // By name too, as a form's stored layout sets it.
    ASSERT_TRUE(View.setProperty("PicBoxParentColor", true));
    EXPECT_EQ(View.PicBoxColor(), QColor(0, 0, 128));

    View.SetPicBoxHint("Drop a picture here");
    EXPECT_EQ(View.GetPicBox()->toolTip(), "Drop a picture here");
    View.SetPicBoxShowHint(false);
    EXPECT_FALSE(View.PicBoxParentShowHint());
    EXPECT_TRUE(View.GetPicBox()->toolTip().isEmpty());
    EXPECT_EQ(View.PicBoxHint(), "Drop a picture here");
    View.SetPicBoxShowHint(true);
    EXPECT_EQ(View.GetPicBox()->toolTip(), "Drop a picture here");
}

// The drag source's events, on the paint box and on the view beside it, raised by a user's drag, with a
// body that empties the view or lets its window go (a box in whose event loop the host closes it).
TEST(PGImageEvents, DragStartAndEndHandlersMayEmptyTheViewOrCloseItsWindow)
{
    const TTestScreen Screen(24);
    enum class TBody { Clear, Destroy };
    using TConnect = std::function<void(TPGImage &, std::function<void()>)>;
    const auto On = [](auto Signal) -> TConnect {
        return [Signal](TPGImage &View, std::function<void()> Run) {
            QObject::connect(&View, Signal, &View, [Run] { Run(); });
        };
    };
    const struct
    {
        const char *Name;
        TConnect Connect;
        bool OnBox;
    } Cases[] = {
        {"paint box, start", On(&TPGImage::PicBoxOnStartDrag), true},
        {"paint box, end", On(&TPGImage::PicBoxOnEndDrag), true},
        {"view, start", On(&TPGImage::OnStartDrag), false},
        {"view, end", On(&TPGImage::OnEndDrag), false},
    };
    for (const auto &Case : Cases) {
        for (const TBody Body : {TBody::Clear, TBody::Destroy}) {
            SCOPED_TRACE(std::string(Case.Name) + (Body == TBody::Clear ? ", empties the view" : ", closes"));
            QPointer<QWidget> Window = new QWidget;
            Window->resize(120, 120);
            QPointer<TPGImage> View = new TPGImage(Window);
            View->setFrameShape(QFrame::NoFrame);
            View->setGeometry(0, 0, 100, 100);
            View->SetActionMode(amNone);
            View->SetPixelGraphic(MakeSolid(40, 40, RGB(255, 0, 0)));
            View->SetPicBoxDragMode(dmAutomatic);
            View->SetDragMode(dmAutomatic);
            int Starts = 0, Ends = 0, Ran = 0;
            const auto Count = [&] {
                ++Starts;
                // A platform with a real drag waits for a release no test sends.
                QTimer::singleShot(0, [] { QDrag::cancel(); });
            };
            QObject::connect(View.data(), &TPGImage::PicBoxOnStartDrag, Count);
            QObject::connect(View.data(), &TPGImage::OnStartDrag, Count);
            QObject::connect(View.data(), &TPGImage::PicBoxOnEndDrag, [&] { ++Ends; });
            QObject::connect(View.data(), &TPGImage::OnEndDrag, [&] { ++Ends; });
            Case.Connect(*View, [&Ran, &View, &Window, Body] {
                if (Ran++)
                    return;
                if (Body == TBody::Clear) {
                    View->SetPixelGraphic(nullptr);
                    return;
                }
                QTimer::singleShot(0, [Window] {
                    if (Window)
                        Window->deleteLater();
                });
                EXPECT_TRUE(QTest::qWaitFor([&Window] { return Window.isNull(); }, 60000));
            });
            const auto Drag = [&] {
                QWidget *From = Case.OnBox ? static_cast<QWidget *>(View->GetPicBox()) : View->viewport();
                const QPoint P = Case.OnBox ? QPoint(10, 10) : QPoint(80, 80);
                const int Far = QApplication::startDragDistance() + 2;
                UserInput::Press(From, P);
                UserInput::Move(From, P + QPoint(Far, 0));
                QApplication::processEvents();
                if (Window) {
                    UserInput::Release(Window, {5, 5});
                    return;
                }
                // The user lets go over whatever is there once the window has gone; without the
                // release the application would hold the button down for the tests that follow.
                QWidget Elsewhere;
                Elsewhere.resize(20, 20);
                Elsewhere.show();
                UserInput::Release(&Elsewhere, {5, 5});
            };
            Drag();
            EXPECT_EQ(Ran, 1);
            if (Body == TBody::Destroy) {
                EXPECT_TRUE(Window.isNull());
                continue;
            }
            ASSERT_FALSE(View.isNull());
            EXPECT_TRUE(View->IsEmpty());
            EXPECT_EQ(Starts, 1);
            EXPECT_EQ(Ends, 1);
            // The next drag runs as the first did; the paint box, fitted to no picture, has no room for it.
            if (Case.OnBox)
                View->SetPixelGraphic(MakeSolid(40, 40, RGB(255, 0, 0)));
            Drag();
            EXPECT_EQ(Starts, 2);
            EXPECT_EQ(Ends, 2);
            delete Window.data();
        }
    }
}

} // namespace
