#include "FilterRows.h"

#include "FilterMath.h"
#include "Filters.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <typeinfo>

using namespace filtermath;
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

// Clears the bytes of a new picture's row that no pixel covers: the row padding, and for
// paletted rows the whole row, whose pixels are then set bit by bit.
void ClearRow(const TPixelGraphic &Target, std::uint8_t *Row)
{
    const std::size_t Pixels = Target.GetBitCount() == pgbc24 ? 3 * std::size_t(Target.GetWidth()) : 0;
    std::memset(Row + Pixels, 0, std::size_t(Target.GetRowSize()) - Pixels);
}

// Pixel by pixel in storing order, each result stored before the next pixel is asked for.
bool RunSequential(TPixelGraphic &Target, TPGFilter &Filter, bool NewPicture,
                   const std::function<bool(int Y)> &AfterRow)
{
    const int W = Target.GetWidth(), H = Target.GetHeight();
    const bool Dither = Target.GetBitCount() != pgbc24 && Target.GetDither();
    for (int Y = 0; Y < H; ++Y) {
        if (NewPicture)
            ClearRow(Target, Target.GetScanLine(Y));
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

// Colour-only filters of this library. Each result depends on the pixel's colour alone: a
// paletted source needs only its 256 colours filtered, and the filters that treat each channel
// alone (negative, RGB and CMY tables, the curve without luma) only 256 grey levels.
class TColorRows
{
public:
    TColorRows(TPGFilter &Filter, const TPixelGraphic &Source) : FFilter(Filter), FSource(Source)
    {
        const std::type_info &T = typeid(Filter);
        FSeparable = T == typeid(TNegativeFilter) || T == typeid(TRGBFilter) || T == typeid(TCMYFilter) ||
                     (T == typeid(TBCGFilter) && !static_cast<const TBCGFilter &>(Filter).GetUseY());
        if (Source.GetBitCount() != pgbc24) {
            FTable = ColorTable(Source);
            for (TColor &C : FTable)
                C = Filter.FilterColor(C);
        } else if (FSeparable) {
            for (int i = 0; i < 256; ++i) {
                const TColor C = Filter.FilterColor(RGB(i, i, i));
                FChannel[0][std::size_t(i)] = std::uint8_t(GetBValue(C));
                FChannel[1][std::size_t(i)] = std::uint8_t(GetGValue(C));
                FChannel[2][std::size_t(i)] = std::uint8_t(GetRValue(C));
            }
        }
    }

    std::int64_t WorkPerPixel() const { return FSource.GetBitCount() != pgbc24 || FSeparable ? 1 : 32; }

    TRowWorker MakeWorker() const
    {
        if (FSource.GetBitCount() != pgbc24 || FSeparable)
            return [this](int Y, std::uint8_t *Out) { Row(Y, Out); };
        // A photograph repeats many of its colours, near and far: each worker remembers the
        // results of the last colours it met, one for each slot of a small table.
        auto Memo = std::make_shared<std::vector<TColor>>(2 * kMemoSlots, 0xFFFFFFFF);
        return [this, Memo](int Y, std::uint8_t *Out) { MemoRow(*Memo, Y, Out); };
    }

private:
    static constexpr int kMemoBits = 12;
    static constexpr std::size_t kMemoSlots = std::size_t(1) << kMemoBits;

    void Row(int Y, std::uint8_t *Out) const
    {
        const int W = FSource.GetWidth();
        if (FSource.GetBitCount() != pgbc24) {
            ReadRow(FSource, FTable, Y, 0, W, Out);
            return;
        }
        const std::uint8_t *In = FSource.GetScanLine(Y);
        for (std::size_t K = 0; K < 3 * std::size_t(W); K += 3) {
            Out[K] = FChannel[0][In[K]];
            Out[K + 1] = FChannel[1][In[K + 1]];
            Out[K + 2] = FChannel[2][In[K + 2]];
        }
    }

    // Memo holds pairs of a colour (0xFFFFFFFF for none) and its result.
    void MemoRow(std::vector<TColor> &Memo, int Y, std::uint8_t *Out) const
    {
        const std::uint8_t *In = FSource.GetScanLine(Y);
        for (std::size_t K = 0; K < 3 * std::size_t(FSource.GetWidth()); K += 3) {
            const TColor C = RGB(In[K + 2], In[K + 1], In[K]);
            TColor *Slot = Memo.data() + 2 * ((C * 2654435761u) >> (32 - kMemoBits));
            if (Slot[0] != C) {
                Slot[0] = C;
                Slot[1] = FFilter.FilterColor(C);
            }
            PutColor(Out + K, Slot[1]);
        }
    }

    TPGFilter &FFilter;
    const TPixelGraphic &FSource;
    bool FSeparable = false;
    std::array<TColor, 256> FTable{};
    std::array<std::array<std::uint8_t, 256>, 3> FChannel{};
};

// The convolution of this library's filter, computed from the source's bytes. Where the whole
// kernel lies inside the picture the weight is the kernel's sum, so the channel sums run over a
// row span one kernel cell at a time, and a table maps each possible sum to its channel value
// by the same formula as at the edges, where the cells inside are counted pixel by pixel.
class TConvRows
{
public:
    TConvRows(const TConvFilter &Filter, const TPixelGraphic &Source)
        : FSource(Source), FKW(Filter.GetWidth()), FKH(Filter.GetHeight()), FXO(Filter.GetXOffset()),
          FYO(Filter.GetYOffset()), FScale(Filter.GetScale()), FAdd(Filter.GetBias() * 255 * 0.01),
          FKernel(Filter.Kernel())
    {
        if (Source.GetBitCount() != pgbc24)
            FTable = ColorTable(Source);
        std::int64_t Pos = 0, Neg = 0;
        for (int i = 0; i < FKH; ++i)
            for (int j = 0; j < FKW; ++j) {
                const int K = FKernel[std::size_t(i) * std::size_t(FKW) + std::size_t(j)];
                if (K == 0)
                    continue;
                FTaps.push_back({i, j, K});
                (K > 0 ? Pos : Neg) += K;
            }
        FTotal = Pos + Neg;
        // 16-bit sums, twice as many to a vector, while no sum (nor any partial sum, which holds
        // fewer of the same cells) can pass them; else 32-bit ones while they hold.
        FShort = 255 * (Pos - Neg) <= 32767;
        FNarrow = 255 * (Pos - Neg) < (std::int64_t(1) << 31);
        const std::int64_t Span = 255 * (Pos - Neg) + 1;
        if (FNarrow && Span <= (std::int64_t(1) << 21) &&
            Span <= 3 * std::int64_t(Source.GetWidth()) * Source.GetHeight()) {
            FLutMin = 255 * Neg;
            FLut.resize(std::size_t(Span));
            for (std::int64_t K = 0; K < Span; ++K)
                FLut[std::size_t(K)] = std::uint8_t(ConvChannel(FLutMin + K, FTotal, FScale, FAdd));
        }
    }

    std::int64_t WorkPerPixel() const { return std::int64_t(FTaps.size()) + 1; }

    TRowWorker MakeWorker() const
    {
        struct TState
        {
            std::vector<std::int16_t> Short;
            std::vector<std::int32_t> Narrow;
            std::vector<std::int64_t> Wide;
            std::vector<std::vector<std::uint8_t>> Rows; // converted paletted rows, by row mod height
            std::vector<int> RowOf;
            std::vector<const std::uint8_t *> Ptr;
        };
        auto State = std::make_shared<TState>();
        const std::size_t RowBytes = 3 * std::size_t(FSource.GetWidth());
        if (FShort)
            State->Short.resize(RowBytes);
        else if (FNarrow)
            State->Narrow.resize(RowBytes);
        else
            State->Wide.resize(RowBytes);
        if (FSource.GetBitCount() != pgbc24) {
            State->Rows.assign(std::size_t(FKH), std::vector<std::uint8_t>(RowBytes));
            State->RowOf.assign(std::size_t(FKH), -1);
        }
        State->Ptr.resize(std::size_t(FKH));
        return [this, State](int Y, std::uint8_t *Out) { Row(*State, Y, Out); };
    }

private:
    struct TTap
    {
        int Row, Col, Weight;
    };

    template <class TState> void Row(TState &State, int Y, std::uint8_t *Out) const
    {
        const int W = FSource.GetWidth(), H = FSource.GetHeight();
        bool Inside = true;
        for (int i = 0; i < FKH; ++i) {
            const std::int64_t SY = Y + i + FYO;
            if (SY < 0 || SY >= H) {
                State.Ptr[std::size_t(i)] = nullptr;
                Inside = false;
            } else {
                State.Ptr[std::size_t(i)] = SourceRow(State, int(SY));
            }
        }
        // Columns whose kernel lies wholly inside: X + XOffset >= 0 and X + XOffset + KW - 1 < W.
        const std::int64_t X0 = std::max<std::int64_t>(0, -FXO),
                           X1 = std::min<std::int64_t>(W - 1, W - FKW - FXO);
        if (!Inside || X0 > X1) {
            for (int X = 0; X < W; ++X)
                EdgePixel(State.Ptr.data(), X, W, Out);
            return;
        }
        for (int X = 0; X < X0; ++X)
            EdgePixel(State.Ptr.data(), X, W, Out);
        if (FShort)
            Span(State.Ptr.data(), int(X0), int(X1), State.Short.data(), Out);
        else if (FNarrow)
            Span(State.Ptr.data(), int(X0), int(X1), State.Narrow.data(), Out);
        else
            Span(State.Ptr.data(), int(X0), int(X1), State.Wide.data(), Out);
        for (int X = X1 + 1; X < W; ++X)
            EdgePixel(State.Ptr.data(), X, W, Out);
    }

    template <class TState> const std::uint8_t *SourceRow(TState &State, int SY) const
    {
        if (FSource.GetBitCount() == pgbc24)
            return FSource.GetScanLine(SY);
        const std::size_t Slot = std::size_t(SY % FKH);
        if (State.RowOf[Slot] != SY) {
            ReadRow(FSource, FTable, SY, 0, FSource.GetWidth(), State.Rows[Slot].data());
            State.RowOf[Slot] = SY;
        }
        return State.Rows[Slot].data();
    }

    template <class TSum>
    void Span(const std::uint8_t *const *Rows, int X0, int X1, TSum *Acc, std::uint8_t *Out) const
    {
        const std::size_t N = 3 * std::size_t(X1 - X0 + 1);
        std::fill(Acc, Acc + N, TSum(0));
        for (const TTap &T : FTaps) {
            const std::uint8_t *S = Rows[T.Row] + 3 * std::ptrdiff_t(X0 + T.Col + FXO);
            const TSum K = T.Weight;
            for (std::size_t I = 0; I < N; ++I)
                Acc[I] += K * TSum(S[I]);
        }
        std::uint8_t *O = Out + 3 * std::size_t(X0);
        if (!FLut.empty()) {
            const std::uint8_t *Lut = FLut.data();
            for (std::size_t I = 0; I < N; ++I)
                O[I] = Lut[std::int64_t(Acc[I]) - FLutMin];
        } else {
            for (std::size_t I = 0; I < N; ++I)
                O[I] = std::uint8_t(ConvChannel(Acc[I], FTotal, FScale, FAdd));
        }
    }

    void EdgePixel(const std::uint8_t *const *Rows, int X, int W, std::uint8_t *Out) const
    {
        std::int64_t Weight = 0, Sum[3] = {0, 0, 0};
        for (const TTap &T : FTaps) {
            const std::int64_t SX = X + T.Col + FXO;
            if (!Rows[T.Row] || SX < 0 || SX >= W)
                continue;
            const std::uint8_t *P = Rows[T.Row] + 3 * std::size_t(SX);
            Weight += T.Weight;
            for (int C = 0; C < 3; ++C)
                Sum[C] += std::int64_t(T.Weight) * P[C];
        }
        for (int C = 0; C < 3; ++C)
            Out[3 * std::size_t(X) + std::size_t(C)] =
                std::uint8_t(ConvChannel(Sum[C], Weight, FScale, FAdd));
    }

    const TPixelGraphic &FSource;
    int FKW, FKH;
    // In 64 bits: an offset near the end of int must not wrap round into the picture.
    std::int64_t FXO, FYO;
    double FScale, FAdd;
    std::vector<int> FKernel;
    std::array<TColor, 256> FTable{};
    std::vector<TTap> FTaps;
    std::int64_t FTotal = 0;
    bool FShort = true;
    bool FNarrow = true;
    std::vector<std::uint8_t> FLut;
    std::int64_t FLutMin = 0;
};

} // namespace

bool RunFilterRows(TPixelGraphic &Target, TPGFilter &Filter, const TPixelGraphic &Source, TRowStore &Store,
                   bool NewPicture, bool Unwatched, const std::function<bool(int Y)> &AfterRow)
{
    if (!IsOwnFilter(Filter))
        return RunSequential(Target, Filter, NewPicture, AfterRow);

    const int W = Source.GetWidth(), H = Source.GetHeight();
    std::function<TRowWorker()> makeWorker;
    std::int64_t WorkPerPixel = 8;
    std::unique_ptr<TColorRows> Colors;
    std::unique_ptr<TConvRows> Conv;
    if (Filter.IsColorFilter()) {
        Colors = std::make_unique<TColorRows>(Filter, Source);
        WorkPerPixel = Colors->WorkPerPixel();
        makeWorker = [&] { return Colors->MakeWorker(); };
    } else if (typeid(Filter) == typeid(TConvFilter)) {
        Conv = std::make_unique<TConvRows>(static_cast<const TConvFilter &>(Filter), Source);
        WorkPerPixel = Conv->WorkPerPixel();
        makeWorker = [&] { return Conv->MakeWorker(); };
    } else {
        makeWorker = [&]() -> TRowWorker {
            return [&](int Y, std::uint8_t *Row) {
                for (int X = 0; X < W; ++X)
                    PutColor(Row + 3 * std::size_t(X), Filter.FilterPixel(X, Y));
            };
        };
    }
    const int Threads = ThreadsFor(std::int64_t(W) * H * WorkPerPixel);
    // 24-bit rows need no storing rule, so workers write them into the target themselves when
    // that is safe: when nobody watches the rows, or when the picture is new, whose rows past an
    // abort are cleared afterwards anyway.
    if (Target.GetBitCount() == pgbc24 && (Unwatched || NewPicture)) {
        std::uint8_t *Bits = Target.GetBits();
        const std::size_t RowSize = std::size_t(Target.GetRowSize());
        auto targetRow = [=, &Target](int Y) {
            std::uint8_t *Row = Bits + std::size_t(H - 1 - Y) * RowSize;
            if (NewPicture)
                ClearRow(Target, Row);
            return Row;
        };
        if (Unwatched) {
            RunRowsInPlace(0, H - 1, Threads, makeWorker, targetRow);
            return true;
        }
        auto makeDirectWorker = [&]() -> TRowWorker {
            return [Worker = makeWorker(), &targetRow](int Y, std::uint8_t *) { Worker(Y, targetRow(Y)); };
        };
        bool Finished = true;
        RunRows(0, H - 1, 3 * std::size_t(W), Threads, makeDirectWorker, [&](int Y, const std::uint8_t *) {
            Finished = AfterRow(Y);
            return Finished;
        });
        return Finished;
    }
    bool Finished = true;
    RunRows(0, H - 1, 3 * std::size_t(W), Threads, makeWorker, [&](int Y, const std::uint8_t *Row) {
        if (NewPicture)
            ClearRow(Target, Target.GetScanLine(Y));
        Store.Store(Y, 0, W - 1, Row);
        Finished = AfterRow(Y);
        return Finished;
    });
    return Finished;
}

} // namespace filterrows
