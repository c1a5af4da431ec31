#pragma once
// The 16 and 32-bit fields of the file formats: low byte first (LE), or high byte first (BE) as
// Motorola-order TIFF files keep them.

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

inline std::uint16_t BE16(const std::uint8_t *P)
{
    return std::uint16_t((P[0] << 8) | P[1]);
}

inline std::uint32_t BE32(const std::uint8_t *P)
{
    return (std::uint32_t(P[0]) << 24) | (std::uint32_t(P[1]) << 16) | (std::uint32_t(P[2]) << 8) |
           std::uint32_t(P[3]);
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

inline void PutBE16(std::uint8_t *P, std::uint32_t V)
{
    P[0] = std::uint8_t(V >> 8);
    P[1] = std::uint8_t(V);
}

inline void PutBE32(std::uint8_t *P, std::uint32_t V)
{
    PutBE16(P, V >> 16);
    PutBE16(P + 2, V);
}
