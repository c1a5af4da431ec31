// The command server on a real local socket: requests reach their topic as lines, other users,
// unknown topics and oversized requests are refused, and a socket left by a dead copy is replaced.
#include "platform/ipc/DdeServer.h"
#include "common/DdeClientThread.h"
#include "common/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString Service = "ddetest";

// Points XDG_RUNTIME_DIR at a temporary folder for the length of each test, so the socket is made
// there and not in the user's own runtime folder.
class DdeServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Runtime.isValid());
        OldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Runtime.path()));
    }
    void TearDown() override
    {
        // The server stops while the variable still names the test's folder, and before the
        // fixture deletes that folder.
        DdeStopServing();
        qputenv("XDG_RUNTIME_DIR", OldRuntime);
    }

    static bool Execute(const QString &Topic, const QString &Macro)
    {
        return ExecuteFromThread(Service, Topic, Macro);
    }

    QTemporaryDir Runtime;
    QByteArray OldRuntime;
};

// Only the file name is cut at a dot, not the path: "/home/a.b/viewer" gives "viewer", and
// "/opt/morvane.bin.old" loses both of its endings.
TEST(DdeServiceNameTest, IsTheProgramFileNameUpToItsFirstDot)
{
    const struct
    {
        const char *Program, *Service;
    } Cases[] = {
        {"/usr/bin/morvane", "morvane"},
        {"/opt/morvane.bin.old", "morvane"},
        {"/home/a.b/viewer", "viewer"},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(DdeServiceName(Case.Program), Case.Service) << Case.Program;
}

TEST_F(DdeServerTest, RequestsReachTheirTopicAsLines)
{
    ASSERT_TRUE(DdeServe(Service));
    EXPECT_TRUE(DdeServing());
    // Both topics are registered at once, so a request handed to the wrong one shows up as a
    // failure.
    TDdeServerConv Macros("Macros"), Other("Other");
    QList<QStringList> Got;
    Macros.OnExecuteMacro = [&](QObject *Sender, const QStringList &Msg) {
        EXPECT_EQ(Sender, &Macros);
        Got.append(Msg);
    };
    Other.OnExecuteMacro = [&](QObject *, const QStringList &) { ADD_FAILURE() << "wrong topic"; };

    // "\r\n" and "\n" both end a line, and the last line end adds no empty line: two lines arrive.
    EXPECT_TRUE(Execute("Macros", "[Open(\"/x/caf\u00e9.jpg\")]\r\n[Other]\n"));
    // The topic is matched whatever its case, and an empty macro arrives as an empty list, not as
    // one empty line.
    EXPECT_TRUE(Execute("macros", ""));
    // A request may be accepted before its handler has run, so the event loop is kept turning
    // until both have arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Got.size() == 2; }, 5000));
    EXPECT_EQ(Got[0], QStringList({"[Open(\"/x/caf\u00e9.jpg\")]", "[Other]"}));
    EXPECT_EQ(Got[1], QStringList());

    EXPECT_FALSE(Execute("Nobody", "[Open(\"a\")]"));
    {
        // Gone is destroyed at the end of this block, and its topic must go with it.
        TDdeServerConv Gone("Gone");
    }
    EXPECT_FALSE(Execute("Gone", "x"));
    // The macro alone fills the limit, so the topic's name takes the request over it.
    EXPECT_FALSE(Execute("Macros", QString(kMaxDdeRequest, 'x')));
}

TEST_F(DdeServerTest, OversizedRequestIsRefusedUnread)
{
    ASSERT_TRUE(DdeServe(Service));
    TDdeServerConv Macros("Macros");
    Macros.OnExecuteMacro = [](QObject *, const QStringList &) { ADD_FAILURE() << "delivered"; };
    QLocalSocket Socket;
    Socket.connectToServer(DdeSocketPath(Service));
    ASSERT_TRUE(Socket.waitForConnected(2000));
    char Header[4];
    // A request starts with its length as four big-endian bytes. This one claims a byte more than
    // the limit but sends only seven, so the refusal must come from the length alone.
    qToBigEndian<quint32>(quint32(kMaxDdeRequest + 1), Header);
    Socket.write(Header, 4);
    // The length is given so that the zero byte ending the topic is sent too.
    Socket.write("Macros\0", 7);
    Socket.flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Socket.bytesAvailable() > 0; }, 5000));
    EXPECT_EQ(Socket.read(1), "N");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Socket.state() == QLocalSocket::UnconnectedState; }, 5000));
    // Gives a late delivery time to reach the handler, which would fail the test.
    QTest::qWait(50);
}

TEST_F(DdeServerTest, SocketIsTheUsersOnly)
{
    ASSERT_TRUE(DdeServe(Service));
    EXPECT_EQ(DdeSocketPath(Service), Runtime.path() + "/ddetest.dde");
    struct stat Status
    {
    };
    ASSERT_EQ(stat(QFile::encodeName(DdeSocketPath(Service)).constData(), &Status), 0);
    EXPECT_TRUE(S_ISSOCK(Status.st_mode));
    // The mask 077 picks out the permissions of the group and of others; none may be set.
    EXPECT_EQ(Status.st_mode & 077, 0u) << std::oct << Status.st_mode;
    DdeStopServing();
    EXPECT_FALSE(QFile::exists(DdeSocketPath(Service)));
}

TEST_F(DdeServerTest, DeadCopysSocketIsReplacedALiveOneIsNot)
{
    // A socket file nobody listens on, as a killed copy leaves it.
    const QByteArray Path = QFile::encodeName(DdeSocketPath(Service));
    // bind makes the socket file and close leaves it on disk, with no process listening behind it.
    const int Fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    // Copies at most one byte less than the array holds; the address was zeroed, so the path stays
    // terminated.
    std::strncpy(Address.sun_path, Path.constData(), sizeof Address.sun_path - 1);
    ASSERT_EQ(bind(Fd, reinterpret_cast<sockaddr *>(&Address), sizeof Address), 0);
    close(Fd);
    ASSERT_TRUE(QFile::exists(DdeSocketPath(Service)));
    EXPECT_FALSE(DdeExecute(Service, "Macros", "x", 2000));

    ASSERT_TRUE(DdeServe(Service));
    TDdeServerConv Macros("Macros");
    Macros.OnExecuteMacro = [](QObject *, const QStringList &) {};
    EXPECT_TRUE(Execute("Macros", "x"));

    // A second server beside a live one does not take its socket.
    QLocalServer Live;
    // Frees the path first, as Live could not listen on it while the server's socket file is
    // there.
    DdeStopServing();
    ASSERT_TRUE(Live.listen(DdeSocketPath(Service)));
    EXPECT_FALSE(DdeServe(Service));
    EXPECT_TRUE(Live.isListening());
    // Closing removes Live's socket file, so a plain file can be written at the same path.
    Live.close();

    // Nor is a file that is no socket removed.
    WriteBytes(DdeSocketPath(Service));
    EXPECT_FALSE(DdeServe(Service));
    EXPECT_TRUE(QFile::exists(DdeSocketPath(Service)));
}

} // namespace

namespace {

TEST_F(DdeServerTest, MalformedRequestsAreRefusedAndTheServerGoesOn)
{
    ASSERT_TRUE(DdeServe(Service));
    TDdeServerConv Macros("Macros");
    QList<QStringList> Got;
    Macros.OnExecuteMacro = [&](QObject *, const QStringList &Msg) { Got.append(Msg); };
    // Claimed is kept apart from the payload's real size, so a header can lie about what follows
    // it.
    auto Framed = [](const QByteArray &Payload, quint32 Claimed) {
        char Header[4];
        qToBigEndian<quint32>(Claimed, Header);
        return QByteArray(Header, 4) + Payload;
    };
    // In "no end to the topic" the length is right (6 bytes of topic and 16 of macro make 22) and
    // only the zero byte between them is absent. The largest length would be -1 if read as a
    // signed number, and so pass a plain check against the limit.
    const struct
    {
        const char *What;
        QByteArray Bytes;
        bool CloseEarly; // the client goes before its request is whole
    } Cases[] = {
        {"half a header", QByteArray("\0\0", 2), true},
        {"fewer bytes than the header claims", Framed("Macros", 100), true},
        {"no end to the topic", Framed("Macros[Open(\"/a.jpg\")]", 22), false},
        {"an empty request", Framed({}, 0), false},
        {"a topic that is not text", Framed(QByteArray("\xff\xfe\0[Open(\"/a.jpg\")]", 19), 19), false},
        {"the largest length there is", Framed("Macros", 0xFFFFFFFFu), false},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.What);
        QLocalSocket Socket;
        Socket.connectToServer(DdeSocketPath(Service));
        ASSERT_TRUE(Socket.waitForConnected(2000));
        Socket.write(Case.Bytes);
        Socket.flush();
        // A request still short of bytes gives the server nothing to answer yet, so these clients
        // leave without waiting for a reply.
        if (Case.CloseEarly) {
            Socket.disconnectFromServer();
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return Socket.bytesAvailable() > 0; }, 5000));
            EXPECT_EQ(Socket.read(1), "N");
        }
        // Lets the server handle the disconnect or a late delivery before Got is checked.
        QTest::qWait(50);
        EXPECT_TRUE(Got.isEmpty());
    }
    // A whole request after them is served as ever.
    EXPECT_TRUE(Execute("Macros", "[Open(\"/a.jpg\")]"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Got.size() == 1; }, 5000));
    EXPECT_EQ(Got[0], QStringList({"[Open(\"/a.jpg\")]"}));
}

} // namespace
