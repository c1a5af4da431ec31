// The WMF and EMF readers over metafiles the tests write: sizes, previews, the palette rule, the
// white background, progress, file information and refusals; shapes checked at chosen pixels.

#include "imagelib/gui/PGMeta.h"

#include "formats/MetafileBuilder.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/StandardFormats.h"
#include "platform/screen/ScreenInfo.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr TColor kRed = RGB(255, 0, 0);
constexpr TColor kBlue = RGB(0, 0, 255);
constexpr TColor kWhite = RGB(255, 255, 255);

struct TPixelCheck
{
    int X, Y;
    TColor Color;
};

struct TReadCase
{
    const char *Name;
    std::function<std::vector<std::uint8_t>()> File;
    bool PreviewLoad;
    int Width, Height;
    TPGBitCount BitCount;
    std::vector<TPixelCheck> Pixels;
    int PixelsPerInch = 96;
};

// Red over the left part, blue over the right, white between: 400 x 200 units.
TWMFBuilder TwoSquaresWMF(int Width = 400, int Height = 200)
{
    TWMFBuilder B;
    B.Window(Width, Height).SolidBrush(kRed).Rectangle(0, 0, Width / 4, Height);
    B.SolidBrush(kBlue).Rectangle(Width * 3 / 4, 0, Width, Height);
    return B;
}

std::vector<std::uint8_t> TwoSquaresEMF()
{
    return TEMFBuilder(400, 200)
        .SolidBrush(kRed)
        .Rectangle(0, 0, 100, 200)
        .SolidBrush(kBlue)
        .Rectangle(300, 0, 400, 200)
        .Build();
}

const std::vector<TPixelCheck> kTwoSquares400 = {{20, 100, kRed}, {200, 100, kWhite}, {380, 100, kBlue}};

const TReadCase kReadCases[] = {
    {"placeable WMF at its natural size", [] { return TwoSquaresWMF().Placeable(400, 200, 96); }, false, 400,
     200, pgbc24, kTwoSquares400},
    {"EMF at its natural size", TwoSquaresEMF, false, 400, 200, pgbc24, kTwoSquares400},
    {"WMF 400 x 200 previewed",
     [] { return TwoSquaresWMF().Placeable(400, 200, 96); },
     true,
     130,
     65,
     pgbc24,
     {{5, 30, kRed}, {65, 30, kWhite}, {125, 30, kBlue}}},
    {"EMF 400 x 200 previewed", TwoSquaresEMF, true, 130, 65, pgbc24, {{5, 30, kRed}, {125, 30, kBlue}}},
    {"WMF 100 x 300 previewed",
     [] { return TwoSquaresWMF(100, 300).Placeable(100, 300, 96); },
     true,
     43,
     130,
     pgbc24,
     {{3, 60, kRed}, {21, 60, kWhite}, {40, 60, kBlue}}},
    {"WMF 100 x 100 previewed stays",
     [] { return TwoSquaresWMF(100, 100).Placeable(100, 100, 96); },
     true,
     100,
     100,
     pgbc24,
     {{10, 50, kRed}, {50, 50, kWhite}, {90, 50, kBlue}}},
    {"plain WMF in the made-up box",
     [] { return TwoSquaresWMF().Plain(); },
     false,
     99,
     49,
     pgbc24,
     {{10, 25, kRed}, {50, 25, kWhite}, {90, 25, kBlue}}},
    {"plain WMF at 120 pixels per inch",
     [] { return TwoSquaresWMF().Plain(); },
     false,
     99,
     49,
     pgbc24,
     {{10, 25, kRed}, {90, 25, kBlue}},
     120},
    {"placeable WMF at 120 pixels per inch",
     [] { return TwoSquaresWMF().Placeable(400, 200, 96); },
     false,
     500,
     250,
     pgbc24,
     {{20, 100, kRed}, {250, 100, kWhite}, {480, 100, kBlue}},
     120},
    {"wrong checksum at the made-up box",
     [] { return TwoSquaresWMF().Placeable(400, 200, 96, false); },
     false,
     99,
     49,
     pgbc24,
     {{10, 25, kRed}, {90, 25, kBlue}}},
    {"WMF palette of 2 gives 1 bit",
     [] { return TwoSquaresWMF().Palette(2).Plain(); },
     false,
     99,
     49,
     pgbc1,
     {}},
    {"WMF palette of 16 gives 4 bits",
     [] { return TwoSquaresWMF().Palette(16).Plain(); },
     false,
     99,
     49,
     pgbc4,
     {}},
    {"WMF palette of 256 gives 8 bits",
     [] { return TwoSquaresWMF().Palette(256).Plain(); },
     false,
     99,
     49,
     pgbc8,
     {}},
    {"EMF palette of 2 gives 1 bit",
     [] { return TEMFBuilder(40, 20).Palette(2).Build(); },
     false,
     40,
     20,
     pgbc1,
     {}},
    {"EMF palette of 16 gives 4 bits",
     [] { return TEMFBuilder(40, 20).Palette(16).Build(); },
     false,
     40,
     20,
     pgbc4,
     {}},
    {"EMF palette of 256 gives 8 bits",
     [] { return TEMFBuilder(40, 20).Palette(256).Build(); },
     false,
     40,
     20,
     pgbc8,
     {}},
    {"no palette: 24 bits on white",
     [] { return TEMFBuilder(40, 20).Build(); },
     false,
     40,
     20,
     pgbc24,
     {{0, 0, kWhite}, {39, 19, kWhite}}},
};

class MetafileReader : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStandardFileFormats();
        RegisterMetafileFormats();
    }
    TFakeScreenInfo Screen;
    TScreenInfoOverride Override{Screen};
};

void Load(const std::vector<std::uint8_t> &File, TPixelGraphic &Graphic)
{
    TMyMemoryStream Stream(static_cast<const void *>(File.data()), File.size());
    Graphic.LoadFromStream(Stream);
}

TEST_F(MetafileReader, LoadsAtNaturalOrPreviewSizeWithTheDepthOfItsPalette)
{
    for (const TReadCase &C : kReadCases) {
        SCOPED_TRACE(C.Name);
        Screen.SetLogicalDpi(C.PixelsPerInch);
        TPixelGraphic Graphic;
        Graphic.SetPreviewLoad(C.PreviewLoad);
        ASSERT_NO_THROW(Load(C.File(), Graphic));
        ASSERT_EQ(Graphic.GetWidth(), C.Width);
        ASSERT_EQ(Graphic.GetHeight(), C.Height);
        EXPECT_EQ(Graphic.GetBitCount(), C.BitCount);
        for (const TPixelCheck &P : C.Pixels)
            EXPECT_EQ(Graphic.GetPixelColor(P.X, P.Y), P.Color) << "at (" << P.X << ", " << P.Y << ")";
        if (C.BitCount != pgbc24) { // white is not in the palette: the nearest entry stands for it
            EXPECT_EQ(Graphic.GetPaletteEntry(1), RGB(1, 254, 7));
            EXPECT_EQ(Graphic.GetPixel(C.Width / 2, C.Height / 2), Graphic.NearestPaletteIndex(kWhite));
        }
    }
}

TEST_F(MetafileReader, ProgressStepsBy15From2)
{
    TPixelGraphic Graphic;
    std::vector<int> Steps;
    int Starts = 0, Ends = 0;
    Graphic.SetOnProgressStart([&](TPixelGraphic *) { ++Starts; });
    Graphic.SetOnProgressEnd([&](TPixelGraphic *) { ++Ends; });
    Graphic.SetOnProgress([&](TPixelGraphic *, int Step, int Max, bool &) {
        EXPECT_EQ(Max, 100);
        Steps.push_back(Step);
    });
    Load(TwoSquaresWMF().Placeable(400, 200, 96), Graphic);
    ASSERT_GE(Steps.size(), 4u);
    for (std::size_t I = 0; I < Steps.size(); ++I)
        EXPECT_EQ(Steps[I], 2 + 15 * int(I));
    EXPECT_EQ(Starts, 1);
    EXPECT_EQ(Ends, 1);
}

TEST_F(MetafileReader, InfoTellsColoursHeaderAndSize)
{
    struct Case
    {
        const char *Name;
        std::vector<std::uint8_t> File;
        std::string Extension, ColorText, Details;
        int BitCount, Width, Height;
    };
    const Case Cases[] = {
        {"placeable", TwoSquaresWMF().Placeable(400, 200, 96), "wmf", "16.7M", "Placeable, Aldus header", 24,
         400, 200},
        {"plain", TwoSquaresWMF().Plain(), "wmf", "16.7M", "No header", 24, 99, 49},
        {"plain with 2 colours", TWMFBuilder().Palette(2).Plain(), "wmf", "2", "No header", 1, 99, 49},
        {"plain with 16 colours", TWMFBuilder().Palette(16).Plain(), "wmf", "16", "No header", 4, 99, 49},
        {"enhanced with 256 colours", TEMFBuilder(40, 20).Palette(256).Build(), "emf", "256", "", 8, 40, 20},
        {"enhanced", TwoSquaresEMF(), "emf", "16.7M", "", 24, 400, 200},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        TMyMemoryStream Stream(static_cast<const void *>(C.File.data()), C.File.size());
        TGraphicInfo Info;
        ASSERT_TRUE(GetGraphicStreamInfo(Stream, C.Extension, 0, Info));
        EXPECT_EQ(Info.Description, C.Extension == "wmf" ? "Windows Metafile" : "Enhanced Metafile");
        EXPECT_EQ(Info.ColorText, C.ColorText);
        EXPECT_EQ(Info.BitCount, C.BitCount);
        EXPECT_EQ(Info.Details, C.Details);
        EXPECT_EQ(Info.Width, C.Width);
        EXPECT_EQ(Info.Height, C.Height);
        EXPECT_EQ(Info.ImageCount, 1);
    }
}

TEST_F(MetafileReader, RefusedFileRaisesInvalidMetafileAndLeavesThePicture)
{
    struct Case
    {
        const char *Name;
        std::vector<std::uint8_t> File;
        bool Enhanced;
    };
    std::vector<std::uint8_t> CutWMF = TwoSquaresWMF().Plain();
    CutWMF.resize(CutWMF.size() - 8);
    std::vector<std::uint8_t> HugeEMF = TEMFBuilder(40, 20).Build();
    PutLE32(&HugeEMF[32], 0x7FFFFFF0);
    const Case Cases[] = {{"WMF cut inside a record", CutWMF, false},
                          {"EMF past the size limit", HugeEMF, true}};
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::unique_ptr<tWMFFileFormatReader> Reader =
            C.Enhanced ? std::make_unique<tEMFFileFormatReader>() : std::make_unique<tWMFFileFormatReader>();
        TPixelGraphic Graphic;
        Graphic.SetSize(3, 2, pgbc24);
        TMyMemoryStream Stream(static_cast<const void *>(C.File.data()), C.File.size());
        try {
            Reader->ReadImage(Stream, Graphic, 0);
            ADD_FAILURE() << "ReadImage took the file";
        } catch (const EPixelGraphic &E) {
            EXPECT_STREQ(E.what(), "Invalid Metafile");
        }
        EXPECT_EQ(Graphic.GetWidth(), 3);
        TGraphicInfo Info;
        Stream.SetPosition(0);
        EXPECT_THROW(Reader->GetInfo(Stream, 0, Info), EPixelGraphic);
    }
}

// libemf2svg shuts fontconfig down after some font lookups while the text renderer still holds its
// caches; fontconfig must stay up, or the next text (or the program's end) aborts on its assertion.
TEST_F(MetafileReader, TextSurvivesALibraryShuttingFontconfigDown)
{
    // The definition the libraries' calls reach, found as the dynamic linker finds it for them.
    const auto ShutFontconfigDown = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "FcFini"));
    ASSERT_NE(ShutFontconfigDown, nullptr);
    const std::vector<std::uint8_t> File = TEMFBuilder(200, 60).Text(10, 10, u"Morvane").Build();
    for (int Round = 0; Round < 2; ++Round) {
        TPixelGraphic Graphic;
        Load(File, Graphic);
        ASSERT_EQ(Graphic.GetWidth(), 200);
        bool Drawn = false;
        for (int Y = 0; Y < Graphic.GetHeight() && !Drawn; ++Y)
            for (int X = 0; X < Graphic.GetWidth() && !Drawn; ++X)
                Drawn = Graphic.GetPixelColor(X, Y) != kWhite;
        EXPECT_TRUE(Drawn) << "no text drawn in round " << Round;
        ShutFontconfigDown(); // as libemf2svg does
    }
}

TEST_F(MetafileReader, RegisteredAndChosenBySignature)
{
    const auto &Readers = FileFormatReaders();
    const auto Find = [&](const std::string &Ext) {
        return std::find_if(Readers.begin(), Readers.end(),
                            [&](const auto &R) { return R->Extension == Ext; });
    };
    ASSERT_NE(Find("wmf"), Readers.end());
    ASSERT_NE(Find("emf"), Readers.end());
    const std::vector<std::uint8_t> EMF = TEMFBuilder(40, 20).Build();
    TMyMemoryStream Stream(static_cast<const void *>(EMF.data()), EMF.size());
    TFileFormatReader *Reader = FindFileFormatReader(Stream, "wmf");
    ASSERT_NE(Reader, nullptr);
    EXPECT_EQ(Reader->Extension, "emf");
}

} // namespace
