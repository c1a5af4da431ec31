#pragma once
// File associations: the program becomes the opener of a picture type through the XDG desktop
// entry "morvane.desktop" in the user's applications folder and the user's defaults in
// mimeapps.list. Every file is written under a temporary name and renamed into place, and of an
// existing mimeapps.list only the lines of the types associated change.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <stdexcept>

// A file of the associations that cannot be written; the message names it.
class ERegistryError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char *kDesktopEntryName = "morvane.desktop";
inline constexpr const char *kIconName = "morvane";

// Where the associations are written, and what they start.
struct TAssociationPlaces
{
    QString ApplicationsFolder; // the desktop entry; $XDG_DATA_HOME/applications
    QString ConfigFolder;       // mimeapps.list; $XDG_CONFIG_HOME
    QString IconsFolder;        // the program's icon; $XDG_DATA_HOME/icons
    QString ProgramPath;        // what the desktop entry starts: the running program
};
// The user's own places, from the XDG variables and their defaults.
TAssociationPlaces UserAssociationPlaces();

// The MIME types files of extension Ext ("JPG", no dot) have, by the extension alone.
QStringList MimeTypesForExtension(const QString &Ext);

// The desktop entry that starts ProgramPath with one file, listing MimeTypes.
QByteArray DesktopEntryText(const QString &ProgramPath, const QStringList &MimeTypes);
// The MIME types an existing desktop entry lists.
QStringList DesktopEntryMimeTypes(const QByteArray &Entry);
// mimeapps.list with DesktopName the default of each of MimeTypes: their lines of the group
// "[Default Applications]" get DesktopName first (other programs named there stay after it), lines
// for types not there yet are added to that group, and every other byte stays as it was.
QByteArray SetDefaultApplications(const QByteArray &List, const QStringList &MimeTypes,
                                  const QString &DesktopName);

// Makes the program the opener of files with extension T ("JPG"): the desktop entry lists T's
// types besides those associated before, mimeapps.list names it their default, the icon is written
// when given, and the desktop's cache of desktop entries is refreshed where the tool for it is
// installed. Raises ERegistryError naming the file that cannot be written.
void AssociateType(const QString &T, const TAssociationPlaces &Places = UserAssociationPlaces(),
                   const QImage &Icon = QImage());
