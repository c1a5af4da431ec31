#pragma once
// Fires a picture's OnProgressStart now and its OnProgressEnd when the scope ends, also when
// decoding fails half-way.

#include "imagelib/core/PixelGraphic.h"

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
