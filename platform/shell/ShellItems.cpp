#include "ShellItems.h"

#include "ShellFolder.h"

#include <QByteArray>
#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

namespace ShellItems {

namespace {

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

struct DirCloser
{
    void operator()(DIR *Dir) const { closedir(Dir); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

bool IsFolder(const QByteArray &Path)
{
    struct stat Info;
    return stat(Path.constData(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

} // namespace

Item Read(const ItemIDList *IDList)
{
    Item Result;
    const std::uint16_t Size = ItemIDSize(IDList);
    if (Size < 4)
        return Result;
    const std::uint8_t *Data = ItemIDData(IDList);
    Result.Kind = Data[0];
    Result.Flags = Data[1];
    Result.Name = QString::fromUtf8(reinterpret_cast<const char *>(Data + 2), Size - 4);
    Result.Valid = true;
    return Result;
}

ItemIDList *Make(std::uint8_t Kind, std::uint8_t Flags, const QString &Name)
{
    QByteArray Payload;
    Payload.append(static_cast<char>(Kind));
    Payload.append(static_cast<char>(Flags));
    Payload.append(Name.toUtf8());
    return MakeItemID(reinterpret_cast<const std::uint8_t *>(Payload.constData()),
                      static_cast<std::size_t>(Payload.size()));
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

ItemIDList *CopyParent(const ItemIDList *IDList)
{
    ItemIDList *Copy = CopyItemIDList(IDList);
    if (!Copy)
        return nullptr;
    const ItemIDList *Last = LastItem(Copy);
    if (Last && ItemIDSize(Last) != 0) {
        auto *Terminator = const_cast<std::uint8_t *>(reinterpret_cast<const std::uint8_t *>(Last));
        Terminator[0] = 0;
        Terminator[1] = 0;
    }
    return Copy;
}

const ItemIDList *LastItem(const ItemIDList *IDList)
{
    const ItemIDList *Last = IDList;
    for (const ItemIDList *At = IDList; At && ItemIDSize(At) != 0; At = NextItemID(At))
        Last = At;
    return Last;
}

bool ScanDirectory(const QString &Path, std::uint32_t Flags, std::vector<DirEntry> &Entries)
{
    const QByteArray Native = QFile::encodeName(Path);
    DirPtr Dir(opendir(Native.constData()));
    if (!Dir)
        return false;
    const bool WantFolders = Flags & SHCONTF::FOLDERS;
    const bool WantFiles = Flags & SHCONTF::NONFOLDERS;
    const bool WantHidden = Flags & SHCONTF::INCLUDEHIDDEN;
    QByteArray ChildPath = Native;
    if (!ChildPath.endsWith('/'))
        ChildPath.append('/');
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
            Found.Link = Entry->d_type == DT_LNK ||
                         (lstat(ChildPath.constData(), &Info) == 0 && S_ISLNK(Info.st_mode));
            Found.Folder = IsFolder(ChildPath);
        }
        if (Found.Folder ? !WantFolders : !WantFiles)
            continue;
        Found.Name = QFile::decodeName(Name);
        Entries.push_back(std::move(Found));
    }
    return true;
}

bool HasSubfolder(const QString &Path)
{
    const QByteArray Native = QFile::encodeName(Path);
    DirPtr Dir(opendir(Native.constData()));
    if (!Dir)
        return false;
    while (const dirent *Entry = readdir(Dir.get())) {
        const char *Name = Entry->d_name;
        if (Name[0] == '.' && (Name[1] == 0 || (Name[1] == '.' && Name[2] == 0)))
            continue;
        if (Entry->d_type == DT_DIR)
            return true;
        if ((Entry->d_type == DT_LNK || Entry->d_type == DT_UNKNOWN) && IsFolder(Native + '/' + Name))
            return true;
    }
    return false;
}

QString JoinPath(const QString &Folder, const QString &Name)
{
    if (Folder.endsWith('/'))
        return Folder + Name;
    return Folder + '/' + Name;
}

} // namespace ShellItems
