#include "ExifTags.h"

#include "ByteOrder.h"
#include "imagelib/core/Stream.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>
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

// A TIFF is read through a window of a page, so entries and values lying near each other cost one read,
// not one seek each; no more, since a crafted file may scatter every value far from the others. An
// IFD larger than the window is read by itself.
constexpr std::size_t kWindowSize = 4096;

// The bytes of the EXIF block, from the header to the block's end: a JPEG's APP1 segment, held in
// memory whole after one read, or the rest of a TIFF file, read through a window. A read that does
// not lie wholly in the block reads nothing.
class TExifBlockBytes
{
public:
    TExifBlockBytes(TStream &Stream, std::uint64_t End) : FStream(Stream), FEnd(End) {}

    // Holds [Start, FEnd) in memory; every read then comes from there.
    void HoldWhole(std::uint64_t Start)
    {
        FWhole = true;
        Fill(Start, std::size_t(FEnd - std::min(Start, FEnd)));
    }

    std::uint64_t End() const { return FEnd; }

    bool Read(std::uint64_t Position, void *Buffer, std::size_t Count)
    {
        if (Position > FEnd || Count > FEnd - Position)
            return false;
        if (Count == 0)
            return true;
        if (!InWindow(Position, Count)) {
            if (FWhole)
                return false;
            if (Count > kWindowSize) {
                FStream.Seek(std::int64_t(Position), TSeekOrigin::soBeginning);
                return FStream.Read(Buffer, Count) == Count;
            }
            Fill(Position, std::size_t(std::min<std::uint64_t>(kWindowSize, FEnd - Position)));
            if (!InWindow(Position, Count))
                return false;
        }
        std::memcpy(Buffer, FWindow.data() + (Position - FWindowStart), Count);
        return true;
    }

private:
    bool InWindow(std::uint64_t Position, std::size_t Count) const
    {
        return Position >= FWindowStart && Position - FWindowStart <= FWindow.size() &&
               Count <= FWindow.size() - (Position - FWindowStart);
    }

    void Fill(std::uint64_t Start, std::size_t Count)
    {
        FWindowStart = Start;
        FWindow.resize(Count);
        FStream.Seek(std::int64_t(Start), TSeekOrigin::soBeginning);
        // A file that shrank since its size was taken holds less: the window ends with it.
        FWindow.resize(FStream.Read(FWindow.data(), Count));
    }

    TStream &FStream;
    const std::uint64_t FEnd;
    bool FWhole = false;
    std::vector<std::uint8_t> FWindow;
    std::uint64_t FWindowStart = 0;
};

// The end of the JPEG segment that holds Position, when the file starts as a JPEG and one of the
// segments beginning in Head holds it; else 0.
std::uint64_t JpegSegmentEnd(std::span<const std::uint8_t> Head, std::uint64_t Position)
{
    if (Head.size() < 4 || Head[0] != 0xFF || Head[1] != 0xD8)
        return 0;
    std::size_t P = 2;
    while (P + 4 <= Head.size() && Head[P] == 0xFF) {
        const std::uint8_t Marker = Head[P + 1];
        if (Marker == 0xFF) { // a fill byte before the marker
            ++P;
            continue;
        }
        if (Marker == 0xDA || Marker == 0xD9) // the scan or the end: no more segments of tags
            return 0;
        const std::uint64_t End = P + 2 + BE16(&Head[P + 2]);
        if (Position >= P + 4 && Position < End)
            return End;
        if (End <= P + 4)
            return 0;
        P = std::size_t(End);
    }
    return 0;
}

// Appends Number in decimal, without a string of its own for each of the many bytes of a value.
void AppendNumber(std::string &Text, unsigned Number)
{
    char Digits[12];
    const auto Result = std::to_chars(std::begin(Digits), std::end(Digits), Number);
    Text.append(Digits, Result.ptr);
}

std::string CutNote(std::uint32_t Count)
{
    return "... (" + std::to_string(Count) + " bytes)";
}

class TExifWalk
{
public:
    TExifWalk(TStream &Stream, TExifData &Result)
        : FStream(Stream), FSize(std::uint64_t(std::max<std::int64_t>(Stream.Size(), 0))), FResult(Result)
    {
    }

    void Run()
    {
        std::uint8_t Head[kExifHeaderSearchBytes + 2];
        FStream.Seek(0, TSeekOrigin::soBeginning);
        const std::span<const std::uint8_t> Start(Head, FStream.Read(Head, sizeof Head));
        if (!FindHeader(Start))
            return;
        // A camera's block is its APP1 segment, read at once; a TIFF's block is the rest of the file.
        const std::uint64_t SegmentEnd = JpegSegmentEnd(Start, std::uint64_t(FResult.Base));
        FBytes.emplace(FStream, SegmentEnd != 0 ? std::min(SegmentEnd, FSize) : FSize);
        if (SegmentEnd != 0)
            FBytes->HoldWhole(std::uint64_t(FResult.Base));
        // Entries that do not overlap cannot outnumber the block's 12-byte pieces.
        FEntriesLeft =
            std::min<std::uint64_t>((FBytes->End() - std::uint64_t(FResult.Base)) / kEntrySize, kExifMaxTags);
        std::uint8_t Header[8];
        if (!ReadAt(Offset(0), Header, sizeof Header))
            return;
        WalkChain(Long(Header + 4), TExifChain::Main);
        if (FExifOffset != 0)
            WalkChain(FExifOffset, TExifChain::Exif);
    }

private:
    // The first "II" followed by the magic 42 in its order, else the first such "MM". The mark alone
    // is not enough: a JPEG segment of 0x4949 bytes has "II" in its length field.
    bool FindHeader(std::span<const std::uint8_t> Start)
    {
        for (const auto Order : {TExifByteOrder::Intel, TExifByteOrder::Motorola}) {
            FResult.ByteOrder = Order;
            const std::string_view Mark = Order == TExifByteOrder::Intel ? "II" : "MM";
            const std::size_t Searched = std::min<std::size_t>(Start.size(), kExifHeaderSearchBytes);
            for (std::size_t From = 0; From < Searched;) {
                const int Found = FindByteOrderMark(Start.subspan(From, Searched - From), Mark);
                if (Found < 0)
                    break;
                const std::size_t At = From + std::size_t(Found);
                if (At + 4 <= Start.size() && Short(&Start[At + 2]) == 42) {
                    FResult.Base = std::int64_t(At);
                    return true;
                }
                From = At + 1;
            }
        }
        FResult.ByteOrder = TExifByteOrder::None;
        return false;
    }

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

    // Reads all Count bytes at Position, or nothing when they do not all lie in the block.
    bool ReadAt(std::uint64_t Position, void *Buffer, std::size_t Count)
    {
        return FBytes->Read(Position, Buffer, Count);
    }

    void WalkChain(std::uint32_t First, TExifChain Chain)
    {
        std::uint32_t Next = First;
        // A chain longer than any file's ends with what was read: a file of chained empty IFDs
        // would otherwise cost one read per six bytes.
        for (int Index = 0; Next != 0 && Index < kExifMaxIfdsPerChain; ++Index) {
            const std::uint64_t Position = Offset(Next);
            // A chain that comes back to an IFD already walked would list it again and again.
            if (!FSeen.insert(Position).second)
                return;
            std::uint8_t CountBytes[2];
            if (!ReadAt(Position, CountBytes, sizeof CountBytes))
                return;
            const std::uint16_t Entries = Short(CountBytes);
            // The entries the block holds and the next offset after them, read at once; an IFD cut off
            // by the block's end lists its entries and ends its chain.
            const std::uint64_t Held = (FBytes->End() - std::min(FBytes->End(), Position + 2)) / kEntrySize;
            const std::size_t Listed = std::size_t(std::min<std::uint64_t>({Entries, Held, FEntriesLeft}));
            const std::uint64_t NextAt = Position + 2 + std::uint64_t(Entries) * kEntrySize;
            const bool NextHeld = Listed == Entries && NextAt + 4 <= FBytes->End();
            std::vector<std::uint8_t> Bytes(Listed * kEntrySize + (NextHeld ? 4 : 0));
            if (!ReadAt(Position + 2, Bytes.data(), Bytes.size()))
                return;
            FEntriesLeft -= Listed;
            FResult.Tags.reserve(FResult.Tags.size() + Listed);
            for (std::size_t Entry = 0; Entry < Listed; ++Entry)
                AddEntry(&Bytes[Entry * kEntrySize], Chain, Index);
            if (!NextHeld)
                return;
            Next = Long(&Bytes[Listed * kEntrySize]);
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
    // in 4 bytes, else from its offset when the whole value lies in the block. Empty when it does not.
    std::vector<std::uint8_t> ValueBytes(std::uint64_t Whole, std::uint64_t Wanted, const std::uint8_t *Field)
    {
        if (Whole <= 4)
            return {Field, Field + Wanted};
        const std::uint64_t Position = Offset(Long(Field));
        if (Position > FBytes->End() || Whole > FBytes->End() - Position)
            return {};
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
        // Numbers are shown by their first value; texts and undefined bytes by their start, so a
        // layered TIFF's megabytes of private data make a short cell. A text one byte longer than
        // shown tells whether its NUL comes in time.
        const std::uint64_t Wanted = Type == 2   ? std::min<std::uint64_t>(Count, kExifShownChars + 1)
                                     : Type == 7 ? std::min<std::uint64_t>(Count, kExifShownBytes)
                                                 : Size;
        const std::vector<std::uint8_t> V = ValueBytes(Whole, Wanted, Field);
        if (V.empty())
            return {};
        const std::uint8_t *P = V.data();
        switch (Type) {
        case 1:
            return std::to_string(P[0]);
        case 2: {
            std::string Text(V.begin(), std::find(V.begin(), V.end(), 0));
            if (Text.size() > kExifShownChars)
                Text.resize(kExifShownChars), Text += CutNote(Count);
            return Text;
        }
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
            Text.reserve(V.size() * 4 + 24);
            for (const std::uint8_t Byte : V) {
                if (!Text.empty())
                    Text += ',';
                AppendNumber(Text, Byte);
            }
            if (Count > V.size())
                Text += CutNote(Count);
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
    const std::uint64_t FSize;
    TExifData &FResult;
    std::optional<TExifBlockBytes> FBytes;
    std::set<std::uint64_t> FSeen;
    std::uint32_t FExifOffset = 0;
    std::uint64_t FEntriesLeft = 0;
};

} // namespace

std::string ExifTagName(std::uint16_t Tag)
{
    // The table is in ascending order of tags.
    const auto Found =
        std::lower_bound(std::begin(kTagNames), std::end(kTagNames), Tag,
                         [](const auto &Entry, std::uint16_t Wanted) { return Entry.first < Wanted; });
    if (Found != std::end(kTagNames) && Found->first == Tag)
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
