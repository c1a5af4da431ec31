// TAnymap: the reader it picks by extension, the images it makes of the loaders' rows, and what a
// failed load leaves.

#include "common/RecordingPrompter.h"
#include "common/TestFiles.h"
#include "corpora/Manifest.h"
#include "filelist/AllMap.h"
#include "filelist/LoaderFixtures.h"
#include "filelist/loaders/TifMap.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Prompter.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PGMeta.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Writes the bytes into the temporary directory and hands back the path in Qt's file name
// encoding, since the loaders take their paths as std::string.
std::string WriteFile(const QTemporaryDir &Dir, const char *Name, const TBytes &Data)
{
    const QString Path = Dir.filePath(QString::fromUtf8(Name));
    WriteBytes(Path, Data);
    return QFile::encodeName(Path).toStdString();
}

// The first valid file of a corpus folder with the extension that the picture library reads, with
// its size there; an empty path when there is none.
std::pair<std::string, QSize> FirstLibraryFile(const char *Format, const char *Extension)
{
    // Both sets have to be registered before the loop, as the library can only load formats whose
    // readers are registered.
    RegisterStandardFileFormats();
    RegisterMetafileFormats();
    for (const CorpusEntry &E : CorpusEntries(Format)) {
        // The extension is compared with its case, so a file ending in ".ICO" is passed over when
        // ".ico" is asked for.
        if (E.Expectation != "valid" || !E.Path.ends_with(Extension))
            continue;
        const std::string Path = CorporaDir() + "/" + E.Path;
        TPixelGraphic Graphic;
        try {
            // A file labelled valid may still be of a kind the library refuses; the exception is
            // swallowed and the next entry gets its turn.
            Graphic.LoadFromFile(Path);
            return {Path, QSize(Graphic.GetWidth(), Graphic.GetHeight())};
        } catch (const std::exception &) {
        }
    }
    return {};
}

} // namespace

TEST(Anymap, CanLoadTheEightExtensionsInAnyCase)
{
    // The extension is what follows the last dot of the file name itself: "gif" has no dot, the
    // dot in "dir.gif/a" belongs to the folder, and "a." has nothing after it.
    const std::pair<const char *, bool> Cases[] = {
        {"a.bmp", true},  {"a.ICO", true},  {"a.Wmf", true},      {"a.emf", true},       {"a.gif", true},
        {"a.tif", true},  {"a.tiff", true}, {"a.cdr", true},      {"dir.x/a.PCX", true}, {"a.jpg", false},
        {"a.png", false}, {"gif", false},   {"dir.gif/a", false}, {"a.", false},
    };
    for (const auto &[Name, Expected] : Cases)
        EXPECT_EQ(TAnymap::CanLoad(Name), Expected) << Name;
}

TEST(Anymap, PreviewRowsBecomeImagesOfEachDepth)
{
    TPreviewBitmap B;
    B.Width = 3;
    B.Height = 2;
    B.BitCount = 4;
    B.Palette.assign(16, RGB(0, 0, 0));
    B.Palette[5] = RGB(10, 20, 30);
    B.Palette[12] = RGB(200, 100, 50);
    // Rows run from the top down, two bytes each for three pixels, with the high nibble first: 5C
    // 50 gives indices 5, 12, 5, and 00 C0 gives 0, 0, 12.
    B.Pixels = {0x5C, 0x50, 0x00, 0xC0};
    QImage Image = PreviewBitmapToQImage(B);
    // Four-bit pixels are widened to one index per byte, as QImage has no 4-bit indexed format.
    ASSERT_EQ(Image.format(), QImage::Format_Indexed8);
    EXPECT_EQ(Image.pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(Image.pixel(1, 0), qRgb(200, 100, 50));
    EXPECT_EQ(Image.pixel(2, 0), qRgb(10, 20, 30));
    EXPECT_EQ(Image.pixel(2, 1), qRgb(200, 100, 50));

    B.BitCount = 1;
    B.Width = 10;
    B.Palette = {RGB(0, 0, 0), RGB(255, 255, 255)};
    // Ten pixels take two bytes a row, highest bit first: 0x80 sets pixel 0, and 0x40 in the
    // second byte sets pixel 9 and leaves pixel 8 clear. The height is still 2 from above.
    B.Pixels = {0x80, 0x40, 0x00, 0x00};
    Image = PreviewBitmapToQImage(B);
    EXPECT_EQ(Image.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(Image.pixel(9, 0), qRgb(255, 255, 255));
    EXPECT_EQ(Image.pixel(8, 0), qRgb(0, 0, 0));

    B.BitCount = 24;
    B.Width = 1;
    B.Palette.clear();
    // Each row is three bytes in blue, green, red order without padding, so the second row 4, 5, 6
    // reads as red 6, green 5, blue 4.
    B.Pixels = {1, 2, 3, 4, 5, 6};
    Image = PreviewBitmapToQImage(B);
    EXPECT_EQ(Image.pixel(0, 1), qRgb(6, 5, 4));
    EXPECT_TRUE(PreviewBitmapToQImage(TPreviewBitmap()).isNull());
}

TEST(Anymap, EachExtensionReachesItsReader)
{
    QTemporaryDir Dir;
    TBytes Pcx = PcxHeader(5, 8, 3, 2, 1, 2);
    // The row holds its planes one after another, two bytes each: red 255, 0, then green 0, 255,
    // then blue 0, 0. The second pixel is therefore pure green.
    AppendPcxRow(Pcx, {255, 0, 0, 255, 0, 0});
    RegisterStandardFileFormats();
    TPixelGraphic Bmp;
    Bmp.SetSize(3, 2, pgbc24);
    Bmp.Clear();
    // The marked pixel is in the bottom right corner, so an image flipped either way would fail
    // the colour check.
    Bmp.SetPixelColor(2, 1, RGB(0, 128, 255));
    const std::string BmpPath = QFile::encodeName(Dir.filePath("picture.BMP")).toStdString();
    Bmp.SaveToFile(BmpPath);
    struct Case
    {
        std::string Path;
        QSize Size;
        QPoint At;
        QRgb Color;
    };
    // The TIFF tags give width 1, length 1, 8 bits per sample and black as zero, so the sample 77
    // is grey 77. The CDR pixel is stored blue first, and its fourth byte fills the row to four
    // bytes.
    const std::vector<Case> Cases = {
        {WriteFile(Dir, "a.pcx", Pcx), {2, 1}, {1, 0}, qRgb(0, 255, 0)},
        {WriteFile(Dir, "a.gif", GifFile(2, 2, {0, 1, 2, 3})), {2, 2}, {1, 1}, qRgb(120, 110, 3)},
        {WriteFile(Dir, "a.tif",
                   TiffFile(false, {{256, 3, {1}}, {257, 3, {1}}, {258, 3, {8}}, {262, 3, {1}}}, {{77}})),
         {1, 1},
         {0, 0},
         qRgb(77, 77, 77)},
        {WriteFile(Dir, "a.cdr", CdrFile(1, 1, 24, 0, {9, 8, 7, 0})), {1, 1}, {0, 0}, qRgb(7, 8, 9)},
        {BmpPath, {3, 2}, {2, 1}, qRgb(0, 128, 255)},
    };
    for (const Case &C : Cases) {
        TAnymap Map;
        Map.LoadFromFile(C.Path);
        // The size is asserted first because the pixel lookup below is only valid inside the
        // image.
        ASSERT_EQ(Map.Image().size(), C.Size) << C.Path;
        EXPECT_EQ(Map.Image().pixel(C.At), C.Color) << C.Path;
    }
}

TEST(Anymap, APictureCutShortShowsWhatItHoldsWithoutAsking)
{
    // Thumbnails are drawn inside the list's painting, where no box may come up. The library reads a
    // ".bmp" by what it holds, here a PNG, whose reader warns of a file cut short.
    QTemporaryDir Dir;
    RegisterStandardFileFormats();
    TPixelGraphic Picture;
    Picture.SetSize(64, 64, pgbc24);
    for (int Y = 0; Y < 64; ++Y)
        for (int X = 0; X < 64; ++X)
            Picture.SetPixelColor(X, Y, RGB(X * 4, Y * 4, (X * Y) & 255));
    const QString Png = Dir.filePath("whole.png");
    Picture.SaveToFile(QFile::encodeName(Png).toStdString());
    const QString Cut = Dir.filePath("cut.bmp");
    ASSERT_TRUE(QFile::copy(Png, Cut));
    QFile File(Cut);
    // A PNG states its dimensions at the start, so the half that remains still gives the full 64 x
    // 64 size expected below.
    ASSERT_TRUE(File.resize(File.size() / 2));
    const std::string Path = QFile::encodeName(Cut).toStdString();
    TRecordingPrompter Cancel(false);
    SetPGPrompter(&Cancel);
    TAnymap Map;
    Map.LoadFromFile(Path);
    // The library's setting points at a local object of this test, so it is cleared before that
    // object goes out of scope.
    SetPGPrompter(nullptr);
    EXPECT_TRUE(Cancel.Texts.empty());
    EXPECT_EQ(Map.Image().size(), QSize(64, 64));
}

TEST(Anymap, IconsAndMetafilesFromTheCorpora)
{
    int Loaded = 0;
    // The first element names std::pair so that the list's element type can be deduced; the bare
    // braces after it convert to that type.
    for (const auto &[Format, Extension] : {std::pair{"ico", ".ico"}, {"wmf", ".wmf"}, {"emf", ".emf"}}) {
        const auto [Path, Size] = FirstLibraryFile(Format, Extension);
        // A format without a usable file is passed over; the test is skipped only when none of the
        // three gave one.
        if (Path.empty())
            continue;
        TAnymap Map;
        Map.LoadFromFile(Path);
        EXPECT_EQ(Map.Image().size(), Size) << Path;
        ++Loaded;
    }
    if (Loaded == 0)
        GTEST_SKIP() << "no ico, wmf or emf corpus in " << CorporaDir();
}

TEST(Anymap, AFailedLoadLeavesNoPicture)
{
    QTemporaryDir Dir;
    const std::string GoodGif = WriteFile(Dir, "good.gif", GifFile(2, 2, {0, 1, 2, 3}));
    TAnymap Map;
    Map.LoadFromFile(GoodGif);
    // Without a picture here, the checks for an empty map below would prove nothing.
    ASSERT_FALSE(Map.Empty());
    // The GIF, PCX and CDR loaders fail silently.
    for (const char *Name : {"bad.gif", "bad.pcx", "bad.cdr"}) {
        // The good picture is loaded again before each bad file, so an empty map afterwards shows
        // that the failed load dropped it.
        Map.LoadFromFile(GoodGif);
        Map.LoadFromFile(WriteFile(Dir, Name, TBytes(100, 0)));
        EXPECT_TRUE(Map.Empty()) << Name;
    }
    // The TIFF loader's error and the picture library's reach the caller.
    Map.LoadFromFile(GoodGif);
    // The four bytes are a little-endian TIFF signature that ends before the offset of the first
    // directory.
    EXPECT_THROW(Map.LoadFromFile(WriteFile(Dir, "bad.tif", TBytes{'I', 'I', 42, 0})), ETifException);
    EXPECT_TRUE(Map.Empty());
    Map.LoadFromFile(GoodGif);
    EXPECT_THROW(Map.LoadFromFile(WriteFile(Dir, "bad.bmp", TBytes(10, 0))), Exception);
    EXPECT_TRUE(Map.Empty());
    // Another extension is not this reader's: the image stays.
    Map.LoadFromFile(GoodGif);
    // The call returns without an exception and without touching the picture, unlike a failure in
    // a format the map does take.
    Map.LoadFromFile(WriteFile(Dir, "other.jpg", TBytes(10, 0)));
    EXPECT_FALSE(Map.Empty());
}
