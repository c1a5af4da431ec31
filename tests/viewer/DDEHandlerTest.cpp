// The command server of the program: splitting execute strings, the main window's handler, the
// queue that waits for it, and the hand-off from a second start of the real program over a real
// local socket, also after a copy was killed and left its socket behind.
#include "viewer/DDEHandler.h"
#include "common/DdeClientThread.h"
#include "common/TestFiles.h"
#include "imagelib/formats/StandardFormats.h"
#include "platform/settings/Settings.h"
#include "viewer/Form1.h"
#include "viewer/NView.h"
#include "viewer/Program.h"
#include "viewer/Search.h"
#include "viewer/controls/SystemTreeView.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

TEST(SplitMacroLineTest, QueuesEachBracketedCommand)
{
    const struct
    {
        const char *Line;
        QStringList Queued;
    } Cases[] = {
        {R"([Open("/p/a.jpg")])", {R"([Open("/p/a.jpg")])"}},
        {R"([Open("/p/a.jpg")][Open("/p/b.jpg")])", {R"([Open("/p/a.jpg")])", R"([Open("/p/b.jpg")])"}},
        // Each command before a "][" is trimmed, the last is left as it came.
        {" [A] [B][C] ", {"[A] [B]", "[C] "}},
        {" [A][B][C] ", {"[A]", "[B]", "[C] "}},
        {"", {""}},
        {"no brackets", {"no brackets"}},
    };
    for (const auto &Case : Cases) {
        QStringList Queue{"earlier"};
        SplitMacroLine(Case.Line, Queue);
        EXPECT_EQ(Queue, QStringList{"earlier"} + Case.Queued) << Case.Line;
    }
}

TEST(LastOpenCommandPathTest, NamesTheLastOpenedFile)
{
    const struct
    {
        const char *Name;
        QStringList Msg;
        QString Path; // null: nothing is shown
    } Cases[] = {
        {"two Opens", {R"([Open("/p/a.jpg")])", R"([Open("/p/b.jpg")])"}, "/p/b.jpg"},
        {"Open after another command", {"[Print()]", R"([Open("/p/a.jpg")])", "[Close()]"}, "/p/a.jpg"},
        {"another command", {R"([Print("/p/a.jpg")])"}, QString()},
        {"empty message", {}, QString()},
        {"a line without quotes", {"[Open(/p/a.jpg)]"}, "[Open(/p/a.jpg)]"},
        {"no closing quote", {R"([Open("/p/a.jpg)])"}, "/p/a.jpg)]"},
        {"lower case is another command", {R"([open("/p/a.jpg")])"}, QString()},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(LastOpenCommandPath(Case.Msg), Case.Path) << Case.Name;
}

TEST(DDEHandlerTest, CommandsWaitForTheHandler)
{
    TDDEHandler Handler;
    DDEHandler = &Handler;
    EXPECT_EQ(Handler.GetTopic(), "Macros");
    Handler.ExecuteMacro(nullptr, {R"([Open("/p/a.jpg")][Open("/p/b.jpg")])", "[Other]"});
    EXPECT_EQ(Handler.Commands.size(), 3);
    QList<QStringList> Calls;
    SetCommandHandler([&](QObject *Sender, const QStringList &Msg) {
        EXPECT_EQ(Sender, &Handler);
        Calls.append(Msg);
    });
    ASSERT_EQ(Calls.size(), 1);
    EXPECT_EQ(Calls[0], QStringList({R"([Open("/p/a.jpg")])", R"([Open("/p/b.jpg")])", "[Other]"}));
    EXPECT_TRUE(Handler.Commands.isEmpty());
    // Once registered, each request goes straight through; an empty one calls nothing.
    Handler.ExecuteMacro(nullptr, {});
    EXPECT_EQ(Calls.size(), 1);
    Handler.ExecuteMacro(nullptr, {"[X]"});
    EXPECT_EQ(Calls.size(), 2);
    DDEHandler = nullptr;
}

class CommandServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStandardFileFormats();
        ASSERT_TRUE(Dir.isValid() && UserDir.isValid());
        SetUserFolders(UserDir.path() + "/config", UserDir.path() + "/data");
        OldRuntime = qgetenv("XDG_RUNTIME_DIR");
        Runtime = UserDir.path() + "/runtime";
        ASSERT_TRUE(QDir().mkpath(Runtime));
        QFile::setPermissions(Runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Runtime));
        for (const char *Name : {"a.jpg", "b.jpg"})
            SavePicture(Folder() + '/' + Name, {30, 20}, Qt::red);
        WriteSetting(kSettingsKey, "Directory", Folder());
    }
    void TearDown() override
    {
        for (QProcess *Process : {&First, &Second})
            if (Process->state() != QProcess::NotRunning) {
                Process->kill();
                Process->waitForFinished(5000);
            }
        if (Form1) {
            Form1->close();
            DestroyLongLivedWindows();
        }
        DdeStopServing();
        DDEHandler = nullptr;
        qputenv("XDG_RUNTIME_DIR", OldRuntime);
        SetUserFolders({}, {});
    }
    QString Folder() const { return QDir(Dir.path()).canonicalPath(); }
    void StartWindow()
    {
        CreateLongLivedWindows({});
        Form1->MessageBox = [](const QString &Text) { ADD_FAILURE() << Text.toStdString(); };
        Form1->show();
    }
    // The built program, headless, in this test's folders.
    void Run(QProcess &Process, const QStringList &Arguments)
    {
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        Environment.insert("QT_QPA_PLATFORM", "offscreen");
        Environment.insert("XDG_CONFIG_HOME", UserDir.path() + "/config");
        Environment.insert("XDG_DATA_HOME", UserDir.path() + "/data");
        Process.setProcessEnvironment(Environment);
        Process.setWorkingDirectory(Folder());
        Process.start(MORVANE_PROGRAM, Arguments);
        ASSERT_TRUE(Process.waitForStarted(10000));
    }
    static bool Serving(const QString &Topic = "Macros")
    {
        return DdeExecute("morvane", Topic, QString(), 2000);
    }

    QTemporaryDir Dir, UserDir;
    QString Runtime;
    QByteArray OldRuntime;
    QProcess First, Second;
};

TEST_F(CommandServerTest, RequestBeforeTheWindowRunsWhenItRegisters)
{
    TDDEHandler Handler;
    DDEHandler = &Handler;
    ASSERT_TRUE(DdeServe("ddequeue"));
    EXPECT_TRUE(ExecuteFromThread("ddequeue", "Macros",
                                  OpenCommand(Folder() + "/a.jpg") + OpenCommand(Folder() + "/b.jpg")));
    // No window yet to take the topic of its own.
    EXPECT_FALSE(ExecuteFromThread("ddequeue", "MorvaneDdeServer", OpenCommand(Folder() + "/a.jpg")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Handler.Commands.size() == 2; }, 5000));
    StartWindow();
    EXPECT_EQ(Form1->CurrentFile(), Folder() + "/b.jpg");
    EXPECT_TRUE(Handler.Commands.isEmpty());

    // The window's own topic ends in the same handler; another command shows nothing.
    EXPECT_TRUE(ExecuteFromThread("ddequeue", "MorvaneDdeServer", OpenCommand(Folder() + "/a.jpg")));
    ASSERT_TRUE(QTest::qWaitFor([] { return Form1->CurrentFile().endsWith("/a.jpg"); }, 5000));
    EXPECT_TRUE(ExecuteFromThread("ddequeue", "Macros", R"([Print("/p/b.jpg")])"));
    QTest::qWait(100);
    EXPECT_EQ(Form1->CurrentFile(), Folder() + "/a.jpg");
}

TEST_F(CommandServerTest, OnlyOneFileTheCommandCanCarryIsHandedOver)
{
    TDDEHandler Handler;
    DDEHandler = &Handler;
    ASSERT_TRUE(DdeServe("ddestart"));
    // A quote or "][" in the name would cut it in the running copy: such a start opens its own window.
    for (const char *Name : {"a\"b.jpg", "c][d.jpg"})
        WriteBytes(Folder() + '/' + Name);
    const QStringList NotHandedOver[] = {{Folder() + "/a\"b.jpg"},
                                         {Folder() + "/c][d.jpg"},
                                         {Folder() + "/a.jpg", Folder() + "/b.jpg"},
                                         {Folder()},
                                         {Folder() + "/missing.jpg"},
                                         {}};
    for (const QStringList &Arguments : NotHandedOver)
        EXPECT_FALSE(HandOverToRunningCopy("ddestart", Arguments)) << Arguments.join(' ').toStdString();
    auto Sent = std::async(std::launch::async,
                           [this] { return HandOverToRunningCopy("ddestart", {Folder() + "/a.jpg"}); });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000));
    EXPECT_TRUE(Sent.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Handler.Commands.isEmpty(); }, 5000));
    EXPECT_EQ(Handler.Commands, QStringList({OpenCommand(Folder() + "/a.jpg")}));
}

TEST_F(CommandServerTest, SecondStartHandsItsFileToTheFirst)
{
    TDDEHandler Handler;
    DDEHandler = &Handler;
    ASSERT_TRUE(DdeServe("morvane"));
    // The running window shows another folder, and another window is in front of it.
    ASSERT_TRUE(QDir().mkdir(Folder() + "/elsewhere"));
    WriteSetting(kSettingsKey, "Directory", Folder() + "/elsewhere");
    StartWindow();
    ASSERT_TRUE(QTest::qWaitFor([] { return Form1->PendingLoads() == 0; }, 10000));
    EXPECT_TRUE(Form1->CurrentFile().isEmpty());
    fSearch->show();
    fSearch->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fSearch));

    // A relative name: the running copy is handed the full path.
    Run(Second, {"a.jpg"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Second.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(Second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Second.exitCode(), 0) << Second.readAllStandardError().constData();
    EXPECT_TRUE(QTest::qWaitFor([this] { return Form1->CurrentFile() == Folder() + "/a.jpg"; }, 5000))
        << Form1->CurrentFile().toStdString();
    // Its folder is opened, its row selected and the window brought to the front.
    EXPECT_EQ(Form1->STV1()->Selection(), Folder());
    const QList<QTreeWidgetItem *> Selected = Form1->SLV1()->selectedItems();
    ASSERT_EQ(Selected.size(), 1);
    EXPECT_EQ(Selected.first()->text(0), "a.jpg");
    EXPECT_TRUE(QTest::qWaitForWindowActive(Form1));
}

TEST_F(CommandServerTest, KilledCopysSocketDoesNotBlockTheNextStart)
{
    Run(First, {});
    ASSERT_TRUE(QTest::qWaitFor([] { return Serving(); }, 60000));
    EXPECT_TRUE(Serving("MorvaneDdeServer"));
    EXPECT_FALSE(Serving("Other"));
    First.kill();
    ASSERT_TRUE(First.waitForFinished(10000));
    ASSERT_TRUE(QFile::exists(Runtime + "/morvane.dde"));
    EXPECT_FALSE(Serving());

    // Nobody takes the file: this start opens its window and serves in the dead copy's place.
    Run(Second, {Folder() + "/b.jpg"});
    ASSERT_TRUE(QTest::qWaitFor([] { return Serving(); }, 60000));
    EXPECT_EQ(Second.state(), QProcess::Running);
}

} // namespace
