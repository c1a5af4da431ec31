/*
 * Builds the path of a help page from a topic or context number and opens it as a file URL, under
 * two process-wide overrides that stay in force until set again.
 */
#include "Help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace {

std::function<bool(const QUrl &)> &Opener()
{
    static std::function<bool(const QUrl &)> Value;
    return Value;
}

bool OpenPage(const QString &Page)
{
    // Checked first, so a missing page gives false without calling either opener.
    if (!QFileInfo(Page).isFile())
        return false;
    const QUrl Url = QUrl::fromLocalFile(Page);
    return Opener() ? Opener()(Url) : QDesktopServices::openUrl(Url);
}

QString &FolderOverride()
{
    static QString Value;
    return Value;
}

} // namespace

void SetHelpFolder(const QString &Folder)
{
    FolderOverride() = Folder;
}

QString HelpFolder()
{
    if (!FolderOverride().isEmpty())
        return FolderOverride();
    const QDir Program(QCoreApplication::applicationDirPath());
    const QString Beside = Program.filePath("help");
    if (QFileInfo(Beside).isDir())
        return Beside;
    // Returned without checking that it exists; for a program in /usr/bin it lies under
    // /usr/share.
    return QDir::cleanPath(Program.filePath("../share/morvane/help"));
}

QString HelpPage(int Context)
{
    return HelpFolder() + '/' + (Context == 0 ? QStringLiteral("index") : QString::number(Context)) + ".html";
}

QString HelpPage(THelpTopic Topic)
{
    // The topic's value is the array index: Overview, 3, gives 500 and so 500.html. Count is past
    // the end and must not be passed.
    return HelpPage(kHelpTopicContexts[std::size_t(Topic)]);
}

bool ShowHelpContents()
{
    return OpenPage(HelpPage(0));
}

bool ShowHelpContext(THelpTopic Topic)
{
    return OpenPage(HelpPage(Topic));
}

bool ShowHelpOnHelp()
{
    return OpenPage(HelpFolder() + "/helponhelp.html");
}

void SetHelpOpener(std::function<bool(const QUrl &)> Value)
{
    Opener() = std::move(Value);
}
