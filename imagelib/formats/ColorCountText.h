#pragma once
// The colour count file information shows for a depth: "16.7M" for 24 bits, else the count itself,
// and nothing for a depth that gives no count.

#include <cstdint>
#include <string>

inline std::string ColorCountText(int BitCount)
{
    if (BitCount == 24)
        return "16.7M";
    if (BitCount < 0 || BitCount > 63)
        return {};
    return std::to_string(std::uint64_t(1) << BitCount);
}
