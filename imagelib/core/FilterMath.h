#pragma once
// Internal to the core: the rounding and table lookup the filters share.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace filtermath {

// Round to the nearest integer, ties to even, saturating at the ends of int; NaN gives 0, so
// nonsense settings give nonsense numbers instead of undefined behaviour.
inline int RoundInt(double X)
{
    const double R = std::nearbyint(X);
    if (std::isnan(R))
        return 0;
    if (R >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (R <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(R);
}

inline int ClampByte(int V)
{
    return V < 0 ? 0 : (V > 255 ? 255 : V);
}

// A channel given as 0..1 stored as a byte.
inline int ChannelByte(double V)
{
    return ClampByte(RoundInt(255 * V));
}

// The value of table T at V in 0..1, interpolated between neighbouring entries. A value a
// rounding hair outside 0..1 takes the end entries instead of reading outside the table.
inline double Lookup(double V, const std::array<std::uint8_t, 256> &T)
{
    const double X = 255 * V;
    const int P = int(std::floor(std::fmax(std::fmin(X, 256.0), -1.0)));
    if (P < 0)
        return T[0] / 255.0;
    if (P > 254)
        return T[255] / 255.0;
    const double F = X - P;
    return ((1 - F) * T[std::size_t(P)] + F * T[std::size_t(P) + 1]) / 255;
}

// One channel of a convolution: the weighted average of the cells inside the picture (their plain
// sum when the weights cancel out), scaled, with Add (the bias in channel steps) added.
inline int ConvChannel(std::int64_t Sum, std::int64_t Weight, double Scale, double Add)
{
    const double V = Weight != 0 ? double(Sum) / double(Weight) : double(Sum);
    return ClampByte(RoundInt(Scale * V + Add));
}

} // namespace filtermath
