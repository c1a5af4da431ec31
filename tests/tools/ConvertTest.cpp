// The converter and its transparency picker on a real temporary folder and a real trash, with the
// window's boxes answered by script and the picker driven with the mouse.
#include "tools/Convert.h"
#include "common/QtPrinters.h"
#include "imagelib/core/FileFormat.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/core/Palettes.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PGImage.h"
#include "platform/files/FileNames.h"
#include "platform/settings/Settings.h"
#include "platform/shell/ShellFolder.h"
#include "tests/common/TemporaryUserFolders.h"
#include "tests/common/TestFiles.h"
#include "tools/ConvertNames.h"
#include "tools/GIFExport.h"
#include "tools/GIFTrans.h"
#include "tools/ToolRegistry.h"
#include "viewer/DragRule.h"
#include "viewer/Form1.h"
#include "viewer/NView.h"
#include "viewer/Program.h"
#include "viewer/controls/StatusBar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks the converter's naming rules directly, then drives its window through whole conversions
// on real files. The fixture builds a fresh converter and picker for a test, and a typical test
// saves a picture, shows the window on it, picks a type by index, clicks convert and compares the
// file on disk with what the window reports. Questions and messages land in lists, and Answer
// supplies the reply, so it has to be set before the click that asks. JPEGQuality, DeletionMode
// and ConfirmDeletions are globals that outlive a test and are put back afterwards. The last test
// replaces the fixture's windows with those the program creates.
TEST(ConvertNames, DerivedNamesAndSizes)
{
    // The extension is cut at the first dot after any leading dots of the bare name, not at the
    // last one: "holiday.2004.jpg" keeps "holiday" and "..a.b.jpg" keeps "..a". A name whose only
    // dots lead it, like ".hidden", has no extension to lose, and a dot in the folder
    // ("/pics.d/a") does not count.
    const struct
    {
        const char *Source, *Ext, *Expected;
    } Names[] = {
        {"/pics/a.jpg", "png", "/pics/a.png"},     {"/pics/holiday.2004.jpg", "png", "/pics/holiday.png"},
        {"/pics/noext", "gif", "/pics/noext.gif"}, {"/pics.d/a", "bmp", "/pics.d/a.bmp"},
        {"/pics/a.png", "png", "/pics/a.png"},     {"/pics/.x.jpg", "png", "/pics/.x.png"},
        {"/pics/.hidden", "bmp", "/pics/.hidden.bmp"}, {"/pics/..a.b.jpg", "tga", "/pics/..a.tga"},
    };
    for (const auto &Case : Names)
        EXPECT_EQ(ConvertedFileNameFor(Case.Source, Case.Ext), Case.Expected) << Case.Source;
    EXPECT_EQ(BangFileName("/pics/a.png"), "/pics/!a.png");
    EXPECT_EQ(BangFileName("/pics/!a.png"), "/pics/!!a.png");

    QTemporaryDir Dir;
    // The panel shows the size divided by 1024, rounded down, plus one, so an exact multiple
    // already counts as the next K: 1023 gives 0 + 1 = 1K, 1024 gives 1 + 1 = 2K and 2048 gives
    // 3K.
    const struct
    {
        qint64 Size;
        const char *Text;
    } Sizes[] = {{0, "1K"}, {1023, "1K"}, {1024, "2K"}, {2047, "2K"}, {2048, "3K"}};
    for (const auto &Case : Sizes) {
        const QString Path = Dir.path() + "/f" + QString::number(Case.Size);
        WriteBytes(Path, QByteArray(Case.Size, 'x'));
        EXPECT_EQ(ConvertPanelText(Path), Path + ' ' + Case.Text);
    }
    // A missing file is shown as if it were empty, 0 / 1024 + 1 = 1K, and raises no error.
    EXPECT_EQ(ConvertPanelText(Dir.path() + "/gone"), Dir.path() + "/gone 1K");
}

TEST(ConvertNames, TakenNamesAskAndGainExclamationMarks)
{
    QTemporaryDir Dir;
    for (const char *Name : {"a.png", "!a.png"})
        WriteBytes(Dir.path() + '/' + Name);
    const QString A = Dir.path() + "/a.png";
    QStringList Asked;
    // Logs the question and refuses, so the list shows which names were tried and in what order.
    auto No = [&Asked](const QString &Question) {
        Asked << Question;
        return false;
    };
    // Both a.png and !a.png are taken and refused. The search stops at !!a.png, which is free and
    // therefore returned without a third question.
    EXPECT_EQ(ChooseConvertedName(A, No), Dir.path() + "/!!a.png");
    EXPECT_EQ(Asked, QStringList({A + " exists. Overwrite?", Dir.path() + "/!a.png exists. Overwrite?"}));
    Asked.clear();
    // The comma expression logs the question and then returns true. One yes ends the search on the
    // name first asked about, although that file exists.
    EXPECT_EQ(ChooseConvertedName(A, [&Asked](const QString &Q) { return Asked << Q, true; }), A);
    EXPECT_EQ(Asked.size(), 1);
    EXPECT_EQ(ChooseConvertedName(Dir.path() + "/free.png", No), Dir.path() + "/free.png");
}

// The first quantisation value of the first table of a JPEG file (the DC step of luminance).
int FirstQuantValue(const QByteArray &Jpeg)
{
    // FF DB marks a quantisation table. Two length bytes and one byte with the precision and table
    // number follow the two marker bytes, which puts the first value at offset 5. The result is -1
    // when there is no marker or the data ends too early.
    const qsizetype At = Jpeg.indexOf("\xFF\xDB");
    return At < 0 || At + 5 >= Jpeg.size() ? -1 : std::uint8_t(Jpeg[At + 5]);
}

// Owns both windows and the two temporary folders. The pointers start as null, so TearDown can run
// even when SetUp stops at its assertion before creating the windows.
class ConvertTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStandardFileFormats();
        ASSERT_TRUE(Dir.isValid() && UserDir.isValid());
        // A conversion to JPEG stores the slider's value in this global, so it is kept here for
        // TearDown to restore.
        SavedQuality = JPEGQuality;
        // Mode 0 moves a deleted file to the trash and mode 1 removes it for good. Tests that need
        // mode 1 or a confirmation set them after this point.
        DeletionMode = 0;
        ConfirmDeletions = false;
        Picker = new TfrmGIFTrans;
        // The global pointers name the same objects as the fixture's members, so code that goes
        // through either one meets the same window.
        frmGIFTrans = Picker;
        Convert = new TfrmConvert;
        frmConvert = Convert;
        Convert->MessageBox = [this](const QString &Text) { Messages << Text; };
        // Answer is read when the question comes, not when the closure is made, so a test can
        // change its reply between two clicks.
        Convert->ConfirmBox = [this](const QString &Text) {
            Questions << Text;
            return Answer;
        };
        Convert->resize(640, 420);
    }
    // Deleting a null pointer does nothing. The main window test relies on that: it deletes both
    // windows itself and leaves the members null.
    void TearDown() override
    {
        delete Convert;
        delete Picker;
        JPEGQuality = SavedQuality;
        DeletionMode = 0;
        ConfirmDeletions = false;
    }

    // Paths are compared as strings throughout, so the folder is given in one form, with symbolic
    // links resolved.
    QString Folder() const { return QDir(Dir.path()).canonicalPath(); }
    QString Trash() const { return UserDir.path() + "/data/Trash"; }
    // A picture of many colours: red across, green down, blue in a checker.
    QString SaveGradient(const QString &Name, int W, int H)
    {
        // The checker has squares of 4 pixels with blue at 0 or 200. In a 40 x 30 picture, pixel
        // (13, 7) gets red 13 * 255 / 40 = 82, green 7 * 255 / 30 = 59 and blue 0, since 3 + 1 is
        // even.
        QImage Image(W, H, QImage::Format_RGB32);
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X)
                Image.setPixel(X, Y, qRgb(X * 255 / W, Y * 255 / H, ((X / 4 + Y / 4) % 2) * 200));
        // QImage picks the format from the extension, so the name passed in also decides the type
        // of the source file.
        const QString Path = Folder() + '/' + Name;
        EXPECT_TRUE(Image.save(Path));
        return Path;
    }
    void ShowOn(const QString &Path)
    {
        // The path is only stored here; the window loads the file when it is shown, so the name
        // has to be set first. A window that is already visible takes its next file through
        // LoadSourceFile instead.
        Convert->SourceFileName = Path;
        Convert->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Convert));
    }
    // The indexes used by the tests are 0 for bmp, 1 for jpg, 3 for png, 4 for tga and 5 for gif.
    void ChooseType(int Index) { Convert->cbFileType()->setCurrentIndex(Index); }
    QString Panel(int Index) const { return Convert->SB1()->Panels()[Index]->Text(); }

    QTemporaryDir Dir;
    TTemporaryUserFolders UserDir;
    std::uint8_t SavedQuality = 80;
    TfrmConvert *Convert = nullptr;
    TfrmGIFTrans *Picker = nullptr;
    QStringList Messages, Questions;
    bool Answer = false;
};

TEST_F(ConvertTest, WritesBesideTheSourceAndShowsTheNewFile)
{
    const QString Source = SaveGradient("holiday.2004.png", 40, 30);
    ShowOn(Source);
    EXPECT_EQ(Convert->windowTitle(), "VaneConverter- Original Size Mode");
    EXPECT_EQ(Panel(0), Source + ' ' + QString::number(QFile(Source).size() / 1024 + 1) + 'K');
    // The types and their option bars.
    EXPECT_EQ(Convert->cbFileType()->count(), 6);
    for (const auto &[Index, Jpeg, Gif] : {std::tuple{0, false, false}, {1, true, false}, {5, false, true}}) {
        ChooseType(Index);
        EXPECT_EQ(Convert->tbJpeg()->isVisible(), Jpeg) << Index;
        EXPECT_EQ(Convert->tbGif()->isVisible(), Gif) << Index;
    }
    // With nothing converted the right view's commands are off.
    emit Convert->pmRight()->aboutToShow();
    // Emitting aboutToShow stands in for opening the menu, so the items are looked at in the state
    // they would have on screen.
    for (QAction *Item : Convert->pmRight()->actions())
        EXPECT_FALSE(Item->isEnabled()) << Item->text().toStdString();

    ChooseType(0);
    Convert->ToolButton7Click();
    const QString Written = Folder() + "/holiday.bmp";
    EXPECT_EQ(Convert->ConvertedFileName(), Written);
    QImage Back(Written);
    ASSERT_FALSE(Back.isNull());
    EXPECT_EQ(Back.size(), QSize(40, 30));
    // BMP stores the colours without loss, so one pixel away from the edges must come back
    // exactly.
    EXPECT_EQ(Back.pixel(13, 7), QImage(Source).pixel(13, 7));
    ASSERT_FALSE(Convert->pgRight()->IsEmpty());
    EXPECT_EQ(Panel(1), Written + ' ' + QString::number(QFile(Written).size() / 1024 + 1) + 'K');
    emit Convert->pmRight()->aboutToShow();
    EXPECT_TRUE(Convert->Action("DeleteConvertedFile1")->isEnabled());

    // Taken names: No puts "!" before the name, asking again for each taken one.
    Convert->ToolButton7Click();
    Convert->ToolButton7Click();
    // The second conversion finds holiday.bmp taken and writes !holiday.bmp. The third finds both
    // taken and asks twice before it reaches !!holiday.bmp, which makes three questions for two
    // clicks.
    EXPECT_EQ(Questions, QStringList({Written + " exists. Overwrite?", Written + " exists. Overwrite?",
                                      Folder() + "/!holiday.bmp exists. Overwrite?"}));
    EXPECT_EQ(Convert->ConvertedFileName(), Folder() + "/!!holiday.bmp");
    EXPECT_TRUE(QFile::exists(Folder() + "/!holiday.bmp"));
    // Yes writes over the file.
    Answer = true;
    Questions.clear();
    Convert->ToolButton7Click();
    EXPECT_EQ(Questions.size(), 1);
    EXPECT_EQ(Convert->ConvertedFileName(), Written);

    // A new source empties the right side.
    Convert->LoadSourceFile(Written);
    // The file just written becomes the source here. It must no longer count as the converted
    // file, or the right view's delete would remove the picture being worked on.
    EXPECT_TRUE(Convert->ConvertedFileName().isEmpty());
    EXPECT_TRUE(Convert->pgRight()->IsEmpty());
    EXPECT_EQ(Panel(1), QString());
}

TEST_F(ConvertTest, JpegQualityComesFromTheSlider)
{
    const QString Source = SaveGradient("q.png", 64, 64);
    ShowOn(Source);
    ChooseType(1);
    Convert->TrackBar1()->setValue(10);
    EXPECT_EQ(Convert->lPosition()->text(), "10");
    Convert->ToolButton7Click();
    EXPECT_EQ(JPEGQuality, 10);
    // The luminance table's DC step: 16 scaled by 5000 / 10 percent.
    EXPECT_EQ(FirstQuantValue(ReadBytes(Folder() + "/q.jpg")), 80);
    // At quality 100 the scale is 200 - 2 * 100 = 0 percent, and a table entry may not fall below
    // 1, so 16 becomes 1.
    Convert->TrackBar1()->setValue(100);
    // q.jpg exists from the first round. Without a yes the second picture would go to !q.jpg and
    // the check below would read the old file.
    Answer = true;
    Convert->ToolButton7Click();
    EXPECT_EQ(FirstQuantValue(ReadBytes(Folder() + "/q.jpg")), 1);
}

TEST_F(ConvertTest, GifsGetAtMost252ColoursAndTheSizeOfTheirMode)
{
    const QString Source = SaveGradient("g.png", 120, 80);
    ShowOn(Source);
    ChooseType(5);
    Convert->cbInterlaced()->setChecked(true);
    Convert->ToolButton7Click();
    const QString Written = Folder() + "/g.gif";
    QImage Back(Written);
    ASSERT_FALSE(Back.isNull());
    EXPECT_EQ(Back.size(), QSize(120, 80));
    std::set<QRgb> Colours;
    for (int Y = 0; Y < Back.height(); ++Y)
        for (int X = 0; X < Back.width(); ++X)
            Colours.insert(Back.pixel(X, Y));
    EXPECT_LE(Colours.size(), 252u);
    // The lower bound matters as well: a picture forced onto a small fixed palette would pass the
    // upper limit but fail here.
    EXPECT_GT(Colours.size(), 100u);
    // The interlace flag of the image descriptor.
    const QByteArray Bytes = ReadBytes(Written);
    // The descriptor starts with a comma, followed by left, top, width and height at two bytes
    // each. The flags are therefore at offset 1 + 8 = 9, where bit 0x40 means interlaced.
    const qsizetype Descriptor = Bytes.indexOf(',');
    ASSERT_GT(Descriptor, 0);
    EXPECT_TRUE(std::uint8_t(Bytes[Descriptor + 9]) & 0x40);
    // The picture reduced for export ends with the 16 system colours.
    TPixelGraphic Picture;
    Picture.LoadFromFile(FileNameToBytes(Source).toStdString());
    const auto Reduced = GIFReducedCopy(Picture, 120, 80);
    const int Count = Reduced->GetPaletteCount();
    ASSERT_LE(Count, 252);
    // The comparison below steps back 16 entries from the end of the palette, which is only valid
    // when it holds at least that many. Hence an assertion that stops the test.
    ASSERT_GE(Count, 16);
    const std::vector<TColor> System = FixedPalette(pSys16);
    EXPECT_EQ(std::vector<TColor>(Reduced->Palette().end() - 16, Reduced->Palette().end()), System);

    // ReSize mode writes what the left view shows, at its size.
    Convert->Action("opMOS")->trigger();
    EXPECT_EQ(Convert->windowTitle(), "VaneConverter - ReSize Mode");
    EXPECT_TRUE(Convert->Action("SizeToFit1")->isChecked());
    const QSize Shown = Convert->pgLeft()->GetPicBox()->size();
    ASSERT_FALSE(Shown.isEmpty());
    // If the view happened to show the picture at 120 x 80, a match further down would not tell
    // the two modes apart.
    ASSERT_NE(Shown, QSize(120, 80));
    for (const int Type : {5, 3}) {
        ChooseType(Type);
        Answer = true;
        Convert->ToolButton7Click();
        EXPECT_EQ(QImage(Convert->ConvertedFileName()).size(), Shown) << Type;
    }
    Convert->Action("opMOS")->trigger();
    EXPECT_EQ(Convert->windowTitle(), "VaneConverter - Original Size Mode");
    EXPECT_TRUE(Convert->Action("SizeToFit1")->isChecked());
    // Going back to original size leaves the fit switched on. This trigger turns it off, and both
    // views have to follow.
    Convert->Action("SizeToFit1")->trigger();
    EXPECT_EQ(Convert->pgLeft()->Stretch(), sNeverKAR);
    EXPECT_EQ(Convert->pgRight()->Stretch(), sNeverKAR);
}

TEST_F(ConvertTest, ThePickerTakesTheClickedColourAsTransparent)
{
    // Left half red, right half blue.
    QImage Image(60, 40, QImage::Format_RGB32);
    for (int Y = 0; Y < 40; ++Y)
        for (int X = 0; X < 60; ++X)
            Image.setPixel(X, Y, X < 30 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    const QString Source = Folder() + "/t.png";
    ASSERT_TRUE(Image.save(Source));
    ShowOn(Source);
    ChooseType(5);
    Convert->cbTransparent()->setChecked(true);
    bool Driven = false;
    // The convert click does not return until the picker closes, so the mouse work is queued
    // beforehand and runs inside the picker's own event loop.
    QTimer::singleShot(0, Picker, [this, &Driven] {
        // Rejecting closes the picker and lets the click return; Driven then stays false and
        // reports the failure.
        if (!QTest::qWaitForWindowExposed(Picker))
            return Picker->reject();
        QWidget *Box = Picker->PGImage1()->GetPicBox();
        // A sixth of the width lies well inside the red left half at whatever scale the box shows
        // the picture.
        const QPoint OnRed(Box->width() / 6, Box->height() / 2);
        // QTest moves the mouse through the cursor, which an offscreen screen does not track: the
        // move comes as the event the window system would send.
        for (const QPoint &At : {QPoint(Box->width() - 2, 2), OnRed}) {
            QMouseEvent Move(QEvent::MouseMove, At, Box->mapToGlobal(At), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(Box, &Move);
        }
        // Set before the click, because the click is what ends the picker.
        Driven = true;
        QTest::mouseClick(Box, Qt::LeftButton, Qt::NoModifier, OnRed);
    });
    // A picker that never closes fails the test instead of hanging it.
    QTimer::singleShot(10000, Picker, [this] { Picker->reject(); });
    Convert->ToolButton7Click();
    EXPECT_TRUE(Driven);
    EXPECT_FALSE(Picker->isVisible());
    // The red of the reduced palette, as the picker shows it.
    const TColor Picked = Picker->PickedColor;
    // The limits leave room for the palette reduction, which may replace pure red with a close
    // neighbour.
    EXPECT_GT(GetRValue(Picked), 240);
    EXPECT_LT(GetGValue(Picked) + GetBValue(Picked), 16);
    EXPECT_EQ(Picker->StatusBar1()->Panels()[0]->Text(), "R=" + QString::number(GetRValue(Picked)));
    EXPECT_EQ(Picker->StatusBar1()->Panels()[1]->Text(), "G=" + QString::number(GetGValue(Picked)));
    EXPECT_EQ(Picker->StatusBar1()->Panels()[2]->Text(), "B=" + QString::number(GetBValue(Picked)));
    // A common 32-bit format makes the GIF's transparent palette entry readable as an alpha of 0.
    const QImage Back = QImage(Folder() + "/t.gif").convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(Back.isNull());
    EXPECT_EQ(qAlpha(Back.pixel(5, 5)), 0);
    // Blue stays opaque (as near as the reduced palette holds it).
    const QRgb Blue = Back.pixel(50, 5);
    EXPECT_EQ(qAlpha(Blue), 255);
    EXPECT_GT(qBlue(Blue), 240);
    EXPECT_LT(qRed(Blue), 16);
}

TEST_F(ConvertTest, DeletingTheConvertedFile)
{
    const QString Source = SaveGradient("d.png", 20, 20);
    ShowOn(Source);
    // No type is chosen in this test: the window starts on index 0, so d.png becomes d.bmp.
    const QString Written = Folder() + "/d.bmp";
    // To the trash, asked first: No keeps everything.
    ConfirmDeletions = true;
    Convert->ToolButton7Click();
    Convert->DeleteConvertedFile1Click();
    // The name d.bmp was free when it was written, so the only question recorded comes from the
    // deletion.
    EXPECT_EQ(Questions, QStringList{"Delete file " + Written + "?"});
    EXPECT_TRUE(QFile::exists(Written));
    EXPECT_EQ(Convert->ConvertedFileName(), Written);
    Answer = true;
    Convert->DeleteConvertedFile1Click();
    EXPECT_FALSE(QFile::exists(Written));
    EXPECT_TRUE(QFile::exists(Trash() + "/files/d.bmp"));
    EXPECT_TRUE(Convert->ConvertedFileName().isEmpty());
    EXPECT_TRUE(Convert->pgRight()->IsEmpty());
    EXPECT_EQ(Panel(1), QString());
    EXPECT_TRUE(Messages.isEmpty());

    // Permanently, without asking.
    ConfirmDeletions = false;
    DeletionMode = 1;
    Questions.clear();
    Convert->ToolButton7Click();
    ASSERT_TRUE(QFile::exists(Written));
    Convert->DeleteConvertedFile1Click();
    EXPECT_TRUE(Questions.isEmpty());
    EXPECT_FALSE(QFile::exists(Written));
    EXPECT_TRUE(Convert->pgRight()->IsEmpty());
    // The trash still holds just the file from the first half, which shows that the second one
    // bypassed it.
    EXPECT_EQ(QDir(Trash() + "/files").entryList(QDir::Files), QStringList{"d.bmp"});
    EXPECT_TRUE(Messages.isEmpty());
}

// A conversion whose new name is the source itself (the same type, or a hard link under the new
// name) never writes over it, so the right view's delete can never take the only copy.
TEST_F(ConvertTest, TheSourceIsNeverOverwrittenNorOfferedForDeletion)
{
    const QString Linked = SaveGradient("b.1.png", 18, 12);
    // Converting b.1.png to png drops ".1" and gives b.png, here a second name for the same file.
    // The two paths differ as text, so comparing names alone would miss that they are one file.
    ASSERT_EQ(::link(QFile::encodeName(Linked).constData(), QFile::encodeName(Folder() + "/b.png").constData()), 0);
    const struct
    {
        QString Source, Target;
        int Type;
    } Cases[] = {
        {SaveGradient("a.png", 20, 16), Folder() + "/a.png", 3},
        {SaveGradient("c.bmp", 20, 16), Folder() + "/c.bmp", 0},
        {Linked, Folder() + "/b.png", 3},
    };
    // The writer replaces a file by renaming a new one onto it: a kept file keeps its inode.
    auto Inode = [](const QString &Path) {
        struct stat Status
        {
        };
        // A failed stat gives 0.
        return ::stat(QFile::encodeName(Path).constData(), &Status) == 0 ? Status.st_ino : ino_t(0);
    };
    // With permanent deletion, a source wrongly offered for deletion would really be gone and the
    // checks below would notice.
    DeletionMode = 1;
    ShowOn(Cases[0].Source);
    for (const auto &Case : Cases) {
        const QByteArray Before = ReadBytes(Case.Source);
        // Equal bytes alone would not prove the file was left alone, so its inode is compared too.
        const ino_t Node = Inode(Case.Source);
        Convert->LoadSourceFile(Case.Source);
        ChooseType(Case.Type);
        Messages.clear();
        Questions.clear();
        Answer = true;
        Convert->ToolButton7Click();
        // The question still comes first, as for any taken name; the refusal follows only after
        // the yes.
        EXPECT_EQ(Questions, QStringList{Case.Target + " exists. Overwrite?"}) << Case.Source.toStdString();
        EXPECT_EQ(Messages, QStringList{"Can't overwrite " + Case.Target + ": it is the file being converted"});
        EXPECT_EQ(ReadBytes(Case.Source), Before) << Case.Source.toStdString();
        EXPECT_EQ(Inode(Case.Source), Node) << Case.Source.toStdString();
        EXPECT_TRUE(Convert->ConvertedFileName().isEmpty());
        EXPECT_TRUE(Convert->pgRight()->IsEmpty());
        // With no converted file recorded, delete has nothing to act on and the source must
        // survive the click.
        Convert->DeleteConvertedFile1Click();
        EXPECT_TRUE(QFile::exists(Case.Source));
        // No still writes a copy under the "!" name, which is the one delete takes.
        Answer = false;
        Convert->ToolButton7Click();
        const QString Copy = BangFileName(Case.Target);
        EXPECT_EQ(Convert->ConvertedFileName(), Copy);
        Convert->DeleteConvertedFile1Click();
        EXPECT_FALSE(QFile::exists(Copy));
        EXPECT_EQ(ReadBytes(Case.Source), Before) << Case.Source.toStdString();
    }
}

// A source that cannot be read leaves nothing of the previous file in the window's texts.
TEST_F(ConvertTest, AnUnreadableSourceClearsBothSides)
{
    const QString Good = SaveGradient("good.png", 10, 10);
    const QString Broken = Folder() + "/broken.png";
    WriteBytes(Broken, "not a picture");
    ShowOn(Good);
    Convert->ToolButton7Click();
    // Makes sure there is a converted file to clear; otherwise the empty checks after the failed
    // load would prove nothing.
    ASSERT_FALSE(Convert->ConvertedFileName().isEmpty());
    // The error reaches the caller, yet both sides must already be empty by then and not still
    // name good.png or its conversion.
    EXPECT_ANY_THROW(Convert->LoadSourceFile(Broken));
    EXPECT_TRUE(Convert->pgLeft()->IsEmpty());
    EXPECT_EQ(Panel(0), QString());
    EXPECT_TRUE(Convert->ConvertedFileName().isEmpty());
    EXPECT_EQ(Panel(1), QString());
}

TEST_F(ConvertTest, AFailedDeletionIsReportedAndAFileStillThereStaysShown)
{
    const QString Source = SaveGradient("e.png", 20, 20);
    ShowOn(Source);
    const QString Written = Folder() + "/e.bmp";
    // The right view is emptied when nothing is left under the name, even though the deletion
    // failed, and is kept when something is still there. The message depends on the mode alone.
    const struct
    {
        int Mode;
        bool StillThere;
        QString Message;
    } Cases[] = {
        {1, true, "Error deleting " + Written},
        {1, false, "Error deleting " + Written},
        {0, false, "Error moving " + Written + " to recycle bin"},
    };
    for (const auto &Case : Cases) {
        DeletionMode = Case.Mode;
        Messages.clear();
        Answer = true;
        Convert->ToolButton7Click();
        ASSERT_EQ(Convert->ConvertedFileName(), Written);
        // The name is taken by something that cannot be removed as a file (a folder with a file
        // in it), or is gone altogether.
        ASSERT_TRUE(QFile::remove(Written));
        if (Case.StillThere) {
            // This turns e.bmp into a folder that holds another folder. Not being empty, it cannot
            // be removed in one step like a file.
            ASSERT_TRUE(QDir().mkpath(Written + "/inner"));
        }
        Convert->DeleteConvertedFile1Click();
        EXPECT_EQ(Messages, QStringList{Case.Message}) << Case.Mode << Case.StillThere;
        EXPECT_EQ(Convert->pgRight()->IsEmpty(), !Case.StillThere) << Case.Mode << Case.StillThere;
        EXPECT_EQ(Convert->ConvertedFileName(), Case.StillThere ? Written : QString());
        if (Case.StillThere) {
            EXPECT_TRUE(QFileInfo(Written).isDir());
            // Frees the name again, so the next round writes e.bmp itself and not !e.bmp.
            ASSERT_TRUE(QDir(Written).removeRecursively());
        }
    }
}

TEST_F(ConvertTest, ListRowsDroppedOnTheSource)
{
    SaveGradient("drop.png", 16, 16);
    WriteBytes(Folder() + "/notes.txt");
    // The extension promises a picture but the content is none, so this file can only be refused
    // by trying to read it.
    WriteBytes(Folder() + "/broken.png", "not a picture");
    ShowOn(SaveGradient("first.png", 8, 8));
    QTreeWidget List;
    List.setProperty("Tag", 2);
    // The rows carry bare file names, and this callback supplies the folder they belong to. It
    // captures the fixture, so it is cleared at the end of the test and does not outlive it.
    SetThumbnailFolderSource([this] { return Folder(); });
    const struct
    {
        const char *Name;
        bool Taken;
    } Cases[] = {{"notes.txt", false}, {"broken.png", false}, {"drop.png", true}};
    for (const auto &Case : Cases) {
        List.clear();
        auto *Row = new QTreeWidgetItem(&List, QStringList{Case.Name});
        List.setCurrentItem(Row);
        Row->setSelected(true);
        // Starts as false so that a true must come from the handler. Rows are accepted while
        // dragging whatever they name; an unusable file is refused at the drop.
        bool Accept = false;
        emit Convert->pgLeft()->PicBoxOnDragOver(nullptr, &List, 0, 0, dsDragMove, Accept);
        EXPECT_TRUE(Accept);
        Messages.clear();
        emit Convert->pgLeft()->PicBoxOnDragDrop(nullptr, &List, 0, 0);
        // Lets work queued by the drop finish before its messages and the new source are checked.
        QCoreApplication::processEvents();
        const QString Path = Folder() + '/' + Case.Name;
        EXPECT_EQ(Messages, Case.Taken ? QStringList() : QStringList{"Can't convert " + Path}) << Case.Name;
        if (Case.Taken) {
            EXPECT_EQ(Convert->SourceFileName, Path);
        }
    }
    SetThumbnailFolderSource({});
}

TEST_F(ConvertTest, TheMainWindowHandsTheSelectedFileOver)
{
    // CreateLongLivedWindows makes its own converter and picker. The fixture's pair is deleted
    // first, and the members are set to null so that TearDown does not delete it a second time.
    delete Convert;
    delete Picker;
    Convert = nullptr;
    Picker = nullptr;
    SaveGradient("one.png", 12, 12);
    SaveGradient("two.png", 14, 14);
    // Has to be written before the windows are created, so that the main window's list opens on
    // this folder.
    WriteSetting(kSettingsKey, "Directory", Folder());
    RegisterImageTools();
    CreateLongLivedWindows({});
    ASSERT_TRUE(frmConvert && frmGIFTrans);
    QStringList MainMessages;
    Form1->MessageBox = [&MainMessages](const QString &Text) { MainMessages << Text; };
    Form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    for (const char *Name : {"VaneConverter1", "ConvertwithVaneConverter1", "ToolButton1"})
        EXPECT_TRUE(Form1->Action(Name)->isEnabled()) << Name;
    // No row is current yet. The command stays enabled and answers with a message, and the
    // converter is not opened.
    Form1->Action("ConvertwithVaneConverter1")->trigger();
    EXPECT_EQ(MainMessages, QStringList{"Click on an image filename first"});
    EXPECT_FALSE(frmConvert->isVisible());
    QTreeWidget *List = Form1->SLV1();
    List->setCurrentItem(List->findItems("one.png", Qt::MatchExactly).first());
    Form1->Action("VaneConverter1")->trigger();
    EXPECT_TRUE(frmConvert->isVisible());
    EXPECT_EQ(frmConvert->SourceFileName, Folder() + "/one.png");
    ASSERT_FALSE(frmConvert->pgLeft()->IsEmpty());
    // The two pictures differ in width, 12 against 14, so the width alone tells which one is
    // loaded.
    EXPECT_EQ(frmConvert->pgLeft()->PeekPixelGraphic()->GetWidth(), 12);
    // Shown already: the next file loads at once.
    List->clearSelection();
    List->setCurrentItem(List->findItems("two.png", Qt::MatchExactly).first());
    Form1->Action("ToolButton1")->trigger();
    EXPECT_EQ(frmConvert->pgLeft()->PeekPixelGraphic()->GetWidth(), 14);
    // A conversion refreshes the main list, which then holds the new file.
    frmConvert->MessageBox = [&MainMessages](const QString &Text) { MainMessages << Text; };
    frmConvert->cbFileType()->setCurrentIndex(4);
    frmConvert->ToolButton7Click();
    EXPECT_EQ(List->findItems("two.tga", Qt::MatchExactly).size(), 1);
    // A file written but not readable back into the right view is in the list all the same.
    frmConvert->ConfirmBox = [](const QString &) { return false; };
    TFileFormatReader *Targa = nullptr;
    for (const auto &Reader : FileFormatReaders())
        if (Reader->Extension == "tga")
            Targa = Reader.get();
    ASSERT_NE(Targa, nullptr);
    // No reader answers to "tga" while this one carries another extension. The file is written as
    // usual, but loading it into the right view throws.
    Targa->Extension = "tga-hidden";
    EXPECT_ANY_THROW(frmConvert->ToolButton7Click());
    // The reader belongs to a list shared by the whole program, so its extension is put back
    // before anything else reads a tga.
    Targa->Extension = "tga";
    EXPECT_EQ(frmConvert->ConvertedFileName(), Folder() + "/!two.tga");
    EXPECT_EQ(List->findItems("!two.tga", Qt::MatchExactly).size(), 1);
    Form1->close();
    DestroyLongLivedWindows();
    // Destroying the windows must also reset the global pointer, so nothing can reach the deleted
    // converter through it.
    EXPECT_EQ(frmConvert, nullptr);
}

} // namespace
