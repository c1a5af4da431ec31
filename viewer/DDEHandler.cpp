#include "DDEHandler.h"

#include "platform/files/FileNames.h"

TDDEHandler *DDEHandler = nullptr;

TDDEHandler::TDDEHandler() : FConv(std::make_unique<TDdeServerConv>("Macros"))
{
    FConv->OnExecuteMacro = [this](QObject *Sender, const QStringList &Msg) { ExecuteMacro(Sender, Msg); };
}

TDDEHandler::~TDDEHandler()
{
    if (DDEHandler == this)
        DDEHandler = nullptr;
}

void TDDEHandler::ExecuteMacro(QObject *, const QStringList &Msg)
{
    for (const QString &Line : Msg)
        SplitMacroLine(Line, Commands);
    FlushCommands();
}

void TDDEHandler::FlushCommands()
{
    if (!CommandHandler || Commands.isEmpty())
        return;
    // The queue is emptied before the handler runs: a box it shows may let the next request in,
    // whose commands must not be run a second time with these.
    const QStringList Msg = std::exchange(Commands, {});
    CommandHandler(this, Msg);
}

QString TDDEHandler::GetTopic() const
{
    return FConv->Name();
}

void SplitMacroLine(const QString &Line, QStringList &Queue)
{
    QString Rest = Line;
    for (qsizetype Split = Rest.indexOf("]["); Split >= 0; Split = Rest.indexOf("][")) {
        Queue.append(Rest.left(Split + 1).trimmed());
        Rest.remove(0, Split + 1);
    }
    Queue.append(Rest);
}

void SetCommandHandler(TMacroEvent Handler)
{
    if (!DDEHandler)
        return;
    DDEHandler->CommandHandler = std::move(Handler);
    DDEHandler->FlushCommands();
}

QString LastOpenCommandPath(const QStringList &Msg)
{
    QString Path;
    for (const QString &Line : Msg) {
        if (!Line.startsWith("[Open("))
            continue;
        QString Name = Line;
        Name.remove(0, Name.indexOf('"') + 1);
        const qsizetype Quote = Name.indexOf('"');
        if (Quote >= 0)
            Name.truncate(Quote);
        Path = Name;
    }
    return Path;
}

QString OpenCommand(const QString &Path)
{
    return "[Open(\"" + Path + "\")]";
}

bool HandOverToRunningCopy(const QString &Service, const QStringList &Arguments)
{
    if (Arguments.size() != 1 || !IsRegularFilePath(Arguments.first()))
        return false;
    const QString Text = FileNameToText(AbsoluteFileName(Arguments.first()));
    // A name the command syntax cannot carry whole (a quote, or "][" that would split it) is opened
    // by a copy of its own instead of reaching the running one as another file's name.
    if (Text.contains('"') || Text.contains("]["))
        return false;
    return DdeExecute(Service, "Macros", OpenCommand(Text));
}
