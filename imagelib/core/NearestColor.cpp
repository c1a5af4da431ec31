// The cell cache behind NearestPaletteIndex for arbitrary palettes.

#include "ColorCache.h"

namespace {

// Expects R and B in 0..31 and G in 0..63. No two cells then share a number and the result stays
// in 0..65535: 31, 63, 31 gives 63488 + 2016 + 31 = 65535.
constexpr int CellOf(int R, int G, int B)
{
    return R * 2048 + G * 32 + B;
}

int SquaredDistance(TColor A, TColor B)
{
    const int dr = GetRValue(A) - GetRValue(B);
    const int dg = GetGValue(A) - GetGValue(B);
    const int db = GetBValue(A) - GetBValue(B);
    return dr * dr + dg * dg + db * db;
}

// The entry of least squared distance; the first such entry on ties.
int Search(const std::vector<TColor> &Palette, TColor Color)
{
    int best = 0;
    // Lies above the largest possible distance, 3 x 255 x 255 = 195075, so the first entry always
    // replaces it. An empty palette yields 0.
    int bestDistance = 1 << 30;
    for (std::size_t i = 0; i < Palette.size(); ++i) {
        const int d = SquaredDistance(Palette[i], Color);
        if (d < bestDistance) {
            best = int(i);
            bestDistance = d;
            if (d == 0)
                break;
        }
    }
    return best;
}

} // namespace

void TNearestColorCache::Build(const std::vector<TColor> &Palette)
{
    Cells.assign(65536, 0);
    Filled.assign(65536 / 64, 0);
    auto visit = [this](int r, int g, int b, int index) {
        // Faces near the edge reach outside the grid. Without this test a blue of 32 would land on
        // blue 0 of the next green row.
        if (r < 0 || r > 31 || g < 0 || g > 63 || b < 0 || b > 31)
            return;
        const int cell = CellOf(r, g, b);
        const std::uint64_t bit = std::uint64_t(1) << (cell & 63);
        // The first visit wins, so a cell keeps the entry that reached it at the smallest radius
        // and, at equal radius, the lowest index.
        if (Filled[std::size_t(cell >> 6)] & bit)
            return;
        Filled[std::size_t(cell >> 6)] |= bit;
        Cells[std::size_t(cell)] = std::uint8_t(index);
    };
    // Radius by radius, entry by entry: the six faces of the cube of half-width i around the
    // entry's cell (red low, red high, green low, green high, blue low, blue high).
    for (int i = 0; i <= 4; ++i)
        for (std::size_t e = 0; e < Palette.size(); ++e) {
            const int r = GetRValue(Palette[e]) / 8, g = GetGValue(Palette[e]) / 4,
                      b = GetBValue(Palette[e]) / 8;
            const int index = int(e);
            for (int u = -i; u <= i; ++u)
                for (int v = -i; v <= i; ++v)
                    visit(r - i, g + u, b + v, index);
            for (int u = -i; u <= i; ++u)
                for (int v = -i; v <= i; ++v)
                    visit(r + i, g + u, b + v, index);
            for (int u = -i; u <= i; ++u)
                for (int v = -i; v <= i; ++v)
                    visit(r + u, g - i, b + v, index);
            for (int u = -i; u <= i; ++u)
                for (int v = -i; v <= i; ++v)
                    visit(r + u, g + i, b + v, index);
            for (int u = -i; u <= i; ++u)
                for (int v = -i; v <= i; ++v)
                    visit(r + u, g + v, b - i, index);
            for (int u = -i; u <= i; ++u)
                for (int v = -i; v <= i; ++v)
                    visit(r + u, g + v, b + i, index);
        }
    CacheInvalid = false;
}

int TNearestColorCache::Nearest(const std::vector<TColor> &Palette, TColor Color)
{
    // Cells stores an index in one byte, so a longer palette is searched directly and never
    // cached.
    if (Palette.size() > 256)
        return Search(Palette, Color);
    if (CacheInvalid)
        Build(Palette);
    // A cell spans 8 x 4 x 8 = 256 colours, which all get the same answer.
    const int cell = CellOf(GetRValue(Color) / 8, GetGValue(Color) / 4, GetBValue(Color) / 8);
    const std::uint64_t bit = std::uint64_t(1) << (cell & 63);
    if (Filled[std::size_t(cell >> 6)] & bit)
        return Cells[std::size_t(cell)];
    // Build leaves open the cells more than 4 steps from every entry. The first colour asked for
    // in such a cell settles its answer.
    const int index = Search(Palette, Color);
    Cells[std::size_t(cell)] = std::uint8_t(index);
    Filled[std::size_t(cell >> 6)] |= bit;
    return index;
}
