// Renames that never replace, copies that leave nothing partial, and the attribute bits, on a real
// temporary folder.
#include "platform/files/FileOperations.h"
#include "common/PlainUser.h"
#include "common/QtPrinters.h"
#include "common/TestFiles.h"
#include "platform/files/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Each test works in its own temporary folder, which goes away with the fixture. The helpers take
// names relative to that folder.
class FileOperationsTest : public ::testing::Test
{
protected:
    // Faults outlive the test body that sets them, so they are cleared here, where a test stopped
    // by a failed ASSERT passes too.
    void TearDown() override { SetFileSystemFaults({}); }
    QString Path(const QString &Name) const { return QDir(Dir.path()).filePath(Name); }
    void Write(const QString &Name, const QByteArray &Data) const { WriteBytes(Path(Name), Data); }
    QByteArray Read(const QString &Name) const { return ReadBytes(Path(Name)); }
    QStringList Entries() const
    {
        // Hidden entries are included so that a leftover with a leading dot would show. Pipes and
        // sockets need QDir::System and are not listed here. The order is QDir's default, by name,
        // and the expected lists rely on it.
        return QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    QTemporaryDir Dir;
};

TEST_F(FileOperationsTest, RenameNeverReplacesWithOrWithoutTheFlag)
{
    // Both passes must give the same results for files, so a caller need not know whether the file
    // system takes the flag. Just the folder case differs.
    for (const bool Refuse : {false, true}) {
        SCOPED_TRACE(Refuse ? "file system refusing the no-replace flag" : "no-replace rename");
        SetFileSystemFaults({Refuse, false});
        Write("a", "first");
        Write("b", "second");
        // A taken target gives EEXIST, and both files must keep their contents.
        EXPECT_EQ(RenameWithoutReplacing(Path("a"), Path("b")), EEXIST);
        EXPECT_EQ(Read("a"), "first");
        EXPECT_EQ(Read("b"), "second");
        EXPECT_EQ(RenameWithoutReplacing(Path("a"), Path("c")), 0);
        EXPECT_EQ(Read("c"), "first");
        EXPECT_FALSE(QFile::exists(Path("a")));
        EXPECT_EQ(RenameWithoutReplacing(Path("missing"), Path("d")), ENOENT);
        ASSERT_TRUE(QDir(Dir.path()).mkdir("folder"));
        // Only a race could rename a folder without the flag, so it is refused there.
        EXPECT_EQ(RenameWithoutReplacing(Path("folder"), Path("moved")), Refuse ? EPERM : 0);
        // A "c" left over from the first pass would turn the second pass's rename to it into
        // EEXIST.
        for (const QString &Name : Entries())
            QDir(Path(Name)).exists() ? QDir(Path(Name)).removeRecursively() : QFile::remove(Path(Name));
    }
}

TEST_F(FileOperationsTest, RawByteNamesAreRenamedAsThemselves)
{
    // E9 on its own is not valid UTF-8, so this name survives only if the QString can be turned
    // back into the same bytes.
    const QString Raw = FileNameFromBytes("caf\xE9");
    EXPECT_EQ(MakeFolder(Path(Raw)), 0);
    EXPECT_EQ(RenameWithoutReplacing(Path(Raw), Path(FileNameFromBytes("th\xE9"))), 0);
    EXPECT_TRUE(IsDirectoryPath(Path(FileNameFromBytes("th\xE9"))));
    EXPECT_EQ(RemoveEmptyFolder(Path(FileNameFromBytes("th\xE9"))), 0);
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(FileOperationsTest, CopyIsWholeOrNothing)
{
    // 24593 bytes: three times the 8192 passed to the copy plus 17, so the data does not end on a
    // multiple of it.
    QByteArray Data(3 * 8192 + 17, '\0');
    // 7 and 256 share no factor, so the bytes run through all 256 values, zero included, before
    // they repeat. Index 37 gives 259, which is stored as 3.
    for (int I = 0; I < Data.size(); ++I)
        Data[I] = char(I * 7);
    Write("source", Data);
    Write("taken", "keep");
    EXPECT_TRUE(CopyFileWhole(Path("source"), Path("copy"), 8192, false).Ok());
    EXPECT_EQ(Read("copy"), Data);
    // With the last argument false an existing destination is refused at the create stage and
    // keeps its contents. With true, below, the same copy replaces it.
    const TCopyResult Refused = CopyFileWhole(Path("source"), Path("taken"), 8192, false);
    EXPECT_EQ(Refused.Stage, TCopyStage::csCreateDest);
    EXPECT_EQ(Refused.Error, EEXIST);
    EXPECT_EQ(Read("taken"), "keep");
    EXPECT_TRUE(CopyFileWhole(Path("source"), Path("taken"), 8192, true).Ok());
    EXPECT_EQ(Read("taken"), Data);
    EXPECT_EQ(CopyFileWhole(Path("missing"), Path("x"), 8192, true).Stage, TCopyStage::csOpenSource);
    // A destination that cannot be created is reported as such even when replacing is allowed.
    EXPECT_EQ(CopyFileWhole(Path("source"), Path("no/such/folder"), 8192, true).Stage,
              TCopyStage::csCreateDest);
    // No temporary file is left beside the copies.
    EXPECT_EQ(Entries(), (QStringList{"copy", "source", "taken"}));
    struct stat Info;
    ASSERT_EQ(stat(QFile::encodeName(Path("copy")).constData(), &Info), 0);
    EXPECT_TRUE(Info.st_mode & S_IWUSR);
}

TEST_F(FileOperationsTest, OnlyRegularFilesAreCopied)
{
    ASSERT_EQ(mkfifo(QFile::encodeName(Path("pipe")).constData(), 0600), 0);
    const int Socket = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(Socket, 0);
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    const QByteArray SocketPath = QFile::encodeName(Path("socket"));
    // sun_path is a short fixed array, so a long temporary folder path could overflow it. The
    // strict comparison leaves room for the closing zero that Address{} already put there.
    ASSERT_LT(size_t(SocketPath.size()), sizeof Address.sun_path);
    std::copy(SocketPath.begin(), SocketPath.end(), Address.sun_path);
    // bind is what creates the "socket" entry in the folder. Closing the descriptor does not
    // remove it, so it is still in the list at the end.
    ASSERT_EQ(bind(Socket, reinterpret_cast<sockaddr *>(&Address), sizeof Address), 0);
    Write("plain", "bytes");
    ASSERT_TRUE(QFile::link(Path("plain"), Path("link")));
    // A link is judged by its target, so "link" is copied like "plain", while a pipe, a socket and
    // a device are refused.
    const struct
    {
        QString Source;
        bool Copied;
    } Cases[] = {{Path("pipe"), false},
                 {Path("socket"), false},
                 {"/dev/null", false},
                 {Path("plain"), true},
                 {Path("link"), true}};
    for (const auto &Case : Cases) {
        // Opening a pipe for reading waits for a writer: a writer opened after minutes ends such a hang.
        auto Copy = std::async(std::launch::async,
                               [&] { return CopyFileWhole(Case.Source, Path("copy"), 4096, true); });
        if (Copy.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
            ADD_FAILURE() << "the copy of " << Case.Source.toStdString() << " hangs";
            // Opening the write end releases a reader stuck in open, and closing it gives that
            // reader end of file. O_NONBLOCK keeps this open from waiting itself if no reader is
            // there. Without the release, Copy.get() would never return.
            close(open(QFile::encodeName(Path("pipe")).constData(), O_WRONLY | O_NONBLOCK));
        }
        const TCopyResult Result = Copy.get();
        EXPECT_EQ(Result.Ok(), Case.Copied) << Case.Source.toStdString();
        // The refusal has to come while opening the source, before a destination is made.
        if (!Case.Copied)
            EXPECT_EQ(Result.Stage, TCopyStage::csOpenSource) << Case.Source.toStdString();
        EXPECT_EQ(QFileInfo::exists(Path("copy")), Case.Copied) << Case.Source.toStdString();
        // The next case checks whether "copy" exists, so it must start without one.
        QFile::remove(Path("copy"));
    }
    close(Socket);
    // Nothing was left beside the destination either.
    EXPECT_EQ(
        QDir(Dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({"link", "pipe", "plain", "socket"}));
}

TEST_F(FileOperationsTest, AttributesRoundTrip)
{
    Write("plain", "x");
    Write(".hidden", "x");
    // An ordinary new file has no bits at all: the archive bit is not assumed.
    EXPECT_EQ(FileGetAttr(Path("plain")), 0);
    EXPECT_EQ(FileGetAttr(Path(".hidden")), faHidden);
    // Masked, since only the directory bit matters here and the folder's other bits are left open.
    EXPECT_EQ(FileGetAttr(Dir.path()) & faDirectory, faDirectory);
    // -1 marks a failure, because 0 is a valid answer meaning no bits.
    EXPECT_EQ(FileGetAttr(Path("missing")), -1);
    EXPECT_EQ(FileSetAttr(Path("plain"), faReadOnly), 0);
    EXPECT_EQ(FileGetAttr(Path("plain")), faReadOnly);
    EXPECT_EQ(FileSetAttr(Path("plain"), 0), 0);
    EXPECT_EQ(FileGetAttr(Path("plain")), 0);
    // Hidden is the name: asking for it changes nothing.
    EXPECT_EQ(FileSetAttr(Path("plain"), faHidden), 0);
    EXPECT_EQ(FileGetAttr(Path("plain")), 0);

    // The checks above need only names and permissions. Those below store bits in an extended
    // attribute, so they are skipped where the file system has none.
    if (!DosAttributesSupported(Path("plain")))
        GTEST_SKIP() << "no user extended attributes on this file system";
    // The closing 0 follows a case with three bits set, so it also proves that old bits are
    // cleared.
    const int Cases[] = {faArchive, faSysFile, faSysFile | faArchive | faReadOnly, 0};
    for (const int Bits : Cases) {
        EXPECT_EQ(FileSetAttr(Path("plain"), Bits), 0) << Bits;
        EXPECT_EQ(FileGetAttr(Path("plain")), Bits) << Bits;
    }
    // A value in another program's binary form is read as no bits.
    ASSERT_EQ(setxattr(QFile::encodeName(Path("plain")).constData(), "user.DOSATTRIB", "\x01\x00", 2, 0), 0);
    EXPECT_EQ(FileGetAttr(Path("plain")), 0);
}

TEST_F(FileOperationsTest, DosBitsWithoutExtendedAttributesAreRefused)
{
    // /proc has no user extended attributes, and no file there is ours to change.
    if (DosAttributesSupported("/proc/self/status"))
        GTEST_SKIP() << "this /proc keeps user extended attributes";
    EXPECT_EQ(FileSetAttr("/proc/self/status", faArchive), ENOTSUP);
}

TEST_F(FileOperationsTest, FoldersAreMadeAndRemovedOnlyWhenEmpty)
{
    EXPECT_EQ(MakeFolder(Path("new")), 0);
    EXPECT_EQ(MakeFolder(Path("new")), EEXIST);
    Write("new/file", "x");
    EXPECT_EQ(RemoveEmptyFolder(Path("new")), ENOTEMPTY);
    EXPECT_EQ(RemoveFile(Path("new/file")), 0);
    EXPECT_EQ(RemoveEmptyFolder(Path("new")), 0);
    // The folder went away one line earlier, so the path is simply missing.
    EXPECT_EQ(RemoveFile(Path("new")), ENOENT);
}

TEST_F(FileOperationsTest, AReadOnlyFileTakesDosBitsAsItBecomesWritable)
{
    Write("plain", "x");
    if (!DosAttributesSupported(Path("plain")))
        GTEST_SKIP() << "no user extended attributes on this file system";
    ASSERT_EQ(FileSetAttr(Path("plain"), faReadOnly), 0);
    // The owner may change a read-only file's attributes but not write its extended ones.
    AsPlainUser([&] {
        // Writing a user extended attribute needs write permission on the file, so the write bit
        // must be on before the text is stored.
        EXPECT_EQ(FileSetAttr(Path("plain"), faArchive), 0);
        EXPECT_EQ(FileGetAttr(Path("plain")), faArchive);
        // The other way round: the text has to be stored before the write bit goes.
        EXPECT_EQ(FileSetAttr(Path("plain"), faReadOnly | faSysFile), 0);
        EXPECT_EQ(FileGetAttr(Path("plain")), faReadOnly | faSysFile);
        // Read-only before and after.
        EXPECT_EQ(FileSetAttr(Path("plain"), faReadOnly | faArchive), 0);
        // Here the file must be writable for a moment in between and end up read-only again.
        EXPECT_EQ(FileGetAttr(Path("plain")), faReadOnly | faArchive);
    });
}

TEST_F(FileOperationsTest, DosBitsKeepTheOtherBitsOfTheirText)
{
    Write("plain", "x");
    if (!DosAttributesSupported(Path("plain")))
        GTEST_SKIP() << "no user extended attributes on this file system";
    // Another program keeps hidden (2) and read-only (1) there too; they are its to keep.
    const QByteArray Name = QFile::encodeName(Path("plain"));
    ASSERT_EQ(setxattr(Name.constData(), "user.DOSATTRIB", "0x23", 4, 0), 0);
    // 0x23 is 0x20 + 2 + 1. Only the archive bit, 0x20, is taken from the text: hidden comes from
    // the name and read-only from the permissions.
    EXPECT_EQ(FileGetAttr(Path("plain")), faArchive);
    EXPECT_EQ(FileSetAttr(Path("plain"), faSysFile), 0);
    // getxattr adds no closing zero, so the array starts zeroed and its last byte is held back
    // from the call.
    char Value[16] = {};
    ASSERT_GT(getxattr(Name.constData(), "user.DOSATTRIB", Value, sizeof Value - 1), 0);
    // Archive (0x20) is dropped, system (4) is added, and the 2 and 1 stay: 4 + 2 + 1 = 7.
    EXPECT_STREQ(Value, "0x7");
}

TEST_F(FileOperationsTest, ACopyToTheLongestNameIsWhole)
{
    Write("source", "data");
    // 255 bytes is the usual Linux limit for one name, so a temporary name made by adding to the
    // destination's would be too long.
    const QString Long(255, 'n');
    EXPECT_TRUE(CopyFileWhole(Path("source"), Path(Long), 8192, false).Ok());
    EXPECT_EQ(Read(Long), "data");
    // Repeated with replacing on, now that the destination exists. The list below shows that
    // neither copy left a temporary file.
    EXPECT_TRUE(CopyFileWhole(Path("source"), Path(Long), 8192, true).Ok());
    EXPECT_EQ(Entries(), (QStringList{Long, "source"}));
}

} // namespace
