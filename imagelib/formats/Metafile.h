#pragma once
// What is checked of a Windows metafile (WMF, with or without a placeable header) or an enhanced
// metafile (EMF) before any library plays it: the placeable header and its checksum, the WMF or EMF
// header, and a walk over every record that holds each record's size against the file. The walk
// also finds the palette that decides the picture's depth and the natural size in pixels. Playing
// the records is the renderer's (platform/metafile); only a file that passes here reaches it.
//
// Plain C++ without Qt, so the fuzz target reaches every check.

#include "imagelib/core/FileFormat.h"
#include "imagelib/core/Types.h"

#include <cstdint>
#include <span>
#include <vector>

inline constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
inline constexpr int kPlaceableHeaderSize = 22;
// The box a made-up placeable header gets when the file has none or its own is refused.
inline constexpr int kDefaultMetafileWidth = 100;
inline constexpr int kDefaultMetafileHeight = 50;
inline constexpr int kMetafilePreviewBox = 130;
inline constexpr char kInvalidMetafile[] = "Invalid Metafile";

// The 22 bytes in front of a placeable WMF, little-endian, box in metafile units.
struct TPlaceableHeader
{
    std::uint32_t Key = 0;
    std::uint16_t Handle = 0;
    std::int16_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    std::int16_t Inch = 0; // metafile units per inch
    std::uint32_t Reserved = 0;
    std::uint16_t Checksum = 0;
};

TPlaceableHeader ReadPlaceableHeader(std::span<const std::uint8_t, kPlaceableHeaderSize> Bytes);
void WritePlaceableHeader(const TPlaceableHeader &Header,
                          std::span<std::uint8_t, kPlaceableHeaderSize> Bytes);
// The exclusive or of the ten 16-bit words in front of the checksum.
std::uint16_t PlaceableChecksum(const TPlaceableHeader &Header);
bool IsValidPlaceableBox(const TPlaceableHeader &Header);
// Completes a header whose key is set: a box of Width x Height (clamped to 3..32767) when its own
// is not valid, the screen's pixels per inch when its own units per inch are 0 or negative.
void MakePlaceableHeader(TPlaceableHeader &Header, int Width, int Height, int ScreenPixelsPerInch);

bool IsWMFSignature(const TFileHeader &Header);
bool IsEMFSignature(const TFileHeader &Header);

// A metafile that passed every check, as the renderer is to play it.
struct TCheckedMetafile
{
    bool Enhanced = false;
    bool HadPlaceableHeader = false; // the WMF's own header was taken
    // The file's bytes; a WMF always with a placeable header in front (its own or a made-up one).
    std::vector<std::uint8_t> Bytes;
    std::vector<TColor> Palette; // at most 256 entries, flag bytes cleared; empty: none
    int Width = 0;               // natural size in pixels at the screen's pixels per inch
    int Height = 0;
};

// Loads a WMF as the class library's metafile did: the file's placeable header or a made-up one in
// front of a plain file; when that is refused (a wrong checksum), once more with a made-up header.
// False when neither attempt passes or the natural size is 0 or less or past the picture size
// limit. File is the whole file.
bool LoadWMFWithHeader(std::span<const std::uint8_t> File, int ScreenPixelsPerInch, TCheckedMetafile &Result);
bool LoadEMFDirect(std::span<const std::uint8_t> File, int ScreenPixelsPerInch, TCheckedMetafile &Result);

// The size a preview shows: the long side brought down to Box, the other side in proportion, each
// rounded to the nearest (halves to even). Sizes of 0 or less are left as they are.
void FitMetafileSize(int &Width, int &Height, int Box);
// The depth the palette rule gives: 1 bit for 1 or 2 entries, 4 for up to 16, 8 for up to 256, 24
// without a palette.
int MetafilePaletteBitCount(std::size_t Entries);
