#include "viewer/controls/TimerEx.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimerEvent>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

// What the worker and the timer share. The worker reads the timer's settings from here and touches
// the timer itself only while Terminated is false, under Lock; the timer sets Terminated before it
// goes, so a worker that outlives it never reaches it.
struct TTimerShared
{
    std::mutex Lock;
    std::condition_variable Wake;
    bool Terminated = false;
    // A tick handed to the user-interface thread and not yet run there: the worker waits for it,
    // so ticks never pile up behind a busy user-interface thread.
    bool TickPending = false;
    // Advanced by every change of the settings; the worker then starts its sleep again.
    unsigned Generation = 0;
    unsigned Interval = 1000;
    bool ThreadSafe = false;
    TTimerEx *Owner = nullptr;
    // Held while the worker runs OnTimer on its own thread, so the timer can wait for that tick
    // before it goes. Recursive: OnTimer may free the timer from the worker itself.
    std::recursive_mutex TickLock;
};

class TTimerThread : public QThread
{
public:
    explicit TTimerThread(std::shared_ptr<TTimerShared> AShared) : Shared(std::move(AShared)) {}

protected:
    void run() override
    {
        std::unique_lock<std::mutex> Guard(Shared->Lock);
        while (!Shared->Terminated) {
            const unsigned Generation = Shared->Generation;
            const bool Changed =
                Shared->Wake.wait_for(Guard, std::chrono::milliseconds(Shared->Interval),
                                      [&] { return Shared->Terminated || Shared->Generation != Generation; });
            if (Changed)
                continue;
            if (Shared->ThreadSafe)
                TickHere(Guard);
            else
                HandTickOn(Guard);
        }
    }

private:
    // Runs the tick on the user-interface thread and waits until it has run there (or until the
    // timer tells the worker to stop).
    void HandTickOn(std::unique_lock<std::mutex> &Guard)
    {
        Shared->TickPending = true;
        QMetaObject::invokeMethod(
            Shared->Owner,
            [Shared = Shared] {
                TTimerEx *Owner;
                {
                    std::lock_guard<std::mutex> Guard(Shared->Lock);
                    if (Shared->Terminated)
                        return;
                    Owner = Shared->Owner;
                }
                // Marks the tick as run however it ends, freeing the timer or raising an error.
                struct TDone
                {
                    TTimerShared &S;
                    ~TDone()
                    {
                        {
                            std::lock_guard<std::mutex> Guard(S.Lock);
                            S.TickPending = false;
                        }
                        S.Wake.notify_all();
                    }
                } Done{*Shared};
                Owner->Timer();
            },
            Qt::QueuedConnection);
        Shared->Wake.wait(Guard, [&] { return Shared->Terminated || !Shared->TickPending; });
    }

    void TickHere(std::unique_lock<std::mutex> &Guard)
    {
        Guard.unlock();
        {
            std::lock_guard<std::recursive_mutex> Tick(Shared->TickLock);
            TTimerEx *Owner = nullptr;
            {
                std::lock_guard<std::mutex> Check(Shared->Lock);
                if (!Shared->Terminated)
                    Owner = Shared->Owner;
            }
            if (Owner) {
                try {
                    Owner->Timer();
                } catch (...) {
                    // No handler of errors lives on this thread: raise it again on the
                    // user-interface thread, whose application object shows it.
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [Error = std::current_exception()] { std::rethrow_exception(Error); },
                        Qt::QueuedConnection);
                }
            }
        }
        Guard.lock();
    }

    std::shared_ptr<TTimerShared> Shared;
};

namespace {

QThread::Priority QtPriorityOf(TThreadPriority Priority)
{
    switch (Priority) {
    case TThreadPriority::tpIdle:
        return QThread::IdlePriority;
    case TThreadPriority::tpLowest:
        return QThread::LowestPriority;
    case TThreadPriority::tpLower:
        return QThread::LowPriority;
    case TThreadPriority::tpNormal:
        return QThread::NormalPriority;
    case TThreadPriority::tpHigher:
        return QThread::HighPriority;
    case TThreadPriority::tpHighest:
        return QThread::HighestPriority;
    case TThreadPriority::tpTimeCritical:
        return QThread::TimeCriticalPriority;
    }
    return QThread::NormalPriority;
}

} // namespace

TTimerEx::TTimerEx(QObject *Parent) : QObject(Parent)
{
    UpdateTimer();
}

TTimerEx::~TTimerEx()
{
    FEnabled = false;
    if (FTimerId != 0)
        killTimer(FTimerId);
    StopWorker();
}

void TTimerEx::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    UpdateTimer();
}

void TTimerEx::SetInterval(unsigned Value)
{
    if (Value == FInterval)
        return;
    FInterval = Value;
    UpdateTimer();
}

void TTimerEx::SetThreaded(bool Value)
{
    if (Value == FThreaded)
        return;
    FThreaded = Value;
    UpdateTimer();
}

void TTimerEx::SetThreadPriority(TThreadPriority Value)
{
    if (Value == FThreadPriority)
        return;
    FThreadPriority = Value;
    if (FThreaded)
        UpdateTimer();
}

void TTimerEx::SetThreadSafe(bool Value)
{
    if (Value == FThreadSafe)
        return;
    FThreadSafe = Value;
    UpdateTimer();
}

void TTimerEx::SetOnTimer(TNotifyEvent Value)
{
    FOnTimer = std::move(Value);
    UpdateTimer();
}

bool TTimerEx::IsTicking() const
{
    return FTimerId != 0 || FWorker != nullptr;
}

bool TTimerEx::ShouldTick() const
{
    return FInterval != 0 && FEnabled && FOnTimer;
}

void TTimerEx::Timer()
{
    if (!FEnabled || !FOnTimer)
        return;
    // A copy: the handler may free the timer, and with it FOnTimer, while it runs.
    const TNotifyEvent Handler = FOnTimer;
    Handler(this);
}

void TTimerEx::timerEvent(QTimerEvent *Event)
{
    if (Event->timerId() == FTimerId)
        Timer();
    else
        QObject::timerEvent(Event);
}

void TTimerEx::UpdateTimer()
{
    if (FTimerId != 0) {
        killTimer(FTimerId);
        FTimerId = 0;
    }
    if (!FThreaded || !ShouldTick()) {
        StopWorker();
        if (!FThreaded && ShouldTick()) {
            FTimerId = startTimer(std::chrono::milliseconds(FInterval), Qt::PreciseTimer);
            if (FTimerId == 0)
                throw EOutOfResources("No More Timers Available");
        }
        return;
    }
    if (FWorker) {
        // The running worker takes the new settings and starts its sleep again.
        {
            std::lock_guard<std::mutex> Guard(FShared->Lock);
            FShared->Interval = FInterval;
            FShared->ThreadSafe = FThreadSafe;
            ++FShared->Generation;
        }
        FShared->Wake.notify_all();
        FWorker->setPriority(QtPriorityOf(FThreadPriority));
        return;
    }
    FShared = std::make_shared<TTimerShared>();
    FShared->Interval = FInterval;
    FShared->ThreadSafe = FThreadSafe;
    FShared->Owner = this;
    FWorker = new TTimerThread(FShared);
    FWorker->start(QtPriorityOf(FThreadPriority));
}

void TTimerEx::StopWorker()
{
    if (!FWorker)
        return;
    TTimerThread *Worker = std::exchange(FWorker, nullptr);
    const std::shared_ptr<TTimerShared> Shared = std::exchange(FShared, nullptr);
    {
        std::lock_guard<std::mutex> Guard(Shared->Lock);
        Shared->Terminated = true;
    }
    Shared->Wake.notify_all();
    // Waits for a tick the worker is running on its own thread; a tick handed to this thread
    // finds Terminated and does nothing.
    {
        std::lock_guard<std::recursive_mutex> Tick(Shared->TickLock);
    }
    if (QThread::currentThread() == Worker) {
        // Freed from within a tick on the worker itself: it ends as soon as that tick returns.
        QObject::connect(Worker, &QThread::finished, Worker, &QObject::deleteLater);
        return;
    }
    Worker->wait();
    delete Worker;
}
