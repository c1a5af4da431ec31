// The file search on real temporary trees installed as the shell's volumes: what it finds, what it
// leaves alone (links to folders, loops, pseudo file systems, other files than ordinary ones), and
// the window driven as a user would, stopped part-way by its button and by Escape.
#include "viewer/Search.h"
#include "common/ByteNamesTempDir.h"
#include "common/TestFiles.h"
#include "platform/files/FileNames.h"
#include "platform/shell/ShellFolder.h"
#include "viewer/FileSearch.h"
#include "viewer/controls/StatusBar.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <climits>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class SearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Temp.isValid());
        Root = QDir(Temp.path()).canonicalPath();
        Saved = GetShellEnvironment();
        ShellEnvironment Environment = Saved;
        const QString First = Path("one"), Second = Path("two");
        Environment.Volumes = [First, Second] {
            return std::vector<ShellVolume>{{First, "One", false}, {Second, "Two", true}};
        };
        SetShellEnvironment(Environment);
        // one/: matches in both cases, a loop back to the volume's root, a link to a folder whose
        // name matches, a link to a file, a pipe with a matching name, and a folder in a folder.
        for (const char *Name : {"one/A.JPG", "one/b.jpg", "one/c.png", "one/sub/d.Jpg",
                                 "one/sub/deeper/e.jpg", "one/elsewhere/f.jpg", "two/g.jpg", "two/h.gif"})
            Write(Name);
        ASSERT_EQ(symlink("..", Bytes("one/sub/loop")), 0);
        ASSERT_EQ(symlink("../elsewhere", Bytes("one/sub/folder.jpg")), 0);
        ASSERT_EQ(symlink("../b.jpg", Bytes("one/sub/link.jpg")), 0);
        ASSERT_EQ(mkfifo(Bytes("one/pipe.jpg"), 0600), 0);
    }
    void TearDown() override { SetShellEnvironment(Saved); }

    QString Path(const QString &Relative) const { return Root + '/' + Relative; }
    const char *Bytes(const QString &Relative)
    {
        Kept = QFile::encodeName(Path(Relative));
        return Kept.constData();
    }
    void Write(const QString &Relative)
    {
        const QString Full = Path(Relative);
        QDir().mkpath(Full.left(Full.lastIndexOf('/')));
        WriteBytes(Full, "x");
    }
    static QStringList Results(const TfSearch &Window)
    {
        QStringList Paths;
        for (int Row = 0; Row < Window.ListBox1()->count(); ++Row)
            Paths << TfSearch::ResultPath(Row, Window.ListBox1());
        return Paths;
    }
    QStringList Under(const QStringList &Relative) const
    {
        QStringList Paths;
        for (const QString &Name : Relative)
            Paths << Path(Name);
        return Paths;
    }
    static QString Status(const TfSearch &Window) { return Window.SB1()->Panels()[0]->Text(); }

    TByteNamesTempDir Temp;
    QString Root;
    QByteArray Kept;
    ShellEnvironment Saved;
};

TEST_F(SearchTest, FindsOrdinaryFilesOfTheVolumeSortedWithoutRegardToCase)
{
    TfSearch Window;
    Window.show();
    EXPECT_EQ(Window.windowTitle(), "File Search");
    EXPECT_TRUE(Window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(Window.SearchFor()->text(), "*.jpg");
    EXPECT_TRUE(Window.SelectedDrive()->isChecked());
    EXPECT_EQ(Window.DriveRoots(), Under({"one", "two"}));
    EXPECT_EQ(Status(Window), "Double click filename after a search to view the file");
    EXPECT_TRUE(Window.btnStop()->isHidden());
    const QString WorkingFolder = QDir::currentPath();

    QTest::mouseClick(Window.btnFind(), Qt::LeftButton);
    // The loop and the link to a folder are not entered, the pipe is no ordinary file, the link to
    // a file is found as itself; the other volume is not searched.
    EXPECT_EQ(Results(Window), Under({"one/A.JPG", "one/b.jpg", "one/elsewhere/f.jpg", "one/sub/d.Jpg",
                                      "one/sub/deeper/e.jpg", "one/sub/link.jpg"}));
    EXPECT_EQ(Status(Window), "6 files found - Double click filename to view.");
    EXPECT_FALSE(Window.Searching());
    EXPECT_FALSE(Window.btnFind()->isHidden());
    EXPECT_TRUE(Window.btnStop()->isHidden());
    EXPECT_EQ(QDir::currentPath(), WorkingFolder);

    // Enter in the pattern searches too; "*.*" takes every ordinary file.
    Window.SearchFor()->setText("*.*");
    QTest::keyClick(Window.SearchFor(), Qt::Key_Return);
    EXPECT_EQ(Results(Window).size(), 7);
}

TEST_F(SearchTest, AllDrivesSearchesEachVolumeInTurn)
{
    TfSearch Window;
    Window.show();
    Window.DriveComboBox1()->setCurrentIndex(1);
    QTest::mouseClick(Window.btnFind(), Qt::LeftButton);
    EXPECT_EQ(Results(Window), Under({"two/g.jpg"}));

    Window.AllDrives()->click();
    EXPECT_FALSE(Window.DriveComboBox1()->isEnabled());
    QTest::mouseClick(Window.btnFind(), Qt::LeftButton);
    EXPECT_EQ(Results(Window).size(), 7);
    EXPECT_EQ(Results(Window).last(), Path("two/g.jpg"));
    Window.SelectedDrive()->click();
    EXPECT_TRUE(Window.DriveComboBox1()->isEnabled());
}

TEST_F(SearchTest, StopEscapeAndClosingEndTheSearchEarly)
{
    for (int Folder = 0; Folder < 60; ++Folder)
        Write(QString("one/many/%1/x.jpg").arg(Folder, 2, 10, QChar('0')));
    const struct
    {
        const char *Name;
        std::function<void(TfSearch &)> Stop;
        bool StaysOpen;
    } Stoppers[] = {
        {"Stop", [](TfSearch &Window) { QTest::mouseClick(Window.btnStop(), Qt::LeftButton); }, true},
        {"Escape", [](TfSearch &Window) { QTest::keyClick(Window.ListBox1(), Qt::Key_Escape); }, true},
        {"closing the window", [](TfSearch &Window) { Window.close(); }, false},
    };
    for (const auto &[Name, Stop, StaysOpen] : Stoppers) {
        TfSearch Window;
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
        bool StopShown = false;
        // Stops once a few files are listed, from inside the search's own turns of the message loop.
        QTimer Watch;
        QObject::connect(&Watch, &QTimer::timeout, [&] {
            if (Window.Searching() && Window.ListBox1()->count() >= 3) {
                StopShown = !Window.btnStop()->isHidden() && Window.btnFind()->isHidden();
                Stop(Window);
                Watch.stop();
            }
        });
        Watch.start(0);
        QTest::mouseClick(Window.btnFind(), Qt::LeftButton);
        const int Found = Window.ListBox1()->count();
        EXPECT_TRUE(StopShown) << Name;
        EXPECT_GE(Found, 3) << Name;
        EXPECT_LT(Found, 66) << Name;
        EXPECT_EQ(Status(Window), QString::number(Found) + " files found - Double click filename to view.")
            << Name;
        EXPECT_FALSE(Window.btnFind()->isHidden()) << Name;
        EXPECT_EQ(Window.isVisible(), StaysOpen) << Name;
    }
}

// Stop takes Find's place while a search runs, so nothing else in the window moves when one starts.
TEST_F(SearchTest, StopStandsWhereFindStoodAndTheWindowKeepsItsLayout)
{
    for (int Folder = 0; Folder < 60; ++Folder)
        Write(QString("one/many/%1/x.jpg").arg(Folder, 2, 10, QChar('0')));
    TfSearch Window;
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    const QRect Find = Window.btnFind()->geometry();
    const QRect Pattern = Window.SearchFor()->geometry();
    const QRect List = Window.ListBox1()->geometry();
    QRect Stop, PatternThen, ListThen;
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, [&] {
        if (Window.Searching() && Window.ListBox1()->count() >= 3) {
            Stop = Window.btnStop()->geometry();
            PatternThen = Window.SearchFor()->geometry();
            ListThen = Window.ListBox1()->geometry();
            QTest::mouseClick(Window.btnStop(), Qt::LeftButton);
            Watch.stop();
        }
    });
    Watch.start(0);
    QTest::mouseClick(Window.btnFind(), Qt::LeftButton);
    EXPECT_EQ(Stop, Find);
    EXPECT_EQ(PatternThen, Pattern);
    EXPECT_EQ(ListThen, List);
    EXPECT_EQ(Window.btnFind()->geometry(), Find);
}

// Stop lets the walk unwind through the turns of the message loop it is in; a search asked for
// meanwhile (Enter in the pattern) must not start inside it and search everything again.
TEST_F(SearchTest, NoSecondSearchStartsWhileAStoppedOneUnwinds)
{
    for (int Folder = 0; Folder < 60; ++Folder)
        Write(QString("one/many/%1/x.jpg").arg(Folder, 2, 10, QChar('0')));
    TfSearch Window;
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    int Starts = 0;
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, [&] {
        if (Window.ListBox1()->count() >= 3 && Starts++ == 0) {
            QTest::mouseClick(Window.btnStop(), Qt::LeftButton);
            QTest::keyClick(Window.SearchFor(), Qt::Key_Return);
            QTest::mouseClick(Window.btnFind(), Qt::LeftButton);
            Watch.stop();
        }
    });
    Watch.start(0);
    QTest::mouseClick(Window.btnFind(), Qt::LeftButton);
    const int Found = Window.ListBox1()->count();
    EXPECT_GE(Found, 3);
    EXPECT_LT(Found, 66);
    EXPECT_EQ(Status(Window), QString::number(Found) + " files found - Double click filename to view.");
    // Once unwound, the next search runs whole.
    QTest::keyClick(Window.SearchFor(), Qt::Key_Return);
    EXPECT_EQ(Window.ListBox1()->count(), 66);
}

// "All Drives" also covers the file system of the user's home when no listed volume is on it.
TEST_F(SearchTest, AllDrivesCoversTheHomesFileSystem)
{
    const QStringList Volumes = Under({"one", "two"});
    EXPECT_EQ(AllDriveRoots(Volumes, Path("one/sub")), Volumes);
    EXPECT_EQ(AllDriveRoots(Volumes, "/proc/self"), Volumes);
    EXPECT_EQ(AllDriveRoots(Volumes, Path("missing")), Volumes);
    struct stat Shm, Temp;
    if (stat("/dev/shm", &Shm) != 0 || stat(Bytes("one"), &Temp) != 0 || Shm.st_dev == Temp.st_dev)
        GTEST_SKIP() << "no file system of its own at /dev/shm";
    QTemporaryDir Home("/dev/shm/home-XXXXXX");
    ASSERT_TRUE(Home.isValid());
    EXPECT_EQ(AllDriveRoots(Volumes, Home.path()), Volumes + QStringList{"/dev/shm"});
    EXPECT_EQ(AllDriveRoots(Volumes + QStringList{"/dev/shm"}, Home.path()), Volumes + QStringList{"/dev/shm"});
}

TEST_F(SearchTest, AFullListEndsTheSearchWithItsMessage)
{
    TfSearch Window;
    QStringList Shown;
    Window.MessageBox = [&](const QString &Text) { Shown << Text; };
    Window.ListCapacity = 2;
    Window.show();
    Window.AllDrives()->click();
    QTest::mouseClick(Window.btnFind(), Qt::LeftButton);
    EXPECT_EQ(Shown, QStringList{"Number of files exceeds list box capacity."});
    EXPECT_EQ(Window.ListBox1()->count(), 2);
    EXPECT_EQ(Status(Window), "2 files found - Double click filename to view.");
}

// A chain of folders whose path is longer than the system takes in one call, made and removed
// relative to each folder's descriptor, as nothing else can reach its bottom.
class TDeepFolders
{
public:
    TDeepFolders(const QString &Root, int Levels, const QByteArray &File) : FFile(File)
    {
        FFolders.push_back(open(QFile::encodeName(Root).constData(), O_RDONLY | O_DIRECTORY));
        for (int I = 0; I < Levels && FFolders.back() >= 0; ++I) {
            if (mkdirat(FFolders.back(), Name(), 0700) != 0)
                break;
            FFolders.push_back(openat(FFolders.back(), Name(), O_RDONLY | O_DIRECTORY));
            FPath += '/' + Name();
        }
        if (FFolders.back() >= 0)
            close(openat(FFolders.back(), File.constData(), O_WRONLY | O_CREAT, 0600));
    }
    ~TDeepFolders()
    {
        if (FFolders.back() >= 0)
            unlinkat(FFolders.back(), FFile.constData(), 0);
        for (std::size_t I = FFolders.size() - 1; I > 0; --I) {
            close(FFolders[I]);
            unlinkat(FFolders[I - 1], Name(), AT_REMOVEDIR);
        }
        close(FFolders.front());
    }
    // The path of the deepest folder below the root.
    QByteArray Path() const { return FPath; }

private:
    static QByteArray Name() { return QByteArray(200, 'd'); }
    QByteArray FFile;
    QByteArray FPath;
    std::vector<int> FFolders;
};

TEST(FileSearch, FindsFilesBelowAPathLongerThanTheSystemsLimit)
{
    QTemporaryDir Temp;
    ASSERT_TRUE(Temp.isValid());
    const QString Root = QDir(Temp.path()).canonicalPath();
    WriteBytes(Root + "/top.jpg", "x");
    const TDeepFolders Deep(Root, 25, "deep.jpg");
    ASSERT_GT(Deep.Path().size(), PATH_MAX);
    QStringList Found;
    TFileSearchCallbacks Callbacks;
    Callbacks.Continue = [] { return true; };
    Callbacks.Entering = [](const QString &) {};
    Callbacks.Found = [&](const QString &Path) { return Found.append(Path), true; };
    EXPECT_TRUE(SearchVolume(Root, "*.jpg", Callbacks));
    EXPECT_EQ(Found, (QStringList{Root + "/top.jpg",
                                  FileNameFromBytes(QFile::encodeName(Root) + Deep.Path() + "/deep.jpg")}));
}

TEST(FileSearch, NeverReadsAPseudoFileSystem)
{
    ASSERT_TRUE(IsPseudoFileSystem("/proc"));
    EXPECT_FALSE(IsPseudoFileSystem(QDir::tempPath()));
    int Found = 0;
    TFileSearchCallbacks Callbacks;
    Callbacks.Continue = [] { return true; };
    Callbacks.Entering = [](const QString &) {};
    Callbacks.Found = [&](const QString &) { return ++Found, true; };
    EXPECT_TRUE(SearchVolume("/proc", "*", Callbacks));
    EXPECT_EQ(Found, 0);
}

} // namespace
