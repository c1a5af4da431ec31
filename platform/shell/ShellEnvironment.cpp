#include "ShellFolder.h"

#include "platform/files/FileNames.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>

#include <cstdio>
#include <memory>
#include <mntent.h>
#include <mutex>

namespace {

QString Location(QStandardPaths::StandardLocation Kind)
{
    return QStandardPaths::writableLocation(Kind);
}

// The templates folder is only known to xdg-user-dirs; pointing it at the home folder is how
// that file says "none".
QString TemplatesDir(const QString &ConfigHome, const QString &Home)
{
    QFile File(ConfigHome + "/user-dirs.dirs");
    if (!File.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    static const QRegularExpression Line(R"(^\s*XDG_TEMPLATES_DIR\s*=\s*"([^"]*)\")");
    while (!File.atEnd()) {
        const QRegularExpressionMatch Match = Line.match(QString::fromUtf8(File.readLine()));
        if (!Match.hasMatch())
            continue;
        QString Path = Match.captured(1);
        Path.replace("$HOME", Home);
        Path = QDir::cleanPath(Path);
        return Path == QDir::cleanPath(Home) ? QString() : Path;
    }
    return {};
}

// The mount points as the system's table has them: bytes, with its octal escapes undone.
std::vector<QByteArray> MountPoints()
{
    std::vector<QByteArray> Result;
    const std::unique_ptr<FILE, int (*)(FILE *)> Table(setmntent("/proc/self/mounts", "r"), endmntent);
    mntent Entry;
    char Buffer[4096];
    while (Table && getmntent_r(Table.get(), &Entry, Buffer, sizeof Buffer))
        Result.emplace_back(Entry.mnt_dir);
    return Result;
}

// Which mounted file systems the user thinks of as drives: the root, and what the desktop
// mounts for the user (removable media and the traditional manual mount folder).
std::vector<ShellVolume> MountedVolumes()
{
    std::vector<ShellVolume> Result{{"/", QObject::tr("File System"), false}};
    std::vector<QByteArray> Points;
    for (const QStorageInfo &Storage : QStorageInfo::mountedVolumes()) {
        QString Root = Storage.rootPath();
        if (!Storage.isValid() || !Storage.isReady() || Root == "/")
            continue;
        const bool UserMount =
            Root.startsWith("/media/") || Root.startsWith("/run/media/") || Root.startsWith("/mnt/");
        if (!UserMount)
            continue;
        // Qt decodes a mount point that is not valid UTF-8 into the path of another folder.
        if (Root.contains(QChar::ReplacementCharacter)) {
            if (Points.empty())
                Points = MountPoints();
            Root = MountPointByBytes(Root, Points);
            if (Root.isEmpty())
                continue;
        }
        QString Name = Storage.name();
        if (Name.isEmpty())
            Name = FileNameForDisplay(Root.mid(Root.lastIndexOf('/') + 1));
        Result.push_back({Root, Name, !Root.startsWith("/mnt/")});
    }
    return Result;
}

void ShowPropertiesBox(QWidget *Owner, const QStringList &Paths)
{
    QStringList Lines;
    const QLocale Locale;
    for (const QString &Path : Paths) {
        // Asked through the path's bytes, so a name that is not valid UTF-8 shows its own
        // values, not those of the file whose name only looks like it.
        const TFileStatus Status = FileStatus(Path);
        const qsizetype Slash = Path.lastIndexOf('/');
        const QString Name = Path.mid(Slash + 1);
        Lines << FileNameForDisplay(Name.isEmpty() ? Path : Name);
        Lines << QObject::tr("Location: %1")
                     .arg(FileNameForDisplay(Slash <= 0 ? QStringLiteral("/") : Path.left(Slash)));
        if (Status.Regular)
            Lines << QObject::tr("Size: %1").arg(Locale.formattedDataSize(Status.Size));
        Lines << QObject::tr("Modified: %1").arg(Locale.toString(Status.Modified, QLocale::ShortFormat));
        Lines << QObject::tr("Writable: %1").arg(Status.Writable ? QObject::tr("yes") : QObject::tr("no"));
        Lines << QString();
    }
    QMessageBox::information(Owner, QObject::tr("Properties"), Lines.join('\n').trimmed());
}

std::mutex EnvironmentLock;

ShellEnvironment &Current()
{
    static ShellEnvironment Environment = ShellEnvironment::System();
    return Environment;
}

} // namespace

QString MountPointByBytes(const QString &Root, const std::vector<QByteArray> &MountPoints)
{
    QString Found;
    for (const QByteArray &Point : MountPoints) {
        if (QFile::decodeName(Point) != Root)
            continue;
        // A folder mounted on twice is listed twice; only two different folders are in doubt.
        const QString Name = FileNameFromBytes(Point);
        if (!Found.isEmpty() && Found != Name)
            return {};
        Found = Name;
    }
    return Found;
}

ShellEnvironment ShellEnvironment::System()
{
    ShellEnvironment Result;
    Result.Home = QDir::homePath();
    Result.Desktop = Location(QStandardPaths::DesktopLocation);
    Result.Documents = Location(QStandardPaths::DocumentsLocation);
    Result.DataHome = Location(QStandardPaths::GenericDataLocation);
    Result.ConfigHome = Location(QStandardPaths::GenericConfigLocation);
    Result.Templates = TemplatesDir(Result.ConfigHome, Result.Home);
    Result.Volumes = MountedVolumes;
    Result.OpenUrl = [](const QUrl &Url) { return QDesktopServices::openUrl(Url); };
    Result.ShowProperties = ShowPropertiesBox;
    return Result;
}

void SetShellEnvironment(ShellEnvironment Environment)
{
    const std::lock_guard Guard(EnvironmentLock);
    Current() = std::move(Environment);
}

const ShellEnvironment &GetShellEnvironment()
{
    return Current();
}
