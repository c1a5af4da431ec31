#include "imagelib/gui/Clipboard.h"
#include "TestPictures.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PixelGraphicImage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

void ExpectSamePicture(const TPixelGraphic &Got, const TPixelGraphic &Want)
{
    ASSERT_EQ(Got.GetWidth(), Want.GetWidth());
    ASSERT_EQ(Got.GetHeight(), Want.GetHeight());
    ASSERT_EQ(Got.GetBitCount(), Want.GetBitCount());
    for (int I = 0; I < Want.GetPaletteCount(); ++I)
        ASSERT_EQ(Got.GetPaletteEntry(I), Want.GetPaletteEntry(I)) << "palette entry " << I;
    for (int Y = 0; Y < Want.GetHeight(); ++Y)
        for (int X = 0; X < Want.GetWidth(); ++X)
            ASSERT_EQ(Got.GetPixel(X, Y), Want.GetPixel(X, Y)) << "at (" << X << ", " << Y << ")";
}

class ClipboardTest : public testing::TestWithParam<TDepthCase>
{
};

TEST_P(ClipboardTest, RoundTripsThroughTheApplicationClipboard)
{
    const auto Original = MakeTestPicture(GetParam(), 7, 5);
    SaveToClipboard(*Original);

    const QMimeData *Data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(Data, nullptr);
    EXPECT_TRUE(Data->hasFormat("image/bmp"));
    // The packed DIB starts with its 40-byte header, not a file header.
    EXPECT_EQ(Data->data("image/bmp").left(4), QByteArray("\x28\0\0\0", 4));
    ASSERT_TRUE(Data->hasImage());
    const QImage Image = qvariant_cast<QImage>(Data->imageData());
    EXPECT_EQ(
        FirstMismatch(Image, Image.rect(), [&](int X, int Y) { return ExpectedColor(GetParam(), X, Y); }),
        "");

    TPixelGraphic Loaded;
    LoadFromClipboard(Loaded);
    ExpectSamePicture(Loaded, *Original);
}

TEST_P(ClipboardTest, ImageAloneLoadsWithItsColours)
{
    const auto Original = MakeTestPicture(GetParam(), 7, 5);
    QMimeData Data;
    Data.setImageData(PixelGraphicToQImage(*Original));

    TPixelGraphic Loaded;
    PixelGraphicFromMimeData(Loaded, &Data);
    ASSERT_EQ(Loaded.GetWidth(), 7);
    ASSERT_EQ(Loaded.GetHeight(), 5);
    EXPECT_EQ(FirstMismatch(PixelGraphicToQImage(Loaded), QRect(0, 0, 7, 5),
                            [&](int X, int Y) { return ExpectedColor(GetParam(), X, Y); }),
              "");
}

INSTANTIATE_TEST_SUITE_P(Depths, ClipboardTest, testing::ValuesIn(kDepthCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST(ClipboardFormatsTest, WholeBMPFileUnderImageBmpLoads)
{
    RegisterStandardFileFormats();
    const auto Original = MakeTestPicture(kDepthCases[2]);
    TMemoryStream File;
    Original->SaveToStream(File); // a BMP file, file header first
    QMimeData Data;
    Data.setData("image/bmp", QByteArray(reinterpret_cast<const char *>(File.Data().data()),
                                         qsizetype(File.Data().size())));

    TPixelGraphic Loaded;
    PixelGraphicFromMimeData(Loaded, &Data);
    ExpectSamePicture(Loaded, *Original);
}

TEST(ClipboardFormatsTest, NoBitmapAndNoImageIsAnUnknownFormat)
{
    QMimeData Text;
    Text.setText("not a picture");
    TPixelGraphic Graphic;
    Graphic.SetSize(3, 3, pgbc24);
    try {
        PixelGraphicFromMimeData(Graphic, &Text);
        FAIL() << "no error";
    } catch (const EPGUnknownClipboardFormat &E) {
        EXPECT_STREQ(E.what(), "Unknown clipboard format");
    }
    EXPECT_TRUE(Graphic.GetEmpty());
    EXPECT_THROW(PixelGraphicFromMimeData(Graphic, nullptr), EPGUnknownClipboardFormat);
}

TEST(ClipboardFormatsTest, BrokenBitmapDataRaisesAPictureError)
{
    const auto Original = MakeTestPicture(kDepthCases[3]);
    const std::unique_ptr<QMimeData> Good = PixelGraphicToMimeData(*Original);
    const QByteArray Bytes = Good->data("image/bmp");
    for (const QByteArray &Broken : {Bytes.left(20), QByteArray("\x28\0\0\0\xff\xff\xff\x7f", 8)}) {
        QMimeData Data;
        Data.setData("image/bmp", Broken);
        TPixelGraphic Graphic;
        EXPECT_THROW(PixelGraphicFromMimeData(Graphic, &Data), EPixelGraphic) << Broken.size() << " bytes";
        EXPECT_TRUE(Graphic.GetEmpty());
    }
}

} // namespace
