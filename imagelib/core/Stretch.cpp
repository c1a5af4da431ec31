// Scaling in three quality modes and unscaled copying between pictures of any depths.
//
// Each destination column and row is described once per call by the source columns (rows) it
// reads and their integer weights; a destination pixel is the column-weighted sum per source row,
// divided by the column divisor, then weighted by rows and divided by the row divisor. Rows are
// independent, so they are computed on worker threads; storing into a paletted target stays on
// the calling thread because nearest-colour answers and carried errors depend on the order.

#include "PixelGraphic.h"
#include "PixelRows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MORVANE_STRETCH_SSE41 1
#endif

using namespace pixelrows;

namespace {

enum class TTapKind : std::uint8_t { One, Two, Range };

// What one destination column (or row) reads: First alone (One), First and Last (Two), or First
// to Last with the columns between at weight Inner (Range).
struct TTap
{
    int First = 0;
    int Last = 0;
    std::uint64_t WFirst = 0;
    std::uint64_t WLast = 0;
    std::uint64_t WInner = 0;
    TTapKind Kind = TTapKind::One;
    bool Valid = false;
};

struct TAxis
{
    int Lo = 0, Hi = -1;           // destination coordinates written (clipped)
    int ValidLo = 0, ValidHi = -1; // the valid ones among them
    std::vector<TTap> Taps;        // Taps[d - Lo]
    std::uint64_t Divisor = 1;
    bool AllOne = true;
    const TTap &At(int D) const { return Taps[std::size_t(D - Lo)]; }
};

// Interpolation between the two source columns around the destination pixel's centre.
TTap InterpolationTap(std::int64_t S, std::int64_t D, std::int64_t Src, std::int64_t U, int Limit,
                      bool Enlarging)
{
    TTap t;
    const std::int64_t n = S * (2 * U + 1);
    std::int64_t first = Src + (n - D) / (2 * D);
    std::int64_t last = Src + (n + D) / (2 * D);
    if (D * (2 * (first - Src) + 1) == n || first == last) {
        t.Kind = TTapKind::One;
        t.WFirst = std::uint64_t(2 * D);
        t.First = t.Last = int(first);
        t.Valid = first >= 0 && first < Limit;
        return t;
    }
    t.Kind = TTapKind::Two;
    t.WFirst = std::uint64_t(2 * D * (first - Src) + 3 * D - n);
    t.WLast = std::uint64_t(D + n - 2 * D * (last - Src));
    const bool firstIn = first >= 0 && first < Limit;
    const bool lastIn = last >= 0 && last < Limit;
    if (firstIn && lastIn) {
        t.Valid = true;
    } else if (Enlarging && (firstIn || lastIn)) {
        first = std::clamp<std::int64_t>(first, 0, Limit - 1);
        last = std::clamp<std::int64_t>(last, 0, Limit - 1);
        t.Valid = true;
    }
    t.First = int(first);
    t.Last = int(last);
    return t;
}

// Area coverage: every source column the destination pixel covers, weighted by how much.
TTap CoverageTap(std::int64_t S, std::int64_t D, std::int64_t Src, std::int64_t U, int Limit)
{
    TTap t;
    const std::int64_t first = Src + S * U / D;
    std::int64_t last = S * (U + 1) / D;
    if ((S * (U + 1)) % D == 0)
        --last;
    last += Src;
    t.First = int(first);
    t.Last = int(last);
    t.Valid = first >= 0 && last < Limit;
    if (first == last) {
        t.Kind = TTapKind::One;
        t.WFirst = std::uint64_t(S);
        return t;
    }
    t.Kind = TTapKind::Range;
    t.WFirst = std::uint64_t(D * (first - Src + 1) - S * U);
    t.WLast = std::uint64_t(S * (U + 1) - D * (last - Src));
    t.WInner = std::uint64_t(D);
    return t;
}

TAxis BuildAxis(int DestPos, int D, int SrcPos, int S, int DestLimit, int SrcLimit, TStretchMode Mode)
{
    TAxis a;
    a.Lo = std::max(DestPos, 0);
    a.Hi = int(std::min<std::int64_t>(std::int64_t(DestPos) + D - 1, DestLimit - 1));
    if (a.Hi < a.Lo)
        return a;
    const bool interpolate = (S > D && Mode == smMedium) || (S < D && Mode == smPrecise);
    const bool coverage = (S > D && Mode == smPrecise) || (S < D && Mode == smMedium);
    if (interpolate)
        a.Divisor = std::uint64_t(2) * std::uint64_t(D);
    else if (coverage)
        a.Divisor = std::uint64_t(S);
    a.Taps.resize(std::size_t(a.Hi - a.Lo + 1));
    a.ValidLo = a.Hi + 1;
    a.ValidHi = a.Lo - 1;
    for (int d = a.Lo; d <= a.Hi; ++d) {
        const std::int64_t u = std::int64_t(d) - DestPos;
        TTap t;
        if (S == D || Mode == smFast) {
            const std::int64_t c = SrcPos + (S == D ? u : std::int64_t(S) * u / D);
            t.First = t.Last = int(c);
            t.WFirst = 1;
            t.Valid = c >= 0 && c < SrcLimit;
        } else if (interpolate) {
            t = InterpolationTap(S, D, SrcPos, u, SrcLimit, S < D);
        } else {
            t = CoverageTap(S, D, SrcPos, u, SrcLimit);
        }
        if (t.Kind != TTapKind::One)
            a.AllOne = false;
        if (t.Valid) {
            a.ValidLo = std::min(a.ValidLo, d);
            a.ValidHi = std::max(a.ValidHi, d);
        }
        a.Taps[std::size_t(d - a.Lo)] = t;
    }
    return a;
}

// The weighted sum of one channel over a tap; P points at the tap's first column, Step is the
// distance between neighbouring columns.
template <class Get> std::uint64_t TapSum(const TTap &T, Get &&Value)
{
    switch (T.Kind) {
    case TTapKind::One:
        return T.WFirst * Value(0);
    case TTapKind::Two:
        return T.WFirst * Value(0) + T.WLast * Value(T.Last - T.First);
    case TTapKind::Range: {
        std::uint64_t inner = 0;
        for (int i = 1; i < T.Last - T.First; ++i)
            inner += Value(i);
        return T.WFirst * Value(0) + T.WInner * inner + T.WLast * Value(T.Last - T.First);
    }
    }
    return 0;
}

// A column entry as the vector path reads it: byte offsets from the start of the span, the count
// of inner columns (a range's columns between First and Last), and the end weights, each below
// 2^15, as two 16-bit halves (first low). A single column has a last weight of 0; a range's inner
// weight is the same for the whole axis.
struct TPackedTap
{
    std::int32_t First = 0;
    std::int32_t Last = 0;
    std::int32_t Inner = 0;
    std::uint32_t Weights = 0;
};

// Inner columns are summed four pixels at a time in 16-bit lanes of at most 2 x 255 per group;
// after this many full groups and at most one last one (64 x 510 in all) the lanes move into 32
// bits, before they could pass 2^15 - 1.
constexpr int kGroupsPerFlush = 63;

#ifdef MORVANE_STRETCH_SSE41
// Whether a divider's one-multiplication form can run in 32-bit lanes: every numerator it gets
// (at most 255 times the divisor) fits in 32 bits, and so does its multiplier, so the 32 x 32 ->
// 64-bit lane products are the very products it forms.
bool FitsLanes(std::uint64_t Divisor, const TDivider &Divider)
{
    static const bool hasSse41 = __builtin_cpu_supports("sse4.1");
    return hasSse41 && Divisor <= (std::uint64_t(1) << 24) && Divider.Shift() != 0 &&
           Divider.Magic() < (std::uint64_t(1) << 32);
}

// The divider's quotients of four 32-bit lanes.
__attribute__((target("sse4.1"))) inline __m128i Divide4(__m128i N, __m128i Magic, __m128i Shift)
{
    const __m128i even = _mm_srl_epi64(_mm_mul_epu32(N, Magic), Shift);
    const __m128i odd = _mm_srl_epi64(_mm_mul_epu32(_mm_srli_epi64(N, 32), Magic), Shift);
    return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
}

// The low bytes of four 32-bit lanes.
__attribute__((target("sse4.1"))) inline std::int32_t LowBytes(__m128i V)
{
    return _mm_cvtsi128_si32(
        _mm_shuffle_epi8(V, _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)));
}

// Four bytes in 32-bit lanes.
__attribute__((target("sse4.1"))) inline __m128i Load4(const std::uint8_t *P)
{
    std::int32_t v;
    std::memcpy(&v, P, 4);
    return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(v));
}

// Sum[i] += Row[i] for the leading multiple of four of Count; returns how many were done.
__attribute__((target("sse4.1"))) std::size_t AddRowSSE41(std::uint32_t *Sum, const std::uint8_t *Row,
                                                          std::size_t Count)
{
    std::size_t i = 0;
    for (; i + 4 <= Count; i += 4) {
        auto *s = reinterpret_cast<__m128i *>(Sum + i);
        _mm_storeu_si128(s, _mm_add_epi32(_mm_loadu_si128(s), Load4(Row + i)));
    }
    return i;
}

// Out[i] = (WFirst A[i] + WInner Inner[i] + WLast B[i]) / divisor, without Inner when it is null,
// for the leading multiple of four of Count; returns how many were done.
__attribute__((target("sse4.1"))) std::size_t
CombineRowsSSE41(const std::uint8_t *A, const std::uint32_t *Inner, const std::uint8_t *B, std::size_t Count,
                 std::uint32_t WFirst, std::uint32_t WInner, std::uint32_t WLast, const TDivider &Divider,
                 std::uint8_t *Out)
{
    const __m128i wFirst = _mm_set1_epi32(std::int32_t(WFirst)),
                  wInner = _mm_set1_epi32(std::int32_t(WInner)), wLast = _mm_set1_epi32(std::int32_t(WLast));
    const __m128i magic = _mm_set1_epi64x(std::int64_t(Divider.Magic()));
    const __m128i shift = _mm_cvtsi32_si128(Divider.Shift());
    std::size_t i = 0;
    for (; i + 4 <= Count; i += 4) {
        __m128i n =
            _mm_add_epi32(_mm_mullo_epi32(Load4(A + i), wFirst), _mm_mullo_epi32(Load4(B + i), wLast));
        if (Inner)
            n = _mm_add_epi32(
                n, _mm_mullo_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(Inner + i)), wInner));
        const std::int32_t v = LowBytes(Divide4(n, magic, shift));
        std::memcpy(Out + i, &v, 4);
    }
    return i;
}

// Blue, green and red of Count pixels from P regrouped as pairs of one channel: B0 B1 B2 B3 G0 G1
// G2 G3 R0 R1 R2 R3, with the pairs of pixels past Count and the last four bytes zero.
__attribute__((target("sse4.1"))) inline __m128i GroupControl(int Count)
{
    alignas(16) std::int8_t c[16];
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 4; ++i)
            c[4 * k + i] = i < Count ? std::int8_t(3 * i + k) : std::int8_t(-1);
    for (int i = 12; i < 16; ++i)
        c[i] = -1;
    return _mm_load_si128(reinterpret_cast<const __m128i *>(c));
}

// Reduces Count destination columns with the same integer sums and the same divider as the
// plain loop. The lanes stay exact: the caller only comes here when 255 times the divisor fits
// in 32 bits, and each term is part of a sum of at most that; the divider's multiplier fits in
// 32 bits, so the 32 x 32 -> 64-bit products are the ones it forms itself. Reads go up to 16
// bytes past a column's last pixel start, and each column stores four bytes, the fourth on the
// next column's blue, written after it.
__attribute__((target("sse4.1"))) void ReduceRowSSE41(const std::uint8_t *Src, const TPackedTap *Taps,
                                                      int Count, std::uint32_t InnerWeight,
                                                      std::uint64_t Magic, int Shift, std::uint8_t *Out)
{
    const __m128i innerWeight = _mm_set1_epi32(std::int32_t(InnerWeight));
    const __m128i magic = _mm_set1_epi64x(std::int64_t(Magic));
    const __m128i shift = _mm_cvtsi32_si128(Shift);
    const __m128i ones8 = _mm_set1_epi8(1);
    const __m128i ones16 = _mm_set1_epi16(1);
    const __m128i control[5] = {GroupControl(0), GroupControl(1), GroupControl(2), GroupControl(3),
                                GroupControl(4)};
    auto group = [&](const std::uint8_t *P, int Pixels) __attribute__((target("sse4.1")))
    {
        return _mm_maddubs_epi16(
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(P)), control[Pixels]), ones8);
    };
    for (int x = 0; x < Count; ++x, Out += 3) {
        const TPackedTap &t = Taps[x];
        const std::uint8_t *p = Src + t.First;
        _mm_prefetch(reinterpret_cast<const char *>(p) + 1024, _MM_HINT_T0);
        __m128i inner = _mm_setzero_si128();
        const std::uint8_t *q = p + 3;
        for (int left = t.Inner; left > 0;) {
            __m128i pairs = _mm_setzero_si128();
            for (int g = 0; g < kGroupsPerFlush && left > 4; ++g, left -= 4, q += 12)
                pairs = _mm_add_epi16(pairs, group(q, 4));
            if (left <= 4) {
                pairs = _mm_add_epi16(pairs, group(q, left));
                left = 0;
            }
            inner = _mm_add_epi32(inner, _mm_madd_epi16(pairs, ones16));
        }
        std::int32_t first, last;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, Src + t.Last, 4);
        const __m128i ends =
            _mm_cvtepu8_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(first), _mm_cvtsi32_si128(last)));
        const __m128i sum = _mm_add_epi32(_mm_mullo_epi32(inner, innerWeight),
                                          _mm_madd_epi16(ends, _mm_set1_epi32(std::int32_t(t.Weights))));
        const std::int32_t v = LowBytes(Divide4(sum, magic, shift));
        std::memcpy(Out, &v, 4);
    }
}
#endif

// One worker's view of the stretch: the source rows reduced across the columns, kept for the
// next destination rows that read them again.
class TStretchWorker
{
public:
    TStretchWorker(const TPixelGraphic &Source, const std::array<TColor, 256> &Table, const TAxis &Cols,
                   const TAxis &Rows)
        : FSource(Source), FTable(Table), FCols(Cols), FRows(Rows), FColDiv(Cols.Divisor),
          FRowDiv(Rows.Divisor), FWidth(Cols.ValidHi - Cols.ValidLo + 1)
    {
        FSpanFirst = Cols.At(Cols.ValidLo).First;
        int spanLast = FSpanFirst;
        for (int x = Cols.ValidLo; x <= Cols.ValidHi; ++x) {
            FSpanFirst = std::min(FSpanFirst, Cols.At(x).First);
            spanLast = std::max(spanLast, std::max(Cols.At(x).First, Cols.At(x).Last));
        }
        FSpanCount = spanLast - FSpanFirst + 1;
        // Room past the span for the vector path's reads at the last pixel.
        if (Source.GetBitCount() != pgbc24)
            FSourceRow.resize(3 * std::size_t(FSpanCount) + 16);
        for (auto &slot : FCache)
            slot.Colors.resize(3 * std::size_t(FWidth));
        FSum.resize(3 * std::size_t(FWidth));
        PrepareVectorPath(Source);
    }

    void operator()(int Y, std::uint8_t *Out)
    {
        const TTap &r = FRows.At(Y);
        if (r.Kind == TTapKind::One) {
            std::memcpy(Out, Reduced(r.First), 3 * std::size_t(FWidth));
            return;
        }
        const std::size_t n = 3 * std::size_t(FWidth);
        if (FRowLanes) {
            CombineRowsLanes(r, Out);
            return;
        }
        if (r.Kind == TTapKind::Two) {
            const std::uint8_t *a = Reduced(r.First);
            const std::uint8_t *b = Reduced(r.Last);
            for (std::size_t i = 0; i < n; ++i)
                Out[i] = std::uint8_t(FRowDiv(r.WFirst * a[i] + r.WLast * b[i]));
            return;
        }
        // The first row is usually the previous destination row's last one, still in the cache: take
        // it before the inner rows push it out, and keep it aside until they are summed.
        const std::uint8_t *a = Reduced(r.First);
        FFirstRow.assign(a, a + n);
        std::fill(FSum.begin(), FSum.end(), 0);
        for (int y = r.First + 1; y < r.Last; ++y) {
            const std::uint8_t *h = Reduced(y);
            for (std::size_t i = 0; i < n; ++i)
                FSum[i] += h[i];
        }
        for (std::size_t i = 0; i < n; ++i)
            FSum[i] = r.WInner * FSum[i] + r.WFirst * FFirstRow[i];
        const std::uint8_t *b = Reduced(r.Last);
        for (std::size_t i = 0; i < n; ++i)
            Out[i] = std::uint8_t(FRowDiv(FSum[i] + r.WLast * b[i]));
    }

private:
    struct TSlot
    {
        int Row = -1;
        unsigned Used = 0;
        std::vector<std::uint8_t> Colors;
    };

    // Source row SrcY reduced across the columns: one colour per destination column.
    const std::uint8_t *Reduced(int SrcY)
    {
        TSlot *victim = &FCache[0];
        for (auto &slot : FCache) {
            if (slot.Row == SrcY) {
                slot.Used = ++FClock;
                return slot.Colors.data();
            }
            if (slot.Used < victim->Used)
                victim = &slot;
        }
        victim->Row = SrcY;
        victim->Used = ++FClock;
        ReduceRow(SrcY, victim->Colors.data());
        return victim->Colors.data();
    }

    // The rows of a two-row or range entry combined in 32-bit lanes: the same sums and quotients
    // as the plain loops in operator().
    void CombineRowsLanes(const TTap &R, std::uint8_t *Out)
    {
#ifdef MORVANE_STRETCH_SSE41
        const std::size_t n = 3 * std::size_t(FWidth);
        const std::uint8_t *a = Reduced(R.First);
        const std::uint32_t *inner = nullptr;
        if (R.Kind == TTapKind::Range) {
            FFirstRow.assign(a, a + n);
            a = FFirstRow.data();
            std::fill(FSum32.begin(), FSum32.end(), 0);
            for (int y = R.First + 1; y < R.Last; ++y) {
                const std::uint8_t *h = Reduced(y);
                for (std::size_t i = AddRowSSE41(FSum32.data(), h, n); i < n; ++i)
                    FSum32[i] += h[i];
            }
            inner = FSum32.data();
        }
        const std::uint8_t *b = Reduced(R.Last);
        const std::uint64_t wInner = inner ? R.WInner : 0;
        for (std::size_t i = CombineRowsSSE41(a, inner, b, n, std::uint32_t(R.WFirst), std::uint32_t(wInner),
                                              std::uint32_t(R.WLast), FRowDiv, Out);
             i < n; ++i)
            Out[i] =
                std::uint8_t(FRowDiv(R.WFirst * a[i] + wInner * (inner ? inner[i] : 0) + R.WLast * b[i]));
#else
        (void)R;
        (void)Out;
#endif
    }

    // Packs the column entries for the vector path when it gives the plain loop's results: the
    // sums fit in 32 bits and the divider multiplies by a 32-bit number. The columns it takes are
    // the leading ones whose reads (up to 16 bytes from the last pixel) stay inside the row and
    // whose four-byte store lands inside the output; the rest go the plain way.
    void PrepareVectorPath(const TPixelGraphic &Source)
    {
#ifdef MORVANE_STRETCH_SSE41
        FRowLanes = FitsLanes(FRows.Divisor, FRowDiv);
        if (FRowLanes)
            FSum32.resize(3 * std::size_t(FWidth));
        if ((FCols.AllOne && FCols.Divisor == 1) || !FitsLanes(FCols.Divisor, FColDiv))
            return;
        const std::size_t readable =
            FSourceRow.empty() ? 3 * std::size_t(Source.GetWidth() - FSpanFirst) : FSourceRow.size();
        bool innerSet = false;
        for (int x = FCols.ValidLo; x < FCols.ValidHi; ++x) {
            const TTap &t = FCols.At(x);
            TPackedTap p;
            p.First = 3 * (t.First - FSpanFirst);
            p.Last = t.Kind == TTapKind::One ? p.First : 3 * (t.Last - FSpanFirst);
            p.Inner = t.Kind == TTapKind::Range ? t.Last - t.First - 1 : 0;
            if (t.Kind == TTapKind::Range) {
                if (innerSet && t.WInner != FInnerWeight)
                    break;
                FInnerWeight = std::uint32_t(t.WInner);
                innerSet = true;
            }
            const std::uint64_t wLast = t.Kind == TTapKind::One ? 0 : t.WLast;
            p.Weights = std::uint32_t(t.WFirst | wLast << 16);
            if (p.First < 0 || p.Last < p.First || std::size_t(p.Last) + 16 > readable ||
                t.WFirst >= 1 << 15 || wLast >= 1 << 15 || t.WInner > FCols.Divisor)
                break;
            FPacked.push_back(p);
        }
#else
        (void)Source;
#endif
    }

    void ReduceRow(int SrcY, std::uint8_t *Out)
    {
        const std::uint8_t *src;
        if (FSource.GetBitCount() == pgbc24) {
            src = FSource.GetScanLine(SrcY) + 3 * std::size_t(FSpanFirst);
        } else {
            ReadRow(FSource, FTable, SrcY, FSpanFirst, FSpanCount, FSourceRow.data());
            src = FSourceRow.data();
        }
        if (FCols.AllOne && FCols.Divisor == 1) {
            for (int x = FCols.ValidLo; x <= FCols.ValidHi; ++x, Out += 3)
                std::memcpy(Out, src + 3 * std::size_t(FCols.At(x).First - FSpanFirst), 3);
            return;
        }
        int x = FCols.ValidLo;
#ifdef MORVANE_STRETCH_SSE41
        if (!FPacked.empty()) {
            ReduceRowSSE41(src, FPacked.data(), int(FPacked.size()), FInnerWeight, FColDiv.Magic(),
                           FColDiv.Shift(), Out);
            x += int(FPacked.size());
            Out += 3 * FPacked.size();
        }
#endif
        for (; x <= FCols.ValidHi; ++x, Out += 3) {
            const TTap &t = FCols.At(x);
            const std::uint8_t *p = src + 3 * std::size_t(t.First - FSpanFirst);
            if (t.Kind == TTapKind::Range) {
                // A shrink's columns: the three channels summed in one pass over the pixels, the
                // same sums TapSum forms one channel at a time.
                std::uint64_t b = 0, g = 0, r = 0;
                const int last = t.Last - t.First;
                for (int i = 1; i < last; ++i) {
                    b += p[3 * i];
                    g += p[3 * i + 1];
                    r += p[3 * i + 2];
                }
                const std::uint8_t *q = p + 3 * std::size_t(last);
                Out[0] = std::uint8_t(FColDiv(t.WFirst * p[0] + t.WInner * b + t.WLast * q[0]));
                Out[1] = std::uint8_t(FColDiv(t.WFirst * p[1] + t.WInner * g + t.WLast * q[1]));
                Out[2] = std::uint8_t(FColDiv(t.WFirst * p[2] + t.WInner * r + t.WLast * q[2]));
                continue;
            }
            for (int k = 0; k < 3; ++k)
                Out[k] =
                    std::uint8_t(FColDiv(TapSum(t, [p, k](int i) { return std::uint64_t(p[3 * i + k]); })));
        }
    }

    const TPixelGraphic &FSource;
    const std::array<TColor, 256> &FTable;
    const TAxis &FCols;
    const TAxis &FRows;
    TDivider FColDiv;
    TDivider FRowDiv;
    int FWidth;
    int FSpanFirst = 0;
    int FSpanCount = 0;
    std::vector<std::uint8_t> FSourceRow;
    std::vector<TPackedTap> FPacked;
    bool FRowLanes = false;
    std::vector<std::uint32_t> FSum32;
    std::uint32_t FInnerWeight = 0;
    std::array<TSlot, 3> FCache;
    unsigned FClock = 0;
    std::vector<std::uint64_t> FSum;
    std::vector<std::uint8_t> FFirstRow;
};

bool HasPixels(const TPixelGraphic &G)
{
    return G.GetWidth() > 0 && G.GetHeight() > 0 && !G.GetEmpty();
}

} // namespace

void TPixelGraphic::StretchFrom(const TPixelGraphic &Source)
{
    StretchRectFrom(0, 0, FWidth, FHeight, 0, 0, Source.GetWidth(), Source.GetHeight(), Source);
}

void TPixelGraphic::StretchRectFrom(int DestX, int DestY, int DestWidth, int DestHeight, int SrcX, int SrcY,
                                    int SrcWidth, int SrcHeight, const TPixelGraphic &Source)
{
    if (DestWidth == SrcWidth && DestHeight == SrcHeight) {
        CopyRectFrom(DestX, DestY, DestWidth, DestHeight, SrcX, SrcY, Source);
        return;
    }
    // Sizes of nothing scale to nothing; a division by them is never reached.
    if (!HasPixels(*this) || !HasPixels(Source) || DestWidth <= 0 || DestHeight <= 0 || SrcWidth <= 0 ||
        SrcHeight <= 0)
        return;
    if (&Source == this) {
        TPixelGraphic copy;
        copy.Assign(this);
        StretchRectFrom(DestX, DestY, DestWidth, DestHeight, SrcX, SrcY, SrcWidth, SrcHeight, copy);
        return;
    }

    const TAxis cols = BuildAxis(DestX, DestWidth, SrcX, SrcWidth, FWidth, Source.GetWidth(), FStretchMode);
    const TAxis rows =
        BuildAxis(DestY, DestHeight, SrcY, SrcHeight, FHeight, Source.GetHeight(), FStretchMode);
    const auto table = ColorTable(Source);
    TRowStore store(*this);
    ProgressStart();
    if (cols.ValidLo <= cols.ValidHi && rows.ValidLo <= rows.ValidHi) {
        const int width = cols.ValidHi - cols.ValidLo + 1;
        const int rowsToDo = rows.ValidHi - rows.ValidLo + 1;
        // A shrink reads every source pixel it covers: the work follows the larger of the two areas.
        // The source rectangle may reach far past the picture; only what the picture holds is read.
        const std::int64_t srcArea = std::clamp<std::int64_t>(SrcWidth, 0, Source.GetWidth()) *
                                     std::clamp<std::int64_t>(SrcHeight, 0, Source.GetHeight());
        const std::int64_t area = std::max(std::int64_t(width) * rowsToDo, srcArea);
        const int threads = ThreadsFor(area * 4);
        auto makeWorker = [&]() -> TRowWorker {
            auto worker = std::make_shared<TStretchWorker>(Source, table, cols, rows);
            return [worker](int y, std::uint8_t *out) { (*worker)(y, out); };
        };
        if (FBitCount == pgbc24 && !FOnProgress) {
            RunRowsInPlace(rows.ValidLo, rows.ValidHi, threads, makeWorker,
                           [&](int y) { return GetScanLine(y) + 3 * std::size_t(cols.ValidLo); });
        } else {
            const int first = rows.Lo, max = rows.Hi - rows.Lo;
            RunRows(rows.ValidLo, rows.ValidHi, 3 * std::size_t(width), threads, makeWorker,
                    [&](int y, const std::uint8_t *colors) {
                        store.Store(y, cols.ValidLo, cols.ValidHi, colors);
                        return !Progress(y - first, max);
                    });
        }
    }
    ProgressEnd();
    Changed();
}

void TPixelGraphic::CopyRectFrom(int DestX, int DestY, int Width, int Height, int SrcX, int SrcY,
                                 const TPixelGraphic &Source)
{
    if (FWidth <= 0 || FHeight <= 0 || Source.GetWidth() <= 0 || Source.GetHeight() <= 0 || GetEmpty() ||
        Source.GetEmpty())
        return;
    if (&Source == this) {
        TPixelGraphic copy;
        copy.Assign(this);
        CopyRectFrom(DestX, DestY, Width, Height, SrcX, SrcY, copy);
        return;
    }
    // Destination columns in the target whose source column lies in the source.
    const std::int64_t dx = std::int64_t(SrcX) - DestX;
    const std::int64_t x0 = std::max<std::int64_t>({DestX, 0, -dx});
    const std::int64_t x1 = std::min<std::int64_t>(
        {std::int64_t(DestX) + Width - 1, FWidth - 1, std::int64_t(Source.GetWidth()) - 1 - dx});
    const std::int64_t y0 = std::max(DestY, 0);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t(DestY) + Height - 1, FHeight - 1);
    if (x1 < x0) {
        Changed();
        return;
    }
    const std::int64_t dy = std::int64_t(SrcY) - DestY;
    const int count = int(x1 - x0 + 1);
    const bool block = FBitCount == pgbc24 && Source.GetBitCount() == pgbc24;
    const auto table = ColorTable(Source);
    TRowStore store(*this);
    std::vector<std::uint8_t> colors(block ? 0 : 3 * std::size_t(count));
    ProgressStart();
    for (std::int64_t y = y0; y <= y1; ++y) {
        const std::int64_t sy = y + dy;
        if (sy < 0 || sy >= Source.GetHeight())
            continue;
        if (block) {
            std::memcpy(GetScanLine(int(y)) + 3 * x0, Source.GetScanLine(int(sy)) + 3 * (x0 + dx),
                        3 * std::size_t(count));
            continue;
        }
        ReadRow(Source, table, int(sy), int(x0 + dx), count, colors.data());
        store.Store(int(y), int(x0), int(x1), colors.data());
        if (Progress(int(y - y0), int(y1 - y0)))
            break;
    }
    ProgressEnd();
    Changed();
}
