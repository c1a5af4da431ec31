// The folders of the namespace: the desktop root, Computer, and plain file-system folders
// (Home, the volumes, the trash's files and everything below them).
#include "ShellFolder.h"

#include "ShellCommands.h"
#include "ShellItems.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileOperations.h"

#include <QDir>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ShellItems;

namespace {

// Computer and the trash have no path to parse, so these names stand in for one. GetDisplayNameOf
// hands them out and ParseDisplayName compares the whole text, so both directions must keep using
// the same constants.
const QString ComputerParseName = QStringLiteral("computer:///");
const QString TrashParseName = QStringLiteral("trash:///");

// Walks once over items that were made beforehand, so changes on disk during a walk do not show.
// The enumerator owns the items not yet fetched and frees them when it is destroyed.
class VectorEnum : public EnumIDList
{
public:
    explicit VectorEnum(std::vector<ItemIDListPtr> Items) : Items(std::move(Items)) {}
    ItemIDList *Next() override
    {
        if (Position >= Items.size())
            return nullptr;
        // The caller owns the returned item. The null pointer that release leaves in the vector
        // keeps the destructor from freeing the same item again.
        return Items[Position++].release();
    }

private:
    std::vector<ItemIDListPtr> Items;
    std::size_t Position = 0;
};

// Null means the directory could not be scanned; an empty directory gives an enumerator whose
// first Next returns null. Callers can therefore tell the two cases apart.
std::unique_ptr<EnumIDList> EnumEntries(const QString &Path, std::uint32_t Flags)
{
    std::vector<DirEntry> Entries;
    if (!ScanDirectory(Path, Flags, Entries))
        return nullptr;
    std::vector<ItemIDListPtr> Items;
    Items.reserve(Entries.size());
    for (const DirEntry &Found : Entries) {
        // The two bits are independent: an entry reported as both a folder and a link carries
        // both.
        const std::uint8_t ItemFlags = (Found.Folder ? Folder : 0) | (Found.Link ? Link : 0);
        // An entry for which no item can be made is left out, and the rest of the listing goes on.
        if (ItemIDList *Item = Make(ShellItems::Entry, ItemFlags, Found.Name))
            Items.emplace_back(Item);
    }
    return std::make_unique<VectorEnum>(std::move(Items));
}

// Uses lstat first, so a dangling link still counts as existing. Flags is written only when the
// result is true. A link to a directory gives Link and Folder, a link to a file or to nothing
// gives Link alone.
bool Exists(const QString &Path, std::uint8_t *Flags)
{
    const QByteArray Native = FileNameToBytes(Path);
    struct stat Info;
    if (lstat(Native.constData(), &Info) != 0)
        return false;
    *Flags = 0;
    if (S_ISLNK(Info.st_mode)) {
        *Flags |= Link;
        // This second call follows the link and overwrites Info, so the link test has to come
        // before it.
        if (stat(Native.constData(), &Info) == 0 && S_ISDIR(Info.st_mode))
            *Flags |= Folder;
    } else if (S_ISDIR(Info.st_mode)) {
        *Flags |= Folder;
    }
    return true;
}

// A valid file name within one folder.
bool IsPlainName(const QString &Name)
{
    // A slash would reach into another folder, and a null character would cut the name short in
    // the C file calls.
    return !Name.isEmpty() && Name != "." && Name != ".." && !Name.contains('/') && !Name.contains(QChar(0));
}

// Compares two lists item by item with the shared item order.
int CompareLists(const ItemIDList *First, const ItemIDList *Second)
{
    while (true) {
        const bool EndFirst = ItemIDSize(First) == 0;
        const bool EndSecond = ItemIDSize(Second) == 0;
        // A list that ends first sorts first, so a folder comes before its own contents: [Home]
        // against [Home][a] gives -1. Testing both ends here also means that CompareRaw gets two
        // real items.
        if (EndFirst || EndSecond)
            return EndFirst == EndSecond ? 0 : (EndFirst ? -1 : 1);
        const int Order = CompareRaw(First, Second);
        if (Order != 0)
            return Order;
        First = NextItemID(First);
        Second = NextItemID(Second);
    }
}

// Applies the attribute in/out protocol of ParseDisplayName to a freshly parsed list.
void ReportAttributes(ShellFolder &Folder, const ItemIDList *IDList, std::uint32_t *Attributes)
{
    // On entry the value is the mask of wanted attributes, on return it is the answer; a null
    // pointer means the caller does not want any.
    if (!Attributes)
        return;
    if (ItemIDSize(IDList) == 0) {
        *Attributes = 0;
        return;
    }
    // A single item belongs to this folder, which can answer for it directly.
    if (!NextItemID(IDList) || ItemIDSize(NextItemID(IDList)) == 0) {
        *Attributes = Folder.GetAttributesOf(IDList, *Attributes);
        return;
    }
    // Attributes describe the last item and are asked of the folder that holds it: for [a][b][c]
    // this opens [a][b] and asks about [c]. If that folder cannot be opened the answer is 0.
    ItemIDListPtr Parent(CopyParent(IDList));
    std::shared_ptr<ShellFolder> ParentFolder = Folder.BindToObject(Parent.get());
    *Attributes = ParentFolder ? ParentFolder->GetAttributesOf(LastItem(IDList), *Attributes) : 0;
}

// A folder known by its path, in which each item is the name of one entry. The constructor does
// not check the path; BindToObject checks a child before making a folder for it.
class FileSystemFolder : public ShellFolder
{
public:
    explicit FileSystemFolder(QString Path) : Path(std::move(Path)) {}

    // The path of a list relative to this folder; empty when an item is not a plain entry.
    QString PathOf(const ItemIDList *IDList) const
    {
        QString Result = Path;
        // An empty or null list skips the loop and gives the folder's own path.
        for (const ItemIDList *At = IDList; At && ItemIDSize(At) != 0; At = NextItemID(At)) {
            const Item Entry = Read(At);
            // The names come from the list and not from a scan, so an item such as ".." or "a/b"
            // must end here, or the joined path could leave the folder.
            if (!Entry.Valid || Entry.Kind != ShellItems::Entry || !IsPlainName(Entry.Name))
                return {};
            Result = JoinPath(Result, Entry.Name);
        }
        return Result;
    }

    std::unique_ptr<EnumIDList> EnumObjects(QWidget *, std::uint32_t Flags) override
    {
        return EnumEntries(Path, Flags);
    }

    std::shared_ptr<ShellFolder> BindToObject(const ItemIDList *IDList) override
    {
        // An empty list means this folder itself; the caller gets a new object for the same path.
        if (ItemIDSize(IDList) == 0)
            return std::make_shared<FileSystemFolder>(Path);
        // The whole list is turned into one path at once, so no folder objects are made for the
        // levels in between. A path that is not a directory gives null.
        const QString Child = PathOf(IDList);
        if (Child.isEmpty() || !IsDirectoryPath(Child))
            return nullptr;
        return std::make_shared<FileSystemFolder>(Child);
    }

    std::uint32_t GetAttributesOf(const ItemIDList *IDList, std::uint32_t Mask) override
    {
        // Only the first item is looked at. For a deeper list the caller must bind to the parent
        // and pass the last item, as ReportAttributes does.
        const Item Entry = Read(IDList);
        if (!Entry.Valid || Entry.Kind != ShellItems::Entry)
            return 0;
        return EntryAttributes(JoinPath(Path, Entry.Name), Entry, Mask, FolderWritable());
    }

    QString GetDisplayNameOf(const ItemIDList *IDList, std::uint32_t Flags) override
    {
        if (ItemIDSize(IDList) == 0)
            return {};
        // The parsing name is the full path of the whole list, while the display name below is
        // that of the last item alone. For [a][b] in "/data" they are "/data/a/b" and "b".
        if (Flags & SHGDN::FORPARSING)
            return PathOf(IDList);
        const Item Entry = Read(LastItem(IDList));
        return Entry.Valid ? FileNameForDisplay(Entry.Name) : QString();
    }

    int CompareIDs(const ItemIDList *First, const ItemIDList *Second) override
    {
        return CompareLists(First, Second);
    }

    // Takes a relative name or an absolute path inside this folder. Each part must exist on disk,
    // otherwise the result is null and Attributes stays untouched. The caller owns the returned
    // list.
    ItemIDList *ParseDisplayName(QWidget *, const QString &Name, std::uint32_t *Attributes) override
    {
        if (Name.isEmpty())
            return nullptr;
        QString Relative = Name;
        if (QDir::isAbsolutePath(Name)) {
            const QString Clean = QDir::cleanPath(Name);
            const QString Base = QDir::cleanPath(Path);
            // The folder's own path leaves nothing to split, so the result is an empty list, which
            // is a success and not the same as null.
            if (Clean == Base) {
                Relative.clear();
            } else {
                // The slash at the end keeps similar names apart: with the base "/data", "/data/a"
                // becomes "a" but "/database" is refused. The root "/" already ends in one, and a
                // second would match nothing in a cleaned path.
                const QString Prefix = Base.endsWith('/') ? Base : Base + '/';
                if (!Clean.startsWith(Prefix))
                    return nullptr;
                Relative = Clean.mid(Prefix.size());
            }
        }
        ItemIDListPtr Result(MakeEmptyItemIDList());
        QString Current = Path;
        // Empty parts are skipped, so "a//b" reads as "a/b". A relative name is not cleaned
        // beforehand, so "." and ".." reach IsPlainName and fail the parse.
        for (const QString &Part : Relative.split('/', Qt::SkipEmptyParts)) {
            std::uint8_t Flags = 0;
            if (!IsPlainName(Part) || !Exists(JoinPath(Current, Part), &Flags))
                return nullptr;
            Current = JoinPath(Current, Part);
            ItemIDListPtr Item(Make(ShellItems::Entry, Flags, Part));
            if (!Item)
                return nullptr;
            // The longer list is built from the old one before reset frees the old one.
            Result.reset(ConcatItemIDLists(Result.get(), Item.get()));
            if (!Result)
                return nullptr;
        }
        ReportAttributes(*this, Result.get(), Attributes);
        return Result.release();
    }

    // Returns a new item for the entry under its new name, owned by the caller, or null when
    // nothing was renamed. IDList itself is not changed, so the caller has to replace it.
    ItemIDList *SetNameOf(QWidget *, const ItemIDList *IDList, const QString &NewName) override
    {
        const Item Entry = Read(IDList);
        if (!Entry.Valid || Entry.Kind != ShellItems::Entry || !IsPlainName(NewName))
            return nullptr;
        // A name that is not valid UTF-8 is edited as it is shown; handed back unchanged it leaves
        // the item as it is rather than renaming it to the name it only looks like.
        if (Entry.Name == NewName || FileNameForDisplay(Entry.Name) == NewName)
            return CopyFirstItemID(IDList);
        if (RenameWithoutReplacing(JoinPath(Path, Entry.Name), JoinPath(Path, NewName)) != 0)
            return nullptr;
        // A rename does not change whether the entry is a folder or a link, so the old flags are
        // carried over without asking the disk again.
        return Make(ShellItems::Entry, Entry.Flags, NewName);
    }

    std::unique_ptr<ShellContextMenu> GetUIObjectOf(QWidget *,
                                                    std::span<const ItemIDList *const> IDLists) override
    {
        std::vector<ShellTarget> Targets;
        // One item that cannot be resolved gives up the whole menu, so a command never acts on
        // just a part of the selection.
        for (const ItemIDList *IDList : IDLists) {
            const QString Child = PathOf(IDList);
            if (Child.isEmpty())
                return nullptr;
            // The last field is true for ordinary entries and false for volumes and for Home,
            // Computer and the trash.
            Targets.push_back({Child, FileNameUrl(Child), true});
        }
        return MakeShellContextMenu(std::move(Targets));
    }

    static std::uint32_t EntryAttributes(const QString &ChildPath, const Item &Entry, std::uint32_t Mask,
                                         bool ParentWritable)
    {
        std::uint32_t Result = SFGAO::FILESYSTEM | SFGAO::CANCOPY | SFGAO::CANLINK | SFGAO::HASPROPSHEET;
        // Renaming, deleting and moving change the directory that holds the entry, so they depend
        // on the parent's permissions and not on the entry's own.
        if (ParentWritable)
            Result |= SFGAO::CANRENAME | SFGAO::CANDELETE | SFGAO::CANMOVE;
        if (Entry.Flags & Folder) {
            Result |= SFGAO::FOLDER | SFGAO::FILESYSANCESTOR | SFGAO::STORAGE | SFGAO::DROPTARGET;
            // Looking for subfolders is extra work for each entry, so it is done only when the
            // mask asks for it; the READONLY test below follows the same rule.
            if ((Mask & SFGAO::HASSUBFOLDER) && HasSubfolder(ChildPath))
                Result |= SFGAO::HASSUBFOLDER;
        }
        if (Entry.Flags & Link)
            Result |= SFGAO::LINK;
        if (Entry.Name.startsWith('.'))
            Result |= SFGAO::HIDDEN;
        if ((Mask & SFGAO::READONLY) && access(FileNameToBytes(ChildPath).constData(), W_OK) != 0)
            Result |= SFGAO::READONLY;
        // The bits above are set without regard to the mask, so this step limits the answer to
        // what was asked.
        return Result & Mask;
    }

private:
    bool FolderWritable()
    {
        // One access call serves all entries of a listing. The answer is kept as long as the
        // object lives, so a later change of permissions shows only in a new folder object. A
        // directory needs both write and search permission before its entries can be changed.
        if (Writable < 0)
            Writable = access(FileNameToBytes(Path).constData(), W_OK | X_OK) == 0 ? 1 : 0;
        return Writable == 1;
    }

    QString Path;
    // -1 until FolderWritable first asks, then 0 or 1.
    int Writable = -1;
};

// Without a volume callback the file-system root stands as the single volume. A callback's list is
// taken as it is, even when it is empty.
std::vector<ShellVolume> Volumes()
{
    const ShellEnvironment &Environment = GetShellEnvironment();
    if (Environment.Volumes)
        return Environment.Volumes();
    return {{"/", "File System", false}};
}

// The name of an item here is the full root path of a volume, such as "/media/disk". It may
// contain slashes, so it must not go through PathOf, which accepts plain names only. Items below a
// volume are left to a FileSystemFolder made for that root.
class ComputerFolder : public ShellFolder
{
public:
    std::unique_ptr<EnumIDList> EnumObjects(QWidget *, std::uint32_t Flags) override
    {
        std::vector<ItemIDListPtr> Items;
        // Volumes count as folders, so a listing without folders gives an empty enumerator and not
        // null.
        if (Flags & SHCONTF::FOLDERS) {
            for (const ShellVolume &Volume : Volumes()) {
                if (ItemIDList *Item = Make(Entry, Folder, Volume.RootPath))
                    Items.emplace_back(Item);
            }
        }
        return std::make_unique<VectorEnum>(std::move(Items));
    }

    std::shared_ptr<ShellFolder> BindToObject(const ItemIDList *IDList) override
    {
        const Item Volume = Read(IDList);
        if (!Volume.Valid || Volume.Kind != Entry || !IsDirectoryPath(Volume.Name))
            return nullptr;
        auto Root = std::make_shared<FileSystemFolder>(Volume.Name);
        // The first item has been used up as the root. If nothing follows, FileSystemFolder takes
        // the empty rest as itself, so a volume and a folder below it need no separate cases.
        return Root->BindToObject(NextItemID(IDList));
    }

    std::uint32_t GetAttributesOf(const ItemIDList *IDList, std::uint32_t Mask) override
    {
        const Item Volume = Read(IDList);
        if (!Volume.Valid || Volume.Kind != Entry)
            return 0;
        // CANRENAME, CANDELETE and CANMOVE are left out for a volume, in keeping with SetNameOf,
        // which refuses each rename here.
        std::uint32_t Result = SFGAO::FOLDER | SFGAO::FILESYSTEM | SFGAO::FILESYSANCESTOR | SFGAO::STORAGE |
                               SFGAO::DROPTARGET | SFGAO::HASPROPSHEET;
        if ((Mask & SFGAO::HASSUBFOLDER) && HasSubfolder(Volume.Name))
            Result |= SFGAO::HASSUBFOLDER;
        if (Find(Volume.Name).Removable)
            Result |= SFGAO::REMOVABLE;
        return Result & Mask;
    }

    QString GetDisplayNameOf(const ItemIDList *IDList, std::uint32_t Flags) override
    {
        const Item Volume = Read(IDList);
        if (!Volume.Valid)
            return {};
        const ItemIDList *Rest = NextItemID(IDList);
        if (ItemIDSize(Rest) != 0) {
            // The parsing name still comes out as a full path, because the temporary folder starts
            // at the volume's root.
            FileSystemFolder Root(Volume.Name);
            return Root.GetDisplayNameOf(Rest, Flags);
        }
        if (Flags & SHGDN::FORPARSING)
            return Volume.Name;
        const ShellVolume Found = Find(Volume.Name);
        // A volume without a label, or one that is no longer listed, is shown by its root path.
        return Found.DisplayName.isEmpty() ? FileNameForDisplay(Volume.Name) : Found.DisplayName;
    }

    int CompareIDs(const ItemIDList *First, const ItemIDList *Second) override
    {
        return CompareLists(First, Second);
    }

    // Picks the volume with the longest root that contains the path. With "/" and "/media/disk",
    // the path "/media/disk/a" lies in both; 11 characters beat 1, so the list is
    // [/media/disk][a]. The order in which the volumes are listed therefore does not matter.
    ItemIDList *ParseDisplayName(QWidget *Owner, const QString &Name, std::uint32_t *Attributes) override
    {
        if (!QDir::isAbsolutePath(Name))
            return nullptr;
        const QString Clean = QDir::cleanPath(Name);
        QString Best;
        for (const ShellVolume &Volume : Volumes()) {
            const QString Root = QDir::cleanPath(Volume.RootPath);
            const bool Inside = Clean == Root || Clean.startsWith(Root.endsWith('/') ? Root : Root + '/');
            if (Inside && Root.size() > Best.size())
                Best = Root;
        }
        if (Best.isEmpty())
            return nullptr;
        FileSystemFolder Root(Best);
        // Attributes are not asked for here, since they concern the complete list and are reported
        // once it has been joined. For the volume's root itself this is an empty list, so null
        // means only that the parse failed.
        ItemIDListPtr Below(Root.ParseDisplayName(Owner, Clean, nullptr));
        ItemIDListPtr Volume(Make(Entry, Folder, Best));
        if (!Below || !Volume)
            return nullptr;
        ItemIDList *Result = ConcatItemIDLists(Volume.get(), Below.get());
        if (Result)
            ReportAttributes(*this, Result, Attributes);
        return Result;
    }

    ItemIDList *SetNameOf(QWidget *, const ItemIDList *, const QString &) override { return nullptr; }

    std::unique_ptr<ShellContextMenu> GetUIObjectOf(QWidget *,
                                                    std::span<const ItemIDList *const> IDLists) override
    {
        std::vector<ShellTarget> Targets;
        for (const ItemIDList *IDList : IDLists) {
            const Item Volume = Read(IDList);
            if (!Volume.Valid)
                return nullptr;
            Targets.push_back({Volume.Name, FileNameUrl(Volume.Name), false});
        }
        return MakeShellContextMenu(std::move(Targets));
    }

private:
    // Returns a copy, because the vector that Volumes builds is gone after the loop. When no root
    // matches exactly, the result is a default ShellVolume with an empty name.
    static ShellVolume Find(const QString &Root)
    {
        for (ShellVolume &Volume : Volumes()) {
            if (Volume.RootPath == Root)
                return Volume;
        }
        return {};
    }
};

// In a trash directory the "files" folder holds the trashed entries themselves, while the records
// about them lie beside it, so a listing from here shows just the entries.
QString TrashFiles()
{
    return GetShellEnvironment().TrashDir() + "/files";
}

// When the desktop directory is the home folder, its files already appear under Home and would
// show up a second time in the root. Both paths are cleaned first, so a trailing slash makes no
// difference; links are not resolved.
bool HasOwnDesktop()
{
    const ShellEnvironment &Environment = GetShellEnvironment();
    return !Environment.Desktop.isEmpty() &&
           QDir::cleanPath(Environment.Desktop) != QDir::cleanPath(Environment.Home);
}

// Chooses by the kind of the first item. Home, Computer and Trash are fixed heads: they are taken
// off and the rest goes to the folder they stand for. A list that starts with a plain entry names
// a file in the desktop directory and is passed on whole.
class DesktopFolder : public ShellFolder
{
public:
    std::unique_ptr<EnumIDList> EnumObjects(QWidget *, std::uint32_t Flags) override
    {
        std::vector<ItemIDListPtr> Items;
        if (Flags & SHCONTF::FOLDERS) {
            for (const std::uint8_t Kind : {Computer, Home, Trash}) {
                if (ItemIDList *Item = Make(Kind, Folder, {}))
                    Items.emplace_back(Item);
            }
        }
        if (HasOwnDesktop()) {
            // A desktop directory that cannot be scanned adds nothing, but the fixed items are
            // still listed.
            if (std::unique_ptr<EnumIDList> Entries = EnumEntries(GetShellEnvironment().Desktop, Flags)) {
                // Next passes ownership on, so each item moves from one enumerator to the other
                // without a copy.
                while (ItemIDList *Item = Entries->Next())
                    Items.emplace_back(Item);
            }
        }
        return std::make_unique<VectorEnum>(std::move(Items));
    }

    std::shared_ptr<ShellFolder> BindToObject(const ItemIDList *IDList) override
    {
        const Item First = Read(IDList);
        if (!First.Valid)
            return nullptr;
        std::shared_ptr<ShellFolder> Folder;
        switch (First.Kind) {
        case Home:
            Folder = std::make_shared<FileSystemFolder>(GetShellEnvironment().Home);
            break;
        case Computer:
            Folder = std::make_shared<ComputerFolder>();
            break;
        case Trash:
            Folder = std::make_shared<FileSystemFolder>(TrashFiles());
            break;
        default:
            // The first item is itself the file's name here, so it must stay in the list.
            return DesktopEntries().BindToObject(IDList);
        }
        const ItemIDList *Rest = NextItemID(IDList);
        // Home or the trash alone is returned without checking that its directory exists; deeper
        // lists go through the check in the folder's own BindToObject.
        return ItemIDSize(Rest) == 0 ? Folder : Folder->BindToObject(Rest);
    }

    std::uint32_t GetAttributesOf(const ItemIDList *IDList, std::uint32_t Mask) override
    {
        // The empty list is the desktop itself, which always reports subfolders because the fixed
        // items are among its contents.
        if (IDList && ItemIDSize(IDList) == 0)
            return (SFGAO::FOLDER | SFGAO::FILESYSANCESTOR | SFGAO::HASSUBFOLDER) & Mask;
        // Below the first level the parent folder answers, so the switch further down deals with
        // single items only.
        if (ItemIDCount(IDList) > 1) {
            ItemIDListPtr Parent(CopyParent(IDList));
            std::shared_ptr<ShellFolder> Folder = BindToObject(Parent.get());
            return Folder ? Folder->GetAttributesOf(LastItem(IDList), Mask) : 0;
        }
        const Item First = Read(IDList);
        if (!First.Valid)
            return 0;
        std::uint32_t Result = SFGAO::FOLDER;
        QString Path;
        switch (First.Kind) {
        case Home:
            Path = GetShellEnvironment().Home;
            Result |= SFGAO::FILESYSTEM | SFGAO::FILESYSANCESTOR | SFGAO::STORAGE | SFGAO::DROPTARGET |
                      SFGAO::HASPROPSHEET;
            break;
        case Computer:
            Result |= SFGAO::FILESYSANCESTOR | SFGAO::HASSUBFOLDER;
            break;
        case Trash:
            Path = TrashFiles();
            // The trash item itself is not reported as part of the file system, which fits
            // SHGetPathFromIDList giving no path for it.
            Result |= SFGAO::DROPTARGET;
            break;
        default:
            // Returned at once, since a desktop file must not get the FOLDER bit set above and the
            // call applies the mask itself.
            return DesktopEntries().GetAttributesOf(IDList, Mask);
        }
        if (!Path.isEmpty() && (Mask & SFGAO::HASSUBFOLDER) && HasSubfolder(Path))
            Result |= SFGAO::HASSUBFOLDER;
        return Result & Mask;
    }

    QString GetDisplayNameOf(const ItemIDList *IDList, std::uint32_t Flags) override
    {
        if (IDList && ItemIDSize(IDList) == 0)
            return (Flags & SHGDN::FORPARSING) ? GetShellEnvironment().Desktop : QStringLiteral("Desktop");
        const Item First = Read(IDList);
        if (!First.Valid)
            return {};
        const ItemIDList *Rest = NextItemID(IDList);
        if (First.Kind == Entry)
            return DesktopEntries().GetDisplayNameOf(IDList, Flags);
        if (ItemIDSize(Rest) != 0) {
            // Binding to the first item alone is enough: the folder found there can name a list of
            // any depth.
            std::shared_ptr<ShellFolder> Folder = BindToObject(CopyFirst(IDList).get());
            return Folder ? Folder->GetDisplayNameOf(Rest, Flags) : QString();
        }
        const bool Parsing = Flags & SHGDN::FORPARSING;
        switch (First.Kind) {
        case Home:
            return Parsing ? GetShellEnvironment().Home : QStringLiteral("Home");
        case Computer:
            return Parsing ? ComputerParseName : QStringLiteral("Computer");
        case Trash:
            return Parsing ? TrashParseName : QStringLiteral("Trash");
        default:
            return {};
        }
    }

    int CompareIDs(const ItemIDList *First, const ItemIDList *Second) override
    {
        return CompareLists(First, Second);
    }

    // An absolute path becomes a list under Home or Computer, never one that starts with a plain
    // entry. A desktop file therefore has a different list here than in EnumObjects, and
    // CompareIDs does not treat the two as equal. Relative names give null.
    ItemIDList *ParseDisplayName(QWidget *Owner, const QString &Name, std::uint32_t *Attributes) override
    {
        ItemIDListPtr Result;
        if (Name == ComputerParseName) {
            Result.reset(Make(Computer, Folder, {}));
        } else if (Name == TrashParseName) {
            Result.reset(Make(Trash, Folder, {}));
        } else if (QDir::isAbsolutePath(Name)) {
            const QString Clean = QDir::cleanPath(Name);
            const QString HomePath = QDir::cleanPath(GetShellEnvironment().Home);
            // With "/home/u" as home, "/home/u/docs" becomes [Home][docs], while "/home/u2" and
            // "/etc" go under Computer. A home of "/" is excluded, as it would take in every path
            // and leave nothing for Computer.
            const bool InHome = !HomePath.isEmpty() && HomePath != "/" &&
                                (Clean == HomePath || Clean.startsWith(HomePath + '/'));
            ItemIDListPtr Head(Make(InHome ? Home : Computer, Folder, {}));
            ItemIDListPtr Tail;
            if (InHome) {
                FileSystemFolder HomeFolder(HomePath);
                Tail.reset(HomeFolder.ParseDisplayName(Owner, Clean, nullptr));
            } else {
                ComputerFolder Drives;
                Tail.reset(Drives.ParseDisplayName(Owner, Clean, nullptr));
            }
            // For the home folder itself Tail is an empty list and not null, so the result is
            // [Home] alone.
            if (Head && Tail)
                Result.reset(ConcatItemIDLists(Head.get(), Tail.get()));
        }
        if (Result)
            ReportAttributes(*this, Result.get(), Attributes);
        return Result.release();
    }

    ItemIDList *SetNameOf(QWidget *Owner, const ItemIDList *IDList, const QString &NewName) override
    {
        // Home, Computer and the trash keep their names; only files of the desktop directory can
        // be renamed here.
        if (Read(IDList).Kind != Entry)
            return nullptr;
        return DesktopEntries().SetNameOf(Owner, IDList, NewName);
    }

    std::unique_ptr<ShellContextMenu> GetUIObjectOf(QWidget *,
                                                    std::span<const ItemIDList *const> IDLists) override
    {
        const ShellEnvironment &Environment = GetShellEnvironment();
        std::vector<ShellTarget> Targets;
        for (const ItemIDList *IDList : IDLists) {
            const Item First = Read(IDList);
            if (!First.Valid)
                return nullptr;
            switch (First.Kind) {
            case Home:
                Targets.push_back({Environment.Home, QUrl::fromLocalFile(Environment.Home), false});
                break;
            case Computer:
                // Computer and the trash have no path to offer, so their targets carry only the
                // URL.
                Targets.push_back({{}, QUrl(ComputerParseName), false});
                break;
            case Trash:
                Targets.push_back({{}, QUrl(TrashParseName), false});
                break;
            default: {
                const QString Path = JoinPath(Environment.Desktop, First.Name);
                Targets.push_back({Path, FileNameUrl(Path), true});
            }
            }
        }
        return MakeShellContextMenu(std::move(Targets));
    }

private:
    // Made anew for each call, so both the current desktop path and the folder's write permission
    // are looked up again.
    static FileSystemFolder DesktopEntries() { return FileSystemFolder(GetShellEnvironment().Desktop); }

    static ItemIDListPtr CopyFirst(const ItemIDList *IDList)
    {
        return ItemIDListPtr(CopyFirstItemID(IDList));
    }
};

// A directory that does not exist gives null and is not created. Parsing from the root makes the
// result a complete list that starts at the desktop.
ItemIDList *ParseInDesktop(const QString &Path)
{
    if (Path.isEmpty() || !IsDirectoryPath(Path))
        return nullptr;
    return SHGetDesktopFolder()->ParseDisplayName(nullptr, Path, nullptr);
}

} // namespace

std::shared_ptr<ShellFolder> SHGetDesktopFolder()
{
    // DesktopFolder keeps no state, so a new object for each call behaves the same as a shared
    // one.
    return std::make_shared<DesktopFolder>();
}

// The caller owns the returned list. Null means that there is no such folder, whereas the empty
// list for DESKTOP is a valid answer.
ItemIDList *SHGetSpecialFolderLocation(QWidget *, int Folder)
{
    const ShellEnvironment &Environment = GetShellEnvironment();
    switch (Folder) {
    case CSIDL::DESKTOP:
        return MakeEmptyItemIDList();
    case CSIDL::DRIVES:
        // The parameter named Folder hides the item flag, which is why the flag is written with
        // its namespace here.
        return Make(Computer, ShellItems::Folder, {});
    case CSIDL::BITBUCKET:
        return Make(Trash, ShellItems::Folder, {});
    case CSIDL::DESKTOPDIRECTORY:
        return ParseInDesktop(Environment.Desktop);
    case CSIDL::PERSONAL:
        return ParseInDesktop(Environment.Documents);
    case CSIDL::TEMPLATES:
        return ParseInDesktop(Environment.Templates);
    case CSIDL::PROGRAMS:
    case CSIDL::STARTMENU:
        return ParseInDesktop(Environment.DataHome + "/applications");
    case CSIDL::FONTS:
        return ParseInDesktop(Environment.DataHome + "/fonts");
    case CSIDL::STARTUP:
        return ParseInDesktop(Environment.ConfigHome + "/autostart");
    default:
        // Control panel, printers, favourites, recent, send-to and the network have no folder here.
        return nullptr;
    }
}

// Works from the names in the list alone, so the path returned need not exist. The result is empty
// for items without a path, such as the trash itself.
QString SHGetPathFromIDList(const ItemIDList *IDList)
{
    if (!IDList)
        return {};
    const ShellEnvironment &Environment = GetShellEnvironment();
    if (ItemIDSize(IDList) == 0)
        return Environment.Desktop;
    const Item First = Read(IDList);
    if (!First.Valid)
        return {};
    const ItemIDList *Rest = NextItemID(IDList);
    QString Base;
    switch (First.Kind) {
    case Home:
        Base = Environment.Home;
        break;
    case Computer: {
        const Item Volume = Read(Rest);
        if (!Volume.Valid)
            return {};
        Base = Volume.Name;
        // The volume supplies the base, so a second item is used up: [Computer][/][etc] leaves "/"
        // as the base and [etc] as the rest, which gives "/etc".
        Rest = NextItemID(Rest);
        break;
    }
    case Trash:
        if (ItemIDSize(Rest) == 0)
            return {};
        Base = TrashFiles();
        break;
    default:
        Base = Environment.Desktop;
        // A desktop file's first item is already part of the path below the base, so nothing is
        // taken off.
        Rest = IDList;
    }
    if (ItemIDSize(Rest) == 0)
        return Base;
    FileSystemFolder Folder(Base);
    return Folder.PathOf(Rest);
}
