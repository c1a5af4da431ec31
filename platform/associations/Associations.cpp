/*
 * Registers the program as opener of a picture type by rewriting the user's desktop entry and
 * mimeapps.list. AssociateType drives it: it looks up the MIME types of the extension, merges them
 * with those the entry lists already, then writes the entry, the defaults and the icon, and
 * refreshes the desktop's cache last. The text functions between work on byte arrays alone and
 * touch no files; reading and writing go through ReadExisting and WriteReplacing, which throw
 * ERegistryError on failure, so a failed step ends the run with the earlier files already in
 * place.
 */
#include "Associations.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// An unset variable reads as empty, which is not an absolute path, so it takes the fallback under
// the home folder as well.
QString XdgFolder(const char *Variable, const char *Fallback)
{
    const QString Folder = qEnvironmentVariable(Variable);
    // freedesktop's base-directory rules say a relative path in these variables is to be ignored.
    return QDir::isAbsolutePath(Folder) ? Folder : QDir::homePath() + '/' + Fallback;
}

[[noreturn]] void CannotWrite(const QString &FileName, const QString &Reason)
{
    QString Message = "Cannot create " + QDir::toNativeSeparators(FileName);
    if (!Reason.isEmpty())
        Message += " (" + Reason + ")";
    Message += ", the user account may not have the required rights to change the file associations.";
    throw ERegistryError(Message.toStdString());
}

// A missing file gives an empty array, the same as an empty file. One that exists but cannot be
// opened throws instead; otherwise the callers would take it for empty and replace its contents.
QByteArray ReadExisting(const QString &FileName)
{
    QFile File(FileName);
    if (!File.exists())
        return {};
    if (!File.open(QIODevice::ReadOnly))
        CannotWrite(FileName, File.errorString());
    return File.readAll();
}

// Under a temporary name in the same folder, renamed over the old file only once it is complete.
void WriteReplacing(const QString &FileName, const QByteArray &Contents)
{
    if (!QDir().mkpath(QFileInfo(FileName).absolutePath()))
        CannotWrite(FileName, "its folder cannot be made");
    QSaveFile File(FileName);
    if (!File.open(QIODevice::WriteOnly))
        CannotWrite(FileName, File.errorString());
    // Until commit succeeds the old file stays untouched: a QSaveFile destroyed without it
    // discards the temporary file. A short write counts as a failure, for instance on a full disk.
    if (File.write(Contents) != Contents.size() || !File.commit())
        CannotWrite(FileName, File.errorString());
}

// The Exec key's value: the program as one quoted argument, escaped as the desktop entry format
// wants inside quotes, then for the string type, with "%" doubled so it is not a field code.
QString ExecValue(const QString &ProgramPath)
{
    // The order matters: the first pass puts a backslash before a special character, and the
    // replacement then doubles every backslash, the new ones included. So /opt/a$b becomes
    // /opt/a\$b and then /opt/a\\$b, and a single backslash in the path ends up as four. The field
    // code %f is appended after the percent signs are doubled, so it stays a field code.
    QString Quoted;
    for (const QChar C : ProgramPath) {
        if (C == '"' || C == '`' || C == '$' || C == '\\')
            Quoted += '\\';
        Quoted += C;
    }
    Quoted.replace('\\', "\\\\");
    Quoted.replace('%', "%%");
    return '"' + Quoted + "\" %f";
}

bool IsGroupHeader(const QByteArray &Line)
{
    const QByteArray Trimmed = Line.trimmed();
    return Trimmed.startsWith('[') && Trimmed.endsWith(']');
}

// Gives an empty key both for a line without "=" and for one that starts with it; callers take
// that as no entry.
QByteArray KeyOf(const QByteArray &Line)
{
    const qsizetype Equals = Line.indexOf('=');
    return Equals < 0 ? QByteArray() : Line.left(Equals).trimmed();
}

// The lines with their own line ends, so they go back exactly as they came.
QList<QByteArray> SplitKeepingEnds(const QByteArray &Text)
{
    // "a\nb" gives "a\n" and "b": the last line may lack an end, and joining the list restores the
    // text byte for byte.
    QList<QByteArray> Lines;
    qsizetype Start = 0;
    while (Start < Text.size()) {
        qsizetype End = Text.indexOf('\n', Start);
        End = End < 0 ? Text.size() : End + 1;
        Lines.append(Text.mid(Start, End - Start));
        Start = End;
    }
    return Lines;
}

QByteArray WithoutEnd(QByteArray Line)
{
    while (Line.endsWith('\n') || Line.endsWith('\r'))
        Line.chop(1);
    return Line;
}

void RefreshDesktopDatabase(const QString &ApplicationsFolder)
{
    const QString Tool = QStandardPaths::findExecutable("update-desktop-database");
    if (Tool.isEmpty())
        return;
    QProcess Process;
    // The program waits here, up to two seconds for the start and five for the end, before the
    // tool is killed. Its result is not checked, so a failed refresh does not fail the
    // association.
    Process.start(Tool, {"-q", ApplicationsFolder});
    // It takes milliseconds; a tool that hangs is left to finish on its own.
    if (Process.waitForStarted(2000) && !Process.waitForFinished(5000))
        Process.kill();
    Process.waitForFinished(1000);
}

} // namespace

TAssociationPlaces UserAssociationPlaces()
{
    const QString Data = XdgFolder("XDG_DATA_HOME", ".local/share");
    TAssociationPlaces Places;
    Places.ApplicationsFolder = Data + "/applications";
    Places.IconsFolder = Data + "/icons";
    Places.ConfigFolder = XdgFolder("XDG_CONFIG_HOME", ".config");
    Places.ProgramPath = QCoreApplication::applicationFilePath();
    return Places;
}

QStringList MimeTypesForExtension(const QString &Ext)
{
    QStringList Names;
    // The name is only matched against patterns, so no such file has to exist. An extension can
    // have several types, and an unknown one gives an empty list.
    for (const QMimeType &Type : QMimeDatabase().mimeTypesForFileName("file." + Ext.toLower()))
        Names.append(Type.name());
    return Names;
}

QByteArray DesktopEntryText(const QString &ProgramPath, const QStringList &MimeTypes)
{
    QString Text = "[Desktop Entry]\n"
                   "Type=Application\n"
                   "Name=Morvane\n"
                   "Comment=View and organise pictures\n"
                   "Exec=" +
                   ExecValue(ProgramPath) +
                   "\n"
                   "Icon=" +
                   QString(kIconName) +
                   "\n"
                   "Terminal=false\n"
                   "Categories=Graphics;Viewer;\n"
                   "MimeType=";
    for (const QString &Type : MimeTypes)
        Text += Type + ';';
    Text += '\n';
    return Text.toUtf8();
}

QStringList DesktopEntryMimeTypes(const QByteArray &Entry)
{
    bool InEntry = false;
    for (const QByteArray &Line : SplitKeepingEnds(Entry)) {
        // Other groups, such as desktop actions, may follow in the same file, so keys count only
        // while inside the main group. The first MimeType line found there is the answer.
        if (IsGroupHeader(Line))
            InEntry = Line.trimmed() == "[Desktop Entry]";
        else if (InEntry && KeyOf(Line) == "MimeType") {
            const QByteArray Value = WithoutEnd(Line.mid(Line.indexOf('=') + 1)).trimmed();
            QStringList Types = QString::fromUtf8(Value).split(';', Qt::SkipEmptyParts);
            for (QString &Type : Types)
                Type = Type.trimmed();
            return Types;
        }
    }
    return {};
}

QByteArray SetDefaultApplications(const QByteArray &List, const QStringList &MimeTypes,
                                  const QString &DesktopName)
{
    const QByteArray Group = "[Default Applications]";
    const QByteArray Desktop = DesktopName.toUtf8();
    QList<QByteArray> Lines = SplitKeepingEnds(List);
    // Types are struck off as their lines are found; what remains at the end needs new lines.
    QStringList Missing = MimeTypes;
    qsizetype GroupEnd = -1; // where lines for new types go: after the group's last entry
    bool InGroup = false;
    for (qsizetype I = 0; I < Lines.size(); ++I) {
        QByteArray &Line = Lines[I];
        if (IsGroupHeader(Line)) {
            InGroup = Line.trimmed() == Group;
            if (InGroup)
                GroupEnd = I + 1;
            continue;
        }
        if (!InGroup)
            continue;
        // Blank lines do not move the insertion point, so new entries join the group's last one
        // and the blank line before the next group stays where it is.
        if (!WithoutEnd(Line).trimmed().isEmpty())
            GroupEnd = I + 1;
        const QByteArray Key = KeyOf(Line);
        if (Key.isEmpty() || !MimeTypes.contains(QString::fromUtf8(Key)))
            continue;
        Missing.removeAll(QString::fromUtf8(Key));
        // This program goes first and the others keep their order; its own name is dropped from
        // the rest so that it is not listed twice. With DesktopName morvane.desktop,
        // "image/png=a.desktop;morvane.desktop;" becomes "image/png=morvane.desktop;a.desktop;".
        // The line's own end, "\n" or "\r\n", is put back after it.
        QByteArray Value = Desktop + ';';
        for (const QByteArray &Other : WithoutEnd(Line.mid(Line.indexOf('=') + 1)).split(';'))
            if (!Other.trimmed().isEmpty() && Other.trimmed() != Desktop)
                Value += Other.trimmed() + ';';
        const QByteArray End = Line.mid(WithoutEnd(Line).size());
        Line = Key + '=' + Value + End;
    }
    if (Missing.isEmpty())
        return Lines.join();
    QByteArray Added;
    for (const QString &Type : std::as_const(Missing))
        Added += Type.toUtf8() + '=' + Desktop + ";\n";
    // The group does not exist yet, so it is appended, set off by a blank line unless the list was
    // empty.
    if (GroupEnd < 0) {
        QByteArray Text = Lines.join();
        if (!Text.isEmpty() && !Text.endsWith('\n'))
            Text += '\n';
        if (!Text.isEmpty())
            Text += '\n';
        return Text + Group + '\n' + Added;
    }
    // The line before the new ones may be the file's last, without its line end.
    if (!Lines[GroupEnd - 1].endsWith('\n'))
        Lines[GroupEnd - 1] += '\n';
    Lines.insert(GroupEnd, Added);
    return Lines.join();
}

void AssociateType(const QString &T, const TAssociationPlaces &Places, const QImage &Icon)
{
    const QStringList Types = MimeTypesForExtension(T);
    const QString EntryName = Places.ApplicationsFolder + '/' + kDesktopEntryName;
    // The entry is written anew from the template, so the types it listed have to be read back
    // first or earlier associations would be lost. Its other contents are not carried over.
    QStringList Listed = DesktopEntryMimeTypes(ReadExisting(EntryName));
    for (const QString &Type : Types)
        if (!Listed.contains(Type))
            Listed.append(Type);
    WriteReplacing(EntryName, DesktopEntryText(Places.ProgramPath, Listed));

    const QString ListName = Places.ConfigFolder + "/mimeapps.list";
    const QByteArray Old = ReadExisting(ListName);
    const QByteArray New = SetDefaultApplications(Old, Types, kDesktopEntryName);
    // Equal contents are not written again; the existence test is needed because a missing file
    // reads as empty.
    if (New != Old || !QFile::exists(ListName))
        WriteReplacing(ListName, New);

    if (!Icon.isNull()) {
        // The width alone names the folder: an icon 48 pixels wide goes to hicolor/48x48/apps.
        const QString IconName = Places.IconsFolder + "/hicolor/" + QString("%1x%1").arg(Icon.width()) +
                                 "/apps/" + kIconName + ".png";
        QByteArray Png;
        QBuffer Buffer(&Png);
        Buffer.open(QIODevice::WriteOnly);
        Icon.save(&Buffer, "PNG");
        if (ReadExisting(IconName) != Png)
            WriteReplacing(IconName, Png);
    }
    RefreshDesktopDatabase(Places.ApplicationsFolder);
}
