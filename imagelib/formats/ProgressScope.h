#pragma once
// Fires a picture's OnProgressStart now and its OnProgressEnd when the scope ends, also when
// decoding fails half-way.

#include "imagelib/core/PixelGraphic.h"

#include <algorithm>
#include <cstring>

class TProgressScope
{
public:
    explicit TProgressScope(TPixelGraphic &Graphic) : FGraphic(Graphic) { FGraphic.ProgressStart(); }
    ~TProgressScope()
    {
        try {
            FGraphic.ProgressEnd();
        } catch (...) {
            // A handler that fails while an error is already on its way must not end the program.
        }
    }
    TProgressScope(const TProgressScope &) = delete;
    TProgressScope &operator=(const TProgressScope &) = delete;

private:
    TPixelGraphic &FGraphic;
};

// Zeroes picture rows First .. End - 1 (rows counted from the top), padding included: the rows a
// reader stopped by its progress handler did not reach. New pixel memory is not zero by itself.
inline void ZeroRows(TPixelGraphic &Graphic, int First, int End)
{
    First = std::max(First, 0);
    End = std::min(End, Graphic.GetHeight());
    for (int Row = First; Row < End; ++Row)
        std::memset(Graphic.GetScanLine(Row), 0, std::size_t(Graphic.GetRowSize()));
}
