#include "ExternalEditor.h"

#include "platform/files/FileNames.h"

#include <QProcess>

TEditorLaunch ExternalEditorLaunch(const QString &Path,
                                   const std::function<QString(const QString &)> &ReadEditor)
{
    const QString Name = Path.mid(Path.lastIndexOf('/') + 1);
    const qsizetype Dot = Name.lastIndexOf('.');
    QString Ext = Dot < 0 ? QString() : FileNameForDisplay(Name.mid(Dot)).toUpper();
    // The long spelling is the same type, as the list's masks take it.
    if (Ext == ".JPEG")
        Ext = ".JPG";
    Ext = Ext.left(4);
    TEditorLaunch Launch;
    if (Ext != ".JPG" && Ext != ".GIF" && Ext != ".BMP" && Ext != ".ICO") {
        Launch.Message = "File type of " + Ext + " not supported";
        return Launch;
    }
    const QString Type = Ext.mid(1);
    const QString Editor = ReadEditor(Type + " Editor");
    const QStringList Command = QProcess::splitCommand(Editor);
    if (!(Editor > QStringLiteral(" ")) || Command.isEmpty()) {
        Launch.Message = "You need to select a " + Type + " editor under File/Set Preferences...";
        Launch.AskPreferences = true;
        return Launch;
    }
    // Another program gets the name as text; one that is not valid UTF-8 would reach another file.
    if (HasRawFileNameBytes(Path)) {
        Launch.Message =
            FileNameForDisplay(Path) + " cannot be handed to another program: its name is not valid UTF-8.";
        return Launch;
    }
    Launch.Program = Command.first();
    Launch.Arguments = Command.mid(1);
    Launch.Arguments.append(Path);
    return Launch;
}
