#pragma once
// The row geometry shared by the fast 24-bit bitmaps, and the clamps their effects use.

#include <cstdint>
#include <vector>

// Top-down rows of 3-byte pixels (blue, green, red), each row padded to a multiple of 4 bytes, one
// block of memory reached through a table of row starts.
class TQuickRGB
{
public:
    virtual ~TQuickRGB() = default;

    // Bytes after the last pixel of a row: Width mod 4 pads 3 x Width to a multiple of 4.
    int RowPadding() const { return FRowPadding; }
    int RowSize() const { return FRowSize; }
    std::int64_t ImageSize() const { return FImageSize; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Row 0 is the top row; pixel x of a row starts at byte 3x. No range check.
    std::uint8_t *Row(int Y) { return FRowTable[std::size_t(Y)]; }
    const std::uint8_t *Row(int Y) const { return FRowTable[std::size_t(Y)]; }
    std::uint8_t *Bits() { return FBits; }
    const std::uint8_t *Bits() const { return FBits; }

protected:
    TQuickRGB() = default;
    // Lays the row table over Width x Height pixels starting at Bits.
    void SetRows(std::uint8_t *Bits, int Width, int Height);

private:
    int FRowPadding = 0;
    int FRowSize = 0;
    std::int64_t FImageSize = 0;
    int FWidth = 0;
    int FHeight = 0;
    std::vector<std::uint8_t *> FRowTable;
    std::uint8_t *FBits = nullptr;
};

inline int ClampByte(int Value)
{
    return Value < 0 ? 0 : Value > 255 ? 255 : Value;
}

// The upper bound is tested first, so a range with Min > Max gives Max.
inline int ClampInt(int Value, int Min, int Max)
{
    return Value > Max ? Max : Value < Min ? Min : Value;
}
