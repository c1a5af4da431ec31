#pragma once
// GIF LZW decoding over a file held in memory: the code reader that takes codes across the data
// sub-blocks, the string table, and the order in which an image stores its rows. The library's GIF
// reader and the viewer's animated GIF control both decode through these.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr int kGifMaxCodes = 4096; // LZW codes are at most 12 bits wide
// A larger minimum code size puts the clear code past the 4096-entry table: such data cannot be
// decoded at all.
inline constexpr int kGifMaxMinCodeSize = 11;

// Steps Cursor over data sub-blocks up to and including the zero-length one; a file cut short
// ends them at its end.
inline void GifSkipSubBlocks(std::span<const std::uint8_t> Data, std::size_t &Cursor)
{
    while (Cursor < Data.size() && Data[Cursor] != 0)
        Cursor = std::min(Data.size(), Cursor + std::size_t(Data[Cursor]) + 1);
    Cursor = std::min(Data.size(), Cursor + 1);
}

// LZW codes, least significant bit first, taken across the data sub-blocks from Cursor on. The end
// of the file counts as the zero-length block that should have ended the data.
class TGifCodeReader
{
public:
    TGifCodeReader(std::span<const std::uint8_t> AData, std::size_t &ACursor) : Data(AData), Cursor(ACursor)
    {
    }

    bool ZeroBlockSeen = false;
    // The file ended before the zero-length block: the data was cut off.
    bool FileEnded = false;

    // The next code, or -1 at the end of the data.
    int GifGetCode(int Width)
    {
        while (Bits < Width) {
            if (BlockLeft == 0) {
                if (ZeroBlockSeen || Cursor >= Data.size()) {
                    FileEnded = FileEnded || !ZeroBlockSeen;
                    ZeroBlockSeen = true;
                    return -1;
                }
                BlockLeft = Data[Cursor++];
                if (BlockLeft == 0) {
                    ZeroBlockSeen = true;
                    return -1;
                }
            }
            if (Cursor >= Data.size()) {
                FileEnded = true;
                ZeroBlockSeen = true;
                return -1;
            }
            Acc |= std::uint32_t(Data[Cursor++]) << Bits;
            Bits += 8;
            --BlockLeft;
        }
        const int Code = int(Acc & ((1u << Width) - 1));
        Acc >>= Width;
        Bits -= Width;
        return Code;
    }

    // Steps over what is left of the image data, up to and including its zero-length block.
    void SkipRest()
    {
        if (ZeroBlockSeen)
            return;
        Cursor = std::min(Data.size(), Cursor + BlockLeft);
        BlockLeft = 0;
        GifSkipSubBlocks(Data, Cursor);
        ZeroBlockSeen = true;
    }

private:
    std::span<const std::uint8_t> Data;
    std::size_t &Cursor;
    std::uint32_t Acc = 0;
    int Bits = 0;
    std::size_t BlockLeft = 0;
};

// The LZW string table; MinCodeSize must be at most kGifMaxMinCodeSize. Values are pixels (0 and
// up), -1 at the end of the data, -2 at the end code, and -3 for a code whose chain would not fit
// the 4096-entry stack (only corrupt data makes such chains, some of them endless).
class TGifLZW
{
public:
    TGifLZW(TGifCodeReader &AInput, int MinCodeSize)
        : Input(AInput), MinSize(MinCodeSize), ClearCode(1 << MinCodeSize), EndCode(ClearCode + 1)
    {
        ResetTable();
    }

    // The first pixel: codes are read until one is not a clear code.
    int FirstValue()
    {
        int Code;
        do
            Code = Input.GifGetCode(CodeWidth);
        while (Code == ClearCode);
        if (Code < 0 || Code == EndCode)
            return EndOfData(Code);
        FirstCode = PrevCode = Code;
        return Code;
    }

    int GifLZWReadByte()
    {
        if (StackTop > 0)
            return Stack[--StackTop];
        int Code = Input.GifGetCode(CodeWidth);
        if (Code < 0)
            return Code;
        if (Code == ClearCode) {
            ResetTable();
            return FirstValue();
        }
        if (Code == EndCode)
            return EndOfData(Code);
        const int InCode = Code;
        if (Code >= NextCode) {
            Stack[StackTop++] = std::uint16_t(FirstCode);
            Code = PrevCode;
        }
        while (Code >= ClearCode) {
            if (StackTop >= kGifMaxCodes || Code >= kGifMaxCodes)
                return -3;
            Stack[StackTop++] = Suffix[std::size_t(Code)];
            Code = Prefix[std::size_t(Code)];
        }
        if (StackTop >= kGifMaxCodes)
            return -3;
        FirstCode = Suffix[std::size_t(Code)];
        Stack[StackTop++] = std::uint16_t(FirstCode);
        if (NextCode < kGifMaxCodes) {
            Prefix[std::size_t(NextCode)] = std::uint16_t(PrevCode);
            Suffix[std::size_t(NextCode)] = std::uint16_t(FirstCode);
            ++NextCode;
            if (NextCode >= WidthLimit && WidthLimit < kGifMaxCodes) {
                WidthLimit *= 2;
                ++CodeWidth;
            }
        }
        PrevCode = InCode;
        return Stack[--StackTop];
    }

private:
    void ResetTable()
    {
        Prefix.fill(0);
        Suffix.fill(0);
        for (int i = 0; i < ClearCode; ++i)
            Suffix[std::size_t(i)] = std::uint16_t(i);
        StackTop = 0;
        CodeWidth = MinSize + 1;
        WidthLimit = 2 * ClearCode;
        NextCode = ClearCode + 2;
    }

    int EndOfData(int Code)
    {
        if (Code == EndCode) {
            Input.SkipRest();
            return -2;
        }
        return Code;
    }

    TGifCodeReader &Input;
    const int MinSize;
    const int ClearCode;
    const int EndCode;
    int CodeWidth = 0;
    int WidthLimit = 0;
    int NextCode = 0;
    int FirstCode = 0;
    int PrevCode = 0;
    std::array<std::uint16_t, kGifMaxCodes> Prefix{};
    std::array<std::uint16_t, kGifMaxCodes> Suffix{};
    std::array<std::uint16_t, kGifMaxCodes + 1> Stack{};
    int StackTop = 0;
};

// Rows in the order the image stores them: top to bottom, or the four interlace passes (a pass
// whose first row lies past the last row is skipped, so images of 2 to 4 rows get every row).
class TGifRowOrder
{
public:
    TGifRowOrder(int AHeight, bool AInterlaced) : Height(AHeight), Interlaced(AInterlaced) {}
    int Row = 0;
    // False when the image has no further row.
    bool NextRow()
    {
        static constexpr int PassStart[4] = {0, 4, 2, 1};
        static constexpr int PassStep[4] = {8, 8, 4, 2};
        if (!Interlaced)
            return ++Row < Height;
        Row += PassStep[Pass];
        while (Row >= Height) {
            if (++Pass >= 4)
                return false;
            Row = PassStart[Pass];
        }
        return true;
    }

private:
    int Height;
    bool Interlaced;
    int Pass = 0;
};
