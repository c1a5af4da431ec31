// The WMF and EMF readers over metafiles the tests write: sizes, previews, the palette rule, the
// white background, progress, file information and refusals; shapes checked at chosen pixels.

#include "imagelib/gui/PGMeta.h"

#include "formats/MetafileBuilder.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/StandardFormats.h"
#include "platform/screen/ScreenInfo.h"

#include <QGuiApplication>
#include <QScreen>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

// Builds small WMF and EMF files in memory, loads them through the picture class or a reader
// directly, and checks size, bit depth, chosen pixels, progress steps, file information and
// errors. The builders supply the bytes, Load passes them to TPixelGraphic, and tables of cases
// drive the larger tests. The fixture registers the formats, which has to come before loading, and
// puts a fake screen in place, because picture sizes depend on the dots per inch. The test with a
// second thread uses the real screen instead.
constexpr TColor kRed = RGB(255, 0, 0);
constexpr TColor kBlue = RGB(0, 0, 255);
constexpr TColor kWhite = RGB(255, 255, 255);

struct TPixelCheck
{
    int X, Y;
    TColor Color;
};

// One file to load and the picture expected from it. Where Pixels is empty, the palette checks at
// the end of the loop take its place; PixelsPerInch is last so that cases at 96 can omit it.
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
    // With a width of 400 red covers 0 to 100 and blue 300 to 400. The builder itself is returned,
    // not the bytes, so that a caller can still add a palette and choose a placeable or a plain
    // file.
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

// Points well inside red, gap and blue, away from smoothed edges. Defined above kReadCases, which
// copies it while being initialised: such objects in one source file are initialised in order.
const std::vector<TPixelCheck> kTwoSquares400 = {{20, 100, kRed}, {200, 100, kWhite}, {380, 100, kBlue}};

// A preview is fitted into 130 x 130 and not enlarged: 400 x 200 gives 130 x 65, 100 x 300 gives
// 43 x 130 (43.3 rounded), 100 x 100 stays. A placeable file has a size in inches, so 400 units at
// 96 to the inch become 400 * 120 / 96 = 500 pixels on a screen of 120. A plain file gets 99 x 49
// at either resolution, and so does, at 96, one whose checksum is wrong.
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
    // The drawing covers only the lower right quarter of its frame: it stays there, at its own size.
    {"EMF drawing less than its frame keeps its place",
     [] {
         // Bounds names the last pixel drawn, 199 and 99, while Rectangle takes the edge past it,
         // 200 and 100. Stretching the drawing over the whole picture would turn the white point
         // at (50, 25) blue.
         return TEMFBuilder(200, 100)
             .Bounds(100, 50, 199, 99)
             .SolidBrush(kBlue)
             .Rectangle(100, 50, 200, 100)
             .Build();
     },
     false,
     200,
     100,
     pgbc24,
     {{50, 25, kWhite}, {98, 48, kWhite}, {102, 52, kBlue}, {150, 75, kBlue}, {197, 97, kBlue}}},
    // Bounds include their right and bottom pixels: the drawing keeps its first and last column and
    // row where the bounds put them, to the pixel. (The library outlines the filled rectangle with a
    // thin line of its colour, which tints the pixels next to it.)
    {"EMF drawing less than its frame keeps its last column and row",
     [] {
         // 48 pixels are a whole number of hundredths of a millimetre: the frame maps to the
         // picture's pixels exactly, so the drawing's edges fall on pixel edges.
         return TEMFBuilder(48, 48)
             .Bounds(10, 10, 29, 29)
             .SolidBrush(kBlue)
             .Rectangle(10, 10, 30, 30)
             .Build();
     },
     false,
     48,
     48,
     pgbc24,
     {{8, 20, kWhite},
      {10, 20, kBlue},
      {29, 20, kBlue},
      {31, 20, kWhite},
      {20, 8, kWhite},
      {20, 10, kBlue},
      {20, 29, kBlue},
      {20, 31, kWhite}}},
    {"no palette: 24 bits on white",
     [] { return TEMFBuilder(40, 20).Build(); },
     false,
     40,
     20,
     pgbc24,
     {{0, 0, kWhite}, {39, 19, kWhite}}},
};

// Puts a fake screen in place of the real one, so that expected sizes do not depend on the
// machine. Tests that expect sizes without setting the dots per inch rely on the fake starting at
// 96.
class MetafileReader : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStandardFileFormats();
        RegisterMetafileFormats();
    }
    TFakeScreenInfo Screen;
    // Declared after Screen because it is built from it: members are constructed in this order and
    // destroyed in reverse, so the override ends before the fake screen does.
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
        // Asserted, not just expected: reading the pixels below from a picture of another size
        // could reach outside it. A failure here ends the whole test, later cases included.
        ASSERT_EQ(Graphic.GetWidth(), C.Width);
        ASSERT_EQ(Graphic.GetHeight(), C.Height);
        EXPECT_EQ(Graphic.GetBitCount(), C.BitCount);
        for (const TPixelCheck &P : C.Pixels)
            EXPECT_EQ(Graphic.GetPixelColor(P.X, P.Y), P.Color) << "at (" << P.X << ", " << P.Y << ")";
        if (C.BitCount != pgbc24) { // white is not in the palette: the nearest entry stands for it
            // An unusual colour, so it shows that the palette came from the file and is not a
            // standard one.
            EXPECT_EQ(Graphic.GetPaletteEntry(1), RGB(1, 254, 7));
            // The middle is bare background in these cases: in a picture 99 wide it is column 49,
            // between red up to about 25 and blue from about 74.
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
    // Read, checked, sized, one tile drawn (however many pieces it came in), done.
    ASSERT_EQ(Steps.size(), 5u);
    // The steps are 2, 17, 32, 47 and 62: the last one stays short of the maximum of 100.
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
    // The bit count follows the palette and the colour text follows the bit count, with 24 bits
    // and 16.7M where there is no palette. Plain files report 99 x 49 even without a window or any
    // drawing, and enhanced files have no details.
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
    // A WMF ends with a record of six bytes, so taking eight off removes that and cuts two from
    // the rectangle before it.
    CutWMF.resize(CutWMF.size() - 8);
    std::vector<std::uint8_t> HugeEMF = TEMFBuilder(40, 20).Build();
    // Offset 32 of the EMF header is the right edge of the frame, in hundredths of a millimetre;
    // the natural size computed from it is far beyond what a picture may have.
    PutLE32(&HugeEMF[32], 0x7FFFFFF0);
    const Case Cases[] = {{"WMF cut inside a record", CutWMF, false},
                          {"EMF past the size limit", HugeEMF, true}};
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::unique_ptr<tWMFFileFormatReader> Reader =
            C.Enhanced ? std::make_unique<tEMFFileFormatReader>() : std::make_unique<tWMFFileFormatReader>();
        TPixelGraphic Graphic;
        // A size to recognise afterwards: were the picture resized before the file was refused,
        // its width would no longer be 3.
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
        // ReadImage may have moved the position, and GetInfo has to meet the file from its start
        // and refuse it as well.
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
    // The lookup gives null if no loaded library exports the function, and the call below would
    // then crash.
    ASSERT_NE(ShutFontconfigDown, nullptr);
    const std::vector<std::uint8_t> File = TEMFBuilder(200, 60).Text(10, 10, u"Morvane").Build();
    // The first round fills the font caches and ends with the shutdown; the second draws text
    // after it, which is where a broken state would show.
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

// The preview pane's loader sizes metafiles on its own thread, where Qt's screens may not be read:
// it takes the screen's dots per inch as the user-interface thread last saw them. The screen here
// announces a new value it does not report itself, so a size that follows it was not read from it.
TEST(MetafileReaderOnAnotherThread, TakesTheDotsPerInchTheUserInterfaceThreadSaw)
{
    RegisterStandardFileFormats();
    RegisterMetafileFormats();
    QScreen *Screen = QGuiApplication::primaryScreen();
    ASSERT_NE(Screen, nullptr);
    const qreal Own = Screen->logicalDotsPerInch();
    const std::vector<std::uint8_t> File = TwoSquaresWMF().Placeable(400, 200, 96);
    // Joining before the return makes Info complete and readable on this thread without a lock.
    const auto SizeOnAnotherThread = [&] {
        TGraphicInfo Info;
        std::thread([&] {
            TMyMemoryStream Stream(static_cast<const void *>(File.data()), File.size());
            GetGraphicStreamInfo(Stream, "wmf", 0, Info);
        }).join();
        return std::pair(Info.Width, Info.Height);
    };
    // At 96 dots per inch this gives 400 x 200; the 144 announced below gives 400 * 144 / 96 = 600
    // by 300.
    const int OwnWidth = qRound(400 * Own / 96);
    EXPECT_EQ(SizeOnAnotherThread(), std::pair(OwnWidth, OwnWidth / 2));
    emit Screen->logicalDotsPerInchChanged(144);
    EXPECT_EQ(SizeOnAnotherThread(), std::pair(600, 300));
    EXPECT_EQ(ScreenInfo().LogicalDpi(), 144) << "every thread sees the same value";
    // Puts the screen's own value back, so that later tests in the same process do not inherit
    // 144.
    emit Screen->logicalDotsPerInchChanged(Own);
    EXPECT_EQ(SizeOnAnotherThread(), std::pair(OwnWidth, OwnWidth / 2));
}

// Records whose counts claim more than the record holds (the last one just before the end of the
// file), object tables at their largest, empty boxes and comments nested inside comments: each file
// gives a picture or "Invalid Metafile", never a read outside the file.
TEST_F(MetafileReader, HostileRecordsGiveAPictureOrInvalidMetafile)
{
    // Wraps the hostile record in an otherwise well-formed file, so that the reader gets as far as
    // that record. The EMF helper below does the same.
    const auto WMF = [](const std::function<void(TWMFBuilder &)> &Draw) {
        TWMFBuilder B;
        B.Window(400, 200).SolidBrush(kRed);
        Draw(B);
        return B.Placeable(400, 200, 96);
    };
    const auto EMF = [](const std::function<void(TEMFBuilder &)> &Draw) {
        TEMFBuilder B(200, 100);
        B.SolidBrush(kRed);
        Draw(B);
        return B.Build();
    };
    // kHuge is just below 2^31, so it is positive as a signed number too, while the size in bytes
    // of that many points no longer fits in 32 bits.
    constexpr std::uint32_t kEMFPlus = 0x2B464D45, kHuge = 0x7FFFFFF0;
    std::vector<std::uint8_t> ManyObjects = WMF([](TWMFBuilder &B) { B.Record(0x012D, {0xFFFE}); });
    // The placeable header takes 22 bytes, and offset 10 of the header behind it is the object
    // count. With 65535 objects the index 0xFFFE selected above is the last valid one. The
    // checksum covers the placeable header alone, so it still holds.
    PutLE16(&ManyObjects[22 + 10], 0xFFFF);
    std::vector<std::uint8_t> ManyHandles = EMF([](TEMFBuilder &B) {
        B.Record(39, {0xFFFE, 0, kBlue, 0}).Record(37, {0xFFFE}).Rectangle(0, 0, 50, 50);
    });
    // Offset 56 of the EMF header is the number of handles; 65535 makes 0xFFFE, where the blue
    // brush above is created and selected, the highest index.
    PutLE16(&ManyHandles[56], 0xFFFF);
    const struct
    {
        const char *Name;
        std::vector<std::uint8_t> File;
    } Cases[] = {
        {"WMF polygon of 32767 points holding none", WMF([](TWMFBuilder &B) { B.Record(0x0324, {0x7FFF}); })},
        {"WMF polypolygon of many polygons", WMF([](TWMFBuilder &B) {
             B.Record(0x0538, {0x7FFF, 0x7FFF});
         })},
        {"WMF text longer than its record", WMF([](TWMFBuilder &B) {
             B.Record(0x0521, {0x7FFF, 'a'});
         })},
        {"WMF extended text longer than its record", WMF([](TWMFBuilder &B) {
             B.Record(0x0A32, {10, 10, 0x7FFF, 0x0006, 0, 0, 5, 5, 'a'});
         })},
        {"WMF second palette longer than its record", WMF([](TWMFBuilder &B) {
             B.Palette(2).Record(0x00F7, {0x0300, 0xFFFF});
         })},
        {"WMF bitmap claiming a huge picture", WMF([](TWMFBuilder &B) {
             // 32767 pixels of 3 bytes make rows of 98304 bytes, about 3.2 GB for the whole
             // bitmap, more than a signed 32-bit size can hold. The record ends before the
             // bitmap's header does.
             B.Record(0x0B41,
                      {0x0020, 0x00CC, 10, 10, 0, 0, 10, 10, 0, 0, 40, 0, 0x7FFF, 0, 0x7FFF, 0, 1, 24, 0, 0});
         })},
        {"WMF bitmap of 32767 x 32767 pixels holding one row", WMF([](TWMFBuilder &B) {
             B.Record(0x0B41, {0x0020, 0x00CC, 10, 10, 0, 0, 10, 10, 0, 0, 40, 0, 0x7FFF, 0, 0x7FFF, 0, 1,
                               24,     0,      0,  0,  0, 0, 0,  0,  0, 0, 0,  0, 0,      0, 0,      0, 0});
         })},
        {"WMF pattern brush of 65535 x 65535 pixels in an old header", WMF([](TWMFBuilder &B) {
             B.Record(0x0142, {3, 0, 12, 0, 0xFFFF, 0xFFFF, 1, 24, 0, 0});
         })},
        {"WMF selecting the last of 65535 objects", ManyObjects},
        {"WMF escape longer than its record", WMF([](TWMFBuilder &B) {
             B.Record(0x0626, {0x000F, 0x7FFF, 1});
         })},
        {"WMF escape holding an escape", WMF([](TWMFBuilder &B) {
             B.Record(0x0626, {0x000F, 10, 0x0626, 0x000F, 0x7FFF, 0x0626, 0x000F, 0x7FFF});
         })},
        {"WMF window of no extent", WMF([](TWMFBuilder &B) {
             // Mapping window units to pixels divides by the extent, which is zero here.
             B.Record(0x020C, {0, 0}).Rectangle(0, 0, 100, 100);
         })},
        {"WMF drawing nothing", TWMFBuilder().Placeable(400, 200, 96)},
        {"WMF drawing one point", TWMFBuilder().Record(0x041F, {0, 0, 5, 5}).Placeable(400, 200, 96)},
        {"WMF box of no size", TwoSquaresWMF().Placeable(0, 0, 96)},
        {"EMF polygon of many points holding one", EMF([](TEMFBuilder &B) {
             // A point takes 4 bytes in this record: 0x40000000 * 4 is 2^32, which wraps to 0 in
             // 32 bits, so a check on the product alone would let the count pass.
             B.Record(86, {0, 0, 100, 100, 0x40000000, 0x00100010});
         })},
        {"EMF polyline of many points holding none", EMF([](TEMFBuilder &B) {
             B.Record(4, {0, 0, 10, 10, kHuge});
         })},
        {"EMF polypolygon of many polygons", EMF([](TEMFBuilder &B) {
             B.Record(91, {0, 0, 10, 10, kHuge, kHuge, 5});
         })},
        {"EMF polydraw of many points", EMF([](TEMFBuilder &B) {
             B.Record(92, {0, 0, 10, 10, kHuge, 0});
         })},
        {"EMF text longer than its record", EMF([](TEMFBuilder &B) {
             B.Record(84, {0, 0, 10, 10, 1, 0, 0, 5, 5, kHuge, 76, 0, 0, 0, 0, 0, 0});
         })},
        {"EMF small text longer than its record", EMF([](TEMFBuilder &B) {
             B.Record(108, {5, 5, kHuge, 0x100, 1, 0, 0});
         })},
        {"EMF clip region of many rectangles", EMF([](TEMFBuilder &B) {
             // kHuge * 16 wraps to 0xFFFFFF00 in 32 bits, so the claimed byte size matches the
             // count of 16-byte rectangles only under the same wrapping.
             B.Record(75, {48, 5, 32, 1, kHuge, kHuge * 16, 0, 0, 10, 10});
         })},
        {"EMF selecting the last of 65535 handles", ManyHandles},
        {"EMF+ record longer than its comment", EMF([](TEMFBuilder &B) {
             // The two sizes agree with each other, as the header of an EMF+ record takes 12
             // bytes; they are wrong only against the 16 bytes of the comment.
             B.Record(70, {16, kEMFPlus, 0x4001, kHuge, kHuge - 12});
         })},
        {"EMF+ object longer than its comment", EMF([](TEMFBuilder &B) {
             B.Record(70, {20, kEMFPlus, 0x00004008 | (0x0100u << 16), 0x40, 0x34, 1});
         })},
        {"EMF+ drawing of many points", EMF([](TEMFBuilder &B) {
             // An EMF+ header comes first so that the drawing record after it is played; that one
             // claims kHuge points and holds none.
             B.Record(70, {24, kEMFPlus, 0x4001, 28, 16, 0xDBC01002, 1, 96});
             B.Record(70, {20, kEMFPlus, 0x400D, 20, 8, 0xFF000000, kHuge});
         })},
        {"EMF comment holding a comment", EMF([](TEMFBuilder &B) {
             B.Record(70, {24, kEMFPlus, 0x4001, 0x46, 0x14, 70, kHuge, kEMFPlus});
         })},
        {"EMF drawing nothing", TEMFBuilder(200, 100).Build()},
        {"EMF rectangle of no size", EMF([](TEMFBuilder &B) { B.Rectangle(50, 50, 50, 50); })},
    };
    for (const auto &C : Cases) {
        for (const bool Preview : {false, true}) {
            SCOPED_TRACE(std::string(C.Name) + (Preview ? ", previewed" : ""));
            TPixelGraphic Graphic;
            Graphic.SetPreviewLoad(Preview);
            const auto Start = std::chrono::steady_clock::now();
            // Either outcome is right; an exception of another kind leaves the try block and fails
            // the test.
            try {
                Load(C.File, Graphic);
                EXPECT_GT(Graphic.GetWidth(), 0);
            } catch (const EPixelGraphic &E) {
                EXPECT_STREQ(E.what(), "Invalid Metafile");
            }
            // A hang guard, not a measure: each takes well under a second, while a bitmap the players
            // made at its claimed size took many minutes.
            EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::minutes(3));
        }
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
    // The extension says wmf but the bytes are an EMF: the signature decides.
    TFileFormatReader *Reader = FindFileFormatReader(Stream, "wmf");
    ASSERT_NE(Reader, nullptr);
    EXPECT_EQ(Reader->Extension, "emf");
}

} // namespace
