/*
 * These tests pin the behaviour of the viewer's helpers: building file masks, listing and sorting
 * a folder, fitting pictures to a pane, choosing a wallpaper file name and storing bookmarks.
 * Tests that need files create them in a temporary directory of their own, so they share nothing
 * on disk. The folder tests run from flags to masks, from masks to entries, and from entries to
 * sorted names. Expected values are written out by hand, so a change in rounding, tie order or
 * file format shows up here.
 */
#include "viewer/FileList.h"
#include "common/QtPrinters.h"
#include "common/TestFiles.h"
#include "viewer/Bookmarks.h"
#include "viewer/PaneFit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates or truncates the file and fills it with the given number of bytes. A failed ASSERT
// leaves only this helper; the calling test is marked failed but runs on.
void Touch(const QString &Path, int Bytes = 0, const QDateTime &Modified = {})
{
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(QByteArray(Bytes, 'x'));
    // The buffered bytes must reach the file before its time is set, because a write at closing
    // would replace that time with the current one.
    File.flush();
    if (Modified.isValid())
        File.setFileTime(Modified, QFileDevice::FileModificationTime);
}

QStringList Names(const std::vector<TFileEntry> &Entries)
{
    QStringList Result;
    for (const TFileEntry &Entry : Entries)
        Result.append(Entry.Name);
    return Result;
}

TEST(FileMasks, FlagsPickTypesInTheirOrder)
{
    const struct
    {
        const char *Flags, *Masks;
    } Cases[] = {
        {"1111111111", "*.jpg;*.gif;*.bmp;*.ico;*.wmf;*.avi;*.pcx;*.png;*.tga;*.tif;"},
        {"1010000000", "*.jpg;*.bmp;"},
        {"", ""},
        {"00000001", "*.png;"},    // flags past the end are off
        {"00000000011", "*.tif;"}, // only ten flags count
        {"x1", "*.gif;"},
    };
    // Flags work by position and only "1" switches a mask on: "1010000000" picks the first and
    // third, and "x1" picks just the second.
    for (const auto &C : Cases)
        EXPECT_EQ(BuildFileMasks(C.Flags), QString(C.Masks)) << C.Flags;
    EXPECT_EQ(SplitFileMasks("*.jpg;*.gif;"), QStringList({"*.jpg", "*.gif"}));
    EXPECT_EQ(SplitFileMasks("*.jpg;*.gif"), QStringList({"*.jpg"})); // a last mask without ";" is lost
}

class FolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // Fixed times keep the order predictable. a.jpeg and c.bmp share one on purpose, to
        // exercise the tie rule.
        const QDateTime Base(QDate(2024, 5, 1), QTime(12, 0));
        Touch(Path("b.JPG"), 3000, Base.addSecs(20));
        Touch(Path("a.jpeg"), 10, Base.addSecs(10));
        Touch(Path("c.bmp"), 1024, Base.addSecs(10));
        Touch(Path("d.tiff"), 2047, Base);
        // The text file, the hidden file and the folder named like a picture are decoys that a
        // picture listing must leave out.
        Touch(Path("notes.txt"), 5, Base);
        Touch(Path(".hidden.jpg"), 5, Base);
        QDir(Dir.path()).mkdir("folder.jpg");
    }
    QString Path(const QString &Name) const { return Dir.path() + '/' + Name; }
    QTemporaryDir Dir;
};

TEST_F(FolderTest, ListsMatchesOfEachMaskWithoutRegardToCase)
{
    // Entries come grouped in mask order, here bmp, jpg, tif, and by name within a mask. The jpg
    // and tif masks also take .jpeg and .tiff.
    EXPECT_EQ(Names(ListFolderFiles(Dir.path(), "*.bmp;*.jpg;*.tif;", false)),
              QStringList({"c.bmp", "a.jpeg", "b.JPG", "d.tiff"}));
    EXPECT_EQ(Names(ListFolderFiles(Dir.path(), "", false)), QStringList());
    EXPECT_EQ(ListFolderFiles(Dir.path(), "", true).size(), 5u); // every ordinary file, pictures or not
    EXPECT_THROW(ListFolderFiles(Path("missing"), "*.jpg;", false), std::runtime_error);
}

TEST_F(FolderTest, RowTextsAndSortKeys)
{
    EXPECT_EQ(SizeKBText(0), "1");
    EXPECT_EQ(SizeKBText(1023), "1");
    // Whole kilobytes plus one: 1023 / 1024 + 1 is 1, while 1024 / 1024 + 1 is 2, so even an empty
    // file shows 1.
    EXPECT_EQ(SizeKBText(1024), "2");
    EXPECT_EQ(TypeText("x.tiff"), "TIF");
    EXPECT_EQ(TypeText("x.Jpeg"), "JPE");
    EXPECT_EQ(TypeText("noext"), "");

    std::vector<TFileEntry> Entries = ListFolderFiles(Dir.path(), "*.jpg;*.bmp;*.tif;", false);
    // Sorts the shared vector in place, so each call starts from the order the previous one left.
    auto Sorted = [&](int Column) {
        std::stable_sort(Entries.begin(), Entries.end(), [&](const TFileEntry &A, const TFileEntry &B) {
            return CompareFileEntries(A, B, Column) < 0;
        });
        return Names(Entries);
    };
    EXPECT_EQ(Sorted(scName), QStringList({"a.jpeg", "b.JPG", "c.bmp", "d.tiff"}));
    // 10 and 1024 bytes are 1 and 2 KB; 2047 is 2 KB as well, 3000 is 3 KB.
    EXPECT_EQ(Sorted(scSize).last(), "b.JPG");
    EXPECT_EQ(Sorted(scType), QStringList({"c.bmp", "a.jpeg", "b.JPG", "d.tiff"}));
    // Equal times are ordered by name.
    EXPECT_EQ(Sorted(scModified), QStringList({"d.tiff", "a.jpeg", "c.bmp", "b.JPG"}));
}

TEST(FileSort, TypesAsAWholeAndTimesToTheSecond)
{
    const QDateTime Base(QDate(2024, 5, 1), QTime(12, 0, 0, 0));
    std::vector<TFileEntry> Entries = {
        MakeFileEntry("b.png", 5000, Base.addMSecs(100)),
        MakeFileEntry("a.png", 10, Base.addMSecs(900)), // the same shown second as b.png
        MakeFileEntry("c.jpg", 2047, Base.addSecs(-1)),
        MakeFileEntry("README", 0, Base.addSecs(5)),
        MakeFileEntry("x.jp", 1024, Base.addSecs(-2)),
    };
    auto Sorted = [&](int Column) {
        std::stable_sort(Entries.begin(), Entries.end(), [&](const TFileEntry &A, const TFileEntry &B) {
            return CompareFileEntries(A, B, Column) < 0;
        });
        return Names(Entries);
    };
    // No type comes first and a shorter type before a longer one that begins like it.
    EXPECT_EQ(Sorted(scType), QStringList({"README", "x.jp", "c.jpg", "a.png", "b.png"}));
    // a.png precedes b.png although it is 800 ms later: both fall in the same second, so the name
    // decides.
    EXPECT_EQ(Sorted(scModified), QStringList({"x.jp", "c.jpg", "a.png", "b.png", "README"}));
    // Whole kilobytes as shown: 1024 and 2047 bytes are both 2 KB and keep their order.
    EXPECT_EQ(Sorted(scSize), QStringList({"a.png", "README", "x.jp", "c.jpg", "b.png"}));
    // Half a second before the epoch rounds down to -1; cutting toward zero would give 0 and merge
    // it with the following second.
    EXPECT_EQ(MakeFileEntry("old", 0, QDateTime::fromMSecsSinceEpoch(-500)).ModifiedKey, -1);
}

TEST(FileList, ModifiedShowsSecondsButNoTimeZone)
{
    const QDateTime Modified(QDate(2024, 3, 5), QTime(13, 4, 5));
    const QString Text = ModifiedText(Modified);
    EXPECT_TRUE(Text.contains(QStringLiteral("05"))) << Text.toStdString();
    EXPECT_FALSE(Text.contains(Modified.timeZoneAbbreviation())) << Text.toStdString();
}

TEST(PaneFit, FitsKeepingTheShape)
{
    const struct
    {
        int W, H, PW, PH, EW, EH;
    } Cases[] = {
        {1000, 500, 400, 400, 392, 196},
        {500, 1000, 400, 400, 196, 392},
        {10, 10, 400, 300, 292, 292}, // small pictures are enlarged
        {400, 300, 808, 608, 800, 600},
        {3, 1, 109, 200, 101, 34}, // 33.666 rounds up
        {2, 1, 9, 100, 1, 0},      // 0.5 rounds to even
    };
    // The pane loses 8 pixels each way and the tighter side sets the scale: 1000 x 500 in 400 x
    // 400 gives 392 / 1000, hence 392 x 196.
    for (const auto &C : Cases)
        EXPECT_EQ(FitToPaneSize(C.W, C.H, C.PW, C.PH), QSize(C.EW, C.EH)) << C.W << "x" << C.H;
    EXPECT_TRUE(FitToPaneSize(0, 10, 100, 100).isEmpty());
    EXPECT_FALSE(ContentExceedsPane(92, 92, 100, 100)); // exactly 8 narrower: natural size
    // One side too large is enough: 93 + 8 exceeds 100 although the height fits.
    EXPECT_TRUE(ContentExceedsPane(93, 10, 100, 100));
    // The longer side becomes 145 and the other follows: 145 * 240 / 320 is 108.75, rounded to
    // 109.
    EXPECT_EQ(FitAviSize(320, 240), QSize(145, 109));
    EXPECT_EQ(FitAviSize(240, 320), QSize(109, 145));
    EXPECT_EQ(FileSizePanelText(0), "1K");
    EXPECT_EQ(PicturePanelText("a.png", 40, 30), " a.png  (40 x 30)");
    // Percent signs in a file name must survive as text and not be taken for QString::arg
    // placeholders.
    EXPECT_EQ(PicturePanelText("50%2 off %1.png", 40, 30), " 50%2 off %1.png  (40 x 30)");
}

TEST(Wallpaper, BitmapNameNeverOverwritesAFile)
{
    QTemporaryDir Dir;
    // The name is cut at its first dot, so "my.photo.jpg" gives "my.bmp". Once that is taken,
    // numbering starts at -2 and goes on to the first free name.
    EXPECT_EQ(WallpaperBitmapName(Dir.path() + "/my.photo.jpg"), Dir.path() + "/my.bmp");
    Touch(Dir.path() + "/my.bmp");
    Touch(Dir.path() + "/my-2.bmp");
    EXPECT_EQ(WallpaperBitmapName(Dir.path() + "/my.photo.jpg"), Dir.path() + "/my-3.bmp");
}

TEST(Bookmarks, FileRoundTripsWithCrLfLines)
{
    QTemporaryDir Dir;
    const QString File = Dir.path() + "/sub/bookmrks.dat";
    // A missing file loads as an empty list, and the save below has to create the "sub" folder
    // itself.
    EXPECT_TRUE(LoadBookmarkFile(File).isEmpty());
    const QStringList Lines{"/home/u/Pictures", "/media/Ü ber", "/srv/a&b"};
    SaveBookmarkFile(File, Lines);
    EXPECT_EQ(ReadBytes(File), QString("/home/u/Pictures\r\n/media/Ü ber\r\n/srv/a&b\r\n").toUtf8());
    EXPECT_EQ(LoadBookmarkFile(File), Lines);
    EXPECT_TRUE(IsBookmarked(Lines, "/home/u/Pictures"));
    // Matching is exact: letter case counts, and a parent folder of a bookmark is not itself
    // bookmarked.
    EXPECT_FALSE(IsBookmarked(Lines, "/home/u/pictures"));
    EXPECT_FALSE(IsBookmarked(Lines, "/home/u"));
    EXPECT_THROW(SaveBookmarkFile("/proc/no/such/bookmrks.dat", Lines), std::exception);
}

// A folder's name may hold a line break; its bookmark stays one bookmark of that folder, not two
// of others.
TEST(Bookmarks, NamesWithLineBreaksStayOneBookmark)
{
    QTemporaryDir Dir;
    const QString File = Dir.path() + "/bookmrks.dat";
    // The trailing "\r" and the embedded "\r\n" are the hard cases, since they could blend with
    // the CR LF that ends each stored line.
    const QStringList Lines{"/srv/two\nlines", "/srv/ends in\r", "/srv/\r\n", "/srv/tab\there"};
    SaveBookmarkFile(File, Lines);
    EXPECT_EQ(LoadBookmarkFile(File), Lines);
}

} // namespace
