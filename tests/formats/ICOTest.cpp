// The icon reader: depths and odd widths with their masks, the directory information, what it
// refuses, and loads from two threads at once through the one registered reader.

#include "RawFormatTesting.h"

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/FileFormat.h"
#include "imagelib/formats/ICO.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

struct TIconImage
{
    int Width = 16;
    int Height = 16;
    int BitCount = 4;
    std::function<int(int, int)> Index = [](int X, int Y) { return (X + Y) % 2; };
    std::function<bool(int, int)> Masked = [](int, int) { return false; };
    std::int64_t BytesInResDelta = 0; // to make the entry's byte count disagree with the image
    std::uint32_t ClrUsed = 0;        // a colour table of this many entries instead of a full one
    bool AndMask = true;              // 32-bit images may leave it out
    bool PNG = false;                 // a PNG file in place of the bitmap
};

int ColorCount(int BitCount)
{
    return BitCount <= 8 ? 1 << BitCount : 0;
}

// Colour i of every test icon's table.
TColor TableColor(int I)
{
    return RGB(I * 3 % 256, 255 - I, (I * 40) % 256);
}

std::size_t RowBytes(int Width, int BitCount)
{
    return (std::size_t(Width) * BitCount + 31) / 32 * 4;
}

TBytes ImageBytes(const TIconImage &I)
{
    TBytes B;
    if (I.PNG) {
        B = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
        AppendLE32(B, std::uint32_t(I.Width) << 24); // big-endian in a PNG
        AppendLE32(B, std::uint32_t(I.Height) << 24);
        B.insert(B.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
        return B;
    }
    AppendLE32(B, 40);
    AppendLE32(B, std::uint32_t(I.Width));
    AppendLE32(B, std::uint32_t(2 * I.Height));
    AppendLE16(B, 1);
    AppendLE16(B, I.BitCount);
    B.resize(32, 0);
    AppendLE32(B, I.ClrUsed);
    AppendLE32(B, 0);
    for (int C = 0; C < (I.ClrUsed ? int(I.ClrUsed) : ColorCount(I.BitCount)); ++C) {
        const TColor Color = TableColor(C);
        B.insert(B.end(), {std::uint8_t(GetBValue(Color)), std::uint8_t(GetGValue(Color)),
                           std::uint8_t(GetRValue(Color)), 0});
    }
    const int Bits = I.BitCount;
    for (int Y = I.Height - 1; Y >= 0; --Y) { // bottom-up
        TBytes Row(RowBytes(I.Width, Bits), 0);
        for (int X = 0; X < I.Width; ++X) {
            const int V = I.Index(X, Y);
            if (Bits > 8) { // blue, green, red, (alpha): a grey level of the index
                for (int C = 0; C < Bits / 8; ++C)
                    Row[std::size_t(X * Bits / 8 + C)] = std::uint8_t(C == 3 ? 255 : V);
                continue;
            }
            const std::size_t Bit = std::size_t(X) * Bits;
            Row[Bit / 8] |= std::uint8_t(V << (8 - Bits - Bit % 8));
        }
        B.insert(B.end(), Row.begin(), Row.end());
    }
    for (int Y = I.Height - 1; Y >= 0 && I.AndMask; --Y) {
        TBytes Row(RowBytes(I.Width, 1), 0);
        for (int X = 0; X < I.Width; ++X)
            if (I.Masked(X, Y))
                Row[std::size_t(X) / 8] |= std::uint8_t(0x80 >> (X % 8));
        B.insert(B.end(), Row.begin(), Row.end());
    }
    return B;
}

TBytes Ico(const std::vector<TIconImage> &Images, int Type = 1)
{
    TBytes B;
    AppendLE16(B, 0);
    AppendLE16(B, Type);
    AppendLE16(B, int(Images.size()));
    std::vector<TBytes> Bodies;
    std::uint32_t Offset = std::uint32_t(6 + 16 * Images.size());
    for (const TIconImage &I : Images) {
        Bodies.push_back(ImageBytes(I));
        B.push_back(std::uint8_t(I.Width));
        B.push_back(std::uint8_t(I.Height));
        B.push_back(std::uint8_t(ColorCount(I.BitCount)));
        B.push_back(0);
        AppendLE16(B, 1);
        AppendLE16(B, I.BitCount);
        AppendLE32(B, std::uint32_t(std::int64_t(Bodies.back().size()) + I.BytesInResDelta));
        AppendLE32(B, Offset);
        Offset += std::uint32_t(Bodies.back().size());
    }
    for (const TBytes &Body : Bodies)
        B.insert(B.end(), Body.begin(), Body.end());
    return B;
}

std::vector<std::vector<TColor>> ExpectedColors(const TIconImage &I)
{
    std::vector<std::vector<TColor>> Rows(std::size_t(I.Height), std::vector<TColor>(std::size_t(I.Width)));
    for (int Y = 0; Y < I.Height; ++Y)
        for (int X = 0; X < I.Width; ++X)
            Rows[std::size_t(Y)][std::size_t(X)] =
                I.Masked(X, Y) ? RGB(255, 255, 255) : TableColor(I.Index(X, Y));
    return Rows;
}

TIconImage Image(int Width, int Height, int BitCount)
{
    TIconImage I;
    I.Width = Width;
    I.Height = Height;
    I.BitCount = BitCount;
    const int Colors = ColorCount(BitCount);
    I.Index = [Colors](int X, int Y) { return Colors == 0 ? 0 : (X * 7 + Y * 3) % Colors; };
    I.Masked = [](int X, int Y) { return (X + 2 * Y) % 5 == 0; };
    return I;
}

} // namespace

TEST(ICOReader, LoadsIconsAsTwentyFourBitWithMaskedPixelsWhite)
{
    struct Case
    {
        const char *What;
        TIconImage Icon;
    };
    const Case Cases[] = {
        {"32 x 32, 16 colours", Image(32, 32, 4)},
        {"24 x 24 monochrome: three bytes a row, padded to four", Image(24, 24, 1)},
        {"16 x 16, 256 colours", Image(16, 16, 8)},
        {"10 x 9 monochrome: a width that is no multiple of 8", Image(10, 9, 1)},
        {"13 x 8, 16 colours: an odd width", Image(13, 8, 4)},
        {"64 x 64, the largest taken", Image(64, 64, 8)},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.What);
        TPixelGraphic G;
        LoadBytes(G, Ico({C.Icon}), "ico");
        EXPECT_EQ(G.GetBitCount(), pgbc24);
        EXPECT_TRUE(G.GetTransparent());
        EXPECT_EQ(G.GetTransparentColor(), RGB(255, 255, 255));
        EXPECT_TRUE(SameColors(ExpectedColors(C.Icon), G));
    }
}

TEST(ICOReader, LoadsTheImageItIsAskedFor)
{
    const TIconImage First = Image(16, 16, 4), Second = Image(32, 32, 8);
    TPixelGraphic G;
    LoadBytes(G, Ico({First, Second}), "ico", 1);
    EXPECT_TRUE(SameColors(ExpectedColors(Second), G));
}

TEST(ICOReader, GetInfoDescribesTheDirectory)
{
    const tIcoFileFormatReader Reader;
    TMemoryStream Three(Ico({Image(16, 16, 4), Image(32, 32, 8), Image(48, 48, 8)}));
    TGraphicInfo Info;
    Reader.GetInfo(Three, 0, Info);
    EXPECT_EQ(Info.ImageCount, 3);
    EXPECT_EQ(Info.Width, 16);
    EXPECT_EQ(Info.Height, 16);
    EXPECT_EQ(Info.BitCount, 4);
    EXPECT_EQ(Info.Details, "Sizes 16..48");
    EXPECT_EQ(Info.Remarks, "Colors 16..256");
    EXPECT_EQ(Info.ColorText, "");

    for (const auto &[Bits, Text] : {std::pair{1, "2"}, {4, "16"}, {8, "256"}, {32, ""}}) {
        TMemoryStream One(Ico({Image(32, 32, Bits)}));
        TGraphicInfo I;
        Reader.GetInfo(One, 0, I);
        EXPECT_EQ(I.ImageCount, 1);
        EXPECT_EQ(I.ColorText, Text) << Bits;
        EXPECT_EQ(I.Details, "");
    }
    // The stream is left where it was.
    Three.SetPosition(5);
    Reader.GetInfo(Three, 0, Info);
    EXPECT_EQ(Three.Position(), 5);
}

TEST(ICOReader, RefusesWhatItCannotTake)
{
    TBytes HeaderCut = Ico({Image(32, 32, 4)});
    HeaderCut.resize(6 + 16 + 20);
    TBytes TinyHeader = {0, 0, 1, 0, 1, 0};
    TBytes NoImages = {0, 0, 1, 0, 0, 0, 0, 0};
    TBytes EntryPastEnd = Ico({Image(16, 16, 4)});
    EntryPastEnd[6 + 15] = 0x7F; // the image offset points far past the end
    TBytes Compressed = Ico({Image(16, 16, 4)});
    Compressed[6 + 16 + 16] = 2; // biCompression: RLE4
    TBytes ShortHeader = Ico({Image(16, 16, 4)});
    ShortHeader[6 + 16] = 12;

    struct Case
    {
        const char *What;
        TBytes File;
        int Index;
        std::string Error;
    };
    const std::string Sizes = " pixels; only icons of 8 to 64 pixels a side can be read";
    const Case Cases[] = {
        {"128 pixels", Ico({Image(128, 128, 4)}), 0, "The icon is 128 x 128" + Sizes},
        {"4 pixels", Ico({Image(4, 4, 1)}), 0, "The icon is 4 x 4" + Sizes},
        {"an index past the directory", Ico({Image(16, 16, 4)}), 1, "Index out of bounds"},
        {"a cursor file", Ico({Image(16, 16, 4)}, 2), 0, "Not an Icon file"},
        {"image header cut short", HeaderCut, 0, "The file ends before the header of the icon"},
        {"a directory with no entries", NoImages, 0, "Not an Icon file"},
        {"a directory cut short", TinyHeader, 0, "Not an Icon file"},
        {"an image past the end of the file", EntryPastEnd, 0, "The file ends before the header of the icon"},
        {"compressed pixels", Compressed, 0, "The icon is compressed; only uncompressed icons can be read"},
        {"a header shorter than a bitmap header", ShortHeader, 0, "The icon has a damaged bitmap header"},
    };
    // Straight to the reader: the registry would not pick it for a cursor or an empty directory.
    const tIcoFileFormatReader Reader;
    for (const Case &C : Cases) {
        TMemoryStream S(C.File);
        TPixelGraphic G;
        EXPECT_EQ(ErrorOf([&] { Reader.ReadImage(S, G, C.Index); }), C.Error) << C.What;
        EXPECT_TRUE(G.GetEmpty()) << C.What; // sized only after the image was taken in
    }
    TMemoryStream Cursor(Ico({Image(16, 16, 4)}, 2));
    TGraphicInfo Info;
    EXPECT_EQ(ErrorOf([&] { Reader.GetInfo(Cursor, 0, Info); }), "Not an Icon file");
}

// Icons as common programs write them: every bitmap icon of 2, 16 or 256 colours loads whatever its
// directory counts and however short its colour table; other depths and PNG-coded images are refused
// with what they are, not "Index out of bounds".
TEST(ICOReader, IconsOfEveryKindLoadOrSayWhatTheyAre)
{
    TIconImage ShortTable = Image(48, 48, 8);
    ShortTable.ClrUsed = 40;
    ShortTable.Index = [](int X, int Y) { return (X * 7 + Y * 3) % 40; };
    TIconImage CountsMore = Image(32, 32, 4), CountsLess = Image(16, 16, 1);
    CountsMore.BytesInResDelta = 64;
    CountsLess.BytesInResDelta = -int(RowBytes(16, 1) * 16); // the mask left out of the count
    TIconImage Bgra = Image(32, 32, 32), BgraWithoutMask = Image(32, 32, 32);
    BgraWithoutMask.AndMask = false;
    TIconImage Png = Image(32, 32, 32);
    Png.PNG = true;

    const std::string Depth = " bits per pixel; only icons of 2, 16 or 256 colours can be read";
    struct Case
    {
        const char *What;
        std::vector<TIconImage> Icons;
        int Index;
        std::string Error; // empty: loads with its colours
    };
    const Case Cases[] = {
        {"1 bit", {Image(16, 16, 1)}, 0, ""},
        {"4 bits", {Image(32, 32, 4)}, 0, ""},
        {"8 bits", {Image(48, 48, 8)}, 0, ""},
        {"8 bits with a colour table of 40 entries", {ShortTable}, 0, ""},
        {"a directory that counts bytes past the image", {CountsMore}, 0, ""},
        {"a directory that leaves the mask out of its count", {CountsLess}, 0, ""},
        {"32-bit BGRA with an AND mask", {Bgra}, 0, "The icon has 32" + Depth},
        {"32-bit BGRA without an AND mask", {BgraWithoutMask}, 0, "The icon has 32" + Depth},
        {"24 bits", {Image(32, 32, 24)}, 0, "The icon has 24" + Depth},
        {"PNG-coded", {Png}, 0, "The icon is stored as PNG; only icons stored as bitmaps can be read"},
        {"a 32-bit image after a 16-colour one",
         {Image(16, 16, 4), Bgra},
         1,
         "Icon image 2 of 2 has 32" + Depth},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.What);
        TPixelGraphic G;
        TMemoryStream S(Ico(C.Icons));
        const std::string Error = ErrorOf([&] { tIcoFileFormatReader().ReadImage(S, G, C.Index); });
        if (!C.Error.empty()) {
            EXPECT_EQ(Error, C.Error);
            continue;
        }
        ASSERT_EQ(Error, "");
        EXPECT_TRUE(SameColors(ExpectedColors(C.Icons[std::size_t(C.Index)]), G));
    }
}

// An icon image may be stored as a PNG file: its signature must not be read as a bitmap header's
// size and depth.
TEST(ICOReader, PNGCodedImagesAreRefusedAndLeftOutOfTheInformation)
{
    TIconImage Png = Image(32, 32, 8);
    Png.PNG = true;
    const tIcoFileFormatReader Reader;
    TMemoryStream Alone(Ico({Png}));
    TGraphicInfo Info;
    EXPECT_EQ(ErrorOf([&] { Reader.GetInfo(Alone, 0, Info); }),
              "The icon is stored as PNG; only icons stored as bitmaps can be read");

    TMemoryStream Mixed(Ico({Image(16, 16, 4), Png, Image(48, 48, 1)}));
    TGraphicInfo MixedInfo;
    Reader.GetInfo(Mixed, 0, MixedInfo);
    EXPECT_EQ(MixedInfo.ImageCount, 3);
    EXPECT_EQ(MixedInfo.Details, "Sizes 16..48");
    EXPECT_EQ(MixedInfo.Remarks, "Colors 2..16");
}

TEST(ICOReader, ServesTwoThreadsAtOnce)
{
    RegisterStandardFileFormats();
    const TIconImage Small = Image(16, 16, 4), Large = Image(48, 48, 8);
    const TBytes SmallFile = Ico({Small}), LargeFile = Ico({Large, Small});
    const auto SmallColors = ExpectedColors(Small), LargeColors = ExpectedColors(Large);
    TPixelGraphic Warm; // the first lookup orders the registry; let it happen before the threads
    LoadBytes(Warm, SmallFile, "ico");
    std::atomic<int> Wrong{0};
    auto Loop = [&](const TBytes &File, const std::vector<std::vector<TColor>> &Expected) {
        for (int I = 0; I < 100; ++I) {
            TPixelGraphic G;
            TMemoryStream S(File);
            G.LoadFromStream(S);
            if (!SameColors(Expected, G))
                ++Wrong;
        }
    };
    std::thread A(Loop, std::cref(SmallFile), std::cref(SmallColors));
    std::thread B(Loop, std::cref(LargeFile), std::cref(LargeColors));
    A.join();
    B.join();
    EXPECT_EQ(Wrong.load(), 0);
}

TEST(ICOReader, ReportsProgressPerRowAndStopsOnAbort)
{
    const TBytes File = Ico({Image(8, 8, 1)});
    ExpectFullProgress(LoadWithProgress(File, "ico"), {0, 1, 2, 3, 4, 5, 6, 7}, 7);
    EXPECT_EQ(LoadWithProgress(File, "ico", 2).Steps, (std::vector<int>{0, 1, 2}));
}

TEST(ICOReader, FilesCutShortLoadAsFarAsTheyGoAndTheRestStaysZero)
{
    // 16 x 16 at 8 bits without masked pixels: the image's table starts at 62, its XOR rows of 16
    // bytes (bottom-up) at 1086, its AND rows at 1342.
    TIconImage I = Image(16, 16, 8);
    I.Masked = [](int, int) { return false; };
    const TCutCase Cases[] = {
        {"in the colour table", 562, 0, 0, 0, 16},
        {"five rows and a bit", 1086 + 83, 11, 16, 0, 11},
        {"in the mask", 1342 + 10, 0, 16, 0, 0},
    };
    ExpectCutFilesLoad(Ico({I}), "ico", Cases, "");
}
