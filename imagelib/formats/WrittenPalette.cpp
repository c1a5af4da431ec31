#include "WrittenPalette.h"

#include <algorithm>
#include <cstdint>

namespace {

int HighestInRow(const std::uint8_t *Row, int Width, int Bits)
{
    switch (Bits) {
    case 8:
        return *std::max_element(Row, Row + Width);
    case 4: {
        int Highest = 0;
        for (int X = 0; X < Width / 2; ++X)
            Highest = std::max({Highest, Row[X] >> 4, Row[X] & 0x0F});
        // An odd width leaves the padding nibble of the last byte out.
        if (Width % 2 != 0)
            Highest = std::max(Highest, Row[Width / 2] >> 4);
        return Highest;
    }
    default: {
        const int FullBytes = Width / 8;
        const std::uint8_t LastMask = std::uint8_t(0xFF00 >> (Width % 8));
        const bool Any = std::any_of(Row, Row + FullBytes, [](std::uint8_t B) { return B != 0; }) ||
                         (LastMask != 0 && (Row[FullBytes] & LastMask) != 0);
        return Any ? 1 : 0;
    }
    }
}

} // namespace

int HighestIndexUsed(const TPixelGraphic &Graphic)
{
    if (Graphic.GetBitCount() == pgbc24 || Graphic.GetEmpty() || Graphic.GetWidth() <= 0)
        return -1;
    const int Bits = Graphic.GetBitsPerPixel();
    const int Top = (1 << Bits) - 1;
    int Highest = 0;
    for (int Y = 0; Y < Graphic.GetHeight() && Highest < Top; ++Y)
        Highest = std::max(Highest, HighestInRow(Graphic.GetScanLine(Y), Graphic.GetWidth(), Bits));
    return Highest;
}

std::vector<TColor> WrittenPalette(const TPixelGraphic &Graphic, int MinEntries)
{
    if (Graphic.GetBitCount() == pgbc24)
        return {};
    const int TableSize = Graphic.GetColorTableSize();
    std::vector<TColor> Table = Graphic.Palette();
    // Entries past the depth's table can never be used.
    if (int(Table.size()) > TableSize)
        Table.resize(std::size_t(TableSize));
    // A picture that has no palette yet is written with the black table of its depth, as it shows.
    int Entries = Table.empty() ? TableSize : std::clamp(MinEntries, 0, TableSize);
    // Only a table shorter than the depth's can be too short for the pixels.
    if (std::max(int(Table.size()), Entries) < TableSize)
        Entries = std::max(Entries, HighestIndexUsed(Graphic) + 1);
    // The picture shows an index past its palette as entry 0, and black when it has no palette.
    const TColor Shown = Table.empty() ? TColor(0) : Table[0];
    Table.resize(std::max(Table.size(), std::size_t(Entries)), Shown);
    return Table;
}
