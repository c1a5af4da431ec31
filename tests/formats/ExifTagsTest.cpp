// The EXIF walk over blocks made here, in both byte orders: the tags of IFD0, its chain and the EXIF
// sub-IFD in order, the value text of each type, and hostile blocks (loops, offsets past the end,
// huge counts) that must end at once without a stale value.

#include "imagelib/formats/ExifTags.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/ByteOrder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Builds EXIF blocks byte by byte in memory, has ReadExifData walk them, and compares the tags
// found with the expected text. TExifBlock lays down the header, IFDs and values in either byte
// order, and Listing turns the result into one string, so that order, names and values are checked
// together. Tests on ExifOrders run once for each byte order. The large blocks go through a
// counting stream as well, which bounds how much the walk may read.
enum : std::uint16_t {
    BYTE = 1,
    ASCII,
    SHORT,
    LONG,
    RATIONAL,
    SBYTE,
    UNDEFINED,
    SSHORT,
    SLONG,
    SRATIONAL,
    FLOAT,
    DOUBLE
};

// One IFD entry before it is laid out. Its four-byte value field comes from one of three sources:
// Raw when it is not empty, else Field as a SHORT when ShortField is set, else Field as a LONG.
struct TEntry
{
    std::uint16_t Tag;
    std::uint16_t Type;
    std::uint32_t Count;
    std::uint32_t Field = 0; // a LONG field: an offset or a 4-byte value
    std::string Raw = {};    // else these bytes, left-aligned in the field
    bool ShortField = false; // else a SHORT, left-aligned
};

// An entry with a single SHORT that sits in the entry itself, so no offset is involved.
TEntry Short(std::uint16_t Tag, std::uint16_t Value)
{
    return {Tag, SHORT, 1, Value, {}, true};
}

// A TIFF header at Base in a buffer of Size bytes; every offset below counts from Base.
class TExifBlock
{
public:
    // Writes the eight-byte header: the mark, the magic 42 and the offset 8 of the first IFD. The
    // rest stays 0, so an IFD or value that a test does not write reads as empty. A test may
    // overwrite the header later to damage it.
    TExifBlock(bool Motorola, std::size_t Size, std::size_t Base = 0)
        : FMotorola(Motorola), FBase(Base), FBytes(Size, 0)
    {
        Raw(0, Motorola ? "MM" : "II");
        U16(2, 42);
        U32(4, 8);
    }

    void U16(std::size_t At, std::uint32_t V)
    {
        FMotorola ? PutBE16(Place(At, 2), V) : PutLE16(Place(At, 2), V);
    }
    void U32(std::size_t At, std::uint32_t V)
    {
        FMotorola ? PutBE32(Place(At, 4), V) : PutLE32(Place(At, 4), V);
    }
    // Counts from Base like the number writers, while FileBytes counts from the buffer's start.
    // Both throw std::out_of_range when the text does not fit.
    void Raw(std::size_t At, const std::string &Text)
    {
        for (std::size_t I = 0; I < Text.size(); ++I)
            FBytes.at(FBase + At + I) = std::uint8_t(Text[I]);
    }
    void FileBytes(std::size_t At, const std::string &Text) // counted from the file's start
    {
        for (std::size_t I = 0; I < Text.size(); ++I)
            FBytes.at(At + I) = std::uint8_t(Text[I]);
    }
    // Lays out a count, twelve bytes for each entry and the offset of the next IFD, 0 for none. An
    // IFD of n entries takes 2 + 12n + 4 bytes: 6 when empty, 18 with one entry. Callers place
    // IFDs and values by these sizes, as nothing here stops two of them from overlapping.
    void Ifd(std::size_t At, const std::vector<TEntry> &Entries, std::uint32_t Next = 0)
    {
        U16(At, std::uint32_t(Entries.size()));
        std::size_t P = At + 2;
        for (const TEntry &E : Entries) {
            U16(P, E.Tag);
            U16(P + 2, E.Type);
            U32(P + 4, E.Count);
            // Raw should hold at most four bytes, since a longer one would run into the next entry
            // or the next-IFD offset.
            if (!E.Raw.empty())
                Raw(P + 8, E.Raw);
            else if (E.ShortField)
                U16(P + 8, E.Field);
            else
                U32(P + 8, E.Field);
            P += 12;
        }
        U32(P, Next);
    }
    TExifData Read() const
    {
        TMyMemoryStream Stream(static_cast<const void *>(FBytes.data()), FBytes.size());
        return ReadExifData(Stream);
    }
    // The whole buffer, indexed from its start and not from Base; tests use it to fill large
    // values and to feed a stream of their own.
    std::vector<std::uint8_t> &Bytes() { return FBytes; }

private:
    std::uint8_t *Place(std::size_t At, std::size_t Length)
    {
        // The at() call is there for its bounds check alone: it looks up the last byte to be
        // written and throws if that lies past the buffer, before the raw pointer is handed out.
        FBytes.at(FBase + At + Length - 1);
        return FBytes.data() + FBase + At;
    }

    bool FMotorola;
    std::size_t FBase;
    std::vector<std::uint8_t> FBytes;
};

// One "Name: Value" line for each tag, in the order the walk found them. A tag without a value
// still gives its line, which tells an empty value from a tag that was not listed.
std::string Listing(const TExifData &Data)
{
    std::string Text;
    for (const TExifTag &T : Data.Tags)
        Text += T.Name + ": " + T.Value + "\n";
    return Text;
}

// The parameter is true for Motorola, high byte first, and false for Intel.
class ExifOrders : public ::testing::TestWithParam<bool>
{
};

INSTANTIATE_TEST_SUITE_P(ByteOrders, ExifOrders, ::testing::Values(false, true),
                         [](const auto &Info) { return Info.param ? "Motorola" : "Intel"; });

// A camera's JPEG: the header follows the APP1 marker's "Exif" at 12; IFD0, the thumbnail IFD chained
// to it, then the EXIF sub-IFD. The segment's length is 0x4949 or 0x4D4D, so its length field reads as
// a byte-order mark before the real one. The same tags in a TIFF, whose sub-IFD and values lie past
// 64 KiB from the header.
TEST_P(ExifOrders, ListsIfd0ItsChainAndTheExifSubIfd)
{
    const bool M = GetParam();
    // Both bytes of the length are equal, so it spells "MM" or "II" in the file, the same mark as
    // the real header's.
    const std::uint16_t Segment = M ? 0x4D4D : 0x4949;
    struct TLayout
    {
        const char *What;
        std::size_t Base;
        // Counted from Base, as the offsets in the file are; Base and Size count from the buffer's
        // start.
        std::uint32_t SubIfd;
        std::size_t Size;
    };
    const TLayout Layouts[] = {{"JPEG", 12, 17000, std::size_t(4 + Segment + 300)},
                               {"TIFF", 0, 70000, 70200}};
    for (const TLayout &L : Layouts) {
        TExifBlock B(M, L.Size, L.Base);
        if (L.Base != 0) {
            // The lengths 4 and 6 are given because a string built from a plain literal ends at
            // its first NUL, which would drop the two after "Exif".
            B.FileBytes(0, std::string("\xFF\xD8\xFF\xE1", 4) + char(Segment >> 8) + char(Segment & 0xFF) +
                               std::string("Exif\0\0", 6));
            // Past the segment: the JPEG's picture data, never read as tags.
            B.FileBytes(4 + Segment, "\xFF\xDB");
        }
        // IFD0 has five entries and ends at 8 + 2 + 60 + 4 = 74, clear of the chained IFD at 100.
        // That one has two entries and ends at 130, clear of the values from 200 on.
        B.Ifd(8,
              {{271, ASCII, 6, 200},
               {272, ASCII, 4, 0, "D70"},
               Short(274, 1),
               {282, RATIONAL, 1, 208},
               {34665, LONG, 1, L.SubIfd}},
              100);
        B.Raw(200, std::string("Canon\0", 6));
        // A RATIONAL is two LONGs, numerator first: 72 and 1 give "72/1".
        B.U32(208, 72);
        B.U32(212, 1);
        B.Ifd(100, {Short(259, 6), {513, LONG, 1, 4000}});
        B.Ifd(L.SubIfd,
              {{33434, RATIONAL, 1, L.SubIfd + 100}, {36864, UNDEFINED, 4, 0, "0210"}, Short(50000, 3)});
        B.U32(L.SubIfd + 100, 1);
        B.U32(L.SubIfd + 104, 160);

        const TExifData Data = B.Read();
        EXPECT_EQ(Data.ByteOrder, M ? TExifByteOrder::Motorola : TExifByteOrder::Intel) << L.What;
        EXPECT_EQ(Data.Base, std::int64_t(L.Base)) << L.What;
        // The chained IFD's tags come before those of the sub-IFD, although the pointer to the
        // sub-IFD stands in IFD0.
        EXPECT_EQ(Listing(Data), "Make: Canon\n"
                                 "Model: D70\n"
                                 "Orientation: 1\n"
                                 "XResolution: 72/1\n"
                                 "ExifOffset: " +
                                     std::to_string(L.SubIfd) +
                                     "\n"
                                     "Compression: 6\n"
                                     "JPEGInterchangeFormat: 4000\n"
                                     "Exposure Time: 1/160\n"
                                     "Exif Version: 48,50,49,48\n"
                                     "Undefined (50000): 3\n")
            << L.What;
        // Stops here on a wrong count, as the lines below index into the list: five tags of IFD0,
        // two of the chained IFD, three of the sub-IFD.
        ASSERT_EQ(Data.Tags.size(), 10u) << L.What;
        EXPECT_EQ(Data.Tags[4].Chain, TExifChain::Main);
        EXPECT_EQ(Data.Tags[5].IfdIndex, 1);
        // IfdIndex counts within a chain, so the first IFD of the EXIF chain is 0 again.
        EXPECT_EQ(Data.Tags[7].Chain, TExifChain::Exif);
        EXPECT_EQ(Data.Tags[7].IfdIndex, 0);
    }
}

// A JPEG's block is its APP1 segment: an IFD or a value past the segment's end lies in the picture
// data, and is not read as tags.
TEST_P(ExifOrders, AJpegsBlockEndsWithItsSegment)
{
    TExifBlock B(GetParam(), 12 + 400, 12);
    // The segment length 0x0064 is 100 and counts its own two bytes from 4 on, so the block ends
    // at 104, which is 92 from Base. The literal is split because "\x64E" would be read as one
    // longer hex escape.
    B.FileBytes(0, std::string("\xFF\xD8\xFF\xE1\x00\x64"
                               "Exif\0\0",
                               12));
    // Only the value at 60 lies before 92. The one at 200 and the IFDs at 250 and 300 are present
    // in the buffer, so nothing but the segment's end can keep them out.
    B.Ifd(8, {{271, ASCII, 6, 60}, {272, ASCII, 6, 200}, {34665, LONG, 1, 300}}, 250);
    B.Raw(60, std::string("Canon\0", 6));
    B.Raw(200, std::string("Nikon\0", 6));
    B.Ifd(250, {Short(259, 6)});
    B.Ifd(300, {Short(36864, 1)});
    // A value outside the segment leaves its tag with empty text, and the pointer to the sub-IFD
    // is still listed with its number.
    EXPECT_EQ(Listing(B.Read()), "Make: Canon\nModel: \nExifOffset: 300\n");
}

TEST_P(ExifOrders, ValueTextsByType)
{
    struct TCase
    {
        const char *What;
        TEntry Entry;
        std::string AtOffset; // bytes put at offset 100, where Entry.Field points
        // Some cases point this into strings declared before the table, which have to outlive it.
        const char *Text;
    };
    const bool M = GetParam();
    const auto U32Bytes = [M](std::uint32_t V) {
        std::string S(4, '\0');
        M ? PutBE32(reinterpret_cast<std::uint8_t *>(S.data()), V)
          : PutLE32(reinterpret_cast<std::uint8_t *>(S.data()), V);
        return S;
    };
    const auto U16Bytes = [M](std::uint32_t V) {
        std::string S(2, '\0');
        M ? PutBE16(reinterpret_cast<std::uint8_t *>(S.data()), V)
          : PutLE16(reinterpret_cast<std::uint8_t *>(S.data()), V);
        return S;
    };
    const std::string Long300(300, 'x');
    const std::string Long255(255, 'x');
    // The text is cut to 255 characters, while the note gives the entry's full count.
    const std::string Cut300 = Long255 + "... (300 bytes)";
    std::string Bytes64, Numbers64;
    // Bytes64 ends up with 65 bytes, 1 to 65, so that one case can take the first 64 and another
    // all of them; Numbers64 lists 1 to 64 only.
    for (int I = 0; I < 65; ++I) {
        Bytes64 += char(I + 1);
        if (I < 64)
            Numbers64 += (I ? "," : "") + std::to_string(I + 1);
    }
    const std::string Cut65 = Numbers64 + "... (65 bytes)";
    // Lengths sit on both sides of the limits: 255 characters and a NUL show whole, 300 are cut;
    // 64 undefined bytes show whole, 65 are cut. Signed types use values whose top bit is set,
    // such as 0xFFFE, which is 65534 as a SHORT and -2 as an SSHORT.
    const TCase Cases[] = {
        {"BYTE, its first value", {1, BYTE, 2, 0, "\xC8\x05"}, "", "200"},
        {"BYTE array past 4 bytes", {1, BYTE, 6, 100}, "\x07\x01\x02\x03\x04\x05", "7"},
        {"ASCII in the entry", {1, ASCII, 3, 0, "Hi"}, "", "Hi"},
        {"ASCII up to its NUL", {1, ASCII, 8, 100}, std::string("ab\0cdefg", 8), "ab"},
        {"ASCII of 255 characters and its NUL", {1, ASCII, 256, 100}, Long255 + '\0', Long255.c_str()},
        {"ASCII past 255 characters", {1, ASCII, 300, 100}, Long300, Cut300.c_str()},
        {"ASCII past 255 characters, its NUL late", {1, ASCII, 300, 100}, Long255 + "x\0", Cut300.c_str()},
        {"SHORT, unsigned", Short(1, 65535), "", "65535"},
        {"SHORT array, its first value",
         {1, SHORT, 3, 100},
         U16Bytes(640) + U16Bytes(2) + U16Bytes(3),
         "640"},
        {"LONG, unsigned", {1, LONG, 1, 0xFFFFFFFF}, "", "4294967295"},
        {"LONG array, its first value, not the offset", {1, LONG, 2, 100}, U32Bytes(5) + U32Bytes(6), "5"},
        {"RATIONAL", {1, RATIONAL, 1, 100}, U32Bytes(72) + U32Bytes(1), "72/1"},
        {"RATIONAL, unsigned", {1, RATIONAL, 1, 100}, U32Bytes(3000000000u) + U32Bytes(1), "3000000000/1"},
        {"SBYTE", {1, SBYTE, 1, 0, "\xFF"}, "", "-1"},
        {"UNDEFINED, every byte", {1, UNDEFINED, 4, 0, "0210"}, "", "48,50,49,48"},
        {"UNDEFINED past 4 bytes", {1, UNDEFINED, 5, 100}, std::string("\0\1\2\3\xFF", 5), "0,1,2,3,255"},
        {"UNDEFINED of 64 bytes, whole", {1, UNDEFINED, 64, 100}, Bytes64.substr(0, 64), Numbers64.c_str()},
        {"UNDEFINED past 64 bytes, its first 64", {1, UNDEFINED, 65, 100}, Bytes64, Cut65.c_str()},
        {"SSHORT", {1, SSHORT, 1, 0xFFFE, {}, true}, "", "-2"},
        {"SLONG", {1, SLONG, 1, 0xFFFFFFFD}, "", "-3"},
        {"SRATIONAL", {1, SRATIONAL, 1, 100}, U32Bytes(0xFFFFFFFF) + U32Bytes(3), "-1/3"},
        {"FLOAT shows nothing", {1, FLOAT, 1, 0x3F800000}, "", ""},
        {"DOUBLE shows nothing", {1, DOUBLE, 1, 100}, std::string(8, '\1'), ""},
        {"an unknown type shows nothing", {1, 13, 1, 8}, "", ""},
        {"no values show nothing", {1, SHORT, 0, 7, {}, true}, "", ""},
    };
    for (const TCase &C : Cases) {
        // The one entry's IFD ends at 26, and the 300 bytes of the longest value, put at 100, end
        // at 400, so every value lies inside the 508 bytes.
        TExifBlock B(M, 8 + 100 + 400);
        B.Ifd(8, {C.Entry});
        B.Raw(100, C.AtOffset);
        const TExifData Data = B.Read();
        // A type that shows nothing must still list its tag.
        ASSERT_EQ(Data.Tags.size(), 1u) << C.What;
        EXPECT_EQ(Data.Tags[0].Value, C.Text) << C.What;
        EXPECT_EQ(Data.Tags[0].Type, C.Entry.Type) << C.What;
    }
}

TEST_P(ExifOrders, HostileBlocksEndAtOnceWithoutStaleValues)
{
    struct TCase
    {
        const char *What;
        // Runs on a block that has its header already, and may spoil that header too.
        std::function<void(TExifBlock &)> Make;
        const char *Listing;
        std::size_t Size = 200;
    };
    const TCase Cases[] = {
        {"an IFD chained to itself is listed once", [](TExifBlock &B) { B.Ifd(8, {Short(274, 1)}, 8); },
         "Orientation: 1\n"},
        {"a loop of two IFDs",
         [](TExifBlock &B) {
             // Each of the two IFDs is 18 bytes long, at 8 to 25 and 40 to 57. The second names
             // the first as its next, so the walk has to notice an IFD it has already listed.
             B.Ifd(8, {Short(274, 1)}, 40);
             B.Ifd(40, {Short(259, 6)}, 8);
         },
         "Orientation: 1\nCompression: 6\n"},
        {"a sub-IFD that is IFD0 again",
         [](TExifBlock &B) {
             B.Ifd(8, {{34665, LONG, 1, 8}});
         },
         "ExifOffset: 8\n"},
        {"a sub-IFD that points into its own chain's loop",
         [](TExifBlock &B) {
             B.Ifd(8, {{34665, LONG, 1, 40}});
             B.Ifd(40, {Short(259, 6)}, 40);
         },
         "ExifOffset: 40\nCompression: 6\n"},
        {"a value past the end shows empty, not the text before it",
         [](TExifBlock &B) {
             // 0xFFFFFFFC plus the eight bytes of a RATIONAL wraps round to 4 in 32 bits, which
             // would look like an end inside the file. The bounds check has to hold for such sums.
             B.Ifd(8, {{271, ASCII, 6, 100}, {272, ASCII, 6, 0xFFFFFF00}, {282, RATIONAL, 1, 0xFFFFFFFC}});
             B.Raw(100, std::string("Canon\0", 6));
         },
         "Make: Canon\nModel: \nXResolution: \n"},
        {"a value that runs past the end shows empty",
         [](TExifBlock &B) {
             B.Ifd(8, {{271, ASCII, 100, 150}});
         },
         "Make: \n"},
        {"huge counts show empty",
         [](TExifBlock &B) {
             // The byte size can wrap as well: 0x40000000 RATIONALs of eight bytes are 2^33 bytes,
             // which is 0 in 32 bits.
             B.Ifd(8, {{271, ASCII, 0xFFFFFFFF, 100},
                       {36864, UNDEFINED, 0x80000000, 100},
                       {258, SHORT, 0xFFFFFFFF, 100},
                       {282, RATIONAL, 0x40000000, 100}});
         },
         "Make: \nExif Version: \nBitsPerSample: \nXResolution: \n"},
        {"a first IFD past the end lists nothing", [](TExifBlock &B) { B.U32(4, 0xFFFFFFF0); }, ""},
        {"an entry count past the end lists the entries the file holds",
         [](TExifBlock &B) {
             B.Ifd(8, {Short(274, 1), Short(259, 6)}, 8);
             // Overwrites the count of 2 after the IFD is laid out. The block is only 38 bytes
             // long, so after two entries just the four bytes of the next-IFD offset are left, too
             // few for a third.
             B.U16(8, 65535);
         },
         "Orientation: 1\nCompression: 6\n", 8 + 2 + 2 * 12 + 4},
        {"a next-IFD offset past the end ends the chain",
         [](TExifBlock &B) { B.Ifd(8, {Short(274, 1)}, 0xFFFFFFF7); }, "Orientation: 1\n"},
        {"a magic below 42 lists nothing",
         [](TExifBlock &B) {
             B.Ifd(8, {Short(274, 1)});
             B.U16(2, 41);
         },
         ""},
    };
    for (const TCase &C : Cases) {
        TExifBlock B(GetParam(), C.Size);
        C.Make(B);
        EXPECT_EQ(Listing(B.Read()), C.Listing) << C.What;
    }
}

// A stream that counts what is asked of it.
class TCountingStream : public TMyMemoryStream
{
public:
    using TMyMemoryStream::TMyMemoryStream;
    // Adds up the bytes asked for, not those delivered, so a huge request counts in full even
    // where the stream ends early.
    std::size_t Read(void *Buffer, std::size_t Count) override
    {
        ++Reads;
        Asked += Count;
        return TMyMemoryStream::Read(Buffer, Count);
    }
    std::size_t Reads = 0;
    std::size_t Asked = 0;
};

// Crafted files of many megabytes: a chain of empty IFDs (one per six bytes), chains of IFDs that
// overlap, and one IFD of 65535 entries each naming a megabyte of undefined bytes. Each walk ends
// within its bounds, and what it reads is a few windows, not the file.
TEST_P(ExifOrders, LongChainsAndLargeIfdsEndWithWhatWasRead)
{
    struct TCase
    {
        const char *What;
        std::function<void(TExifBlock &)> Make;
        std::size_t Tags;
        int LastIfd;
    };
    constexpr std::size_t Size = 6 << 20;
    const TCase Cases[] = {
        {"chained empty IFDs, the sub-IFD's chain too",
         [](TExifBlock &B) {
             // IFD0 ends at 26, where the run of empty IFDs starts. The sub-IFD at 626 is the
             // 101st of that run, so both chains lead through the same IFDs. The only tag in the
             // file is the pointer itself.
             B.Ifd(8, {{34665, LONG, 1, 626}}, 26);
             for (std::uint32_t At = 26; At + 6 <= Size; At += 6)
                 B.Ifd(At, {}, At + 12 <= Size ? At + 6 : 0);
         },
         1, 0},
        {"chains of one-entry IFDs",
         [](TExifBlock &B) {
             // Forty links follow on each chain, more than the walk takes. IFD0 uses one of the
             // main chain's 16 places, leaving 15 Orientation tags, and the sub-IFD's chain gives
             // 16 Compression tags.
             B.Ifd(8, {{34665, LONG, 1, 100000}}, 1000);
             for (std::uint32_t I = 0; I < 40; ++I) {
                 B.Ifd(1000 + 18 * I, {Short(274, 1)}, 1000 + 18 * (I + 1));
                 B.Ifd(100000 + 18 * I, {Short(259, 6)}, 100000 + 18 * (I + 1));
             }
         },
         1 + 15 + 16, kExifMaxIfdsPerChain - 1},
        {"IFDs six bytes apart, each of 1000 entries",
         [](TExifBlock &B) {
             // Each IFD spans 12006 bytes and the next starts six bytes on. The counts and the
             // next-IFD offsets still do not collide: an offset lies 12002 bytes after its count,
             // which is 2 past a multiple of six, so it fills the four bytes between two counts.
             // The tag limit is reached in the fifth IFD, index 4.
             for (std::uint32_t At = 8; At + 2 + 12 * 1000 + 4 <= Size; At += 6) {
                 B.U16(At, 1000);
                 B.U32(At + 2 + 12 * 1000, At + 6);
             }
         },
         kExifMaxTags, 4},
        {"65535 entries naming a megabyte each",
         [](TExifBlock &B) {
             // All entries share one megabyte at 2 MiB, well behind the IFD, which takes 786426
             // bytes.
             B.Ifd(8, std::vector<TEntry>(65535, TEntry{37500, UNDEFINED, 1 << 20, 1 << 21}));
         },
         kExifMaxTags, 0},
    };
    for (const TCase &C : Cases) {
        TExifBlock B(GetParam(), Size);
        C.Make(B);
        TCountingStream Stream(static_cast<const void *>(B.Bytes().data()), B.Bytes().size());
        const TExifData Data = ReadExifData(Stream);
        ASSERT_EQ(Data.Tags.size(), C.Tags) << C.What;
        int LastIfd = 0;
        std::size_t Longest = 0;
        for (const TExifTag &T : Data.Tags) {
            LastIfd = std::max(LastIfd, T.IfdIndex);
            Longest = std::max(Longest, T.Value.size());
        }
        EXPECT_EQ(LastIfd, C.LastIfd) << C.What;
        // A shown byte takes up to four characters, as in "255,", and the 32 leave room for a note
        // such as "... (1048576 bytes)".
        EXPECT_LE(Longest, 4 * kExifShownBytes + 32) << C.What;
        EXPECT_LE(Stream.Reads, 16u) << C.What;
        // 256 KiB in all, against a file of 6 MiB.
        EXPECT_LE(Stream.Asked, 4u << 16) << C.What;
    }
}

// An 8 MiB undefined value, as a layered TIFF keeps its private data, shows its first 64 bytes and
// its size.
TEST_P(ExifOrders, AHugeUndefinedValueShowsItsStartAndSize)
{
    const std::uint32_t Huge = 8 << 20;
    TExifBlock B(GetParam(), 100 + Huge);
    // The value ends exactly at the last byte of the buffer, which still counts as inside.
    B.Ifd(8, {{37724, UNDEFINED, Huge, 100}});
    std::fill(B.Bytes().begin() + 100, B.Bytes().end(), 7);
    const TExifData Data = B.Read();
    ASSERT_EQ(Data.Tags.size(), 1u);
    std::string Expected = "7";
    for (std::size_t I = 1; I < kExifShownBytes; ++I)
        Expected += ",7";
    EXPECT_EQ(Data.Tags[0].Value, Expected + "... (8388608 bytes)");
}

// A mark counts only where the magic 42 follows it in its own order.
TEST(ExifHeader, FoundInTheFirst64BytesIntelFirst)
{
    struct TCase
    {
        const char *What;
        std::string Start;
        TExifByteOrder Order;
        std::int64_t Base;
    };
    const std::string IntelMagic("II*\0", 4), MotorolaMagic("MM\0*", 4);
    // Only the mark has to lie within the first 64 bytes: at 62 it fills the last two and its
    // magic follows outside, while at 63 it no longer fits. An Intel header is taken wherever it
    // stands in that range, even behind a Motorola one.
    const TCase Cases[] = {
        {"at the start", IntelMagic, TExifByteOrder::Intel, 0},
        {"Motorola", "x" + MotorolaMagic, TExifByteOrder::Motorola, 1},
        {"Intel before an earlier Motorola mark", MotorolaMagic + "x" + IntelMagic, TExifByteOrder::Intel, 5},
        {"the last place it fits", std::string(62, '.') + MotorolaMagic, TExifByteOrder::Motorola, 62},
        {"past the first 64 bytes", std::string(63, '.') + MotorolaMagic, TExifByteOrder::None, -1},
        {"a mark without its magic", "IIxx" + MotorolaMagic, TExifByteOrder::Motorola, 4},
        {"a magic of the other order", "MM*\0II\0*", TExifByteOrder::None, -1},
        {"a magic above 42", std::string("II+\0", 4), TExifByteOrder::None, -1},
        {"a JPEG segment length that reads as a mark",
         std::string("\xFF\xD8\xFF\xE1IIExif\0\0", 12) + IntelMagic, TExifByteOrder::Intel, 12},
        {"none", "JFIF", TExifByteOrder::None, -1},
        {"a file shorter than its header", "II*", TExifByteOrder::None, -1},
    };
    for (const TCase &C : Cases) {
        TMyMemoryStream Stream(static_cast<const void *>(C.Start.data()), C.Start.size());
        const TExifData Data = ReadExifData(Stream);
        EXPECT_EQ(Data.ByteOrder, C.Order) << C.What;
        EXPECT_EQ(Data.Base, C.Base) << C.What;
        // These files stop at or before the magic's end, so even a header that is found has no IFD
        // to list.
        EXPECT_TRUE(Data.Tags.empty()) << C.What;
    }
}

// A number without a name gives a text with the number in it, so a listing never has a nameless
// tag.
TEST(ExifTagNames, KnownAndUnknownTags)
{
    EXPECT_EQ(ExifTagName(271), "Make");
    EXPECT_EQ(ExifTagName(33432), "Copyright");
    EXPECT_EQ(ExifTagName(40960), "FlashPix Version");
    EXPECT_EQ(ExifTagName(41729), "Scene Type");
    EXPECT_EQ(ExifTagName(50000), "Undefined (50000)");
    EXPECT_EQ(ExifTagName(0), "Undefined (0)");
}

TEST(ExifFile, AMissingFileRaisesAnOpenErrorNamingIt)
{
    try {
        // An exception of another type would pass the handler below and fail the test.
        ReadExifFile("/nonexistent/dir/photo.jpg");
        FAIL() << "no error";
    } catch (const EFOpenError &E) {
        EXPECT_NE(std::string(E.what()).find("photo.jpg"), std::string::npos) << E.what();
    }
}

} // namespace
