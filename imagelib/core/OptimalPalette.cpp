#include "OptimalPalette.h"

#include "Palettes.h"
#include "PixelGraphic.h"
#include "PixelRows.h"

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

namespace {

// Palettes are at most 256 entries long; asking for more cannot give more.
constexpr int kMaxColors = 256;

// ---- True-colour sources: boxes over a 32 x 64 x 32 histogram --------------------------------

constexpr int CellOf(int r, int g, int b)
{
    return r * 2048 + g * 32 + b;
}

using THistogram = std::vector<std::uint16_t>;

struct TBox
{
    int RLo = 0, RHi = 31, GLo = 0, GHi = 63, BLo = 0, BHi = 31;
    std::int64_t Size = 0;
    std::int64_t Volume = 0;
};

// Counts every pixel of the rows from 0 while nobody stops it. Without a progress handler
// nothing can stop it, so the rows are counted on several threads; the saturated sum of exact
// counts is the same as counting one by one with saturation.
void CountRows(TPixelGraphic &Target, const TPixelGraphic &Source, THistogram &Hist)
{
    const int w = Source.GetWidth(), h = Source.GetHeight();
    auto countRow = [&](int y, std::uint32_t *counts) {
        const std::uint8_t *p = Source.GetScanLine(y);
        for (int x = 0; x < w; ++x, p += 3)
            ++counts[CellOf(p[2] >> 3, p[1] >> 2, p[0] >> 3)];
    };
    std::vector<std::uint32_t> total(65536, 0);
    if (Target.GetOnProgress()) {
        // Counted in 32 bits and saturated at the end: the same as a count that stops at 65535.
        for (int y = 0; y < h; ++y) {
            countRow(y, total.data());
            if (Target.Progress(y, h - 1))
                break;
        }
    } else {
        const int threads = std::min(pixelrows::ThreadsFor(std::int64_t(w) * h), h);
        std::vector<std::vector<std::uint32_t>> parts(std::size_t(std::max(threads, 1)));
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                parts[t].assign(65536, 0);
                for (int y = int(std::int64_t(h) * t / threads); y < int(std::int64_t(h) * (t + 1) / threads);
                     ++y)
                    countRow(y, parts[t].data());
            });
        for (auto &th : pool)
            th.join();
        for (const auto &part : parts)
            for (std::size_t i = 0; i < part.size(); ++i)
                total[i] += part[i];
    }
    for (std::size_t i = 0; i < total.size(); ++i)
        Hist[i] = std::uint16_t(std::min<std::uint32_t>(total[i], 65535));
}

bool PlaneCounted(const THistogram &Hist, const TBox &B, int Axis, int V)
{
    const int r0 = Axis == 0 ? V : B.RLo, r1 = Axis == 0 ? V : B.RHi;
    const int g0 = Axis == 1 ? V : B.GLo, g1 = Axis == 1 ? V : B.GHi;
    const int b0 = Axis == 2 ? V : B.BLo, b1 = Axis == 2 ? V : B.BHi;
    for (int r = r0; r <= r1; ++r)
        for (int g = g0; g <= g1; ++g)
            for (int b = b0; b <= b1; ++b)
                if (Hist[CellOf(r, g, b)])
                    return true;
    return false;
}

void Shrink(const THistogram &Hist, TBox &B)
{
    while (B.BLo < B.BHi && !PlaneCounted(Hist, B, 2, B.BLo))
        ++B.BLo;
    while (B.BLo < B.BHi && !PlaneCounted(Hist, B, 2, B.BHi))
        --B.BHi;
    while (B.GLo < B.GHi && !PlaneCounted(Hist, B, 1, B.GLo))
        ++B.GLo;
    while (B.GLo < B.GHi && !PlaneCounted(Hist, B, 1, B.GHi))
        --B.GHi;
    while (B.RLo < B.RHi && !PlaneCounted(Hist, B, 0, B.RLo))
        ++B.RLo;
    while (B.RLo < B.RHi && !PlaneCounted(Hist, B, 0, B.RHi))
        --B.RHi;
    const std::int64_t dr = (B.RHi - B.RLo) * 16, dg = (B.GHi - B.GLo) * 12, db = (B.BHi - B.BLo) * 16;
    B.Size = db * db + dg * dg + dr * dr;
    B.Volume = std::int64_t(B.RHi - B.RLo + 1) * (B.GHi - B.GLo + 1) * (B.BHi - B.BLo + 1);
}

std::vector<TColor> SplitBoxes(const THistogram &Hist, int N)
{
    std::vector<TBox> boxes(1);
    Shrink(Hist, boxes[0]);
    while (int(boxes.size()) < N) {
        const bool byVolume = 2 * int(boxes.size()) <= N;
        int pick = -1;
        for (int i = 0; i < int(boxes.size()); ++i) {
            if (boxes[i].Size <= 0)
                continue;
            if (pick < 0 ||
                (byVolume ? boxes[i].Volume > boxes[pick].Volume : boxes[i].Size > boxes[pick].Size))
                pick = i;
        }
        if (pick < 0)
            break;
        TBox &box = boxes[pick];
        const int dr = (box.RHi - box.RLo) * 16, dg = (box.GHi - box.GLo) * 12, db = (box.BHi - box.BLo) * 16;
        TBox upper = box;
        if (db > std::max(dr, dg)) {
            const int mid = (box.BLo + box.BHi) / 2;
            box.BHi = mid;
            upper.BLo = mid + 1;
        } else if (dr > dg) {
            const int mid = (box.RLo + box.RHi) / 2;
            box.RHi = mid;
            upper.RLo = mid + 1;
        } else {
            const int mid = (box.GLo + box.GHi) / 2;
            box.GHi = mid;
            upper.GLo = mid + 1;
        }
        Shrink(Hist, box);
        Shrink(Hist, upper);
        boxes.push_back(upper);
    }

    std::vector<TColor> colors;
    for (const TBox &b : boxes) {
        std::int64_t total = 0, sr = 0, sg = 0, sb = 0;
        for (int r = b.RLo; r <= b.RHi; ++r)
            for (int g = b.GLo; g <= b.GHi; ++g)
                for (int bl = b.BLo; bl <= b.BHi; ++bl) {
                    const std::int64_t n = Hist[CellOf(r, g, bl)];
                    total += n;
                    sr += n * (8 * r + 4);
                    sg += n * (4 * g + 2);
                    sb += n * (8 * bl + 4);
                }
        if (total == 0) // cannot happen for a box shrunk around counted cells; kept safe anyway
            total = 1;
        colors.push_back(
            RGB(int((sr + total / 2) / total), int((sg + total / 2) / total), int((sb + total / 2) / total)));
    }
    return colors;
}

// ---- Paletted sources: an octree over the used entries ----------------------------------------

// A paletted source has at most 256 colours, so the whole tree is built first, one leaf per
// distinct colour, and reduced afterwards: no colour's place depends on the order of the entries.
class TOctree
{
public:
    TOctree() { FNodes.push_back(TNode{}); }

    void Add(TColor Color, std::int64_t Count)
    {
        const int r = GetRValue(Color), g = GetGValue(Color), b = GetBValue(Color);
        int node = 0;
        AddTo(node, r, g, b, Count);
        for (int level = 0; level < kDepth; ++level) {
            const int bit = 7 - level;
            const int slot = (((r >> bit) & 1) << 2) | (((g >> bit) & 1) << 1) | ((b >> bit) & 1);
            int child = FNodes[node].Children[slot];
            if (child < 0) {
                child = int(FNodes.size());
                FNodes.push_back(TNode{});
                FNodes[child].Level = level + 1;
                FNodes[node].Children[slot] = child;
                ++FNodes[node].ChildCount;
                if (level + 1 == kDepth)
                    ++FLeaves;
            }
            node = child;
            AddTo(node, r, g, b, Count);
        }
    }

    // The leaves, at most N of them, in depth-first order of child slots.
    std::vector<TColor> Reduce(int N)
    {
        // Merging a node folds all its children into one, so merges go deepest level first and
        // stop before one would leave fewer than N colours; the nearest leaves then pair up one
        // merge at a time until exactly N remain.
        MergeDeepestNodes(N);
        std::vector<TNode> leaves;
        CollectLeaves(0, leaves);
        while (int(leaves.size()) > N)
            MergeNearestPair(leaves);
        std::vector<TColor> colors;
        for (const TNode &leaf : leaves)
            colors.push_back(MeanColor(leaf));
        return colors;
    }

private:
    static constexpr int kDepth = 8;

    struct TNode
    {
        int Level = 0;
        std::int64_t Pixels = 0, R = 0, G = 0, B = 0;
        int ChildCount = 0;
        std::array<int, 8> Children{-1, -1, -1, -1, -1, -1, -1, -1};
    };

    void AddTo(int Node, int R, int G, int B, std::int64_t Count)
    {
        TNode &n = FNodes[Node];
        n.R += Count * R;
        n.G += Count * G;
        n.B += Count * B;
        n.Pixels += Count;
    }

    std::int64_t Key(int Node) const { return 2 * FNodes[Node].R + 3 * FNodes[Node].G + FNodes[Node].B; }

    // Merges inner nodes deepest level first (the deeper levels are merged by then, so every inner
    // node of a level has only leaves below it), the least key first, while a merge leaves N or more.
    void MergeDeepestNodes(int N)
    {
        for (int level = kDepth - 1; level >= 0; --level) {
            std::vector<int> nodes = InnerNodesAt(level);
            std::stable_sort(nodes.begin(), nodes.end(), [&](int a, int b) { return Key(a) < Key(b); });
            for (int node : nodes) {
                if (FLeaves - FNodes[node].ChildCount + 1 < N)
                    return;
                MergeChildren(node);
            }
        }
    }

    // The nodes of Level that have children, in depth-first order of child slots.
    std::vector<int> InnerNodesAt(int Level) const
    {
        std::vector<int> found;
        std::vector<int> stack{0};
        while (!stack.empty()) {
            const int node = stack.back();
            stack.pop_back();
            const TNode &n = FNodes[node];
            if (n.ChildCount == 0)
                continue;
            if (n.Level == Level) {
                found.push_back(node);
                continue;
            }
            for (int slot = 7; slot >= 0; --slot)
                if (n.Children[slot] >= 0)
                    stack.push_back(n.Children[slot]);
        }
        return found;
    }

    void MergeChildren(int Node)
    {
        TNode &n = FNodes[Node];
        FLeaves -= n.ChildCount - 1;
        n.Children.fill(-1);
        n.ChildCount = 0;
    }

    void CollectLeaves(int Node, std::vector<TNode> &Leaves) const
    {
        const TNode &n = FNodes[Node];
        if (n.ChildCount == 0) {
            Leaves.push_back(n);
            return;
        }
        for (int child : n.Children)
            if (child >= 0)
                CollectLeaves(child, Leaves);
    }

    static TColor MeanColor(const TNode &N)
    {
        const std::int64_t p = std::max<std::int64_t>(N.Pixels, 1);
        return RGB(int(N.R / p), int(N.G / p), int(N.B / p));
    }

    // Folds the later of the two leaves whose colours are nearest into the earlier one.
    static void MergeNearestPair(std::vector<TNode> &Leaves)
    {
        std::vector<std::array<int, 3>> means;
        for (const TNode &leaf : Leaves) {
            const TColor c = MeanColor(leaf);
            means.push_back({GetRValue(c), GetGValue(c), GetBValue(c)});
        }
        std::size_t keep = 0, drop = 1;
        int best = -1;
        for (std::size_t i = 0; i < means.size(); ++i)
            for (std::size_t j = i + 1; j < means.size(); ++j) {
                const int dr = means[i][0] - means[j][0], dg = means[i][1] - means[j][1],
                          db = means[i][2] - means[j][2];
                const int d = dr * dr + dg * dg + db * db;
                if (best < 0 || d < best) {
                    best = d;
                    keep = i;
                    drop = j;
                }
            }
        TNode &k = Leaves[keep];
        const TNode &d = Leaves[drop];
        k.Pixels += d.Pixels;
        k.R += d.R;
        k.G += d.G;
        k.B += d.B;
        Leaves.erase(Leaves.begin() + std::ptrdiff_t(drop));
    }

    int FLeaves = 0;
    std::vector<TNode> FNodes;
};

std::vector<TColor> OctreePalette(TPixelGraphic &Target, const TPixelGraphic &Source, int N)
{
    const int w = Source.GetWidth(), h = Source.GetHeight();
    std::array<std::int64_t, 256> counts{};
    for (int y = 0; y < h; ++y) {
        const std::uint8_t *row = Source.GetScanLine(y);
        switch (Source.GetBitCount()) {
        case pgbc8:
            for (int x = 0; x < w; ++x)
                ++counts[row[x]];
            break;
        case pgbc4:
            for (int x = 0; x < w; ++x)
                ++counts[(x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4)];
            break;
        default:
            for (int x = 0; x < w; ++x)
                ++counts[(row[x >> 3] >> (7 - (x & 7))) & 1];
            break;
        }
        if (Target.Progress(y, h - 1))
            break;
    }
    const auto table = pixelrows::ColorTable(Source);
    TOctree tree;
    for (int i = 0; i < 256; ++i)
        if (counts[i])
            tree.Add(table[i], counts[i]);
    return tree.Reduce(N);
}

} // namespace

void BuildOptimalPalette(TPixelGraphic &Target, const TPixelGraphic &Source, int ColorCount,
                         bool ReserveSysColors)
{
    ColorCount = std::min(ColorCount, kMaxColors);
    const int n = ReserveSysColors ? ColorCount - 16 : ColorCount;
    if (Source.GetWidth() <= 0 || Source.GetHeight() <= 0 || Source.GetEmpty() || n < 1) {
        Target.SetPaletteIdent(pSys16);
        Target.SetPaletteCount(std::clamp(ColorCount, 0, 16));
        return;
    }
    // Target's palette is emptied only once the colours are chosen, so that a paletted picture can
    // choose a palette for itself without counting its pixels against an emptied palette.
    std::vector<TColor> colors;
    if (Source.GetBitCount() == pgbc24) {
        THistogram hist(65536, 0);
        CountRows(Target, Source, hist);
        colors = SplitBoxes(hist, n);
    } else {
        colors = OctreePalette(Target, Source, n);
    }
    if (ReserveSysColors)
        for (TColor c : FixedPalette(pSys16))
            if (int(colors.size()) < ColorCount)
                colors.push_back(c);
    Target.SetPaletteCount(0);
    Target.SetPaletteCount(int(colors.size()));
    for (int i = 0; i < int(colors.size()); ++i)
        Target.SetPaletteEntry(i, colors[i]);
}
