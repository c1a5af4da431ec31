/*
 * Exercises the lamp widget through its setters, its signals and its rendered pixels. CentreOf
 * turns the current state into one colour, which the tests compare with the lit or unlit colour,
 * while ShowsLit and BlinkTimer reveal the blink phase and whether a timer exists. A timer is
 * expected only while the lamp is both switched on and set to blink. Tests that depend on ticks or
 * pointer events run the event loop until the signal arrives, and the last one does so with
 * handlers that change or delete the lamp in the middle of its own signal.
 */
#include "viewer/controls/LedLamp.h"
#include "common/HandlerTable.h"
#include "common/UserInput.h"
#include "tools/controls/WindowClosing.h"

#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// grab() renders the widget whether or not it is shown, and that counts as a paint. Code that
// counts paints must therefore finish its checks before calling this.
QRgb CentreOf(TLedLamp &Lamp)
{
    const QImage Shot = Lamp.grab().toImage();
    return Shot.pixel(Shot.width() / 2, Shot.height() / 2);
}

// Counts the paints the lamp has received, to tell a drawing made at once from a later one.
class PaintCounter : public QObject
{
public:
    int Paints = 0;
    bool LitAtLastPaint = false;

protected:
    // A filter runs before the lamp handles the event, so the state recorded is the one about to
    // be drawn. Returning false passes the event on; returning true would suppress the painting.
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint) {
            ++Paints;
            // The cast holds because the filter is installed on a TLedLamp and on nothing else.
            LitAtLastPaint = static_cast<TLedLamp *>(Watched)->ShowsLit();
        }
        return false;
    }
};

TEST(LedLampTest, EveryStyleHasItsSizeAndALampAreaAtItsCentre)
{
    const struct
    {
        TLEDStyle Style;
        QSize Size;
    } Cases[] = {
        {TLEDStyle::LEDSmall, {16, 16}},    {TLEDStyle::LEDLarge, {22, 22}},
        {TLEDStyle::LEDSqSmall, {16, 16}},  {TLEDStyle::LEDSqLarge, {22, 22}},
        {TLEDStyle::LEDVertical, {14, 22}}, {TLEDStyle::LEDHorizontal, {22, 14}},
    };
    for (const auto &C : Cases) {
        TLedLamp Lamp;
        Lamp.SetTrueColor(Qt::red);
        Lamp.SetFalseColor(QColor(128, 0, 0));
        Lamp.SetLEDStyle(C.Style);
        SCOPED_TRACE(int(C.Style));
        EXPECT_EQ(Lamp.size(), C.Size);
        EXPECT_EQ(LEDStyleSize(C.Style), C.Size);
        EXPECT_EQ(CentreOf(Lamp), qRgb(128, 0, 0));
        // With blinking off, the lit colour is steady and does not depend on the phase.
        Lamp.SetBlink(false);
        Lamp.SetValue(true);
        EXPECT_EQ(CentreOf(Lamp), qRgb(255, 0, 0));
        // No pure green is left outside the lamp area either.
        const QImage Shot = Lamp.grab().toImage();
        // Neither colour set above contains green, so a pure green pixel could not come from them.
        for (int Y = 0; Y < Shot.height(); ++Y)
            for (int X = 0; X < Shot.width(); ++X)
                ASSERT_NE(Shot.pixel(X, Y), qRgb(0, 255, 0)) << X << "," << Y;
    }
}

TEST(LedLampTest, StartsUnlitInItsDefaults)
{
    TLedLamp Lamp;
    EXPECT_EQ(Lamp.size(), QSize(16, 16));
    EXPECT_EQ(Lamp.GetTrueColor(), QColor(0, 255, 0));
    EXPECT_EQ(Lamp.GetFalseColor(), QColor(192, 192, 192));
    EXPECT_TRUE(Lamp.GetBlink());
    EXPECT_FALSE(Lamp.GetValue());
    EXPECT_EQ(Lamp.GetInterval(), 1000);
    EXPECT_EQ(Lamp.GetLEDStyle(), TLEDStyle::LEDSmall);
    EXPECT_EQ(CentreOf(Lamp), qRgb(192, 192, 192));
    // Blinking is enabled by default, but the lamp is unlit, so there is no timer yet.
    EXPECT_EQ(Lamp.BlinkTimer(), nullptr);
}

TEST(LedLampTest, LightingDrawsAtOnceWithoutWaitingForTheEventLoop)
{
    TLedLamp Lamp;
    Lamp.show();
    // The counter goes in after the window is exposed, so that the paints of showing it are not
    // counted.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Lamp));
    PaintCounter Counter;
    Lamp.installEventFilter(&Counter);
    // One uninterrupted operation: lit during it, unlit after, never blinking.
    QSignalSpy Ticks(&Lamp, &TLedLamp::Timer);
    // No event loop runs between this call and the check, so the one paint must have happened
    // inside SetValue.
    Lamp.SetValue(true);
    EXPECT_EQ(Counter.Paints, 1);
    EXPECT_TRUE(Counter.LitAtLastPaint);
    Lamp.SetValue(false);
    EXPECT_EQ(Counter.Paints, 2);
    EXPECT_FALSE(Counter.LitAtLastPaint);
    EXPECT_EQ(Lamp.BlinkTimer(), nullptr);
    QTest::qWait(20);
    EXPECT_EQ(Ticks.count(), 0);
    // Taken last, because the grab paints the lamp once more.
    EXPECT_EQ(CentreOf(Lamp), qRgb(192, 192, 192));
}

TEST(LedLampTest, ALitLampBlinksAndRaisesTimerOnEveryStep)
{
    TLedLamp Lamp;
    Lamp.SetInterval(5);
    QSignalSpy Ticks(&Lamp, &TLedLamp::Timer);
    Lamp.SetValue(true);
    ASSERT_NE(Lamp.BlinkTimer(), nullptr);
    EXPECT_EQ(Lamp.BlinkTimer()->interval(), 5);
    EXPECT_TRUE(Lamp.ShowsLit());
    // The wait ends with the first tick, and the lamp has changed phase by then. It starts lit, so
    // one tick shows it unlit and the next lit again.
    ASSERT_TRUE(Ticks.wait(2000));
    EXPECT_FALSE(Lamp.ShowsLit());
    EXPECT_EQ(CentreOf(Lamp), qRgb(192, 192, 192));
    ASSERT_TRUE(Ticks.wait(2000));
    EXPECT_TRUE(Lamp.ShowsLit());
    EXPECT_EQ(CentreOf(Lamp), qRgb(0, 255, 0));
    Lamp.SetInterval(7);
    EXPECT_EQ(Lamp.BlinkTimer()->interval(), 7);

    // Blink off shows the lit lamp steadily; on again blinks.
    Lamp.SetBlink(false);
    EXPECT_EQ(Lamp.BlinkTimer(), nullptr);
    EXPECT_TRUE(Lamp.ShowsLit());
    Lamp.SetBlink(true);
    EXPECT_NE(Lamp.BlinkTimer(), nullptr);

    // A handler may put the lamp out from its own tick.
    QObject::connect(&Lamp, &TLedLamp::Timer, &Lamp, [&Lamp] { Lamp.SetValue(false); });
    // The spy was connected before the handler and both run in the same emission, so the lamp is
    // already out when the wait returns.
    ASSERT_TRUE(Ticks.wait(2000));
    EXPECT_EQ(Lamp.BlinkTimer(), nullptr);
    EXPECT_FALSE(Lamp.ShowsLit());
    const int Count = int(Ticks.count());
    // 30 ms is more than four intervals of 7 ms, so a timer that survived its own tick would raise
    // the count.
    QTest::qWait(30);
    EXPECT_EQ(Ticks.count(), Count);
}

TEST(LedLampTest, RecolouringWhileBlinkingKeepsItBlinkingInTheNewColour)
{
    TLedLamp Lamp;
    Lamp.SetInterval(5);
    Lamp.SetValue(true);
    Lamp.SetTrueColor(Qt::red);
    Lamp.SetFalseColor(QColor(128, 0, 0));
    ASSERT_NE(Lamp.BlinkTimer(), nullptr);
    EXPECT_TRUE(Lamp.GetBlink());
    // The event loop has not run since SetValue, so the lamp is still in its first, lit phase and
    // must show the new colour at once.
    EXPECT_EQ(CentreOf(Lamp), qRgb(255, 0, 0));
    QSignalSpy Ticks(&Lamp, &TLedLamp::Timer);
    ASSERT_TRUE(Ticks.wait(2000));
    EXPECT_EQ(CentreOf(Lamp), qRgb(128, 0, 0));
}

TEST(LedLampTest, FloodFillTakesOnlyTheConnectedAreaOfTheStartColour)
{
    // Two green areas split by a grey column: only the one holding the start point changes.
    QImage Image(5, 3, QImage::Format_ARGB32);
    Image.fill(qRgb(0, 255, 0));
    for (int Y = 0; Y < 3; ++Y)
        Image.setPixel(2, Y, qRgb(90, 90, 90));
    // The fill starts in column 0 and has to stop at the grey column 2, which leaves column 4
    // green.
    FloodFillSurface(Image, {0, 1}, Qt::blue);
    for (int Y = 0; Y < 3; ++Y) {
        EXPECT_EQ(Image.pixel(0, Y), qRgb(0, 0, 255));
        EXPECT_EQ(Image.pixel(1, Y), qRgb(0, 0, 255));
        EXPECT_EQ(Image.pixel(2, Y), qRgb(90, 90, 90));
        EXPECT_EQ(Image.pixel(4, Y), qRgb(0, 255, 0));
    }
    FloodFillSurface(Image, {9, 9}, Qt::red); // outside: nothing
    EXPECT_EQ(Image.pixel(4, 0), qRgb(0, 255, 0));
    // A large area does not overflow the stack.
    QImage Large(2000, 2000, QImage::Format_ARGB32);
    Large.fill(qRgb(0, 255, 0));
    // The area has 4,000,000 pixels, so a fill that recursed once per pixel would go far too deep.
    // The check reads a corner far from the start.
    FloodFillSurface(Large, {1000, 1000}, Qt::red);
    EXPECT_EQ(Large.pixel(0, 1999), qRgb(255, 0, 0));
}

TEST(LedLampTest, MouseEventsAndClick)
{
    TLedLamp Lamp;
    Lamp.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Lamp));
    QSignalSpy Enter(&Lamp, &TLedLamp::MouseEnter), Leave(&Lamp, &TLedLamp::MouseLeave),
        Clicks(&Lamp, &TLedLamp::Click);
    // Sending the events straight to the lamp makes the test independent of where the real pointer
    // is.
    QEnterEvent In(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QCoreApplication::sendEvent(&Lamp, &In);
    QEvent Out(QEvent::Leave);
    QCoreApplication::sendEvent(&Lamp, &Out);
    QTest::mouseClick(&Lamp, Qt::LeftButton, {}, QPoint(8, 8));
    // Raised from the event loop; a window shown under the pointer may add an enter and a leave of its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Enter.count() >= 1 && Leave.count() >= 1; }, 60000));
    EXPECT_EQ(Clicks.count(), 1);
}

// Each event, reached as the user or the blink timer reaches it, with a body that switches the lamp
// off, starts its blinking again, lets its window go while a box runs, or deletes the lamp.
TEST(LedLampTest, HandlersMayStopRestartOrDestroyTheLamp)
{
    enum class TBody { SwitchOff, Restart, Destroy, Delete };
    // Both pointers turn null when their object is deleted, which is how the code below notices
    // that a handler has removed the lamp or the window.
    QPointer<QWidget> Window;
    QPointer<TLedLamp> Lamp;
    // Points are in window coordinates. The lamp covers 40 to 55 both ways, so (47, 47) lies on it
    // and (5, 5) does not.
    const QPoint Outside(5, 5);
    const QPoint OnLamp(47, 47);
    // The pointer's way through the window, as far as the window lasts.
    const auto Path = [&Window](std::initializer_list<QPoint> Points) {
        // The window is checked before each point, because a handler run by one move may delete it
        // before the next.
        for (const QPoint &Point : Points)
            if (Window)
                UserInput::Move(Window, Point);
    };
    const struct
    {
        const char *Name;
        void (TLedLamp::*Signal)();
        // The timer row has nothing to do here, since the blinking raises its signal unaided.
        std::function<void()> Act;
    } Handlers[] = {
        {"Timer", &TLedLamp::Timer, [] {}},
        {"MouseEnter", &TLedLamp::MouseEnter,
         [&] {
             Path({Outside, OnLamp + QPoint(1, 1), OnLamp});
         }},
        // From outside first: a move to where the pointer already is moves nothing.
        {"MouseLeave", &TLedLamp::MouseLeave,
         [&] {
             Path({Outside + QPoint(1, 1), OnLamp, Outside});
         }},
        {"Click", &TLedLamp::Click, [&] { UserInput::Click(Window, OnLamp); }},
    };
    const HandlerTable::TBody<TBody> Bodies[] = {{TBody::SwitchOff, "switches it off"},
                                                 {TBody::Restart, "starts blinking again"},
                                                 {TBody::Destroy, "lets the window go"},
                                                 {TBody::Delete, "deletes the lamp"}};
    HandlerTable::ForEach(Handlers, Bodies, [&](const auto &Handler, const auto &Body) {
        Window = new QWidget;
        Window->resize(100, 100);
        // As a child of the window, the lamp is deleted along with it.
        Lamp = new TLedLamp(Window);
        Lamp->move(40, 40);
        Lamp->SetInterval(10);
        UserInput::Activate(Window);
        Lamp->SetValue(true);
        int Ran = 0;
        // The lamp is also the context object, so the connection ends with it. The kind of body is
        // copied, while Ran and the pointers are used by reference.
        QObject::connect(Lamp, Handler.Signal, Lamp, [&, Body = Body.Kind] {
            // The signal may come again, as the timer does every 10 ms, but the body must act
            // once. Counting first also covers a signal raised while the body is still running.
            if (Ran++)
                return;
            switch (Body) {
            case TBody::SwitchOff:
                Lamp->SetValue(false);
                break;
            case TBody::Restart:
                // Switching blinking off drops the timer, for the Timer row from inside that
                // timer's own tick, and switching it on must supply a working one.
                Lamp->SetBlink(false);
                Lamp->SetBlink(true);
                break;
            case TBody::Destroy:
                RunBoxWhileClosing(Window);
                break;
            case TBody::Delete:
                delete Lamp.data();
                break;
            }
        });
        Handler.Act();
        // 60000 ms is an upper limit; the wait ends as soon as the handler has run.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Ran > 0; }, 60000));
        // Gives a few more 10 ms ticks the chance to reach a lamp that was changed or deleted by
        // the handler.
        QTest::qWait(30);
        if (HandlerTable::ControlGone(Body.Kind == TBody::Destroy || Body.Kind == TBody::Delete, Lamp,
                                      Window))
            return;
        ASSERT_FALSE(Lamp.isNull());
        // Except after switching off, the lamp must still be on with its timer present, including
        // after the restart.
        EXPECT_EQ(Lamp->GetValue(), Body.Kind != TBody::SwitchOff);
        EXPECT_EQ(Lamp->BlinkTimer() != nullptr, Body.Kind != TBody::SwitchOff);
        // The lamp still lights and blinks.
        Lamp->SetValue(true);
        ASSERT_NE(Lamp->BlinkTimer(), nullptr);
        // The phase is unknown after the ticks above, so the test waits for a change from whatever
        // it is now.
        const bool Lit = Lamp->ShowsLit();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Lamp->ShowsLit() != Lit; }, 60000));
        delete Window.data();
    });
}

} // namespace
