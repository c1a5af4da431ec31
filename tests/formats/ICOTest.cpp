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
    AppendLE32(B, 40);
    AppendLE32(B, std::uint32_t(I.Width));
    AppendLE32(B, std::uint32_t(2 * I.Height));
    AppendLE16(B, 1);
    AppendLE16(B, I.BitCount);
    B.resize(40, 0);
    for (int C = 0; C < ColorCount(I.BitCount); ++C) {
        const TColor Color = TableColor(C);
        B.insert(B.end(), {std::uint8_t(GetBValue(Color)), std::uint8_t(GetGValue(Color)),
                           std::uint8_t(GetRValue(Color)), 0});
    }
    const int Bits = I.BitCount;
    for (int Y = I.Height - 1; Y >= 0; --Y) { // bottom-up
        TBytes Row(RowBytes(I.Width, Bits), 0);
        for (int X = 0; X < I.Width; ++X) {
            const int V = I.Index(X, Y);
            if (Bits == 32)
                continue;
            const std::size_t Bit = std::size_t(X) * Bits;
            Row[Bit / 8] |= std::uint8_t(V << (8 - Bits - Bit % 8));
        }
        B.insert(B.end(), Row.begin(), Row.end());
    }
    for (int Y = I.Height - 1; Y >= 0; --Y) {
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
    TIconImage WrongCount = Image(16, 16, 4);
    WrongCount.BytesInResDelta = -4;
    TBytes HeaderCut = Ico({Image(32, 32, 4)});
    HeaderCut.resize(6 + 16 + 20);
    TBytes TinyHeader = {0, 0, 1, 0, 1, 0};
    TBytes NoImages = {0, 0, 1, 0, 0, 0, 0, 0};
    TBytes EntryPastEnd = Ico({Image(16, 16, 4)});
    EntryPastEnd[6 + 15] = 0x7F; // the image offset points far past the end

    struct Case
    {
        const char *What;
        TBytes File;
        int Index;
        std::string Error;
    };
    const Case Cases[] = {
        {"128 pixels", Ico({Image(128, 128, 4)}), 0, "Index out of bounds"},
        {"32 bits per pixel", Ico({Image(32, 32, 32)}), 0, "Index out of bounds"},
        {"4 pixels", Ico({Image(4, 4, 1)}), 0, "Index out of bounds"},
        {"the entry's byte count disagrees", Ico({WrongCount}), 0, "Index out of bounds"},
        {"an index past the directory", Ico({Image(16, 16, 4)}), 1, "Index out of bounds"},
        {"a cursor file", Ico({Image(16, 16, 4)}, 2), 0, "Not an Icon file"},
        {"image header cut short", HeaderCut, 0, "Index out of bounds"},
        {"a directory with no entries", NoImages, 0, "Not an Icon file"},
        {"a directory cut short", TinyHeader, 0, "Not an Icon file"},
        {"an image past the end of the file", EntryPastEnd, 0, "Index out of bounds"},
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

// An icon image may be stored as a PNG file, which the reader does not take: its signature must not
// be read as a bitmap header's size and depth.
TEST(ICOReader, PNGCodedImagesAreRefusedAndLeftOutOfTheInformation)
{
    auto WithPNGImage = [](std::vector<TIconImage> Images, std::size_t Which) {
        TBytes File = Ico(Images);
        const std::uint8_t *Entry = &File[6 + 16 * Which];
        const std::size_t At = Entry[12] | std::size_t(Entry[13]) << 8; // the fixtures stay small
        const std::uint8_t Png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
                                    0,    0,   0,   13,  'I',  'H',  'D',  'R'};
        std::copy(std::begin(Png), std::end(Png), File.begin() + std::ptrdiff_t(At));
        return File;
    };
    const tIcoFileFormatReader Reader;
    TMemoryStream Alone(WithPNGImage({Image(32, 32, 8)}, 0));
    TPixelGraphic G;
    EXPECT_EQ(ErrorOf([&] { Reader.ReadImage(Alone, G, 0); }), "Index out of bounds");
    TGraphicInfo Info;
    EXPECT_EQ(ErrorOf([&] { Reader.GetInfo(Alone, 0, Info); }), "Index out of bounds");

    TMemoryStream Mixed(WithPNGImage({Image(16, 16, 4), Image(32, 32, 8), Image(48, 48, 1)}, 1));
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
