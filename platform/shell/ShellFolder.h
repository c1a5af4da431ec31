#pragma once
// The shell namespace: folders that enumerate their children as item-id lists, report their
// attributes and names, order them, parse a path into a list and bind to a child folder. The
// desktop is the root; under it sit Home, Computer (the root file system and the mounted
// volumes the user sees), Trash and the entries of the desktop folder.

#include "ItemIDList.h"

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QMenu;
class QWidget;

// Attribute flags of an item; the values are those the namespace has always used, so masks
// written as numbers keep their meaning.
namespace SFGAO {
inline constexpr std::uint32_t CANCOPY = 0x1;
inline constexpr std::uint32_t CANMOVE = 0x2;
inline constexpr std::uint32_t CANLINK = 0x4;
inline constexpr std::uint32_t STORAGE = 0x8;
inline constexpr std::uint32_t CANRENAME = 0x10;
inline constexpr std::uint32_t CANDELETE = 0x20;
inline constexpr std::uint32_t HASPROPSHEET = 0x40;
inline constexpr std::uint32_t DROPTARGET = 0x100;
inline constexpr std::uint32_t LINK = 0x10000;
inline constexpr std::uint32_t SHARE = 0x20000;
inline constexpr std::uint32_t READONLY = 0x40000;
inline constexpr std::uint32_t HIDDEN = 0x80000;
inline constexpr std::uint32_t REMOVABLE = 0x2000000;
inline constexpr std::uint32_t FILESYSANCESTOR = 0x10000000;
inline constexpr std::uint32_t FOLDER = 0x20000000;
inline constexpr std::uint32_t FILESYSTEM = 0x40000000;
inline constexpr std::uint32_t HASSUBFOLDER = 0x80000000;
} // namespace SFGAO

// What an enumeration returns.
namespace SHCONTF {
inline constexpr std::uint32_t FOLDERS = 0x20;
inline constexpr std::uint32_t NONFOLDERS = 0x40;
inline constexpr std::uint32_t INCLUDEHIDDEN = 0x80;
} // namespace SHCONTF

// Which display name: the name shown alone, the name within its folder, or the parsing name
// (a file-system item's full path).
namespace SHGDN {
inline constexpr std::uint32_t NORMAL = 0;
inline constexpr std::uint32_t INFOLDER = 1;
inline constexpr std::uint32_t FORPARSING = 0x8000;
} // namespace SHGDN

// Flags of ShellContextMenu::QueryContextMenu.
namespace CMF {
inline constexpr std::uint32_t DEFAULTONLY = 0x1;
inline constexpr std::uint32_t EXPLORE = 0x4;
} // namespace CMF

// Special-folder ids.
namespace CSIDL {
inline constexpr int DESKTOP = 0;
inline constexpr int PROGRAMS = 2;
inline constexpr int CONTROLS = 3;
inline constexpr int PRINTERS = 4;
inline constexpr int PERSONAL = 5;
inline constexpr int FAVORITES = 6;
inline constexpr int STARTUP = 7;
inline constexpr int RECENT = 8;
inline constexpr int SENDTO = 9;
inline constexpr int BITBUCKET = 10;
inline constexpr int STARTMENU = 11;
inline constexpr int DESKTOPDIRECTORY = 16;
inline constexpr int DRIVES = 17;
inline constexpr int NETWORK = 18;
inline constexpr int NETHOOD = 19;
inline constexpr int FONTS = 20;
inline constexpr int TEMPLATES = 21;
} // namespace CSIDL

// Hands out the children of one folder, one list at a time; the caller owns each list.
class EnumIDList
{
public:
    virtual ~EnumIDList() = default;
    // The next child as a one-item list, or nullptr when there are no more.
    virtual ItemIDList *Next() = 0;
};

// The commands that can be run on a set of items of one folder.
class ShellContextMenu
{
public:
    virtual ~ShellContextMenu() = default;
    // Adds the commands as actions whose data are ids from First (at most Last); with
    // CMF::DEFAULTONLY only the default command. The default command becomes the menu's default
    // action. False when there is no command.
    virtual bool QueryContextMenu(QMenu &Menu, int First, int Last, std::uint32_t Flags) = 0;
    // Runs the command at Offset from the First id of QueryContextMenu.
    virtual bool InvokeCommand(int Offset, QWidget *Owner) = 0;
    // Runs the command with the verb ("open", "delete", "properties").
    virtual bool InvokeCommand(const QString &Verb, QWidget *Owner) = 0;
};

class ShellFolder
{
public:
    virtual ~ShellFolder() = default;

    // nullptr when the folder cannot be read.
    virtual std::unique_ptr<EnumIDList> EnumObjects(QWidget *Owner, std::uint32_t Flags) = 0;
    // The folder of a child (the list may run several levels deep); nullptr when it is none.
    virtual std::shared_ptr<ShellFolder> BindToObject(const ItemIDList *IDList) = 0;
    // The flags of Mask that apply to the item (one level).
    virtual std::uint32_t GetAttributesOf(const ItemIDList *IDList, std::uint32_t Mask) = 0;
    // An empty string when the item has no such name.
    virtual QString GetDisplayNameOf(const ItemIDList *IDList, std::uint32_t Flags) = 0;
    // Negative, zero or positive as the first list sorts before, with or after the second.
    virtual int CompareIDs(const ItemIDList *First, const ItemIDList *Second) = 0;
    // The list of the item that Name addresses relative to this folder (an absolute path, or
    // a name within it); nullptr when there is no such item. Attributes, when given, receives
    // the attributes of the item.
    virtual ItemIDList *ParseDisplayName(QWidget *Owner, const QString &Name, std::uint32_t *Attributes) = 0;
    // Renames the item; the new one-item list, or nullptr when the rename was refused.
    virtual ItemIDList *SetNameOf(QWidget *Owner, const ItemIDList *IDList, const QString &NewName) = 0;
    // The command set of the items (one-level lists of this folder); nullptr when none.
    virtual std::unique_ptr<ShellContextMenu> GetUIObjectOf(QWidget *Owner,
                                                            std::span<const ItemIDList *const> IDLists) = 0;
};

// What the system tells of a folder without reading it: its link count and the type of the file
// system that holds it (the magic number of statfs).
struct FolderLinks
{
    std::uint64_t Count = 0;
    std::uint32_t FileSystemType = 0;
};

struct ShellVolume
{
    QString RootPath;
    QString DisplayName;
    bool Removable = false;
};

// The mount point that a root as Qt decodes it stands for, found by its bytes in MountPoints (the
// system's mount table), as a carrying string (platform/files/FileNames.h); empty when no mount
// point or more than one decodes to Root, so that no volume stands for another one.
QString MountPointByBytes(const QString &Root, const std::vector<QByteArray> &MountPoints);

// Where the namespace finds the user's folders and how it reaches the desktop. Tests install
// one that points at a temporary tree and records what would be opened.
struct ShellEnvironment
{
    QString Home;
    QString Desktop;   // the XDG desktop folder; equal to Home when the user has none
    QString Documents; // empty when there is none
    QString Templates; // empty when there is none
    QString DataHome;  // $XDG_DATA_HOME: the trash, applications and fonts live here
    QString ConfigHome;
    std::function<std::vector<ShellVolume>()> Volumes;
    std::function<bool(const QUrl &)> OpenUrl;
    std::function<void(QWidget *, const QStringList &)> ShowProperties;
    // The link count of a folder (a native path); nothing when it is no folder. Unset: stat and
    // statfs. Tests play a file system that fakes the count with it.
    std::function<std::optional<FolderLinks>(const QByteArray &)> StatFolder;

    QString TrashDir() const { return DataHome + "/Trash"; }
    // The environment of the running session.
    static ShellEnvironment System();
};

void SetShellEnvironment(ShellEnvironment Environment);
const ShellEnvironment &GetShellEnvironment();

// The root of the namespace.
std::shared_ptr<ShellFolder> SHGetDesktopFolder();
// The absolute list of a special folder, or nullptr when it has no equivalent here or is absent.
ItemIDList *SHGetSpecialFolderLocation(QWidget *Owner, int Folder);
// The file-system path of an absolute list; empty for a virtual item (Computer, Trash).
QString SHGetPathFromIDList(const ItemIDList *IDList);
// The index in the system image list of the small icon of an absolute list; -1 on failure.
int SHGetFileIconIndex(const ItemIDList *IDList, bool Open);

// The system image list: every icon the namespace hands out, by index.
// The index of a file's icon by its name's type, or of the folder icon, without reading the file.
int SystemImageListFileIndex(const QString &Name, bool Folder, bool Open);
QIcon SystemImageListIcon(int Index);
int SystemImageListCount();
