#include "LedLamp.h"

#include <QMouseEvent>
#include <QPainter>

#include <vector>

// The lamp pictures live in this static library; their resource must be registered by name.
static void InitLedLampResources()
{
    Q_INIT_RESOURCE(LedLamp);
}

namespace {

// The lamp area of every picture is painted in this colour and recoloured when built.
constexpr QRgb kLampArea = qRgb(0, 255, 0);

const char *ResourceOf(TLEDStyle Style)
{
    switch (Style) {
    case TLEDStyle::LEDSmall:
        return ":/ledlamp/LEDLAMPSM";
    case TLEDStyle::LEDLarge:
        return ":/ledlamp/LEDLAMPLG";
    case TLEDStyle::LEDSqSmall:
        return ":/ledlamp/LEDLAMPSQSM";
    case TLEDStyle::LEDSqLarge:
        return ":/ledlamp/LEDLAMPSQLG";
    case TLEDStyle::LEDVertical:
        return ":/ledlamp/LEDLAMPVT";
    case TLEDStyle::LEDHorizontal:
        return ":/ledlamp/LEDLAMPHZ";
    }
    return "";
}

} // namespace

QSize LEDStyleSize(TLEDStyle Style)
{
    switch (Style) {
    case TLEDStyle::LEDSmall:
    case TLEDStyle::LEDSqSmall:
        return {16, 16};
    case TLEDStyle::LEDLarge:
    case TLEDStyle::LEDSqLarge:
        return {22, 22};
    case TLEDStyle::LEDVertical:
        return {14, 22};
    case TLEDStyle::LEDHorizontal:
        return {22, 14};
    }
    return {16, 16};
}

void FloodFillSurface(QImage &Image, QPoint Start, QColor Color)
{
    if (!Image.rect().contains(Start))
        return;
    if (Image.format() != QImage::Format_ARGB32)
        Image = Image.convertToFormat(QImage::Format_ARGB32);
    const QRgb Surface = Image.pixel(Start);
    const QRgb Fill = Color.rgba();
    if (Surface == Fill)
        return;
    // An explicit stack: a large area would overflow the call stack of a recursive fill.
    std::vector<QPoint> Pending{Start};
    while (!Pending.empty()) {
        const QPoint P = Pending.back();
        Pending.pop_back();
        if (!Image.rect().contains(P))
            continue;
        auto *Line = reinterpret_cast<QRgb *>(Image.scanLine(P.y()));
        if (Line[P.x()] != Surface)
            continue;
        Line[P.x()] = Fill;
        Pending.insert(Pending.end(),
                       {P + QPoint(1, 0), P - QPoint(1, 0), P + QPoint(0, 1), P - QPoint(0, 1)});
    }
}

TLedLamp::TLedLamp(QWidget *Parent) : QWidget(Parent)
{
    InitLedLampResources();
    resize(16, 16);
    BuildBitmaps();
}

TLedLamp::~TLedLamp()
{
    StopBlinking();
}

void TLedLamp::BuildBitmaps()
{
    resize(LEDStyleSize(FLEDStyle));
    // A missing picture leaves both empty: the lamp is invisible.
    const QImage Source =
        QImage(QString::fromLatin1(ResourceOf(FLEDStyle))).convertToFormat(QImage::Format_ARGB32);
    FLit = Source;
    FUnlit = Source;
    const QPoint Centre(width() / 2, height() / 2);
    if (!Source.isNull() && Source.rect().contains(Centre) && Source.pixel(Centre) == kLampArea) {
        FloodFillSurface(FLit, Centre, FTrueColor);
        FloodFillSurface(FUnlit, Centre, FFalseColor);
    }
}

void TLedLamp::paintEvent(QPaintEvent *)
{
    const QImage &Picture = FShowsLit ? FLit : FUnlit;
    if (Picture.isNull())
        return;
    QPainter Painter(this);
    Painter.drawImage(rect(), Picture);
}

void TLedLamp::Show(bool Lit)
{
    FShowsLit = Lit;
    repaint();
}

void TLedLamp::SetValue(bool Value)
{
    if (Value == FValue)
        return;
    FValue = Value;
    if (Value) {
        Show(true);
        if (FBlink)
            StartBlinking();
    } else {
        StopBlinking();
        Show(false);
    }
}

void TLedLamp::SetBlink(bool Value)
{
    if (Value == FBlink)
        return;
    Show(FValue);
    FBlink = Value;
    if (FBlink && FValue)
        StartBlinking();
    else
        StopBlinking();
}

void TLedLamp::SetTrueColor(const QColor &Value)
{
    Recolor(FTrueColor, Value);
}

void TLedLamp::SetFalseColor(const QColor &Value)
{
    Recolor(FFalseColor, Value);
}

void TLedLamp::Recolor(QColor &Color, const QColor &Value)
{
    if (Value == Color)
        return;
    // Blinking pauses while the pictures are rebuilt and resumes in the new colours.
    const bool Blinking = FBlink;
    SetBlink(false);
    Color = Value;
    BuildBitmaps();
    SetBlink(Blinking);
    repaint();
}

void TLedLamp::SetLEDStyle(TLEDStyle Value)
{
    if (Value == FLEDStyle)
        return;
    FLEDStyle = Value;
    BuildBitmaps();
    repaint();
}

void TLedLamp::SetInterval(int Value)
{
    FInterval = Value;
    if (FTimer)
        FTimer->setInterval(Value);
}

void TLedLamp::StartBlinking()
{
    if (FTimer)
        return;
    FTimer = new QTimer(this);
    FTimer->setInterval(FInterval);
    connect(FTimer, &QTimer::timeout, this, &TLedLamp::BlinkStep);
    FShowsLit = true;
    FTimer->start();
}

void TLedLamp::StopBlinking()
{
    if (!FTimer)
        return;
    FTimer->stop();
    FTimer->deleteLater();
    FTimer = nullptr;
}

void TLedLamp::BlinkStep()
{
    Show(!FShowsLit);
    emit Timer();
}

// Qt goes on with the lamp after its enter and leave events (it delivers the mouse move that caused
// them), so their handlers run once that is over: they may then destroy the lamp.
void TLedLamp::enterEvent(QEnterEvent *Event)
{
    QWidget::enterEvent(Event);
    QMetaObject::invokeMethod(this, &TLedLamp::MouseEnter, Qt::QueuedConnection);
}

void TLedLamp::leaveEvent(QEvent *Event)
{
    QWidget::leaveEvent(Event);
    QMetaObject::invokeMethod(this, &TLedLamp::MouseLeave, Qt::QueuedConnection);
}

void TLedLamp::mouseReleaseEvent(QMouseEvent *Event)
{
    QWidget::mouseReleaseEvent(Event);
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
        emit Click();
}
