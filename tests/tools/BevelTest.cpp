// The bevel: its rings' factors, and wide, low pictures whose rings outnumber their rows.
#include "tools/Bevel.h"
#include "imagelib/core/PixelGraphic.h"
#include "tools/EditorCommands.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TPixelGraphic> Grey(int W, int H, int Level)
{
    auto G = std::make_unique<TPixelGraphic>();
    G->SetSize(W, H, pgbc24);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            G->SetPixelColor(X, Y, RGB(Level, Level, Level));
    return G;
}

int Red(const TPixelGraphic &G, int X, int Y)
{
    return GetRValue(G.GetPixelColor(X, Y));
}

TEST(Bevel, EdgesLightenAndDarkenRingByRing)
{
    auto G = Grey(20, 10, 100);
    DrawBevel(*G, 2);
    const struct
    {
        int X, Y, Red;
        const char *Where;
    } Cases[] = {
        {5, 0, 155, "top ring 0: x 1.55"},
        {5, 1, 155, "top ring 1"},
        {0, 0, 155, "the top row's corner belongs to the top edge only"},
        {5, 9, 70, "bottom ring 0: x 0.7"},
        {5, 8, 70, "bottom ring 1"},
        {0, 5, 130, "left ring 0: x 1.3"},
        {1, 5, 130, "left ring 1"},
        {19, 5, 80, "right ring 0: x 0.8"},
        {19, 8, 100, "the right edge stops three rows above the bottom"},
        {0, 9, 91, "the left edge runs down into the bottom row: 70 x 1.3"},
        {19, 9, 70, "bottom-right corner belongs to the bottom edge"},
        {10, 5, 100, "the middle stays"},
        {1, 0, 155, "top ring 1 starts at x 1"},
        {0, 1, 130, "left ring 0 starts below the top row"},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(Red(*G, Case.X, Case.Y), Case.Red) << Case.Where;
}

// Each edge truncates the exact product; 0.7 in doubles lies below seven tenths and gave 62 for 90.
TEST(Bevel, EachEdgeTruncatesTheExactProductAndCapsAt255)
{
    const struct
    {
        int Level, Top, Bottom, Left, Right;
    } Cases[] = {
        {90, 139, 63, 117, 72},
        {170, 255, 119, 221, 136},
        {180, 255, 126, 234, 144},
        {200, 255, 140, 255, 160},
        {255, 255, 178, 255, 204},
    };
    for (const auto &Case : Cases) {
        auto G = Grey(20, 10, Case.Level);
        DrawBevel(*G, 1);
        EXPECT_EQ(Red(*G, 5, 0), Case.Top) << Case.Level;
        EXPECT_EQ(Red(*G, 5, 9), Case.Bottom) << Case.Level;
        EXPECT_EQ(Red(*G, 0, 5), Case.Left) << Case.Level;
        EXPECT_EQ(Red(*G, 19, 5), Case.Right) << Case.Level;
    }
}

TEST(Bevel, AWideLowPictureKeepsItsRingsAndNeverWritesOutside)
{
    // 3 % of 1000 is 30 rings on 40 rows: rows 20..29 take a bottom ring first and a top ring after.
    auto Wide = Grey(1000, 40, 100);
    DrawBevel(*Wide, 30);
    EXPECT_EQ(Red(*Wide, 500, 29), 108) << "ring 10's bottom (70), then ring 29's top (x 1.55)";
    EXPECT_EQ(Red(*Wide, 15, 29), 70) << "left of ring 29's top";
    EXPECT_EQ(Red(*Wide, 500, 0), 155);
    // Lower still: rings past the rows draw only their columns (under the sanitizer, no write outside).
    for (const auto &[W, H] : {std::pair{1000, 10}, std::pair{1000, 1}, std::pair{3, 1}, std::pair{1, 3}}) {
        SCOPED_TRACE(std::to_string(W) + " x " + std::to_string(H));
        auto Low = Grey(W, H, 100);
        DrawBevel(*Low, int(W * 0.03) + 2);
        EXPECT_EQ(Low->GetWidth(), W);
    }
    auto Low = Grey(1000, 10, 100);
    DrawBevel(*Low, 30);
    EXPECT_EQ(Red(*Low, 500, 0), 108) << "ring 0's top (155), then ring 9's bottom (x 0.7)";
    // The editor's command bevels by 3 % of the width.
    auto Bevelled = BevelledPicture(*Grey(1000, 40, 100));
    EXPECT_EQ(Red(*Bevelled, 500, 29), 108);
}

TEST(Bevel, OnlyTrueColourPicturesAreBevelled)
{
    TPixelGraphic G;
    G.SetSize(10, 10, pgbc8);
    G.SetPaletteIdent(pGray256);
    G.SetPixel(0, 0, 100);
    DrawBevel(G, 2);
    EXPECT_EQ(G.GetPixel(0, 0), 100);
}

} // namespace
