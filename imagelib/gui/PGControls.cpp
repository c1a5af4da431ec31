/*
 * Holds the setters and the painting of controls that lie over a picture. A setter stores its
 * value and asks for a repaint only when it differs; the paint event later draws from the stored
 * fields. The group box, panel and bevel draw their own lines in the palette's light and dark
 * colours, while the label and the two buttons keep Qt's painting. Frames come from one helper
 * that shrinks the rectangle it is given, which is how bevels nest.
 */
#include "PGControls.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

QColor Highlight(const QWidget &Control)
{
    return Control.palette().color(QPalette::Light);
}

QColor Shadow(const QWidget &Control)
{
    return Control.palette().color(QPalette::Dark);
}

// Lines of Width pixels along the top and left edges in TopLeft, along the bottom and right edges in
// BottomRight; Rect shrinks by the width.
void Frame3D(QPainter &Painter, QRect &Rect, const QColor &TopLeft, const QColor &BottomRight, int Width)
{
    // Each turn draws one ring and moves in by a pixel. The bottom and right strips go last, so
    // they own the top-right and bottom-left corners. A 10 x 4 rectangle with Width 3 gets only
    // two rings: it is 8 x 2 after the first and 6 x 0 after the second, which ends the loop.
    for (int I = 0; I < Width && Rect.width() > 0 && Rect.height() > 0; ++I) {
        Painter.fillRect(Rect.left(), Rect.top(), Rect.width(), 1, TopLeft);
        Painter.fillRect(Rect.left(), Rect.top(), 1, Rect.height(), TopLeft);
        Painter.fillRect(Rect.left(), Rect.bottom(), Rect.width(), 1, BottomRight);
        Painter.fillRect(Rect.right(), Rect.top(), 1, Rect.height(), BottomRight);
        Rect.adjust(1, 1, -1, -1);
    }
}

// The outline of the pixels Left..Right - 1, Top..Bottom - 1.
void FrameRect(QPainter &Painter, int Left, int Top, int Right, int Bottom, const QColor &Color)
{
    // QRect's second point lies inside the rectangle, so the exclusive Right and Bottom lose one.
    QRect Rect(QPoint(Left, Top), QPoint(Right - 1, Bottom - 1));
    Frame3D(Painter, Rect, Color, Color, 1);
}

} // namespace

bool IsTransparentPGControl(const QWidget *Control)
{
    // A cast sideways to a class unrelated to QWidget: it looks at the object's real type and
    // gives null for other widgets and for a null Control.
    const auto *Transparency = dynamic_cast<const TPGTransparency *>(Control);
    return Transparency && Transparency->PGTransparent();
}

TPGLabel::TPGLabel(QWidget *Parent) : TPGControl<QLabel>(Parent) {}

TPGRadioButton::TPGRadioButton(QWidget *Parent) : TPGControl<QRadioButton>(Parent) {}

TPGCheckBox::TPGCheckBox(QWidget *Parent) : TPGControl<QCheckBox>(Parent) {}

TPGGroupBox::TPGGroupBox(QWidget *Parent) : TPGControl<QGroupBox>(Parent)
{
    // Makes Invalidate go on to the transparent children, which show this box through them.
    FInvalidatesChildren = true;
}

void TPGGroupBox::SetCtl3D(bool Value)
{
    Change(FCtl3D, Value);
}

void TPGGroupBox::paintEvent(QPaintEvent *)
{
    QPainter Painter(this);
    Painter.setFont(font());
    const int H = fontMetrics().height();
    if (!title().isEmpty()) {
        const QRect Caption(8, 0, fontMetrics().horizontalAdvance(title()), H);
        if (!Transparent())
            Painter.fillRect(Caption, Color());
        Painter.setPen(palette().color(QPalette::WindowText));
        // Drawn before the clip below is set, which would cut the text away.
        Painter.drawText(Caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title());
        // The frame's top line stops either side of the caption.
        Painter.setClipRegion(QRegion(rect()).subtracted(QRegion(Caption.adjusted(-1, 0, 1, 0))));
    }
    // An opaque box is already filled with Color by its background.
    int Left = 0, Top = H / 2 - 1;
    // Two outlines one pixel apart make the etched line: with a font height of 16 the light one
    // starts at 1, 8 and the dark one at 0, 7. The dark one is drawn second and covers the light
    // one where they cross.
    if (FCtl3D) {
        ++Left;
        ++Top;
        FrameRect(Painter, Left, Top, width(), height(), Highlight(*this));
        FrameRect(Painter, Left - 1, Top - 1, width() - 1, height() - 1, Shadow(*this));
    } else {
        FrameRect(Painter, Left, Top, width(), height(), palette().color(QPalette::WindowText));
    }
}

TPGPanel::TPGPanel(QWidget *Parent) : TPGControl<QWidget>(Parent)
{
    FInvalidatesChildren = true;
}

void TPGPanel::SetCaption(const QString &Value)
{
    Change(FCaption, Value);
}

void TPGPanel::SetAlignment(Qt::Alignment Value)
{
    Change(FAlignment, Value);
}

void TPGPanel::SetBevelInner(TPanelBevel Value)
{
    Change(FBevelInner, Value);
}

void TPGPanel::SetBevelOuter(TPanelBevel Value)
{
    Change(FBevelOuter, Value);
}

void TPGPanel::SetBevelWidth(int Value)
{
    Change(FBevelWidth, Value);
}

void TPGPanel::SetBorderWidth(int Value)
{
    Change(FBorderWidth, Value);
}

void TPGPanel::paintEvent(QPaintEvent *)
{
    QPainter Painter(this);
    QRect Rect = rect();
    // Rect is captured by reference, so each call draws inside what the last one left; bvNone
    // takes up no room.
    const auto Bevel = [&](TPanelBevel Kind) {
        if (Kind == TPanelBevel::bvNone)
            return;
        const bool Raised = Kind == TPanelBevel::bvRaised;
        Frame3D(Painter, Rect, Raised ? Highlight(*this) : Shadow(*this),
                Raised ? Shadow(*this) : Highlight(*this), FBevelWidth);
    };
    Bevel(FBevelOuter);
    // The border between the bevels takes the panel's colour only when the panel is opaque; it was
    // filled with the background already.
    Rect.adjust(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
    Bevel(FBevelInner);
    if (FCaption.isEmpty())
        return;
    const int H = fontMetrics().height();
    // Rect.bottom() is the last row inside, so 1 is added to get the end: rows 1 to 38 and a text
    // height of 16 give a top of (1 + 38 + 1 - 16) / 2 = 12.
    const QRect Text(Rect.left(), (Rect.top() + Rect.bottom() + 1 - H) / 2, Rect.width(), H);
    Painter.setPen(palette().color(QPalette::WindowText));
    Painter.drawText(Text, int(FAlignment | Qt::AlignVCenter) | Qt::TextExpandTabs, FCaption);
}

TPGBevel::TPGBevel(QWidget *Parent) : TPGControl<QWidget>(Parent) {}

void TPGBevel::SetShape(TBevelShape Value)
{
    Change(FShape, Value);
}

void TPGBevel::SetStyle(TBevelStyle Value)
{
    Change(FStyle, Value);
}

void TPGBevel::paintEvent(QPaintEvent *)
{
    QPainter Painter(this);
    const bool Lowered = FStyle == TBevelStyle::bsLowered;
    const QColor First = Lowered ? Shadow(*this) : Highlight(*this);
    const QColor Second = Lowered ? Highlight(*this) : Shadow(*this);
    const int W = width(), H = height();
    // X2 and Y2 are exclusive; std::max keeps the strip at least one pixel thick when they do not
    // lie beyond the start.
    const auto Line = [&](const QColor &Color, int X1, int Y1, int X2, int Y2) {
        Painter.fillRect(QRect(QPoint(X1, Y1), QPoint(std::max(X1, X2 - 1), std::max(Y1, Y2 - 1))), Color);
    };
    switch (FShape) {
    case TBevelShape::bsBox: {
        QRect Rect = rect();
        Frame3D(Painter, Rect, First, Second, 1);
        break;
    }
    case TBevelShape::bsFrame: {
        // In a 100 x 50 bevel, First outlines 0, 0 to 98, 48 and Second 1, 1 to 99, 49; Second is
        // drawn later and wins where they cross.
        QRect Outer(0, 0, W - 1, H - 1), Inner(1, 1, W - 1, H - 1);
        Frame3D(Painter, Outer, First, First, 1);
        Frame3D(Painter, Inner, Second, Second, 1);
        break;
    }
    case TBevelShape::bsTopLine:
        Line(First, 0, 0, W, 1);
        Line(Second, 0, 1, W, 2);
        break;
    case TBevelShape::bsBottomLine:
        Line(First, 0, H - 2, W, H - 1);
        Line(Second, 0, H - 1, W, H);
        break;
    case TBevelShape::bsLeftLine:
        Line(First, 0, 0, 1, H);
        Line(Second, 1, 0, 2, H);
        break;
    case TBevelShape::bsRightLine:
        Line(First, W - 2, 0, W - 1, H);
        Line(Second, W - 1, 0, W, H);
        break;
    case TBevelShape::bsSpacer:
        break;
    }
}
