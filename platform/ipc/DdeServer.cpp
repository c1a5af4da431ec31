#include "DdeServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// A request is the payload's length as four bytes (big-endian), then the topic in UTF-8, a zero
// byte and the execute string in UTF-8. The answer is one byte.
constexpr char kAccepted = 'A';
constexpr char kRefused = 'N';
constexpr int kHeaderSize = 4;

// Conversations by topic, newest last; topics match without regard to case, as DDE's do.
QList<TDdeServerConv *> &Conversations()
{
    static QList<TDdeServerConv *> List;
    return List;
}

TDdeServerConv *FindConversation(const QString &Topic)
{
    const QList<TDdeServerConv *> &List = Conversations();
    for (auto It = List.crbegin(); It != List.crend(); ++It)
        if ((*It)->Name().compare(Topic, Qt::CaseInsensitive) == 0)
            return *It;
    return nullptr;
}

// Whether the peer runs as this user; the socket's mode keeps others out already, this keeps them
// out also where the runtime folder is not private.
bool PeerIsThisUser(const QLocalSocket &Socket)
{
    ucred Credentials{};
    socklen_t Length = sizeof Credentials;
    if (getsockopt(static_cast<int>(Socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &Credentials,
                   &Length) != 0)
        return false;
    return Credentials.uid == getuid();
}

// Hands a request to its conversation once the current handler has returned, so a box the handler
// shows never runs inside the socket's own signal.
void Deliver(TDdeServerConv *Conversation, const QString &Macro)
{
    QTimer::singleShot(0, Conversation, [Conversation, Lines = DdeMacroLines(Macro)] {
        if (Conversation->OnExecuteMacro)
            Conversation->OnExecuteMacro(Conversation, Lines);
    });
}

// Reads one request from a connection, answers it and closes the connection.
class TDdeConnection : public QObject
{
public:
    explicit TDdeConnection(QLocalSocket *Socket) : QObject(Socket), FSocket(Socket)
    {
        // A client that never completes its request does not keep its connection.
        QTimer::singleShot(kDdeTimeoutMs, this, [this] { FSocket->abort(); });
        connect(FSocket, &QLocalSocket::readyRead, this, &TDdeConnection::ReadRequest);
        connect(FSocket, &QLocalSocket::disconnected, FSocket, &QObject::deleteLater);
        if (!PeerIsThisUser(*FSocket))
            Answer(kRefused);
        else
            ReadRequest();
    }

private:
    void ReadRequest()
    {
        if (FAnswered)
            return;
        FBuffer += FSocket->readAll();
        if (FBuffer.size() < kHeaderSize)
            return;
        const quint32 Length = qFromBigEndian<quint32>(FBuffer.constData());
        if (Length > kMaxDdeRequest) {
            Answer(kRefused);
            return;
        }
        if (FBuffer.size() < kHeaderSize + qint64(Length))
            return;
        const QByteArray Payload = FBuffer.mid(kHeaderSize, Length);
        const qsizetype Zero = Payload.indexOf('\0');
        TDdeServerConv *Conversation =
            Zero < 0 ? nullptr : FindConversation(QString::fromUtf8(Payload.left(Zero)));
        if (!Conversation) {
            Answer(kRefused);
            return;
        }
        Answer(kAccepted);
        Deliver(Conversation, QString::fromUtf8(Payload.mid(Zero + 1)));
    }

    void Answer(char Reply)
    {
        FAnswered = true;
        FSocket->write(&Reply, 1);
        FSocket->flush();
        FSocket->disconnectFromServer();
    }

    QLocalSocket *FSocket;
    QByteArray FBuffer;
    bool FAnswered = false;
};

std::unique_ptr<QLocalServer> &Server()
{
    static std::unique_ptr<QLocalServer> Instance;
    return Instance;
}

bool IsSocketFile(const QString &Path)
{
    struct stat Status
    {
    };
    return lstat(QFile::encodeName(Path).constData(), &Status) == 0 && S_ISSOCK(Status.st_mode);
}

bool SomeoneServes(const QString &Path)
{
    QLocalSocket Probe;
    Probe.connectToServer(Path);
    return Probe.waitForConnected(1000);
}

} // namespace

QString DdeServiceName(const QString &ProgramPath)
{
    const QString Name = QFileInfo(ProgramPath).fileName();
    return Name.left(Name.indexOf('.'));
}

QString DdeSocketPath(const QString &Service)
{
    QString Folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (Folder.isEmpty())
        Folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return Folder + '/' + Service + ".dde";
}

TDdeServerConv::TDdeServerConv(const QString &Name, QObject *Parent) : QObject(Parent), FName(Name)
{
    Conversations().append(this);
}

TDdeServerConv::~TDdeServerConv()
{
    Conversations().removeOne(this);
}

bool DdeServe(const QString &Service)
{
    DdeStopServing();
    const QString Path = DdeSocketPath(Service);
    if (QFileInfo::exists(Path) || IsSocketFile(Path)) {
        // Only a socket nobody answers on is taken over; anything else at that name is left alone.
        if (!IsSocketFile(Path) || SomeoneServes(Path))
            return false;
        QLocalServer::removeServer(Path);
    }
    auto Listener = std::make_unique<QLocalServer>();
    Listener->setSocketOptions(QLocalServer::UserAccessOption);
    if (!Listener->listen(Path))
        return false;
    QObject::connect(Listener.get(), &QLocalServer::newConnection, Listener.get(), [Raw = Listener.get()] {
        while (QLocalSocket *Socket = Raw->nextPendingConnection())
            new TDdeConnection(Socket);
    });
    Server() = std::move(Listener);
    return true;
}

void DdeStopServing()
{
    Server().reset();
}

bool DdeServing()
{
    return Server() && Server()->isListening();
}

bool DdeExecute(const QString &Service, const QString &Topic, const QString &Macro, int TimeoutMs)
{
    const QByteArray Payload = Topic.toUtf8() + '\0' + Macro.toUtf8();
    if (Payload.size() > kMaxDdeRequest)
        return false;
    QLocalSocket Socket;
    Socket.connectToServer(DdeSocketPath(Service));
    if (!Socket.waitForConnected(TimeoutMs))
        return false;
    char Header[kHeaderSize];
    qToBigEndian<quint32>(quint32(Payload.size()), Header);
    Socket.write(Header, kHeaderSize);
    Socket.write(Payload);
    while (Socket.bytesToWrite() > 0)
        if (!Socket.waitForBytesWritten(TimeoutMs))
            return false;
    QByteArray Reply;
    while (Reply.isEmpty() && Socket.waitForReadyRead(TimeoutMs))
        Reply = Socket.read(1);
    if (Reply.isEmpty())
        Reply = Socket.read(1);
    return Reply == QByteArray(1, kAccepted);
}

QStringList DdeMacroLines(const QString &Macro)
{
    QStringList Lines;
    qsizetype Start = 0;
    while (Start < Macro.size()) {
        qsizetype End = Macro.indexOf('\n', Start);
        if (End < 0)
            End = Macro.size();
        QString Line = Macro.mid(Start, End - Start);
        if (Line.endsWith('\r'))
            Line.chop(1);
        Lines.append(Line);
        Start = End + 1;
    }
    return Lines;
}
