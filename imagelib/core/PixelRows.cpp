/*
 * Converts pixel rows between a picture's own depth and plain blue, green, red bytes, and spreads
 * the computing of rows over threads. A caller builds a colour table once, reads rows through it
 * and hands computed rows to a TRowStore. RunRows lets workers fill a ring of slots that the
 * calling thread alone empties in row order, while RunRowsInPlace has workers write straight into
 * the caller's buffers. Both gather worker failures in a TThreadGroup and rethrow the first on the
 * calling thread after the join.
 */
#include "PixelRows.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace pixelrows {

// Fills all 256 entries whatever the depth, so a raw byte can index the table without a range
// check.
std::array<TColor, 256> ColorTable(const TPixelGraphic &Graphic)
{
    std::array<TColor, 256> table{};
    const auto &palette = Graphic.Palette();
    for (int i = 0; i < 256; ++i) {
        if (Graphic.GetPaletteIdent() == pTrueColor)
            table[i] = TColor(i);
        else if (i < int(palette.size()))
            table[i] = palette[i];
        else
            table[i] = palette.empty() ? 0 : palette[0];
    }
    return table;
}

// Out needs room for 3 x Count bytes, and nothing is clipped here. Table must come from the same
// picture; 24-bit rows do not use it.
void ReadRow(const TPixelGraphic &Graphic, const std::array<TColor, 256> &Table, int Y, int X, int Count,
             std::uint8_t *Out)
{
    const std::uint8_t *row = Graphic.GetScanLine(Y);
    auto put = [&Out](TColor c) {
        Out[0] = std::uint8_t(GetBValue(c));
        Out[1] = std::uint8_t(GetGValue(c));
        Out[2] = std::uint8_t(GetRValue(c));
        Out += 3;
    };
    switch (Graphic.GetBitCount()) {
    case pgbc24:
        std::memcpy(Out, row + 3 * std::size_t(X), 3 * std::size_t(Count));
        break;
    case pgbc8:
        for (int x = X; x < X + Count; ++x)
            put(Table[row[x]]);
        break;
    case pgbc4:
        // The even column sits in the high half of the byte: x = 5 reads the low half of byte 2.
        for (int x = X; x < X + Count; ++x)
            put(Table[(x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4)]);
        break;
    case pgbc1:
        // The leftmost pixel is the top bit: x = 10 reads byte 1 shifted right by 5.
        for (int x = X; x < X + Count; ++x)
            put(Table[(row[x >> 3] >> (7 - (x & 7))) & 1]);
        break;
    }
}

TDivider::TDivider(std::uint64_t Divisor) : FDivisor(Divisor)
{
    // With d <= 2^L, a shift of 8 + 2L makes (n x m) >> s exact for every n < 256 d, and keeps
    // n x m below 2^64 while the shift stays under 56.
    int bits = 0;
    while ((std::uint64_t(1) << bits) < Divisor)
        ++bits;
    // For a divisor of 100, bits is 7, the shift 22 and the multiplier 41944; 25500 then gives 255
    // and 25499 gives 254.
    const int shift = 8 + 2 * bits;
    // FShift stays 0 here, which makes the call operator divide plainly. Divisors above 2^23 take
    // this way.
    if (Divisor == 0 || shift > 55)
        return;
    FShift = shift;
    // Rounded up, because a multiplier rounded down falls short on exact multiples: 100 x 41943 >>
    // 22 is 0, not 1.
    FMagic = ((std::uint64_t(1) << shift) + Divisor - 1) / Divisor;
}

// FPaletted is declared before FDither, so it is already set when FDither's initialiser reads it.
TRowStore::TRowStore(TPixelGraphic &Target)
    : FTarget(Target), FPaletted(Target.GetBitCount() != pgbc24), FDither(FPaletted && Target.GetDither())
{
    if (FDither)
        FTarget.PrepareDither();
    else
        FTarget.FreeDitherBuffers();
}

TRowStore::~TRowStore()
{
    FTarget.FreeDitherBuffers();
}

void TRowStore::Store(int Y, int X0, int X1, const std::uint8_t *Colors, const std::uint8_t *Mask)
{
    if (!FPaletted) {
        std::uint8_t *row = FTarget.GetScanLine(Y) + 3 * std::size_t(X0);
        if (!Mask) {
            std::memcpy(row, Colors, 3 * std::size_t(X1 - X0 + 1));
            return;
        }
        for (int i = 0; i <= X1 - X0; ++i)
            if (Mask[i])
                std::memcpy(row + 3 * std::size_t(i), Colors + 3 * std::size_t(i), 3);
        return;
    }
    // Swaps once per call, even if the mask leaves out every pixel, so a dithered row must be
    // stored in a single call.
    if (FDither)
        FTarget.DitherSwapRows();
    const bool even = (Y & 1) == 0;
    // Only 8-bit rows are written directly; at smaller depths pixels share a byte and go through
    // SetPixel.
    std::uint8_t *row8 = FTarget.GetBitCount() == pgbc8 ? FTarget.GetScanLine(Y) : nullptr;
    for (int k = 0; k <= X1 - X0; ++k) {
        // On an odd row with columns 10 to 14, k = 0 gives i = 4, so column 14 comes first.
        const int i = even ? k : X1 - X0 - k;
        if (Mask && !Mask[i])
            continue;
        const std::uint8_t *c = Colors + 3 * std::size_t(i);
        const int x = X0 + i;
        if (FDither)
            FTarget.DitherPixel(x, Y, c[2], c[1], c[0]);
        else if (row8)
            row8[x] = std::uint8_t(FTarget.NearestPaletteIndex(RGB(c[2], c[1], c[0])));
        else
            FTarget.SetPixel(x, Y, FTarget.NearestPaletteIndex(RGB(c[2], c[1], c[0])));
    }
}

int ThreadsFor(std::int64_t Work)
{
    // Below about a million steps a thread costs more than it saves.
    const int hardware = int(std::max(1u, std::thread::hardware_concurrency()));
    // Three million steps allow 3 threads, and no work at all still gives 1.
    const std::int64_t byWork = Work / (1 << 20) + 1;
    return int(std::min<std::int64_t>({hardware, byWork, 16}));
}

namespace {

// Joins the threads and records the first failure, so that a throwing store or worker never
// leaves a thread running.
class TThreadGroup
{
public:
    ~TThreadGroup() { Join(); }
    template <class F> void Start(F &&Body)
    {
        // The closure keeps this, so the group must stay in place until joined. An exception
        // leaving a thread's function would end the program, hence the catch.
        FThreads.emplace_back([this, Body = std::forward<F>(Body)] {
            try {
                Body();
            } catch (...) {
                std::lock_guard lock(FErrorMutex);
                if (!FError)
                    FError = std::current_exception();
            }
        });
    }
    void Join()
    {
        for (auto &t : FThreads)
            if (t.joinable())
                t.join();
        // Makes a second Join do nothing, so the destructor may follow an explicit one.
        FThreads.clear();
    }
    // Reads FError without the lock, so call it only after Join.
    void Rethrow()
    {
        if (FError)
            std::rethrow_exception(FError);
    }

private:
    std::vector<std::thread> FThreads;
    std::mutex FErrorMutex;
    std::exception_ptr FError;
};

} // namespace

void RunRowsInPlace(int First, int Last, int Threads, const std::function<TRowWorker()> &MakeWorker,
                    const std::function<std::uint8_t *(int Row)> &RowBuffer)
{
    const int rows = Last - First + 1;
    if (rows <= 0)
        return;
    Threads = std::clamp(Threads, 1, rows);
    if (Threads == 1) {
        TRowWorker worker = MakeWorker();
        for (int y = First; y <= Last; ++y)
            worker(y, RowBuffer(y));
        return;
    }
    // Chunks handed out as threads come free rather than one fixed block each: on a busy machine
    // a thread that starts late or is held up does not leave the others waiting for its block.
    const int chunkRows = std::max(1, rows / (4 * Threads));
    std::atomic<int> nextRow{First};
    TThreadGroup group;
    for (int t = 0; t < Threads; ++t)
        group.Start([&] {
            // Runs on the new thread, so MakeWorker must bear being called from several threads at
            // once.
            TRowWorker worker = MakeWorker();
            for (;;) {
                // The atomic add gives each chunk to one thread. With rows 0 to 999 and 4 threads
                // a chunk has 62 rows, and the seventeenth holds the last 8.
                const int from = nextRow.fetch_add(chunkRows);
                if (from > Last)
                    return;
                for (int y = from; y <= std::min(Last, from + chunkRows - 1); ++y)
                    worker(y, RowBuffer(y));
            }
        });
    // A failed worker does not stop the others; they work through the remaining chunks before the
    // failure reaches the caller.
    group.Join();
    group.Rethrow();
}

void RunRows(int First, int Last, std::size_t RowBytes, int Threads,
             const std::function<TRowWorker()> &MakeWorker,
             const std::function<bool(int Row, const std::uint8_t *Buffer)> &Store)
{
    const int rows = Last - First + 1;
    if (rows <= 0)
        return;
    if (Threads <= 1 || rows < 2) {
        TRowWorker worker = MakeWorker();
        // Reused for each row, as ring slots are, so a worker finds old bytes and must write
        // whatever Store will read.
        std::vector<std::uint8_t> buffer(RowBytes);
        for (int y = First; y <= Last; ++y) {
            worker(y, buffer.data());
            if (!Store(y, buffer.data()))
                return;
        }
        return;
    }

    // Workers take chunks of rows in order and fill slots of a ring; the calling thread empties
    // the slots in row order. A worker waits while its slot still holds an unstored chunk. Four
    // chunks or more per thread, so that no thread is left with a last long chunk while the
    // others wait.
    const int chunkRows = std::clamp(
        std::min(int((std::size_t(1) << 18) / std::max<std::size_t>(RowBytes, 1)), rows / (4 * Threads)), 1,
        64);
    const int chunks = (rows + chunkRows - 1) / chunkRows;
    const int slots = 2 * Threads;
    std::vector<std::vector<std::uint8_t>> ring(slots, std::vector<std::uint8_t>(RowBytes * chunkRows));
    std::vector<int> ready(slots, -1); // the chunk a slot holds, once computed
    std::mutex mutex;
    std::condition_variable changed;
    int stored = 0; // chunks handed to Store
    // The mutex guards stop, stored and ready. Slot bytes are touched outside it, since ready and
    // stored tell whose turn it is.
    bool stop = false;
    std::atomic<int> nextChunk{0};

    // Declared after everything the workers use, so its destructor joins them while that still
    // exists.
    TThreadGroup group;
    auto finish = [&] {
        {
            std::lock_guard lock(mutex);
            // Without this, workers waiting for a free slot would never return and Join would
            // hang.
            stop = true;
        }
        changed.notify_all();
        group.Join();
    };
    for (int t = 0; t < Threads; ++t)
        group.Start([&] {
            try {
                TRowWorker worker = MakeWorker();
                for (;;) {
                    const int chunk = nextChunk.fetch_add(1);
                    if (chunk >= chunks)
                        return;
                    {
                        std::unique_lock lock(mutex);
                        // With 8 slots, chunk 11 shares a slot with chunk 3 and waits until stored
                        // reaches 4.
                        changed.wait(lock, [&] { return stop || chunk < stored + slots; });
                        if (stop)
                            return;
                    }
                    std::uint8_t *slot = ring[chunk % slots].data();
                    const int y0 = First + chunk * chunkRows;
                    const int y1 = std::min(Last, y0 + chunkRows - 1);
                    for (int y = y0; y <= y1; ++y)
                        worker(y, slot + RowBytes * std::size_t(y - y0));
                    {
                        std::lock_guard lock(mutex);
                        ready[chunk % slots] = chunk;
                    }
                    // Workers and the calling thread wait on the same condition, so waking just
                    // one could pick the wrong one.
                    changed.notify_all();
                }
            } catch (...) {
                {
                    std::lock_guard lock(mutex);
                    // Frees the calling thread from waiting for a chunk that will never be ready;
                    // the rethrow lets the group record the failure.
                    stop = true;
                }
                changed.notify_all();
                throw;
            }
        });

    try {
        for (int chunk = 0; chunk < chunks; ++chunk) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || ready[chunk % slots] == chunk; });
                // A chunk that is ready is still stored after a failure elsewhere; only a missing
                // one ends the loop.
                if (ready[chunk % slots] != chunk)
                    break; // a worker failed
            }
            const std::uint8_t *slot = ring[chunk % slots].data();
            const int y0 = First + chunk * chunkRows;
            const int y1 = std::min(Last, y0 + chunkRows - 1);
            bool goOn = true;
            for (int y = y0; y <= y1 && goOn; ++y)
                goOn = Store(y, slot + RowBytes * std::size_t(y - y0));
            if (!goOn)
                break;
            {
                std::lock_guard lock(mutex);
                // Releases the slot, which a worker may overwrite at once, so this must follow the
                // chunk's last Store.
                stored = chunk + 1;
            }
            changed.notify_all();
        }
    } catch (...) {
        // Joins before the exception leaves; Store's exception goes on, and a worker's own failure
        // is dropped.
        finish();
        throw;
    }
    finish();
    group.Rethrow();
}

} // namespace pixelrows
