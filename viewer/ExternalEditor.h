#pragma once
// Which external editor a file opens in, by its type, and how it is started.

#include <QString>
#include <QStringList>

#include <functional>

struct TEditorLaunch
{
    QString Message;             // said instead of starting anything, when not empty
    bool AskPreferences = false; // the editor is not set: the preferences are the place to set it
    QString Program;
    QStringList Arguments; // the editor setting's own arguments, then the file's full path
};

// The launch for the file at Path. ReadEditor gives a setting's value ("JPG Editor", ...). The
// setting is split as a command line, and the path is one more argument of its own, so a name with
// blanks reaches the editor whole and no working folder is relied on.
TEditorLaunch ExternalEditorLaunch(const QString &Path,
                                   const std::function<QString(const QString &)> &ReadEditor);
