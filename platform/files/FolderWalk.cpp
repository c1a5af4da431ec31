#include "FolderWalk.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// How many entries pass between two questions whether to go on: a folder of a hundred thousand
// files must not keep the caller's window from its Stop button.
constexpr int kEntriesPerCheck = 256;

using TFolderId = std::pair<dev_t, ino_t>;

struct TFrame
{
    TFolderId Id;
    QByteArray Path;                    // ending in "/"
    std::vector<QByteArray> Subfolders; // still to enter, the last one first
};

void CloseFolder(int Fd)
{
    if (Fd >= 0)
        close(Fd);
}

bool IsFolder(int Fd, const TFolderId &Id)
{
    struct stat Status;
    return Fd >= 0 && fstat(Fd, &Status) == 0 && TFolderId(Status.st_dev, Status.st_ino) == Id;
}

class TFolderWalk
{
public:
    explicit TFolderWalk(const TFolderWalkCallbacks &Callbacks) : FCallbacks(Callbacks) {}

    bool Run(const QByteArray &Root)
    {
        int Fd = open(Root.constData(), kFolderFlags);
        struct stat Status;
        if (Fd < 0 || fstat(Fd, &Status) != 0) {
            CloseFolder(Fd);
            return true;
        }
        FDevice = Status.st_dev;
        FSeen.insert({Status.st_dev, Status.st_ino});
        std::vector<TFrame> Stack;
        const bool Done = Enter(Fd, {{Status.st_dev, Status.st_ino}, Root, {}}, Stack) && Walk(Fd, Stack);
        CloseFolder(Fd);
        return Done;
    }

private:
    // Goes through the subfolders of the frames on Stack, Fd being the top frame's folder.
    bool Walk(int &Fd, std::vector<TFrame> &Stack)
    {
        while (!Stack.empty()) {
            TFrame &Top = Stack.back();
            if (Top.Subfolders.empty()) {
                Stack.pop_back();
                if (Stack.empty())
                    return true;
                Fd = OpenParent(Fd, Stack.back());
                // A folder found neither way keeps the subfolders not yet read.
                if (Fd < 0)
                    Stack.back().Subfolders.clear();
                continue;
            }
            const QByteArray Name = std::move(Top.Subfolders.back());
            Top.Subfolders.pop_back();
            // A link is never entered; a folder of another device is a mount point. The device is
            // looked at before the folder is opened, since opening a folder set to be mounted on first
            // use would mount it (a network share that does not answer hangs the search).
            struct stat Status;
            if (fstatat(Fd, Name.constData(), &Status, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0 ||
                !S_ISDIR(Status.st_mode) || Status.st_dev != FDevice)
                continue;
            const int Child = openat(Fd, Name.constData(), kFolderFlags | O_NOFOLLOW);
            if (Child < 0 || fstat(Child, &Status) != 0 || Status.st_dev != FDevice ||
                !FSeen.insert({Status.st_dev, Status.st_ino}).second) {
                CloseFolder(Child);
                continue;
            }
            CloseFolder(Fd);
            Fd = Child;
            if (!Enter(Fd, {{Status.st_dev, Status.st_ino}, Top.Path + Name + '/', {}}, Stack))
                return false;
        }
        return true;
    }

    // Back from the folder open at Fd to Parent: through "..", or by its path when ".." now leads
    // elsewhere. -1 when neither is Parent any more.
    static int OpenParent(int Fd, const TFrame &Parent)
    {
        int Up = Fd < 0 ? -1 : openat(Fd, "..", kFolderFlags);
        CloseFolder(Fd);
        if (IsFolder(Up, Parent.Id))
            return Up;
        CloseFolder(Up);
        Up = open(Parent.Path.constData(), kFolderFlags);
        if (IsFolder(Up, Parent.Id))
            return Up;
        CloseFolder(Up);
        return -1;
    }

    // Reports the entries of the folder open at Fd and pushes its frame with the subfolders to enter;
    // false when a callback ended the walk.
    bool Enter(int Fd, TFrame Frame, std::vector<TFrame> &Stack)
    {
        if (!FCallbacks.Continue())
            return false;
        FCallbacks.Entering(Frame.Path);
        // The listing has a descriptor of its own; Fd stays open for the subfolders.
        const int ListFd = dup(Fd);
        const std::unique_ptr<DIR, int (*)(DIR *)> Dir(ListFd < 0 ? nullptr : fdopendir(ListFd), closedir);
        if (!Dir) {
            CloseFolder(ListFd);
            Stack.push_back(std::move(Frame));
            return true;
        }
        while (const dirent *Entry = readdir(Dir.get())) {
            if (++FEntries % kEntriesPerCheck == 0 && !FCallbacks.Continue())
                return false;
            const char *Name = Entry->d_name;
            if (Name[0] == '.' && (Name[1] == 0 || (Name[1] == '.' && Name[2] == 0)))
                continue;
            unsigned char Type = Entry->d_type;
            if (Type == DT_UNKNOWN) {
                struct stat Status;
                if (fstatat(Fd, Name, &Status, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                Type = S_ISDIR(Status.st_mode)   ? DT_DIR
                       : S_ISREG(Status.st_mode) ? DT_REG
                       : S_ISLNK(Status.st_mode) ? DT_LNK
                                                 : DT_UNKNOWN;
            }
            if (Type == DT_DIR) {
                Frame.Subfolders.emplace_back(Name);
                continue;
            }
            if (!FCallbacks.Entry(Frame.Path + Name, TFolderEntry{Fd, Name, Type}))
                return false;
        }
        // Entered in name order: the last of the list is taken first.
        std::sort(Frame.Subfolders.begin(), Frame.Subfolders.end(), std::greater<>());
        Stack.push_back(std::move(Frame));
        return true;
    }

    const TFolderWalkCallbacks &FCallbacks;
    dev_t FDevice = 0;
    std::set<TFolderId> FSeen;
    long long FEntries = 0;
};

} // namespace

bool WalkFolderTree(const QByteArray &Root, const TFolderWalkCallbacks &Callbacks)
{
    return TFolderWalk(Callbacks).Run(Root);
}
