#pragma once
// What the shell tells of one file-system path without enumerating its folder: the name shown, the
// type name and the system image list's icon.

#include <QString>

struct TShellFileInfo
{
    QString DisplayName; // the last part of the path as shown (raw bytes as U+FFFD)
    QString TypeName;    // the MIME type's comment: "JPEG image", "folder"
    int IconIndex = 0;
};

// Folder tells a folder's icon and type from a file's, so the caller's stat is not repeated.
TShellFileInfo ShellFileInfo(const QString &Path, bool Folder);
