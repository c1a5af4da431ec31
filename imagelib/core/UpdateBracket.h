#pragma once
// Brackets changes to a picture so that its change hook fires once, when the outermost bracket
// closes, however the scope is left.

#include "PixelGraphic.h"

#include <exception>

class TPGUpdateBracket
{
public:
    explicit TPGUpdateBracket(TPixelGraphic &Graphic)
        : FGraphic(Graphic), FUncaught(std::uncaught_exceptions())
    {
        FGraphic.BeginUpdate();
    }
    // A change hook that throws reaches the caller, except while another error unwinds: a second
    // exception leaving a destructor then would end the program, so the first one is kept.
    ~TPGUpdateBracket() noexcept(false)
    {
        if (std::uncaught_exceptions() == FUncaught) {
            FGraphic.EndUpdate();
            return;
        }
        try {
            FGraphic.EndUpdate();
        } catch (...) {
        }
    }
    TPGUpdateBracket(const TPGUpdateBracket &) = delete;
    TPGUpdateBracket &operator=(const TPGUpdateBracket &) = delete;

private:
    TPixelGraphic &FGraphic;
    int FUncaught;
};
