// Saving over a file whose folder takes no new files, on a small file system that may be full: the
// save runs as an ordinary user in a child process with a mount namespace of its own, so the small
// file system it mounts goes with it.
#include "imagelib/core/SafeFileWrite.h"
#include "imagelib/core/Stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

struct FullDiskCase
{
    const char *What;
    std::size_t OldSize;
    std::size_t NewSize;
    bool FillDisk;
    bool Saved;               // else refused, with the file as it was
    bool NoSpaceCall = false; // a file system that cannot set space aside by itself
};

std::string ReadAll(const std::string &Name)
{
    std::ifstream In(Name, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

bool WriteAll(const std::string &Name, const std::string &Bytes)
{
    std::ofstream Out(Name, std::ios::binary);
    Out.write(Bytes.data(), std::streamsize(Bytes.size()));
    return bool(Out.flush());
}

void FillFileSystem(const std::string &Name)
{
    const int Fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string Block(4096, 'f');
    while (Fd >= 0 && ::write(Fd, Block.data(), Block.size()) > 0) {
    }
    ::close(Fd);
}

// Makes the kernel answer every fallocate call as a file system without it does (some network and
// user-space file systems): the C library then sets the space aside by reading and writing the file.
bool RefuseFallocate()
{
    sock_filter Filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fallocate, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog Program{std::size(Filter), Filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &Program) == 0;
}

// Runs in the child: an empty answer is success, "skip: ..." a system that cannot host the test.
std::string RunCase(const FullDiskCase &C, const std::string &Mount)
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("skip: no mount namespace of our own: ") + std::strerror(errno);
    if (::mount("tmpfs", Mount.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0)
        return std::string("skip: no small file system: ") + std::strerror(errno);
    // The folder is root's; the file in it belongs to the user who saves.
    const std::string Folder = Mount + "/folder";
    const std::string Name = Folder + "/picture.dat";
    const std::string Old(C.OldSize, 'o');
    const std::string New(C.NewSize, 'n');
    if (::mkdir(Folder.c_str(), 0755) != 0 || !WriteAll(Name, Old) ||
        ::chown(Name.c_str(), kNobody, kNobody) != 0)
        return "could not lay out the file system";
    if (C.FillDisk)
        FillFileSystem(Mount + "/filler");
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0)
        return std::string("skip: cannot become another user: ") + std::strerror(errno);
    if (::access(Folder.c_str(), W_OK) == 0)
        return "the folder takes new files from the user";
    if (C.NoSpaceCall && !RefuseFallocate())
        return std::string("skip: no system call filter: ") + std::strerror(errno);

    std::string Outcome = "saved";
    try {
        WriteFileReplacing(Name, [&New](TStream &Out) { Out.WriteBuffer(New.data(), New.size()); });
    } catch (const std::exception &E) {
        Outcome = E.what();
    }
    const std::string Contents = ReadAll(Name);
    const std::string Expected =
        C.Saved ? "saved" : "Cannot write file \"" + Name + "\". No space left on device";
    if (Outcome != Expected)
        return "the save ended in \"" + Outcome + "\", not \"" + Expected + "\"";
    const std::string &Kept = C.Saved ? New : Old;
    if (Contents != Kept)
        return "the file holds " + std::to_string(Contents.size()) + " bytes, not the " +
               std::to_string(Kept.size()) + (C.Saved ? " new ones" : " it had");
    if (std::distance(fs::directory_iterator(Folder), fs::directory_iterator()) != 1)
        return "a file was left beside the picture";
    return {};
}

std::string RunCaseInChild(const FullDiskCase &C, const std::string &Mount)
{
    int Pipe[2];
    if (::pipe2(Pipe, O_CLOEXEC) != 0)
        return "skip: no pipe";
    const pid_t Child = ::fork();
    if (Child < 0)
        return "skip: no child process";
    if (Child == 0) {
        ::close(Pipe[0]);
        std::string Answer;
        try {
            Answer = RunCase(C, Mount);
        } catch (const std::exception &E) {
            Answer = E.what();
        }
        [[maybe_unused]] const ssize_t Ignored = ::write(Pipe[1], Answer.data(), Answer.size());
        ::_exit(0);
    }
    ::close(Pipe[1]);
    std::string Answer;
    char Buffer[512];
    for (ssize_t Got; (Got = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
        Answer.append(Buffer, std::size_t(Got));
    ::close(Pipe[0]);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    if (!WIFEXITED(Status))
        return "the child process died";
    return Answer;
}

} // namespace

// A writable file in a folder that takes no new files is overwritten in place; on a full disk that
// once cut the file short and left it unreadable.
TEST(SafeFileWrite, InPlaceOverwriteOnAFullDiskKeepsTheFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system and becoming another user needs root";
    const FullDiskCase Cases[] = {
        {"room left: the larger contents are written", 4096, 20000, false, true},
        {"full disk, larger contents: refused, the file kept whole", 4096, 20000, true, false},
        {"full disk, smaller contents: written into the file's own space", 16384, 3000, true, true},
        {"no fallocate, room left: the space is set aside all the same", 16384, 20000, false, true, true},
        {"no fallocate, full disk: refused, the file kept whole", 16384, 40000, true, false, true},
    };
    for (const FullDiskCase &C : Cases) {
        SCOPED_TRACE(C.What);
        std::string Pattern = (fs::temp_directory_path() / "morvane-full-XXXXXX").string();
        ASSERT_NE(::mkdtemp(Pattern.data()), nullptr);
        const std::string Answer = RunCaseInChild(C, Pattern);
        fs::remove(Pattern);
        if (Answer.starts_with("skip: "))
            GTEST_SKIP() << Answer.substr(6);
        EXPECT_EQ(Answer, "");
    }
}
