/*
 * Checks the size arithmetic, walking and ownership of item ID lists. A list is a run of items,
 * each a two-byte count that includes itself and then the payload, closed by a count of zero.
 * Lists are built from short texts, joined, copied and walked, and ShellMalloc's live blocks are
 * compared before and after.
 */
#include "platform/shell/ItemIDList.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

ItemIDListPtr Item(const char *Text)
{
    return ItemIDListPtr(MakeItemID(reinterpret_cast<const std::uint8_t *>(Text), std::strlen(Text)));
}

std::string Payload(const ItemIDList *IDList)
{
    // The 2 is the item's own count field. The terminator must not be passed: its size of 0 would
    // give a negative length.
    return std::string(reinterpret_cast<const char *>(ItemIDData(IDList)), ItemIDSize(IDList) - 2);
}

} // namespace

TEST(ItemIDList, SizesCountTheTerminator)
{
    EXPECT_EQ(ItemIDListSize(nullptr), 0);
    ItemIDListPtr Empty(MakeEmptyItemIDList());
    EXPECT_EQ(ItemIDListSize(Empty.get()), 2);
    ItemIDListPtr One = Item("abc");
    EXPECT_EQ(ItemIDListSize(One.get()), 2 + 2 + 3);
    EXPECT_EQ(ItemIDCount(One.get()), 1);
}

TEST(ItemIDList, ConcatCopyNextAndFirst)
{
    const std::size_t Live = ShellMalloc().LiveBlocks();
    {
        ItemIDListPtr A = Item("a");
        ItemIDListPtr B = Item("bb");
        ItemIDListPtr Both(ConcatItemIDLists(A.get(), B.get()));
        ASSERT_TRUE(Both);
        EXPECT_EQ(ItemIDCount(Both.get()), 2);
        // Terminator 2, "a" with its count 3, "bb" with its count 4: 9 bytes, the length compared
        // for the copy below.
        EXPECT_EQ(ItemIDListSize(Both.get()), 2 + 3 + 4);
        EXPECT_EQ(Payload(Both.get()), "a");
        const ItemIDList *Second = NextItemID(Both.get());
        EXPECT_EQ(Payload(Second), "bb");
        EXPECT_EQ(ItemIDSize(NextItemID(Second)), 0);
        EXPECT_EQ(NextItemID(NextItemID(Second)), nullptr) << "the terminator has no next item";

        ItemIDListPtr FirstOnly(CopyFirstItemID(Both.get()));
        EXPECT_EQ(ItemIDListSize(FirstOnly.get()), 2 + 3);
        EXPECT_EQ(Payload(FirstOnly.get()), "a");

        ItemIDListPtr FromNil(ConcatItemIDLists(nullptr, B.get()));
        ASSERT_TRUE(FromNil);
        EXPECT_EQ(std::memcmp(FromNil.get(), B.get(), static_cast<std::size_t>(ItemIDListSize(B.get()))), 0);
        // Nil is accepted as the first list but not as the second.
        EXPECT_EQ(ConcatItemIDLists(A.get(), nullptr), nullptr);

        ItemIDListPtr Copy(CopyItemIDList(Both.get()));
        EXPECT_EQ(std::memcmp(Copy.get(), Both.get(), 9), 0);
        EXPECT_EQ(CopyItemIDList(nullptr), nullptr);
        EXPECT_GT(ShellMalloc().LiveBlocks(), Live);
    }
    EXPECT_EQ(ShellMalloc().LiveBlocks(), Live) << "every list goes back to ShellMalloc";
}

TEST(ItemIDList, FreeClearsTheVariableAndAcceptsNil)
{
    ItemIDList *List = AllocItemIDList(8);
    ASSERT_NE(List, nullptr);
    // The pointer is passed by reference and set to null, which makes the second call harmless.
    FreeItemIDList(List);
    EXPECT_EQ(List, nullptr);
    FreeItemIDList(List);
    EXPECT_EQ(AllocItemIDList(0), nullptr);
}

TEST(ItemIDList, PayloadTooLongForTheCountIsRefused)
{
    // 65535 bytes plus the 2 of the count do not fit in a 16-bit count.
    std::string Long(0xFFFF, 'x');
    EXPECT_EQ(MakeItemID(reinterpret_cast<const std::uint8_t *>(Long.data()), Long.size()), nullptr);
}
