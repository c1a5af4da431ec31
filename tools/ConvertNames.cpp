#include "ConvertNames.h"

#include "platform/files/FileNames.h"
#include "viewer/FileUtils.h"
#include "viewer/PaneFit.h"

#include <sys/stat.h>

QString ConvertedFileNameFor(const QString &Source, const QString &Ext)
{
    const qsizetype Slash = Source.lastIndexOf('/');
    const QString Folder = Source.left(Slash + 1);
    const QString Name = Source.mid(Slash + 1);
    // Leading dots belong to the name of a hidden file: ".x.jpg" gives ".x.png", not ".png", which
    // every hidden source would share.
    qsizetype Start = 0;
    while (Start < Name.size() && Name[Start] == '.')
        ++Start;
    const qsizetype Dot = Name.indexOf('.', Start);
    const QString Stem = Dot < 0 ? Name + '.' : Name.left(Dot + 1);
    return Folder + Stem + Ext;
}

bool IsSameFile(const QString &A, const QString &B)
{
    struct stat First
    {
    };
    struct stat Second
    {
    };
    return ::stat(FileNameToBytes(A).constData(), &First) == 0 &&
           ::stat(FileNameToBytes(B).constData(), &Second) == 0 && First.st_dev == Second.st_dev &&
           First.st_ino == Second.st_ino;
}

QString BangFileName(const QString &Path)
{
    const qsizetype Slash = Path.lastIndexOf('/');
    return Path.left(Slash + 1) + '!' + Path.mid(Slash + 1);
}

QString ChooseConvertedName(QString Name, const std::function<bool(const QString &Question)> &Ask)
{
    while (PathEntryExists(Name)) {
        if (Ask(FileNameForDisplay(Name) + " exists. Overwrite?"))
            break;
        Name = BangFileName(Name);
    }
    return Name;
}

QString ConvertPanelText(const QString &FileName)
{
    // The panel shows 1K for a file that is gone, as for an empty one.
    return FileNameForDisplay(FileName) + ' ' + FileSizePanelText(std::max<qint64>(FileSizeOf(FileName), 0));
}
