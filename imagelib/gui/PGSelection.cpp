// The view's selection frame, its drag actions and its cursors.
#include "PGCursors.h"
#include "PGImage.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

namespace {

QRect ToQRect(const TRect &R)
{
    // TRect's right and bottom are exclusive, so the plain differences are the width and height:
    // {2, 3, 5, 7} is 3 wide and 4 high.
    return QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
}

// The modes in which a press inside the selection drags it. amCreateSelection is not among them:
// there such a press starts a new selection.
bool MovesSelection(TActionMode Mode)
{
    return Mode == amMoveResizeCreateSelection || Mode == amMoveSelection || Mode == amMoveSelectionMoveImage;
}

// amMoveSelectionMoveImage also counts as moving the selection; PicBoxMouseDown tests that first,
// so the picture is dragged when the press lies outside the selection.
bool MovesImage(TActionMode Mode)
{
    return Mode == amMoveImage || Mode == amMoveSelectionMoveImage;
}

// The one-pixel outline of R (right and bottom exclusive) filled with Brush.
void FrameRect(QPainter &Painter, const TRect &R, const QBrush &Brush)
{
    const int W = R.Right - R.Left, H = R.Bottom - R.Top;
    if (W <= 0 || H <= 0)
        return;
    Painter.fillRect(QRect(R.Left, R.Top, W, 1), Brush);
    Painter.fillRect(QRect(R.Left, R.Bottom - 1, W, 1), Brush);
    Painter.fillRect(QRect(R.Left, R.Top, 1, H), Brush);
    Painter.fillRect(QRect(R.Right - 1, R.Top, 1, H), Brush);
}

QColor ToQColor(TColor C)
{
    return QColor(GetRValue(C), GetGValue(C), GetBValue(C));
}

// Handle numbers double as values of FDragState, where 0 is no drag, 1 drags the picture, 2 moves
// the selection and 3 draws a new one. Handles 4, 5, 6 lie along the top from left to right, 7 and
// 8 at the left and right, and 9, 10, 11 along the bottom. HandleRect, the mouse code and the
// cursor code all rely on this numbering.
constexpr int kFirstHandle = 4, kLastHandle = 11;

} // namespace

// The rectangle ---------------------------------------------------------------------------------

TRect TPGImage::GetSelectionRect() const
{
    return {FSelectionLeft, FSelectionTop, FSelectionLeft + FSelectionWidth,
            FSelectionTop + FSelectionHeight};
}

TRect TPGImage::GetSelectionPicBoxRect() const
{
    // The edges are converted one by one and stay exclusive, so the size in the paint box is the
    // difference of two converted edges, not a converted width.
    const TRect R = GetSelectionRect();
    return {PictureToPicBoxX(R.Left), PictureToPicBoxY(R.Top), PictureToPicBoxX(R.Right),
            PictureToPicBoxY(R.Bottom)};
}

// The four single-value setters go through SetSelectionRect, so the test for a change, the
// repainting and the signal stay in one place.
void TPGImage::SetSelectionLeft(int Value)
{
    SetSelectionRect(Value, FSelectionTop, FSelectionWidth, FSelectionHeight);
}

void TPGImage::SetSelectionTop(int Value)
{
    SetSelectionRect(FSelectionLeft, Value, FSelectionWidth, FSelectionHeight);
}

void TPGImage::SetSelectionWidth(int Value)
{
    SetSelectionRect(FSelectionLeft, FSelectionTop, Value, FSelectionHeight);
}

void TPGImage::SetSelectionHeight(int Value)
{
    SetSelectionRect(FSelectionLeft, FSelectionTop, FSelectionWidth, Value);
}

QRegion TPGImage::FrameRegion() const
{
    // Room for the handles around the frame, or just for the frame line.
    const int M = FActionMode == amMoveResizeCreateSelection ? 8 : 1;
    // The strips are in paint box coordinates; callers that update the viewport shift them by the
    // paint box's position. The inside of the selection is left out. The margin of 8 must match
    // the reach of the squares in HandleRect, or parts of moved handles would stay on the screen.
    const TRect S = GetSelectionPicBoxRect();
    const int L = S.Left, T = S.Top, R = S.Right, B = S.Bottom;
    QRegion Region;
    Region += ToQRect({L - M, T - M, L, B + M});
    Region += ToQRect({L - M, T - M, R + M, T});
    Region += ToQRect({R, T - M, R + M, B + M});
    Region += ToQRect({L - M, B, R + M, B + M});
    return Region;
}

void TPGImage::InvalidateFrameStrips()
{
    // Only the strips around the frame: the view underneath and the paint box above repaint there.
    viewport()->update(FrameRegion().translated(FPicBox->pos()));
}

void TPGImage::SetSelectionRect(int Left, int Top, int Width, int Height)
{
    // Mouse moves within one picture pixel end here, without a repaint or a signal. The values are
    // otherwise taken as given: limits such as a width of at least 1 are kept by the mouse code.
    if (Left == FSelectionLeft && Top == FSelectionTop && Width == FSelectionWidth &&
        Height == FSelectionHeight)
        return;
    // The strips are marked once for the old rectangle and again after the fields change; without
    // this first call the old frame would stay visible.
    if (FSelection)
        InvalidateFrameStrips();
    FSelectionLeft = Left;
    FSelectionTop = Top;
    FSelectionWidth = Width;
    FSelectionHeight = Height;
    if (FSelection)
        InvalidateFrameStrips();
    // Sent after all four fields are set, so a receiver reads the complete new rectangle.
    emit OnSelectionChange();
    // The frame follows the mouse at once.
    if (FSelection && !FInPaint && viewport()->isVisible())
        viewport()->repaint(FrameRegion().translated(FPicBox->pos()));
}

void TPGImage::SetSelection(bool Value)
{
    if (FSelection == Value)
        return;
    FSelection = Value;
    // The timer exists just as long as the selection is on, and each of its ticks moves the
    // stripes on by one pixel.
    if (FSelection && !FSelectionTimer) {
        FSelectionTimer = std::make_unique<QTimer>();
        FSelectionTimer->setInterval(50);
        connect(FSelectionTimer.get(), &QTimer::timeout, this, &TPGImage::AnimateSelection);
        FSelectionTimer->start();
    } else if (!FSelection) {
        FSelectionTimer.reset();
    }
    // The whole paint box is updated, so that a frame switched off disappears as well.
    FPicBox->update();
    emit OnSelectionChange();
}

void TPGImage::SetSelectionColor1(TColor Value)
{
    // The brushes are made again at the next paint of the frame. No repaint is asked for here;
    // while a selection is on, the animation timer brings one soon.
    FSelectionColor1 = Value;
    FBrushesMade = false;
}

void TPGImage::SetSelectionColor2(TColor Value)
{
    FSelectionColor2 = Value;
    FBrushesMade = false;
}

void TPGImage::SetActionMode(TActionMode Value)
{
    if (FActionMode == Value)
        return;
    FActionMode = Value;
    Invalidate();
    // The handles belong to one mode, so a change of mode can make them appear or vanish.
    FPicBox->update();
}

void TPGImage::SelectFromAnchor(int X, int Y)
{
    // Works in picture pixels and takes in both the anchor's pixel and the pointer's, hence the +
    // 1: anchor 10 and pointer 4 give left 4 and width 7. A click without a move selects a single
    // pixel.
    const int PX = PicBoxToPictureX(X), PY = PicBoxToPictureY(Y);
    const int Left = std::min(PX, FAnchor.x()), Top = std::min(PY, FAnchor.y());
    SetSelectionRect(Left, Top, std::max(PX, FAnchor.x()) - Left + 1, std::max(PY, FAnchor.y()) - Top + 1);
}

// Handles -----------------------------------------------------------------------------------------

TRect TPGImage::HandleRect(int State) const
{
    // Each handle is a 5x5 square with a gap of three pixels to the selection, the nearest of
    // which holds the frame line. With the left edge at 100, the left handles cover columns 92 to
    // 96. A number that is no handle gives an empty rectangle.
    const TRect S = GetSelectionPicBoxRect();
    const int L = S.Left, T = S.Top, R = S.Right, B = S.Bottom;
    const int MX = (L + R) / 2, MY = (T + B) / 2;
    switch (State) {
    case 4:
        return {L - 8, T - 8, L - 3, T - 3};
    case 5:
        return {MX - 2, T - 8, MX + 3, T - 3};
    case 6:
        return {R + 3, T - 8, R + 8, T - 3};
    case 7:
        return {L - 8, MY - 2, L - 3, MY + 3};
    case 8:
        return {R + 3, MY - 2, R + 8, MY + 3};
    case 9:
        return {L - 8, B + 3, L - 3, B + 8};
    case 10:
        return {MX - 2, B + 3, MX + 3, B + 8};
    case 11:
        return {R + 3, B + 3, R + 8, B + 8};
    default:
        return {};
    }
}

int TPGImage::HandleAt(const QPoint &P) const
{
    // The squares do not overlap even when the selection is one pixel wide, so the order of the
    // search does not matter. The answer 0 means no handle.
    for (int State = kFirstHandle; State <= kLastHandle; ++State)
        if (PointInRect(P.x(), P.y(), HandleRect(State)))
            return State;
    return 0;
}

// Mouse -------------------------------------------------------------------------------------------

void TPGImage::PicBoxMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y)
{
    if (Button != Qt::LeftButton)
        return;
    const TRect S = GetSelectionPicBoxRect();
    const QPoint P(X, Y);
    const QPoint PP(PicBoxToPictureX(X), PicBoxToPictureY(Y));
    // The order of the branches below sets what a press does: move the selection, else drag the
    // picture, else pull a handle, else start a new selection.
    const bool Inside = FSelection && PointInRect(X, Y, S);
    int Handle = 0;
    if (MovesSelection(FActionMode) && Inside) {
        FDragState = 2;
        FDragStart = P;
        // The pointer's distance from the selection's corner, in picture pixels. PicBoxMouseMove
        // subtracts it, so the selection does not jump to the pointer when the drag begins.
        FGrabOffset = QPoint(PP.x() - FSelectionLeft, PP.y() - FSelectionTop);
    } else if (MovesImage(FActionMode) && PictureScrollable()) {
        FDragState = 1;
        if (!QGuiApplication::overrideCursor()) {
            QCursor Cursor = HandClosedCursor();
            emit PicBoxOnSetCursor(Cursor);
            FPicBox->setCursor(Cursor);
        }
        FDragStart = P;
    } else if (FActionMode == amMoveResizeCreateSelection && FSelection && (Handle = HandleAt(P)) != 0) {
        FDragState = Handle;
        FDragStart = P;
        // For a left or top edge the offset is the distance to that edge; for a right or bottom
        // edge it is chosen so that pointer minus offset is the new size. With width 50 and a
        // press at picture column 152, GX is 102, and a move to column 160 gives width 58. A
        // direction the handle does not change keeps 0.
        int GX = 0, GY = 0;
        if (Handle == 4 || Handle == 7 || Handle == 9)
            GX = PP.x() - FSelectionLeft;
        else if (Handle == 6 || Handle == 8 || Handle == 11)
            GX = PP.x() - FSelectionWidth;
        if (Handle == 4 || Handle == 5 || Handle == 6)
            GY = PP.y() - FSelectionTop;
        else if (Handle == 9 || Handle == 10 || Handle == 11)
            GY = PP.y() - FSelectionHeight;
        FGrabOffset = QPoint(GX, GY);
    } else if (FActionMode == amMoveResizeCreateSelection || FActionMode == amCreateSelection) {
        FDragState = 3;
        // Switched on before the rectangle is set, because SetSelectionRect repaints nothing while
        // the selection is off.
        SetSelection(true);
        FAnchor = PP;
        SelectFromAnchor(X, Y);
    } else {
        return;
    }
    // Qt grabs the mouse for the paint box while the button is down, so moves and the release
    // outside the view still arrive here.
    if (FDragState >= 2) {
        // Drags of the selection scroll the view through this timer; a drag of the picture, state
        // 1, scrolls by itself.
        FAutoScrollTimer = std::make_unique<QTimer>();
        FAutoScrollTimer->setInterval(50);
        connect(FAutoScrollTimer.get(), &QTimer::timeout, this, &TPGImage::AutoScrollTick);
        FAutoScrollTimer->start();
    }
}

void TPGImage::PicBoxMouseMove(Qt::KeyboardModifiers, int X, int Y)
{
    const int PX = PicBoxToPictureX(X), PY = PicBoxToPictureY(Y);
    const int L = FSelectionLeft, T = FSelectionTop, W = FSelectionWidth, H = FSelectionHeight;
    const int GX = FGrabOffset.x(), GY = FGrabOffset.y();
    // The caps keep the selection at least one pixel wide and high while the opposite edge stays
    // put. With L = 10 and W = 5, NewLeft stops at 14, which leaves width 1 and the right edge at
    // 15.
    const int NewLeft = std::min(PX - GX, L + W - 1), NewTop = std::min(PY - GY, T + H - 1);
    const int NewWidth = std::max(PX - GX, 1), NewHeight = std::max(PY - GY, 1);
    switch (FDragState) {
    case 1: {
        QScrollBar *HBar = horizontalScrollBar(), *VBar = verticalScrollBar();
        // The old values are kept because a scroll bar stops at the ends of its range, and the
        // start may shift just by what was really scrolled. With the start at 100, the pointer at
        // 110 and the bar going from 50 to 40, the new start is 110 + 40 - 50 = 100.
        const int HOld = HBar->value(), VOld = VBar->value();
        HBar->setValue(HOld + FDragStart.x() - X);
        VBar->setValue(VOld + FDragStart.y() - Y);
        // The paint box moved with the scrolling; keep the start in its new coordinates.
        FDragStart = QPoint(X + HBar->value() - HOld, Y + VBar->value() - VOld);
        viewport()->update();
        break;
    }
    // A selection 20 wide can have its left edge anywhere from -19 to the picture's width less 1.
    case 2:
        // The selection keeps its size and at least one of its pixels stays on the picture.
        SetSelectionRect(std::min(std::max(PX - GX, 1 - W), FPictureWidth - 1),
                         std::min(std::max(PY - GY, 1 - H), FPictureHeight - 1), W, H);
        break;
    case 3:
        SelectFromAnchor(X, Y);
        break;
    // Left and top handles change the position and the size together, so that the opposite edge
    // does not move; right and bottom handles change the size alone.
    case 4:
        SetSelectionRect(NewLeft, NewTop, W + L - NewLeft, H + T - NewTop);
        break;
    case 5:
        SetSelectionRect(L, NewTop, W, H + T - NewTop);
        break;
    case 6:
        SetSelectionRect(L, NewTop, NewWidth, H + T - NewTop);
        break;
    case 7:
        SetSelectionRect(NewLeft, T, W + L - NewLeft, H);
        break;
    case 8:
        SetSelectionRect(L, T, NewWidth, H);
        break;
    case 9:
        SetSelectionRect(NewLeft, T, W + L - NewLeft, NewHeight);
        break;
    case 10:
        SetSelectionRect(L, T, W, NewHeight);
        break;
    case 11:
        SetSelectionRect(L, T, NewWidth, NewHeight);
        break;
    default:
        break;
    }
}

void TPGImage::PicBoxMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    if (FDragState == 0)
        return;
    // The state is copied and cleared before the signals, so a receiver of OnSelectionMade finds
    // no drag under way. Dragging the picture, state 1, ends without a signal.
    const int State = FDragState;
    FAutoScrollTimer.reset();
    FDragState = 0;
    if (State >= 2) {
        SetSelection(true);
        emit OnSelectionMade();
    }
}

void TPGImage::AutoScrollTick()
{
    // The pointer is asked for at each tick, since a mouse held still outside the view sends no
    // moves. This method just scrolls, by up to 5 per tick in each direction; the rectangle itself
    // is changed by PicBoxMouseMove.
    const QPoint Mouse = viewport()->mapFromGlobal(QCursor::pos());
    QScrollBar *HBar = horizontalScrollBar(), *VBar = verticalScrollBar();
    if (Mouse.x() < 0 && HBar->value() > 0)
        HBar->setValue(HBar->value() - 5);
    if (Mouse.y() < 0 && VBar->value() > 0)
        VBar->setValue(VBar->value() - 5);
    if (Mouse.x() >= FClientWidth && HBar->value() < HBar->maximum())
        HBar->setValue(HBar->value() + 5);
    if (Mouse.y() >= FClientHeight && VBar->value() < VBar->maximum())
        VBar->setValue(VBar->value() + 5);
}

// Drawing the frame ---------------------------------------------------------------------------------

void TPGImage::MakeSelectionBrushes()
{
    const QColor C1 = ToQColor(FSelectionColor1), C2 = ToQColor(FSelectionColor2);
    for (int I = 0; I < 8; ++I) {
        // Diagonal stripes four pixels wide; brush I is shifted by I pixels, so stepping through
        // the brushes makes the stripes run along the frame.
        QImage Pattern(8, 8, QImage::Format_RGB32);
        for (int Y = 0; Y < 8; ++Y)
            for (int X = 0; X < 8; ++X)
                Pattern.setPixelColor(X, Y, (X + Y + 8 - I) % 8 < 4 ? C1 : C2);
        FSelectionBrushes[std::size_t(I)] = QBrush(Pattern);
    }
    FBrushesMade = true;
}

void TPGImage::DrawSelectionFrame(QPainter &Painter)
{
    if (!FSelection)
        return;
    const TRect S = GetSelectionPicBoxRect();
    if (!FBrushesMade)
        MakeSelectionBrushes();
    // The brush pattern is fixed to the paint box, so the frame's position is added to make the
    // stripes travel with the frame. That sum is negative for a selection dragged off the left or
    // top, and the second modulo brings it back into 0 to 7: -3 becomes 5.
    const int Index = ((FPatternPhase + S.Left + S.Top) % 8 + 8) % 8;
    const QBrush &Brush = FSelectionBrushes[std::size_t(Index)];
    // The line runs one pixel outside the selection and so covers none of the selected pixels.
    FrameRect(Painter, {S.Left - 1, S.Top - 1, S.Right + 1, S.Bottom + 1}, Brush);
    if (FActionMode == amMoveResizeCreateSelection)
        for (int State = kFirstHandle; State <= kLastHandle; ++State)
            FrameRect(Painter, HandleRect(State), Brush);
}

void TPGImage::PicBoxPaint(QPainter &Painter)
{
    DrawSelectionFrame(Painter);
}

void TPGImage::AnimateSelection()
{
    // The pattern repeats after eight pixels, so the step from 7 back to 0 shows no jump.
    FPatternPhase = (FPatternPhase + 1) % 8;
    // Only the frame repaints; Qt paints the view's picture underneath and any opaque control
    // placed over the view on top, so nothing else needs excluding.
    FPicBox->update(FrameRegion());
}

// Cursors ---------------------------------------------------------------------------------------------

QCursor TPGImage::PicBoxCursorAt(const QPoint &Q) const
{
    // Later tests replace the result of earlier ones, so the list runs from the weakest claim to
    // the strongest. The handles lie outside the selection, so the last two tests do not compete.
    QCursor Cursor = FPicBoxCursor;
    if (MovesImage(FActionMode) && PictureScrollable())
        Cursor = FDragState == 1 ? HandClosedCursor() : HandOpenCursor();
    if (FActionMode == amMoveResizeCreateSelection || FActionMode == amCreateSelection)
        Cursor = SelectCursor();
    if (MovesSelection(FActionMode) && FSelection && PointInRect(Q.x(), Q.y(), GetSelectionPicBoxRect()))
        Cursor = MoveSelectionCursor();
    if (FActionMode == amMoveResizeCreateSelection && FSelection) {
        // Opposite handles share a cursor, as they pull along the same line. Away from the handles
        // the cursor found so far stays.
        switch (HandleAt(Q)) {
        case 5:
        case 10:
            Cursor = QCursor(Qt::SizeVerCursor);
            break;
        case 7:
        case 8:
            Cursor = QCursor(Qt::SizeHorCursor);
            break;
        case 4:
        case 11:
            Cursor = QCursor(Qt::SizeFDiagCursor);
            break;
        case 6:
        case 9:
            Cursor = QCursor(Qt::SizeBDiagCursor);
            break;
        default:
            break;
        }
    }
    return Cursor;
}

void TPGImage::UpdateCursor(QWidget *Over, const QPoint &Pos)
{
    // A busy cursor set for the whole application shows as it is, and asks nobody.
    if (QGuiApplication::overrideCursor())
        return;
    // Pos matters just for the paint box, where the cursor depends on the spot; elsewhere the
    // view's own cursor is the starting point.
    if (Over == FPicBox) {
        QCursor Cursor = PicBoxCursorAt(Pos);
        emit PicBoxOnSetCursor(Cursor);
        FPicBox->setCursor(Cursor);
    } else {
        QCursor Cursor = cursor();
        emit OnSetCursor(Cursor);
        viewport()->setCursor(Cursor);
    }
}

bool TPGImage::viewportEvent(QEvent *Event)
{
    // Serves the part of the viewport that the paint box does not cover. An Enter event takes the
    // position from the global cursor here, and every event still goes on to the base class.
    if (Event->type() == QEvent::MouseMove || Event->type() == QEvent::Enter) {
        const QPoint Pos = Event->type() == QEvent::MouseMove
                               ? static_cast<QMouseEvent *>(Event)->position().toPoint()
                               : viewport()->mapFromGlobal(QCursor::pos());
        if (!FPicBox->geometry().contains(Pos))
            UpdateCursor(viewport(), Pos);
    }
    return QAbstractScrollArea::viewportEvent(Event);
}
