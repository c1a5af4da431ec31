#pragma once
// File names as the system has them: bytes. A name travels through the program as a QString that
// carries those bytes without loss: valid UTF-8 is decoded as text, and every byte that is not
// part of valid UTF-8 becomes the lone surrogate U+DC00 + byte, which no decoded text holds. So
// "caf\xE9" (Latin-1) and "caf\uFFFD" (UTF-8) stay two names, and the bytes come back exactly for
// the system call. Qt's own file classes encode a name lossily (a lone surrogate becomes the
// bytes of U+FFFD, the name of another file), so a name holding raw bytes must reach the system
// only through the calls below.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

// The carrying string of a name's (or path's) bytes.
QString FileNameFromBytes(QByteArrayView Bytes);
// The bytes a carrying string stands for: the exact inverse of FileNameFromBytes.
QByteArray FileNameToBytes(QStringView Name);
// Whether the name holds bytes that are not valid UTF-8, which no Qt file class can reach.
bool HasRawFileNameBytes(QStringView Name);
// The name as shown: each raw byte as U+FFFD.
QString FileNameForDisplay(QStringView Name);

// The file URL of a path, its bytes percent-encoded ("caf%E9"), where QUrl::fromLocalFile
// would encode the bytes of U+FFFD.
QUrl FileNameUrl(const QString &Path);
// The local file a URL names (a drop's, a command's), its bytes kept: "caf%E9" is the Latin-1 name
// itself. Empty for the same path on another host (another file) and for a name holding an encoded
// "/" or NUL, which would reach a file it does not spell.
QString LocalFileOfUrl(const QUrl &Url);

// The one form in which a name is kept in text (settings, bookmarks, albums, command strings):
// valid UTF-8 as it is, each raw byte and control character as "%XX", and a "%" that would read
// as such an escape as "%25". Text without those escapes (what older versions stored) reads
// unchanged.
QString FileNameToText(QStringView Name);
QString FileNameFromText(QStringView Text);

// What stat tells about a name, asked with its bytes; Exists is false when stat fails.
struct TFileStatus
{
    bool Exists = false;
    bool Directory = false;
    bool Regular = false;
    qint64 Size = 0;
    QDateTime Modified;
    bool Writable = false;
};
TFileStatus FileStatus(const QString &Path);
bool IsDirectoryPath(const QString &Path);
// The names in a folder, "." and ".." left out, in order without regard to case (then exactly,
// so names that differ only in case keep one order); false when the folder cannot be read.
bool ReadFolderNames(const QString &Folder, QStringList *Names);
// Whether the name is in its folder, a link to nothing included.
bool PathEntryExists(const QString &Path);
// Whether the name itself is a symbolic link, wherever it leads.
bool IsSymbolicLink(const QString &Path);
bool IsRegularFilePath(const QString &Path);
// Path made absolute against the working folder (read as bytes) and cleaned of "." and "..",
// as text only: nothing is looked up.
QString AbsoluteFileName(const QString &Path);
// The path with its symbolic links, "." and ".." resolved by the system (realpath); empty when
// it leads nowhere.
QString CanonicalFileName(const QString &Path);
// Makes Path the working folder; false when it cannot be entered.
bool SetCurrentFolder(const QString &Path);
