/*
 * Fills and measures with the canvas's own brush colour and font, and draws dotted lines and
 * style-drawn button faces on a given painter. The canvas settings are read at each call, so a
 * change affects the next one without touching the painter's state.
 */
#include "tools/controls/mcCanvas.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <cstdlib>

void TmcCanvas::FillRect(const QRect &Rect) const
{
    if (BrushColor.isValid())
        FPainter.fillRect(Rect, BrushColor);
}

int TmcCanvas::TextWidth(const QString &Text) const
{
    // Measures with the canvas's font, which may differ from the one set on the painter.
    return QFontMetrics(Font).horizontalAdvance(Text);
}

void DrawDottedLine(QPainter &Painter, QPoint P1, QPoint P2, const QColor &Color)
{
    const int Dx = P2.x() - P1.x();
    const int Dy = P2.y() - P1.y();
    const int Steps = std::max(std::abs(Dx), std::abs(Dy));
    Painter.save();
    Painter.setPen(Color);
    // From (0, 0) to (5, 2) this draws (0, 0), (2, 0) and (4, 1). Equal end points give zero
    // steps, so the loop never divides by zero.
    for (int Step = 0; Step < Steps; Step += 2)
        Painter.drawPoint(P1.x() + Dx * Step / Steps, P1.y() + Dy * Step / Steps);
    Painter.restore();
}

void DrawFrameControl(QPainter &Painter, const QRect &Rect, TmcFrameKind Kind, TmcFrameState State,
                      const QWidget *Widget)
{
    QStyle *Style = Widget ? Widget->style() : QApplication::style();
    QStyleOptionButton Option;
    if (Widget)
        Option.initFrom(Widget);
    // Must follow initFrom, which sets the rectangle and state from the whole widget.
    Option.rect = Rect;
    Option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    Option.state |= State.Inactive ? QStyle::State_None : QStyle::State_Enabled;
    if (State.Inactive)
        Option.state &= ~QStyle::State_Enabled;
    if (State.Pushed)
        Option.state |= QStyle::State_Sunken;
    else
        Option.state |= QStyle::State_Raised;
    if (Kind != TmcFrameKind::Push) {
        // ThreeState wins over Checked; a push button ignores both.
        if (State.ThreeState)
            Option.state |= QStyle::State_NoChange;
        else
            Option.state |= State.Checked ? QStyle::State_On : QStyle::State_Off;
    }
    if (State.Flat)
        Option.features |= QStyleOptionButton::Flat;
    switch (Kind) {
    case TmcFrameKind::Push:
        Style->drawPrimitive(QStyle::PE_PanelButtonCommand, &Option, &Painter, Widget);
        break;
    case TmcFrameKind::Check:
        Style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &Option, &Painter, Widget);
        break;
    case TmcFrameKind::Radio:
        Style->drawPrimitive(QStyle::PE_IndicatorRadioButton, &Option, &Painter, Widget);
        break;
    }
}
