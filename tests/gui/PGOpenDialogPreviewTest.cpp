// The picture file dialogs' preview: what the preview thread builds from a file (scaled to the
// panel, reduced to the screen's colours, or nothing for a file it cannot read), where the panel
// draws it, the information lines, and the form's handling of selections: quick changes start one
// load and show only the last selection's picture, a late picture of an earlier selection is freed
// unseen, and a thread still at work when the form goes is stopped and its picture freed.
#include "imagelib/gui/PGOpenDialogPreview.h"
#include "TestPictures.h"
#include "common/TestFiles.h"
#include "corpora/Manifest.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PGMeta.h"
#include "imagelib/gui/PGOpenDialog.h"
#include "platform/screen/ScreenInfo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

class PGOpenDialogPreview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStandardFileFormats();
        ASSERT_TRUE(FFolder.isValid());
    }

    // A Width x Height picture of the test pattern saved as Name in the test's folder.
    std::string Save(const std::string &Name, int Width, int Height, TPGBitCount BitCount = pgbc24)
    {
        const TDepthCase Case{"", BitCount, BitCount == pgbc24 ? 0 : 9};
        const auto Picture = MakeTestPicture(Case, Width, Height);
        const std::string Path = Make(Name);
        Picture->SaveToFile(Path);
        return Path;
    }
    std::string Make(const std::string &Name) const
    {
        return FFolder.filePath(QString::fromStdString(Name)).toStdString();
    }
    void Write(const std::string &Name, const QByteArray &Bytes) const
    {
        WriteBytes(QString::fromStdString(Make(Name)), Bytes);
    }

    QTemporaryDir FFolder;
};

std::unique_ptr<TPixelGraphic> BuildPreview(const std::string &Path, int Depth, int Max = 100,
                                            TPaletteIdent Palette8 = pOptimized252Sys16)
{
    TOpenDialogPreviewSettings Settings;
    Settings.MaxWidth = Max;
    Settings.MaxHeight = Max;
    Settings.ScreenDepth = Depth;
    Settings.Palette8BitSys8BitGraphic = Palette8;
    TCreateOpenSaveDialogPaintPGThread Thread(false, nullptr, 0, Path, Settings);
    return Thread.Build();
}

TEST_F(PGOpenDialogPreview, ScaledToThePanelAndReducedToTheScreen)
{
    struct TCase
    {
        const char *What;
        const char *Name;
        int Width, Height;
        TPGBitCount BitCount;
        int Depth;
        TPaletteIdent Palette8;
        int ExpectedWidth, ExpectedHeight;
        TPGBitCount ExpectedBitCount;
    } const Cases[] = {
        {"small stays as it is", "small.bmp", 20, 10, pgbc24, 24, pOptimized252Sys16, 20, 10, pgbc24},
        {"small paletted stays paletted", "small8.bmp", 20, 10, pgbc8, 32, pOptimized252Sys16, 20, 10, pgbc8},
        {"wide is fitted across", "wide.bmp", 400, 100, pgbc24, 24, pOptimized252Sys16, 100, 25, pgbc24},
        {"tall is fitted down", "tall.png", 50, 400, pgbc24, 24, pOptimized252Sys16, 12, 100, pgbc24},
        {"a 1-pixel line keeps a pixel", "line.bmp", 1000, 1, pgbc24, 24, pOptimized252Sys16, 100, 1, pgbc24},
        {"8-bit screen: optimal palette", "wide8.bmp", 400, 100, pgbc24, 8, pOptimized252Sys16, 100, 25,
         pgbc8},
        {"4-bit screen: 16 colours", "wide4.bmp", 400, 100, pgbc24, 4, pOptimized252Sys16, 100, 25, pgbc4},
        {"8-bit screen, paletted, own palette", "own.bmp", 20, 10, pgbc8, 8, pSource, 20, 10, pgbc8},
        {"8-bit screen, paletted, grey palette", "grey.bmp", 20, 10, pgbc8, 8, pGray256, 20, 10, pgbc8},
    };
    for (const TCase &Case : Cases) {
        const std::string Path = Save(Case.Name, Case.Width, Case.Height, Case.BitCount);
        const auto Preview = BuildPreview(Path, Case.Depth, 100, Case.Palette8);
        ASSERT_NE(Preview, nullptr) << Case.What;
        EXPECT_EQ(Preview->GetWidth(), Case.ExpectedWidth) << Case.What;
        EXPECT_EQ(Preview->GetHeight(), Case.ExpectedHeight) << Case.What;
        EXPECT_EQ(Preview->GetBitCount(), Case.ExpectedBitCount) << Case.What;
        EXPECT_FALSE(Preview->GetOnProgress()) << Case.What << ": the picture still calls the thread";
    }

    // Pixels: unscaled true colour is the file's; the 4-bit screen's copy uses the 16 system colours.
    const auto Small = BuildPreview(Make("small.bmp"), 24);
    const TDepthCase True{"", pgbc24, 0};
    for (int Y = 0; Y < 10; ++Y)
        for (int X = 0; X < 20; ++X)
            ASSERT_EQ(Small->GetPixelColor(X, Y), ExpectedColor(True, X, Y)) << "at " << X << ", " << Y;
    EXPECT_EQ(BuildPreview(Make("wide4.bmp"), 4)->GetPaletteIdent(), pSys16);
    const auto Own = BuildPreview(Make("own.bmp"), 8, 100, pSource);
    EXPECT_EQ(Own->GetPaletteEntry(3), TestPaletteColor(3));
    EXPECT_EQ(BuildPreview(Make("grey.bmp"), 8, 100, pGray256)->GetPaletteIdent(), pGray256);
}

TEST_F(PGOpenDialogPreview, FilesThatAreNoPicturesGiveNone)
{
    Write("text.bmp", "This is not a bitmap at all, just words.\n");
    Write("empty.png", "");
    const QByteArray Png = ReadBytes(QString::fromStdString(Save("whole.png", 64, 64)));
    ASSERT_NE(Png, kMissingFile);
    Write("truncated.png", Png.left(Png.size() / 3));
    ASSERT_EQ(mkfifo(Make("pipe.bmp").c_str(), 0600), 0);
    ASSERT_TRUE(QDir(FFolder.path()).mkdir("folder.bmp"));
    for (const char *Name : {"text.bmp", "empty.png", "pipe.bmp", "folder.bmp", "missing.bmp"})
        EXPECT_EQ(BuildPreview(Make(Name), 24), nullptr) << Name;
    // The PNG reader keeps the rows it could read (its warning is ignored here).
    if (const auto Part = BuildPreview(Make("truncated.png"), 24)) {
        EXPECT_EQ(Part->GetWidth(), 64);
        EXPECT_EQ(Part->GetHeight(), 64);
    }
}

TEST(OpenDialogPanels, PreviewRectangle)
{
    struct TCase
    {
        const char *What;
        int PW, PH;
        QRect Expected;
    } const Cases[] = {
        {"smaller: centred at its size", 20, 10, QRect(40, 35, 20, 10)},
        {"fits exactly inside the border", 96, 76, QRect(2, 2, 96, 76)},
        {"wider: fitted across", 400, 100, QRect(2, 28, 96, 24)},
        {"taller: fitted down", 100, 400, QRect(40, 2, 19, 76)},
    };
    for (const TCase &Case : Cases)
        EXPECT_EQ(OpenDialogPreviewRect(QRect(0, 0, 100, 80), Case.PW, Case.PH), Case.Expected) << Case.What;
}

TEST(OpenDialogPanels, InformationLines)
{
    TGraphicInfo Info;
    Info.Width = 640;
    Info.Height = 480;
    Info.ColorText = "256";
    Info.BitCount = 8;
    EXPECT_EQ(OpenDialogInfoLines(Info), QStringList{"640x480x256 8 bit"});
    Info.Description = "GIF";
    Info.Remarks = "interlaced";
    Info.ImageCount = 3;
    EXPECT_EQ(OpenDialogInfoLines(Info), (QStringList{"GIF", "interlaced", "640x480x256 8 bit, 3"}));
}

TEST(OpenDialogPanels, ClockHands)
{
    // At the start both hands point up; half way through stage 1 the minute hand points down.
    EXPECT_EQ(OpenDialogClockHands(1, 0), std::make_pair(QPoint(7, 1), QPoint(7, 0)));
    EXPECT_EQ(OpenDialogClockHands(1, 50).second, QPoint(7, 14));
    // Stage 4 starts at a quarter past on the hour hand.
    EXPECT_EQ(OpenDialogClockHands(4, 0).first, QPoint(13, 7));
}

// The form of an open dialog, not run: its selection signal is driven directly.
class PGOpenDialogForm : public PGOpenDialogPreview
{
protected:
    bool WaitForShown(TPGOpenDialogForm &Form, int Count)
    {
        return QTest::qWaitFor([&] { return Form.PreviewsShown() >= Count; }, 10000);
    }
    TPGOpenDialog FDialog;
};

TEST_F(PGOpenDialogForm, QuickSelectionChangesShowOnlyTheLastPreview)
{
    const std::string A = Save("a.bmp", 30, 20), B = Save("b.png", 40, 10), C = Save("c.bmp", 10, 30);
    TPGOpenDialogForm Form(FDialog, nullptr);
    for (const std::string &Path : {A, B, C, A, C})
        emit Form.currentChanged(QString::fromStdString(Path));
    EXPECT_TRUE(Form.SelectionTimer().isActive());
    EXPECT_EQ(Form.PreviewsStarted(), 0) << "no load before the selection rests";
    ASSERT_TRUE(WaitForShown(Form, 1));
    QTest::qWait(300);
    EXPECT_EQ(Form.PreviewsStarted(), 1);
    EXPECT_EQ(Form.PreviewsShown(), 1);
    ASSERT_NE(Form.PreviewPicture(), nullptr);
    EXPECT_EQ(Form.PreviewPicture()->GetWidth(), 10);
    EXPECT_EQ(Form.PreviewPicture()->GetHeight(), 30);
    EXPECT_TRUE(Form.InfoValid());
    EXPECT_EQ(Form.Info().Width, 10);

    // A picture of an earlier preview that arrives late goes with its event, unseen.
    const TPixelGraphic *Shown = Form.PreviewPicture();
    auto Stale = std::make_unique<TPixelGraphic>();
    Stale->SetSize(5, 5, pgbc24);
    QCoreApplication::postEvent(&Form, new TOpenDialogPictureEvent(0, std::move(Stale)));
    QCoreApplication::postEvent(&Form, new TOpenDialogClockEvent(0, 16, 50));
    QCoreApplication::processEvents();
    EXPECT_EQ(Form.PreviewPicture(), Shown);

    // A new selection drops the preview at once, before its own is ready.
    emit Form.currentChanged(QString::fromStdString(B));
    EXPECT_EQ(Form.PreviewPicture(), nullptr);
    EXPECT_FALSE(Form.InfoValid());
    ASSERT_TRUE(WaitForShown(Form, 2));
    ASSERT_NE(Form.PreviewPicture(), nullptr);
    EXPECT_EQ(Form.PreviewPicture()->GetWidth(), 40);
    Form.grab(); // paints both panels with a picture and its information
}

TEST_F(PGOpenDialogForm, ALoadGivenUpForANewerSelectionIsNeverShown)
{
    const std::string Big = Save("big.bmp", 1500, 1500), Small = Save("small.bmp", 12, 8);
    TPGOpenDialogForm Form(FDialog, nullptr);
    emit Form.currentChanged(QString::fromStdString(Big));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form.PreviewsStarted() == 1; }, 5000));
    emit Form.currentChanged(QString::fromStdString(Small));
    ASSERT_TRUE(WaitForShown(Form, 1));
    QTest::qWait(200);
    ASSERT_NE(Form.PreviewPicture(), nullptr);
    EXPECT_EQ(Form.PreviewPicture()->GetWidth(), 12);
    EXPECT_EQ(Form.PreviewPicture()->GetHeight(), 8);
}

TEST_F(PGOpenDialogForm, APreviewOutlivingTheFormIsHarmless)
{
    const std::string Big = Save("big.bmp", 1500, 1500), Small = Save("small.bmp", 12, 8);
    // Closed while the thread loads: the thread is stopped and frees its picture.
    {
        auto Form = std::make_unique<TPGOpenDialogForm>(FDialog, nullptr);
        emit Form->currentChanged(QString::fromStdString(Big));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form->PreviewsStarted() == 1; }, 5000));
        QElapsedTimer Clock;
        Clock.start();
        Form.reset();
        EXPECT_LT(Clock.elapsed(), 3 * 60 * 1000); // a hang guard: the thread is stopped, not waited for
    }
    // Closed after the thread posted its picture, before the event was delivered: Qt frees the
    // event, and the picture with it.
    {
        auto Form = std::make_unique<TPGOpenDialogForm>(FDialog, nullptr);
        emit Form->currentChanged(QString::fromStdString(Small));
        Form->StartPreview();
        ASSERT_EQ(Form->PreviewsStarted(), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(Form->PreviewsShown(), 0);
        Form.reset();
    }
    QTest::qWait(100);
}

TEST_F(PGOpenDialogForm, FilesThatAreNoPicturesGiveNoTextAndNoThread)
{
    Write("text.bmp", "no picture here");
    ASSERT_EQ(mkfifo(Make("pipe.png").c_str(), 0600), 0);
    TPGOpenDialogForm Form(FDialog, nullptr);
    for (const char *Name : {"text.bmp", "pipe.png", "missing.tga"}) {
        emit Form.currentChanged(QString::fromStdString(Make(Name)));
        Form.StartPreview();
        EXPECT_FALSE(Form.InfoValid()) << Name;
        Form.grab();
    }
    EXPECT_EQ(Form.PreviewsStarted(), 0);
    EXPECT_EQ(Form.PreviewPicture(), nullptr);
}

TEST_F(PGOpenDialogForm, ALargePictureIsFittedInsideThePanelsBorder)
{
    const std::string Big = Save("big.png", 1200, 1200);
    TPGOpenDialogForm Form(FDialog, nullptr);
    emit Form.currentChanged(QString::fromStdString(Big));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form.PreviewsStarted() == 1; }, 5000));
    // While the load goes on the clock is painted in its place.
    QCoreApplication::postEvent(&Form, new TOpenDialogClockEvent(Form.Generation(), 16, 30));
    QCoreApplication::processEvents();
    Form.PreviewPanel->grab();
    ASSERT_TRUE(WaitForShown(Form, 1));
    ASSERT_NE(Form.PreviewPicture(), nullptr);
    const int Side = std::min(Form.PreviewPanel->width(), Form.PreviewPanel->height()) - 4;
    EXPECT_EQ(Form.PreviewPicture()->GetWidth(), Side);
    EXPECT_EQ(Form.PreviewPicture()->GetHeight(), Side);
}

TEST_F(PGOpenDialogForm, PanelsSitInTheDialogsLayout)
{
    TPGOpenDialogForm Form(FDialog, nullptr);
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    EXPECT_TRUE(Form.PreviewPanel->isVisible());
    EXPECT_TRUE(Form.InfoPanel->isVisible());
    EXPECT_GT(Form.PreviewPanel->width(), 60);
    EXPECT_LT(Form.PreviewPanel->geometry().bottom(), Form.InfoPanel->geometry().top());
    EXPECT_TRUE(Form.testOption(QFileDialog::DontUseNativeDialog));
    // Both panels lie whole inside the dialog at the size it opens with.
    for (const QWidget *Panel : {Form.PreviewPanel, Form.InfoPanel}) {
        const QRect Inside(Panel->mapTo(&Form, QPoint(0, 0)), Panel->size());
        EXPECT_TRUE(Form.rect().contains(Inside))
            << Panel->objectName().toStdString() << " at " << Inside.x() << ", " << Inside.y() << " size "
            << Inside.width() << " x " << Inside.height() << " in " << Form.width() << " x " << Form.height();
    }
    Form.hide();
}

// Every file of the corpora gives a picture or none: never a crash, a hang or a leak. Screens of
// 24, 8 and 4 bits take turns, so the reductions see the files too. The files are shared among
// shards, each a test of its own, so that none runs for many minutes under the sanitizers.
constexpr int kPreviewShards = 6;

class PGOpenDialogPreviewCorpus : public testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P(Shards, PGOpenDialogPreviewCorpus, testing::Range(0, kPreviewShards));

TEST_P(PGOpenDialogPreviewCorpus, EveryFileGivesAPictureOrNone)
{
    RegisterStandardFileFormats();
    RegisterMetafileFormats();
    const std::filesystem::path Root = CorporaDir();
    std::error_code Error;
    if (!std::filesystem::is_directory(Root, Error))
        GTEST_SKIP() << "no corpora at " << Root;
    std::vector<std::string> Files;
    for (const auto &Folder : std::filesystem::directory_iterator(Root))
        if (Folder.is_directory())
            for (const auto &Entry : std::filesystem::recursive_directory_iterator(Folder.path()))
                if (Entry.is_regular_file())
                    Files.push_back(Entry.path().string());
    ASSERT_FALSE(Files.empty());
    std::sort(Files.begin(), Files.end());
    Files = CorpusShard(Files, GetParam(), kPreviewShards);
    std::atomic<std::size_t> Next{0};
    std::atomic<int> Pictures{0};
    const auto Work = [&] {
        for (std::size_t I = Next++; I < Files.size(); I = Next++) {
            const int Depths[] = {24, 8, 4};
            if (BuildPreview(Files[I], Depths[I % 3], 136))
                ++Pictures;
        }
    };
    std::vector<std::thread> Workers;
    for (int T = 0; T < 4; ++T)
        Workers.emplace_back(Work);
    for (auto &Worker : Workers)
        Worker.join();
    EXPECT_GT(Pictures.load(), int(Files.size() / 3));
}

} // namespace
