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
    if (!InPlace)
        SetSize(Source.GetWidth(), Source.GetHeight(), FBitCount);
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
    // A new picture's memory holds anything: the rows are cleared before they are stored (the
    // bits past the last pixel and the row padding included), and after an abort the rows not
    // reached are zero.
    auto prepareRow = [this, InPlace](int Y) {
        if (InPlace)
            return;
        std::uint8_t *Row = GetScanLine(Y);
        if (FBitCount == pgbc24)
            std::memset(Row + 3 * std::size_t(FWidth), 0, std::size_t(FRowSize) - 3 * std::size_t(FWidth));
        else
            std::memset(Row, 0, std::size_t(FRowSize));
    };
    int Done = -1;
    auto clearRest = [&] {
        if (!InPlace)
            for (int Y = Done + 1; Y < FHeight; ++Y)
                std::memset(GetScanLine(Y), 0, std::size_t(FRowSize));
    };
    ProgressStart();
    try {
        const bool Finished = filterrows::RunFilterRows(*this, Filter, Source, Store, prepareRow, [&](int Y) {
            Done = Y;
            return !Progress(Y, FHeight - 1);
        });
        if (!Finished)
            clearRest();
    } catch (...) {
        clearRest();
        throw;
    }
    ProgressEnd();
    Changed();
}
