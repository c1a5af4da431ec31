// The pixel memory itself: blocks of every size around the point where they are mapped with huge
// pages and at the 2 GiB limit, their rows, copies, failures and release.

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/PixelBlock.h"
#include "imagelib/core/PixelGraphic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace {

constexpr std::int64_t kMiB = std::int64_t(1) << 20;

// Writes a pattern of its own into every byte of every row, padding included, so that a row that
// overlaps another or ends early shows.
void FillEveryByte(TPixelGraphic &G, int Seed)
{
    for (int y = 0; y < G.GetHeight(); ++y) {
        std::uint8_t *Row = G.GetScanLine(y);
        for (int k = 0; k < G.GetRowSize(); ++k)
            Row[k] = std::uint8_t(y * 31 + k * 7 + Seed);
    }
}

std::string FirstDifference(const TPixelGraphic &A, const TPixelGraphic &B)
{
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight() || A.GetBitCount() != B.GetBitCount())
        return "sizes differ";
    for (int y = 0; y < A.GetHeight(); ++y) {
        const std::uint8_t *Ra = A.GetScanLine(y), *Rb = B.GetScanLine(y);
        const auto Diff = std::mismatch(Ra, Ra + A.GetRowSize(), Rb);
        if (Diff.first != Ra + A.GetRowSize())
            return "row " + std::to_string(y) + " byte " + std::to_string(Diff.first - Ra) + ": " +
                   std::to_string(*Diff.first) + " against " + std::to_string(*Diff.second);
    }
    return "";
}

struct StoreCase
{
    const char *What;
    int Width, Height;
    TPGBitCount Depth;
    bool Fits;
    bool Copy; // small enough to copy and compare in a test
};

const StoreCase Cases[] = {
    {"one pixel", 1, 1, pgbc24, true, true},
    {"1 bit with a partial byte and padding", 5, 3, pgbc1, true, true},
    {"one row below 2 MiB", 1024, 2047, pgbc8, true, true},
    {"2 MiB exactly", 1024, 2048, pgbc8, true, true},
    {"one row past 2 MiB", 1024, 2049, pgbc8, true, true},
    {"24 bit rows with padding past 2 MiB", 1001, 700, pgbc24, true, true},
    {"4 bit odd width past 2 MiB", 4001, 1100, pgbc4, true, true},
    {"2 GiB exactly", 65536, 32768, pgbc8, true, false},
    {"one row past 2 GiB", 65536, 32769, pgbc8, false, false},
    {"2 GiB by the row size of a wide 24-bit row", 715827883, 1, pgbc24, false, false},
};

class PixelStore : public ::testing::TestWithParam<StoreCase>
{
};

TEST_P(PixelStore, RowsAreWritableCopiesEqualAndFailuresLeaveNothing)
{
    const StoreCase &C = GetParam();
    SCOPED_TRACE(C.What);
    const std::int64_t LiveBefore = TPixelBlock::LiveBlocks();
    {
        TPixelGraphic G;
        G.SetSize(3, 3, pgbc24); // a picture to lose when the size fails
        if (!C.Fits) {
            EXPECT_THROW(G.SetSize(C.Width, C.Height, C.Depth), EPixelGraphic);
            EXPECT_TRUE(G.GetEmpty());
            EXPECT_EQ(G.GetWidth(), 0);
            EXPECT_EQ(G.GetHeight(), 0);
            EXPECT_EQ(G.GetImageSize(), 0);
            EXPECT_EQ(G.GetBits(), nullptr);
            EXPECT_EQ(TPixelBlock::LiveBlocks(), LiveBefore) << "the old block is freed, no new one taken";
            return;
        }
        G.SetSize(C.Width, C.Height, C.Depth);
        const std::int64_t Expected = ((std::int64_t(BitsPerPixelOf(C.Depth)) * C.Width + 31) / 32) * 4;
        ASSERT_EQ(G.GetRowSize(), Expected);
        ASSERT_EQ(G.GetImageSize(), Expected * C.Height);
        // Rows run bottom-up in one block: the top row is the last, and its last byte the block's.
        EXPECT_EQ(G.GetScanLine(C.Height - 1), G.GetBits());
        EXPECT_EQ(G.GetScanLine(0) + G.GetRowSize(), G.GetBits() + G.GetImageSize());
        if (!C.Copy) {
            for (int y : {0, C.Height - 1}) {
                std::memset(G.GetScanLine(y), 0x5A, std::size_t(G.GetRowSize()));
                EXPECT_EQ(G.GetScanLine(y)[G.GetRowSize() - 1], 0x5A);
            }
            return;
        }
        FillEveryByte(G, 3);
        TPixelGraphic Assigned;
        Assigned.SetSize(2, 2, pgbc1);
        Assigned.Assign(&G);
        EXPECT_EQ(FirstDifference(Assigned, G), "") << "Assign";
        TPixelGraphic Copied;
        Copied.SetSize(C.Width, C.Height, C.Depth);
        std::memcpy(Copied.GetBits(), G.GetBits(), std::size_t(G.GetImageSize()));
        EXPECT_EQ(FirstDifference(Copied, G), "") << "a copy of the whole block";
        // The same size keeps its block and clears it to the background.
        const std::uint8_t *Bits = G.GetBits();
        G.SetSize(C.Width, C.Height, C.Depth);
        EXPECT_EQ(G.GetBits(), Bits);
        EXPECT_TRUE(std::all_of(Bits, Bits + G.GetImageSize(), [](std::uint8_t B) { return B == 0; }));
    }
    EXPECT_EQ(TPixelBlock::LiveBlocks(), LiveBefore) << "every block is given back";
}

INSTANTIATE_TEST_SUITE_P(SizesAroundTheHugePageAndTheLimit, PixelStore, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<StoreCase> &Info) {
                             return "case" + std::to_string(Info.index);
                         });

// New memory is not cleared, but the padding after each row's last pixel, and the unused bits of
// the byte that holds it, are zero: writers store whole rows.
TEST(NewPixelMemory, RowPaddingOfNewMemoryIsZero)
{
    struct Case
    {
        int Width;
        TPGBitCount Depth;
        int FirstPaddingByte; // the byte that holds the first padding bit
    } Padded[] = {{5, pgbc1, 0}, {9, pgbc1, 1},   {3, pgbc4, 1},
                  {5, pgbc8, 5}, {5, pgbc24, 15}, {701, pgbc24, 2103}};
    for (const auto &C : Padded)
        for (int Height : {3, 1200}) { // below and above 2 MiB for the widest rows
            TPixelGraphic G;
            G.SetSize(C.Width, Height, C.Depth);
            for (int y = 0; y < Height; ++y) {
                const std::uint8_t *Row = G.GetScanLine(y);
                for (int k = C.FirstPaddingByte; k < G.GetRowSize(); ++k)
                    ASSERT_EQ(Row[k], 0)
                        << "width " << C.Width << " depth " << int(C.Depth) << " row " << y << " byte " << k;
            }
        }
}

// Whoever relies on zero pixels asks for them, also where the allocator hands back memory a
// former picture filled.
TEST(NewPixelMemory, SetSizeClearedGivesZeroMemory)
{
    for (std::int64_t Bytes : {std::int64_t(4096), 3 * kMiB}) {
        const int Width = 1024, Height = int(Bytes / Width);
        TPixelGraphic G;
        G.SetSize(Width, Height, pgbc8);
        std::memset(G.GetBits(), 0xFF, std::size_t(G.GetImageSize()));
        G.SetSize(0, 0, pgbc8);
        G.SetSizeCleared(Width, Height, pgbc8);
        EXPECT_TRUE(
            std::all_of(G.GetBits(), G.GetBits() + G.GetImageSize(), [](std::uint8_t B) { return B == 0; }))
            << Bytes << " bytes";
        G.SetBackgroundColorRaw(7);
        G.SetPixel(0, 0, 1);
        G.SetSizeCleared(Width, Height, pgbc8);
        EXPECT_EQ(G.GetPixel(0, 0), 7) << "the same size is cleared to the background, as SetSize does";
    }
}

TEST(PixelBlock, LargeBlocksAreMappedOnHugePageBoundariesAndAllAreCounted)
{
    const std::int64_t LiveBefore = TPixelBlock::LiveBlocks();
    {
        const std::size_t Huge = TPixelBlock::kHugePageSize;
        TPixelBlock Small(Huge - 1), Large(Huge), Larger(3 * Huge + 5);
        EXPECT_FALSE(Small.Mapped());
        EXPECT_TRUE(Large.Mapped());
        EXPECT_TRUE(Larger.Mapped());
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(Large.Data()) % Huge, 0u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(Larger.Data()) % Huge, 0u);
        Larger.Data()[Larger.Size() - 1] = 1;
        EXPECT_EQ(TPixelBlock::LiveBlocks(), LiveBefore + 3);
        TPixelBlock Moved(std::move(Large));
        EXPECT_TRUE(Large.Empty());
        EXPECT_EQ(Large.Data(), nullptr);
        Moved = std::move(Small); // the mapped block it held is given back here
        EXPECT_EQ(TPixelBlock::LiveBlocks(), LiveBefore + 2);
        TPixelBlock None(0);
        EXPECT_TRUE(None.Empty());
        EXPECT_EQ(TPixelBlock::LiveBlocks(), LiveBefore + 2);
        // A block moved onto itself keeps its memory.
        TPixelBlock &Same = Moved;
        Moved = std::move(Same);
        EXPECT_EQ(Moved.Size(), Huge - 1);
        EXPECT_NE(Moved.Data(), nullptr);
        EXPECT_EQ(TPixelBlock::LiveBlocks(), LiveBefore + 2);
    }
    EXPECT_EQ(TPixelBlock::LiveBlocks(), LiveBefore);
}

// Zeroed blocks are zero whether they come from the allocator, which hands back memory a former
// block filled, or from a new mapping, which the kernel clears.
TEST(PixelBlock, ZeroedBlocksAreZeroAtEverySize)
{
    const std::size_t Huge = TPixelBlock::kHugePageSize;
    for (std::size_t Size : {std::size_t(4096), Huge - 1, Huge, 3 * Huge + 5, std::size_t(300) << 20}) {
        {
            TPixelBlock Dirty(Size);
            std::memset(Dirty.Data(), 0xFF, std::min(Size, Huge));
        }
        const TPixelBlock Block = TPixelBlock::Zeroed(Size);
        ASSERT_EQ(Block.Size(), Size);
        // Every byte of the first and last 2 MiB, one in each page between.
        const std::size_t Near = std::min(Size, Huge);
        for (std::size_t At = 0; At < Size; At += (At < Near || At >= Size - Near) ? 1 : 4096)
            ASSERT_EQ(Block.Data()[At], 0) << Size << " bytes, at " << At;
    }
}

// Sizes near the top of the address space cannot be had; rounding them up to whole pages must not
// wrap around to a small block that claims to hold them.
TEST(PixelBlock, SizesNoMemoryCanHoldAreRefused)
{
    const std::int64_t LiveBefore = TPixelBlock::LiveBlocks();
    const std::size_t Most = std::numeric_limits<std::size_t>::max();
    for (std::size_t Size : {Most, Most - 4095, Most - TPixelBlock::kHugePageSize + 1,
                             std::size_t(std::numeric_limits<std::ptrdiff_t>::max()) + 1})
        EXPECT_THROW(TPixelBlock{Size}, std::bad_alloc) << Size;
    EXPECT_EQ(TPixelBlock::LiveBlocks(), LiveBefore);
}

} // namespace
