#include "FileSearch.h"

#include "platform/files/FileNames.h"
#include "viewer/controls/MaskSearch.h"

#include <QByteArray>

#include <algorithm>
#include <dirent.h>
#include <functional>
#include <linux/magic.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <utility>
#include <vector>

namespace {

// The kernel's own file systems: their entries describe the running system, some are endless to
// read (a process's view of itself) and none holds a user's pictures.
constexpr unsigned long kPseudoFileSystems[] = {
    PROC_SUPER_MAGIC,
    SYSFS_MAGIC,
    CGROUP_SUPER_MAGIC,
    CGROUP2_SUPER_MAGIC,
    DEBUGFS_MAGIC,
    TRACEFS_MAGIC,
    SECURITYFS_MAGIC,
    PSTOREFS_MAGIC,
    BPF_FS_MAGIC,
    DEVPTS_SUPER_MAGIC,
    BINFMTFS_MAGIC,
    SELINUX_MAGIC,
    EFIVARFS_MAGIC,
    NSFS_MAGIC,
    AUTOFS_SUPER_MAGIC,
    0x19800202 /* mqueue */,
    0x62656570 /* configfs */,
    0x65735543 /* fusectl */,
};

// How many entries pass between two questions whether to go on: a folder of a hundred thousand
// files must not keep the window from its Stop button.
constexpr int kEntriesPerCheck = 256;

using TFolderId = std::pair<dev_t, ino_t>;

class TVolumeWalk
{
public:
    TVolumeWalk(const QString &Pattern, const TFileSearchCallbacks &Callbacks, dev_t Device)
        : FPattern(Pattern), FCallbacks(Callbacks), FDevice(Device)
    {
    }

    bool Run(const QByteArray &Root, ino_t RootInode)
    {
        FSeen.insert({FDevice, RootInode});
        std::vector<QByteArray> Pending{Root};
        while (!Pending.empty()) {
            const QByteArray Folder = std::move(Pending.back());
            Pending.pop_back();
            if (!FCallbacks.Continue())
                return false;
            std::vector<QByteArray> Subfolders;
            if (!ReadFolder(Folder, Subfolders))
                return false;
            // Deepest-first in name order, as a recursive walk would go.
            std::sort(Subfolders.begin(), Subfolders.end(), std::greater<>());
            for (QByteArray &Subfolder : Subfolders)
                Pending.push_back(std::move(Subfolder));
        }
        return true;
    }

private:
    // Reports the matching files of Folder (ending in "/") and collects the folders to enter; false
    // when a callback ended the walk. The folder is closed before any of its subfolders is read, so
    // a deep tree holds one descriptor at a time.
    bool ReadFolder(const QByteArray &Folder, std::vector<QByteArray> &Subfolders)
    {
        FCallbacks.Entering(FileNameFromBytes(Folder));
        const std::unique_ptr<DIR, int (*)(DIR *)> Dir(opendir(Folder.constData()), closedir);
        if (!Dir)
            return true;
        while (const dirent *Entry = readdir(Dir.get())) {
            if (++FEntries % kEntriesPerCheck == 0 && !FCallbacks.Continue())
                return false;
            const QByteArray Name(Entry->d_name);
            if (Name == "." || Name == "..")
                continue;
            const QByteArray Path = Folder + Name;
            struct stat Status;
            unsigned char Type = Entry->d_type;
            if (Type == DT_UNKNOWN) {
                if (lstat(Path.constData(), &Status) != 0)
                    continue;
                Type = S_ISDIR(Status.st_mode)   ? DT_DIR
                       : S_ISREG(Status.st_mode) ? DT_REG
                       : S_ISLNK(Status.st_mode) ? DT_LNK
                                                 : DT_UNKNOWN;
            }
            if (Type == DT_DIR) {
                if (Enterable(Path))
                    Subfolders.push_back(Path + '/');
                continue;
            }
            // Ordinary files only; a link counts as the file it leads to, never as a folder.
            if (Type != DT_REG && Type != DT_LNK)
                continue;
            if (!MatchFileSearch(FileNameFromBytes(Name), FPattern))
                continue;
            if (Type == DT_LNK && (stat(Path.constData(), &Status) != 0 || !S_ISREG(Status.st_mode)))
                continue;
            if (!FCallbacks.Found(FileNameFromBytes(Path)))
                return false;
        }
        return true;
    }

    // A folder of the same file system that the walk has not been in: another device is a mount
    // point (a volume of its own, or the kernel's), and a folder seen before is a bind mount
    // looping back.
    bool Enterable(const QByteArray &Path)
    {
        struct stat Status;
        if (lstat(Path.constData(), &Status) != 0 || !S_ISDIR(Status.st_mode) || Status.st_dev != FDevice)
            return false;
        return FSeen.insert({Status.st_dev, Status.st_ino}).second;
    }

    const QString &FPattern;
    const TFileSearchCallbacks &FCallbacks;
    const dev_t FDevice;
    std::set<TFolderId> FSeen;
    long long FEntries = 0;
};

} // namespace

bool IsPseudoFileSystem(const QString &Path)
{
    struct statfs Info;
    if (statfs(FileNameToBytes(Path).constData(), &Info) != 0)
        return false;
    const auto Type = static_cast<unsigned long>(Info.f_type);
    return std::find(std::begin(kPseudoFileSystems), std::end(kPseudoFileSystems), Type) !=
           std::end(kPseudoFileSystems);
}

bool SearchVolume(const QString &Root, const QString &Pattern, const TFileSearchCallbacks &Callbacks)
{
    QByteArray Start = FileNameToBytes(AbsoluteFileName(Root));
    if (!Start.endsWith('/'))
        Start += '/';
    struct stat Status;
    // The volume's root itself may be reached through a link (a mount point named by another
    // path); below it, no link is followed.
    if (stat(Start.constData(), &Status) != 0 || !S_ISDIR(Status.st_mode) || IsPseudoFileSystem(Root))
        return true;
    TVolumeWalk Walk(Pattern, Callbacks, Status.st_dev);
    return Walk.Run(Start, Status.st_ino);
}

namespace {

// The outermost folder above Path on Path's own file system: its mount point.
QByteArray MountRootOf(const QByteArray &Path, dev_t Device)
{
    QByteArray Root = Path;
    while (Root.size() > 1) {
        const qsizetype Slash = Root.lastIndexOf('/');
        const QByteArray Parent = Slash <= 0 ? QByteArray("/") : Root.left(Slash);
        struct stat Status;
        if (stat(Parent.constData(), &Status) != 0 || Status.st_dev != Device)
            break;
        Root = Parent;
    }
    return Root;
}

} // namespace

QStringList AllDriveRoots(const QStringList &Volumes, const QString &Home)
{
    QStringList Roots = Volumes;
    QByteArray HomePath = FileNameToBytes(AbsoluteFileName(Home));
    while (HomePath.size() > 1 && HomePath.endsWith('/'))
        HomePath.chop(1);
    struct stat HomeStatus;
    if (Home.isEmpty() || stat(HomePath.constData(), &HomeStatus) != 0 || !S_ISDIR(HomeStatus.st_mode) ||
        IsPseudoFileSystem(Home))
        return Roots;
    for (const QString &Volume : Volumes) {
        struct stat Status;
        if (stat(FileNameToBytes(Volume).constData(), &Status) == 0 && Status.st_dev == HomeStatus.st_dev)
            return Roots;
    }
    Roots.append(FileNameFromBytes(MountRootOf(HomePath, HomeStatus.st_dev)));
    return Roots;
}
