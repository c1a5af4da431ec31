#pragma once
// The 16 and 32-bit fields of the formats that store them low byte first.

#include <cstdint>

inline std::uint16_t LE16(const std::uint8_t *P)
{
    return std::uint16_t(P[0] | (P[1] << 8));
}

inline std::uint32_t LE32(const std::uint8_t *P)
{
    return std::uint32_t(P[0]) | (std::uint32_t(P[1]) << 8) | (std::uint32_t(P[2]) << 16) |
           (std::uint32_t(P[3]) << 24);
}

inline void PutLE16(std::uint8_t *P, std::uint32_t V)
{
    P[0] = std::uint8_t(V);
    P[1] = std::uint8_t(V >> 8);
}

inline void PutLE32(std::uint8_t *P, std::uint32_t V)
{
    PutLE16(P, V);
    PutLE16(P + 2, V >> 16);
}
