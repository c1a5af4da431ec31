#pragma once
// The benchmarks' photograph-like 6000 x 4000 24-bit picture, made once per program.

#include "imagelib/core/PixelGraphic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

inline constexpr int kWidth = 6000;
inline constexpr int kHeight = 4000;

// A photograph-like picture: smooth colour gradients with a fine texture, so that both the
// interpolation and the palette see many distinct but related colours.
inline const TPixelGraphic &BenchPicture()
{
    static const std::unique_ptr<TPixelGraphic> picture = [] {
        auto g = std::make_unique<TPixelGraphic>();
        g->SetSize(kWidth, kHeight, pgbc24);
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t *p = g->GetScanLine(y);
            for (int x = 0; x < kWidth; ++x, p += 3) {
                const double fx = x / double(kWidth), fy = y / double(kHeight);
                const int noise = int((std::uint32_t(x * 2654435761u ^ y * 40503u) >> 27)) - 16;
                auto clamp = [](double v) { return std::uint8_t(std::min(255.0, std::max(0.0, v))); };
                p[0] = clamp(128 + 110 * std::sin(6.0 * fx + 2.0 * fy) + noise);
                p[1] = clamp(255 * fy * (1 - 0.5 * fx) + noise / 2);
                p[2] = clamp(255 * fx + 40 * std::cos(9.0 * fy) + noise);
            }
        }
        return g;
    }();
    return *picture;
}
