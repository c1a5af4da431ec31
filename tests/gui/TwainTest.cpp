#include "common/SaneTestBackend.h"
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

namespace {

// A packed DIB of Width x Height at BitCount with a grey palette for paletted depths; the header's
// image size is 0 and the rows hold Fill.
TTwainDIB MakeDIB(int Width, int Height, int BitCount, std::uint8_t Fill = 0x5A)
{
    const int Colors = BitCount <= 8 ? 1 << BitCount : 0;
    const int Stride = (BitCount * Width + 31) / 32 * 4;
    TTwainDIB DIB(40 + 4 * Colors + Stride * Height, char(Fill));
    std::memset(DIB.data(), 0, 40 + 4 * Colors);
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

std::uint32_t Int32At(const QByteArray &Bytes, int Offset)
{
    std::uint32_t Value = 0;
    std::memcpy(&Value, Bytes.constData() + Offset, 4);
    return Value;
}

QByteArray ReadAll(const QString &Name)
{
    QFile File(Name);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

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
    ~TBoxes() { TwainHooks() = {}; }
};

} // namespace

TEST(TwainSaveDIB, WritesTheComputedImageSizeIntoTheFileAndTheHeader)
{
    QTemporaryDir Dir;
    TTwainDIB DIB = MakeDIB(3, 2, 8, 200);
    const QString Name = Dir.filePath("scan.bmp");
    ASSERT_EQ(TwainSaveDIBToFile(DIB, Name), 0);
    EXPECT_EQ(Int32At(DIB, 20), 8u) << "two rows of 4 bytes, kept in the DIB's own header";
    const QByteArray File = ReadAll(Name);
    ASSERT_EQ(File.size(), 14 + 40 + 1024 + 8);
    EXPECT_EQ(File.left(2), "BM");
    EXPECT_EQ(Int32At(File, 2), std::uint32_t(File.size()));
    EXPECT_EQ(Int32At(File, 10), 14u + 40 + 1024);
    const QImage Image(Name);
    ASSERT_EQ(Image.size(), QSize(3, 2));
    EXPECT_EQ(qGray(Image.pixel(2, 1)), 200);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"scan.bmp"}) << "no temporary file left";
}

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
    const Case Cases[] = {
        {"rows past the block", [&](TTwainDIB &D) { Put(D, 8, 3000); }},
        {"a colour table past the block", [&](TTwainDIB &D) { Put(D, 32, 200000); }},
        {"a header larger than the block", [&](TTwainDIB &D) { Put(D, 0, 5000); }},
        {"a compressed DIB without its size", [&](TTwainDIB &D) { Put(D, 16, 1); }},
        {"a compressed size past the block", [&](TTwainDIB &D) { Put(D, 16, 1), Put(D, 20, 1 << 20); }},
        {"a block cut short", [&](TTwainDIB &D) { D.chop(1); }},
    };
    for (const Case &C : Cases) {
        QTemporaryDir Dir;
        const QString Name = Dir.filePath("kept.bmp");
        QFile Old(Name);
        ASSERT_TRUE(Old.open(QIODevice::WriteOnly));
        Old.write("old");
        Old.close();
        TTwainDIB DIB = MakeDIB(5, 4, 8);
        C.Damage(DIB);
        EXPECT_EQ(TwainSaveDIBToFile(DIB, Name), -4) << C.What;
        EXPECT_EQ(ReadAll(Name), "old") << C.What;
        EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files).size(), 1) << C.What;
    }
}

TEST(TwainSaveDIB, NamesAndFailures)
{
    QTemporaryDir Dir;
    TTwainDIB DIB = MakeDIB(2, 2, 24);
    QString Answer;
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
    EXPECT_EQ(TwainSaveDIBToFile(DIB, Dir.filePath("missing/x.bmp")), -2);
    TTwainDIB Empty;
    EXPECT_EQ(TwainSaveDIBToFile(Empty, Dir.filePath("empty.bmp")), -3);
    TwainHooks() = {};
}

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
    const std::vector<TScanFrameView> Frames = {{0, 2, 10, 1, 1, &Row}};
    const TTwainDIB DIB = PackScanFrames(Frames, 254, 1 << 20);
    ASSERT_EQ(TwainDIBBitCount(DIB), 1);
    EXPECT_EQ(TwainDIBColorCount(DIB), 2);
    EXPECT_EQ(Int32At(DIB, 24), 10000u) << "254 dpi in pixels per metre";
    EXPECT_EQ(std::uint8_t(DIB[48]), 0x0F);
    EXPECT_EQ(std::uint8_t(DIB[49]), 0x00) << "the bits past the row's end are clear";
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
        static const bool Present = TSaneTestBackend::Present();
        if (!Present)
            GTEST_SKIP() << "SANE and its test backend are not installed";
        TwainSetHideUI(false);
    }
    void TearDown() override { TwainHooks() = {}; }

    // Acquires with the source's dialog answered by Scan at Resolution dpi.
    TTwainDIB ScanWith(int Mask = 0, int Resolution = 254)
    {
        WhenDialogShows("TwainSourceDialog", [Resolution](QDialog *Dialog) {
            Dialog->findChild<QSpinBox *>("seResolution")->setValue(Resolution);
            ClickButton(Dialog, "btnScan");
            return true;
        });
        return TwainAcquireDIB(&Window, Mask);
    }

    QWidget Window;
};

TEST_F(TwainSane, AvailabilityIsDecidedOnce)
{
    TSaneTestBackend Backend;
    const QString Real = Scan::LibraryName();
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
    Scan::SetLibraryName(Real);
    EXPECT_EQ(Boxes.Texts, QStringList{"Unable to load Source Manager (libsane-not-here.so.1)"});
}

TEST_F(TwainSane, TheChosenSourceBecomesTheDefault)
{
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
