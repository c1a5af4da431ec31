/*
 * Runs the TWAIN entry points over two kinds of input: DIBs built or packed in memory, and whole
 * acquisitions from SANE's test backend. The first tests call the save, naming and packing
 * functions directly and compare bytes, return codes and files on disk. The fixture's tests choose
 * backend options, register an answer for the dialog, and then make the blocking call that opens
 * it, so the answer has to be in place first. Hooks, the library name and the remembered
 * availability are shared by the whole process, so tests put back what they change. Scans are
 * judged by the DIB, the texts of message boxes and the state, expected to be 1 again afterwards.
 */
#include "common/SaneTestBackend.h"
#include "common/TestFiles.h"
#include "imagelib/gui/PGTwainU.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

// A packed DIB of Width x Height at BitCount with a grey palette for paletted depths; the header's
// image size is 0 and the rows hold Fill.
TTwainDIB MakeDIB(int Width, int Height, int BitCount, std::uint8_t Fill = 0x5A)
{
    // Depths up to 8 bits get a full palette: 256 entries, or 1024 bytes, at 8 bits and 2 entries
    // at 1 bit. At 24 bits there is none, and the rows follow the header directly.
    const int Colors = BitCount <= 8 ? 1 << BitCount : 0;
    // Rows are padded to whole 4-byte units. Three pixels at 8 bits are 24 bits, (24 + 31) / 32 =
    // 1 unit, so 4 bytes; five pixels are 40 bits and take 8 bytes.
    const int Stride = (BitCount * Width + 31) / 32 * 4;
    TTwainDIB DIB(40 + 4 * Colors + Stride * Height, char(Fill));
    // Clears header and palette but leaves Fill in the rows. The fields not set below, such as
    // compression at 16 and image size at 20, depend on this zero.
    std::memset(DIB.data(), 0, 40 + 4 * Colors);
    // Copies the low Size bytes of Value, which needs a little-endian machine. The 2-byte size
    // keeps the fields at 12 and 14 from running into their neighbours.
    const auto Put = [&](int Offset, std::uint32_t Value, int Size) {
        std::memcpy(DIB.data() + Offset, &Value, Size);
    };
    Put(0, 40, 4);
    Put(4, std::uint32_t(Width), 4);
    Put(8, std::uint32_t(Height), 4);
    Put(12, 1, 2);
    Put(14, std::uint32_t(BitCount), 2);
    for (int I = 0; I < Colors; ++I)
        std::memset(DIB.data() + 40 + 4 * I, I * 255 / (Colors - 1), 3);
    return DIB;
}

// Copies the bytes instead of casting the pointer, since a BMP file has 32-bit fields at unaligned
// offsets such as 2 and 10. There is no range check: the caller must know that Offset + 4 bytes
// exist.
std::uint32_t Int32At(const QByteArray &Bytes, int Offset)
{
    std::uint32_t Value = 0;
    std::memcpy(&Value, Bytes.constData() + Offset, 4);
    return Value;
}

// Collects the text of each message box for as long as the object lives, so a test can also prove
// that none came up. The hook keeps a pointer to this object, which must therefore stay where it
// was built.
struct TBoxes
{
    QStringList Texts;
    TBoxes()
    {
        TwainHooks().MessageBox = [this](const QString &Caption, const QString &Text) {
            EXPECT_EQ(Caption, "TWAIN Error");
            Texts << Text;
        };
    }
    // Clears all hooks, not just the one set here, so another hook meant to outlast this object
    // has to be set again.
    ~TBoxes() { TwainHooks() = {}; }
};

} // namespace

TEST(TwainSaveDIB, WritesTheComputedImageSizeIntoTheFileAndTheHeader)
{
    QTemporaryDir Dir;
    // The header starts with an image size of 0, so the 8 found at offset 20 after saving can only
    // come from the save itself.
    TTwainDIB DIB = MakeDIB(3, 2, 8, 200);
    const QString Name = Dir.filePath("scan.bmp");
    ASSERT_EQ(TwainSaveDIBToFile(DIB, Name), 0);
    EXPECT_EQ(Int32At(DIB, 20), 8u) << "two rows of 4 bytes, kept in the DIB's own header";
    const QByteArray File = ReadBytes(Name);
    ASSERT_EQ(File.size(), 14 + 40 + 1024 + 8);
    EXPECT_EQ(File.left(2), "BM");
    EXPECT_EQ(Int32At(File, 2), std::uint32_t(File.size()));
    // The pixels start behind the 14-byte file header, the 40-byte DIB header and 256 palette
    // entries of 4 bytes, at 1078.
    EXPECT_EQ(Int32At(File, 10), 14u + 40 + 1024);
    const QImage Image(Name);
    ASSERT_EQ(Image.size(), QSize(3, 2));
    EXPECT_EQ(qGray(Image.pixel(2, 1)), 200);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"scan.bmp"}) << "no temporary file left";
}

// The save has to check the header's claims against the block's real length before it touches the
// target, because the file already under that name must survive a refusal.
TEST(TwainSaveDIB, RefusesADIBThatClaimsMoreThanItHolds)
{
    struct Case
    {
        const char *What;
        std::function<void(TTwainDIB &)> Damage;
    };
    const auto Put = [](TTwainDIB &DIB, int Offset, std::uint32_t Value) {
        std::memcpy(DIB.data() + Offset, &Value, 4);
    };
    // The offsets are header fields: 0 header size, 4 width, 8 height, 14 bit count, 16
    // compression, 20 image size, 32 colours used. In the last case a row is 2^30 * 32 / 8 = 2^32
    // bytes and the height's magnitude is 2^31, so the product 2^63 is one more than a signed
    // 64-bit number holds.
    const Case Cases[] = {
        {"rows past the block", [&](TTwainDIB &D) { Put(D, 8, 3000); }},
        {"a colour table past the block", [&](TTwainDIB &D) { Put(D, 32, 200000); }},
        {"a header larger than the block", [&](TTwainDIB &D) { Put(D, 0, 5000); }},
        {"a compressed DIB without its size", [&](TTwainDIB &D) { Put(D, 16, 1); }},
        {"a compressed size past the block", [&](TTwainDIB &D) { Put(D, 16, 1), Put(D, 20, 1 << 20); }},
        {"a block cut short", [&](TTwainDIB &D) { D.chop(1); }},
        // Sizes whose product overflows 64 bits.
        {"huge width and height",
         [&](TTwainDIB &D) { Put(D, 4, 0x7FFFFFFF), Put(D, 8, 0x7FFFFFFF), D[14] = 24; }},
        {"huge width, the lowest height",
         [&](TTwainDIB &D) { Put(D, 4, 0x40000000), Put(D, 8, 0x80000000), D[14] = 32; }},
    };
    for (const Case &C : Cases) {
        QTemporaryDir Dir;
        const QString Name = Dir.filePath("kept.bmp");
        WriteBytes(Name, "old");
        // Each case damages a fresh valid DIB of 40 + 1024 + 4 * 8 = 1096 bytes, so the one change
        // is the reason for the refusal. A height of 3000, for example, would need 24000 bytes of
        // rows.
        TTwainDIB DIB = MakeDIB(5, 4, 8);
        C.Damage(DIB);
        EXPECT_EQ(TwainSaveDIBToFile(DIB, Name), -4) << C.What;
        EXPECT_EQ(ReadBytes(Name), "old") << C.What;
        // One file means that a refused save leaves no temporary file beside the old one.
        EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files).size(), 1) << C.What;
    }
}

TEST(TwainSaveDIB, NamesAndFailures)
{
    QTemporaryDir Dir;
    TTwainDIB DIB = MakeDIB(2, 2, 24);
    QString Answer;
    // Stands in for the save dialog, which is asked when the name passed is empty. It reads Answer
    // by reference, so the test changes the next answer by assigning to it; an empty answer counts
    // as cancelled.
    TwainHooks().SaveFileName = [&Answer] { return Answer; };
    // A name typed without an extension in the save dialog gets ".bmp".
    Answer = Dir.filePath("typed");
    EXPECT_EQ(TwainSaveDIBToFile(DIB, QString()), 0);
    EXPECT_TRUE(QFile::exists(Dir.filePath("typed.bmp")));
    Answer.clear();
    EXPECT_EQ(TwainSaveDIBToFile(DIB, QString()), -1) << "the dialog cancelled";
    // A name handed in is written as given.
    EXPECT_EQ(TwainSaveDIBToFile(DIB, Dir.filePath("given")), 0);
    EXPECT_TRUE(QFile::exists(Dir.filePath("given")));
    // The negative results tell the causes apart: -1 cancelled, -2 a file that cannot be created,
    // here for want of its folder, -3 an empty DIB, and -4 in the test above for a damaged one.
    EXPECT_EQ(TwainSaveDIBToFile(DIB, Dir.filePath("missing/x.bmp")), -2);
    TTwainDIB Empty;
    EXPECT_EQ(TwainSaveDIBToFile(Empty, Dir.filePath("empty.bmp")), -3);
    // The hook refers to the local Answer and must go before it does. The checks above are
    // EXPECTs, so a failed one still reaches this line.
    TwainHooks() = {};
}

// Probes both tables at their last entry and one past it: 7 and 12 have names, while 8, 13 and -1
// come back as plain digits instead of being looked up.
TEST(TwainCodes, NamesAndNumbersPastTheTables)
{
    EXPECT_EQ(TwainReturnCodeName(7), "TWRC_ENDOFLIST");
    EXPECT_EQ(TwainReturnCodeName(8), "8");
    EXPECT_EQ(TwainConditionCodeName(12), "TWCC_BADDEST (Unknown dest. App/Src in DSM_Entry)");
    EXPECT_EQ(TwainConditionCodeName(13), "13");
    EXPECT_EQ(TwainConditionCodeName(-1), "-1");
    struct Case
    {
        int Status;
        bool Opening;
        int RC, CC;
    };
    // Status 4 is the one that depends on Opening: condition 3 while a source is being opened, 10
    // otherwise. Status 2, a cancel, gives return code 3 without a condition, and the unknown 99
    // falls back to 1 and 1.
    const Case Cases[] = {{0, false, 0, 0},  {2, false, 3, 0}, {3, false, 1, 4},  {4, true, 1, 3},
                          {4, false, 1, 10}, {9, false, 1, 5}, {10, false, 1, 2}, {99, false, 1, 1}};
    for (const Case &C : Cases) {
        const TTwainCodes Codes = TwainCodesOfStatus(C.Status, C.Opening);
        EXPECT_EQ(Codes.RC, C.RC) << C.Status;
        EXPECT_EQ(Codes.CC, C.CC) << C.Status;
    }
}

TEST(TwainPack, BlackAndWhiteRowsEndCleanAndTheLimitHolds)
{
    // Ten pixels: SANE's set bits are black, the DIB's palette starts with black.
    const QByteArray Row("\xF0\xFF", 2);
    // One line of 10 pixels at 1 bit in 2 bytes. The view holds a pointer to Row, so Row has to
    // outlive the packing.
    const std::vector<TScanFrameView> Frames = {{0, 2, 10, 1, 1, &Row}};
    const TTwainDIB DIB = PackScanFrames(Frames, 254, 1 << 20);
    ASSERT_EQ(TwainDIBBitCount(DIB), 1);
    EXPECT_EQ(TwainDIBColorCount(DIB), 2);
    EXPECT_EQ(Int32At(DIB, 24), 10000u) << "254 dpi in pixels per metre";
    // Byte 48 is the first pixel byte, after 40 bytes of header and 2 palette entries of 4. Set
    // bits mean black in SANE but white through this palette, so the row is inverted: 0xF0 becomes
    // 0x0F.
    EXPECT_EQ(std::uint8_t(DIB[48]), 0x0F);
    EXPECT_EQ(std::uint8_t(DIB[49]), 0x00) << "the bits past the row's end are clear";
    // The limit covers the whole DIB. This one needs 40 + 8 + 4 = 52 bytes, so a limit of 40 gives
    // an empty result.
    EXPECT_TRUE(PackScanFrames(Frames, 254, 40).isEmpty()) << "larger than allowed";
    const std::vector<TScanFrameView> OnePass = {{2, 2, 10, 1, 8, &Row}};
    EXPECT_TRUE(PackScanFrames(OnePass, 254, 1 << 20).isEmpty()) << "a three-pass scan with one pass";
}

// SANE's test backend --------------------------------------------------------------------------

class TwainSane : public testing::Test
{
protected:
    void SetUp() override
    {
        // The static keeps the answer for all tests of the fixture, so the backend is looked for
        // once per run. A skip here leaves SetUp at once and the test's body does not run.
        static const bool Present = TSaneTestBackend::Present();
        if (!Present)
            GTEST_SKIP() << "SANE and its test backend are not installed";
        TwainSetHideUI(false);
    }
    void TearDown() override { TwainHooks() = {}; }

    // Acquires with the source's dialog answered by Scan at Resolution dpi.
    TTwainDIB ScanWith(int Mask = 0, int Resolution = 254)
    {
        // Registered before the acquisition, which returns only after the dialog has closed. The
        // default of 254 dpi is exactly 10 pixels per millimetre, which keeps the expected sizes
        // round.
        WhenDialogShows("TwainSourceDialog", [Resolution](QDialog *Dialog) {
            Dialog->findChild<QSpinBox *>("seResolution")->setValue(Resolution);
            ClickButton(Dialog, "btnScan");
            return true;
        });
        return TwainAcquireDIB(&Window, Mask);
    }
    // Scans with the backend's Option, expects Shown in the source's dialog, and cancels there.
    void ExpectReadErrorShown(const QString &Option, const QString &Shown);

    // The parent passed to each acquisition; the read error test also watches whether it is
    // disabled while the dialog is up.
    QWidget Window;
};

TEST_F(TwainSane, AvailabilityIsDecidedOnce)
{
    TSaneTestBackend Backend;
    const QString Real = Scan::LibraryName();
    // An earlier test in the same process may already have settled the answer, so it is dropped
    // before the wrong library name is tried.
    TwainForgetAvailability();
    Scan::SetLibraryName("libsane-not-here.so.1");
    EXPECT_FALSE(TwainIsAvailable());
    Scan::SetLibraryName(Real);
    EXPECT_FALSE(TwainIsAvailable()) << "no second attempt";
    TwainForgetAvailability();
    EXPECT_TRUE(TwainIsAvailable());
    EXPECT_EQ(TwainState(), 1) << "the library is loaded and let go again";
    // With the library missing, an acquisition says which library it could not load.
    Scan::SetLibraryName("libsane-not-here.so.1");
    TBoxes Boxes;
    EXPECT_TRUE(TwainAcquireDIB(&Window, 0).isEmpty());
    // Put back before the last check, since the name is global and later tests load the library
    // through it.
    Scan::SetLibraryName(Real);
    EXPECT_EQ(Boxes.Texts, QStringList{"Unable to load Source Manager (libsane-not-here.so.1)"});
}

TEST_F(TwainSane, TheChosenSourceBecomesTheDefault)
{
    // The backend offers two devices, so row 1 of the list is the one stored as "test:1". The call
    // gives 1 for a choice and 0 for Cancel.
    TSaneTestBackend Backend({"test-picture \"Solid white\"", "mode Color"});
    WhenDialogShows("TwainSelectDialog", [](QDialog *Dialog) {
        auto *List = Dialog->findChild<QListWidget *>("lbSources");
        EXPECT_EQ(List->count(), 2);
        EXPECT_EQ(List->currentRow(), 0);
        List->setCurrentRow(1);
        ClickButton(Dialog, "btnSelect");
        return true;
    });
    EXPECT_EQ(TwainSelectImageSource(&Window), 1);
    EXPECT_EQ(ReadSetting("Software\\Morvane\\Scan", "Default Source", ""), "test:1");
    // The next selection starts on it; Cancel keeps it and gives 0.
    WhenDialogShows("TwainSelectDialog", [](QDialog *Dialog) {
        EXPECT_EQ(Dialog->findChild<QListWidget *>("lbSources")->currentItem()->data(Qt::UserRole), "test:1");
        ClickButton(Dialog, "btnCancel");
        return true;
    });
    EXPECT_EQ(TwainSelectImageSource(&Window), 0);
    EXPECT_EQ(ReadSetting("Software\\Morvane\\Scan", "Default Source", ""), "test:1");
    EXPECT_EQ(TwainState(), 1);
}

namespace {

// The colour of pixel (X, Y) counted from the top, through the palette where there is one.
QRgb DIBPixel(const TTwainDIB &DIB, int X, int Y)
{
    const int Bits = TwainDIBBitCount(DIB);
    const int Colors = Bits <= 8 ? TwainDIBColorCount(DIB) : 0;
    const int Stride = (Bits * TwainDIBWidth(DIB) + 31) / 32 * 4;
    // Rows are stored bottom up, so Y counted from the top is turned round: in a DIB 200 rows
    // high, Y = 0 is stored row 199.
    const auto *Row = reinterpret_cast<const std::uint8_t *>(DIB.constData()) + 40 + 4 * Colors +
                      (TwainDIBHeight(DIB) - 1 - Y) * Stride;
    const auto FromPalette = [&](int Index) {
        const auto *Entry = reinterpret_cast<const std::uint8_t *>(DIB.constData()) + 40 + 4 * Index;
        // Palette entries and 24-bit pixels are stored blue, green, red, hence the reversed
        // indices here and in the last return.
        return qRgb(Entry[2], Entry[1], Entry[0]);
    };
    // The leftmost pixel is a byte's highest bit. X = 10 is in byte 1, shifted right by 7 - 2 = 5.
    if (Bits == 1)
        return FromPalette((Row[X / 8] >> (7 - X % 8)) & 1);
    if (Bits == 8)
        return FromPalette(Row[X]);
    return qRgb(Row[3 * X + 2], Row[3 * X + 1], Row[3 * X]);
}

QString Hex(QRgb Color)
{
    // The mask drops the alpha byte that qRgb sets to 255. Leading zeros are not written, so black
    // shows as "0".
    return QString::number(Color & 0xFFFFFF, 16);
}

} // namespace

TEST_F(TwainSane, EveryFramePathGivesThePicture)
{
    struct Row
    {
        const char *What;
        QStringList Options;
        int BitCount;
        const char *SameAs; // a row whose DIB this one must equal byte for byte
    };
    const QString Grid = "test-picture Grid", Pattern = "test-picture \"Color pattern\"";
    // Order matters: a row named in SameAs must come earlier, because Done would otherwise supply
    // an empty DIB and the comparison would fail. The two pairs show that 16-bit grey is reduced
    // to the 8-bit picture and that three separate passes combine to the one-pass colours.
    const Row Rows[] = {
        {"grey 8", {Grid, "mode Gray", "depth 8"}, 8, nullptr},
        {"grey 16", {Grid, "mode Gray", "depth 16"}, 8, "grey 8"},
        {"grey 1", {Grid, "mode Gray", "depth 1"}, 1, nullptr},
        {"hand scanner", {Grid, "mode Gray", "depth 8", "hand-scanner true"}, 8, nullptr},
        {"colour", {Pattern, "mode Color", "depth 8"}, 24, nullptr},
        {"three-pass", {Pattern, "mode Color", "depth 8", "three-pass true"}, 24, "colour"},
        {"colour 16", {Pattern, "mode Color", "depth 16"}, 24, nullptr},
    };
    std::map<QString, TTwainDIB> Done;
    for (const Row &R : Rows) {
        // Built anew for each row, so one row's options do not carry over to the next.
        TSaneTestBackend Backend(R.Options);
        TBoxes Boxes;
        const TTwainDIB DIB = ScanWith();
        ASSERT_FALSE(DIB.isEmpty()) << R.What << ": " << Boxes.Texts.join(' ').toStdString();
        EXPECT_EQ(TwainDIBBitCount(DIB), R.BitCount) << R.What;
        // A hand scanner has no scan area: its width is the device's, its height what it sent.
        const bool Hand = QString(R.What) == "hand scanner";
        if (!Hand) {
            EXPECT_EQ(TwainDIBWidth(DIB), 200) << R.What;
        }
        // Equal bytes include the header, so these rows need no height check of their own.
        if (R.SameAs)
            EXPECT_TRUE(DIB == Done[R.SameAs]) << R.What << " differs from " << R.SameAs;
        else if (!Hand)
            EXPECT_EQ(TwainDIBHeight(DIB), 200) << R.What;
        else
            EXPECT_GT(TwainDIBHeight(DIB), 0);
        EXPECT_EQ(TwainState(), 1) << R.What;
        Done[R.What] = DIB;
    }
    // The grid's squares are 10 mm, 100 pixels at 254 dpi: neighbours differ, diagonals match.
    for (const char *What : {"grey 8", "grey 1"}) {
        const TTwainDIB &DIB = Done[What];
        // A lies in the first square, B in its right-hand neighbour and C diagonally below. Either
        // may be the black one, but the pair has to be pure black and pure white.
        const QRgb A = DIBPixel(DIB, 50, 50), B = DIBPixel(DIB, 150, 50), C = DIBPixel(DIB, 150, 150);
        EXPECT_NE(A, B) << What;
        EXPECT_EQ(A, C) << What;
        EXPECT_TRUE((A == qRgb(0, 0, 0) && B == qRgb(255, 255, 255)) ||
                    (A == qRgb(255, 255, 255) && B == qRgb(0, 0, 0)))
            << What << ": " << Hex(A).toStdString() << " " << Hex(B).toStdString();
        // Columns 99 and 100 sit on either side of the edge between two squares, so a picture
        // shifted by a single pixel fails here although the square centres would still match.
        EXPECT_EQ(DIBPixel(DIB, 99, 10), A) << What;
        EXPECT_EQ(DIBPixel(DIB, 100, 10), B) << What;
    }
    // The colour pattern is not grey: some pixel has channels that differ.
    const TTwainDIB &Colour = Done["colour"];
    bool Coloured = false;
    // Looks at every seventh pixel both ways, at most 29 * 29, and stops at the first coloured
    // one.
    for (int Y = 0; Y < 200 && !Coloured; Y += 7)
        for (int X = 0; X < 200 && !Coloured; X += 7) {
            const QRgb P = DIBPixel(Colour, X, Y);
            Coloured = qRed(P) != qGreen(P) || qGreen(P) != qBlue(P);
        }
    EXPECT_TRUE(Coloured);
}

TEST_F(TwainSane, AFeederGivesOnlyItsFirstPage)
{
    TSaneTestBackend Backend({"test-picture Grid", "scan-source \"Automatic Document Feeder\""});
    // The second round shows that pages left in the feeder by the first do not disturb a new
    // acquisition; the height of 200 shows that pages are not joined into one picture.
    for (int Page = 0; Page < 2; ++Page) {
        const TTwainDIB DIB = ScanWith();
        ASSERT_FALSE(DIB.isEmpty()) << Page;
        EXPECT_EQ(TwainDIBHeight(DIB), 200) << Page;
    }
}

TEST_F(TwainSane, ADefaultSourceThatCannotBeOpened)
{
    TSaneTestBackend Backend;
    // Names a device the backend does not have, so opening fails before any dialog and no answer
    // is registered. The box's TWCC_NODS is condition 3, which TwainCodesOfStatus gives for status
    // 4 while opening.
    WriteSetting("Software\\Morvane\\Scan", "Default Source", "test:9");
    TBoxes Boxes;
    EXPECT_TRUE(TwainAcquireDIB(&Window, 0).isEmpty());
    EXPECT_EQ(Boxes.Texts,
              QStringList{"Unable to open default Data Source.\nSource Manager operation failed\n"
                          "RC:   TWRC_FAILURE\nCC:   TWCC_NODS (No Data Source)"});
    EXPECT_EQ(TwainState(), 1);
}

TEST_F(TwainSane, AReadErrorIsShownInTheSourcesDialogAndCancelGivesNothing)
{
    const struct
    {
        const char *Code, *Shown;
    } Cases[] = {
        {"SANE_STATUS_IO_ERROR", "Error during device I/O"},
        // The device ends the image before sending any of it.
        {"SANE_STATUS_EOF", "The scan is empty: the scanner sent no picture."},
    };
    for (const auto &Case : Cases) {
        // The checks are made in a shared helper, so the trace is what tells which status code a
        // failure belongs to.
        SCOPED_TRACE(Case.Code);
        ExpectReadErrorShown(QStringLiteral("read-status-code %1").arg(Case.Code), Case.Shown);
    }
}

void TwainSane::ExpectReadErrorShown(const QString &Option, const QString &Shown)
{
    TSaneTestBackend Backend({Option});
    TBoxes Boxes;
    QString Status;
    bool WindowWasDisabled = false;
    bool Clicked = false;
    // Returning false asks to be called again, which makes this a small sequence: the first call
    // presses Scan, later ones wait for a result in the status label, and the last records it and
    // cancels. The dialog stays open after a read error, so without that Cancel the acquisition
    // would not return.
    WhenDialogShows("TwainSourceDialog", [&](QDialog *Dialog) {
        WindowWasDisabled = !Window.isEnabled();
        auto *Label = Dialog->findChild<QLabel *>("lblStatus");
        if (!Clicked) {
            // Set before the click, so that a call arriving while the click is being handled would
            // not press Scan again.
            Clicked = true;
            ClickButton(Dialog, "btnScan");
            return false;
        }
        // An empty label or "Scanning..." means that no result has arrived yet.
        if (Label->text().isEmpty() || Label->text() == "Scanning...")
            return false;
        Status = Label->text();
        ClickButton(Dialog, "btnCancel");
        return true;
    });
    EXPECT_TRUE(TwainAcquireDIB(&Window, 0).isEmpty());
    EXPECT_EQ(Status, Shown);
    // A read error belongs in the source's own dialog and must not be repeated in a message box.
    EXPECT_TRUE(Boxes.Texts.isEmpty());
    EXPECT_TRUE(WindowWasDisabled);
    EXPECT_TRUE(Window.isEnabled());
    EXPECT_EQ(TwainState(), 1);
}

TEST_F(TwainSane, PixelTypesNegotiateTheMode)
{
    struct Row
    {
        int Mask;
        QStringList Modes; // what the source's dialog offers
        int BitCount;      // 0: nothing in common
    };
    // Each mask bit stands for one pixel type: 0 Lineart, 1 Gray, 2 Color, while 3 matches no mode
    // of the backend. With bits 0 and 1 both are offered, and scanning without a choice gives 1
    // bit, although the backend was set to Color.
    const Row Rows[] = {
        {1 << 0, {"Lineart"}, 1}, {1 << 1, {"Gray"}, 8}, {(1 << 0) | (1 << 1), {"Lineart", "Gray"}, 1},
        {1 << 2, {"Color"}, 24},  {1 << 3, {}, 0},
    };
    for (const Row &R : Rows) {
        TSaneTestBackend Backend({"mode Color", "depth 8"});
        TBoxes Boxes;
        QStringList Offered;
        // With nothing in common the acquisition ends before a dialog opens, so no answer is
        // registered that would stay unused.
        if (R.BitCount != 0)
            WhenDialogShows("TwainSourceDialog", [&Offered](QDialog *Dialog) {
                auto *Mode = Dialog->findChild<QComboBox *>("cbMode");
                for (int I = 0; I < Mode->count(); ++I)
                    Offered << Mode->itemText(I);
                ClickButton(Dialog, "btnScan");
                return true;
            });
        const TTwainDIB DIB = TwainAcquireDIB(&Window, R.Mask);
        if (R.BitCount == 0) {
            EXPECT_TRUE(DIB.isEmpty());
            EXPECT_EQ(
                Boxes.Texts,
                QStringList{"Failed to negotiate Pixel Type.\nApp and source found NO values in common"});
            // Without a dialog Offered stays empty and there is no picture, so the checks below do
            // not apply.
            continue;
        }
        EXPECT_EQ(Offered, R.Modes) << R.Mask << Boxes.Texts.join(" / ").toStdString();
        EXPECT_EQ(TwainDIBBitCount(DIB), R.BitCount) << R.Mask;
    }
}

TEST_F(TwainSane, CancelGivesNothingAndNoBox)
{
    TSaneTestBackend Backend;
    TBoxes Boxes;
    WhenDialogShows("TwainSourceDialog", [](QDialog *Dialog) {
        ClickButton(Dialog, "btnCancel");
        return true;
    });
    // A cancelled dialog and a failure both give an empty DIB; the absence of a box is what tells
    // them apart.
    EXPECT_TRUE(TwainAcquireDIB(&Window, 0).isEmpty());
    EXPECT_TRUE(Boxes.Texts.isEmpty());
    EXPECT_EQ(TwainState(), 1);
}
