#include "tools/BarrelMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The source as blue, green, red bytes row by row, so that every sample is a plain load whatever
// the source's depth.
struct TBGRSource
{
    int Width = 0, Height = 0;
    std::vector<const std::uint8_t *> Rows;
    std::vector<std::uint8_t> Converted;
    std::uint8_t Background[3] = {0, 0, 0};

    explicit TBGRSource(const TPixelGraphic &Source) : Width(Source.GetWidth()), Height(Source.GetHeight())
    {
        const TColor Back = Source.GetBackgroundColor();
        Background[0] = std::uint8_t(GetBValue(Back));
        Background[1] = std::uint8_t(GetGValue(Back));
        Background[2] = std::uint8_t(GetRValue(Back));
        Rows.resize(std::size_t(Height));
        if (Source.GetBitCount() == pgbc24) {
            for (int Y = 0; Y < Height; ++Y)
                Rows[std::size_t(Y)] = Source.GetScanLine(Y);
            return;
        }
        Converted.resize(std::size_t(Width) * 3 * std::size_t(Height));
        for (int Y = 0; Y < Height; ++Y) {
            std::uint8_t *Row = Converted.data() + std::size_t(Y) * std::size_t(Width) * 3;
            Rows[std::size_t(Y)] = Row;
            for (int X = 0; X < Width; ++X, Row += 3) {
                const TColor C = Source.GetPixelColor(X, Y);
                Row[0] = std::uint8_t(GetBValue(C));
                Row[1] = std::uint8_t(GetGValue(C));
                Row[2] = std::uint8_t(GetRValue(C));
            }
        }
    }
    const std::uint8_t *At(std::int64_t X, std::int64_t Y) const
    {
        if (X < 0 || Y < 0 || X >= Width || Y >= Height)
            return Background;
        return Rows[std::size_t(Y)] + X * 3;
    }
};

std::uint8_t Channel(double Sum)
{
    // Weights just outside 0..1 (a sample left of or above the picture) can push a sum past the
    // channel's range: clamp it rather than let it wrap into the opposite colour.
    return std::uint8_t(std::clamp(std::nearbyint(Sum), 0.0, 255.0));
}

} // namespace

std::unique_ptr<TPixelGraphic> BarrelPicture(const TPixelGraphic &Source, const TBarrelValues &V,
                                             const TEditorProgress &Hooks)
{
    const int W = Source.GetWidth(), H = Source.GetHeight();
    auto Result = std::make_unique<TPixelGraphic>();
    Result->SetSize(W, H, pgbc24);
    const TBGRSource S(Source);
    const int CX = W / 2, CY = H / 2;
    for (int Y = 0; Y < H; ++Y) {
        if (Hooks.Report(*Result, Y, H))
            return nullptr;
        std::uint8_t *Out = Result->GetScanLine(Y);
        const double DY = Y - CY;
        for (int X = 0; X < W; ++X, Out += 3) {
            const double DX = X - CX;
            // The sample lies on the ray through the pixel, at the distance scaled by the cubic:
            // R / distance = A rn^3 + B rn^2 + C rn + D, so no angle is needed.
            double SX = X, SY = Y;
            if (CX > 0) {
                const double Rn = std::sqrt(DX * DX + DY * DY) / CX;
                const double Scale = ((V.A * Rn + V.B) * Rn + V.C) * Rn + V.D;
                SX = DX * Scale + CX;
                SY = DY * Scale + CY;
            }
            // Far outside the picture every sample is the background, and huge terms must not
            // overflow the column: pull such points in to just outside it.
            if (std::isnan(SX) || std::isnan(SY))
                SX = SY = -2;
            SX = std::clamp(SX, -4.0 * W - 4, 4.0 * W + 4);
            SY = std::clamp(SY, -4.0 * H - 4, 4.0 * H + 4);
            const auto IX = std::int64_t(SX), IY = std::int64_t(SY);
            if (IX == X && IY == Y) {
                const std::uint8_t *P = S.At(IX, IY);
                Out[0] = P[0], Out[1] = P[1], Out[2] = P[2];
                continue;
            }
            const double FX = SX - double(IX), FY = SY - double(IY);
            const double W00 = (1 - FX) * (1 - FY), W10 = FX * (1 - FY), W01 = (1 - FX) * FY, W11 = FX * FY;
            const std::uint8_t *P00 = S.At(IX, IY), *P10 = S.At(IX + 1, IY);
            const std::uint8_t *P01 = S.At(IX, IY + 1), *P11 = S.At(IX + 1, IY + 1);
            for (int C = 0; C < 3; ++C)
                Out[C] = Channel(P00[C] * W00 + P10[C] * W10 + P01[C] * W01 + P11[C] * W11);
        }
    }
    if (Hooks.Report(*Result, H, H))
        return nullptr;
    return Result;
}
