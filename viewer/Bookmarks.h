#pragma once
// The bookmark file "bookmrks.dat": one folder per line in menu order, lines ending in CR LF,
// UTF-8, each folder in the text form of platform/files/FileNames.h. It lives in the user's data
// folder, since the program's own folder is not writable.

#include <QString>
#include <QStringList>

QString BookmarkFileName();
// The lines of the file; a missing or unreadable file gives none.
QStringList LoadBookmarkFile(const QString &FileName);
// Writes the lines through a temporary file, so a failed save keeps the old file. Raises
// EFCreateError naming the file when it cannot be written.
void SaveBookmarkFile(const QString &FileName, const QStringList &Lines);
// Whether Folder is in the list, compared without regard to case.
bool IsBookmarked(const QStringList &Bookmarks, const QString &Folder);
