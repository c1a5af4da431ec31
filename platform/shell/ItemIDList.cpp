/*
 * Builds, measures, joins and walks item-id lists, which are plain byte blocks read through their
 * 16-bit counts. The functions that make a list take a zero-filled block from the one ShellMalloc,
 * and the caller owns the result until FreeItemIDList returns it. Walking yields pointers into the
 * same block, which must not be freed on their own.
 */
#include "ItemIDList.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Atomic, so that lists can be made and freed on several threads without losing count.
std::atomic<std::size_t> LiveCount{0};

// Copied bytewise because an item with an odd count leaves the next one at an odd address.
std::uint16_t ReadCount(const void *At)
{
    std::uint16_t Count;
    std::memcpy(&Count, At, sizeof Count);
    return Count;
}

void WriteCount(void *At, std::uint16_t Count)
{
    std::memcpy(At, &Count, sizeof Count);
}

const std::uint8_t *Bytes(const ItemIDList *IDList)
{
    return reinterpret_cast<const std::uint8_t *>(IDList);
}

} // namespace

void *TShellMalloc::Alloc(std::size_t Size)
{
    // The zero fill matters: MakeItemID, CopyFirstItemID and MakeEmptyItemIDList leave their
    // terminator to it. A size of 0 still asks for one byte, so nullptr means that memory ran out.
    void *Block = std::calloc(Size == 0 ? 1 : Size, 1);
    if (Block)
        ++LiveCount;
    return Block;
}

void TShellMalloc::Free(void *Block)
{
    if (!Block)
        return;
    --LiveCount;
    std::free(Block);
}

std::size_t TShellMalloc::LiveBlocks() const
{
    return LiveCount.load();
}

TShellMalloc &ShellMalloc()
{
    static TShellMalloc Instance;
    return Instance;
}

int ItemIDListSize(const ItemIDList *IDList)
{
    if (!IDList)
        return 0;
    // Starts with the terminator's 2 bytes: items of 5 and 4 bytes give 11. The zero count is what
    // ends the walk, so the list must have one.
    int Size = 2;
    const std::uint8_t *At = Bytes(IDList);
    for (std::uint16_t Count = ReadCount(At); Count != 0; Count = ReadCount(At)) {
        Size += Count;
        At += Count;
    }
    return Size;
}

ItemIDList *AllocItemIDList(int Size)
{
    if (Size <= 0)
        return nullptr;
    return static_cast<ItemIDList *>(ShellMalloc().Alloc(static_cast<std::size_t>(Size)));
}

void FreeItemIDList(ItemIDList *&IDList)
{
    if (!IDList)
        return;
    ShellMalloc().Free(IDList);
    IDList = nullptr;
}

ItemIDList *ConcatItemIDLists(const ItemIDList *First, const ItemIDList *Second)
{
    if (!Second)
        return nullptr;
    // First loses its terminator, since Second brings the one that ends the result: sizes 11 and 6
    // give 9 + 6 = 15.
    const int FirstItems = First ? ItemIDListSize(First) - 2 : 0;
    const int SecondSize = ItemIDListSize(Second);
    ItemIDList *Result = AllocItemIDList(FirstItems + SecondSize);
    if (!Result)
        return nullptr;
    auto *Out = reinterpret_cast<std::uint8_t *>(Result);
    if (FirstItems > 0)
        std::memcpy(Out, First, static_cast<std::size_t>(FirstItems));
    std::memcpy(Out + FirstItems, Second, static_cast<std::size_t>(SecondSize));
    return Result;
}

ItemIDList *CopyItemIDList(const ItemIDList *IDList)
{
    if (!IDList)
        return nullptr;
    const int Size = ItemIDListSize(IDList);
    ItemIDList *Result = AllocItemIDList(Size);
    if (Result)
        std::memcpy(Result, IDList, static_cast<std::size_t>(Size));
    return Result;
}

// After the last item this returns the terminator, not nullptr; nullptr comes from a call on the
// terminator itself.
const ItemIDList *NextItemID(const ItemIDList *IDList)
{
    if (!IDList)
        return nullptr;
    const std::uint16_t Count = ReadCount(IDList);
    if (Count == 0)
        return nullptr;
    return reinterpret_cast<const ItemIDList *>(Bytes(IDList) + Count);
}

ItemIDList *NextItemID(ItemIDList *IDList)
{
    return const_cast<ItemIDList *>(NextItemID(static_cast<const ItemIDList *>(IDList)));
}

ItemIDList *CopyFirstItemID(const ItemIDList *IDList)
{
    if (!IDList)
        return nullptr;
    const std::uint16_t Count = ReadCount(IDList);
    // At the terminator Count is 0, and the result is an empty list.
    ItemIDList *Result = AllocItemIDList(Count + 2);
    if (Result && Count > 0)
        std::memcpy(Result, IDList, Count);
    return Result;
}

std::uint16_t ItemIDSize(const ItemIDList *IDList)
{
    return IDList ? ReadCount(IDList) : 0;
}

// Unlike ItemIDSize this does not check for null, and at a terminator there is no payload to read.
const std::uint8_t *ItemIDData(const ItemIDList *IDList)
{
    return Bytes(IDList) + 2;
}

ItemIDList *MakeItemID(const std::uint8_t *Payload, std::size_t Length)
{
    // The count is 16 bits and includes itself.
    if (Length > 0xFFFF - 2)
        return nullptr;
    // A payload of 3 bytes gets a count of 5 in a block of 7, whose last two bytes stay zero as
    // the terminator.
    const auto Count = static_cast<std::uint16_t>(Length + 2);
    ItemIDList *Result = AllocItemIDList(Count + 2);
    if (!Result)
        return nullptr;
    auto *Out = reinterpret_cast<std::uint8_t *>(Result);
    WriteCount(Out, Count);
    if (Length > 0)
        std::memcpy(Out + 2, Payload, Length);
    return Result;
}

int ItemIDCount(const ItemIDList *IDList)
{
    int Count = 0;
    for (const ItemIDList *At = IDList; At && ItemIDSize(At) != 0; At = NextItemID(At))
        ++Count;
    return Count;
}

ItemIDList *MakeEmptyItemIDList()
{
    return AllocItemIDList(2);
}
