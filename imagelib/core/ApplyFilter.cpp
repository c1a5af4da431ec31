// Running a filter over a picture: through the palette when only colours change and the target
// can hold the source's pixels, else pixel by pixel with dithering, progress and abort.

#include "Exceptions.h"
#include "FilterRows.h"
#include "Filters.h"
#include "LangStr.h"
#include "PixelGraphic.h"
#include "PixelRows.h"

#include <cstring>

using namespace pixelrows;

namespace {

// EndFilter also when a run fails.
class TFilterRun
{
public:
    TFilterRun(TPGFilter &Filter, const TPixelGraphic &Source) : FFilter(Filter)
    {
        Filter.BeginFilter(Source);
    }
    ~TFilterRun() { FFilter.EndFilter(); }
    TFilterRun(const TFilterRun &) = delete;
    TFilterRun &operator=(const TFilterRun &) = delete;

private:
    TPGFilter &FFilter;
};

} // namespace

void TPixelGraphic::ApplyFilter(TPGFilter &Filter, const TPixelGraphic &Source)
{
    const bool InPlace = &Source == this;
    const bool ColorOnly = Filter.IsColorFilter();
    if (InPlace && !ColorOnly)
        throw EPGFilter(GetLangStr(23));
    // A target of the source's size already is not cleared first: every byte is written below.
    const bool Reused = !InPlace && FWidth == Source.GetWidth() && FHeight == Source.GetHeight();
    if (!InPlace) {
        if (Reused)
            FreeCanvasHandle();
        else
            SetSize(Source.GetWidth(), Source.GetHeight(), FBitCount);
    }
    if (FWidth == 0 || FHeight == 0)
        return;

    if (ColorOnly && FBitCount != pgbc24 && GetBitsPerPixel() >= Source.GetBitsPerPixel()) {
        if (!InPlace)
            Assign(&Source);
        if (GetPaletteCount() > 0) {
            TFilterRun Run(Filter, Source);
            for (int i = 0; i < GetPaletteCount(); ++i)
                SetPaletteEntry(i, Filter.FilterColor(GetPaletteEntry(i)));
        }
        Changed();
        return;
    }

    TRowStore Store(*this);
    TFilterRun Run(Filter, Source);
    // The memory of a new picture holds anything: the rows are cleared where no pixel goes, and
    // after an abort the rows not reached are zero, or for a reused target at its background, as
    // clearing it first would have left them.
    int Done = -1;
    auto clearRest = [&] {
        if (InPlace)
            return;
        for (int Y = Done + 1; Y < FHeight; ++Y) {
            std::memset(GetScanLine(Y), 0, std::size_t(FRowSize));
            if (Reused && FBackgroundColor != 0)
                FillRowWithBackground(Y);
        }
    };
    auto afterRow = [&](int Y) {
        Done = Y;
        return !Progress(Y, FHeight - 1);
    };
    // Rows nobody watches may be written in any order.
    const bool Unwatched = FBitCount == pgbc24 && !FOnProgress;
    ProgressStart();
    try {
        const bool Finished =
            filterrows::RunFilterRows(*this, Filter, Source, Store, !InPlace, Unwatched, afterRow);
        if (!Finished)
            clearRest();
    } catch (...) {
        clearRest();
        throw;
    }
    ProgressEnd();
    Changed();
}
