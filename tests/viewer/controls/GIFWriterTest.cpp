// The GIF89a writer: its files read back by Qt's GIF reader and by the library's own, and the
// blocks it writes checked byte by byte.

#include "viewer/controls/GIFWriter.h"
#include "common/TestFiles.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PixelGraphicImage.h"
#include "viewer/controls/GIFFrameTesting.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;

// Colour k of a test picture; all 256 differ and none is black, so a zero-filled table entry
// cannot pass for one of them.
QRgb TestColor(int K)
{
    // Red carries K itself, so two numbers up to 255 cannot meet, and blue stays at 128 or more
    // there. Past 255 red wraps but blue drops to 127 or less: TestColor(0) is (0, 11, 255) and
    // TestColor(256) is (0, 11, 127). The pictures with 257 and 300 colours rely on that.
    return qRgb(K, (K * 37 + 11) & 0xFF, 255 - K / 2);
}

// Every one of Colors colours appears; Noise scatters them so that LZW strings stay short and
// the code table fills.
QImage Picture(int Width, int Height, int Colors, bool Noise = false)
{
    QImage Image(Width, Height, QImage::Format_RGB32);
    // The fixed seed gives the same picture on each run, so a failure can be repeated.
    std::uint32_t Seed = 12345;
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X) {
            const int Position = Y * Width + X;
            // Colours first appear in numerical order, so a palette built in order of appearance
            // has TestColor(k) at entry k. The tests that expect a certain index depend on this.
            // The picture needs at least Colors pixels, or the later colours are missing.
            int K = Position % Colors;
            // Scattering starts only after each colour has had its turn, which keeps both the
            // count and the palette order the same as without noise.
            if (Noise && Position >= Colors) {
                // Unsigned arithmetic wraps at 32 bits by definition. The colour is taken from the
                // upper half because the low bits of such a generator repeat after short periods.
                Seed = Seed * 1103515245u + 12345u;
                K = int((Seed >> 16) % std::uint32_t(Colors));
            }
            Image.setPixel(X, Y, TestColor(K));
        }
    return Image;
}

TFrameInfo TransparentFrame(QImage Image, bool Interlaced, bool Transparent, QRgb Key)
{
    TFrameInfo Frame = FrameOf(std::move(Image));
    Frame.Interlaced = Interlaced;
    Frame.Transparent = Transparent;
    Frame.TransparentColor = Key;
    return Frame;
}

// Out receives the stream's bytes after a refusal too, so a test can check that nothing was
// written before the writer gave up.
bool Write(GIFFrameList &List, TBytes &Out)
{
    TMemoryStream Stream;
    const bool Written = WriteGIFStream(List, Stream);
    Out = Stream.Data();
    return Written;
}

// A failed write is recorded but does not stop the caller, because a function that returns a value
// cannot use ASSERT_TRUE.
TBytes WriteOne(const QImage &Image, bool Interlaced = false, bool Transparent = false, QRgb Key = 0)
{
    GIFFrameList List;
    List.Frames.push_back(TransparentFrame(Image, Interlaced, Transparent, Key));
    TBytes Out;
    EXPECT_TRUE(Write(List, Out));
    return Out;
}

// This constructor copies the bytes, so the result does not depend on the lifetime of the vector.
QByteArray AsQByteArray(const TBytes &Bytes)
{
    return QByteArray(reinterpret_cast<const char *>(Bytes.data()), qsizetype(Bytes.size()));
}

// Naming the format keeps Qt from trying its other readers. ARGB32 lets a transparent pixel come
// back with alpha 0. Data that Qt cannot read gives a null image, which SameColors then reports as
// a wrong size.
QImage ReadWithQt(const TBytes &Bytes)
{
    return QImage::fromData(AsQByteArray(Bytes), "GIF").convertToFormat(QImage::Format_ARGB32);
}

// The formats are registered before the load, which asks for its reader by the name "gif".
QImage ReadWithLibrary(const TBytes &Bytes)
{
    RegisterStandardFileFormats();
    TMemoryStream Stream(Bytes);
    TPixelGraphic Graphic;
    Graphic.LoadFromStreamAs(Stream, "gif", 0);
    return PixelGraphicToQImage(Graphic).convertToFormat(QImage::Format_ARGB32);
}

// Compares red, green and blue, naming the first pixel that differs.
::testing::AssertionResult SameColors(const QImage &Expected, const QImage &Actual)
{
    // The sizes must agree before the loop starts, since it reads Actual at the coordinates of
    // Expected.
    if (Expected.size() != Actual.size())
        return ::testing::AssertionFailure() << "size " << Actual.width() << "x" << Actual.height()
                                             << ", expected " << Expected.width() << "x" << Expected.height();
    for (int Y = 0; Y < Expected.height(); ++Y)
        for (int X = 0; X < Expected.width(); ++X) {
            // The mask drops alpha, so an RGB32 source can be compared with an ARGB32 result.
            const QRgb E = Expected.pixel(X, Y) & 0xFFFFFF, A = Actual.pixel(X, Y) & 0xFFFFFF;
            if (E != A)
                return ::testing::AssertionFailure()
                       << "pixel (" << X << "," << Y << ") is " << std::hex << A << ", expected " << E;
        }
    return ::testing::AssertionSuccess();
}

// The blocks of a written file, walked as a reader would.
struct TImageBlock
{
    // In Packed, 0x80 says that a table of the image's own follows, 0x40 that the rows are
    // interlaced, and the low three bits give that table's size.
    int Left = 0, Top = 0, Width = 0, Height = 0, Packed = 0;
    // Stays empty when the image uses the global table.
    TBytes LocalTable;
    int MinCodeSize = 0;
    TBytes Data; // the LZW sub-blocks joined
};
struct TExtension
{
    int Label = 0;
    TBytes Data; // the sub-blocks joined
    // Kept apart because joining the sub-blocks loses their boundaries. It is -1 when the
    // extension has no data at all.
    int FirstBlockSize = 0;
};
// Extensions and images go into separate lists, each in file order. How the two kinds are
// interleaved is lost, so a test of that order has to look at the raw bytes.
struct TGIFLayout
{
    std::string Signature;
    // Background and Aspect start at -1, which no byte can give, so a check for 0 proves that the
    // value was read.
    int Width = 0, Height = 0, Packed = 0, Background = -1, Aspect = -1;
    TBytes GlobalTable;
    std::vector<TExtension> Extensions;
    std::vector<TImageBlock> Images;
    bool Trailer = false;
    bool EndsAtTrailer = false;
};

// The three lambdas share the cursor P, and each leaves it just behind what it has read, so the
// order of the calls is the order of the fields in the file. Single bytes are fetched with at(),
// which throws past the end and so fails the test.
TGIFLayout Walk(const TBytes &B)
{
    TGIFLayout L;
    std::size_t P = 0;
    // The low byte comes first: 0x2C 0x01 is 44 + 256 = 300.
    const auto U16 = [&] {
        const int V = B.at(P) | B.at(P + 1) << 8;
        P += 2;
        return V;
    };
    const auto Table = [&](int Packed) {
        // The low three bits hold n for a table of 2^(n+1) entries of three bytes each. 0x82 gives
        // 8 entries, 24 bytes; 0x87 gives 256 entries, 768 bytes.
        const std::size_t Size = 3u << ((Packed & 7) + 1);
        TBytes T(B.begin() + long(P), B.begin() + long(P + Size));
        P += Size;
        return T;
    };
    const auto SubBlocks = [&](TBytes &Into) {
        int First = -1;
        // A length byte precedes each run of data, and a length of zero ends the chain. That zero
        // is consumed as well, so P then stands at the next block.
        while (const int N = B.at(P++)) {
            if (First < 0)
                First = N;
            Into.insert(Into.end(), B.begin() + long(P), B.begin() + long(P) + N);
            P += std::size_t(N);
        }
        return First;
    };
    L.Signature.assign(B.begin(), B.begin() + 6);
    P = 6;
    L.Width = U16();
    L.Height = U16();
    L.Packed = B.at(P++);
    L.Background = B.at(P++);
    L.Aspect = B.at(P++);
    // The table is present only when the top bit is set. Reading it without that check would
    // swallow the blocks that follow.
    if (L.Packed & 0x80)
        L.GlobalTable = Table(L.Packed);
    while (P < B.size()) {
        const int Introducer = B.at(P++);
        if (Introducer == 0x3B) {
            L.Trailer = true;
            // P has already passed the trailer byte, so equality means that nothing comes after
            // it.
            L.EndsAtTrailer = P == B.size();
            break;
        }
        if (Introducer == 0x21) {
            TExtension E;
            E.Label = B.at(P++);
            E.FirstBlockSize = SubBlocks(E.Data);
            L.Extensions.push_back(E);
        } else if (Introducer == 0x2C) {
            TImageBlock I;
            I.Left = U16();
            I.Top = U16();
            I.Width = U16();
            I.Height = U16();
            I.Packed = B.at(P++);
            // A local table lies between the image descriptor and the code size, so it must be
            // taken before MinCodeSize is read.
            if (I.Packed & 0x80)
                I.LocalTable = Table(I.Packed);
            I.MinCodeSize = B.at(P++);
            SubBlocks(I.Data);
            L.Images.push_back(I);
        } else {
            // An unknown introducer gives no length to skip by, so the walk stops here and returns
            // what it has. P is already one further on, hence P - 1.
            ADD_FAILURE() << "unexpected byte " << Introducer << " at " << P - 1;
            break;
        }
    }
    return L;
}

// File order is kept, so with one control block per frame, element i belongs to frame i.
std::vector<TExtension> ExtensionsLabelled(const TGIFLayout &L, int Label)
{
    std::vector<TExtension> Found;
    for (const TExtension &E : L.Extensions)
        if (E.Label == Label)
            Found.push_back(E);
    return Found;
}

class GIFWriterFileTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running without a directory.
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    QTemporaryDir Dir;
};

TEST(GIFWriterTest, BitsForColorCount)
{
    // The expected value is the smallest number of bits, at least 1, whose power of two reaches
    // the count: 16 needs 4 and 17 needs 5. The pairs sit on both sides of such steps, and 257,
    // which no table can hold, gives 0.
    const std::pair<int, int> Cases[] = {{0, 1},   {1, 1},   {2, 1},   {3, 2},  {4, 2},  {5, 3},
                                         {8, 3},   {9, 4},   {16, 4},  {17, 5}, {33, 6}, {65, 7},
                                         {128, 7}, {129, 8}, {256, 8}, {257, 0}};
    for (const auto &[Count, Bits] : Cases)
        EXPECT_EQ(BitsForColorCount(Count), Bits) << Count << " colours";
}

TEST(GIFWriterTest, PicturesOfEverySizeAndDepthReadBackWithBothReaders)
{
    struct TCase
    {
        const char *What;
        int Width, Height, Colors;
        bool Interlaced, Noise;
        // The two differ only for one or two colours: the table then has 1 bit, but LZW codes in a
        // GIF start from a size of at least 2.
        int TableBits, MinCodeSize;
    };
    const TCase Cases[] = {
        {"one pixel", 1, 1, 1, false, false, 1, 2},
        {"one colour", 5, 3, 1, false, false, 1, 2},
        {"two colours", 8, 8, 2, false, false, 1, 2},
        {"three colours", 4, 4, 3, false, false, 2, 2},
        {"sixteen colours", 16, 16, 16, false, false, 4, 4},
        {"seventeen colours", 17, 17, 17, false, false, 5, 5},
        {"exactly 256 colours", 64, 64, 256, false, false, 8, 8},
        {"interlaced, 3 rows", 4, 3, 3, true, false, 2, 2},
        {"interlaced, 13 rows", 9, 13, 100, true, false, 7, 7},
        {"a wide row", 1000, 2, 5, false, false, 3, 3},
        {"noise fills the code table many times", 300, 300, 256, false, true, 8, 8},
        {"noise in few colours, interlaced", 257, 111, 4, true, true, 2, 2},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.What);
        const QImage Source = Picture(C.Width, C.Height, C.Colors, C.Noise);
        // Preset so that the status checked below comes from this write and not from the previous
        // case.
        GIFWriteStatus = 99;
        const TBytes File = WriteOne(Source, C.Interlaced);
        EXPECT_EQ(GIFWriteStatus, gwsDone);

        const TGIFLayout L = Walk(File);
        EXPECT_EQ(L.Signature, "GIF89a");
        EXPECT_EQ(L.Width, C.Width);
        EXPECT_EQ(L.Height, C.Height);
        // The top bit announces the global table and the low three hold its bits less one: 5 bits
        // give 0x84. The remaining bits are expected to be zero.
        EXPECT_EQ(L.Packed, 0x80 + C.TableBits - 1);
        EXPECT_EQ(L.Background, 0);
        EXPECT_EQ(L.Aspect, 0);
        EXPECT_EQ(L.GlobalTable.size(), 3u << C.TableBits);
        // Table sizes are powers of two, so there may be spare entries. 17 colours take 51 of 96
        // bytes, and the other 45 must be zero.
        for (std::size_t I = std::size_t(C.Colors) * 3; I < L.GlobalTable.size(); ++I)
            EXPECT_EQ(L.GlobalTable[I], 0) << "unused table byte " << I;
        ASSERT_EQ(L.Images.size(), 1u);
        // The whole byte is compared, so this also shows that the image has no local table.
        EXPECT_EQ(L.Images[0].Packed, C.Interlaced ? 0x40 : 0);
        EXPECT_EQ(L.Images[0].MinCodeSize, C.MinCodeSize);
        EXPECT_TRUE(L.EndsAtTrailer);

        // Qt's reader goes from the first pass to the second, not the third, when a picture has
        // fewer than 5 rows, so it cannot judge those.
        if (!C.Interlaced || C.Height >= 5) {
            EXPECT_TRUE(SameColors(Source, ReadWithQt(File))) << "Qt's reader";
        }
        EXPECT_TRUE(SameColors(Source, ReadWithLibrary(File))) << "the library's reader";
    }
}

TEST(GIFWriterTest, AOneFrameFileHasAControlBlockAndTheClosingCommentButNoLoopBlock)
{
    const TBytes File = WriteOne(Picture(3, 2, 2));
    const TGIFLayout L = Walk(File);
    ASSERT_EQ(L.Extensions.size(), 2u);
    EXPECT_EQ(L.Extensions[0].Label, 0xF9);
    // The four bytes are the flags, the delay in two bytes and the transparent index.
    EXPECT_EQ(L.Extensions[0].Data, (TBytes{0, 0, 0, 0}));
    EXPECT_EQ(L.Extensions[1].Label, 0xFE);
    EXPECT_FALSE(L.Extensions[1].Data.empty());
    // Less than 255 bytes fit into a single sub-block.
    EXPECT_LT(L.Extensions[1].Data.size(), 255u);
    EXPECT_TRUE(ExtensionsLabelled(L, 0xFF).empty());
    // The control block comes before the image, the comment after it.
    const TBytes Control{0x21, 0xF9, 4, 0, 0, 0, 0, 0, 0x2C};
    // The five zeros are the four data bytes and the terminator, and 0x2C opens the image. Finding
    // them in one run proves that nothing stands between control block and image, which the
    // separate lists from Walk cannot show.
    EXPECT_TRUE(std::search(File.begin(), File.end(), Control.begin(), Control.end()) != File.end());
    EXPECT_EQ(File[File.size() - 1], 0x3B);
}

TEST(GIFWriterTest, TheTransparentColourMarksTheIndexOfItsFirstPixel)
{
    // 256 colours: TestColor(255) is the last one found, entry 255, which must still count as found.
    const QImage Full = Picture(16, 16, 256);
    struct TCase
    {
        const char *What;
        QImage Source;
        QRgb Key;
        // Packed is the expected flag byte, where bit 0 says that Index counts. With the bit
        // clear, the index is expected to be 0, although entry 0 is a real colour.
        int Packed, Index;
    };
    const TCase Cases[] = {
        {"the colour of entry 255", Full, TestColor(255), 1, 255},
        {"the colour of entry 0", Full, TestColor(0), 1, 0},
        {"a colour of entry 5", Picture(4, 4, 8), TestColor(5), 1, 5},
        {"a colour no pixel has", Picture(4, 4, 8), qRgb(0, 0, 0), 0, 0},
        {"alpha is not part of the comparison", Picture(4, 4, 8), TestColor(3) & 0x00FFFFFF, 1, 3},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.What);
        const TBytes File = WriteOne(C.Source, false, true, C.Key);
        const auto Controls = ExtensionsLabelled(Walk(File), 0xF9);
        ASSERT_EQ(Controls.size(), 1u);
        EXPECT_EQ(Controls[0].Data, (TBytes{std::uint8_t(C.Packed), 0, 0, std::uint8_t(C.Index)}));
        const QImage Back = ReadWithQt(File);
        int Clear = 0, Expected = 0;
        for (int Y = 0; Y < C.Source.height(); ++Y)
            for (int X = 0; X < C.Source.width(); ++X) {
                // For the key no pixel has, Packed is 0, so no pixel may come back clear.
                // TestColor(255) occurs once in its 256 pixels, while a key from the 4 by 4
                // pictures with 8 colours occurs twice.
                const bool Keyed = C.Packed && (C.Source.pixel(X, Y) & 0xFFFFFF) == (C.Key & 0xFFFFFF);
                Expected += Keyed;
                Clear += qAlpha(Back.pixel(X, Y)) == 0;
                if (!Keyed) {
                    EXPECT_EQ(Back.pixel(X, Y), C.Source.pixel(X, Y)) << X << "," << Y;
                }
            }
        EXPECT_EQ(Clear, Expected);
    }
}

TEST(GIFWriterTest, InterlacedRowsAreWrittenInTheOrderOfTheFourPasses)
{
    struct TCase
    {
        int Height;
        // Source rows in the order the file holds them: from 0 in steps of 8, from 4 in steps of
        // 8, from 2 in steps of 4, then from 1 in steps of 2. For 10 rows that is 0 8, 4, 2 6, 1 3
        // 5 7 9. With 3 rows the second pass is empty.
        std::vector<int> Order;
    };
    const TCase Cases[] = {
        {1, {0}},
        {3, {0, 2, 1}},
        {5, {0, 4, 2, 1, 3}},
        {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Height);
        // Row y holds colour y, so the interlaced file must carry the same data as a plain file of
        // the rows taken in pass order.
        QImage Rows(3, C.Height, QImage::Format_RGB32), InPassOrder(3, C.Height, QImage::Format_RGB32);
        for (int Y = 0; Y < C.Height; ++Y) {
            Rows.setPixel(0, Y, TestColor(Y)), Rows.setPixel(1, Y, TestColor(Y)),
                Rows.setPixel(2, Y, TestColor(Y));
            // Order maps a place in the file to a source row: with 5 rows, place 1 takes row 4.
            const QRgb Taken = TestColor(C.Order[std::size_t(Y)]);
            InPassOrder.setPixel(0, Y, Taken), InPassOrder.setPixel(1, Y, Taken),
                InPassOrder.setPixel(2, Y, Taken);
        }
        const TGIFLayout Interlaced = Walk(WriteOne(Rows, true));
        const TGIFLayout Plain = Walk(WriteOne(InPassOrder, false));
        ASSERT_EQ(Interlaced.Images.size(), 1u);
        EXPECT_EQ(Interlaced.Images[0].Packed, 0x40);
        // Equal data needs equal indices as well as equal row order, so the palette must have been
        // numbered in pass order on the interlaced side.
        EXPECT_EQ(Interlaced.Images[0].Data, Plain.Images[0].Data);
        // The palette is built in file order too.
        EXPECT_EQ(Interlaced.GlobalTable, Plain.GlobalTable);
    }
}

TEST(GIFWriterTest, PicturesTheFileCannotHoldAreRefusedWithAStatus)
{
    const auto Frame = [](QImage Image, int Left = 0, int Top = 0) {
        return FrameOf(std::move(Image), Left, Top);
    };
    std::vector<TFrameInfo> TooMany(257, Frame(Picture(1, 1, 1)));
    struct TCase
    {
        const char *What;
        std::vector<TFrameInfo> Frames;
        std::uint8_t Status;
    };
    // Positions count along with sizes: 65000 + 600 = 65600 and 65530 + 10 = 65540 both pass
    // 65535, though neither frame is that large itself.
    const TCase Cases[] = {
        {"257 colours", {Frame(Picture(20, 20, 257))}, gwsTooManyColors},
        {"257 colours in a first frame that would share",
         {Frame(Picture(20, 20, 257)), Frame(Picture(2, 2, 1))},
         gwsTooManyColors},
        {"65536 wide", {Frame(Picture(65536, 1, 2))}, gwsSizeOutOfRange},
        {"65536 high", {Frame(Picture(1, 65536, 2))}, gwsSizeOutOfRange},
        {"a frame that ends past 65535",
         {Frame(Picture(2, 2, 1)), Frame(Picture(600, 1, 1), 65000)},
         gwsSizeOutOfRange},
        {"a frame below 65535 placed past it", {Frame(Picture(1, 10, 1), 0, 65530)}, gwsSizeOutOfRange},
        {"a negative position", {Frame(Picture(2, 2, 1), -1)}, gwsSizeOutOfRange},
        {"an empty picture", {Frame(QImage())}, gwsSizeOutOfRange},
        {"no frame", {}, gwsSizeOutOfRange},
        {"257 frames", TooMany, gwsSizeOutOfRange},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.What);
        GIFFrameList List;
        List.Frames = C.Frames;
        TBytes Out;
        EXPECT_FALSE(Write(List, Out));
        EXPECT_EQ(GIFWriteStatus, C.Status);
        // A refusal must come before the first byte, header included, so the checks have to
        // precede the writing.
        EXPECT_TRUE(Out.empty());
    }
    // The largest side the file holds is written.
    const TBytes Widest = WriteOne(Picture(65535, 1, 2));
    EXPECT_EQ(Walk(Widest).Width, 65535);
    EXPECT_TRUE(SameColors(Picture(65535, 1, 2), ReadWithLibrary(Widest)));
}

TEST(GIFWriterTest, SeveralFramesCarryTheirDelaysDisposalsCommentsAndTheLoopCount)
{
    GIFFrameList List;
    List.LoopCount = 3;
    // Longer than the 255 bytes one sub-block can hold, so it has to be split into 255 and 45.
    const QByteArray LongComment(300, 'c');
    List.Frames = {
        FrameOf(Picture(6, 5, 4), 0, 0, 100, 2),
        FrameOf(Picture(6, 5, 8, true), 0, 0, 259, 3, LongComment),
        // A delay past the field is held at the longest, not wrapped; disposal 7 is not one.
        FrameOf(Picture(2, 3, 3), 1, 2, 700000, 7, "x"),
    };
    TBytes File;
    ASSERT_TRUE(Write(List, File));
    EXPECT_EQ(List.Frames[2].Width, 2);
    EXPECT_EQ(List.Frames[2].Height, 3);
    const TGIFLayout L = Walk(File);
    EXPECT_EQ(L.Width, 6);
    EXPECT_EQ(L.Height, 5);
    // The three pictures draw on the same colours 0 to 7, so together they need 8 entries, which
    // is 3 bits.
    EXPECT_EQ(L.Packed, 0x80 + 3 - 1); // the shared table of 8 colours

    const auto Loops = ExtensionsLabelled(L, 0xFF);
    ASSERT_EQ(Loops.size(), 1u);
    // The first sub-block is the 11-character identifier. The second holds a 1 and the loop count,
    // low byte first.
    EXPECT_EQ(Loops[0].FirstBlockSize, 11);
    EXPECT_EQ(Loops[0].Data, (TBytes{'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 1, 3, 0}));
    EXPECT_EQ(L.Extensions[0].Label, 0xFF);

    const auto Controls = ExtensionsLabelled(L, 0xF9);
    ASSERT_EQ(Controls.size(), 3u);
    // Disposal sits two bits up in the flags, and the delay is stored in hundredths of a second,
    // low byte first. 100 becomes 10 and 259 becomes 25, cut rather than rounded.
    EXPECT_EQ(Controls[0].Data, (TBytes{2 * 4, 10, 0, 0}));
    EXPECT_EQ(Controls[1].Data, (TBytes{3 * 4, 25, 0, 0}));
    // 700000 would become 70000, which is more than 16 bits hold, so the longest delay 0xFFFF is
    // written.
    EXPECT_EQ(Controls[2].Data, (TBytes{0, 0xFF, 0xFF, 0}));

    const auto Comments = ExtensionsLabelled(L, 0xFE);
    ASSERT_EQ(Comments.size(), 3u); // two frames' and the closing one
    EXPECT_EQ(Comments[0].FirstBlockSize, 255);
    EXPECT_EQ(Comments[0].Data, TBytes(300, 'c'));
    EXPECT_EQ(Comments[1].Data, TBytes{'x'});

    ASSERT_EQ(L.Images.size(), 3u);
    EXPECT_EQ(L.Images[2].Left, 1);
    EXPECT_EQ(L.Images[2].Top, 2);
    for (const TImageBlock &I : L.Images) {
        // No frame has its own table. The code size follows the shared 8 entries, even for the
        // first frame with 4 colours and the third with 3.
        EXPECT_EQ(I.Packed, 0);
        EXPECT_EQ(I.MinCodeSize, 3);
    }

    QBuffer Buffer;
    Buffer.setData(AsQByteArray(File));
    QImageReader Reader(&Buffer, "GIF");
    EXPECT_EQ(Reader.imageCount(), 3);
    EXPECT_EQ(Reader.loopCount(), 3);
    // The third frame covers only part of the picture and Qt returns it laid over the earlier
    // ones, so it cannot be compared with its own bitmap.
    for (int I = 0; I < 2; ++I) {
        const QImage Frame = Reader.read();
        EXPECT_TRUE(SameColors(List.Frames[std::size_t(I)].Bitmap, Frame)) << "frame " << I + 1;
    }
}

TEST(GIFWriterTest, FramesWithTooManyColoursTogetherGetTablesOfTheirOwn)
{
    // 200 colours each, 400 together: the shared table gives way to one per frame, and the
    // transparent index is the one of the frame's own table (10), not the one the colour had in
    // the abandoned shared table (210).
    QImage First = Picture(20, 10, 200), Second(20, 10, QImage::Format_RGB32);
    // Blue is 9 here and at least 128 in First, so the two frames share no colour. The 200 pixels
    // take green from 0 to 199 in order, which puts green 10 at entry 10.
    for (int Y = 0; Y < 10; ++Y)
        for (int X = 0; X < 20; ++X)
            Second.setPixel(X, Y, qRgb(7, (Y * 20 + X) % 200, 9));
    GIFFrameList List;
    List.Frames = {FrameOf(First), TransparentFrame(Second, false, true, qRgb(7, 10, 9))};
    TBytes File;
    ASSERT_TRUE(Write(List, File));
    EXPECT_EQ(GIFWriteStatus, gwsDone);
    const TGIFLayout L = Walk(File);
    EXPECT_EQ(L.Packed, 0);
    EXPECT_TRUE(L.GlobalTable.empty());
    ASSERT_EQ(L.Images.size(), 2u);
    for (const TImageBlock &I : L.Images) {
        // 200 colours need 8 bits, so each table is filled up to 256 entries, 768 bytes.
        EXPECT_EQ(I.Packed, 0x80 + 8 - 1);
        EXPECT_EQ(I.LocalTable.size(), 768u);
    }
    // Entry 10 starts at byte 30, and its green byte follows at 31.
    EXPECT_EQ(L.Images[1].LocalTable[10 * 3 + 1], 10);
    const auto Controls = ExtensionsLabelled(L, 0xF9);
    ASSERT_EQ(Controls.size(), 2u);
    EXPECT_EQ(Controls[1].Data, (TBytes{1, 0, 0, 10}));

    QBuffer Buffer;
    Buffer.setData(AsQByteArray(File));
    QImageReader Reader(&Buffer, "GIF");
    EXPECT_TRUE(SameColors(First, Reader.read()));
    // Qt lays each frame over the one before, so the transparent pixel shows the first frame.
    const QImage Back = Reader.read().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(Back.size(), Second.size());
    for (int Y = 0; Y < 10; ++Y)
        for (int X = 0; X < 20; ++X) {
            // Only pixel (10, 0) has the transparent colour.
            const QImage &Shown = (Y * 20 + X) % 200 == 10 ? First : Second;
            EXPECT_EQ(Back.pixel(X, Y), Shown.pixel(X, Y)) << X << "," << Y;
        }
}

TEST_F(GIFWriterFileTest, SavingReplacesTheFileOnlyWhenThePictureWasWritten)
{
    const QString Name = Dir.filePath("picture.gif");
    WriteBytes(Name, "old contents");
    // The 900 pixels show all 300 colours, too many for a table, so the save must fail and leave
    // the existing file as it was.
    EXPECT_FALSE(SaveBitmapAsGIF(Name, Picture(30, 30, 300), false, false, 0));
    EXPECT_EQ(GIFWriteStatus, gwsTooManyColors);
    EXPECT_EQ(ReadBytes(Name), "old contents");

    const QImage Source = Picture(30, 20, 40);
    ASSERT_TRUE(SaveBitmapAsGIF(Name, Source, true, true, TestColor(7)));
    EXPECT_EQ(GIFWriteStatus, gwsDone);
    QImageReader Reader(Name);
    EXPECT_EQ(Reader.format(), "gif");
    const QImage Back = Reader.read().convertToFormat(QImage::Format_ARGB32);
    // Row 0 runs through colours 0 to 29, so the pixel at x = 7 has the key colour and its
    // neighbour at 8 does not.
    EXPECT_EQ(qAlpha(Back.pixel(7, 0)), 0);
    EXPECT_EQ(Back.pixel(8, 0), Source.pixel(8, 0));
    // Hidden files are listed too, so a leftover working file in the directory would show up here.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"picture.gif"});

    // A file that cannot be created is reported by an exception, unlike a picture that cannot be
    // written, which gives false and a status.
    EXPECT_THROW(SaveBitmapAsGIF(Dir.filePath("no such folder/picture.gif"), Source, false, false, 0),
                 EFCreateError);
}

} // namespace
