#pragma once
// Memory for an animation's many frames. A GIF keeps every decoded frame, often a few hundred
// pictures of a quarter megabyte each, all written once while the file loads. Taken one by one
// from the heap, each of their pages costs the kernel a fault of its own, and on a busy machine
// those faults outweigh the decoding. Here the frames share large blocks that the kernel may back
// with huge pages, so a load takes a handful of faults.

#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <memory>

// Asks the kernel to back the whole 2 MiB pages inside [Data, Data + Size) with huge pages; a
// hint only, to be given before the memory is first written.
void AdviseHugePages(void *Data, std::size_t Size);

// Uninitialised bytes for a whole file read at once, advised as above.
QByteArray NewLargeByteArray(qsizetype Size);

// Hands out pictures carved from shared blocks. A block lives while any picture made from it does
// (its copies included), so the arena may go before its pictures; pictures may be freed on any
// thread. Not itself thread-safe: one arena serves one load.
class TFrameArena
{
public:
    TFrameArena();
    ~TFrameArena();
    TFrameArena(const TFrameArena &) = delete;
    TFrameArena &operator=(const TFrameArena &) = delete;

    // A picture of the given size and format with uninitialised pixels; null when no memory.
    QImage NewImage(int Width, int Height, QImage::Format Format);

private:
    struct TBlock;
    std::shared_ptr<TBlock> FBlock;
    std::size_t FUsed = 0;
    std::size_t FHeapBytes = 0;
    std::size_t FNextSize;
};
