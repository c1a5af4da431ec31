#pragma once
// TPixelBlock: the memory that holds a picture's pixels. Large blocks are mapped on their own so
// that the kernel can back them with huge pages; the bytes of a new block are not cleared.

#include <cstddef>
#include <cstdint>

class TPixelBlock
{
public:
    // Blocks of this size or more are mapped, aligned to it, and offered transparent huge pages.
    static constexpr std::size_t kHugePageSize = std::size_t(2) << 20;

    TPixelBlock() = default;
    // Takes Size bytes whose contents are undefined; raises std::bad_alloc when none can be had.
    explicit TPixelBlock(std::size_t Size);
    // Size bytes that are all zero.
    static TPixelBlock Zeroed(std::size_t Size);
    ~TPixelBlock();
    TPixelBlock(TPixelBlock &&Other) noexcept;
    TPixelBlock &operator=(TPixelBlock &&Other) noexcept;
    TPixelBlock(const TPixelBlock &) = delete;
    TPixelBlock &operator=(const TPixelBlock &) = delete;

    std::uint8_t *Data() { return FData; }
    const std::uint8_t *Data() const { return FData; }
    std::size_t Size() const { return FSize; }
    bool Empty() const { return FSize == 0; }
    bool Mapped() const { return FMapped; }

    // Blocks held now, mapped or not. Mapped memory is invisible to the leak checker, so tests
    // count blocks instead.
    static std::int64_t LiveBlocks();

private:
    void Release() noexcept;

    std::uint8_t *FData = nullptr;
    std::size_t FSize = 0;
    bool FMapped = false;
};
