#pragma once
// Item-id lists: the shell's addresses of items. A list is a run of items, each starting with a
// 16-bit byte count that includes the count itself, ended by a 16-bit zero. The bytes after an
// item's count belong to the folder that made the item; everyone else treats them as opaque.
// Every list comes from ShellMalloc and goes back to it, so ownership can pass between the
// namespace and its users without either knowing how the other allocates.

#include <cstddef>
#include <cstdint>
#include <memory>

struct ItemIDList; // opaque: only ever used through pointers

class TShellMalloc
{
public:
    // A zero-filled block, or nullptr when no memory is left.
    void *Alloc(std::size_t Size);
    void Free(void *Block);
    // Blocks handed out and not yet freed: lets tests prove that every list went back.
    std::size_t LiveBlocks() const;
};

TShellMalloc &ShellMalloc();

int ItemIDListSize(const ItemIDList *IDList);
ItemIDList *AllocItemIDList(int Size);
void FreeItemIDList(ItemIDList *&IDList);
ItemIDList *ConcatItemIDLists(const ItemIDList *First, const ItemIDList *Second);
ItemIDList *CopyItemIDList(const ItemIDList *IDList);
const ItemIDList *NextItemID(const ItemIDList *IDList);
ItemIDList *NextItemID(ItemIDList *IDList);
ItemIDList *CopyFirstItemID(const ItemIDList *IDList);

// Ownership of one list in RAII form; the deleter hands the block back to ShellMalloc.
struct ItemIDListDeleter
{
    void operator()(ItemIDList *IDList) const { FreeItemIDList(IDList); }
};
using ItemIDListPtr = std::unique_ptr<ItemIDList, ItemIDListDeleter>;

// The first item's byte count (0 at the terminator) and its payload, for folder implementations.
std::uint16_t ItemIDSize(const ItemIDList *IDList);
const std::uint8_t *ItemIDData(const ItemIDList *IDList);
// A one-item list holding Payload behind its count; nullptr when the payload is too long.
ItemIDList *MakeItemID(const std::uint8_t *Payload, std::size_t Length);
// Number of items before the terminator.
int ItemIDCount(const ItemIDList *IDList);
// An empty list (only the terminator): the address of the root a list is relative to.
ItemIDList *MakeEmptyItemIDList();
