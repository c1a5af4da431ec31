// The image-properties window on files made here, a large one, a missing one and the corpora.
#include "viewer/FileProp.h"
#include "common/QtPrinters.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PGImage.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks what the image-properties window shows for a given path. The fixture registers the
// standard formats before a test body runs, and ShowOn then hands a path to the window, shows it
// and hides it again. The labels keep their text after hiding, so the tests read them back by
// caption through Value. One window serves several files in a row, so whatever an earlier file
// left behind must be replaced or blanked by the next.
class FilePropTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterStandardFileFormats(); }
    // Shows the window on Path as the callers do, and takes it down again.
    void ShowOn(const QString &Path)
    {
        Window.FileName = Path;
        Window.show();
        Window.hide();
    }
    QString Value(const char *Caption) const
    {
        // A caption without a label gives a text that is not empty, so a comparison with "" fails
        // for it instead of passing by accident.
        const QLabel *Label = Window.Value(Caption);
        return Label ? Label->text() : QStringLiteral("<no label>");
    }
    TfrmFileProp Window;
    QTemporaryDir Dir;
};

TEST_F(FilePropTest, DescribesPicturesAndShowsSmallOnes)
{
    const struct
    {
        const char *Name;
        int Width, Height;
        bool Preview;
    } Cases[] = {
        {"small.png", 30, 20, true},
        {"small.bmp", 7, 5, true},
        // 1600 x 1550 x 3 bytes is about 7 MB: described, not loaded.
        {"large.bmp", 1600, 1550, false},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const QString Path = Dir.path() + '/' + Case.Name;
        QImage Image(Case.Width, Case.Height, QImage::Format_RGB888);
        Image.fill(Qt::yellow);
        ASSERT_TRUE(Image.save(Path));
        ShowOn(Path);
        EXPECT_EQ(Value("FileName"), Path);
        // Whole kilobytes plus one: a file of 500 bytes reads 1K, and one of exactly 2048 bytes
        // reads 3K.
        EXPECT_EQ(Value("File Size"), QString::number(QFile(Path).size() / 1024 + 1) + "K");
        EXPECT_FALSE(Value("File Date").isEmpty());
        EXPECT_FALSE(Value("Type").isEmpty());
        EXPECT_EQ(Value("Width"), QString::number(Case.Width));
        EXPECT_EQ(Value("Height"), QString::number(Case.Height));
        EXPECT_EQ(Value("BitsPerPixel"), "24");
        EXPECT_EQ(Value("GraphicCount"), "1");
        // ShowOn has already hidden the window, so isVisible() would be false here; isVisibleTo()
        // tells whether the picture would appear with its window.
        EXPECT_EQ(Window.PGImage2()->isVisibleTo(&Window), Case.Preview);
        EXPECT_EQ(!Window.PGImage2()->IsEmpty(), Case.Preview);
    }
}

TEST_F(FilePropTest, AMissingFileShowsOnlyItsName)
{
    ShowOn(Dir.path() + "/small.png");
    ShowOn(Dir.path() + "/gone.png");
    EXPECT_EQ(Value("FileName"), Dir.path() + "/gone.png");
    for (const char *Caption : {"File Date", "File Size", "Type", "Width", "Colors"})
        EXPECT_EQ(Value(Caption), "") << Caption;
    EXPECT_FALSE(Window.PGImage2()->isVisibleTo(&Window));
}

TEST_F(FilePropTest, TheBackgroundFadesFromRedToBlack)
{
    const TPixelGraphic *Background = Window.PGImage1()->PeekPixelGraphic();
    ASSERT_TRUE(Background);
    ASSERT_EQ(Background->GetWidth(), 364);
    const std::uint8_t *Row = Background->GetScanLine(0);
    // Blue, green, red: 140 at the left, 140 - 363 * 140 / 364 at the right.
    EXPECT_EQ(Row[2], 140);
    // Integer division: 363 * 140 = 50820, over 364 gives 139, so the last pixel still has a red
    // of 1.
    EXPECT_EQ(Row[363 * 3 + 2], 140 - 363 * 140 / 364);
    // Both bytes are unsigned, so a sum of 0 means that blue and green are each 0.
    EXPECT_EQ(Row[100 * 3] + Row[100 * 3 + 1], 0);
}

TEST_F(FilePropTest, EveryCorpusFileIsDescribedOrLeftUnrecognised)
{
    const QString Corpora = MORVANE_CORPORA_DIR;
    // A machine without the corpora skips the test instead of failing it.
    if (!QFileInfo(Corpora).isDir())
        GTEST_SKIP() << "no corpora at " << Corpora.toStdString();
    int Files = 0;
    QDirIterator It(Corpora, QDir::Files, QDirIterator::Subdirectories);
    while (It.hasNext()) {
        const QString Path = It.next();
        ShowOn(Path);
        ++Files;
        // Recognised files have their dimensions; the others only their name, date and size.
        if (!Value("Type").isEmpty())
            EXPECT_FALSE(Value("Width").isEmpty()) << Path.toStdString();
        else
            EXPECT_FALSE(Window.PGImage2()->isVisibleTo(&Window)) << Path.toStdString();
    }
    // Without this, an empty corpora folder would pass with nothing looked at.
    EXPECT_GT(Files, 0);
}

} // namespace
