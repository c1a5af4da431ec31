#include "ConvertNames.h"

#include "platform/files/FileNames.h"
#include "viewer/FileUtils.h"
#include "viewer/PaneFit.h"

QString ConvertedFileNameFor(const QString &Source, const QString &Ext)
{
    const qsizetype Slash = Source.lastIndexOf('/');
    const QString Folder = Source.left(Slash + 1);
    const QString Name = Source.mid(Slash + 1);
    const qsizetype Dot = Name.indexOf('.');
    const QString Stem = Dot < 0 ? Name + '.' : Name.left(Dot + 1);
    return Folder + Stem + Ext;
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
