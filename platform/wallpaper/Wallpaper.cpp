/*
 * Sets the wallpaper by running the command-line tools of the current desktop. SetDesktopWallpaper
 * checks the file name, finds the desktop from the environment and passes the work to the setter
 * for GNOME, KDE or Xfce. The setters start their tools through Run, which prefers an installed
 * command runner over a real process and turns a failure into EWallpaperError. A setter may run
 * several tools in turn, so an error part way leaves the earlier changes in place.
 */
#include "Wallpaper.h"

#include "platform/files/FileNames.h"

#include <QProcess>
#include <QUrl>

namespace {

// Applies to starting and to finishing separately, so one tool can hold up the caller for up to
// twice this time.
constexpr int kToolTimeoutMs = 10000;

bool RunTool(const QString &Program, const QStringList &Arguments, QString *Output)
{
    QProcess Process;
    Process.start(Program, Arguments);
    if (!Process.waitForStarted(kToolTimeoutMs) || !Process.waitForFinished(kToolTimeoutMs))
        return false;
    if (Output)
        *Output = QString::fromLocal8Bit(Process.readAllStandardOutput());
    // A crash and a non-zero exit code both count as failure; Output has been filled by then in
    // either case.
    return Process.exitStatus() == QProcess::NormalExit && Process.exitCode() == 0;
}

// The one shared runner. While it is empty, Run starts real processes through RunTool.
TWallpaperCommand &Runner()
{
    static TWallpaperCommand Value;
    return Value;
}

void Run(const QString &Program, const QStringList &Arguments, QString *Output = nullptr)
{
    const bool Ok = Runner() ? Runner()(Program, Arguments, Output) : RunTool(Program, Arguments, Output);
    if (!Ok)
        throw EWallpaperError(QString("Could not set the wallpaper: %1 failed").arg(Program).toStdString());
}

bool IsNone(const QString &FileName)
{
    return FileName == "(None)";
}

void SetGnome(const QString &FileName, const QString &Tile, const QString &Style)
{
    const QString Schema = "org.gnome.desktop.background";
    if (IsNone(FileName)) {
        Run("gsettings", {"set", Schema, "picture-options", "none"});
        return;
    }
    const QString Uri = QUrl::fromLocalFile(FileName).toString();
    // Tiling wins over the style: Tile "1" with Style "2" gives "wallpaper", and Style "2" alone
    // gives "stretched".
    const QString Options = Tile == "1" ? "wallpaper" : Style == "2" ? "stretched" : "centered";
    Run("gsettings", {"set", Schema, "picture-uri", Uri});
    // The dark-style key exists from GNOME 42 on; older versions lack it, which is not an error.
    QString Keys;
    Run("gsettings", {"list-keys", Schema}, &Keys);
    if (Keys.split('\n').contains("picture-uri-dark"))
        Run("gsettings", {"set", Schema, "picture-uri-dark", Uri});
    Run("gsettings", {"set", Schema, "picture-options", Options});
}

void SetKde(const QString &FileName)
{
    if (IsNone(FileName))
        throw EWallpaperError("Removing the wallpaper is not supported on this desktop");
    Run("plasma-apply-wallpaperimage", {FileName});
}

void SetXfce(const QString &FileName, const QString &Tile, const QString &Style)
{
    // Xfce keeps one wallpaper per monitor and workspace; set every one of them.
    QString Properties;
    Run("xfconf-query", {"-c", "xfce4-desktop", "-l"}, &Properties);
    // Follows the same order as for GNOME, with the no-picture case first: Tile "1" gives "2"
    // whatever Style says.
    const QString ImageStyle = IsNone(FileName) ? "0" : Tile == "1" ? "2" : Style == "2" ? "3" : "1";
    bool Found = false;
    for (const QString &Property : Properties.split('\n', Qt::SkipEmptyParts)) {
        const QString Name = Property.trimmed();
        if (!Name.endsWith("/last-image"))
            continue;
        Found = true;
        // The style is stored beside the image, so cutting the 10 characters of "last-image" from
        // ".../workspace0/last-image" leaves the prefix for ".../workspace0/image-style".
        const QString Base = Name.chopped(QStringLiteral("last-image").size());
        // Without a picture only the style changes, and the stored image name stays.
        if (!IsNone(FileName))
            Run("xfconf-query", {"-c", "xfce4-desktop", "-p", Name, "-s", FileName});
        Run("xfconf-query", {"-c", "xfce4-desktop", "-p", Base + "image-style", "-s", ImageStyle});
    }
    if (!Found)
        throw EWallpaperError("Could not set the wallpaper: the desktop has no monitor settings");
}

} // namespace

TDesktopKind CurrentDesktopKind()
{
    // The variable may hold several names separated by colons, and the first known one decides:
    // "ubuntu:GNOME" passes over "ubuntu" and gives dkGnome.
    const QStringList Names = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower().split(':');
    for (const QString &Name : Names) {
        if (Name == "gnome" || Name == "unity" || Name == "x-cinnamon" || Name == "budgie")
            return TDesktopKind::dkGnome;
        if (Name == "kde")
            return TDesktopKind::dkKde;
        if (Name == "xfce")
            return TDesktopKind::dkXfce;
    }
    return TDesktopKind::dkUnknown;
}

// Returns normally only if the name can be passed on and the desktop is supported; otherwise it
// throws. It changes nothing, so it can also be called ahead of SetDesktopWallpaper.
void CheckWallpaperName(const QString &FileName)
{
    // The desktops' tools take the name as text, which for a name that is not valid UTF-8 names
    // the file that only looks like it.
    if (HasRawFileNameBytes(FileName))
        throw EWallpaperError(
            QString("%1 cannot be made the wallpaper: the desktop takes only names that are valid UTF-8")
                .arg(FileNameForDisplay(FileName))
                .toStdString());
    if (CurrentDesktopKind() == TDesktopKind::dkUnknown)
        throw EWallpaperError("Setting the wallpaper is not supported on this desktop");
}

void SetDesktopWallpaper(const QString &FileName, const QString &Tile, const QString &Style)
{
    CheckWallpaperName(FileName);
    switch (CurrentDesktopKind()) {
    case TDesktopKind::dkGnome:
        SetGnome(FileName, Tile, Style);
        return;
    case TDesktopKind::dkKde:
        SetKde(FileName);
        return;
    case TDesktopKind::dkXfce:
        SetXfce(FileName, Tile, Style);
        return;
    case TDesktopKind::dkUnknown:
        break;
    }
    throw EWallpaperError("Setting the wallpaper is not supported on this desktop");
}

// An empty value brings back the real processes.
void SetWallpaperCommandRunner(TWallpaperCommand Value)
{
    Runner() = std::move(Value);
}
