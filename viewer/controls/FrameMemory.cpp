#include "viewer/controls/FrameMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
// A small animation's pictures come from the heap: a huge page would cost more to clear than
// their few faults.
constexpr std::size_t kFromTheHeap = std::size_t(4) << 20;
// Blocks grow from two huge pages to this, so a large animation takes few of them; a picture
// larger than it gets a block of its own size.
constexpr std::size_t kLargestBlock = std::size_t(32) << 20;
// Rows start on a cache line, as the heap's would.
constexpr std::size_t kAlign = 64;

std::size_t RoundUp(std::size_t N, std::size_t To)
{
    return (N + To - 1) / To * To;
}

} // namespace

void AdviseHugePages(void *Data, std::size_t Size)
{
#ifdef MADV_HUGEPAGE
    const auto Begin = RoundUp(reinterpret_cast<std::uintptr_t>(Data), kHugePage);
    const auto End = (reinterpret_cast<std::uintptr_t>(Data) + Size) / kHugePage * kHugePage;
    if (End > Begin)
        madvise(reinterpret_cast<void *>(Begin), End - Begin, MADV_HUGEPAGE);
#else
    (void)Data;
    (void)Size;
#endif
}

QByteArray NewLargeByteArray(qsizetype Size)
{
    QByteArray Bytes(Size, Qt::Uninitialized);
    if (Size >= qsizetype(kHugePage))
        AdviseHugePages(Bytes.data(), std::size_t(Size));
    return Bytes;
}

struct TFrameArena::TBlock
{
    explicit TBlock(std::size_t ASize) : Size(ASize)
    {
        Data = static_cast<std::byte *>(std::aligned_alloc(kHugePage, Size));
        if (Data)
            AdviseHugePages(Data, Size);
    }
    ~TBlock() { std::free(Data); }
    TBlock(const TBlock &) = delete;
    TBlock &operator=(const TBlock &) = delete;

    std::byte *Data = nullptr;
    std::size_t Size;
};

TFrameArena::TFrameArena() : FNextSize(2 * kHugePage) {}

TFrameArena::~TFrameArena() = default;

QImage TFrameArena::NewImage(int Width, int Height, QImage::Format Format)
{
    if (Width <= 0 || Height <= 0)
        return {};
    const int Depth = QImage::toPixelFormat(Format).bitsPerPixel();
    const std::size_t BytesPerLine = RoundUp((std::size_t(Width) * std::size_t(Depth) + 7) / 8, 4);
    const std::size_t Bytes = RoundUp(BytesPerLine * std::size_t(Height), kAlign);
    if (FHeapBytes + Bytes <= kFromTheHeap) {
        FHeapBytes += Bytes;
        return QImage(Width, Height, Format);
    }
    if (!FBlock || FBlock->Size - FUsed < Bytes) {
        const std::size_t Size = std::max(FNextSize, RoundUp(Bytes, kHugePage));
        auto Block = std::make_shared<TBlock>(Size);
        if (!Block->Data)
            return {};
        FBlock = std::move(Block);
        FUsed = 0;
        FNextSize = std::min(kLargestBlock, FNextSize * 2);
    }
    auto *Owner = new (std::nothrow) std::shared_ptr<TBlock>(FBlock);
    if (!Owner)
        return {};
    auto *Pixels = reinterpret_cast<uchar *>(FBlock->Data + FUsed);
    FUsed += Bytes;
    QImage Image(Pixels, Width, Height, qsizetype(BytesPerLine), Format,
                 [](void *Info) { delete static_cast<std::shared_ptr<TBlock> *>(Info); }, Owner);
    if (Image.isNull())
        delete Owner;
    return Image;
}
