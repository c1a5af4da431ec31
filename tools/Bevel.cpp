#include "tools/Bevel.h"

#include "imagelib/core/PixelGraphic.h"

#include <algorithm>
#include <cstdint>

namespace {

// A factor as a whole-number fraction: in doubles 0.7 lies below seven tenths, and 90 x 0.7 truncates
// to 62 instead of 63.
struct TFactor
{
    int Numerator;
    int Denominator;
};

constexpr TFactor kTop{155, 100}, kBottom{7, 10}, kLeft{13, 10}, kRight{8, 10};

// Each channel of the pixels X0..X1 of a row scaled by Factor, truncated and capped at 255.
void ScaleRun(std::uint8_t *Row, int X0, int X1, TFactor Factor)
{
    for (int I = 3 * X0; I < 3 * (X1 + 1); ++I)
        Row[I] = std::uint8_t(std::min(255, Row[I] * Factor.Numerator / Factor.Denominator));
}

void ScaleColumn(TPixelGraphic &Graphic, int X, int Y0, int Y1, TFactor Factor)
{
    for (int Y = std::max(0, Y0); Y <= std::min(Y1, Graphic.GetHeight() - 1); ++Y)
        ScaleRun(Graphic.GetScanLine(Y), X, X, Factor);
}

} // namespace

void DrawBevel(TPixelGraphic &Graphic, int Width)
{
    const int W = Graphic.GetWidth(), H = Graphic.GetHeight();
    if (Graphic.GetBitCount() != pgbc24 || W == 0 || H == 0)
        return;
    Graphic.BeginUpdate();
    for (int I = 0; I < Width; ++I) {
        // A wide, low picture has more rings than rows: a ring's row or column that falls outside the
        // picture is skipped, the rest of the ring is drawn.
        const int X0 = I, X1 = W - 1 - I;
        if (X0 <= X1) {
            if (I < H)
                ScaleRun(Graphic.GetScanLine(I), X0, X1, kTop);
            if (H - 1 - I >= 0)
                ScaleRun(Graphic.GetScanLine(H - 1 - I), X0, X1, kBottom);
        }
        if (I < W)
            ScaleColumn(Graphic, I, I + 1, H - 1 - I, kLeft);
        if (W - 1 - I >= 0)
            ScaleColumn(Graphic, W - 1 - I, I + 1, H - I - 3, kRight);
    }
    Graphic.EndUpdate();
}
