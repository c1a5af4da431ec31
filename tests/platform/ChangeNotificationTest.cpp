/*
 * Checks folder watching against real temporary folders. A watch is made with a filter and a
 * subtree flag, the folder is changed, and Wait must then tell of the change or run into its
 * timeout. The watch has to exist before the change, and no folder or watch is shared between
 * tests. A table pairs filters with changes; the other tests cover a file still being written,
 * deeper folders and a folder that does not exist.
 */
#include "platform/watch/ChangeNotification.h"
#include "common/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using TWait = TChangeNotification::TWaitResult;
using namespace FILE_NOTIFY_CHANGE;

} // namespace

TEST(ChangeNotification, SeesTheKindsAskedFor)
{
    struct Case
    {
        const char *What;
        std::uint32_t Filter;
        std::function<void(const QString &)> Change;
        bool Signalled;
    };
    const Case Cases[] = {
        {"a new file, names watched", FILE_NAME, [](const QString &D) { WriteBytes(D + "/new.txt", "x"); },
         true},
        {"a new file, only folder names watched", DIR_NAME,
         [](const QString &D) { WriteBytes(D + "/new.txt", "x"); }, false},
        {"a new folder, folder names watched", DIR_NAME, [](const QString &D) { QDir(D).mkdir("sub"); },
         true},
        {"a write to an existing file", LAST_WRITE,
         [](const QString &D) { WriteBytes(D + "/old.txt", "more", QIODevice::Append); }, true},
        {"a write, only names watched", FILE_NAME | DIR_NAME,
         [](const QString &D) { WriteBytes(D + "/old.txt", "more", QIODevice::Append); }, false},
        {"a size: a file written and closed", SIZE, [](const QString &D) { WriteBytes(D + "/new.txt", "x"); },
         true},
        {"a size: a file moved in whole", SIZE,
         [](const QString &D) { QFile::rename(D + "/../outside.txt", D + "/in.txt"); }, true},
        {"a size: a folder made is no file", SIZE, [](const QString &D) { QDir(D).mkdir("sub"); }, false},
        {"the folder itself removed", DIR_NAME, [](const QString &D) { QDir(D).removeRecursively(); }, true},
    };
    for (const Case &Row : Cases) {
        // A fresh folder for each row, since one change removes the folder and others leave new
        // files in it.
        QTemporaryDir Temp;
        const QString Dir = Temp.path() + "/watched";
        QDir().mkpath(Dir);
        WriteBytes(Dir + "/old.txt", "old");
        // Lies beside the watched folder, so that the rename brings in a finished file with no
        // write inside the folder.
        WriteBytes(Temp.path() + "/outside.txt", "outside");
        TChangeNotification Watch(Dir, false, Row.Filter);
        ASSERT_TRUE(Watch.IsValid()) << Row.What;
        // The files written before the watch was made must not count as changes.
        EXPECT_EQ(Watch.Wait(0), TWait::Timeout) << Row.What;
        Row.Change(Dir);
        EXPECT_EQ(Watch.Wait(200), Row.Signalled ? TWait::Signalled : TWait::Timeout) << Row.What;
    }
}

TEST(ChangeNotification, SizeIsToldWhenTheWriterClosesNotAtEveryWrite)
{
    QTemporaryDir Temp;
    TChangeNotification Watch(Temp.path(), false, SIZE);
    QFile File(Temp.path() + "/growing.bin");
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(QByteArray(4096, 'a'));
    // Without the flush the bytes could still sit in QFile's buffer, and the timeout below would
    // prove nothing.
    File.flush();
    EXPECT_EQ(Watch.Wait(100), TWait::Timeout) << "told while the file is still being written";
    File.write(QByteArray(4096, 'b'));
    File.close();
    EXPECT_EQ(Watch.Wait(200), TWait::Signalled);
}

TEST(ChangeNotification, SubtreeWatchSeesDeeperFolders)
{
    QTemporaryDir Temp;
    QDir().mkpath(Temp.path() + "/a/b");
    // Two watches on one folder differ only in the subtree flag, so a single file two levels down
    // tells them apart.
    TChangeNotification Flat(Temp.path(), false, FILE_NAME);
    TChangeNotification Deep(Temp.path(), true, FILE_NAME);
    WriteBytes(Temp.path() + "/a/b/file", "x");
    EXPECT_EQ(Flat.Wait(100), TWait::Timeout);
    EXPECT_EQ(Deep.Wait(100), TWait::Signalled);
}

TEST(ChangeNotification, MissingFolderCannotBeWatched)
{
    TChangeNotification Watch("/nonexistent/folder/for/sure", false, FILE_NAME);
    EXPECT_FALSE(Watch.IsValid());
    EXPECT_NE(Watch.Error(), 0);
    EXPECT_EQ(Watch.Wait(0), TWait::Failed);
}
