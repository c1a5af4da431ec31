#include "ShellFolder.h"

#include "platform/files/FileNames.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>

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

// Which mounted file systems the user thinks of as drives: the root, and what the desktop
// mounts for the user (removable media and the traditional manual mount folder).
std::vector<ShellVolume> MountedVolumes()
{
    std::vector<ShellVolume> Result{{"/", QObject::tr("File System"), false}};
    for (const QStorageInfo &Storage : QStorageInfo::mountedVolumes()) {
        const QString Root = Storage.rootPath();
        if (!Storage.isValid() || !Storage.isReady() || Root == "/")
            continue;
        const bool UserMount =
            Root.startsWith("/media/") || Root.startsWith("/run/media/") || Root.startsWith("/mnt/");
        if (!UserMount)
            continue;
        QString Name = Storage.name();
        if (Name.isEmpty())
            Name = QFileInfo(Root).fileName();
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
