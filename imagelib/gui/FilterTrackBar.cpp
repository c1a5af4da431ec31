/*
 * Paints a triangle under a standard horizontal slider to mark one value. The mark's place is
 * worked out afresh at each paint from the current style's geometry and the slider's range, so it
 * follows changes of size, style or range.
 */
#include "FilterTrackBar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

TFilterTrackBar::TFilterTrackBar(QWidget *Parent) : QSlider(Qt::Horizontal, Parent)
{
    setTickPosition(QSlider::TicksBelow);
}

void TFilterTrackBar::SetNeutralMark(int Value)
{
    // The value is stored without clamping, so the mark may be set before the range; while it lies
    // outside, it is simply not painted.
    if (Value == FNeutralMark)
        return;
    FNeutralMark = Value;
    update();
}

QPoint TFilterTrackBar::NeutralMarkPoint() const
{
    QStyleOptionSlider Option;
    initStyleOption(&Option);
    const QRect Groove = style()->subControlRect(QStyle::CC_Slider, &Option, QStyle::SC_SliderGroove, this);
    const QRect Handle = style()->subControlRect(QStyle::CC_Slider, &Option, QStyle::SC_SliderHandle, this);
    // The handle's centre travels the groove's width less one handle width. With a groove of 200
    // from x 0, a handle of 20 and range 0 to 100, a mark at 50 gives 10 + 90 = 100.
    const int Span = Groove.width() - Handle.width();
    const int X =
        Groove.x() + Handle.width() / 2 +
        QStyle::sliderPositionFromValue(minimum(), maximum(), FNeutralMark, Span, Option.upsideDown);
    return {X, std::max(Groove.bottom(), Handle.bottom()) + 1};
}

void TFilterTrackBar::paintEvent(QPaintEvent *Event)
{
    // The slider paints first so that the triangle lands on top of it.
    QSlider::paintEvent(Event);
    if (FNeutralMark < minimum() || FNeutralMark > maximum())
        return;
    // A small triangle under the track, on the ticks' side, pointing at the neutral value.
    const QPoint Tip = NeutralMarkPoint();
    QPainter Painter(this);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(palette().color(QPalette::WindowText));
    const QPolygon Triangle({Tip, Tip + QPoint(-3, 4), Tip + QPoint(3, 4)});
    Painter.drawPolygon(Triangle);
}
