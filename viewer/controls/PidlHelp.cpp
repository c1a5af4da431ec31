/*
 * Turns item-id lists into display names, through their folder, and into system icon indexes,
 * asking twice for the normal and the open icon.
 */
#include "PidlHelp.h"

void GetItemDisplayName(ShellFolder *Folder, const ItemIDList *IDList, int Kind, QString &Name)
{
    Name.clear();
    static constexpr std::uint32_t Forms[] = {SHGDN::NORMAL, SHGDN::INFOLDER, SHGDN::FORPARSING};
    // Kind indexes Forms, so its range is checked first; a refused call leaves the Name cleared
    // above.
    if (!Folder || !IDList || Kind < 0 || Kind > 2)
        return;
    Name = Folder->GetDisplayNameOf(IDList, Forms[Kind]);
}

int GetSysIconIndex(const ItemIDList *IDList, unsigned Flags)
{
    if (!(Flags & SHGFI::SYSICONINDEX) || !(Flags & SHGFI::PIDL))
        return -1;
    return SHGetFileIconIndex(IDList, Flags & SHGFI::OPENICON);
}

void GetItemIconIndexes(const ItemIDList *IDList, int &Normal, int &Open)
{
    Normal = GetSysIconIndex(IDList, SHGFI::SYSICONINDEX | SHGFI::PIDL | SHGFI::SMALLICON);
    Open = GetSysIconIndex(IDList, SHGFI::SYSICONINDEX | SHGFI::PIDL | SHGFI::SMALLICON | SHGFI::OPENICON);
}
