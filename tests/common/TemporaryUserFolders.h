#pragma once
// The user's configuration and data folders, and the shell layer's data home (where its Trash lives),
// in a temporary folder for one test; the earlier ones come back when it goes.

#include "platform/settings/Settings.h"
#include "platform/shell/ShellFolder.h"

#include <QTemporaryDir>

class TTemporaryUserFolders
{
public:
    TTemporaryUserFolders() : FSaved(GetShellEnvironment())
    {
        SetUserFolders(Path() + "/config", Path() + "/data");
        ShellEnvironment Environment = FSaved;
        Environment.DataHome = Path() + "/data";
        SetShellEnvironment(Environment);
    }
    ~TTemporaryUserFolders()
    {
        SetShellEnvironment(FSaved);
        SetUserFolders({}, {});
    }
    TTemporaryUserFolders(const TTemporaryUserFolders &) = delete;
    TTemporaryUserFolders &operator=(const TTemporaryUserFolders &) = delete;

    bool isValid() const { return FDir.isValid(); }
    QString path() const { return FDir.path(); }

private:
    QString Path() const { return FDir.path(); }

    QTemporaryDir FDir;
    ShellEnvironment FSaved;
};
