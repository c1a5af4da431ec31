#include "common/ShellTestTree.h"
#include "viewer/controls/FileChange.h"
#include "viewer/controls/ItemProp.h"
#include "viewer/controls/PidlHelp.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ShellHelpers : public ::testing::Test
{
protected:
    ~ShellHelpers() override { SetShellMenuRunner(nullptr); }

    bool Command(const QString &FileName, TShellCommandMode Mode, const QString &Verb = {})
    {
        return ShellItemCommand(FileName, nullptr, {}, 0, Mode, Verb, nullptr, QPoint());
    }

    ShellTestTree Tree;
};

} // namespace

TEST_F(ShellHelpers, DisplayNamesByKind)
{
    std::shared_ptr<ShellFolder> Desktop = SHGetDesktopFolder();
    ItemIDListPtr List(Desktop->ParseDisplayName(nullptr, Tree.Path("home/Pictures"), nullptr));
    QString Name;
    GetItemDisplayName(Desktop.get(), List.get(), 0, Name);
    EXPECT_EQ(Name, "Pictures");
    GetItemDisplayName(Desktop.get(), List.get(), 2, Name);
    EXPECT_EQ(Name, Tree.Path("home/Pictures"));
    GetItemDisplayName(Desktop.get(), List.get(), 7, Name);
    EXPECT_EQ(Name, "");
    GetItemDisplayName(nullptr, List.get(), 0, Name);
    EXPECT_EQ(Name, "");

    int Normal = -1;
    int Open = -1;
    GetItemIconIndexes(List.get(), Normal, Open);
    EXPECT_GE(Normal, 0);
    EXPECT_GE(Open, 0);
    EXPECT_EQ(GetSysIconIndex(nullptr, SHGFI::SYSICONINDEX | SHGFI::PIDL), -1);
}

TEST_F(ShellHelpers, CommandsByFileName)
{
    EXPECT_TRUE(Command(Tree.Path("home/Pictures/a.jpg"), TShellCommandMode::DefaultVerb));
    EXPECT_EQ(Tree.Opened, QStringList{QUrl::fromLocalFile(Tree.Path("home/Pictures/a.jpg")).toString()});
    Tree.Opened.clear();

    EXPECT_TRUE(Command(Tree.Path("home/Pictures/*.JPG"), TShellCommandMode::NamedVerb, "open"))
        << "masks match without regard to case";
    EXPECT_EQ(Tree.Opened.size(), 1);
    Tree.Opened.clear();
    EXPECT_TRUE(Command(Tree.Path("home/Pictures/*.*"), TShellCommandMode::NamedVerb, "open"));
    EXPECT_EQ(Tree.Opened.size(), 2);
    EXPECT_FALSE(Command(Tree.Path("home/Pictures/*.gif"), TShellCommandMode::NamedVerb, "open"));

    EXPECT_TRUE(Command(Tree.Path("home/Pictures"), TShellCommandMode::Properties));
    EXPECT_EQ(Tree.Properties, QStringList{Tree.Path("home/Pictures")});

    EXPECT_FALSE(Command(Tree.Path("home/missing.jpg"), TShellCommandMode::DefaultVerb));
    EXPECT_FALSE(Command(Tree.Path("nowhere/a.jpg"), TShellCommandMode::DefaultVerb));
    EXPECT_FALSE(Command(Tree.Path("home/Pictures/a.jpg"), TShellCommandMode::NamedVerb, "nonsense"));

    Tree.Opened.clear();
    EXPECT_TRUE(Command("/", TShellCommandMode::DefaultVerb)) << "a root is found through the volumes";
    EXPECT_EQ(Tree.Opened, QStringList{QUrl::fromLocalFile("/").toString()});
}

TEST_F(ShellHelpers, PropertiesNeedAPropertySheet)
{
    std::shared_ptr<ShellFolder> Desktop = SHGetDesktopFolder();
    ItemIDListPtr Computer(SHGetSpecialFolderLocation(nullptr, CSIDL::DRIVES));
    const ItemIDList *Lists[] = {Computer.get()};
    const std::uint32_t Attributes = Desktop->GetAttributesOf(Computer.get(), 0xFFFFFFFF);
    ASSERT_FALSE(Attributes & SFGAO::HASPROPSHEET);
    EXPECT_FALSE(ShellItemCommand({}, Desktop.get(), Lists, Attributes, TShellCommandMode::Properties, {},
                                  nullptr, QPoint()));
    EXPECT_TRUE(Tree.Properties.isEmpty());
}

TEST_F(ShellHelpers, ContextMenuRunsTheChosenCommand)
{
    QStringList Shown;
    SetShellMenuRunner([&](QMenu &Menu, QPoint) -> QAction * {
        for (QAction *Action : Menu.actions())
            Shown << Action->text();
        return Menu.actions().value(2);
    });
    std::shared_ptr<ShellFolder> Desktop = SHGetDesktopFolder();
    ItemIDListPtr Pictures(Desktop->ParseDisplayName(nullptr, Tree.Path("home/Pictures"), nullptr));
    std::shared_ptr<ShellFolder> Folder = Desktop->BindToObject(Pictures.get());
    ItemIDListPtr Png(Folder->ParseDisplayName(nullptr, "B.png", nullptr));
    const ItemIDList *Lists[] = {Png.get()};
    EXPECT_TRUE(ShowShellContextMenu(Folder.get(), Lists, 0, nullptr, QPoint(10, 10)));
    EXPECT_EQ(Shown, (QStringList{"&Open", "&Delete", "P&roperties"}));
    EXPECT_EQ(Tree.Properties, QStringList{Tree.Path("home/Pictures/B.png")});

    SetShellMenuRunner([](QMenu &, QPoint) -> QAction * { return nullptr; });
    EXPECT_TRUE(ShowShellContextMenu(Folder.get(), Lists, 0, nullptr, QPoint()))
        << "a dismissed menu was shown";
}

TEST(FileChangeThread, ReportsOneChangeOnce)
{
    QTemporaryDir Temp;
    QPointer<TFileChangeThread> Thread =
        new TFileChangeThread(Temp.path(), false, static_cast<std::uint32_t>(TFileChangeKind::DirName));
    QSignalSpy Spy(Thread.data(), &TFileChangeThread::ChangeSignalled);
    QDir(Temp.path()).mkdir("made");
    EXPECT_TRUE(Spy.wait(2000));
    QTest::qWait(50);
    EXPECT_EQ(Spy.count(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Thread.isNull(); }, 2000)) << "the watcher frees itself";
}

TEST(FileChangeThread, StoppedOrFailedWatcherReportsNothing)
{
    QTemporaryDir Temp;
    QPointer<TFileChangeThread> Stopped =
        new TFileChangeThread(Temp.path(), false, static_cast<std::uint32_t>(TFileChangeKind::DirName));
    QSignalSpy StoppedSpy(Stopped.data(), &TFileChangeThread::ChangeSignalled);
    Stopped->Terminate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Stopped.isNull(); }, 2000));
    QDir(Temp.path()).mkdir("made");
    QTest::qWait(50);
    EXPECT_EQ(StoppedSpy.count(), 0);

    QPointer<TFileChangeThread> Failed = new TFileChangeThread(
        Temp.path() + "/missing", false, static_cast<std::uint32_t>(TFileChangeKind::DirName));
    QSignalSpy FailedSpy(Failed.data(), &TFileChangeThread::ChangeSignalled);
    Failed->wait();
    EXPECT_TRUE(Failed->Stopped());
    EXPECT_NE(Failed->ExitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Failed.isNull(); }, 2000));
    EXPECT_EQ(FailedSpy.count(), 0);
}

TEST(FileChangeThread, DeletedFolderIsReported)
{
    QTemporaryDir Temp;
    const QString Dir = Temp.path() + "/gone";
    QDir().mkpath(Dir);
    QPointer<TFileChangeThread> Thread =
        new TFileChangeThread(Dir, false, static_cast<std::uint32_t>(TFileChangeKind::DirName));
    QSignalSpy Spy(Thread.data(), &TFileChangeThread::ChangeSignalled);
    QDir(Dir).removeRecursively();
    EXPECT_TRUE(Spy.wait(2000));
    EXPECT_EQ(Spy.count(), 1);
}
