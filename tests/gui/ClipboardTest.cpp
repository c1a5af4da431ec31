#include "imagelib/gui/Clipboard.h"
#include "TestPictures.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PixelGraphicImage.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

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
    // Our own type holds the packed DIB: its 40-byte header, no file header.
    EXPECT_EQ(Data->data(kClipboardDIBMimeType).left(4), QByteArray("\x28\0\0\0", 4));
    const auto Expected = [&](int X, int Y) { return ExpectedColor(GetParam(), X, Y); };
    const QImage FromBmp = QImage::fromData(Data->data("image/bmp"), "BMP");
    ASSERT_EQ(FromBmp.size(), QSize(7, 5)) << "image/bmp is no BMP file";
    EXPECT_EQ(FirstMismatch(FromBmp, FromBmp.rect(), Expected), "");
    ASSERT_TRUE(Data->hasImage());
    const QImage Image = qvariant_cast<QImage>(Data->imageData());
    EXPECT_EQ(FirstMismatch(Image, Image.rect(), Expected), "");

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

// Other programs put a BMP file under "image/bmp", older copies of ours a packed DIB; both load.
// Our own type comes first when both are there.
TEST(ClipboardFormatsTest, ImageBmpLoadsAndOurOwnTypeComesFirst)
{
    RegisterStandardFileFormats();
    const auto Original = MakeTestPicture(kDepthCases[2]);
    const auto Other = MakeTestPicture(kDepthCases[3]);
    TMemoryStream File;
    Original->SaveToStream(File); // a BMP file, file header first
    TMemoryStream Packed;
    Original->SaveToPackedDIB(Packed);
    for (const TMemoryStream *Stream : {&File, &Packed}) {
        QMimeData Data;
        Data.setData("image/bmp", QByteArray(reinterpret_cast<const char *>(Stream->Data().data()),
                                             qsizetype(Stream->Data().size())));
        TPixelGraphic Loaded;
        PixelGraphicFromMimeData(Loaded, &Data);
        ExpectSamePicture(Loaded, *Original);
    }

    const std::unique_ptr<QMimeData> Ours = PixelGraphicToMimeData(*Original);
    Ours->setData("image/bmp", PixelGraphicToMimeData(*Other)->data("image/bmp"));
    TPixelGraphic Loaded;
    PixelGraphicFromMimeData(Loaded, Ours.get());
    ExpectSamePicture(Loaded, *Original);
}

// A bitmap type offered with no bytes is no bitmap: the next type is read, and with none left the
// clipboard holds no picture.
TEST(ClipboardFormatsTest, NoBitmapAndNoImageIsAnUnknownFormat)
{
    struct TCase
    {
        const char *Name;
        std::vector<const char *> EmptyTypes;
        bool WithText;
    };
    const TCase Cases[] = {
        {"text", {}, true},
        {"empty_own_type", {kClipboardDIBMimeType}, false},
        {"empty_image_bmp", {kClipboardBMPMimeType}, true},
        {"both_empty", {kClipboardDIBMimeType, kClipboardBMPMimeType}, false},
    };
    for (const TCase &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        QMimeData Data;
        if (Case.WithText)
            Data.setText("not a picture");
        for (const char *Type : Case.EmptyTypes)
            Data.setData(Type, QByteArray());
        TPixelGraphic Graphic;
        Graphic.SetSize(3, 3, pgbc24);
        try {
            PixelGraphicFromMimeData(Graphic, &Data);
            FAIL() << "no error";
        } catch (const EPGUnknownClipboardFormat &E) {
            EXPECT_STREQ(E.what(), "Unknown clipboard format");
        }
        EXPECT_TRUE(Graphic.GetEmpty());

        // With an image beside the empty types, the image is the picture.
        const auto Original = MakeTestPicture(kDepthCases[3]);
        Data.setImageData(PixelGraphicToQImage(*Original));
        PixelGraphicFromMimeData(Graphic, &Data);
        ExpectSamePicture(Graphic, *Original);
    }
    TPixelGraphic Graphic;
    EXPECT_THROW(PixelGraphicFromMimeData(Graphic, nullptr), EPGUnknownClipboardFormat);
}

TEST(ClipboardFormatsTest, BrokenBitmapDataRaisesAPictureError)
{
    const auto Original = MakeTestPicture(kDepthCases[3]);
    const std::unique_ptr<QMimeData> Good = PixelGraphicToMimeData(*Original);
    const QByteArray Bytes = Good->data(kClipboardDIBMimeType);
    for (const QByteArray &Broken : {Bytes.left(20), QByteArray("\x28\0\0\0\xff\xff\xff\x7f", 8)}) {
        QMimeData Data;
        Data.setData(kClipboardDIBMimeType, Broken);
        TPixelGraphic Graphic;
        EXPECT_THROW(PixelGraphicFromMimeData(Graphic, &Data), EPixelGraphic) << Broken.size() << " bytes";
        EXPECT_TRUE(Graphic.GetEmpty());
    }
}

// A child process that is killed when the test leaves, however it leaves.
struct TChild
{
    QProcess Process;
    ~TChild()
    {
        if (Process.state() != QProcess::NotRunning) {
            Process.kill();
            Process.waitForFinished(5000);
        }
    }
};

// One line of the child's output, or nothing when none comes before the deadline.
std::optional<QByteArray> ReadLine(QProcess &Process, QDeadlineTimer Deadline)
{
    while (!Process.canReadLine())
        if (Deadline.hasExpired() ||
            !Process.waitForReadyRead(int(std::max<qint64>(1, Deadline.remainingTime()))))
            break;
    if (!Process.canReadLine())
        return std::nullopt;
    return Process.readLine().trimmed();
}

// The length-prefixed blobs a reading peer writes; nothing when they are cut short.
std::optional<QList<QByteArray>> SplitBlobs(const QByteArray &Output)
{
    QList<QByteArray> Blobs;
    qsizetype At = 0;
    while (At < Output.size()) {
        if (Output.size() - At < 8)
            return std::nullopt;
        std::uint64_t Length = 0;
        for (int I = 0; I < 8; ++I)
            Length |= std::uint64_t(std::uint8_t(Output[At + I])) << (8 * I);
        At += 8;
        if (Length > std::uint64_t(Output.size() - At))
            return std::nullopt;
        Blobs.push_back(Output.mid(At, qsizetype(Length)));
        At += qsizetype(Length);
    }
    return Blobs;
}

// The test program paints offscreen, where the clipboard stays inside the process; what other
// programs see needs a real display, so an X server of its own is started for the test and two
// peers run on it: one copies a picture through our clipboard code and serves it, the other reads
// it as any other program would.
class ClipboardBetweenProgramsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const QString Xvfb = QStandardPaths::findExecutable("Xvfb");
        if (Xvfb.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        // The server picks a free display itself and names it on the descriptor given.
        Server.Process.setStandardErrorFile(QProcess::nullDevice());
        Server.Process.start(Xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x240x24"});
        const std::optional<QByteArray> Display = ReadLine(Server.Process, QDeadlineTimer(15000));
        bool IsNumber = false;
        if (Display)
            Display->toInt(&IsNumber);
        if (!IsNumber)
            GTEST_SKIP() << "no X server could start";
        Environment = QProcessEnvironment::systemEnvironment();
        Environment.insert("QT_QPA_PLATFORM", "xcb");
        Environment.insert("DISPLAY", ":" + QString::fromLatin1(*Display));
        Environment.remove("WAYLAND_DISPLAY");
        Environment.remove("XAUTHORITY");
    }

    void StartPeer(TChild &Peer, const QStringList &Arguments)
    {
        Peer.Process.setProcessEnvironment(Environment);
        Peer.Process.start(MORVANE_CLIPBOARD_PEER, Arguments);
    }

    TChild Server;
    QProcessEnvironment Environment;
};

TEST_F(ClipboardBetweenProgramsTest, AnotherProgramReadsTheBMPThePNGAndOurOwnBitmap)
{
    // The short palettes leave indices past their count, which every decoder must show as entry 0.
    const QStringList Types = {kClipboardDIBMimeType, "image/bmp", "image/png"};
    for (const TDepthCase &Case : kDepthCases) {
        SCOPED_TRACE(Case.Name);
        const auto Original = MakeTestPicture(Case, 7, 5);
        const auto Expected = [&](int X, int Y) { return ExpectedColor(Case, X, Y); };

        TChild Copier;
        StartPeer(Copier,
                  {"copy", QString::number(Original->GetBitsPerPixel()), QString::number(Case.PaletteCount)});
        const std::optional<QByteArray> Ready = ReadLine(Copier.Process, QDeadlineTimer(20000));
        ASSERT_EQ(Ready.value_or("(nothing)"), "ready")
            << Copier.Process.readAllStandardError().toStdString();

        TChild Reader;
        StartPeer(Reader, QStringList{"read"} + Types);
        ASSERT_TRUE(Reader.Process.waitForFinished(30000));
        ASSERT_EQ(Reader.Process.exitCode(), 0) << Reader.Process.readAllStandardError().toStdString();
        const std::optional<QList<QByteArray>> Blobs = SplitBlobs(Reader.Process.readAllStandardOutput());
        ASSERT_TRUE(Blobs && Blobs->size() == 3);

        const QByteArray &Bmp = (*Blobs)[1];
        EXPECT_EQ(Bmp.left(2), QByteArray("BM"));
        const QImage FromBmp = QImage::fromData(Bmp, "BMP");
        ASSERT_FALSE(FromBmp.isNull()) << "image/bmp is no BMP file";
        ASSERT_EQ(FromBmp.size(), QSize(7, 5));
        EXPECT_EQ(FirstMismatch(FromBmp, FromBmp.rect(), Expected), "") << "image/bmp";
        const QImage FromPng = QImage::fromData((*Blobs)[2], "PNG");
        ASSERT_EQ(FromPng.size(), QSize(7, 5));
        EXPECT_EQ(FirstMismatch(FromPng, FromPng.rect(), Expected), "") << "image/png";

        QMimeData Ours;
        Ours.setData(kClipboardDIBMimeType, (*Blobs)[0]);
        TPixelGraphic Loaded;
        PixelGraphicFromMimeData(Loaded, &Ours);
        ExpectSamePicture(Loaded, *Original);
    }
}

} // namespace
