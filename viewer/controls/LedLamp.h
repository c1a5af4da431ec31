#pragma once
// A small lamp, lit or unlit, in one of six shapes, optionally blinking while lit. The status bars
// light it while a file loads; it draws at once, so it shows even while the user-interface thread
// is busy with the load.

#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>

enum class TLEDStyle { LEDSmall, LEDLarge, LEDSqSmall, LEDSqLarge, LEDVertical, LEDHorizontal };

// The size a style gives the lamp.
QSize LEDStyleSize(TLEDStyle Style);

// Fills the 4-connected area of pixels of Image's colour at Start with Color; nothing when Start
// lies outside the image.
void FloodFillSurface(QImage &Image, QPoint Start, QColor Color);

class TLedLamp : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor TrueColor READ GetTrueColor WRITE SetTrueColor)
    Q_PROPERTY(QColor FalseColor READ GetFalseColor WRITE SetFalseColor)
    Q_PROPERTY(bool Blink READ GetBlink WRITE SetBlink)
    Q_PROPERTY(bool Value READ GetValue WRITE SetValue)
    Q_PROPERTY(int Interval READ GetInterval WRITE SetInterval)

public:
    explicit TLedLamp(QWidget *Parent = nullptr);
    ~TLedLamp() override;

    QColor GetTrueColor() const { return FTrueColor; }
    void SetTrueColor(const QColor &Value);
    QColor GetFalseColor() const { return FFalseColor; }
    void SetFalseColor(const QColor &Value);
    bool GetBlink() const { return FBlink; }
    void SetBlink(bool Value);
    bool GetValue() const { return FValue; }
    void SetValue(bool Value);
    int GetInterval() const { return FInterval; }
    void SetInterval(int Value);
    TLEDStyle GetLEDStyle() const { return FLEDStyle; }
    void SetLEDStyle(TLEDStyle Value);

    // The blink timer while the lamp blinks, else null.
    QTimer *BlinkTimer() const { return FTimer; }
    // Whether the lit picture is the one on screen.
    bool ShowsLit() const { return FShowsLit; }

signals:
    // Handlers may switch the lamp off, change its blinking or destroy it (say, through a box that
    // lets its window close).
    // OnTimer: every blink step.
    void Timer();
    // Raised from the event loop just after the pointer came in or went out.
    void MouseEnter();
    void MouseLeave();
    void Click();

protected:
    void paintEvent(QPaintEvent *Event) override;
    void enterEvent(QEnterEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;

private:
    void BuildBitmaps();
    void Recolor(QColor &Color, const QColor &Value);
    // Draws the lit or unlit picture now, not at the next paint.
    void Show(bool Lit);
    void StartBlinking();
    void StopBlinking();
    void BlinkStep();

    QColor FTrueColor{0, 255, 0};
    QColor FFalseColor{192, 192, 192};
    bool FBlink = true;
    bool FValue = false;
    int FInterval = 1000;
    TLEDStyle FLEDStyle = TLEDStyle::LEDSmall;
    QImage FLit;
    QImage FUnlit;
    // A child of the lamp; a handler of Timer may stop blinking, so it goes with deleteLater.
    QTimer *FTimer = nullptr;
    bool FShowsLit = false;
};
