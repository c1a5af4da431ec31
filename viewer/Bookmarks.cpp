/*
 * Keeps the bookmark list in a text file, converting each folder between its in-memory name and
 * its text form on the way in and out.
 */
#include "Bookmarks.h"

#include "imagelib/core/Exceptions.h"
#include "platform/files/FileNames.h"
#include "platform/settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QString BookmarkFileName()
{
    return UserDataFolder() + "/Brenmoor/Morvane/bookmrks.dat";
}

QStringList LoadBookmarkFile(const QString &FileName)
{
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly))
        return {};
    // "/a\r\n/b\r\n" splits into "/a\r", "/b\r" and an empty piece, which is dropped below. An
    // empty file gives one empty piece and so no lines, while a blank line in the middle stays as
    // an empty entry.
    QStringList Lines = QString::fromUtf8(File.readAll()).split('\n');
    for (QString &Line : Lines) {
        if (Line.endsWith('\r'))
            Line.chop(1);
        Line = FileNameFromText(Line);
    }
    // The last line break ends the last line; it does not start another.
    if (!Lines.isEmpty() && Lines.last().isEmpty())
        Lines.removeLast();
    return Lines;
}

void SaveBookmarkFile(const QString &FileName, const QStringList &Lines)
{
    // QSaveFile creates no folders, so a first save needs this.
    QDir().mkpath(QFileInfo(FileName).absolutePath());
    QSaveFile File(FileName);
    QByteArray Data;
    for (const QString &Line : Lines)
        Data += FileNameToText(Line).toUtf8() + "\r\n";
    // The target is replaced only by commit, which is reached after a complete write.
    if (!File.open(QIODevice::WriteOnly) || File.write(Data) != Data.size() || !File.commit())
        throw EFCreateError(
            QString("Cannot create file \"%1\". %2").arg(FileName, File.errorString()).toStdString());
}

bool IsBookmarked(const QStringList &Bookmarks, const QString &Folder)
{
    // Paths are case-sensitive here: "/x/Photos" and "/x/photos" are two folders.
    return Bookmarks.contains(Folder, Qt::CaseSensitive);
}
