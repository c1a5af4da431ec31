// The timer of the animated GIF control, with a window timer and with a worker thread: its ticks,
// its settings, and a timer freed from inside its own tick or while its worker is between ticks.

#include "viewer/controls/TimerEx.h"
#include "tools/controls/WindowClosing.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct TMode
{
    const char *Name;
    bool Threaded;
    bool ThreadSafe;
};
const TMode kModes[] = {
    {"window timer", false, false}, {"worker", true, false}, {"thread-safe worker", true, true}};

} // namespace

TEST(TimerEx, TicksOnTheThreadItsModeSays)
{
    for (const TMode &Mode : kModes) {
        TTimerEx Timer;
        std::atomic<int> Ticks = 0;
        std::atomic<bool> OnMainThread = true;
        Timer.SetInterval(5);
        Timer.SetThreaded(Mode.Threaded);
        Timer.SetThreadSafe(Mode.ThreadSafe);
        EXPECT_FALSE(Timer.IsTicking()) << Mode.Name << ": nothing ticks without OnTimer";
        Timer.SetOnTimer([&](QObject *Sender) {
            EXPECT_EQ(Sender, &Timer);
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                OnMainThread = false;
            ++Ticks;
        });
        EXPECT_TRUE(Timer.IsTicking()) << Mode.Name;
        EXPECT_TRUE(QTest::qWaitFor([&] { return Ticks >= 3; }, 5000)) << Mode.Name;
        EXPECT_EQ(OnMainThread, !Mode.ThreadSafe) << Mode.Name;

        Timer.SetEnabled(false);
        EXPECT_FALSE(Timer.IsTicking()) << Mode.Name;
        QTest::qWait(20);
        const int Stopped = Ticks;
        QTest::qWait(40);
        EXPECT_EQ(Ticks, Stopped) << Mode.Name << ": no tick after Enabled went off";
    }
}

TEST(TimerEx, IntervalZeroStopsTheTicks)
{
    for (const TMode &Mode : kModes) {
        TTimerEx Timer;
        Timer.SetThreaded(Mode.Threaded);
        Timer.SetOnTimer([](QObject *) {});
        EXPECT_TRUE(Timer.IsTicking()) << Mode.Name;
        Timer.SetInterval(0);
        EXPECT_FALSE(Timer.IsTicking()) << Mode.Name;
    }
}

TEST(TimerEx, MayBeFreedInItsOwnTick)
{
    for (const TMode &Mode : kModes) {
        auto *Timer = new TTimerEx;
        std::atomic<int> Ticks = 0;
        Timer->SetInterval(5);
        Timer->SetThreaded(Mode.Threaded);
        Timer->SetThreadSafe(Mode.ThreadSafe);
        Timer->SetOnTimer([&Ticks](QObject *Sender) {
            ++Ticks;
            delete Sender;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return Ticks > 0; }, 5000)) << Mode.Name;
        QTest::qWait(30);
        EXPECT_EQ(Ticks, 1) << Mode.Name;
    }
}

// A tick the worker handed on but the user-interface thread has not run yet must not reach a timer
// freed in the meantime.
TEST(TimerEx, FreedWhileATickIsOnItsWay)
{
    for (int Round = 0; Round < 20; ++Round) {
        auto *Timer = new TTimerEx;
        bool Ticked = false;
        Timer->SetInterval(1);
        Timer->SetThreaded(true);
        Timer->SetOnTimer([&](QObject *) { Ticked = true; });
        // The worker posts its tick while this thread does not run the event loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        delete Timer;
        QCoreApplication::processEvents();
        EXPECT_FALSE(Ticked);
    }
}

TEST(TimerEx, ChangingTheIntervalWhileThreadedKeepsTicking)
{
    TTimerEx Timer;
    std::atomic<int> Ticks = 0;
    Timer.SetInterval(10000);
    Timer.SetThreaded(true);
    Timer.SetThreadPriority(TThreadPriority::tpLower);
    Timer.SetOnTimer([&](QObject *) { ++Ticks; });
    QTest::qWait(30);
    EXPECT_EQ(Ticks, 0);
    Timer.SetInterval(5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Ticks >= 2; }, 5000));
    Timer.SetThreaded(false);
    const int Before = Ticks;
    EXPECT_TRUE(QTest::qWaitFor([&] { return Ticks >= Before + 2; }, 5000)) << "the window timer took over";
}

// OnTimer stopping, restarting, emptying or freeing its timer, or letting its owner go while a box
// runs, in each mode: the timer does what the handler asked and nothing more.
TEST(TimerEx, OnTimerMayStopRestartOrFreeItsTimer)
{
    enum class TBody { Stop, Restart, NewInterval, NoHandler, Free, OwnerGoes };
    const struct
    {
        TBody Body;
        const char *Name;
        bool TicksAfter;
    } Bodies[] = {{TBody::Stop, "stops it", false},
                  {TBody::Restart, "restarts it", true},
                  {TBody::NewInterval, "sets an interval", true},
                  {TBody::NoHandler, "takes its handler", false},
                  {TBody::Free, "frees it", false},
                  {TBody::OwnerGoes, "lets its owner go", false}};
    for (const TMode &Mode : kModes) {
        for (const auto &Body : Bodies) {
            // A box on the worker's own thread could not let a window go.
            if (Body.Body == TBody::OwnerGoes && Mode.ThreadSafe)
                continue;
            const std::string Where = std::string(Mode.Name) + ", OnTimer " + Body.Name;
            SCOPED_TRACE(Where);
            // A timer whose handler runs on the worker is freed there, so it has no parent on this thread.
            auto *Owner = new QWidget;
            QPointer<TTimerEx> Timer = new TTimerEx(Mode.ThreadSafe ? nullptr : Owner);
            std::atomic<int> Ticks = 0;
            std::atomic<int> After = 0;
            Timer->SetInterval(5);
            Timer->SetThreaded(Mode.Threaded);
            Timer->SetThreadSafe(Mode.ThreadSafe);
            Timer->SetOnTimer([&Ticks, &After, Owner, Body = Body.Body](QObject *Sender) {
                auto *Self = static_cast<TTimerEx *>(Sender);
                if (Ticks++ == 0) {
                    switch (Body) {
                    case TBody::Stop:
                        Self->SetEnabled(false);
                        break;
                    case TBody::Restart:
                        Self->SetEnabled(false);
                        Self->SetEnabled(true);
                        break;
                    case TBody::NewInterval:
                        Self->SetInterval(6);
                        break;
                    case TBody::NoHandler:
                        Self->SetOnTimer({});
                        break;
                    case TBody::Free:
                        delete Self;
                        break;
                    case TBody::OwnerGoes:
                        RunBoxWhileClosing(Owner);
                        break;
                    }
                }
                ++After;
            });
            EXPECT_TRUE(QTest::qWaitFor([&] { return After > 0; }, 60000));
            QTest::qWait(40);
            if (Body.TicksAfter) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return Ticks >= 3; }, 60000));
                ASSERT_FALSE(Timer.isNull());
                EXPECT_TRUE(Timer->IsTicking());
            } else {
                EXPECT_EQ(Ticks, 1);
            }
            if (Body.Body == TBody::Free || Body.Body == TBody::OwnerGoes) {
                EXPECT_TRUE(Timer.isNull());
            } else {
                ASSERT_FALSE(Timer.isNull());
                EXPECT_EQ(Timer->IsTicking(), Body.TicksAfter);
            }
            delete Timer.data();
            if (Body.Body != TBody::OwnerGoes)
                delete Owner;
            QCoreApplication::processEvents();
        }
    }
}
