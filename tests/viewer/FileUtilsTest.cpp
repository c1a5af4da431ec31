// The shared file routines on real folders: moves on one volume, to another real file system where
// the machine has one, and across volumes as the file layer acts it out.
#include "viewer/FileUtils.h"
#include "common/PlainUser.h"
#include "common/QtPrinters.h"
#include "common/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Exercises moving, copying, measuring and marking files between two temporary folders, From for
// sources and To for destinations. Crossing volumes is tried for real where /dev/shm is another
// device, and otherwise through SetFileSystemFaults, which makes the file layer act it out. That
// setting lives outside the fixture, so TearDown clears it even when an assertion ends a test
// early. Pattern supplies repeatable contents, and Entries shows whether a failed or finished
// operation left a stray file behind.
QByteArray Pattern(qint64 Size)
{
    QByteArray Data(Size, '\0');
    for (qint64 I = 0; I < Size; ++I)
        Data[I] = char(I * 31 + 7);
    return Data;
}

// Hidden files are included, so a leftover temporary file whose name starts with a dot is seen as
// well; folders are not listed.
QStringList Entries(const QString &Folder)
{
    return QDir(Folder).entryList(QDir::Files | QDir::Hidden);
}

// Gives 0 when the path cannot be examined.
dev_t DeviceOf(const QString &Path)
{
    struct stat Info;
    return stat(QFile::encodeName(Path).constData(), &Info) == 0 ? Info.st_dev : 0;
}

class FileUtilsTest : public ::testing::Test
{
protected:
    void TearDown() override { SetFileSystemFaults({}); }
    QTemporaryDir From, To;
};

// One row of the table below: how the source and destination are prepared, and in Moves whether
// the move must succeed.
struct MoveCase
{
    const char *What;
    bool OtherFileSystem; // a real second volume under /dev/shm
    bool ForcedCrossVolume;
    bool ReadOnlySource;
    bool DestExists;
    bool Moves;
};

// A rename within one volume does not mind a read-only source, but a move across volumes refuses
// it. An existing destination is refused either way.
const MoveCase MoveCases[] = {
    {"same volume", false, false, false, false, true},
    {"same volume, read-only source still renames", false, false, true, false, true},
    {"same volume onto an existing name", false, false, false, true, false},
    {"across volumes as the layer acts it out", false, true, false, false, true},
    {"read-only source across volumes", false, true, true, false, false},
    {"across volumes onto an existing name", false, true, false, true, false},
    {"to another real file system", true, false, false, false, true},
    {"read-only source to another real file system", true, false, true, false, false},
};

TEST_F(FileUtilsTest, MoveFileOrCopy)
{
    // Three full chunks and a rest of 100 bytes, so the copy has to loop and to end on a short
    // chunk.
    const QByteArray Data = Pattern(3 * kCopyChunkSize + 100);
    for (const MoveCase &Case : MoveCases) {
        SCOPED_TRACE(Case.What);
        // Declared inside the loop, so the folder in /dev/shm is removed at the end of its own
        // case, also on continue.
        std::unique_ptr<QTemporaryDir> Shm;
        QString Target = To.path();
        if (Case.OtherFileSystem) {
            Shm = std::make_unique<QTemporaryDir>("/dev/shm/morvane-XXXXXX");
            // A temporary folder that is itself on the /dev/shm device would make this a plain
            // rename, so such a machine skips the case.
            if (!Shm->isValid() || DeviceOf(Shm->path()) == DeviceOf(From.path())) {
                std::cout << "no second file system for: " << Case.What << "\n";
                continue;
            }
            Target = Shm->path();
        }
        SetFileSystemFaults({false, Case.ForcedCrossVolume});
        const QString Source = From.path() + "/pic.jpg";
        const QString Dest = Target + "/pic.jpg";
        WriteBytes(Source, Data);
        if (Case.DestExists)
            WriteBytes(Dest, "other");
        if (Case.ReadOnlySource) {
            ASSERT_EQ(FileSetAttr(Source, faReadOnly), 0);
        }
        if (Case.Moves) {
            EXPECT_NO_THROW(MoveFileOrCopy(Source, Dest));
            EXPECT_EQ(ReadBytes(Dest), Data);
            EXPECT_FALSE(QFile::exists(Source));
        } else {
            // A refused move must leave both sides as they were: the source whole, and the
            // destination either "other" or still absent.
            EXPECT_THROW(MoveFileOrCopy(Source, Dest), EStreamError);
            EXPECT_EQ(ReadBytes(Source), Data);
            EXPECT_EQ(ReadBytes(Dest), Case.DestExists ? QByteArray("other") : kMissingFile);
        }
        // The condition groups as (Moves || DestExists) ? 1 : 0. Counting the entries catches a
        // partial or temporary file that reading Dest alone would miss.
        EXPECT_EQ(Entries(Target).size(), Case.Moves || Case.DestExists ? 1 : 0)
            << Entries(Target).join(",").toStdString();
        SetFileSystemFaults({});
        // The cases share one source path, so a file left read-only by a refused move is made
        // writable before it is removed and written anew.
        QFile::setPermissions(Source, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(Source);
        QFile::remove(Dest);
    }
}

TEST_F(FileUtilsTest, ReadOnlySourceAcrossVolumesSaysCannotMove)
{
    SetFileSystemFaults({false, true});
    const QString Source = From.path() + "/a.png";
    WriteBytes(Source, "x");
    ASSERT_EQ(FileSetAttr(Source, faReadOnly), 0);
    try {
        MoveFileOrCopy(Source, To.path() + "/a.png");
        FAIL() << "moved";
    } catch (const ECannotMoveFile &E) {
        EXPECT_EQ(std::string(E.what()), "Cannot move file " + Source.toStdString());
    }
}

TEST_F(FileUtilsTest, CopyFailingPartWayLeavesNoDestination)
{
    // The process may write no file past 64 KiB; the write fails instead of killing it.
    const QByteArray Data = Pattern(200 * 1024);
    const QString Source = From.path() + "/big.bmp";
    // Written before the limit applies, as these 200 KiB would not fit under it either.
    WriteBytes(Source, Data);
    WithFileSizeLimit(64 * 1024, [&] {
        // A plain rename writes no data and would succeed despite the limit, so the move is forced
        // to copy.
        SetFileSystemFaults({false, true});
        EXPECT_THROW(MoveFileOrCopy(Source, To.path() + "/big.bmp"), EWriteError);
        EXPECT_THROW(CopyFileInChunks(Source, To.path() + "/copy.bmp"), EWriteError);
    });
    // Covers both attempts: neither big.bmp nor copy.bmp may remain, not even in part.
    EXPECT_TRUE(Entries(To.path()).isEmpty()) << Entries(To.path()).join(",").toStdString();
    EXPECT_EQ(ReadBytes(Source), Data);
}

TEST_F(FileUtilsTest, CopyFailuresNameTheirFiles)
{
    const QString Source = From.path() + "/a.gif";
    WriteBytes(Source, "gif");
    const struct
    {
        const char *What;
        QString Source, Dest, Message;
    } Cases[] = {
        {"missing source", From.path() + "/none.gif", To.path() + "/x",
         "Cannot open file " + From.path() + "/none.gif"},
        {"folder that does not exist", Source, To.path() + "/no/x",
         "Cannot create file " + To.path() + "/no/x"},
        // Only regular files are copied: a folder is not even opened as the source.
        {"folder as the source", From.path(), To.path() + "/x", "Cannot open file " + From.path()},
    };
    for (const auto &Case : Cases) {
        try {
            CopyFileInChunks(Case.Source, Case.Dest);
            ADD_FAILURE() << Case.What;
        } catch (const EStreamError &E) {
            EXPECT_EQ(QString(E.what()), Case.Message) << Case.What;
        }
    }
    // A copy replaces an existing file only when it is whole.
    WriteBytes(To.path() + "/a.gif", "old");
    // Unlike MoveFileOrCopy, which refuses an existing destination, the copy replaces it. The
    // listing afterwards shows that no helper file stays beside it.
    CopyFileInChunks(Source, To.path() + "/a.gif");
    EXPECT_EQ(ReadBytes(To.path() + "/a.gif"), "gif");
    EXPECT_EQ(Entries(To.path()), QStringList{"a.gif"});
}

TEST_F(FileUtilsTest, SizeTimeAndAttributes)
{
    const QString File = From.path() + "/big.tif";
    WriteBytes(File, "1234");
    EXPECT_EQ(FileSizeOf(File), 4);
    EXPECT_EQ(FileSizeOf(From.path()), 0);
    // The size tells a missing file, -1, from a folder, 0.
    EXPECT_EQ(FileSizeOf(From.path() + "/none"), -1);
    // A sparse file of 3 GiB is counted, not wrapped into a negative or zero size.
    const QString Large = From.path() + "/large.avi";
    // 3 << 30 is 3221225472, above the signed 32-bit maximum of 2147483647; cut to 32 bits it
    // would read as -1073741824.
    MakeSparseFile(Large, qint64(3) << 30);
    EXPECT_EQ(FileSizeOf(Large), qint64(3) << 30);
    EXPECT_LE(qAbs(FileModifiedTime(File).secsTo(QDateTime::currentDateTime())), 5);
    EXPECT_FALSE(FileModifiedTime(From.path() + "/none").isValid());
    EXPECT_FALSE(FileHasAttributes(File, faReadOnly));
    ASSERT_EQ(FileSetAttr(File, faReadOnly), 0);
    EXPECT_TRUE(FileHasAttributes(File, faReadOnly));
    // All the attributes asked for must be set: read-only alone does not satisfy read-only and
    // hidden together.
    EXPECT_FALSE(FileHasAttributes(File, faReadOnly | faHidden));
    // Asking for no attributes still gives false when the file is missing.
    EXPECT_FALSE(FileHasAttributes(From.path() + "/none", 0));
}

TEST_F(FileUtilsTest, AMoveAcrossVolumesKeepsAPrivateFilePrivate)
{
    for (const bool Move : {true, false}) {
        SCOPED_TRACE(Move ? "moved" : "copied");
        SetFileSystemFaults({false, true});
        const QString Source = From.path() + "/private.jpg";
        const QString Dest = To.path() + "/private.jpg";
        WriteBytes(Source, "x");
        ASSERT_EQ(chmod(QFile::encodeName(Source).constData(), 0600), 0);
        Move ? MoveFileOrCopy(Source, Dest) : CopyFileInChunks(Source, Dest);
        struct stat Info;
        ASSERT_EQ(stat(QFile::encodeName(Dest).constData(), &Info), 0);
        // A new file made with default permissions is commonly readable by others, so 0600 has to
        // be carried over from the source. The mask drops the file-type bits.
        EXPECT_EQ(Info.st_mode & 0777, 0600u);
        QFile::remove(Source);
        QFile::remove(Dest);
    }
}

TEST_F(FileUtilsTest, ASourceThatCannotGoTakesItsCopyBack)
{
    // A folder its user may not write, on another volume: the file there can be copied, not moved.
    const QString Source = From.path() + "/a.png";
    WriteBytes(Source, "x");
    // Removing a file needs write permission on its folder, not on the file, so 0555 lets the
    // source be read but not deleted.
    ASSERT_EQ(chmod(QFile::encodeName(From.path()).constData(), 0555), 0);
    SetFileSystemFaults({false, true});
    // Root is not bound by permission bits and could delete the source, so the move runs as a
    // plain user.
    AsPlainUser([&] { EXPECT_THROW(MoveFileOrCopy(Source, To.path() + "/a.png"), ECannotMoveFile); });
    // Restored at once, so that the temporary folder can be emptied when the fixture goes.
    chmod(QFile::encodeName(From.path()).constData(), 0755);
    EXPECT_EQ(ReadBytes(Source), "x");
    EXPECT_TRUE(Entries(To.path()).isEmpty()) << Entries(To.path()).join(",").toStdString();
}

} // namespace
