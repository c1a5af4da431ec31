#pragma once
// Item-id list routines for the shell controls: the list primitives of the namespace, display
// names and system-icon indexes.

#include "platform/shell/ItemIDList.h"
#include "platform/shell/ShellFolder.h"

#include <QString>

#include <memory>

// Flags of GetSysIconIndex, with their usual values.
namespace SHGFI {
inline constexpr unsigned SMALLICON = 0x1;
inline constexpr unsigned OPENICON = 0x2;
inline constexpr unsigned PIDL = 0x8;
inline constexpr unsigned SYSICONINDEX = 0x4000;
} // namespace SHGFI

// Kind 0 the normal name, 1 the name within the folder, 2 the parsing name; '' on any failure.
void GetItemDisplayName(ShellFolder *Folder, const ItemIDList *IDList, int Kind, QString &Name);
// The icon index of an absolute list, or -1.
int GetSysIconIndex(const ItemIDList *IDList, unsigned Flags);
void GetItemIconIndexes(const ItemIDList *IDList, int &Normal, int &Open);
