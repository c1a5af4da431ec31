#pragma once
// The TIFF and EXIF tags of a picture file, read from its bytes alone (no reader of the registry):
// the TIFF header among the first 64 bytes, the first IFD and the IFDs chained to it, then the EXIF
// sub-IFD and its chain. The EXIF window lists the result; imagebench prints it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TStream;

// The byte orders of the header: Intel "II" (low byte first) and Motorola "MM" (high byte first).
enum class TExifByteOrder { None, Intel, Motorola };

// Which walk an IFD was met in: the chain from the header, or the chain from the EXIF sub-IFD.
enum class TExifChain { Main, Exif };

struct TExifTag
{
    std::uint16_t Tag = 0;
    std::uint16_t Type = 0;
    std::uint32_t Count = 0;
    TExifChain Chain = TExifChain::Main;
    int IfdIndex = 0;  // 0 for the first IFD of its chain, 1 for the one chained after it, ...
    std::string Name;  // ExifTagName(Tag)
    std::string Value; // the text the window shows; empty for values that cannot be shown
};

struct TExifData
{
    TExifByteOrder ByteOrder = TExifByteOrder::None;
    std::int64_t Base = -1; // where the byte-order mark lies; every offset counts from it
    std::vector<TExifTag> Tags;
};

// The header is searched for in this many bytes at the start of the file.
inline constexpr int kExifHeaderSearchBytes = 64;
// A chain of IFDs ends after this many, and a walk after this many tags, with what was read: no
// file holds more, and a crafted one would otherwise cost a read per six bytes of its size.
inline constexpr int kExifMaxIfdsPerChain = 16;
inline constexpr std::size_t kExifMaxTags = 4096;
// A text shows at most this many characters and undefined bytes this many values; a longer value
// ends in "... (N bytes)", so a cell stays short whatever the file holds.
inline constexpr std::size_t kExifShownChars = 255;
inline constexpr std::size_t kExifShownBytes = 64;

// The tag's name, or "Undefined (" + number + ")" for a tag this table does not know.
std::string ExifTagName(std::uint16_t Tag);

// The first position of Pattern in Data, or -1. A header is a mark followed by the magic 42.
int FindByteOrderMark(std::span<const std::uint8_t> Data, std::string_view Pattern);

// Walks the tags of Stream from its start. The block walked is a JPEG's APP1 segment that holds the
// header, read into memory at once, or the rest of any other file, read through a window. Offsets and
// counts are checked against the block: an IFD or value outside it is not read (the value shows
// empty), an IFD met before ends its chain, and the bounds above end long chains and many entries,
// so hostile data costs no more than a sound file. A stream without a header gives no tags.
TExifData ReadExifData(TStream &Stream);
// The same for a file; a file that cannot be opened raises EFOpenError naming it.
TExifData ReadExifFile(const std::string &FileName);
