#pragma once
// The commands the namespace offers on its items, and moving files to the trash.

#include "ShellFolder.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <vector>

// One item a command set works on: its path (empty for a virtual item), what "open" opens, and
// whether it is a file-system item that can be deleted and shown with its properties.
struct ShellTarget
{
    QString Path;
    QUrl Url;
    bool FileSystem = false;
};

std::unique_ptr<ShellContextMenu> MakeShellContextMenu(std::vector<ShellTarget> Targets);

// Moves a file or folder into the user's freedesktop trash (files/ and info/*.trashinfo under
// the environment's trash folder). False with the reason in Error when it stays where it was.
bool MoveToTrash(const QString &Path, QString *Error);
