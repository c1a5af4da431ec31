#include "FileChange.h"

#include <QCoreApplication>

TFileChangeThread::TFileChangeThread(const QString &Directory, bool WatchSubtree, std::uint32_t Filter)
    : Directory(Directory), WatchSubtree(WatchSubtree), Filter(Filter),
      // Made here rather than on the thread, so that a change right after the owner read the
      // folder is already seen.
      NotifyHandle(std::make_unique<TChangeNotification>(Directory, WatchSubtree, Filter))
{
    // The application owns a watcher that outlives its owner's interest, until it ends.
    setParent(QCoreApplication::instance());
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    start();
}

TFileChangeThread::~TFileChangeThread()
{
    requestInterruption();
    wait();
}

void TFileChangeThread::run()
{
    if (!NotifyHandle->IsValid()) {
        ErrorCode = NotifyHandle->Error();
        StoppedFlag = true;
        DoTerminate();
        return;
    }
    while (true) {
        const TChangeNotification::TWaitResult Result = NotifyHandle->Wait(SliceMs);
        if (isInterruptionRequested()) {
            StoppedFlag = true;
            break;
        }
        if (Result != TChangeNotification::TWaitResult::Timeout)
            break;
    }
    DoTerminate();
}

void TFileChangeThread::DoTerminate()
{
    NotifyHandle.reset();
    if (StoppedFlag)
        return;
    // Handed to the owner's thread rather than emitted here: emitted at once, a change seen
    // before the owner connected (the handle exists from the constructor on) would reach no
    // one, and the owner would never hear of it nor watch the folder again.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!StopRequested)
                emit ChangeSignalled();
        },
        Qt::QueuedConnection);
}
