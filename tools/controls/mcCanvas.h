#pragma once
// The canvas the owner-drawn controls paint on: a painter with the font, brush and pen a handler may
// change between the drawing steps, and the two drawing helpers the tree uses.

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRect>

class QWidget;

class TmcCanvas
{
public:
    explicit TmcCanvas(QPainter &Painter) : FPainter(Painter) {}

    QPainter &Painter() { return FPainter; }
    QFont Font;
    QColor FontColor = Qt::black;
    // An invalid brush colour paints nothing (clNone).
    QColor BrushColor = Qt::white;
    QColor PenColor = Qt::black;

    void FillRect(const QRect &Rect) const;
    int TextWidth(const QString &Text) const;

private:
    QPainter &FPainter;
};

// One pixel at every second step of the longer axis, from P1 up to (not past) P2.
void DrawDottedLine(QPainter &Painter, QPoint P1, QPoint P2, const QColor &Color);

// A button face of the style: a push button, a check box or a radio button.
enum class TmcFrameKind { Push, Check, Radio };
struct TmcFrameState
{
    bool Pushed = false;
    bool Checked = false;
    bool Inactive = false;
    bool Flat = false;
    bool ThreeState = false; // drawn half-checked
};
void DrawFrameControl(QPainter &Painter, const QRect &Rect, TmcFrameKind Kind, TmcFrameState State,
                      const QWidget *Widget);
