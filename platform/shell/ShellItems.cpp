/*
 * Packs a namespace item into bytes and back, orders items, cuts item lists and reads directories.
 * Make and Read fix the byte layout that CompareRaw reads in place; CompareRaw falls back on Read
 * and Compare where the bytes alone do not settle the order, so both orders must be changed
 * together. ScanDirectory and HasSubfolder work on a path's native bytes, and their loops trust
 * the type readdir gives, calling stat only for entries where it does not settle the matter. The
 * shell environment is the one piece of shared state used: its StatFolder hook can replace the
 * system calls behind the link count.
 */
#include "ShellItems.h"

#include "ShellFolder.h"
#include "platform/files/FileNames.h"

#include <QByteArray>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>

namespace ShellItems {

namespace {

// Lower ranks sort first. Kinds other than the three fixed ones share rank 3, including the kind 0
// of an item Read could not decode.
int KindRank(std::uint8_t Kind)
{
    switch (Kind) {
    case Home:
        return 0;
    case Computer:
        return 1;
    case Trash:
        return 2;
    default:
        return 3;
    }
}

// Closes the directory on every return path; unique_ptr skips the deleter for null, so a failed
// opendir needs no special care.
struct DirCloser
{
    void operator()(DIR *Dir) const { closedir(Dir); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// stat follows symbolic links, so a link to a folder counts as a folder, while a dangling link or
// a failed call gives false.
bool IsFolder(const QByteArray &Path)
{
    struct stat Info;
    return stat(Path.constData(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

// Local file systems whose folders count their subfolders in their link count. Btrfs reports 1
// for every folder, which the caller reads as "not kept".
bool KeepsFolderLinkCount(std::uint32_t Type)
{
    // Leaving a type out only costs a directory read. Listing one that reports 2 for every folder
    // would make HasSubfolder deny subfolders that exist.
    switch (Type) {
    case EXT4_SUPER_MAGIC: // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case REISERFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
        return true;
    default:
        return false;
    }
}

std::optional<FolderLinks> SystemStatFolder(const QByteArray &Path)
{
    struct stat Info;
    struct statfs FileSystem;
    if (stat(Path.constData(), &Info) != 0 || !S_ISDIR(Info.st_mode) ||
        statfs(Path.constData(), &FileSystem) != 0)
        return std::nullopt;
    // f_type is a signed type on common platforms; the cast lets magic numbers with the top bit
    // set match the unsigned constants.
    return FolderLinks{Info.st_nlink, static_cast<std::uint32_t>(FileSystem.f_type)};
}

std::optional<FolderLinks> StatFolder(const QByteArray &Path)
{
    const ShellEnvironment &Environment = GetShellEnvironment();
    return Environment.StatFolder ? Environment.StatFolder(Path) : SystemStatFolder(Path);
}

} // namespace

// An item too short for its kind and flags, the list terminator included, comes back with Valid
// false and the other fields at their defaults.
Item Read(const ItemIDList *IDList)
{
    Item Result;
    const std::uint16_t Size = ItemIDSize(IDList);
    if (Size < 4)
        return Result;
    const std::uint8_t *Data = ItemIDData(IDList);
    Result.Kind = Data[0];
    Result.Flags = Data[1];
    // The size counts its own two bytes plus kind and flags, so an item of size 7 has a three-byte
    // name. The length is passed because no null ends the name.
    Result.Name = FileNameFromBytes(QByteArrayView(Data + 2, Size - 4));
    Result.Valid = true;
    return Result;
}

ItemIDList *Make(std::uint8_t Kind, std::uint8_t Flags, const QString &Name)
{
    QByteArray Payload;
    Payload.append(static_cast<char>(Kind));
    Payload.append(static_cast<char>(Flags));
    Payload.append(FileNameToBytes(Name));
    return MakeItemID(reinterpret_cast<const std::uint8_t *>(Payload.constData()),
                      static_cast<std::size_t>(Payload.size()));
}

int CompareRaw(const ItemIDList *First, const ItemIDList *Second)
{
    const std::uint16_t SizeFirst = ItemIDSize(First);
    const std::uint16_t SizeSecond = ItemIDSize(Second);
    // Kind and flags may not be read from so short an item; Read turns it into an invalid one that
    // Compare can still rank.
    if (SizeFirst < 4 || SizeSecond < 4)
        return Compare(Read(First), Read(Second));
    const std::uint8_t *A = ItemIDData(First);
    const std::uint8_t *B = ItemIDData(Second);
    const int RankFirst = KindRank(A[0]);
    const int RankSecond = KindRank(B[0]);
    if (RankFirst != RankSecond)
        return RankFirst < RankSecond ? -1 : 1;
    const std::size_t LengthA = SizeFirst - 4u;
    const std::size_t LengthB = SizeSecond - 4u;
    const std::uint8_t *NameA = A + 2;
    const std::uint8_t *NameB = B + 2;
    // Tested before the folder flag, as in Compare: the same name is the same item even if its
    // flags have changed.
    if (LengthA == LengthB && std::memcmp(NameA, NameB, LengthA) == 0)
        return 0;
    const bool FolderFirst = A[1] & Folder;
    const bool FolderSecond = B[1] & Folder;
    if (FolderFirst != FolderSecond)
        return FolderFirst ? -1 : 1;
    // Plain ASCII names, by far the most common, compare without decoding; the rest as text.
    const auto Ascii = [](const std::uint8_t *Name, std::size_t Length) {
        return std::all_of(Name, Name + Length, [](std::uint8_t C) { return C < 0x80; });
    };
    if (!Ascii(NameA, LengthA) || !Ascii(NameB, LengthB))
        return Compare(Read(First), Read(Second));
    const std::size_t Common = std::min(LengthA, LengthB);
    for (std::size_t Index = 0; Index < Common; ++Index) {
        // Folding to lower case puts "_" (95) before "A" (folded to 97).
        const int Lower = std::tolower(NameA[Index]) - std::tolower(NameB[Index]);
        if (Lower != 0)
            return Lower < 0 ? -1 : 1;
    }
    if (LengthA != LengthB)
        return LengthA < LengthB ? -1 : 1;
    // Equal lengths and equal folded letters leave only case to differ, and identical names
    // returned above, so this is never zero: "File" sorts before "file", as 'F' is 70 and 'f' 102.
    const int Exact = std::memcmp(NameA, NameB, Common);
    return Exact < 0 ? -1 : 1;
}

int Compare(const Item &First, const Item &Second)
{
    const int RankFirst = KindRank(First.Kind);
    const int RankSecond = KindRank(Second.Kind);
    if (RankFirst != RankSecond)
        return RankFirst < RankSecond ? -1 : 1;
    if (First.Name == Second.Name)
        return 0;
    const bool FolderFirst = First.Flags & Folder;
    const bool FolderSecond = Second.Flags & Folder;
    if (FolderFirst != FolderSecond)
        return FolderFirst ? -1 : 1;
    const int ByText = First.Name.compare(Second.Name, Qt::CaseInsensitive);
    if (ByText != 0)
        return ByText < 0 ? -1 : 1;
    return First.Name < Second.Name ? -1 : 1;
}

// The copy keeps its full allocation; only its end moves forward. An empty list gives an empty
// copy.
ItemIDList *CopyParent(const ItemIDList *IDList)
{
    ItemIDList *Copy = CopyItemIDList(IDList);
    if (!Copy)
        return nullptr;
    const ItemIDList *Last = LastItem(Copy);
    if (Last && ItemIDSize(Last) != 0) {
        // A size of zero ends a list, so clearing the last item's two size bytes turns A, B, C
        // into A, B. The cast is sound because Last points into the copy made here.
        auto *Terminator = const_cast<std::uint8_t *>(reinterpret_cast<const std::uint8_t *>(Last));
        Terminator[0] = 0;
        Terminator[1] = 0;
    }
    return Copy;
}

// For an empty list this is the list itself, that is its terminator, so callers must check the
// size; null gives null.
const ItemIDList *LastItem(const ItemIDList *IDList)
{
    const ItemIDList *Last = IDList;
    for (const ItemIDList *At = IDList; At && ItemIDSize(At) != 0; At = NextItemID(At))
        Last = At;
    return Last;
}

// Appends to Entries without clearing it, in the order readdir delivers, so sorting is left to the
// caller.
bool ScanDirectory(const QString &Path, std::uint32_t Flags, std::vector<DirEntry> &Entries)
{
    const QByteArray Native = FileNameToBytes(Path);
    DirPtr Dir(opendir(Native.constData()));
    if (!Dir)
        return false;
    const bool WantFolders = Flags & SHCONTF::FOLDERS;
    const bool WantFiles = Flags & SHCONTF::NONFOLDERS;
    const bool WantHidden = Flags & SHCONTF::INCLUDEHIDDEN;
    QByteArray ChildPath = Native;
    if (!ChildPath.endsWith('/'))
        ChildPath.append('/');
    // The folder part stays in the buffer and each name is written after it: for "/home/u/" Base
    // is 8, and truncating to it drops the previous name.
    const qsizetype Base = ChildPath.size();
    while (const dirent *Entry = readdir(Dir.get())) {
        const char *Name = Entry->d_name;
        if (Name[0] == '.' && (Name[1] == 0 || (Name[1] == '.' && Name[2] == 0)))
            continue;
        if (Name[0] == '.' && !WantHidden)
            continue;
        DirEntry Found;
        if (Entry->d_type == DT_DIR) {
            Found.Folder = true;
        } else if (Entry->d_type == DT_LNK || Entry->d_type == DT_UNKNOWN) {
            ChildPath.truncate(Base);
            ChildPath.append(Name);
            struct stat Info;
            // lstat looks at the link itself and is needed only when readdir gave no type.
            // IsFolder then follows it, so a link to a folder has both flags set and a dangling
            // one is listed as a file.
            Found.Link = Entry->d_type == DT_LNK ||
                         (lstat(ChildPath.constData(), &Info) == 0 && S_ISLNK(Info.st_mode));
            Found.Folder = IsFolder(ChildPath);
        }
        if (Found.Folder ? !WantFolders : !WantFiles)
            continue;
        Found.Name = FileNameFromBytes(Name);
        Entries.push_back(std::move(Found));
    }
    return true;
}

bool HasSubfolder(const QString &Path)
{
    const QByteArray Native = FileNameToBytes(Path);
    // A folder's link count is two plus one for each subfolder's "..", which answers without
    // reading the folder, but only where the file system keeps it: SMB shares without Unix
    // extensions and many FUSE file systems report 2 (or 1) for every folder. A symbolic link to
    // a folder is not counted, as a link is not a subfolder.
    const std::optional<FolderLinks> Links = StatFolder(Native);
    // A kept count of 2 means no subfolder and 5 means three. A count below 2, an unlisted file
    // system or a failed query falls through to reading the folder.
    if (Links && KeepsFolderLinkCount(Links->FileSystemType) && Links->Count >= 2)
        return Links->Count > 2;
    DirPtr Dir(opendir(Native.constData()));
    if (!Dir)
        return false;
    while (const dirent *Entry = readdir(Dir.get())) {
        const char *Name = Entry->d_name;
        if (Name[0] == '.' && (Name[1] == 0 || (Name[1] == '.' && Name[2] == 0)))
            continue;
        // The first hit ends the search. An entry typed DT_LNK passes neither test, in line with
        // the link count.
        if (Entry->d_type == DT_DIR)
            return true;
        if (Entry->d_type == DT_UNKNOWN && IsFolder(Native + '/' + Name))
            return true;
    }
    return false;
}

// The root already ends in a slash, so "/" and "usr" give "/usr", not "//usr".
QString JoinPath(const QString &Folder, const QString &Name)
{
    if (Folder.endsWith('/'))
        return Folder + Name;
    return Folder + '/' + Name;
}

} // namespace ShellItems
