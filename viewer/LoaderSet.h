#pragma once
// TLoaderSet: a window's picture loaders. Each request gets a new generation and stops the loads
// before it; a result is shown only when it answers the latest request, so a late picture for an
// earlier file never replaces the one asked for last. The set owns its loaders and waits for them
// before it goes, since each posts its result to the window.

#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>

class QObject;
class TLoadedEvent;
class TLoadFile;

class TLoaderSet
{
public:
    // Receiver gets every loader's TLoadedEvent and must outlive the set.
    explicit TLoaderSet(QObject *Receiver);
    ~TLoaderSet();
    TLoaderSet(const TLoaderSet &) = delete;
    TLoaderSet &operator=(const TLoaderSet &) = delete;

    // Starts reading FileName for a pane of size Pane; the loads before it stop decoding.
    TLoadFile *Start(const QString &FileName, QSize Pane);
    // Stops every load without waiting: whatever they hand back is counted but not shown.
    void Drop();
    // Stops every load and waits for it; results already posted are thrown away, so nothing is pending.
    void WaitAll();
    // Counts Loaded as handed back; true when it answers the latest request and is to be shown.
    bool Arrived(const TLoadedEvent &Loaded);
    // Loads still running or not yet handed back.
    int Pending() const { return FPending; }

private:
    void StopAll();

    QObject *const FReceiver;
    int FGeneration = 0;
    int FPending = 0;
    // A finished loader deletes itself; the guard lets the set forget it.
    QList<QPointer<TLoadFile>> FLoaders;
};
