/*
 * Turns changes in a folder into OnChange calls through a polling thread and a queued call. Each
 * setter that alters a value goes through Restart, which ends the old watch, builds a new one from
 * the current properties and hands it to a fresh TChangeNotifyThread. The worker never calls the
 * handler itself: it posts to the object's own thread, where Changed runs. A flag made anew for
 * each watch is shared by both threads; it merges bursts and tells a current delivery from a stale
 * one.
 */
#include "ChangeNotify.h"

#include "platform/watch/ChangeNotification.h"

#include <QPointer>
#include <QThread>

#include <cstring>

namespace {

// How often the waiting thread looks whether it is to stop.
constexpr int kStopCheckMs = 50;

} // namespace

std::uint32_t TChangeNotifyFilters::NotifyBits() const
{
    using namespace FILE_NOTIFY_CHANGE;
    const std::pair<TChangeNotifyFilter, std::uint32_t> Map[] = {
        {TChangeNotifyFilter::noFileName, FILE_NAME},    {TChangeNotifyFilter::noDirName, DIR_NAME},
        {TChangeNotifyFilter::noAttributes, ATTRIBUTES}, {TChangeNotifyFilter::noSize, SIZE},
        {TChangeNotifyFilter::noLastWrite, LAST_WRITE},  {TChangeNotifyFilter::noSecurity, SECURITY},
    };
    std::uint32_t Result = 0;
    // The set's own bits differ from the watch layer's, so each is mapped by name: noFileName and
    // noSize, held as 1 | 8 = 9, give FILE_NAME | SIZE.
    for (const auto &[Filter, Bit] : Map)
        if (Has(Filter))
            Result |= Bit;
    return Result;
}

class TChangeNotifyThread : public QThread
{
public:
    TChangeNotifyThread(std::unique_ptr<TChangeNotification> Watch, std::function<void()> Notify)
        : FWatch(std::move(Watch)), FNotify(std::move(Notify))
    {
    }
    ~TChangeNotifyThread() override
    {
        // The loop sees the request after the wait under way, so joining usually takes up to about
        // 50 ms.
        requestInterruption();
        wait();
    }

protected:
    void run() override
    {
        while (!isInterruptionRequested()) {
            const auto Result = FWatch->Wait(kStopCheckMs);
            if (Result == TChangeNotification::TWaitResult::Failed)
                return;
            if (Result == TChangeNotification::TWaitResult::Signalled)
                FNotify();
        }
    }

private:
    std::unique_ptr<TChangeNotification> FWatch;
    std::function<void()> FNotify;
};

TChangeNotify::TChangeNotify(QObject *Owner) : QObject(Owner) {}

TChangeNotify::~TChangeNotify()
{
    Stop();
}

void TChangeNotify::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    try {
        Restart();
    } catch (...) {
        // Without this reset, a second SetEnabled(true) would count as no change and never retry.
        FEnabled = false;
        throw;
    }
}

void TChangeNotify::SetWatchFor(TChangeNotifyFilters Value)
{
    if (Value == FWatchFor)
        return;
    FWatchFor = Value;
    Restart();
}

void TChangeNotify::SetPathname(const QString &Value)
{
    if (Value == FPathname)
        return;
    FPathname = Value;
    Restart();
}

void TChangeNotify::SetWatchSubtree(bool Value)
{
    if (Value == FWatchSubtree)
        return;
    FWatchSubtree = Value;
    Restart();
}

void TChangeNotify::Stop()
{
    // Joined first, so the worker can raise no further notification; it only posts calls, so it
    // cannot be waiting for this thread.
    FThread.reset();
    // A change already on its way belongs to the watch that ended.
    if (FPending)
        FPending->store(true);
    FPending.reset();
}

void TChangeNotify::Restart()
{
    // Runs before the checks, so disabling or clearing the path just ends the watch.
    Stop();
    if (!FEnabled || FPathname.isEmpty())
        return;
    auto Watch = std::make_unique<TChangeNotification>(FPathname, FWatchSubtree, FWatchFor.NotifyBits());
    if (!Watch->IsValid())
        throw EChangeNotify(std::strerror(Watch->Error()));
    auto Pending = std::make_shared<std::atomic<bool>>(false);
    FPending = Pending;
    QPointer<TChangeNotify> Self(this);
    auto Notify = [Self, Pending] {
        // One delivery at a time; the watch is read again once the window has handled it.
        if (Pending->exchange(true))
            return;
        QMetaObject::invokeMethod(
            Self.data(),
            [Self, Pending] {
                if (!Self || Self->FPending != Pending)
                    return;
                // Cleared before the handler runs, so a change arriving meanwhile queues another
                // call, and because the handler may free the object.
                Pending->store(false);
                Self->Changed();
            },
            Qt::QueuedConnection);
    };
    FThread = std::make_unique<TChangeNotifyThread>(std::move(Watch), std::move(Notify));
    FThread->start();
}

void TChangeNotify::Changed()
{
    // A copy: the handler may free this object or replace its handler while it runs.
    if (const std::function<void(TChangeNotify *)> Handler = OnChange)
        Handler(this);
}
