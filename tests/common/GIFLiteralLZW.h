#pragma once
// GIF image data written by hand for the tests and the fuzz target's seeds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// LZW data that stores every pixel as its own code, with a clear code often enough that the code
// width never grows: any index sequence, including ones a real encoder would never make.
inline std::vector<std::uint8_t> LiteralLZW(const std::vector<int> &Pixels, int MinSize)
{
    const int ClearCode = 1 << MinSize;
    const int Width = MinSize + 1;
    std::vector<int> Codes{ClearCode};
    int SinceClear = 0;
    for (int Pixel : Pixels) {
        if (SinceClear == ClearCode - 2) {
            Codes.push_back(ClearCode);
            SinceClear = 0;
        }
        Codes.push_back(Pixel);
        ++SinceClear;
    }
    Codes.push_back(ClearCode + 1);
    std::vector<std::uint8_t> Packed;
    std::uint32_t Acc = 0;
    int Bits = 0;
    for (int Code : Codes) {
        Acc |= std::uint32_t(Code) << Bits;
        Bits += Width;
        while (Bits >= 8) {
            Packed.push_back(std::uint8_t(Acc));
            Acc >>= 8;
            Bits -= 8;
        }
    }
    if (Bits > 0)
        Packed.push_back(std::uint8_t(Acc));
    std::vector<std::uint8_t> Blocks{std::uint8_t(MinSize)};
    for (std::size_t At = 0; At < Packed.size(); At += 255) {
        const std::size_t Length = std::min<std::size_t>(255, Packed.size() - At);
        Blocks.push_back(std::uint8_t(Length));
        Blocks.insert(Blocks.end(), Packed.begin() + std::ptrdiff_t(At),
                      Packed.begin() + std::ptrdiff_t(At + Length));
    }
    Blocks.push_back(0);
    return Blocks;
}
