#pragma once
// A one-shot watcher: waits on its own thread for one change in a folder and reports it once,
// in the user-interface thread, through ChangeSignalled. Terminate() ends the wait within a
// slice; a stopped watcher reports nothing. The object deletes itself once its thread ended,
// so its owner keeps only a guarded pointer and forgets it after asking it to stop.

#include "platform/watch/ChangeNotification.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <memory>

enum class TFileChangeKind : std::uint32_t {
    FileName = FILE_NOTIFY_CHANGE::FILE_NAME,
    DirName = FILE_NOTIFY_CHANGE::DIR_NAME,
    Attributes = FILE_NOTIFY_CHANGE::ATTRIBUTES,
    Size = FILE_NOTIFY_CHANGE::SIZE,
    LastWrite = FILE_NOTIFY_CHANGE::LAST_WRITE,
    Security = FILE_NOTIFY_CHANGE::SECURITY,
};

class TFileChangeThread : public QThread
{
    Q_OBJECT

public:
    // Starts at once; Filter combines TFileChangeKind values.
    TFileChangeThread(const QString &Directory, bool WatchSubtree, std::uint32_t Filter);
    ~TFileChangeThread() override;

    void Terminate()
    {
        StopRequested = true;
        requestInterruption();
    }
    bool Stopped() const { return StoppedFlag; }
    // The errno when the folder could not be watched, else 0.
    int ExitCode() const { return ErrorCode; }

    // How long one wait slice lasts: the longest a stop request goes unseen.
    static constexpr int SliceMs = 10;

signals:
    // Emitted in the thread the watcher object belongs to (the user-interface thread), from its
    // event loop: an owner that connects right after creating the watcher is always in time.
    void ChangeSignalled();

protected:
    void run() override;

private:
    void DoTerminate();

    const QString Directory;
    const bool WatchSubtree;
    const std::uint32_t Filter;
    std::unique_ptr<TChangeNotification> NotifyHandle;
    bool StoppedFlag = false;
    // Terminate() was called; unlike the interruption request it still reads true after the
    // thread ended, when a report made just before is delivered.
    std::atomic<bool> StopRequested{false};
    int ErrorCode = 0;
};
