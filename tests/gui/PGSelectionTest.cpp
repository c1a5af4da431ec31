// The view's selection, handles, drag actions and cursors, driven by mouse events on the paint box.
#include "ViewTestSupport.h"
#include "imagelib/gui/PGCursors.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Picture rectangle as position plus size, so one EXPECT_EQ covers all four numbers of a
// selection. Width and Height count pixels: 30 wide from Left 20 covers columns 20 to 49.
struct TSel
{
    int Left, Top, Width, Height;
    bool operator==(const TSel &) const = default;
};

// GoogleTest prints values through this operator, so a failed comparison shows both rectangles as
// numbers instead of raw bytes.
std::ostream &operator<<(std::ostream &Out, const TSel &S)
{
    return Out << "(" << S.Left << ", " << S.Top << ", " << S.Width << ", " << S.Height << ")";
}

TSel SelectionOf(const TPGImage &View)
{
    return {View.SelectionLeft(), View.SelectionTop(), View.SelectionWidth(), View.SelectionHeight()};
}

// A 100 x 100 picture shown at its own size, so paint-box and picture coordinates agree.
class SelectionTest : public ::testing::Test
{
protected:
    // The view is twice the picture's size in each direction, so there is nothing to scroll and a
    // drag can act on the selection alone.
    void SetUp() override
    {
        View = MakeShownView(200, 200);
        View->SetPixelGraphic(MakeSolid(100, 100, RGB(90, 90, 90)));
        Box = View->GetPicBox();
    }

    // A whole gesture with a single move. Tests that look at the state between press and release
    // send the three events themselves.
    void Drag(QPoint From, QPoint To)
    {
        Press(Box, From);
        MoveTo(Box, To);
        Release(Box, To);
    }

    // Declared before View, so it is constructed first and destroyed after the view.
    TTestScreen Screen{24};
    std::unique_ptr<TPGImage> View;
    QWidget *Box = nullptr;
};

// The pixel under the press and the one under the mouse both belong to the selection. From anchor
// (30, 50) to (10, 20) the width is 30 - 10 + 1 = 21 and the height 50 - 20 + 1 = 31.
TEST_F(SelectionTest, CreatingASelectionFromTheAnchor)
{
    View->SetActionMode(amCreateSelection);
    QSignalSpy Made(View.get(), &TPGImage::OnSelectionMade);
    Press(Box, {30, 50});
    EXPECT_EQ(View->DragState(), 3);
    EXPECT_TRUE(View->Selection());
    EXPECT_EQ(SelectionOf(*View), (TSel{30, 50, 1, 1}));
    // Dragging up and left of the anchor still gives a positive size.
    MoveTo(Box, {10, 20});
    EXPECT_EQ(SelectionOf(*View), (TSel{10, 20, 21, 31}));
    // OnSelectionMade waits for the release; the moves before it change the selection without
    // announcing it as made.
    EXPECT_EQ(Made.count(), 0);
    Release(Box, {10, 20});
    EXPECT_EQ(View->DragState(), 0);
    EXPECT_EQ(Made.count(), 1);
    // Right is exclusive: 10 + 21 = 31, one past the last selected column, 30.
    EXPECT_EQ(View->GetSelectionRect().Right, 31);

    // A press inside the selection starts a new 1 x 1 selection there.
    Press(Box, {15, 25});
    EXPECT_EQ(SelectionOf(*View), (TSel{15, 25, 1, 1}));
    Release(Box, {15, 25});
}

// A press with another button must neither start a drag nor create a selection, yet
// PicBoxOnMouseDown is still emitted for it, once per press, which makes 2 after the loop.
TEST_F(SelectionTest, OnlyTheLeftButtonActsButTheHostStillHears)
{
    View->SetActionMode(amCreateSelection);
    QSignalSpy HostDown(View.get(), &TPGImage::PicBoxOnMouseDown);
    for (Qt::MouseButton Button : {Qt::RightButton, Qt::MiddleButton}) {
        Press(Box, {10, 10}, Button);
        EXPECT_EQ(View->DragState(), 0);
        EXPECT_FALSE(View->Selection());
        Release(Box, {10, 10}, Button);
    }
    EXPECT_EQ(HostDown.count(), 2);
}

// In this mode a press outside the selection would drag the picture. This picture fits its view,
// so that press leaves the drag state at 0, while a press inside still moves the selection.
TEST_F(SelectionTest, MoveSelectionMoveImageOnAFittingPicture)
{
    View->SetActionMode(amMoveSelectionMoveImage);
    View->SetSelectionRect(20, 20, 30, 30);
    View->SetSelection(true);
    ASSERT_FALSE(View->PictureScrollable());
    Press(Box, {80, 80});
    EXPECT_EQ(View->DragState(), 0);
    Release(Box, {80, 80});

    Drag({25, 25}, {35, 45});
    // The selection shifts by the mouse's travel, (+10, +20), and keeps its size; the point where
    // it was grabbed does not matter.
    EXPECT_EQ(SelectionOf(*View), (TSel{30, 40, 30, 30}));
}

// Clamping leaves one row and one column of the selection on the picture. At the top left that is
// 1 - 30 = -29, where its last column lies on column 0; at the bottom right it is 99, where its
// first column lies on the last one.
TEST_F(SelectionTest, MovedSelectionKeepsOnePixelOnThePicture)
{
    View->SetActionMode(amMoveSelection);
    View->SetSelectionRect(20, 20, 30, 30);
    View->SetSelection(true);
    Press(Box, {25, 25});
    EXPECT_EQ(View->DragState(), 2);
    MoveTo(Box, {-500, -500});
    EXPECT_EQ(SelectionOf(*View), (TSel{-29, -29, 30, 30}));
    MoveTo(Box, {500, 500});
    EXPECT_EQ(SelectionOf(*View), (TSel{99, 99, 30, 30}));
    Release(Box, {500, 500});
}

// Each handle has its own drag state, 4 to 11, running row by row from top left to bottom right.
// The edges opposite the grabbed handle stay fixed, and a dragged edge stops where one pixel is
// left instead of crossing over.
TEST_F(SelectionTest, HandlesResizeAndStopAtOnePixel)
{
    View->SetActionMode(amMoveResizeCreateSelection);
    struct
    {
        const char *Name;
        // The selection covers 20 to 49, so 14 and 55 each lie 6 pixels outside it. That distance
        // is kept during the drag: moving from 14 to 9 takes the left edge from 20 to 15 and the
        // width from 30 to 35.
        QPoint Grab; // on the handle of the 20, 20, 30, 30 selection
        int State;
        QPoint To;
        TSel Want;
    } const Cases[] = {
        {"top_left_past_bottom_right", {14, 14}, 4, {90, 90}, {49, 49, 1, 1}},
        {"top_left_outwards", {14, 14}, 4, {9, 4}, {15, 10, 35, 40}},
        {"top_middle", {35, 14}, 5, {35, 4}, {20, 10, 30, 40}},
        {"top_right", {55, 14}, 6, {65, 4}, {20, 10, 40, 40}},
        {"middle_left", {14, 35}, 7, {4, 0}, {10, 20, 40, 30}},
        {"middle_right_past_left", {55, 35}, 8, {0, 35}, {20, 20, 1, 30}},
        {"bottom_left", {14, 55}, 9, {4, 65}, {10, 20, 40, 40}},
        {"bottom_middle_past_top", {35, 55}, 10, {35, 0}, {20, 20, 30, 1}},
        {"bottom_right", {55, 55}, 11, {60, 70}, {20, 20, 35, 45}},
    };
    for (const auto &C : Cases) {
        // Every case starts from the same rectangle, because the case before it has resized the
        // selection.
        View->SetSelectionRect(20, 20, 30, 30);
        View->SetSelection(true);
        Press(Box, C.Grab);
        EXPECT_EQ(View->DragState(), C.State) << C.Name;
        MoveTo(Box, C.To);
        Release(Box, C.To);
        EXPECT_EQ(SelectionOf(*View), C.Want) << C.Name;
    }
    // Away from handles and selection: a new selection.
    Press(Box, {90, 5});
    EXPECT_EQ(View->DragState(), 3);
    Release(Box, {90, 5});
}

// In the resizing mode the same press at (14, 14) starts state 4. Here it is just a point outside
// the selection, and amMoveSelection does nothing with it.
TEST_F(SelectionTest, HandlesOnlyWithMoveResizeCreate)
{
    View->SetActionMode(amMoveSelection);
    View->SetSelectionRect(20, 20, 30, 30);
    View->SetSelection(true);
    Press(Box, {14, 14});
    EXPECT_EQ(View->DragState(), 0);
    Release(Box, {14, 14});
}

// Setting a value that is already there emits nothing, so OnSelectionChange counts real changes:
// one for the new left edge, one for switching the selection on and one for switching it off.
TEST_F(SelectionTest, SelectionChangesAreReportedOnce)
{
    QSignalSpy Changes(View.get(), &TPGImage::OnSelectionChange);
    View->SetSelectionLeft(View->SelectionLeft());
    EXPECT_EQ(Changes.count(), 0);
    View->SetSelectionLeft(5);
    EXPECT_EQ(Changes.count(), 1);
    View->SetSelection(true);
    View->SetSelection(true);
    EXPECT_EQ(Changes.count(), 2);
    View->SetSelection(false);
    EXPECT_EQ(Changes.count(), 3);
}

TEST_F(SelectionTest, FrameIsDrawnJustOutsideTheSelectedPixels)
{
    View->SetActionMode(amMoveSelection);
    View->SetSelectionColor1(RGB(255, 255, 255));
    View->SetSelectionColor2(RGB(255, 0, 0));
    View->SetSelectionRect(20, 20, 10, 10);
    View->SetSelection(true);
    const QImage Image = View->viewport()->grab().toImage();
    // Either frame colour is accepted, so the test does not depend on how the two alternate along
    // the line.
    auto IsFrame = [&](int X, int Y) {
        const TColor C = GrabbedColor(Image, X, Y);
        return C == RGB(255, 255, 255) || C == RGB(255, 0, 0);
    };
    // The selected pixels run from 20 to 29, so the frame occupies rows and columns 19 and 30. The
    // loop includes both ends and thereby checks the corners too.
    for (int I = 19; I <= 30; ++I) {
        EXPECT_TRUE(IsFrame(I, 19)) << I;
        EXPECT_TRUE(IsFrame(I, 30)) << I;
        EXPECT_TRUE(IsFrame(19, I)) << I;
        EXPECT_TRUE(IsFrame(30, I)) << I;
    }
    // The first and last selected pixels and the pixel diagonally outside the corner keep the
    // picture's colour, so the frame covers none of the selection and is one pixel thick there.
    EXPECT_EQ(GrabbedColor(Image, 20, 20), RGB(90, 90, 90));
    EXPECT_EQ(GrabbedColor(Image, 29, 29), RGB(90, 90, 90));
    EXPECT_EQ(GrabbedColor(Image, 18, 18), RGB(90, 90, 90));
}

// The picture follows the mouse: moving from (50, 50) to (20, 10) scrolls by 30 and 40, and the
// paint box itself moves to (-30, -40). Mouse positions are relative to that moving box, so the
// view has to allow for its shift or the picture would jump back.
TEST(SelectionDrag, DraggingScrollsALargePicture)
{
    const TTestScreen Screen(24);
    auto View = MakeShownView(100, 100);
    View->SetPixelGraphic(MakeSolid(400, 400, RGB(1, 2, 3)));
    QWidget *Box = View->GetPicBox();
    ASSERT_TRUE(View->PictureScrollable());
    Press(Box, {50, 50});
    EXPECT_EQ(View->DragState(), 1);
    EXPECT_EQ(Box->cursor().shape(), Qt::BitmapCursor);
    MoveTo(Box, {20, 10});
    EXPECT_EQ(View->horizontalScrollBar()->value(), 30);
    EXPECT_EQ(View->verticalScrollBar()->value(), 40);
    EXPECT_EQ(Box->pos(), QPoint(-30, -40));
    // The same spot on the screen, now further into the moved paint box: no further scrolling.
    MoveTo(Box, {50, 50});
    EXPECT_EQ(View->horizontalScrollBar()->value(), 30);
    // Past the start the scroll bars clamp.
    MoveTo(Box, {-1000, -1000});
    EXPECT_EQ(View->horizontalScrollBar()->value(), View->horizontalScrollBar()->maximum());
    Release(Box, {0, 0});
    EXPECT_EQ(View->DragState(), 0);
}

// Qt::NoButton makes these moves plain hovering, so the cursor is chosen from what lies under the
// mouse and not from a running drag.
TEST(SelectionCursor, CursorsFollowActionModeAndHostMayReplaceThem)
{
    const TTestScreen Screen(24);
    auto View = MakeShownView(100, 100);
    View->SetPixelGraphic(MakeSolid(400, 400, RGB(1, 2, 3)));
    QWidget *Box = View->GetPicBox();
    MoveTo(Box, {10, 10}, Qt::NoButton);
    EXPECT_EQ(Box->cursor().shape(), Qt::BitmapCursor); // the open hand

    View->SetActionMode(amMoveResizeCreateSelection);
    View->SetSelectionRect(20, 20, 30, 30);
    View->SetSelection(true);
    const struct
    {
        QPoint At;
        // Opposite corners share a diagonal shape. The point (35, 35) is inside the selection and
        // off the handles, so it shows a bitmap cursor.
        Qt::CursorShape Shape;
    } Cases[] = {{{14, 14}, Qt::SizeFDiagCursor}, {{55, 14}, Qt::SizeBDiagCursor},
                 {{35, 14}, Qt::SizeVerCursor},   {{14, 35}, Qt::SizeHorCursor},
                 {{55, 55}, Qt::SizeFDiagCursor}, {{35, 35}, Qt::BitmapCursor}};
    for (const auto &C : Cases) {
        MoveTo(Box, C.At, Qt::NoButton);
        EXPECT_EQ(Box->cursor().shape(), C.Shape) << C.At.x() << "," << C.At.y();
    }

    // The signal passes the cursor by reference, and what the handler stores in it is what the
    // paint box then shows.
    QObject::connect(View.get(), &TPGImage::PicBoxOnSetCursor,
                     [](QCursor &Cursor) { Cursor = QCursor(Qt::CrossCursor); });
    MoveTo(Box, {35, 35}, Qt::NoButton);
    EXPECT_EQ(Box->cursor().shape(), Qt::CrossCursor);

    // Outside the paint box the view asks its own event.
    View->SetPixelGraphic(MakeSolid(20, 20, RGB(1, 2, 3)));
    int ViewAsks = 0;
    QObject::connect(View.get(), &TPGImage::OnSetCursor, [&](QCursor &Cursor) {
        ++ViewAsks;
        Cursor = QCursor(Qt::PointingHandCursor);
    });
    MoveTo(View->viewport(), {60, 60}, Qt::NoButton);
    EXPECT_EQ(ViewAsks, 1);
    EXPECT_EQ(View->viewport()->cursor().shape(), Qt::PointingHandCursor);
}

// While an application-wide override cursor is set, neither moving nor clicking asks the host for
// a cursor. The first move after it is restored asks once.
TEST(SelectionCursor, BusyCursorAsksNobody)
{
    const TTestScreen Screen(24);
    auto View = MakeShownView(100, 100);
    View->SetPixelGraphic(MakeSolid(400, 400, RGB(1, 2, 3)));
    int PicBoxAsks = 0;
    QObject::connect(View.get(), &TPGImage::PicBoxOnSetCursor, [&](QCursor &) { ++PicBoxAsks; });
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    MoveTo(View->GetPicBox(), {10, 10}, Qt::NoButton);
    Press(View->GetPicBox(), {10, 10});
    Release(View->GetPicBox(), {10, 10});
    // Override cursors form a stack shared by the whole application, so this must balance the call
    // above or the wait cursor would carry over into later tests.
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(PicBoxAsks, 0);
    MoveTo(View->GetPicBox(), {10, 10}, Qt::NoButton);
    EXPECT_EQ(PicBoxAsks, 1);
}

} // namespace

namespace {

// The mouse is held 50 pixels right of the 100-pixel view but within its height, so scrolling must
// go on horizontally while the vertical bar stays at 0.
TEST(SelectionDrag, HoldingTheMouseBeyondTheViewScrollsOnWhileDraggingTheSelection)
{
    const TTestScreen Screen(24);
    auto View = MakeShownView(100, 100);
    View->SetPixelGraphic(MakeSolid(400, 400, RGB(1, 2, 3)));
    View->SetActionMode(amMoveSelection);
    View->SetSelectionRect(10, 10, 20, 20);
    View->SetSelection(true);
    QWidget *Box = View->GetPicBox();
    Press(Box, {15, 15});
    ASSERT_EQ(View->DragState(), 2);
    QCursor::setPos(View->viewport()->mapToGlobal(QPoint(150, 50)));
    // Some platforms ignore QCursor::setPos. Reading the position back detects this, and the test
    // is then skipped instead of failing.
    if (View->viewport()->mapFromGlobal(QCursor::pos()) != QPoint(150, 50))
        GTEST_SKIP() << "this platform does not move the mouse";
    // Waiting turns the event loop, which the scrolling needs. The check is a lower bound because
    // the distance depends on elapsed time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return View->horizontalScrollBar()->value() >= 10; }, 5000));
    EXPECT_EQ(View->verticalScrollBar()->value(), 0);
    Release(Box, {15, 15});
    // The release must end the scrolling even though the real mouse is still outside the view, so
    // the value may not change during the wait.
    const int Stopped = View->horizontalScrollBar()->value();
    QTest::qWait(150);
    EXPECT_EQ(View->horizontalScrollBar()->value(), Stopped);
}

} // namespace

namespace {

// Real mouse input through the window, as the platform delivers it: the press grabs the mouse for
// the paint box, so moves and the release beyond the view still reach it.
class WindowMouseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The view takes the middle 100 x 100 of a 300 x 300 window, which leaves 100 pixels on
        // each side for dragging beyond it.
        Host.resize(300, 300);
        View = new TPGImage(&Host);
        View->setFrameShape(QFrame::NoFrame);
        View->SetBounds(100, 100, 100, 100);
        View->SetPixelGraphic(MakeSolid(80, 80, RGB(90, 90, 90)));
        View->SetActionMode(amMoveResizeCreateSelection);
        View->SetSelectionRect(20, 20, 30, 30);
        View->SetSelection(true);
        Host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Host));
        Window = Host.windowHandle();
    }

    // A point of the paint box (picture pixels here) in the window's coordinates.
    QPoint At(QPoint P) const { return View->GetPicBox()->mapTo(&Host, P); }
    Qt::CursorShape BoxCursor() const { return View->GetPicBox()->cursor().shape(); }

    TTestScreen Screen{24};
    QWidget Host;
    // A child of Host, which deletes it; hence a plain pointer here, unlike in SelectionTest.
    TPGImage *View = nullptr;
    QWindow *Window = nullptr;
};

TEST_F(WindowMouseTest, HandleDragReachesBeyondTheViewAndKeepsItsCursor)
{
    QSignalSpy Made(View, &TPGImage::OnSelectionMade);
    QTest::mouseMove(Window, At({55, 35})); // the middle-right handle
    EXPECT_EQ(BoxCursor(), Qt::SizeHorCursor);
    QTest::mousePress(Window, Qt::LeftButton, {}, At({55, 35}));
    ASSERT_EQ(View->DragState(), 8);
    // Past the view's right edge, still inside the window.
    QTest::mouseMove(Window, At({180, 35}));
    // The mouse went from 55 to 180, so the width grows by 125 to 155, well past the 80-pixel
    // picture: resizing is not limited to the picture.
    EXPECT_EQ(SelectionOf(*View), (TSel{20, 20, 155, 30}));
    // Past the left edge of the selection: width 1; the mouse is now on no handle, and the cursor
    // still shows the resize it is doing.
    QTest::mouseMove(Window, At({5, 35}));
    EXPECT_EQ(SelectionOf(*View), (TSel{20, 20, 1, 30}));
    EXPECT_EQ(BoxCursor(), Qt::SizeHorCursor);
    // The release point counts as well: ending at 180 brings the width back to 155, and its
    // different height has no effect on a middle-right handle.
    QTest::mouseRelease(Window, Qt::LeftButton, {}, At({180, 150}));
    EXPECT_EQ(View->DragState(), 0);
    EXPECT_EQ(Made.count(), 1);
    EXPECT_EQ(SelectionOf(*View), (TSel{20, 20, 155, 30}));
}

TEST_F(WindowMouseTest, CreatingAndMovingASelection)
{
    // Away from selection and handles: a new selection from the anchor, dragged beyond the view's
    // top-left corner, where picture coordinates go negative.
    QTest::mouseMove(Window, At({70, 70}));
    EXPECT_EQ(BoxCursor(), Qt::BitmapCursor); // the cross-hair
    QTest::mousePress(Window, Qt::LeftButton, {}, At({70, 70}));
    ASSERT_EQ(View->DragState(), 3);
    QTest::mouseMove(Window, At({-30, 60}));
    // From anchor (70, 70) to (-30, 60) with both ends included: 70 + 30 + 1 = 101 wide and 11
    // high.
    EXPECT_EQ(SelectionOf(*View), (TSel{-30, 60, 101, 11}));
    QTest::mouseRelease(Window, Qt::LeftButton, {}, At({-30, 60}));

    // Inside it the selection moves with the mouse and stays partly on the picture.
    QTest::mousePress(Window, Qt::LeftButton, {}, At({10, 65}));
    ASSERT_EQ(View->DragState(), 2);
    QTest::mouseMove(Window, At({15, 55}));
    EXPECT_EQ(SelectionOf(*View), (TSel{-25, 50, 101, 11}));
    QTest::mouseMove(Window, At({150, 150}));
    // Unclamped, the travel of (+140, +85) from the press would give (110, 145). The limit is 79,
    // the last row and column of the 80 x 80 picture.
    EXPECT_EQ(SelectionOf(*View), (TSel{79, 79, 101, 11}));
    QTest::mouseRelease(Window, Qt::LeftButton, {}, At({150, 150}));
    EXPECT_EQ(View->DragState(), 0);
    EXPECT_TRUE(View->Selection());
}

} // namespace
