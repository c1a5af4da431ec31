#include "FileOperations.h"

#include "FileNames.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

TFileSystemFaults Faults;

const char *const kDosAttribute = "user.DOSATTRIB";

int RenameNoReplace(const QByteArray &From, const QByteArray &To, bool ActFaults)
{
    if (ActFaults && Faults.CrossVolumeRename)
        return EXDEV;
    if (ActFaults && Faults.RefuseNoReplaceRename)
        return EINVAL;
    if (renameat2(AT_FDCWD, From.constData(), AT_FDCWD, To.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    return errno;
}

// The process's mask, read without changing it, since umask() would change it for every thread
// for a moment.
mode_t ProcessMask()
{
    mode_t Mask = 022;
    if (std::FILE *Status = std::fopen("/proc/self/status", "re")) {
        char Line[256];
        while (std::fgets(Line, sizeof Line, Status))
            if (std::sscanf(Line, "Umask: %o", &Mask) == 1)
                break;
        std::fclose(Status);
    }
    return Mask;
}

// The permissions a new file gets.
mode_t NewFileMode()
{
    return 0666 & ~ProcessMask();
}

class TFd
{
public:
    explicit TFd(int Fd) : Fd(Fd) {}
    ~TFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    int Get() const { return Fd; }
    // Closes now and tells whether the close kept every write (a full disk may say so only here).
    bool Close()
    {
        const int Result = ::close(Fd);
        Fd = -1;
        return Result == 0;
    }

private:
    int Fd;
};

bool WriteAll(int Fd, const char *Data, std::int64_t Size)
{
    while (Size > 0) {
        const ssize_t Written = ::write(Fd, Data, static_cast<size_t>(Size));
        if (Written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        Data += Written;
        Size -= Written;
    }
    return true;
}

// Copies every byte of In to Out; the stage that failed, with errno set, or csNone. The kernel copies
// between the files itself where it can, which spares a trip of every byte through this process; where
// it cannot (another file system, a kernel without it) or fails part-way, the rest goes through a
// buffer of ChunkSize, whose reads and writes tell a failing source from a failing destination. The
// buffer also reads on to the true end: a file that grew, or one whose size the system does not tell.
TCopyStage CopyContents(int In, int Out, std::int64_t ChunkSize)
{
    constexpr size_t KernelChunk = 1 << 30;
    struct stat Info;
    const bool Regular = fstat(In, &Info) == 0 && S_ISREG(Info.st_mode) && Info.st_size > 0;
    while (Regular) {
        const ssize_t Copied = ::copy_file_range(In, nullptr, Out, nullptr, KernelChunk, 0);
        if (Copied > 0)
            continue;
        if (Copied < 0 && errno == EINTR)
            continue;
        break;
    }
    std::vector<char> Buffer(static_cast<size_t>(ChunkSize));
    for (;;) {
        const ssize_t Read = ::read(In, Buffer.data(), Buffer.size());
        if (Read < 0) {
            if (errno == EINTR)
                continue;
            return TCopyStage::csReadSource;
        }
        if (Read == 0)
            return TCopyStage::csNone;
        if (!WriteAll(Out, Buffer.data(), Read))
            return TCopyStage::csWriteDest;
    }
}

// A new, empty file beside Dest with a name of its own ("." + name + random part). The name is
// cut short where the whole would pass the longest name a folder takes.
QByteArray CreateTemporaryBeside(const QByteArray &Dest, int *Fd)
{
    const qsizetype Slash = Dest.lastIndexOf('/');
    QByteArray Template = Dest.left(Slash + 1) + '.' + Dest.mid(Slash + 1).left(NAME_MAX - 16) + ".XXXXXX";
    *Fd = mkostemp(Template.data(), O_CLOEXEC);
    return Template;
}

// The whole value of user.DOSATTRIB in its text form "0x20"; a binary form from another program
// carries nothing we read. Other programs keep more bits there than system and archive.
int DosValue(const QByteArray &Path, bool *Supported)
{
    char Value[64];
    const ssize_t Size = getxattr(Path.constData(), kDosAttribute, Value, sizeof Value - 1);
    *Supported = Size >= 0 || errno == ENODATA;
    if (Size <= 0)
        return 0;
    Value[Size] = '\0';
    if (Size > 2 && Value[0] == '0' && (Value[1] == 'x' || Value[1] == 'X'))
        return static_cast<int>(std::strtol(Value + 2, nullptr, 16));
    return 0;
}

int DosBits(const QByteArray &Path, bool *Supported)
{
    return DosValue(Path, Supported) & (faSysFile | faArchive);
}

} // namespace

void SetFileSystemFaults(const TFileSystemFaults &NewFaults)
{
    Faults = NewFaults;
}

namespace {

int RenameBytesWithoutReplacing(const QByteArray &Source, const QByteArray &Target, bool ActFaults)
{
    const int Error = RenameNoReplace(Source, Target, ActFaults);
    if (Error != EINVAL && Error != ENOSYS && Error != ENOTSUP)
        return Error;
    // A file system without the flag: the link fails when the name is taken, atomically, so
    // nothing that appears under it meanwhile is lost.
    struct stat Info;
    if (lstat(Source.constData(), &Info) != 0)
        return errno;
    if (S_ISDIR(Info.st_mode))
        return EPERM;
    if (link(Source.constData(), Target.constData()) != 0)
        return errno;
    if (unlink(Source.constData()) != 0) {
        const int Reason = errno;
        unlink(Target.constData());
        return Reason;
    }
    return 0;
}

} // namespace

int RenameWithoutReplacing(const QString &From, const QString &To)
{
    return RenameBytesWithoutReplacing(FileNameToBytes(From), FileNameToBytes(To), true);
}

int CopySymbolicLink(const QString &Source, const QString &Dest, bool ReplaceExisting)
{
    const QByteArray From = FileNameToBytes(Source);
    struct stat Info;
    if (lstat(From.constData(), &Info) != 0)
        return errno;
    if (!S_ISLNK(Info.st_mode))
        return EINVAL;
    // A link's size is the length of what it holds; it may have changed since, so read one more
    // byte than that to see whether it grew.
    QByteArray Text(qsizetype(Info.st_size) + 1, Qt::Uninitialized);
    const ssize_t Size = readlink(From.constData(), Text.data(), size_t(Text.size()));
    if (Size < 0)
        return errno;
    if (Size >= Text.size())
        return EAGAIN;
    Text.truncate(Size);
    const QByteArray Target = FileNameToBytes(Dest);
    if (!ReplaceExisting)
        return symlink(Text.constData(), Target.constData()) == 0 ? 0 : errno;
    // Made under a free name beside Dest, then renamed over it, so Dest is never missing.
    const qsizetype Slash = Target.lastIndexOf('/');
    const QByteArray Stem = Target.left(Slash + 1) + '.' + Target.mid(Slash + 1).left(NAME_MAX - 16) + '.';
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        const QByteArray Temporary = Stem + QByteArray::number(std::rand() % 1000000 + 1000000);
        if (symlink(Text.constData(), Temporary.constData()) != 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        if (rename(Temporary.constData(), Target.constData()) != 0) {
            const int Reason = errno;
            unlink(Temporary.constData());
            return Reason;
        }
        return 0;
    }
    return EEXIST;
}

TCopyResult CopyFileWhole(const QString &Source, const QString &Dest, std::int64_t ChunkSize,
                          bool ReplaceExisting)
{
    // Only a regular file is read: opening a named pipe waits for a writer that never comes, and a
    // device or socket has no contents to copy. It is told before the open, and checked again on
    // what was opened (without waiting), in case another file took the name meanwhile.
    const QByteArray From = FileNameToBytes(Source);
    struct stat Before;
    if (stat(From.constData(), &Before) != 0)
        return {TCopyStage::csOpenSource, errno};
    if (!S_ISREG(Before.st_mode))
        return {TCopyStage::csOpenSource, S_ISDIR(Before.st_mode) ? EISDIR : EINVAL};
    const TFd In(::open(From.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (In.Get() < 0)
        return {TCopyStage::csOpenSource, errno};
    struct stat Opened;
    if (fstat(In.Get(), &Opened) != 0)
        return {TCopyStage::csOpenSource, errno};
    if (!S_ISREG(Opened.st_mode))
        return {TCopyStage::csOpenSource, EINVAL};
    fcntl(In.Get(), F_SETFL, fcntl(In.Get(), F_GETFL) & ~O_NONBLOCK);
    const QByteArray Target = FileNameToBytes(Dest);
    int OutFd = -1;
    const QByteArray Temporary = CreateTemporaryBeside(Target, &OutFd);
    if (OutFd < 0)
        return {TCopyStage::csCreateDest, errno};
    TFd Out(OutFd);
    auto Fail = [&Temporary](TCopyStage Stage, int Error) {
        unlink(Temporary.constData());
        return TCopyResult{Stage, Error};
    };
    // The source's permissions less the process's mask, so a private file never becomes readable
    // to others by being copied or moved; the owner may always write the copy, as a new file.
    struct stat SourceInfo;
    if (fstat(In.Get(), &SourceInfo) != 0)
        return Fail(TCopyStage::csOpenSource, errno);
    if (fchmod(Out.Get(), ((SourceInfo.st_mode & 0777) | S_IWUSR) & ~ProcessMask()) != 0)
        return Fail(TCopyStage::csCreateDest, errno);
    // A source that cannot be read (a folder, a failing disk) is told apart from a destination
    // that cannot be written (a full disk), so each failure names its own file.
    if (const TCopyStage Failed = CopyContents(In.Get(), Out.Get(), ChunkSize); Failed != TCopyStage::csNone)
        return Fail(Failed, errno);
    if (fsync(Out.Get()) != 0 || !Out.Close())
        return Fail(TCopyStage::csWriteDest, errno);
    if (ReplaceExisting) {
        if (::rename(Temporary.constData(), Target.constData()) != 0)
            return Fail(TCopyStage::csCreateDest, errno);
    } else if (const int Error = RenameBytesWithoutReplacing(Temporary, Target, false)) {
        return Fail(TCopyStage::csCreateDest, Error);
    }
    return {};
}

int RemoveFile(const QString &Path)
{
    return ::unlink(FileNameToBytes(Path).constData()) == 0 ? 0 : errno;
}

int MakeFolder(const QString &Path)
{
    return ::mkdir(FileNameToBytes(Path).constData(), 0777) == 0 ? 0 : errno;
}

int RemoveEmptyFolder(const QString &Path)
{
    return ::rmdir(FileNameToBytes(Path).constData()) == 0 ? 0 : errno;
}

int FileGetAttr(const QString &Path)
{
    const QByteArray Bytes = FileNameToBytes(Path);
    struct stat Info;
    if (stat(Bytes.constData(), &Info) != 0)
        return -1;
    bool Supported = false;
    int Bits = DosBits(Bytes, &Supported);
    if (!(Info.st_mode & S_IWUSR))
        Bits |= faReadOnly;
    if (Path.mid(Path.lastIndexOf('/') + 1).startsWith('.'))
        Bits |= faHidden;
    if (S_ISDIR(Info.st_mode))
        Bits |= faDirectory;
    return Bits;
}

bool DosAttributesSupported(const QString &Path)
{
    bool Supported = false;
    DosBits(FileNameToBytes(Path), &Supported);
    return Supported;
}

int FileSetAttr(const QString &Path, int Attributes)
{
    const QByteArray Bytes = FileNameToBytes(Path);
    struct stat Info;
    if (stat(Bytes.constData(), &Info) != 0)
        return errno;
    bool Supported = false;
    const int OldValue = DosValue(Bytes, &Supported);
    const int DosMask = faSysFile | faArchive;
    const int NewDos = Attributes & DosMask;
    const bool DosChanges = NewDos != (OldValue & DosMask);
    if (DosChanges && !Supported)
        return ENOTSUP;
    // Read-only takes every write permission away; writable gives back what a new file would have.
    const mode_t Mode = Info.st_mode & 07777;
    const bool WasReadOnly = (Mode & S_IWUSR) == 0;
    const bool ReadOnly = (Attributes & faReadOnly) != 0;
    const mode_t Wanted = WasReadOnly == ReadOnly ? Mode
                          : ReadOnly              ? Mode & ~mode_t(0222)
                                                  : (Mode & ~mode_t(0222)) | (NewFileMode() & 0222) | S_IWUSR;
    mode_t Current = Mode;
    if (DosChanges) {
        // Only a file its owner may write takes extended attributes: a read-only one is made
        // writable for the moment.
        if (WasReadOnly) {
            if (chmod(Bytes.constData(), Mode | S_IWUSR) != 0)
                return errno;
            Current = Mode | S_IWUSR;
        }
        const QByteArray Value = "0x" + QByteArray::number((OldValue & ~DosMask) | NewDos, 16);
        if (setxattr(Bytes.constData(), kDosAttribute, Value.constData(), static_cast<size_t>(Value.size()),
                     0) != 0) {
            const int Error = errno;
            if (Current != Mode)
                chmod(Bytes.constData(), Mode);
            return Error;
        }
    }
    if (Current != Wanted && chmod(Bytes.constData(), Wanted) != 0)
        return errno;
    return 0;
}
