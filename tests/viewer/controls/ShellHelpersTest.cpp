/*
 * Exercises the shell helpers on a test folder tree and the folder-change watcher on temporary
 * folders. The shell tests pass a file name or an item list to a command and then read the lists
 * in which the tree records what was opened or shown, so a list must be cleared before it is
 * checked for a further step. Menus are answered by a runner that a test installs and the fixture
 * removes. The watcher tests follow a one-shot object that deletes itself, so they hold it by
 * QPointer and compare counts once it is gone.
 */
#include "common/ShellTestTree.h"
#include "tools/controls/WindowClosing.h"
#include "viewer/controls/FileChange.h"
#include "viewer/controls/ItemProp.h"
#include "viewer/controls/PidlHelp.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ShellHelpers : public ::testing::Test
{
protected:
    // The runners capture locals of a test body by reference, so none may stay installed after its
    // test.
    ~ShellHelpers() override { SetShellMenuRunner(nullptr); }

    // Runs a command by file name alone: no folder, no item list, no attributes and no parent
    // window, so the helper has to find the item from the name.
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
    // Kind 0 gives the short name and kind 2 the full path. Kind 7 is neither and must empty Name,
    // which still holds the path from the call before.
    GetItemDisplayName(Desktop.get(), List.get(), 0, Name);
    EXPECT_EQ(Name, "Pictures");
    GetItemDisplayName(Desktop.get(), List.get(), 2, Name);
    EXPECT_EQ(Name, Tree.Path("home/Pictures"));
    GetItemDisplayName(Desktop.get(), List.get(), 7, Name);
    EXPECT_EQ(Name, "");
    GetItemDisplayName(nullptr, List.get(), 0, Name);
    EXPECT_EQ(Name, "");

    // Both start at -1, so a value of 0 or more proves that the call wrote them.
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
    // Opened records URLs, while Properties records plain paths.
    EXPECT_EQ(Tree.Opened, QStringList{QUrl::fromLocalFile(Tree.Path("home/Pictures/a.jpg")).toString()});
    Tree.Opened.clear();

    EXPECT_TRUE(Command(Tree.Path("home/Pictures/*.JPG"), TShellCommandMode::NamedVerb, "open"))
        << "masks match without regard to case";
    EXPECT_EQ(Tree.Opened.size(), 1);
    Tree.Opened.clear();
    // Gives the folder an entry without a dot, which "*.*" has to match as well.
    Tree.WriteFile("home/Pictures/readme", "text");
    EXPECT_TRUE(Command(Tree.Path("home/Pictures/*.*"), TShellCommandMode::NamedVerb, "open"));
    EXPECT_EQ(Tree.Opened.size(), 5) << "every entry: names without a dot and folders too";
    EXPECT_FALSE(Command(Tree.Path("home/Pictures/*.gif"), TShellCommandMode::NamedVerb, "open"));

    EXPECT_TRUE(Command(Tree.Path("home/Pictures"), TShellCommandMode::Properties));
    EXPECT_EQ(Tree.Properties, QStringList{Tree.Path("home/Pictures")});

    // First a missing file in a folder that exists, then a folder that is missing itself.
    EXPECT_FALSE(Command(Tree.Path("home/missing.jpg"), TShellCommandMode::DefaultVerb));
    EXPECT_FALSE(Command(Tree.Path("nowhere/a.jpg"), TShellCommandMode::DefaultVerb));
    const QString Working = QDir::currentPath();
    // The bare name would be found if it were resolved against the working folder, so a failure
    // here shows that it is not. The folder is put back because it belongs to the whole process.
    QDir::setCurrent(Tree.Path("home/Pictures"));
    EXPECT_FALSE(Command("a.jpg", TShellCommandMode::DefaultVerb)) << "no working folder is assumed";
    QDir::setCurrent(Working);
    EXPECT_FALSE(Command(Tree.Path("home/Pictures/a.jpg"), TShellCommandMode::NamedVerb, "nonsense"));

    Tree.Opened.clear();
    EXPECT_TRUE(Command("/", TShellCommandMode::DefaultVerb)) << "a root is found through the volumes";
    EXPECT_EQ(Tree.Opened, QStringList{QUrl::fromLocalFile("/").toString()});
}

TEST_F(ShellHelpers, CommandsReachTheNamedItemOrFail)
{
    // "linked" leads into the other volume, so a ".." behind it is that volume, not home.
    ASSERT_TRUE(QFile::link(Tree.Path("volume/photos"), Tree.Path("home/linked")));
    // Names that hold "*" or "?" beside names such a mask would also match.
    for (const char *Name : {"home/Pictures/a*.jpg", "home/Pictures/a?.png", "home/Pictures/ab.png"})
        Tree.WriteFile(Name, "x");
    // One name as typed, relative to the tree, and the item whose properties must be shown for it.
    struct Case
    {
        const char *Named;
        const char *Reached; // nullptr: the command fails
    };
    // A path may not be tidied as text first: "home/missing/../Pictures" would then become
    // "home/Pictures" and succeed, though it leads through a folder that does not exist. A name
    // holding "*" or "?" that exists is taken literally.
    const Case Cases[] = {
        {"home/Pictures/", "home/Pictures"},
        {"home/Pictures/.", "home/Pictures"},
        {"home/Pictures//", "home/Pictures"},
        {"home/Pictures/Holiday/..", "home/Pictures"},
        {"home/Pictures/..", "home"},
        {"home/linked/..", "volume"},
        {"home/linked/../photos", "volume/photos"},
        {"home/Pictures/./a.jpg", "home/Pictures/a.jpg"},
        {"home/Pictures/a*.jpg", "home/Pictures/a*.jpg"},
        {"home/Pictures/a?.png", "home/Pictures/a?.png"},
        {"home/missing/", nullptr},
        {"home/missing/.", nullptr},
        {"home/missing/..", nullptr},
        {"home/missing/../Pictures", nullptr},
    };
    for (const Case &Row : Cases) {
        Tree.Properties.clear();
        const bool Ran = Command(Tree.Path(Row.Named), TShellCommandMode::Properties);
        EXPECT_EQ(Ran, Row.Reached != nullptr) << Row.Named;
        // Comparing the whole list also proves that just one item was reached: "a*.jpg" used as a
        // mask would add a.jpg, and "a?.png" would add ab.png.
        EXPECT_EQ(Tree.Properties, Row.Reached ? QStringList{Tree.Path(Row.Reached)} : QStringList{})
            << Row.Named;
    }
}

TEST_F(ShellHelpers, MenuAndPropertiesBoxShowTheNormalCursor)
{
    QStringList Seen;
    // overrideCursor is null when no hourglass is set, so a bare word in Seen means the normal
    // cursor was showing.
    const auto Note = [&Seen](const QString &What) {
        Seen << What + (QApplication::overrideCursor() ? " under the hourglass" : "");
    };
    // Takes the current environment and replaces one callback, so the others stay as they were.
    ShellEnvironment Environment = GetShellEnvironment();
    Environment.ShowProperties = [&](QWidget *, const QStringList &) { Note("properties"); };
    SetShellEnvironment(Environment);
    SetShellMenuRunner([&](QMenu &Menu, QPoint) -> QAction * {
        Note("menu");
        // The third entry is Properties, so the first command below notes "menu" and then
        // "properties". value(2) gives null instead of reading past the end of a shorter menu.
        return Menu.actions().value(2);
    });
    const QString Png = Tree.Path("home/Pictures/B.png");
    EXPECT_TRUE(Command(Png, TShellCommandMode::ContextMenu));
    EXPECT_TRUE(Command(Png, TShellCommandMode::Properties));
    EXPECT_TRUE(Command(Png, TShellCommandMode::NamedVerb, "properties"));
    EXPECT_EQ(Seen, (QStringList{"menu", "properties", "properties", "properties"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "restored once, not twice";
}

TEST_F(ShellHelpers, PropertiesNeedAPropertySheet)
{
    std::shared_ptr<ShellFolder> Desktop = SHGetDesktopFolder();
    ItemIDListPtr Computer(SHGetSpecialFolderLocation(nullptr, CSIDL::DRIVES));
    const ItemIDList *Lists[] = {Computer.get()};
    const std::uint32_t Attributes = Desktop->GetAttributesOf(Computer.get(), 0xFFFFFFFF);
    // The test means something only if this item really lacks a property sheet.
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
        // Picks the third of the three entries, "P&roperties", whose effect is checked through
        // Tree.Properties.
        return Menu.actions().value(2);
    });
    std::shared_ptr<ShellFolder> Desktop = SHGetDesktopFolder();
    ItemIDListPtr Pictures(Desktop->ParseDisplayName(nullptr, Tree.Path("home/Pictures"), nullptr));
    // The item list handed to the menu is relative to its folder, so "B.png" is parsed by Pictures
    // and not by the desktop.
    std::shared_ptr<ShellFolder> Folder = Desktop->BindToObject(Pictures.get());
    ItemIDListPtr Png(Folder->ParseDisplayName(nullptr, "B.png", nullptr));
    const ItemIDList *Lists[] = {Png.get()};
    EXPECT_TRUE(ShowShellContextMenu(Folder.get(), Lists, 0, nullptr, QPoint(10, 10)));
    EXPECT_EQ(Shown, (QStringList{"&Open", "&Delete", "P&roperties"}));
    EXPECT_EQ(Tree.Properties, QStringList{Tree.Path("home/Pictures/B.png")});

    // A null action stands for a menu closed without a choice.
    SetShellMenuRunner([](QMenu &, QPoint) -> QAction * { return nullptr; });
    EXPECT_TRUE(ShowShellContextMenu(Folder.get(), Lists, 0, nullptr, QPoint()))
        << "a dismissed menu was shown";
}

namespace {

// Counts a watcher's reports. Waiting with QSignalSpy::wait would time out when the report came
// before the wait started; the count is checked once the watcher is gone instead.
class ReportCounter : public QObject
{
public:
    explicit ReportCounter(TFileChangeThread *Thread)
    {
        // Passing this as the context ends the connection when the counter goes, so a late report
        // can't touch a dead Count.
        connect(Thread, &TFileChangeThread::ChangeSignalled, this, [this] { ++Count; });
    }
    int Count = 0;
};

// A watcher posts its report before it deletes itself, so once it is gone every report it made
// has been delivered. Generous, as a loaded machine may be slow to schedule the watcher.
bool WaitUntilGone(const QPointer<TFileChangeThread> &Thread)
{
    // Waiting here runs the event loop, which both the posted report and the watcher's deletion
    // need.
    return QTest::qWaitFor([&] { return Thread.isNull(); }, 10000);
}

// Nobody owns the result, since the watcher frees itself. Callers change the folder right after
// this returns, so they rely on the watch being in place by then.
TFileChangeThread *Watch(const QString &Folder)
{
    return new TFileChangeThread(Folder, false, static_cast<std::uint32_t>(TFileChangeKind::DirName));
}

} // namespace

TEST(FileChangeThread, ReportsOneChangeOnce)
{
    QTemporaryDir Temp;
    QPointer<TFileChangeThread> Thread = Watch(Temp.path());
    ReportCounter Reports(Thread);
    QDir(Temp.path()).mkdir("made");
    ASSERT_TRUE(WaitUntilGone(Thread)) << "the watcher ends after a change and frees itself";
    EXPECT_EQ(Reports.Count, 1);
    QDir(Temp.path()).mkdir("more");
    // Gives a wrong second report time to arrive before the count is read again.
    QTest::qWait(50);
    EXPECT_EQ(Reports.Count, 1) << "one-shot";
}

TEST(FileChangeThread, OwnerThatConnectsAfterTheChangeIsStillTold)
{
    QTemporaryDir Temp;
    QPointer<TFileChangeThread> Thread = Watch(Temp.path());
    QDir(Temp.path()).mkdir("made");
    // wait() blocks without running the event loop, so the report stays undelivered and the
    // watcher stays alive until WaitUntilGone.
    Thread->wait(); // the change was seen and the thread ended before anyone connected
    ReportCounter Reports(Thread);
    ASSERT_TRUE(WaitUntilGone(Thread));
    EXPECT_EQ(Reports.Count, 1);

    QPointer<TFileChangeThread> Stopped = Watch(Temp.path());
    QDir(Temp.path()).mkdir("again");
    Stopped->wait();
    ReportCounter StoppedReports(Stopped);
    // The thread has already ended here, yet stopping it must still drop the report that waits for
    // the event loop.
    Stopped->Terminate();
    ASSERT_TRUE(WaitUntilGone(Stopped));
    EXPECT_EQ(StoppedReports.Count, 0) << "asked to stop before its report was handed over";
}

TEST(FileChangeThread, StoppedOrFailedWatcherReportsNothing)
{
    QTemporaryDir Temp;
    QPointer<TFileChangeThread> Stopped = Watch(Temp.path());
    ReportCounter StoppedReports(Stopped);
    // Stopped before any change; the folder made later must find no one listening.
    Stopped->Terminate();
    ASSERT_TRUE(WaitUntilGone(Stopped));
    QDir(Temp.path()).mkdir("made");
    QTest::qWait(50);
    EXPECT_EQ(StoppedReports.Count, 0);

    QPointer<TFileChangeThread> Failed = Watch(Temp.path() + "/missing");
    ReportCounter FailedReports(Failed);
    Failed->wait();
    // These are read after the thread has ended but before the event loop runs, as the watcher is
    // deleted there and the pointer becomes null.
    EXPECT_TRUE(Failed->Stopped());
    EXPECT_NE(Failed->ExitCode(), 0);
    ASSERT_TRUE(WaitUntilGone(Failed));
    EXPECT_EQ(FailedReports.Count, 0);
}

TEST(FileChangeThread, DeletedFolderIsReported)
{
    QTemporaryDir Temp;
    // The watched folder lies inside the temporary one, so it can be removed while its parent
    // remains.
    const QString Dir = Temp.path() + "/gone";
    QDir().mkpath(Dir);
    QPointer<TFileChangeThread> Thread = Watch(Dir);
    ReportCounter Reports(Thread);
    QDir(Dir).removeRecursively();
    ASSERT_TRUE(WaitUntilGone(Thread));
    EXPECT_EQ(Reports.Count, 1) << "reported once";
}

// ChangeSignalled, reached by a real change, stopping or freeing its watcher, starting another, or
// letting the owner that listens go while a box runs.
TEST(FileChangeThread, ChangeSignalledMayStopFreeOrReplaceItsWatcher)
{
    enum class TBody { Stop, Free, Replace, OwnerGoes };
    const struct
    {
        TBody Body;
        const char *Name;
    } Bodies[] = {{TBody::Stop, "stops it"},
                  {TBody::Free, "frees it"},
                  {TBody::Replace, "watches again"},
                  {TBody::OwnerGoes, "lets its owner go"}};
    for (const auto &Body : Bodies) {
        SCOPED_TRACE(Body.Name);
        QTemporaryDir Temp;
        // Serves as the connection's context, so once it is destroyed the slot can't be called
        // again.
        auto *Owner = new QWidget;
        QPointer<TFileChangeThread> Thread = Watch(Temp.path());
        QPointer<TFileChangeThread> Next;
        int Calls = 0;
        int NextCalls = 0;
        QObject::connect(Thread, &TFileChangeThread::ChangeSignalled, Owner, [&, Owner, B = Body.Body] {
            // Only the first report runs a body; further ones would just raise Calls and fail the
            // check below.
            if (Calls++)
                return;
            TFileChangeThread *Sender = Thread;
            switch (B) {
            case TBody::Stop:
                Sender->Terminate();
                break;
            case TBody::Free:
                // Deletes the sender in the middle of its own signal, so the emitting code may not
                // touch the watcher afterwards.
                delete Sender;
                break;
            case TBody::Replace:
                Next = Watch(Temp.path());
                QObject::connect(Next, &TFileChangeThread::ChangeSignalled, [&NextCalls] { ++NextCalls; });
                break;
            case TBody::OwnerGoes:
                RunBoxWhileClosing(Owner);
                break;
            }
        });
        // Becomes null if the owner is destroyed, which tells OwnerGoes from the other bodies.
        QPointer<QObject> Listener = Owner;
        QDir(Temp.path()).mkdir("made");
        ASSERT_TRUE(WaitUntilGone(Thread));
        EXPECT_EQ(Calls, 1);
        EXPECT_EQ(Listener.isNull(), Body.Body == TBody::OwnerGoes);
        if (Body.Body == TBody::Replace) {
            // Made only now that the first watcher is gone, so this change can be seen by the new
            // one alone.
            QDir(Temp.path()).mkdir("more");
            EXPECT_TRUE(WaitUntilGone(Next));
            EXPECT_EQ(NextCalls, 1) << "the new watcher reports the next change";
        }
        // Frees the owner in the cases that kept it; after OwnerGoes the pointer is null and
        // delete does nothing.
        delete Listener.data();
    }
}
