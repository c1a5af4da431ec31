#pragma once
// Change notification for one folder: a handle that becomes signalled when something of the
// asked kinds changes inside the folder (or the folder itself goes away). Built on inotify, so
// it also sees writes to files that stay open, which a path watcher alone would miss. SIZE is
// told when a file written is closed or a file is moved in, not at every write; LAST_WRITE at
// every write.

#include <QByteArray>
#include <QString>

#include <cstdint>

// Kinds of change, with the values callers have always combined.
namespace FILE_NOTIFY_CHANGE {
inline constexpr std::uint32_t FILE_NAME = 0x1;
inline constexpr std::uint32_t DIR_NAME = 0x2;
inline constexpr std::uint32_t ATTRIBUTES = 0x4;
inline constexpr std::uint32_t SIZE = 0x8;
inline constexpr std::uint32_t LAST_WRITE = 0x10;
inline constexpr std::uint32_t SECURITY = 0x100;
} // namespace FILE_NOTIFY_CHANGE

class TChangeNotification
{
public:
    enum class TWaitResult { Signalled, Timeout, Failed };

    // Watches Directory (and with WatchSubtree its folders, as they are now) for Filter's kinds.
    // Directory carries the folder's bytes (platform/files/FileNames.h).
    TChangeNotification(const QString &Directory, bool WatchSubtree, std::uint32_t Filter);
    ~TChangeNotification();
    TChangeNotification(const TChangeNotification &) = delete;
    TChangeNotification &operator=(const TChangeNotification &) = delete;

    bool IsValid() const { return Fd >= 0; }
    // The errno of a failed set-up.
    int Error() const { return LastError; }

    // Waits at most TimeoutMs for a matching change. Changes of kinds not asked for are consumed
    // and do not end the wait early.
    TWaitResult Wait(int TimeoutMs);

private:
    bool AddWatch(const QByteArray &Path);
    void AddSubfolderWatches(const QByteArray &Root);
    // Reads the queued events; true when one of them matters.
    bool Drain(bool *Failed);

    int Fd = -1;
    int LastError = 0;
    std::uint32_t Filter = 0;
    int RootWatch = -1;
};
