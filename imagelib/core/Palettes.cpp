/*
 * Supplies the fixed palettes and finds the palette entry that stands for a colour. The fixed
 * tables are built on first use and shared from then on as constants. SetPaletteIdent copies one
 * of them into a picture, while RecognizePalette goes the other way and compares the picture's
 * entries with the tables. Both leave their result in FPaletteIdent, by which NearestPaletteIndex
 * picks an arithmetic rule, a candidate table or a search, so the ident has to agree with the
 * entries and their order. Answers remembered in FCache hold only for the palette they were
 * computed from.
 */
#include "Palettes.h"

#include "ColorCache.h"
#include "Exceptions.h"
#include "LangStr.h"
#include "PixelGraphic.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr TColor Grey(int v)
{
    return RGB(v, v, v);
}

// Its first 16 entries are the 16 system colours.
constexpr std::array<TColor, 252> kSpecial252 = {
    RGB(0x00, 0x00, 0x00), RGB(0x80, 0x00, 0x00), RGB(0x00, 0x80, 0x00), RGB(0x80, 0x80, 0x00),
    RGB(0x00, 0x00, 0x80), RGB(0x80, 0x00, 0x80), RGB(0x00, 0x80, 0x80), RGB(0xC0, 0xC0, 0xC0),
    RGB(0x80, 0x80, 0x80), RGB(0xFF, 0x00, 0x00), RGB(0x00, 0xFF, 0x00), RGB(0xFF, 0xFF, 0x00),
    RGB(0x00, 0x00, 0xFF), RGB(0xFF, 0x00, 0xFF), RGB(0x00, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0xFF),
    RGB(0x00, 0x00, 0x40), RGB(0x00, 0x00, 0xC0), RGB(0x00, 0x40, 0x00), RGB(0x00, 0x40, 0x40),
    RGB(0x00, 0x40, 0x80), RGB(0x00, 0x40, 0xC0), RGB(0x00, 0x40, 0xFF), RGB(0x00, 0x80, 0x40),
    RGB(0x00, 0x80, 0xC0), RGB(0x00, 0x80, 0xFF), RGB(0x00, 0xC0, 0x00), RGB(0x00, 0xC0, 0x40),
    RGB(0x00, 0xC0, 0x80), RGB(0x00, 0xC0, 0xC0), RGB(0x00, 0xC0, 0xFF), RGB(0x00, 0xFF, 0x40),
    RGB(0x00, 0xFF, 0x80), RGB(0x00, 0xFF, 0xC0), RGB(0x40, 0x00, 0x00), RGB(0x40, 0x00, 0x40),
    RGB(0x40, 0x00, 0x80), RGB(0x40, 0x00, 0xC0), RGB(0x40, 0x00, 0xFF), RGB(0x40, 0x40, 0x00),
    RGB(0x40, 0x40, 0x40), RGB(0x40, 0x40, 0x80), RGB(0x40, 0x40, 0xC0), RGB(0x40, 0x40, 0xFF),
    RGB(0x40, 0x80, 0x00), RGB(0x40, 0x80, 0x40), RGB(0x40, 0x80, 0x80), RGB(0x40, 0x80, 0xC0),
    RGB(0x40, 0x80, 0xFF), RGB(0x40, 0xC0, 0x00), RGB(0x40, 0xC0, 0x40), RGB(0x40, 0xC0, 0x80),
    RGB(0x40, 0xC0, 0xC0), RGB(0x40, 0xC0, 0xFF), RGB(0x40, 0xFF, 0x00), RGB(0x40, 0xFF, 0x40),
    RGB(0x40, 0xFF, 0x80), RGB(0x40, 0xFF, 0xC0), RGB(0x40, 0xFF, 0xFF), RGB(0x80, 0x00, 0x40),
    RGB(0x80, 0x00, 0xC0), RGB(0x80, 0x00, 0xFF), RGB(0x80, 0x40, 0x00), RGB(0x80, 0x40, 0x40),
    RGB(0x80, 0x40, 0x80), RGB(0x80, 0x40, 0xC0), RGB(0x80, 0x40, 0xFF), RGB(0x80, 0x80, 0x40),
    RGB(0x80, 0x80, 0xC0), RGB(0x80, 0x80, 0xFF), RGB(0x80, 0xC0, 0x00), RGB(0x80, 0xC0, 0x40),
    RGB(0x80, 0xC0, 0x80), RGB(0x80, 0xC0, 0xC0), RGB(0x80, 0xC0, 0xFF), RGB(0x80, 0xFF, 0x00),
    RGB(0x80, 0xFF, 0x40), RGB(0x80, 0xFF, 0x80), RGB(0x80, 0xFF, 0xC0), RGB(0x80, 0xFF, 0xFF),
    RGB(0xC0, 0x00, 0x00), RGB(0xC0, 0x00, 0x40), RGB(0xC0, 0x00, 0x80), RGB(0xC0, 0x00, 0xC0),
    RGB(0xC0, 0x00, 0xFF), RGB(0xC0, 0x40, 0x00), RGB(0xC0, 0x40, 0x40), RGB(0xC0, 0x40, 0x80),
    RGB(0xC0, 0x40, 0xC0), RGB(0xC0, 0x40, 0xFF), RGB(0xC0, 0x80, 0x00), RGB(0xC0, 0x80, 0x40),
    RGB(0xC0, 0x80, 0x80), RGB(0xC0, 0x80, 0xC0), RGB(0xC0, 0x80, 0xFF), RGB(0xC0, 0xC0, 0x00),
    RGB(0xC0, 0xC0, 0x40), RGB(0xC0, 0xC0, 0x80), RGB(0xC0, 0xC0, 0xFF), RGB(0xC0, 0xFF, 0x00),
    RGB(0xC0, 0xFF, 0x40), RGB(0xC0, 0xFF, 0x80), RGB(0xC0, 0xFF, 0xC0), RGB(0xC0, 0xFF, 0xFF),
    RGB(0xFF, 0x00, 0x40), RGB(0xFF, 0x00, 0x80), RGB(0xFF, 0x00, 0xC0), RGB(0xFF, 0x40, 0x00),
    RGB(0xFF, 0x40, 0x40), RGB(0xFF, 0x40, 0x80), RGB(0xFF, 0x40, 0xC0), RGB(0xFF, 0x40, 0xFF),
    RGB(0xFF, 0x80, 0x00), RGB(0xFF, 0x80, 0x40), RGB(0xFF, 0x80, 0x80), RGB(0xFF, 0x80, 0xC0),
    RGB(0xFF, 0x80, 0xFF), RGB(0xFF, 0xC0, 0x00), RGB(0xFF, 0xC0, 0x40), RGB(0xFF, 0xC0, 0x80),
    RGB(0xFF, 0xC0, 0xC0), RGB(0xFF, 0xC0, 0xFF), RGB(0xFF, 0xFF, 0x40), RGB(0xFF, 0xFF, 0x80),
    RGB(0xFF, 0xFF, 0xC0), RGB(0x20, 0x20, 0x20), RGB(0x60, 0x60, 0x60), RGB(0xA0, 0xA0, 0xA0),
    RGB(0xE0, 0xE0, 0xE0), RGB(0xFF, 0xE0, 0xFF), RGB(0xE0, 0xE0, 0xFF), RGB(0xE0, 0xFF, 0xFF),
    RGB(0xE0, 0xFF, 0xE0), RGB(0xFF, 0xFF, 0xE0), RGB(0xFF, 0xE0, 0xE0), RGB(0xFF, 0xC0, 0xE0),
    RGB(0xE0, 0xC0, 0xFF), RGB(0xC0, 0xE0, 0xFF), RGB(0xC0, 0xFF, 0xE0), RGB(0xE0, 0xFF, 0xC0),
    RGB(0xFF, 0xE0, 0xC0), RGB(0xE0, 0xC0, 0xE0), RGB(0xC0, 0xC0, 0xE0), RGB(0xC0, 0xE0, 0xE0),
    RGB(0xC0, 0xE0, 0xC0), RGB(0xE0, 0xE0, 0xC0), RGB(0xE0, 0xC0, 0xC0), RGB(0xFF, 0xA0, 0xC0),
    RGB(0xFF, 0xA0, 0xE0), RGB(0xFF, 0xA0, 0xFF), RGB(0xE0, 0xA0, 0xFF), RGB(0xC0, 0xA0, 0xFF),
    RGB(0xA0, 0xA0, 0xFF), RGB(0xA0, 0xC0, 0xFF), RGB(0xA0, 0xE0, 0xFF), RGB(0xA0, 0xFF, 0xFF),
    RGB(0xA0, 0xFF, 0xE0), RGB(0xA0, 0xFF, 0xC0), RGB(0xA0, 0xFF, 0xA0), RGB(0xC0, 0xFF, 0xA0),
    RGB(0xE0, 0xFF, 0xA0), RGB(0xFF, 0xFF, 0xA0), RGB(0xFF, 0xE0, 0xA0), RGB(0xFF, 0xC0, 0xA0),
    RGB(0xFF, 0xA0, 0xA0), RGB(0xE0, 0xA0, 0xC0), RGB(0xE0, 0xA0, 0xE0), RGB(0xC0, 0xA0, 0xE0),
    RGB(0xA0, 0xA0, 0xE0), RGB(0xA0, 0xC0, 0xE0), RGB(0xA0, 0xE0, 0xE0), RGB(0xA0, 0xE0, 0xC0),
    RGB(0xA0, 0xE0, 0xA0), RGB(0xC0, 0xE0, 0xA0), RGB(0xE0, 0xE0, 0xA0), RGB(0xE0, 0xC0, 0xA0),
    RGB(0xE0, 0xA0, 0xA0), RGB(0xFF, 0x80, 0xA0), RGB(0xFF, 0x80, 0xE0), RGB(0xE0, 0x80, 0xFF),
    RGB(0xA0, 0x80, 0xFF), RGB(0x80, 0xA0, 0xFF), RGB(0x80, 0xE0, 0xFF), RGB(0x80, 0xFF, 0xE0),
    RGB(0x80, 0xFF, 0xA0), RGB(0xA0, 0xFF, 0x80), RGB(0xE0, 0xFF, 0x80), RGB(0xFF, 0xE0, 0x80),
    RGB(0xFF, 0xA0, 0x80), RGB(0xC0, 0xA0, 0xC0), RGB(0xA0, 0xA0, 0xC0), RGB(0xA0, 0xC0, 0xC0),
    RGB(0xA0, 0xC0, 0xA0), RGB(0xC0, 0xC0, 0xA0), RGB(0xC0, 0xA0, 0xA0), RGB(0xE0, 0x80, 0xA0),
    RGB(0xE0, 0x80, 0xC0), RGB(0xE0, 0x80, 0xE0), RGB(0xC0, 0x80, 0xE0), RGB(0xA0, 0x80, 0xE0),
    RGB(0x80, 0x80, 0xE0), RGB(0x80, 0xA0, 0xE0), RGB(0x80, 0xC0, 0xE0), RGB(0x80, 0xE0, 0xE0),
    RGB(0x80, 0xE0, 0xC0), RGB(0x80, 0xE0, 0xA0), RGB(0x80, 0xE0, 0x80), RGB(0xA0, 0xE0, 0x80),
    RGB(0xC0, 0xE0, 0x80), RGB(0xE0, 0xE0, 0x80), RGB(0xE0, 0xC0, 0x80), RGB(0xE0, 0xA0, 0x80),
    RGB(0xE0, 0x80, 0x80), RGB(0xFF, 0x60, 0x80), RGB(0xFF, 0x60, 0xA0), RGB(0xFF, 0x60, 0xC0),
    RGB(0xFF, 0x60, 0xE0), RGB(0xFF, 0x60, 0xFF), RGB(0xE0, 0x60, 0xFF), RGB(0xC0, 0x60, 0xFF),
    RGB(0xA0, 0x60, 0xFF), RGB(0x80, 0x60, 0xFF), RGB(0x60, 0x60, 0xFF), RGB(0x60, 0x80, 0xFF),
    RGB(0x60, 0xA0, 0xFF), RGB(0x60, 0xC0, 0xFF), RGB(0x60, 0xE0, 0xFF), RGB(0x60, 0xFF, 0xFF),
    RGB(0x60, 0xFF, 0xE0), RGB(0x60, 0xFF, 0xC0), RGB(0x60, 0xFF, 0xA0), RGB(0x60, 0xFF, 0x80),
    RGB(0x60, 0xFF, 0x60), RGB(0x80, 0xFF, 0x60), RGB(0xA0, 0xFF, 0x60), RGB(0xC0, 0xFF, 0x60),
    RGB(0xE0, 0xFF, 0x60), RGB(0xFF, 0xFF, 0x60), RGB(0xFF, 0xE0, 0x60), RGB(0xFF, 0xC0, 0x60),
    RGB(0xFF, 0xA0, 0x60), RGB(0xFF, 0x80, 0x60), RGB(0xFF, 0x60, 0x60), RGB(0xC0, 0x80, 0xA0),
    RGB(0xA0, 0x80, 0xC0), RGB(0x80, 0xA0, 0xC0), RGB(0x80, 0xC0, 0xA0), RGB(0xA0, 0xC0, 0x80),
    RGB(0xC0, 0xA0, 0x80), RGB(0xE0, 0x60, 0x80), RGB(0xE0, 0x60, 0xA0), RGB(0xE0, 0x60, 0xC0),
};

// Candidate entries of the 16-colour system palette per cell of a 4 x 4 x 4 grid, indexed by
// (R div 64) x 16 + (G div 64) x 4 + B div 64.
struct TSys16Cell
{
    // Unused places repeat the candidate before them: C1 equal to C0 means a single candidate, C2
    // equal to C1 means two. NearestSys16 relies on this to skip comparisons.
    std::uint8_t C0, C1, C2;
};
constexpr std::array<TSys16Cell, 64> kSys16Candidates = {{
    {0, 0, 0},   {4, 4, 4},  {4, 4, 4},   {12, 12, 12}, {2, 2, 2},    {6, 6, 6},   {6, 6, 6},   {6, 12, 12},
    {2, 2, 2},   {6, 6, 6},  {6, 6, 6},   {6, 14, 14},  {10, 10, 10}, {6, 10, 10}, {6, 14, 14}, {14, 14, 14},
    {1, 1, 1},   {5, 5, 5},  {5, 5, 5},   {5, 12, 12},  {3, 3, 3},    {8, 8, 8},   {8, 8, 8},   {8, 12, 12},
    {3, 3, 3},   {8, 8, 8},  {8, 8, 8},   {7, 8, 14},   {3, 10, 10},  {8, 10, 10}, {7, 8, 14},  {7, 14, 14},
    {1, 1, 1},   {5, 5, 5},  {5, 5, 5},   {5, 13, 13},  {3, 3, 3},    {8, 8, 8},   {8, 8, 8},   {7, 8, 13},
    {3, 3, 3},   {8, 8, 8},  {7, 8, 8},   {7, 7, 7},    {3, 11, 11},  {7, 8, 11},  {7, 7, 7},   {7, 7, 7},
    {9, 9, 9},   {5, 9, 9},  {5, 13, 13}, {13, 13, 13}, {3, 9, 9},    {8, 9, 9},   {7, 8, 13},  {7, 13, 13},
    {3, 11, 11}, {7, 8, 11}, {7, 7, 7},   {7, 7, 7},    {11, 11, 11}, {7, 11, 11}, {7, 7, 7},   {7, 15, 15},
}};

// Level turns an entry's index into its grey value. It is a plain function pointer, so a lambda
// passed here cannot capture anything.
std::vector<TColor> MakeGrayRamp(int Count, int (*Level)(int))
{
    std::vector<TColor> P(static_cast<std::size_t>(Count), TColor(0));
    for (int i = 0; i < Count; ++i)
        P[std::size_t(i)] = Grey(Level(i));
    return P;
}

// Level k is k x 255 / Divisor rounded up: 0, 64, 128, 192, 255 for MakeCube(5, 4) and the
// multiples of 51 for MakeCube(6, 5). Red varies slowest and blue fastest; NearestSpecial125 and
// NearestSpecial216 compute their indices from that order, so the loops must not be swapped
// without changing them too.
std::vector<TColor> MakeCube(int Levels, int Divisor)
{
    std::vector<TColor> P;
    P.reserve(std::size_t(Levels * Levels * Levels));
    auto Level = [&](int k) { return (k * 255 + Divisor - 1) / Divisor; };
    for (int r = 0; r < Levels; ++r)
        for (int g = 0; g < Levels; ++g)
            for (int b = 0; b < Levels; ++b)
                P.push_back(RGB(Level(r), Level(g), Level(b)));
    return P;
}

// The grey value of entry i of the 236-grey palette. nearbyint rounds half to even, as the
// original ramp was defined; no entry actually falls on a half.
int Gray236Level(int i)
{
    // Entry 0 falls just below 0 and rounds to 0; entry 235 is about 254.9996 and rounds to 255.
    // The step of about 1.085 skips some greys: entry 5 is grey 5, entry 6 is already grey 7.
    return int(std::nearbyint((255.0 * i - 0.0851063829787234) / 235.0));
}

// All palettes are built together when Palettes() first runs. FixedPalette hands out references to
// these members, so they must stay unchanged afterwards.
struct TFixedPalettes
{
    // Lets FixedPalette return a valid reference for an ident that has no table.
    std::vector<TColor> Empty;
    std::vector<TColor> BlackWhite{Grey(0), Grey(255)};
    // The same greys appear in the system palette as entries 0, 8, 7 and 15.
    std::vector<TColor> SysGray4{Grey(0), Grey(128), Grey(192), Grey(255)};
    std::vector<TColor> Sys16{kSpecial252.begin(), kSpecial252.begin() + 16};
    // Both this ramp and the next divide exactly: the greys are 85 apart here and 17 apart in
    // Gray16.
    std::vector<TColor> Gray4 = MakeGrayRamp(4, [](int i) { return i * 255 / 3; });
    std::vector<TColor> Gray16 = MakeGrayRamp(16, [](int i) { return i * 255 / 15; });
    std::vector<TColor> Gray236 = MakeGrayRamp(236, Gray236Level);
    std::vector<TColor> Gray256 = MakeGrayRamp(256, [](int i) { return i; });
    std::vector<TColor> Special125 = MakeCube(5, 4);
    std::vector<TColor> Special216 = MakeCube(6, 5);
    std::vector<TColor> Special252{kSpecial252.begin(), kSpecial252.end()};
};

const TFixedPalettes &Palettes()
{
    // A local static is initialised once, at the first call, even when several threads arrive
    // together.
    static const TFixedPalettes P;
    return P;
}

int SquaredDistance(TColor A, TColor B)
{
    const int dR = GetRValue(A) - GetRValue(B);
    const int dG = GetGValue(A) - GetGValue(B);
    const int dB = GetBValue(A) - GetBValue(B);
    return dR * dR + dG * dG + dB * dB;
}

// The entry of least squared distance; the first such entry on ties. 0 for an empty palette.
int NearestBySearch(const std::vector<TColor> &Palette, TColor Color)
{
    int Best = 0;
    int BestDistance = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < Palette.size(); ++i) {
        const int D = SquaredDistance(Palette[i], Color);
        if (D < BestDistance) {
            BestDistance = D;
            Best = int(i);
            // Nothing can beat 0, and a later entry of equal distance would lose the tie anyway.
            if (D == 0)
                break;
        }
    }
    return Best;
}

// For each of the 766 luminance values (R + G + B scale) the 236-grey entry nearest to L / 3, the
// lower index on ties.
const std::array<std::uint8_t, 766> &Gray236LuminanceTable()
{
    static const std::array<std::uint8_t, 766> Table = [] {
        std::array<std::uint8_t, 766> T{};
        const std::vector<TColor> &P = Palettes().Gray236;
        // L runs to 3 x 255 = 765, the sum for white.
        for (int L = 0; L < 766; ++L) {
            int Best = 0, BestDistance = std::numeric_limits<int>::max();
            for (int i = 0; i < 236; ++i) {
                // Comparing three times the grey with L avoids fractions of a third. At L = 18 the
                // greys 5 and 7 give 15 and 21, both 3 away, and the strict comparison keeps the
                // lower index, 5.
                const int D = std::abs(3 * GetRValue(P[std::size_t(i)]) - L);
                if (D < BestDistance) {
                    BestDistance = D;
                    Best = i;
                }
            }
            T[std::size_t(L)] = std::uint8_t(Best);
        }
        return T;
    }();
    return Table;
}

// The 252-colour palette is searched within cells of a 9 x 9 x 9 grid ((v + 16) div 32 per
// channel). A cell lists every entry whose nearest possible distance to the cell is within the
// smallest farthest distance of any entry, so the true nearest entry (and every tie) is always in
// the list, in index order.
class TSpecial252Cells
{
public:
    // Measures all 252 entries against each of the 729 cells once, so that Nearest has to scan
    // only the list of one cell.
    TSpecial252Cells()
    {
        for (int r = 0; r < 9; ++r)
            for (int g = 0; g < 9; ++g)
                for (int b = 0; b < 9; ++b)
                    BuildCell(r, g, b);
    }

    int Nearest(TColor Color) const
    {
        // Channel values 0..15 fall in cell 0, 16..47 in cell 1 and 240..255 in cell 8. BuildCell
        // must use the same borders, or a list could lack the nearest entry.
        const int r = (GetRValue(Color) + 16) / 32, g = (GetGValue(Color) + 16) / 32,
                  b = (GetBValue(Color) + 16) / 32;
        const std::vector<std::uint8_t> &List = FCells[std::size_t((r * 9 + g) * 9 + b)];
        // The list is never empty: the entry that set the bound in BuildCell has a nearest
        // distance no greater than its farthest, so it passes the test itself.
        int Best = List.front();
        int BestDistance = std::numeric_limits<int>::max();
        for (std::uint8_t Entry : List) {
            const int D = SquaredDistance(kSpecial252[Entry], Color);
            if (D < BestDistance) {
                BestDistance = D;
                Best = Entry;
            }
        }
        return Best;
    }

private:
    // Distance along one channel from v to the closest value in Low..High, 0 inside the range. For
    // v = 64 and the range 16..47 it is 17, while AxisFar gives 48.
    static int AxisNear(int v, int Low, int High) { return v < Low ? Low - v : v > High ? v - High : 0; }
    static int AxisFar(int v, int Low, int High) { return std::max(std::abs(v - Low), std::abs(v - High)); }

    void BuildCell(int r, int g, int b)
    {
        // The inverse of the rounding in Nearest: index 1 covers 16..47. Clamping cuts the outer
        // cells to 0..15 and 240..255, since no channel value lies beyond.
        const int Low[3] = {std::max(0, 32 * r - 16), std::max(0, 32 * g - 16), std::max(0, 32 * b - 16)};
        const int High[3] = {std::min(255, 32 * r + 15), std::min(255, 32 * g + 15),
                             std::min(255, 32 * b + 15)};
        std::array<int, 252> NearDistance{};
        // Ends as the smallest farthest distance. Some entry is at most this far from every colour
        // of the cell, so an entry whose nearest distance is greater can never win there. The
        // bound is final only after all entries are seen, which is why the lists are filled in a
        // second pass.
        int Bound = std::numeric_limits<int>::max();
        for (std::size_t i = 0; i < kSpecial252.size(); ++i) {
            const int v[3] = {GetRValue(kSpecial252[i]), GetGValue(kSpecial252[i]),
                              GetBValue(kSpecial252[i])};
            int Near = 0, Far = 0;
            for (int c = 0; c < 3; ++c) {
                const int n = AxisNear(v[c], Low[c], High[c]), f = AxisFar(v[c], Low[c], High[c]);
                Near += n * n;
                Far += f * f;
            }
            NearDistance[i] = Near;
            Bound = std::min(Bound, Far);
        }
        std::vector<std::uint8_t> &List = FCells[std::size_t((r * 9 + g) * 9 + b)];
        // Ascending order matters: Nearest keeps the first entry on ties, and so returns the
        // lowest index, as a search of the whole palette would.
        for (std::size_t i = 0; i < kSpecial252.size(); ++i)
            if (NearDistance[i] <= Bound)
                List.push_back(std::uint8_t(i));
    }

    std::array<std::vector<std::uint8_t>, 729> FCells;
};

const TSpecial252Cells &Special252Cells()
{
    static const TSpecial252Cells Cells;
    return Cells;
}

// Measures only the candidates listed for the colour's cell; on ties the earlier candidate stays.
int NearestSys16(TColor Color)
{
    const int R = GetRValue(Color), G = GetGValue(Color), B = GetBValue(Color);
    // For the colour 100, 100, 255 the cell is 1 x 16 + 1 x 4 + 3 = 23 with candidates 8 and 12.
    // Entry 8 is 784 + 784 + 16129 = 17697 away and entry 12 is 20000 away, so the answer is 8.
    const TSys16Cell &Cell = kSys16Candidates[std::size_t((R / 64) * 16 + (G / 64) * 4 + B / 64)];
    const std::vector<TColor> &P = Palettes().Sys16;
    int Answer = Cell.C0;
    // A single candidate needs no distance at all.
    if (Cell.C1 != Cell.C0) {
        if (SquaredDistance(P[Cell.C1], Color) < SquaredDistance(P[std::size_t(Answer)], Color))
            Answer = Cell.C1;
        if (Cell.C2 != Cell.C1 &&
            SquaredDistance(P[Cell.C2], Color) < SquaredDistance(P[std::size_t(Answer)], Color))
            Answer = Cell.C2;
    }
    return Answer;
}

// The palette is a full cube and the squared distance is a sum over channels, so rounding each
// channel on its own gives the nearest entry. The colour 100, 200, 50 has levels 2, 3, 1 and index
// 50 + 15 + 1 = 66, which is 128, 192, 64.
int NearestSpecial125(TColor Color)
{
    // 224 lies nearer to 255 than to 192, which (v + 31) div 64 alone would not see.
    auto Level = [](int v) { return ((v == 224 ? 225 : v) + 31) / 64; };
    return Level(GetRValue(Color)) * 25 + Level(GetGValue(Color)) * 5 + Level(GetBValue(Color));
}

// The weights 36, 6 and 1 follow the order in which MakeCube(6, 5) lays out its entries.
int NearestSpecial216(TColor Color)
{
    auto Level = [](int v) { return (v + 24) / 51; };
    return Level(GetRValue(Color)) * 36 + Level(GetGValue(Color)) * 6 + Level(GetBValue(Color));
}

// Length, values and order must all agree, so a fixed palette with two entries swapped is not
// recognised.
bool PaletteEquals(const std::vector<TColor> &A, const std::vector<TColor> &B)
{
    return A == B;
}

} // namespace

// The reference points into the shared tables and stays valid while the program runs normally.
// Idents that name no fixed set of entries, such as pUnknown and pTrueColor, get the empty
// palette.
const std::vector<TColor> &FixedPalette(TPaletteIdent Ident)
{
    const TFixedPalettes &P = Palettes();
    switch (Ident) {
    case pBlackWhite:
        return P.BlackWhite;
    case pSysGray4:
        return P.SysGray4;
    case pSys16:
        return P.Sys16;
    case pGray4:
        return P.Gray4;
    case pGray16:
        return P.Gray16;
    case pGray236:
        return P.Gray236;
    case pGray256:
        return P.Gray256;
    case pSpecial125:
        return P.Special125;
    case pSpecial216:
        return P.Special216;
    case pSpecial252:
        return P.Special252;
    default:
        return P.Empty;
    }
}

// Replaces the entries when the ident stands for a fixed palette, and removes them for pNone and
// pTrueColor. Asking for the current ident does nothing, so it does not rewrite the entries.
void TPixelGraphic::SetPaletteIdent(TPaletteIdent Ident)
{
    if (Ident == FPaletteIdent)
        return;
    switch (Ident) {
    case pNone:
    case pTrueColor:
        SetPaletteCount(0);
        break;
    // Keeps the entries and changes only the ident, after which colours are matched against the
    // entries themselves instead of by a fixed rule.
    case pUnknown:
        break;
    case pOptimized252Sys16:
    case pSource:
        // Display palettes chosen by the view; never the palette of a picture.
        return;
    default: {
        const std::vector<TColor> &Entries = FixedPalette(Ident);
        SetPaletteCount(int(Entries.size()));
        // While the entries are being replaced they match no fixed palette, so the ident claims
        // none until the loop is done.
        FPaletteIdent = pUnknown;
        for (std::size_t i = 0; i < Entries.size(); ++i)
            SetPaletteEntry(int(i), Entries[i]);
        break;
    }
    }
    FPaletteIdent = Ident;
    // Remembered answers are indices into the previous palette.
    FCache->Invalidate();
}

// Derives FAllGray and the ident from the entries alone, without changing them.
void TPixelGraphic::RecognizePalette()
{
    FAllGray = false;
    if (FBitCount != pgbc24) {
        // A paletted picture without entries keeps true, since no entry contradicts it; a 24-bit
        // picture is always false.
        FAllGray = true;
        for (TColor C : FPalette)
            if (GetRValue(C) != GetGValue(C) || GetGValue(C) != GetBValue(C)) {
                FAllGray = false;
                break;
            }
    }
    // No two of these palettes are equal, so at most one can match and the order does not affect
    // the result.
    static constexpr TPaletteIdent kOrder[] = {pBlackWhite, pGray4, pSysGray4,   pGray16,     pGray236,
                                               pGray256,    pSys16, pSpecial216, pSpecial125, pSpecial252};
    // The answer if no candidate matches. None of the candidates is empty, so an empty palette
    // always ends as pTrueColor or pNone.
    TPaletteIdent Ident = FPalette.empty() ? (FBitCount == pgbc24 ? pTrueColor : pNone) : pUnknown;
    for (TPaletteIdent Candidate : kOrder)
        if (PaletteEquals(FPalette, FixedPalette(Candidate))) {
            Ident = Candidate;
            break;
        }
    // The cache is dropped only when the ident changes. Code that alters entries while the ident
    // stays pUnknown has to invalidate it by other means.
    if (Ident != FPaletteIdent) {
        FPaletteIdent = Ident;
        FCache->Invalidate();
    }
}

int TPixelGraphic::NearestPaletteIndex(TColor Color)
{
    // Clears the top byte, so that colours differing only there share the remembered answer and a
    // true-colour index stays within 24 bits.
    Color &= 0xFFFFFF;
    // Without a palette the colour serves as its own index; neither this case nor pNone touches
    // the cache.
    if (FPaletteIdent == pTrueColor)
        return int(Color);
    if (FPaletteIdent == pNone)
        throw EPGNoPalette(GetLangStr(2));
    TNearestColorCache &Memo = *FCache;
    // Runs of equal pixels end here. Recompute has to be tested too, because LastColor alone
    // cannot tell that the palette has changed.
    if (!Memo.Recompute && Memo.LastColor == Color)
        return Memo.LastIndex;

    // The grey rules below expect 0..765, three times the grey value; the 236-grey table has
    // exactly that many places.
    const int L = ColorLuminance(Color, FRGBWeighting);
    int Index = 0;
    switch (FPaletteIdent) {
    case pBlackWhite:
        // The border lies halfway between 0 and 765: 382 gives 383 / 384 = 0 and 383 gives 1.
        Index = (L + 1) / 384;
        break;
    case pSysGray4:
        // On this scale the greys 0, 128, 192 and 255 are 0, 384, 576 and 765, with midpoints 192,
        // 480 and 670.5. The exact midpoints 192 and 480 go to the darker grey.
        Index = L <= 192 ? 0 : L <= 480 ? 1 : L <= 670 ? 2 : 3;
        break;
    case pGray4:
        // Levels are 255 apart: 127 gives 254 / 255 = 0 and 128 gives 1.
        Index = (L + 127) / 255;
        break;
    case pGray16:
        // Levels are 51 apart: 25 still gives 0, 26 gives 1, and 765 gives 790 / 51 = 15.
        Index = (L + 25) / 51;
        break;
    case pGray236:
        Index = Gray236LuminanceTable()[std::size_t(L)];
        break;
    case pGray256:
        // Rounds a third to the nearest whole number: 1 gives 0, 2 gives 1 and 765 gives 255.
        Index = (L + 1) / 3;
        break;
    case pSys16:
        Index = NearestSys16(Color);
        break;
    case pSpecial125:
        Index = NearestSpecial125(Color);
        break;
    case pSpecial216:
        Index = NearestSpecial216(Color);
        break;
    case pSpecial252:
        Index = Special252Cells().Nearest(Color);
        break;
    case pUnknown:
        // The cache gives one answer for a whole cell of similar colours, so it can differ from
        // the search, which measures the exact colour against the entries.
        Index = FPaletteCacheEnabled ? Memo.Nearest(FPalette, Color) : NearestBySearch(FPalette, Color);
        break;
    default:
        Index = NearestBySearch(FPalette, Color);
        break;
    }
    // The three fields belong together: Recompute may be cleared only when LastColor and LastIndex
    // describe the current palette.
    Memo.Recompute = false;
    Memo.LastColor = Color;
    Memo.LastIndex = Index;
    return Index;
}
