#include "PixelBlock.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define MORVANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVANE_ASAN 1
#endif
#endif
#ifdef MORVANE_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

std::atomic<std::int64_t> LiveCount{0};

#ifdef MORVANE_ASAN
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Under the sanitizers a new block is filled with a byte no picture code expects, so a path that
// leaves pixels unwritten shows in the tests and the fuzz target as a fixed wrong value instead of
// a zero that happens to look right.
constexpr std::uint8_t kUnwrittenByte = 0xA5;
// Blocks near the 2 GiB limit are left as the kernel maps them (zero): filling them would touch
// every page of a test that only means to check the limit.
constexpr std::size_t kMostFilled = std::size_t(256) << 20;

// Whether a new block of Size bytes gets the sanitizer's fill.
bool Filled(std::size_t Size)
{
    return kSanitized && Size <= kMostFilled;
}

std::size_t RoundUp(std::size_t Value, std::size_t Step)
{
    return (Value + Step - 1) / Step * Step;
}

// Mapped memory the sanitizer knows nothing about; the slack after the block up to the page end is
// marked unaddressable so that a write just past the last row is still reported.
void PoisonSlack(std::uint8_t *Begin, std::size_t Length)
{
#ifdef MORVANE_ASAN
    ASAN_POISON_MEMORY_REGION(Begin, Length);
#else
    (void)Begin;
    (void)Length;
#endif
}

void UnpoisonSlack(std::uint8_t *Begin, std::size_t Length)
{
#ifdef MORVANE_ASAN
    ASAN_UNPOISON_MEMORY_REGION(Begin, Length);
#else
    (void)Begin;
    (void)Length;
#endif
}

std::size_t PageSize()
{
    static const std::size_t Size = std::size_t(sysconf(_SC_PAGESIZE));
    return Size;
}

// Maps Length bytes starting on a huge-page boundary: one extra huge page of address space is
// taken and the unaligned head and the tail beyond Length are given back at once.
std::uint8_t *MapAligned(std::size_t Length)
{
    const std::size_t Align = TPixelBlock::kHugePageSize;
    void *Raw = mmap(nullptr, Length + Align, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Raw == MAP_FAILED)
        return nullptr;
    auto *Begin = static_cast<std::uint8_t *>(Raw);
    auto *Aligned = reinterpret_cast<std::uint8_t *>(RoundUp(reinterpret_cast<std::uintptr_t>(Begin), Align));
    if (Aligned > Begin)
        munmap(Begin, std::size_t(Aligned - Begin));
    const std::size_t Tail = std::size_t(Begin + Length + Align - (Aligned + Length));
    if (Tail > 0)
        munmap(Aligned + Length, Tail);
#ifdef MADV_HUGEPAGE
    // Refused where the kernel has no transparent huge pages; the block then has plain pages.
    madvise(Aligned, Length, MADV_HUGEPAGE);
#endif
    return Aligned;
}

} // namespace

TPixelBlock::TPixelBlock(std::size_t Size)
{
    if (Size == 0)
        return;
    if (Size >= kHugePageSize) {
        // No object can be larger; nearer the top of the address space, rounding up to whole pages
        // and adding the alignment slack would wrap around to a small mapping.
        if (Size > std::size_t(std::numeric_limits<std::ptrdiff_t>::max()))
            throw std::bad_alloc();
        const std::size_t Length = RoundUp(Size, PageSize());
        FData = MapAligned(Length);
        if (!FData)
            throw std::bad_alloc();
        FMapped = true;
        PoisonSlack(FData + Size, Length - Size);
    } else {
        FData = new std::uint8_t[Size];
    }
    FSize = Size;
    LiveCount.fetch_add(1, std::memory_order_relaxed);
    if (Filled(FSize))
        std::memset(FData, kUnwrittenByte, FSize);
}

TPixelBlock TPixelBlock::Zeroed(std::size_t Size)
{
    TPixelBlock Block(Size);
    // A new mapping is zero already: the kernel clears each page when it is first touched, and
    // clearing it here as well would be a second pass over the whole block.
    if (!Block.FMapped || Filled(Block.FSize))
        std::memset(Block.FData, 0, Block.FSize);
    return Block;
}

TPixelBlock::~TPixelBlock()
{
    Release();
}

TPixelBlock::TPixelBlock(TPixelBlock &&Other) noexcept
    : FData(std::exchange(Other.FData, nullptr)), FSize(std::exchange(Other.FSize, 0)),
      FMapped(std::exchange(Other.FMapped, false))
{
}

TPixelBlock &TPixelBlock::operator=(TPixelBlock &&Other) noexcept
{
    if (this != &Other) {
        Release();
        FData = std::exchange(Other.FData, nullptr);
        FSize = std::exchange(Other.FSize, 0);
        FMapped = std::exchange(Other.FMapped, false);
    }
    return *this;
}

void TPixelBlock::Release() noexcept
{
    if (!FData)
        return;
    if (FMapped) {
        const std::size_t Length = RoundUp(FSize, PageSize());
        UnpoisonSlack(FData + FSize, Length - FSize);
        munmap(FData, Length);
    } else {
        delete[] FData;
    }
    FData = nullptr;
    FSize = 0;
    FMapped = false;
    LiveCount.fetch_sub(1, std::memory_order_relaxed);
}

std::int64_t TPixelBlock::LiveBlocks()
{
    return LiveCount.load(std::memory_order_relaxed);
}
