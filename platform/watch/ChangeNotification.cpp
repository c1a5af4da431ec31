/*
 * Turns raw inotify events into a single yes-or-no answer for a set of wanted change kinds. The
 * constructor opens a non-blocking descriptor and puts watches on the folder and, if asked, its
 * subfolders, all feeding one queue. Waiting polls that queue, empties it and tests each event
 * against the filter, going back to poll with the time left while nothing matched. The filter is
 * therefore applied twice: coarsely when the kernel is told what to queue, and exactly when events
 * are read.
 */
#include "ChangeNotification.h"

#include "platform/files/FileNames.h"

#include <QElapsedTimer>

#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

#include <cerrno>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Each watch costs kernel memory from a per-user budget; a huge tree is watched only in part
// rather than starving every other program of watches.
constexpr int MaxSubtreeWatches = 4096;

std::uint32_t EventMask(std::uint32_t Filter)
{
    // IN_ONLYDIR makes the watch fail on a path that is not a folder, so such a path ends up as a
    // set-up error.
    std::uint32_t Mask = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (Filter & (FILE_NOTIFY_CHANGE::FILE_NAME | FILE_NOTIFY_CHANGE::DIR_NAME))
        Mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    if (Filter & (FILE_NOTIFY_CHANGE::ATTRIBUTES | FILE_NOTIFY_CHANGE::SECURITY))
        Mask |= IN_ATTRIB;
    // A size is reported once the writer is done with the file (closed, or moved in whole), so a
    // watcher that reads the file on the news never meets it half written; a write time at every write.
    if (Filter & FILE_NOTIFY_CHANGE::SIZE)
        Mask |= IN_CLOSE_WRITE | IN_MOVED_TO;
    if (Filter & FILE_NOTIFY_CHANGE::LAST_WRITE)
        Mask |= IN_MODIFY | IN_CLOSE_WRITE;
    return Mask;
}

bool Matters(const inotify_event &Event, std::uint32_t Filter)
{
    // These tell of the watch itself and count under any filter. After a queue overflow events
    // have been lost, and a wanted one may have been among them.
    if (Event.mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED))
        return true;
    // The kernel queues creations of files and folders alike, so the kind is sorted out here: with
    // DIR_NAME alone, a new file is dropped. A file moved in under SIZE alone fails this test but
    // passes the SIZE one below.
    if (Event.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) {
        const std::uint32_t Kind =
            (Event.mask & IN_ISDIR) ? FILE_NOTIFY_CHANGE::DIR_NAME : FILE_NOTIFY_CHANGE::FILE_NAME;
        if (Filter & Kind)
            return true;
    }
    if ((Event.mask & IN_ATTRIB) &&
        (Filter & (FILE_NOTIFY_CHANGE::ATTRIBUTES | FILE_NOTIFY_CHANGE::SECURITY)))
        return true;
    if ((Event.mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) && !(Event.mask & IN_ISDIR) &&
        (Filter & FILE_NOTIFY_CHANGE::SIZE))
        return true;
    if ((Event.mask & (IN_MODIFY | IN_CLOSE_WRITE)) && (Filter & FILE_NOTIFY_CHANGE::LAST_WRITE))
        return true;
    return false;
}

} // namespace

TChangeNotification::TChangeNotification(const QString &Directory, bool WatchSubtree, std::uint32_t Filter)
    : Filter(Filter)
{
    Fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (Fd < 0) {
        LastError = errno;
        return;
    }
    if (!AddWatch(FileNameToBytes(Directory))) {
        // Saved before close(), which may overwrite errno.
        LastError = errno;
        close(Fd);
        Fd = -1;
        return;
    }
    if (!WatchSubtree)
        return;
    // Failures below the root are ignored: the object stays valid with the watches it got.
    AddSubfolderWatches(FileNameToBytes(Directory));
}

void TChangeNotification::AddSubfolderWatches(const QByteArray &Root)
{
    // Walked by their bytes, as a name that is not valid UTF-8 has no other way to its folder.
    std::vector<QByteArray> Pending{Root};
    int Count = 0;
    // Pending is a stack, so the walk goes deep first. The root's own watch is not counted, while
    // a child counts even if its watch was refused.
    while (!Pending.empty() && Count < MaxSubtreeWatches) {
        const QByteArray Folder = std::move(Pending.back());
        Pending.pop_back();
        const std::unique_ptr<DIR, int (*)(DIR *)> Dir(opendir(Folder.constData()), closedir);
        if (!Dir)
            continue;
        while (const dirent *Entry = readdir(Dir.get())) {
            const QByteArray Name(Entry->d_name);
            if (Name == "." || Name == ".." || Count >= MaxSubtreeWatches)
                continue;
            const QByteArray Child = Folder + '/' + Name;
            struct stat Info;
            // Links are not followed: a link back up the tree would never end.
            if (lstat(Child.constData(), &Info) != 0 || !S_ISDIR(Info.st_mode))
                continue;
            AddWatch(Child);
            ++Count;
            Pending.push_back(Child);
        }
    }
}

TChangeNotification::~TChangeNotification()
{
    if (Fd >= 0)
        close(Fd);
}

bool TChangeNotification::AddWatch(const QByteArray &Path)
{
    const int Watch = inotify_add_watch(Fd, Path.constData(), EventMask(Filter));
    if (Watch < 0)
        return false;
    if (RootWatch < 0)
        RootWatch = Watch;
    return true;
}

// Empties the queue up to EAGAIN, which relies on the descriptor being non-blocking. A match found
// before a read error is still returned along with Failed.
bool TChangeNotification::Drain(bool *Failed)
{
    alignas(inotify_event) char Buffer[16 * 1024];
    bool Signalled = false;
    while (true) {
        const ssize_t Read = read(Fd, Buffer, sizeof Buffer);
        if (Read < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN)
                *Failed = true;
            return Signalled;
        }
        if (Read == 0)
            return Signalled;
        for (ssize_t At = 0; At + static_cast<ssize_t>(sizeof(inotify_event)) <= Read;) {
            const auto *Event = reinterpret_cast<const inotify_event *>(Buffer + At);
            if (Matters(*Event, Filter))
                Signalled = true;
            // Records vary in length: a fixed header, then len bytes of padded name.
            At += static_cast<ssize_t>(sizeof(inotify_event) + Event->len);
        }
    }
}

TChangeNotification::TWaitResult TChangeNotification::Wait(int TimeoutMs)
{
    if (Fd < 0)
        return TWaitResult::Failed;
    QElapsedTimer Clock;
    Clock.start();
    while (true) {
        // Recomputed on each round so unwanted events cannot stretch the wait: with 1000 ms asked
        // and one arriving at 300, the next poll gets 700. A negative timeout waits without limit.
        const int Left =
            TimeoutMs < 0 ? -1 : static_cast<int>(std::max<qint64>(0, TimeoutMs - Clock.elapsed()));
        pollfd Poll{Fd, POLLIN, 0};
        const int Ready = poll(&Poll, 1, Left);
        if (Ready < 0) {
            if (errno == EINTR)
                continue;
            return TWaitResult::Failed;
        }
        if (Ready == 0)
            return TWaitResult::Timeout;
        bool Failed = false;
        const bool Signalled = Drain(&Failed);
        // Tested before Failed, so a change already read is not lost to a later error.
        if (Signalled)
            return TWaitResult::Signalled;
        if (Failed)
            return TWaitResult::Failed;
    }
}
