#include "FilterRows.h"

#include "Filters.h"

#include <typeinfo>

using namespace pixelrows;

namespace filterrows {

namespace {

// The filters of this library: their FilterPixel only reads the source and the settings, so rows
// may be computed in any order and on any thread with the same results. A class derived from one
// of them may not keep to that and is run as written.
bool IsOwnFilter(const TPGFilter &Filter)
{
    const std::type_info &T = typeid(Filter);
    return T == typeid(TPGFilter) || T == typeid(TNegativeFilter) || T == typeid(TGrayScaleFilter) ||
           T == typeid(TBCGFilter) || T == typeid(TRGBFilter) || T == typeid(TCMYFilter) ||
           T == typeid(TYCbCrFilter) || T == typeid(THLSFilter) || T == typeid(THSVFilter) ||
           T == typeid(TConvFilter);
}

void PutColor(std::uint8_t *Out, TColor C)
{
    Out[0] = std::uint8_t(GetBValue(C));
    Out[1] = std::uint8_t(GetGValue(C));
    Out[2] = std::uint8_t(GetRValue(C));
}

// Pixel by pixel in storing order, each result stored before the next pixel is asked for.
bool RunSequential(TPixelGraphic &Target, TPGFilter &Filter, const std::function<void(int Y)> &PrepareRow,
                   const std::function<bool(int Y)> &AfterRow)
{
    const int W = Target.GetWidth(), H = Target.GetHeight();
    const bool Dither = Target.GetBitCount() != pgbc24 && Target.GetDither();
    for (int Y = 0; Y < H; ++Y) {
        PrepareRow(Y);
        if (Dither)
            Target.DitherSwapRows();
        const bool Even = (Y & 1) == 0;
        for (int K = 0; K < W; ++K) {
            const int X = Even ? K : W - 1 - K;
            const TColor C = Filter.FilterPixel(X, Y);
            if (Dither)
                Target.DitherPixel(X, Y, GetRValue(C), GetGValue(C), GetBValue(C));
            else
                Target.SetPixelColor(X, Y, C);
        }
        if (!AfterRow(Y))
            return false;
    }
    return true;
}

} // namespace

bool RunFilterRows(TPixelGraphic &Target, TPGFilter &Filter, const TPixelGraphic &Source, TRowStore &Store,
                   const std::function<void(int Y)> &PrepareRow, const std::function<bool(int Y)> &AfterRow)
{
    if (!IsOwnFilter(Filter))
        return RunSequential(Target, Filter, PrepareRow, AfterRow);

    const int W = Source.GetWidth(), H = Source.GetHeight();
    auto makeWorker = [&]() -> TRowWorker {
        return [&](int Y, std::uint8_t *Row) {
            for (int X = 0; X < W; ++X)
                PutColor(Row + 3 * std::size_t(X), Filter.FilterPixel(X, Y));
        };
    };
    bool Finished = true;
    RunRows(0, H - 1, 3 * std::size_t(W), ThreadsFor(std::int64_t(W) * H * 8), makeWorker,
            [&](int Y, const std::uint8_t *Row) {
                PrepareRow(Y);
                Store.Store(Y, 0, W - 1, Row);
                Finished = AfterRow(Y);
                return Finished;
            });
    return Finished;
}

} // namespace filterrows
