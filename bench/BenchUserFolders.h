#pragma once
// The user's configuration and data folders, and the shell's data home (where its trash lives), under
// Root for a benchmark run, so no run touches the user's own settings or trash.

#include "platform/settings/Settings.h"
#include "platform/shell/ShellFolder.h"

#include <QString>

inline void PutUserFoldersIn(const QString &Root)
{
    SetUserFolders(Root + "/config", Root + "/data");
    ShellEnvironment Environment = GetShellEnvironment();
    Environment.DataHome = Root + "/data";
    SetShellEnvironment(Environment);
}
