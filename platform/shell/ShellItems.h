#pragma once
// How the namespace's own folders encode their items, shared by the folders, the icon lookup
// and the command sets; nothing outside platform/shell reads item bytes.
// An item's payload is a kind byte, a flags byte and the name's bytes as the folder listing gave
// them; Item::Name carries them without loss (platform/files/FileNames.h).

#include "ItemIDList.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace ShellItems {

enum Kind : std::uint8_t { Home = 'H', Computer = 'C', Trash = 'T', Entry = 'F' };
enum Flag : std::uint8_t { Folder = 1, Link = 2 };

struct Item
{
    bool Valid = false;
    std::uint8_t Kind = 0;
    std::uint8_t Flags = 0;
    QString Name;
};

Item Read(const ItemIDList *IDList);
ItemIDList *Make(std::uint8_t Kind, std::uint8_t Flags, const QString &Name);
// Orders two items of one folder: the desktop's own items first, then folders before files,
// then names without regard to case, then exactly, so only identical names compare equal.
int Compare(const Item &First, const Item &Second);
// The same order read straight from two items' bytes.
int CompareRaw(const ItemIDList *First, const ItemIDList *Second);

// A copy of the list without its last item.
ItemIDList *CopyParent(const ItemIDList *IDList);
// The last item of a list (inside the list).
const ItemIDList *LastItem(const ItemIDList *IDList);

struct DirEntry
{
    QString Name;
    bool Folder = false;
    bool Link = false;
};

// The entries of a folder that the SHCONTF flags ask for; false when it cannot be read.
bool ScanDirectory(const QString &Path, std::uint32_t Flags, std::vector<DirEntry> &Entries);
// Whether a folder holds at least one folder (hidden ones included).
bool HasSubfolder(const QString &Path);
QString JoinPath(const QString &Folder, const QString &Name);

} // namespace ShellItems
