#pragma once
// The desktop wallpaper, set through the desktop's own tools: GNOME through gsettings, KDE Plasma
// through plasma-apply-wallpaperimage, Xfce through xfconf-query. Other desktops are refused with
// "Setting the wallpaper is not supported on this desktop".

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

class EWallpaperError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

enum class TDesktopKind { dkUnknown, dkGnome, dkKde, dkXfce };

// The desktop named by XDG_CURRENT_DESKTOP (a ":"-separated list; Unity, Cinnamon and Budgie take
// GNOME's settings).
TDesktopKind CurrentDesktopKind();

// Makes FileName the wallpaper; "(None)" removes it. Tile "1" tiles the picture; Style "2"
// stretches it; otherwise it is centred. Raises EWallpaperError naming what failed.
void SetDesktopWallpaper(const QString &FileName, const QString &Tile, const QString &Style);
// Raises EWallpaperError naming the file when the desktop cannot be given its name, or saying so
// when this desktop's wallpaper cannot be set at all.
void CheckWallpaperName(const QString &FileName);

// Runs a desktop tool and gives its standard output; false when it cannot start or fails. Tests
// replace it; empty restores the real one.
using TWallpaperCommand =
    std::function<bool(const QString &Program, const QStringList &Arguments, QString *Output)>;
void SetWallpaperCommandRunner(TWallpaperCommand Runner);
