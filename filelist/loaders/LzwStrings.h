#pragma once
// The string table that the GIF and TIFF loaders' LZW decoders share: 4096 entries, each a link to
// its prefix and a last byte, the codes below Roots standing for themselves. The decoders differ in
// how codes are read, when the width grows and what a full table means; they keep that themselves.

#include <cstdint>
#include <vector>

class TLzwStrings
{
public:
    static constexpr int kSize = 4096;

    explicit TLzwStrings(int Roots)
        : FRoots(Roots), FPrefix(kSize), FSuffix(kSize), FFirst(kSize), FStack(kSize + 1)
    {
        for (int C = 0; C < Roots && C < kSize; ++C)
            FSuffix[std::size_t(C)] = FFirst[std::size_t(C)] = std::uint8_t(C);
    }

    // The first byte of the string of Code, a root or an entry already added.
    std::uint8_t First(int Code) const { return FFirst[std::size_t(Code)]; }

    // Makes entry Code the string of Previous followed by Last; Code is below kSize.
    void Add(int Code, int Previous, std::uint8_t Last)
    {
        FPrefix[std::size_t(Code)] = std::uint16_t(Previous);
        FSuffix[std::size_t(Code)] = Last;
        FFirst[std::size_t(Code)] = FFirst[std::size_t(Previous)];
    }

    // Hands the bytes of the string of Code to Put, first to last. Every link points at a lower
    // code, so the walk ends within the table.
    template <typename TPut> void Write(int Code, TPut &&Put)
    {
        std::size_t Depth = 0;
        for (; Code >= FRoots; Code = FPrefix[std::size_t(Code)])
            FStack[Depth++] = FSuffix[std::size_t(Code)];
        FStack[Depth++] = std::uint8_t(Code);
        while (Depth > 0)
            Put(FStack[--Depth]);
    }

private:
    int FRoots;
    std::vector<std::uint16_t> FPrefix;
    std::vector<std::uint8_t> FSuffix, FFirst, FStack;
};
