#include "FileSearch.h"

#include "platform/files/FileNames.h"
#include "platform/files/FolderWalk.h"
#include "viewer/controls/MaskSearch.h"

#include <QByteArray>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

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
    TFolderWalkCallbacks Walk;
    Walk.Continue = Callbacks.Continue;
    Walk.Entering = [&Callbacks](const QByteArray &Folder) { Callbacks.Entering(FileNameFromBytes(Folder)); };
    Walk.Entry = [&](const QByteArray &Path, const TFolderEntry &Entry) {
        // Ordinary files only; a link counts as the file it leads to, never as a folder.
        if (Entry.Type != DT_REG && Entry.Type != DT_LNK)
            return true;
        if (!MatchFileSearch(FileNameFromBytes(Entry.Name), Pattern))
            return true;
        struct stat Target;
        if (Entry.Type == DT_LNK &&
            (fstatat(Entry.Folder, Entry.Name, &Target, 0) != 0 || !S_ISREG(Target.st_mode)))
            return true;
        return Callbacks.Found(FileNameFromBytes(Path));
    };
    return WalkFolderTree(Start, Walk);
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
