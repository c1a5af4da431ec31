#include "SafeFileWrite.h"

#include "Exceptions.h"
#include "Stream.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <span>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void RaiseCreateError(const std::string &FileName, int Error)
{
    throw EFCreateError("Cannot create file \"" + FileName + "\". " + std::strerror(Error));
}

[[noreturn]] void RaiseWriteError(const std::string &FileName, int Error)
{
    throw EWriteError("Cannot write file \"" + FileName + "\". " + std::strerror(Error));
}

// Saving through a symbolic link replaces the file it points to, not the link; a link whose target
// does not exist yet gets its target created, so it stays a link either way. The links are followed
// one by one, as the system would, since a path that leads nowhere has no real path to ask for.
std::string ResolveTarget(const std::string &FileName)
{
    std::string Path = FileName;
    // As many links as the system itself follows before it gives up with ELOOP.
    for (int Followed = 0; Followed <= 40; ++Followed) {
        struct stat St
        {
        };
        if (::lstat(Path.c_str(), &St) != 0 || !S_ISLNK(St.st_mode))
            return Path;
        char Link[PATH_MAX];
        const ssize_t Length = ::readlink(Path.c_str(), Link, sizeof Link - 1);
        if (Length < 0)
            RaiseCreateError(FileName, errno);
        const std::string Next(Link, std::size_t(Length));
        const std::size_t Slash = Path.find_last_of('/');
        Path = Next.starts_with('/') || Slash == std::string::npos ? Next : Path.substr(0, Slash + 1) + Next;
    }
    RaiseCreateError(FileName, ELOOP);
}

std::string TemporaryName(const std::string &Target)
{
    static std::atomic<unsigned> Counter{0};
    static thread_local std::mt19937 Random{std::random_device{}()};
    const std::size_t Slash = Target.find_last_of('/');
    const std::string Folder = Slash == std::string::npos ? std::string() : Target.substr(0, Slash + 1);
    std::string Base = Slash == std::string::npos ? Target : Target.substr(Slash + 1);
    if (Base.size() > 200)
        Base.resize(200);
    char Suffix[32];
    std::snprintf(Suffix, sizeof Suffix, ".%08x%04x.tmp", unsigned(Random()), Counter++ & 0xFFFFu);
    return Folder + "." + Base + Suffix;
}

// Creates the temporary file exclusively; new files get the usual permissions (0666 less the
// umask), a replacement those of the file it replaces.
std::string CreateTemporaryFile(const std::string &FileName, const std::string &Target,
                                const struct stat *Existing)
{
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        const std::string Name = TemporaryName(Target);
        const int Fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (Fd < 0) {
            if (errno == EEXIST)
                continue;
            RaiseCreateError(FileName, errno);
        }
        if (Existing) {
            if (::fchown(Fd, Existing->st_uid, Existing->st_gid) != 0) {
                // Another owner cannot be given by an ordinary user; the group may still be kept.
                [[maybe_unused]] const int Ignored = ::fchown(Fd, uid_t(-1), Existing->st_gid);
            }
            ::fchmod(Fd, Existing->st_mode & 07777);
        }
        ::close(Fd);
        return Name;
    }
    RaiseCreateError(FileName, EEXIST);
}

void SyncToDisk(const std::string &Name, const std::string &FileName)
{
    const int Fd = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        RaiseCreateError(FileName, errno);
    const int Result = ::fsync(Fd);
    const int Error = errno;
    ::close(Fd);
    if (Result != 0 && Error != EINVAL && Error != EROFS)
        RaiseWriteError(FileName, Error);
}

struct TFileDescriptor
{
    int Fd;
    ~TFileDescriptor() { ::close(Fd); }
};

// Writes all of Data from the file's start, going on after a short write.
void WriteAllAt(int Fd, std::span<const std::uint8_t> Data, const std::string &FileName)
{
    std::size_t Done = 0;
    while (Done < Data.size()) {
        const ssize_t Written = ::pwrite(Fd, Data.data() + Done, Data.size() - Done, off_t(Done));
        if (Written < 0 && errno == EINTR)
            continue;
        if (Written <= 0)
            RaiseWriteError(FileName, Written < 0 ? errno : ENOSPC);
        Done += std::size_t(Written);
    }
}

// A writable file in a folder that takes no new files cannot be replaced by renaming, so it is
// overwritten where it is. The new contents are made in memory first, so a failing writer leaves the
// file untouched, and the disk space they take is set aside before the first byte of the file
// changes: a full disk then refuses the save and the file keeps its old contents, where writing
// straight over it would leave a cut file that nothing opens.
void OverwriteInPlace(const std::string &Target, const std::string &FileName,
                      const std::function<void(TStream &)> &Write)
{
    TMemoryStream Memory;
    Write(Memory);
    const std::vector<std::uint8_t> &Data = Memory.Data();

    // Where the file system cannot set space aside itself, the C library does it by reading the
    // file; only a file the user may not read is opened for writing alone.
    int Fd = ::open(Target.c_str(), O_RDWR | O_CLOEXEC);
    if (Fd < 0 && errno == EACCES)
        Fd = ::open(Target.c_str(), O_WRONLY | O_CLOEXEC);
    if (Fd < 0)
        RaiseCreateError(FileName, errno);
    const TFileDescriptor Closer{Fd};
    struct stat Old
    {
    };
    if (::fstat(Fd, &Old) != 0)
        RaiseWriteError(FileName, errno);
    if (!Data.empty()) {
        // Where the file system cannot set space aside the save is refused rather than risked.
        if (const int Error = ::posix_fallocate(Fd, 0, off_t(Data.size())); Error != 0) {
            // Space taken before the failure is given back; the old contents never moved.
            [[maybe_unused]] const int Ignored = ::ftruncate(Fd, Old.st_size);
            if (Error == EOPNOTSUPP || Error == ENOSYS)
                throw EWriteError("Cannot write file \"" + FileName +
                                  "\". Its folder takes no new files and its file system cannot set space "
                                  "aside for the new contents, so the file was left as it was.");
            RaiseWriteError(FileName, Error);
        }
    }
    WriteAllAt(Fd, Data, FileName);
    if (::ftruncate(Fd, off_t(Data.size())) != 0)
        RaiseWriteError(FileName, errno);
    if (::fsync(Fd) != 0 && errno != EINVAL && errno != EROFS)
        RaiseWriteError(FileName, errno);
}

} // namespace

void WriteFileReplacing(const std::string &FileName, const std::function<void(TStream &)> &Write)
{
    const std::string Target = ResolveTarget(FileName);
    struct stat Existing
    {
    };
    const bool Exists = ::stat(Target.c_str(), &Existing) == 0;
    if (Exists) {
        if (S_ISDIR(Existing.st_mode))
            RaiseCreateError(FileName, EISDIR);
        if (!S_ISREG(Existing.st_mode))
            RaiseCreateError(FileName, EINVAL);
        if (::access(Target.c_str(), W_OK) != 0)
            RaiseCreateError(FileName, errno);
    }

    const std::size_t Slash = Target.find_last_of('/');
    const std::string Folder = Slash == std::string::npos ? "." : Slash == 0 ? "/" : Target.substr(0, Slash);
    if (Exists && ::access(Folder.c_str(), W_OK) != 0) {
        OverwriteInPlace(Target, FileName, Write);
        return;
    }

    const std::string Temporary = CreateTemporaryFile(FileName, Target, Exists ? &Existing : nullptr);
    try {
        {
            TFileStream Stream(Temporary, TFileMode::fmOpenReadWrite);
            Write(Stream);
            Stream.Close();
        }
        SyncToDisk(Temporary, FileName);
        if (::rename(Temporary.c_str(), Target.c_str()) != 0)
            RaiseCreateError(FileName, errno);
    } catch (...) {
        ::unlink(Temporary.c_str());
        throw;
    }
}
