#include "FileInfo.h"

#include "ShellFolder.h"
#include "platform/files/FileNames.h"

#include <QMimeDatabase>

TShellFileInfo ShellFileInfo(const QString &Path, bool Folder)
{
    static const QMimeDatabase Database;
    TShellFileInfo Info;
    const QString Name = Path.mid(Path.lastIndexOf('/') + 1);
    Info.DisplayName = FileNameForDisplay(Name.isEmpty() ? Path : Name);
    // The type comes from the name alone: reading every file's first bytes would make a folder of
    // large pictures slow to list.
    const QMimeType Type =
        Folder ? Database.mimeTypeForName(QStringLiteral("inode/directory"))
               : Database.mimeTypeForFile(FileNameForDisplay(Name), QMimeDatabase::MatchExtension);
    Info.TypeName = Type.comment();
    Info.IconIndex = SystemImageListFileIndex(Name, Folder, false);
    return Info;
}
