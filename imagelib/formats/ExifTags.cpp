#include "ExifTags.h"

#include "ByteOrder.h"
#include "imagelib/core/Stream.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

namespace {

constexpr std::uint16_t kExifOffsetTag = 34665;
constexpr std::size_t kEntrySize = 12;

const std::pair<std::uint16_t, const char *> kTagNames[] = {
    {254, "NewSubFile Type"},
    {256, "ImageWidth"},
    {257, "ImageLength"},
    {258, "BitsPerSample"},
    {259, "Compression"},
    {262, "PhotometricInterpretation"},
    {266, "FillOrder"},
    {269, "DocumentName"},
    {270, "ImageDescription"},
    {271, "Make"},
    {272, "Model"},
    {273, "StripOffsets"},
    {274, "Orientation"},
    {277, "SamplesPerPixel"},
    {278, "RowsPerStrip"},
    {279, "StripByteCounts"},
    {282, "XResolution"},
    {283, "YResolution"},
    {284, "PlanarConfiguration"},
    {296, "ResolutionUnit"},
    {301, "TransferFunction"},
    {305, "Software"},
    {306, "DateTime"},
    {315, "Artist"},
    {318, "WhitePoint"},
    {319, "PrimaryChromaticities"},
    {342, "TransferRange"},
    {512, "JPEGProc"},
    {513, "JPEGInterchangeFormat"},
    {514, "JPEGInterchangeFormatLength"},
    {529, "YCbCrCoefficients"},
    {530, "YCbCrSubSampling"},
    {531, "YCbCrPositioning"},
    {532, "ReferenceBlackWhite"},
    {33421, "CFARepeatPatternDim"},
    {33422, "CFAPattern"},
    {33423, "BatteryLevel"},
    {33432, "Copyright"},
    {33434, "Exposure Time"},
    {33437, "F Number"},
    {33723, "IPTC/NAA"},
    {34665, "ExifOffset"},
    {34675, "InterColorProfile"},
    {34850, "Exposure Program"},
    {34852, "SpectralSensitivity"},
    {34853, "GPSInfo"},
    {34855, "ISO Speed Rating"},
    {34856, "OECF"},
    {36864, "Exif Version"},
    {36867, "DateTime Original"},
    {36868, "DateTime Digitized"},
    {37121, "Component Configuration"},
    {37122, "Compressed Bits Per Pixel"},
    {37377, "Shutter Speed Value"},
    {37378, "Aperture Value"},
    {37379, "Brightness Value"},
    {37380, "Exposure Bias Value"},
    {37381, "Max Aperture Value"},
    {37382, "Subject Distance"},
    {37383, "Metering Mode"},
    {37384, "Light Source"},
    {37385, "Flash"},
    {37386, "Focal Length"},
    {37500, "Maker Note"},
    {37510, "User Comment"},
    {37520, "SubSecTime"},
    {37521, "SubSecTimeOriginal"},
    {37522, "SubSecTimeDigitized"},
    {40960, "FlashPix Version"},
    {40961, "Color Space"},
    {40962, "Exif Image Width"},
    {40963, "Exif Image Height"},
    {40964, "Related Sound File"},
    {40965, "Exif Interoperability Offset"},
    {41486, "Focal Plane X Resolution"},
    {41487, "Focal Plane Y Resolution"},
    {41488, "Focal Plane Resolution Unit"},
    {41495, "Sensing Method"},
    {41728, "File Source"},
    {41729, "Scene Type"},
};

// Bytes per value of the TIFF types BYTE (1) to SRATIONAL (10); FLOAT, DOUBLE and unknown types are
// not shown, so their size does not matter here.
std::uint64_t TypeSize(std::uint16_t Type)
{
    constexpr std::array<std::uint8_t, 11> Sizes = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8};
    return Type < Sizes.size() ? Sizes[Type] : 0;
}

class TExifWalk
{
public:
    TExifWalk(TStream &Stream, TExifData &Result)
        : FStream(Stream), FSize(std::max<std::int64_t>(Stream.Size(), 0)), FResult(Result),
          // Entries that do not overlap cannot outnumber the file's 12-byte pieces, nor values its
          // bytes: a file of overlapping IFDs and values gets no more work than a sound one could.
          FEntriesLeft(std::uint64_t(FSize) / kEntrySize), FValueBytesLeft(std::uint64_t(FSize))
    {
    }

    void Run()
    {
        std::uint8_t Head[kExifHeaderSearchBytes];
        const std::size_t Held = ReadSome(0, Head, sizeof Head);
        const std::span<const std::uint8_t> Start(Head, Held);
        int Position = FindByteOrderMark(Start, "II");
        if (Position >= 0) {
            FResult.ByteOrder = TExifByteOrder::Intel;
        } else {
            Position = FindByteOrderMark(Start, "MM");
            if (Position < 0)
                return;
            FResult.ByteOrder = TExifByteOrder::Motorola;
        }
        FResult.Base = Position;
        std::uint8_t Header[8];
        if (!ReadAt(Offset(0), Header, sizeof Header) || Short(Header + 2) < 42)
            return;
        WalkChain(Long(Header + 4), TExifChain::Main);
        if (FExifOffset != 0)
            WalkChain(FExifOffset, TExifChain::Exif);
    }

private:
    std::uint16_t Short(const std::uint8_t *P) const
    {
        return FResult.ByteOrder == TExifByteOrder::Intel ? LE16(P) : BE16(P);
    }

    std::uint32_t Long(const std::uint8_t *P) const
    {
        return FResult.ByteOrder == TExifByteOrder::Intel ? LE32(P) : BE32(P);
    }

    // The file position of an offset counted from the header; 64 bits, so no offset wraps.
    std::uint64_t Offset(std::uint32_t FromBase) const { return std::uint64_t(FResult.Base) + FromBase; }

    std::size_t ReadSome(std::uint64_t Position, void *Buffer, std::size_t Count)
    {
        FStream.Seek(std::int64_t(Position), TSeekOrigin::soBeginning);
        return FStream.Read(Buffer, Count);
    }

    // Reads all Count bytes at Position, or nothing when they do not all lie in the file.
    bool ReadAt(std::uint64_t Position, void *Buffer, std::size_t Count)
    {
        if (Position > std::uint64_t(FSize) || Count > std::uint64_t(FSize) - Position)
            return false;
        return ReadSome(Position, Buffer, Count) == Count;
    }

    void WalkChain(std::uint32_t First, TExifChain Chain)
    {
        int Index = 0;
        for (std::uint32_t Next = First; Next != 0; ++Index) {
            const std::uint64_t Position = Offset(Next);
            // A chain that comes back to an IFD already walked would list it again and again.
            if (!FSeen.insert(Position).second)
                return;
            std::uint8_t CountBytes[2];
            if (!ReadAt(Position, CountBytes, sizeof CountBytes))
                return;
            const std::uint16_t Entries = Short(CountBytes);
            for (std::uint16_t Entry = 0; Entry < Entries; ++Entry) {
                std::uint8_t Bytes[kEntrySize];
                if (FEntriesLeft == 0 || !ReadAt(Position + 2 + Entry * kEntrySize, Bytes, sizeof Bytes))
                    return;
                --FEntriesLeft;
                AddEntry(Bytes, Chain, Index);
            }
            std::uint8_t NextBytes[4];
            if (!ReadAt(Position + 2 + Entries * kEntrySize, NextBytes, sizeof NextBytes))
                return;
            Next = Long(NextBytes);
        }
    }

    void AddEntry(const std::uint8_t *Bytes, TExifChain Chain, int Index)
    {
        TExifTag Tag;
        Tag.Tag = Short(Bytes);
        Tag.Type = Short(Bytes + 2);
        Tag.Count = Long(Bytes + 4);
        Tag.Chain = Chain;
        Tag.IfdIndex = Index;
        Tag.Name = ExifTagName(Tag.Tag);
        // The second chain's sub-IFD pointer is listed but not followed: there is one EXIF sub-IFD.
        if (Tag.Tag == kExifOffsetTag && Chain == TExifChain::Main)
            FExifOffset = Long(Bytes + 8);
        Tag.Value = ValueText(Tag.Type, Tag.Count, Bytes + 8);
        FResult.Tags.push_back(std::move(Tag));
    }

    // The bytes of a value: its first Wanted bytes, from the entry itself when the whole value fits
    // in 4 bytes, else from its offset when the whole value lies in the file. Empty when it does not.
    std::vector<std::uint8_t> ValueBytes(std::uint64_t Whole, std::uint64_t Wanted, const std::uint8_t *Field)
    {
        if (Whole <= 4)
            return {Field, Field + Wanted};
        const std::uint64_t Position = Offset(Long(Field));
        if (Position > std::uint64_t(FSize) || Whole > std::uint64_t(FSize) - Position ||
            Wanted > FValueBytesLeft)
            return {};
        FValueBytesLeft -= Wanted;
        std::vector<std::uint8_t> Bytes(Wanted);
        if (!ReadAt(Position, Bytes.data(), Bytes.size()))
            return {};
        return Bytes;
    }

    std::string ValueText(std::uint16_t Type, std::uint32_t Count, const std::uint8_t *Field)
    {
        const std::uint64_t Size = TypeSize(Type);
        if (Size == 0 || Count == 0)
            return {};
        const std::uint64_t Whole = Size * Count;
        // Texts and undefined bytes are shown whole; numbers by their first value.
        const bool AllBytes = Type == 2 || Type == 7;
        const std::vector<std::uint8_t> V = ValueBytes(Whole, AllBytes ? Whole : Size, Field);
        if (V.empty())
            return {};
        const std::uint8_t *P = V.data();
        switch (Type) {
        case 1:
            return std::to_string(P[0]);
        case 2:
            return std::string(V.begin(), std::find(V.begin(), V.end(), 0));
        case 3:
            return std::to_string(Short(P));
        case 4:
            return std::to_string(Long(P));
        case 5:
            return std::to_string(Long(P)) + "/" + std::to_string(Long(P + 4));
        case 6:
            return std::to_string(std::int8_t(P[0]));
        case 7: {
            std::string Text;
            for (const std::uint8_t Byte : V) {
                if (!Text.empty())
                    Text += ',';
                Text += std::to_string(Byte);
            }
            return Text;
        }
        case 8:
            return std::to_string(std::int16_t(Short(P)));
        case 9:
            return std::to_string(std::int32_t(Long(P)));
        case 10:
            return std::to_string(std::int32_t(Long(P))) + "/" + std::to_string(std::int32_t(Long(P + 4)));
        default:
            return {};
        }
    }

    TStream &FStream;
    const std::int64_t FSize;
    TExifData &FResult;
    std::set<std::uint64_t> FSeen;
    std::uint32_t FExifOffset = 0;
    std::uint64_t FEntriesLeft;
    std::uint64_t FValueBytesLeft;
};

} // namespace

std::string ExifTagName(std::uint16_t Tag)
{
    const auto Found = std::find_if(std::begin(kTagNames), std::end(kTagNames),
                                    [Tag](const auto &Entry) { return Entry.first == Tag; });
    if (Found != std::end(kTagNames))
        return Found->second;
    return "Undefined (" + std::to_string(Tag) + ")";
}

int FindByteOrderMark(std::span<const std::uint8_t> Data, std::string_view Pattern)
{
    if (Pattern.empty() || Data.size() < Pattern.size())
        return -1;
    for (std::size_t I = 0; I + Pattern.size() <= Data.size(); ++I)
        if (std::equal(Pattern.begin(), Pattern.end(), Data.begin() + std::ptrdiff_t(I),
                       [](char A, std::uint8_t B) { return std::uint8_t(A) == B; }))
            return int(I);
    return -1;
}

TExifData ReadExifData(TStream &Stream)
{
    TExifData Result;
    TExifWalk(Stream, Result).Run();
    return Result;
}

TExifData ReadExifFile(const std::string &FileName)
{
    TFileStream Stream(FileName, TFileMode::fmOpenRead);
    return ReadExifData(Stream);
}
