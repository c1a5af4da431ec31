#pragma once
// The DDE stand-in: a copy of the program serves execute requests on one local socket per user,
// named after the program's service name, and another copy (or the command line) sends them there.
// A request names a topic, and a conversation of that name takes it as lines of text. Requests are
// bounded in length and in time, and the socket is reachable by its user only.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// A conversation's execute handler: Msg holds the request's lines.
using TMacroEvent = std::function<void(QObject *Sender, const QStringList &Msg)>;

// The longest request a server takes, in bytes; a longer one is refused and its connection closed.
inline constexpr qint64 kMaxDdeRequest = 64 * 1024;
// How long a client may take to send its request, and a sender waits for the answer.
inline constexpr int kDdeTimeoutMs = 5000;

// The service name: the program file's name up to its first ".".
QString DdeServiceName(const QString &ProgramPath);
// The socket a service is served on: in $XDG_RUNTIME_DIR (or Qt's runtime folder when unset).
QString DdeSocketPath(const QString &Service);

// A server conversation: execute requests for the topic Name reach OnExecuteMacro on the
// user-interface thread, after the request was answered. Registered while it lives; the newest
// conversation of a name takes its requests.
class TDdeServerConv : public QObject
{
    Q_OBJECT

public:
    explicit TDdeServerConv(const QString &Name, QObject *Parent = nullptr);
    ~TDdeServerConv() override;
    QString Name() const { return FName; }
    TMacroEvent OnExecuteMacro;

private:
    QString FName;
};

// Serves the conversations on Service's socket. False, without serving, when another live copy
// serves it already or the socket cannot be made; a socket left by a copy that died is replaced.
bool DdeServe(const QString &Service);
// Stops serving and removes the socket.
void DdeStopServing();
bool DdeServing();

// Sends Macro to Topic of Service. True when a server took it: the topic exists there.
bool DdeExecute(const QString &Service, const QString &Topic, const QString &Macro,
                int TimeoutMs = kDdeTimeoutMs);

// The request's text as lines, as a list of strings takes a text: CR LF or LF end a line, and a
// last line break adds no empty line.
QStringList DdeMacroLines(const QString &Macro);
