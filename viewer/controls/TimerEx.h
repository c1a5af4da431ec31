#pragma once
// A timer that ticks either through a Qt timer on the user-interface thread or through a worker
// thread that sleeps between ticks and hands each tick to the user-interface thread. Its OnTimer
// handler may free the timer (the animated GIF control does so when a counted animation ends).

#include "imagelib/core/Exceptions.h"

#include <QObject>

#include <functional>
#include <memory>

// No timer could be made.
class EOutOfResources : public Exception
{
public:
    using Exception::Exception;
};

enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TTimerThread;
struct TTimerShared;

class TTimerEx : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ GetEnabled WRITE SetEnabled)
    Q_PROPERTY(unsigned Interval READ GetInterval WRITE SetInterval)
    Q_PROPERTY(bool Threaded READ GetThreaded WRITE SetThreaded)
    Q_PROPERTY(bool ThreadSafe READ GetThreadSafe WRITE SetThreadSafe)

public:
    using TNotifyEvent = std::function<void(QObject *Sender)>;

    explicit TTimerEx(QObject *Parent = nullptr);
    // Stops the worker without waiting for a tick it has handed on: once told to stop, it no
    // longer touches the timer.
    ~TTimerEx() override;

    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    unsigned GetInterval() const { return FInterval; }
    void SetInterval(unsigned Value);
    bool GetThreaded() const { return FThreaded; }
    void SetThreaded(bool Value);
    TThreadPriority GetThreadPriority() const { return FThreadPriority; }
    void SetThreadPriority(TThreadPriority Value);
    // With Threaded: the worker runs OnTimer itself, on its own thread.
    bool GetThreadSafe() const { return FThreadSafe; }
    void SetThreadSafe(bool Value);
    const TNotifyEvent &GetOnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent Value);

    // Whether ticks are due: a Qt timer or a worker is running.
    bool IsTicking() const;

    // One tick: fires OnTimer when enabled and assigned. OnTimer may free the timer.
    virtual void Timer();

private:
    void UpdateTimer();
    void StopWorker();
    bool ShouldTick() const;

    bool FEnabled = true;
    unsigned FInterval = 1000;
    bool FThreaded = false;
    TThreadPriority FThreadPriority = TThreadPriority::tpNormal;
    bool FThreadSafe = false;
    TNotifyEvent FOnTimer;
    int FTimerId = 0;
    TTimerThread *FWorker = nullptr;
    // Shared with the worker, which may outlive the timer by a moment.
    std::shared_ptr<TTimerShared> FShared;

protected:
    void timerEvent(QTimerEvent *Event) override;
};
