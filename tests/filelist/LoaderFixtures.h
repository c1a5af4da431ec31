#pragma once
// Small PCX, TIFF, GIF and CDR files made byte by byte for the preview loaders' tests.

#include <cstdint>
#include <initializer_list>
#include <vector>

using TBytes = std::vector<std::uint8_t>;

void PutLE16(TBytes &B, std::size_t At, unsigned V);
void PutLE32(TBytes &B, std::size_t At, std::uint32_t V);

// A PCX header of Width x Height with the given bits per pixel, planes and bytes per line.
TBytes PcxHeader(int Version, int BitsPerPixel, int Planes, int Width, int Height, int BytesPerLine);
// Appends Row run-length coded: runs of equal bytes as count-and-byte pairs, others as themselves.
void AppendPcxRow(TBytes &File, const TBytes &Row);
// Appends the 256-colour table with its marker; entry i is (i, 255 - i, i / 2).
void AppendPcxPalette(TBytes &File);

struct TTiffEntry
{
    std::uint16_t Tag;
    std::uint16_t Type; // 3 SHORT or 4 LONG
    std::vector<std::uint32_t> Values;
};
// A TIFF file: header, the strips' data, then the directory (values that do not fit in their entry
// follow it). StripData holds each strip's bytes; tag 273 is filled with their offsets unless the
// entries hold one already, or NoStripOffsets.
TBytes TiffFile(bool BigEndian, std::vector<TTiffEntry> Entries, const std::vector<TBytes> &StripData,
                bool NoStripOffsets = false);
// Codes bytes as TIFF LZW: a Clear, then each byte as its own code, cleared again before the width grows.
TBytes TiffLzw(const TBytes &Data);

// A GIF with a global table of Colors entries (none when 0), one image of Width x Height coded from
// Pixels with a minimum code size of 8, optionally interlaced, and a local table when LocalColors.
TBytes GifFile(int Width, int Height, const TBytes &Pixels, int Colors = 4, bool Interlaced = false,
               int LocalColors = 0, const TBytes &Extensions = {});
// The LZW data sub-blocks of Pixels at code size 8: each pixel its own code, cleared before the width grows.
TBytes GifLzw(const TBytes &Pixels, bool EndCode = true);

// A drawing file: 20 bytes of its own, a 14-byte file header, the 40-byte info header, then Data.
TBytes CdrFile(int Width, int Height, int BitCount, std::uint32_t Compression, const TBytes &Data,
               std::uint32_t SizeImage = 0);
