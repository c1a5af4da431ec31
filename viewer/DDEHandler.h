#pragma once
// The program's command server: execute requests on the topic "Macros" are split into bracketed
// commands and queued until the main window registers its handler, which then gets them all.
// Also the command-line hand-off of a file to a copy of the program that is running already.

#include "platform/ipc/DdeServer.h"

#include <QObject>
#include <QStringList>

#include <memory>

class TDDEHandler : public QObject
{
    Q_OBJECT

public:
    TDDEHandler();
    ~TDDEHandler() override;
    void ExecuteMacro(QObject *Sender, const QStringList &Msg);
    // Hands the queue to the handler, when one is set, and empties it.
    void FlushCommands();
    QString GetTopic() const;

    QStringList Commands;
    TMacroEvent CommandHandler;

private:
    std::unique_ptr<TDdeServerConv> FConv;
};

// The one command server, made by the program body before its windows; null in tests that make none.
extern TDDEHandler *DDEHandler;

// Appends the bracketed commands of Line to Queue: each "...]" before a "][" trimmed, the rest as
// it is.
void SplitMacroLine(const QString &Line, QStringList &Queue);
// Stores the handler in DDEHandler and runs the commands that arrived before it.
void SetCommandHandler(TMacroEvent Handler);
// The path named by the last "[Open(" line of Msg, in the text form of file names; a null string
// when no line opens a file.
QString LastOpenCommandPath(const QStringList &Msg);

// The execute string that opens Path.
QString OpenCommand(const QString &Path);
// A start with exactly one argument naming a file, while another copy serves Service, hands the file
// to that copy: true when it took it, and this start has nothing more to do.
bool HandOverToRunningCopy(const QString &Service, const QStringList &Arguments);
