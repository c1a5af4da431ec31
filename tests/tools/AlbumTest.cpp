/*
 * Drives the album window and its frame setup through their commands and checks the pages,
 * messages, files and settings that result. The fixture creates both windows afresh for each test,
 * gathers their message boxes in Messages and puts a page counter in place of the preview dialog.
 * A typical test adds entries, sets the frame, runs the preview command, then replays a recorded
 * page into an image and looks for red picture pixels or dark ink in the rectangles that
 * LayoutAlbumCells gives. The later tests print the same recorded pages to PDF and measure the
 * result.
 */
#include "tools/Album.h"
#include "tests/common/TestFiles.h"
#include "tools/APrefs.h"
#include "tools/AlbumEdit.h"
#include "tools/AlbumPages.h"
#include "tools/ThumbVane.h"

#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PGImage.h"
#include "imagelib/gui/PGMeta.h"
#include "imagelib/gui/PixelGraphicPrint.h"
#include "platform/screen/ScreenInfo.h"
#include "platform/settings/Settings.h"
#include "tests/common/PageInk.h"
#include "tests/common/PreviewPages.h"
#include "tests/common/QtPrinters.h"
#include "tests/corpora/Manifest.h"
#include "viewer/controls/PrevPrinter.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <tuple>

namespace {

// The smallest rectangle holding every pixel of Area that Test picks.
template <typename Pick> QRect PixelsIn(const QImage &Image, const QRect &Area, Pick Test)
{
    // A null QRect united with another gives the other, so the first hit starts the rectangle.
    // Without a hit it stays empty, which the tests read as nothing painted there.
    QRect Found;
    // Callers may pass strips that run past the page, as the 200-pixel footer strips do; the
    // clipping keeps pixel() within the image.
    const QRect Inside = Area & Image.rect();
    // QRect's bottom() and right() are the last row and column inside it, hence <=. An empty
    // rectangle has bottom() below top() and is not entered.
    for (int Y = Inside.top(); Y <= Inside.bottom(); ++Y)
        for (int X = Inside.left(); X <= Inside.right(); ++X)
            if (Test(Image.pixel(X, Y)))
                Found |= QRect(X, Y, 1, 1);
    return Found;
}
// Pure red counts as dark too: qGray gives 255 x 11 / 32 = 87. Use this only on areas where no red
// picture or caption can lie.
bool Dark(QRgb Pixel)
{
    return qGray(Pixel) < 100;
}
// Leaves out blended edge pixels: half red on white is about (255, 128, 128) and fails the green
// and blue limits. A measured picture can therefore come out slightly smaller than the painted
// one, so its tests allow a few pixels.
bool Red(QRgb Pixel)
{
    return qRed(Pixel) > 200 && qGreen(Pixel) < 60 && qBlue(Pixel) < 60;
}

// Pages on a Letter page at 96 pixels per inch, the printer's, unless a test installs another.
class AlbumTest : public ::testing::Test
{
protected:
    // The windows must exist before their hooks are set, since CreateAlbumWindows makes the fAlbum
    // and fAPrefs used below.
    void SetUp() override
    {
        RegisterStandardFileFormats();
        RegisterMetafileFormats();
        CreateAlbumWindows();
        // Both windows report into the one list, in the order the messages come, and no modal box
        // can hold up a test.
        fAlbum->MessageBox = [this](const QString &Text) { Messages << Text; };
        fAPrefs->MessageBox = [this](const QString &Text) { Messages << Text; };
        // Stands in for the preview dialog. The recorded pages stay in the printer afterwards, so
        // a test can still play or print them.
        fAlbum->Preview = [this](TPreviewPrinter &Printer, QWidget *) {
            PreviewedPages = Printer.PageCount();
        };
    }
    // The hooks hold a pointer to this fixture; the windows go here, before the fixture's own
    // members are destroyed.
    void TearDown() override { DestroyAlbumWindows(); }

    // A picture file of one colour, written by Qt.
    QString Picture(const QString &Name, int Width, int Height, QColor Color = Qt::red)
    {
        const QString Path = Dir.filePath(Name);
        SavePicture(Path, {Width, Height}, Color);
        return Path;
    }
    // Sets the frame straight on fAPrefs, which the next build reads. Showing either window loads
    // the stored settings over these values, so call this after show(), not before.
    void SetFrame(int Rows, int Cols, int Border, bool Frames, int Caption)
    {
        fAPrefs->SetRows(Rows);
        fAPrefs->SetCols(Cols);
        fAPrefs->SetBorder(Border);
        fAPrefs->SetPrintFrames(Frames);
        fAPrefs->SetCaptionOption(Caption);
        fAPrefs->SetQuality(0);
    }

    TFakeScreenInfo Screen{24, 16, 2.2, 96};
    // Declared after Screen, which it refers to, so that it is destroyed first.
    TScreenInfoOverride ScreenOverride{Screen};
    // Letter without printer margins at 96 dpi is 8.5 x 96 = 816 by 11 x 96 = 1056 pixels, the
    // numbers the layout tests count with. It is optional so that a test can take the printer away
    // with reset().
    std::optional<TPdfPrinter> Reference{std::in_place, 96, QPageSize::Letter, QMarginsF()};
    QTemporaryDir Dir;
    QStringList Messages;
    // -1 means that no preview was asked for, which a page count can't be mistaken for.
    int PreviewedPages = -1;
};

// The angles turn clockwise. In a 100 x 50 picture, 90 degrees takes the pixel (x, y) to (49 - y,
// x), so the mark at (0, 0) lands on (49, 0); 270 degrees takes it to (y, 99 - x), which is (0,
// 99).
TEST_F(AlbumTest, QuarterTurnsAreTakenWhole)
{
    // The sides differ so that a turn which forgets to swap width and height is noticed, and the
    // single marked corner tells 90 from 270 degrees.
    QImage Image(100, 50, QImage::Format_RGB32);
    Image.fill(Qt::white);
    Image.setPixel(0, 0, qRgb(255, 0, 0)); // top left
    const QString Path = Dir.filePath("marked.png");
    ASSERT_TRUE(Image.save(Path));
    const struct
    {
        int Angle, Width, Height;
        QPoint Mark; // where the top-left pixel lands
    } Cases[] = {
        {0, 100, 50, {0, 0}}, {90, 50, 100, {49, 0}}, {180, 100, 50, {99, 49}}, {270, 50, 100, {0, 99}}};
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Angle);
        const std::unique_ptr<TPixelGraphic> Turned = fAlbum->LoadRotated(Path, Case.Angle);
        ASSERT_TRUE(Turned);
        EXPECT_EQ(Turned->GetWidth(), Case.Width);
        EXPECT_EQ(Turned->GetHeight(), Case.Height);
        // GetPixelColor has red in the lowest byte, the reverse of QRgb, so red is 0x0000FF here.
        // The mask drops the top byte.
        EXPECT_EQ(Turned->GetPixelColor(Case.Mark.x(), Case.Mark.y()) & 0xFFFFFF, 0x0000FFu);
    }
    // A file that can't be read gives a null picture and one message, not an exception.
    EXPECT_FALSE(fAlbum->LoadRotated(Dir.filePath("none.png"), 90));
    EXPECT_EQ(Messages, QStringList{"Error Rotating Image"});
}

TEST_F(AlbumTest, CellsFollowTheMarginsInThePrintersUnits)
{
    TPreviewPrinter Printer;
    Printer.BeginDoc();
    Printer.EndDoc();
    // The margins below are read in this unit: 2.54 cm is 96 pixels and 1.27 cm is 48 at 96 dpi.
    Printer.SetUnits(TUnits::unCentimeters);
    TTextOptions &Margins = Printer.TextOptions();
    Margins.MarginLeft = Margins.MarginTop = 2.54; // one inch, 96 pixels
    Margins.MarginRight = Margins.MarginBottom = 1.27;
    const std::vector<QRect> Cells = LayoutAlbumCells(Printer, 2, 3);
    ASSERT_EQ(Cells.size(), 6u);
    // (816 - 96 - 48) div 3 = 224 wide, (1056 - 96 - 48) div 2 = 456 high, row by row.
    EXPECT_EQ(Cells[0], QRect(96, 96, 224, 456));
    // A cell's index is row x columns + column: cell 2 ends the first row, and cell 4 = 1 x 3 + 1
    // is the middle of the second.
    EXPECT_EQ(Cells[2], QRect(96 + 448, 96, 224, 456));
    EXPECT_EQ(Cells[4], QRect(96 + 224, 96 + 456, 224, 456));

    // The ratio is height over width. In the first case 200 - 2 x 20 = 160 wide gives 80 high,
    // centred at (300 - 80) / 2 = 110. In the second, 180 wide would need 360 high where 80 is
    // left, so the height becomes 80, the width 80 / 2 = 40 and the left edge (200 - 40) / 2 = 80.
    const struct
    {
        QRect Cell;
        int Border;
        double Ratio;
        QRect Picture;
    } Fits[] = {
        {{0, 0, 200, 300}, 20, 0.5, {20, 110, 160, 80}},  // as wide as the cell allows
        {{0, 0, 200, 100}, 10, 2.0, {80, 10, 40, 80}},    // too high: as high as it allows
        {{10, 10, 101, 101}, 0, 1.0, {10, 10, 101, 101}}, // no border
        {{0, 0, 100, 100}, 60, 1.0, QRect()},             // the border leaves no room
    };
    for (const auto &Fit : Fits)
        EXPECT_EQ(FitAlbumPicture(Fit.Cell, Fit.Border, Fit.Ratio), Fit.Picture) << Fit.Border;
}

TEST_F(AlbumTest, PagesShowPictureFrameCaptionHeaderAndFooter)
{
    fAlbum->PreviewPrinter1().TextOptions().Header = "HEADER";
    fAlbum->PreviewPrinter1().TextOptions().Footer = "FOOTER";
    // The two entries cover both shapes: a wide picture with a caption left as it is, and a tall
    // one without a caption given one quarter turn.
    fAlbum->AddEntry({Picture("wide.png", 200, 100), "Caption text", 0});
    fAlbum->AddEntry({Picture("tall.png", 100, 200), "", 1});
    fAlbum->SetCaptionFont(QFont("Arial", 12), 0x0000FF); // red in the stored colour order
    SetFrame(1, 2, 20, true, 2);
    fAlbum->PreviewCurrentAlbum1Click();
    ASSERT_EQ(PreviewedPages, 1);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
    const QImage Page = PlayedPage(fAlbum->PreviewPrinter1(), 0);
    const std::vector<QRect> Cells = LayoutAlbumCells(fAlbum->PreviewPrinter1(), 1, 2);

    // The wide picture is fitted to the cell's width less the border, centred.
    const QRect Expected = FitAlbumPicture(Cells[0], 20, 0.5);
    // The caption is red as well, so the cell's lowest 60 rows are left out; otherwise it would
    // stretch the rectangle found. The 2 pixels at the other sides keep clear of the frame.
    const QRect Painted = PixelsIn(Page, Cells[0].adjusted(2, 2, -2, -60), Red);
    EXPECT_LE((Painted.topLeft() - Expected.topLeft()).manhattanLength(), 2)
        << Painted.x() << "," << Painted.y();
    EXPECT_LE(std::abs(Painted.width() - Expected.width()), 2);
    // The second entry is turned a quarter: a 100 x 200 picture laid on its side.
    const QRect Turned = PixelsIn(Page, Cells[1].adjusted(2, 2, -2, -2), Red);
    EXPECT_GT(Turned.width(), Turned.height());
    // The frame runs along the cell's edges in the page's pen.
    EXPECT_TRUE(Dark(Page.pixel(Cells[0].left(), Cells[0].center().y())));
    // The two cells are tested at their outer edges, left for the first and right for the second,
    // because their inner edges meet.
    EXPECT_TRUE(Dark(Page.pixel(Cells[1].right(), Cells[1].center().y())));
    // The caption sits inside the lower border, in the font's colour; the second has none.
    const QRect Caption = PixelsIn(Page,
                                   QRect(Cells[0].left() + 2, Expected.bottom() + 2, Cells[0].width() - 4,
                                         Cells[0].bottom() - Expected.bottom() - 4),
                                   Red);
    EXPECT_FALSE(Caption.isEmpty());
    EXPECT_LE(std::abs(Caption.center().x() - Cells[0].center().x()), 3);
    // Header above the top margin, footer below the bottom one.
    EXPECT_FALSE(PixelsIn(Page, QRect(0, 0, Page.width(), Cells[0].top() - 1), Dark).isEmpty());
    // This strip reaches past the page's lower end and is clipped by PixelsIn.
    EXPECT_FALSE(PixelsIn(Page, QRect(0, Cells[0].bottom() + 2, Page.width(), 200), Dark).isEmpty());
    EXPECT_EQ(fAlbum->PanelText(0), "Done");
}

// A page of 6 x 6 holds 36 pictures, so entry 37 is the smallest album that needs a second page,
// and it must start again in the first cell.
TEST_F(AlbumTest, ThirtySevenEntriesOnSixBySixMakeTwoPages)
{
    const QString Path = Picture("one.png", 30, 20);
    for (int Index = 0; Index < 37; ++Index)
        fAlbum->AddEntry({Path, "", 0});
    SetFrame(6, 6, 20, false, 0);
    fAlbum->PreviewPrinter1().TextOptions().Footer = "FOOTER";
    fAlbum->PreviewCurrentAlbum1Click();
    ASSERT_EQ(PreviewedPages, 2);
    const std::vector<QRect> Cells = LayoutAlbumCells(fAlbum->PreviewPrinter1(), 6, 6);
    const QImage Second = PlayedPage(fAlbum->PreviewPrinter1(), 1);
    EXPECT_FALSE(PixelsIn(Second, Cells[0], Red).isEmpty());
    EXPECT_TRUE(PixelsIn(Second, Cells[1], Red).isEmpty());
    // Cell 35 is the last of the 36, so the strip below it lies under the whole grid. The footer
    // has to be drawn on the last page as well as on the full one.
    for (int Page = 0; Page < 2; ++Page) {
        const QImage Image = PlayedPage(fAlbum->PreviewPrinter1(), Page);
        EXPECT_FALSE(PixelsIn(Image, QRect(0, Cells[35].bottom() + 2, Image.width(), 200), Dark).isEmpty())
            << "footer and page number on page " << Page + 1;
    }
}

TEST_F(AlbumTest, EscapeStopsTheBuildAndCommandsWaitForIt)
{
    const QString Path = Picture("p.png", 40, 30);
    for (int Index = 0; Index < 5; ++Index)
        fAlbum->AddEntry({Path, "", 0});
    SetFrame(1, 1, 20, false, 0);
    // The starting values are the ones the checks below refuse, and so is the -1. The test
    // therefore fails if the timer's function doesn't run during the build.
    bool NewEnabled = true, PreviewEnabled = true;
    int CountDuring = -1;
    // PreviewCurrentAlbum1Click doesn't return until the build has ended, so the interference is
    // queued beforehand and runs when the build lets events through.
    QTimer::singleShot(0, [&] {
        NewEnabled = fAlbum->Action("New1")->isEnabled();
        PreviewEnabled = fAlbum->Action("tbPreview")->isEnabled();
        fAlbum->ClearAllEntries1Click(); // refused while building
        // With a row selected, Delete1Click has something to delete, so an unchanged count of 5
        // shows that the running build held it back, not a missing selection.
        fAlbum->LVAlbum()->setCurrentItem(fAlbum->LVAlbum()->topLevelItem(0));
        fAlbum->Delete1Click();
        CountDuring = fAlbum->LVAlbum()->topLevelItemCount();
        QTest::keyClick(fAlbum->LVAlbum(), Qt::Key_Escape);
    });
    fAlbum->PreviewCurrentAlbum1Click();
    EXPECT_FALSE(NewEnabled);
    EXPECT_FALSE(PreviewEnabled);
    EXPECT_EQ(CountDuring, 5);
    // The first picture was drawn before the key was seen; its page is the one made.
    EXPECT_EQ(PreviewedPages, 1);
    EXPECT_FALSE(PixelsIn(PlayedPage(fAlbum->PreviewPrinter1(), 0), QRect(0, 0, 816, 1056), Red).isEmpty());
    EXPECT_TRUE(fAlbum->Action("New1")->isEnabled());
    // Stopping early must leave the window as ready as a finished build does: commands enabled
    // again and no build marked as running.
    EXPECT_FALSE(fAlbum->PreviewRunning());
}

TEST_F(AlbumTest, ClosingTheWindowStopsTheBuildAndShowsNoPreview)
{
    fAlbum->show();
    const QString Path = Picture("p.png", 40, 30);
    for (int Index = 0; Index < 5; ++Index)
        fAlbum->AddEntry({Path, "", 0});
    SetFrame(1, 1, 20, false, 0);
    // Queued before the build for the same reason as a key press: it has to arrive while the
    // pictures are being drawn.
    QTimer::singleShot(0, [] { fAlbum->close(); });
    fAlbum->PreviewCurrentAlbum1Click();
    EXPECT_FALSE(fAlbum->isVisible());
    // Unlike Escape, which still previews the page begun, closing the window drops the preview
    // altogether, so the hook isn't called.
    EXPECT_EQ(PreviewedPages, -1);
    EXPECT_TRUE(fAlbum->Action("New1")->isEnabled());
    // Opened again, the album previews whole.
    fAlbum->show();
    // Showing the window has read the stored frame settings again, so the 1 x 1 frame must be set
    // anew for the five entries to make five pages.
    SetFrame(1, 1, 20, false, 0);
    fAlbum->PreviewCurrentAlbum1Click();
    EXPECT_EQ(PreviewedPages, 5);
    fAlbum->hide();
}

TEST_F(AlbumTest, AFailedBuildGivesTheCommandsBack)
{
    // The file doesn't exist, so the build is bound to reach the message box, which is where the
    // exception starts.
    fAlbum->AddEntry({Dir.filePath("missing.png"), "", 0});
    // Any exception leaving the build, here one from the box that reports the missing picture.
    fAlbum->MessageBox = [](const QString &) { throw std::runtime_error("no box"); };
    // The exception passes through to the caller, yet the running flag, the open document and the
    // disabled commands must all be undone on the way. Otherwise the window would stay locked and
    // the next build would begin inside an unfinished document.
    EXPECT_THROW(fAlbum->PreviewCurrentAlbum1Click(), std::runtime_error);
    EXPECT_FALSE(fAlbum->PreviewRunning());
    EXPECT_FALSE(fAlbum->PreviewPrinter1().InDocument());
    for (const char *Name : {"New1", "Open1", "tbPreview", "tbFrameSetup"})
        EXPECT_TRUE(fAlbum->Action(Name)->isEnabled()) << Name;
    EXPECT_EQ(PreviewedPages, -1);
}

TEST_F(AlbumTest, UnreadablePicturesAreListedOnceAndLeaveNoHoles)
{
    const QString Broken = Dir.filePath("broken.jpg");
    // Begins with the bytes of a JPEG and goes on as plain text, so the failure comes from the
    // contents and not from a missing file. The space after \xFF also ends the hex escape.
    WriteBytes(Broken, "\xFF\xD8\xFF not really");
    const QString Icon = Dir.filePath("bad.ico");
    WriteBytes(Icon, QByteArray(64, '\x7f'));
    fAlbum->AddEntry({Broken, "", 0});
    // Entries with and without a turn must fail alike; this one has a half turn, the broken JPEG
    // none.
    fAlbum->AddEntry({Dir.filePath("missing.png"), "", 2});
    fAlbum->AddEntry({Picture("good.png", 20, 20), "", 0});
    fAlbum->AddEntry({Icon, "", 0});
    fAlbum->AddEntry({Picture("second.png", 20, 20), "", 0});
    SetFrame(2, 2, 20, false, 0);
    fAlbum->PreviewCurrentAlbum1Click();
    // One box for the whole build, a line per file.
    EXPECT_EQ(Messages,
              QStringList({"Can't load graphic file " + Broken + "\n" + "Can't load graphic file " +
                           Dir.filePath("missing.png") + "\n" + "Can't load graphic file " + Icon}));
    // Five entries less three unreadable ones leave two for the four cells. Had the bad files kept
    // their places, there would be a second page.
    EXPECT_EQ(PreviewedPages, 1);
    // The pictures that could be read fill the first cells, in album order.
    const QImage Page = PlayedPage(fAlbum->PreviewPrinter1(), 0);
    const std::vector<QRect> Cells = LayoutAlbumCells(fAlbum->PreviewPrinter1(), 2, 2);
    // Cells 0 and 1 must hold red and cells 2 and 3 must not, so being empty has to equal Cell >=
    // 2 for each of them.
    for (int Cell = 0; Cell < 4; ++Cell)
        EXPECT_EQ(PixelsIn(Page, Cells[std::size_t(Cell)].adjusted(2, 2, -2, -2), Red).isEmpty(), Cell >= 2)
            << "cell " << Cell;
}

TEST_F(AlbumTest, RotationMoveAndImportCommands)
{
    // Film files are passed over whatever the case of their extension, while a name without an
    // extension is taken. That leaves a.jpg, noextension and b.png, in the order given.
    fAlbum->ImportFiles(Dir.path(), {"a.jpg", "clip.avi", "CLIP.AVI", "noextension", "b.png"});
    std::vector<TAlbumEntry> Entries = fAlbum->Entries();
    ASSERT_EQ(Entries.size(), 3u);
    EXPECT_EQ(Entries[1].Path, Dir.path() + "/noextension");
    // Panel 1 shows the number of entries and must follow both additions and deletions.
    EXPECT_EQ(fAlbum->PanelText(1), "3");

    QTreeWidget *List = fAlbum->LVAlbum();
    List->setCurrentItem(List->topLevelItem(0));
    // Rotation counts quarter turns and wraps at four both ways: three turns clockwise from 1 come
    // back to 0, and one turn back from 0 gives 3.
    const int Clockwise[] = {1, 2, 3, 0};
    for (const int Expected : Clockwise) {
        fAlbum->tbRotateCWClick();
        EXPECT_EQ(fAlbum->Entries()[0].Rotation, Expected);
    }
    fAlbum->tbRotateCCWClick();
    EXPECT_EQ(fAlbum->Entries()[0].Rotation, 3);

    fAlbum->tbMoveUpClick(); // the first stays first
    EXPECT_EQ(fAlbum->Entries()[0].Path, Dir.path() + "/a.jpg");
    // A move takes the whole entry along, its rotation too, and the selection follows it. The next
    // commands rely on that, since they act on the selected row.
    fAlbum->tbMoveDownClick();
    Entries = fAlbum->Entries();
    EXPECT_EQ(Entries[1].Path, Dir.path() + "/a.jpg");
    EXPECT_EQ(Entries[1].Rotation, 3);
    EXPECT_TRUE(List->topLevelItem(1)->isSelected());
    fAlbum->tbMoveDownClick();
    fAlbum->tbMoveDownClick(); // the last stays last
    EXPECT_EQ(fAlbum->Entries()[2].Path, Dir.path() + "/a.jpg");
    // The selection is still on a.jpg, now last, so the key removes that one and leaves
    // noextension and b.png, both with rotation 0.
    QTest::keyClick(List, Qt::Key_Delete);
    EXPECT_EQ(fAlbum->Entries().size(), 2u);
    EXPECT_EQ(fAlbum->PanelText(1), "2");
    // One icon per rotation, not one per row: a long album would otherwise paint thousands.
    EXPECT_EQ(List->topLevelItem(0)->icon(0).cacheKey(), List->topLevelItem(1)->icon(0).cacheKey());
}

TEST_F(AlbumTest, OpenAppliesOnlyAWholeFileAndSaveWritesBackToIt)
{
    const QString Good = Dir.filePath("good.alb");
    TAlbumContents Album;
    // Each value differs from the frame set further down, so the checks can tell an applied file
    // from an ignored one.
    Album.Settings.Rows = 4;
    Album.Settings.Cols = 5;
    Album.Settings.Border = 120;
    Album.Settings.CaptionOption = 1;
    Album.Settings.FontName = "Serif";
    Album.Settings.FontSize = 14;
    Album.Entries = {{"/p/a.jpg", "first", 1}, {"/p/b.jpg", "second", 3}};
    TAlbumFile::Save(Good, Album);
    // The bad album is written out properly and then has its first three bytes overwritten, so its
    // length and the rest of it stay intact.
    WriteBytes(Dir.filePath("bad.alb"), TAlbumFile::Bytes({Album.Settings, {}}, "x").replace(0, 3, "  9"));

    fAlbum->AddEntry({"/p/kept.jpg", "kept", 2});
    SetFrame(2, 2, 40, false, 0);
    // Before an album has been opened, the dialog must start in the home folder.
    fAlbum->GetOpenAlbumName = [&](const QString &Folder) {
        EXPECT_EQ(Folder, QDir::homePath());
        return Dir.filePath("bad.alb");
    };
    fAlbum->Open1Click();
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].contains(Dir.filePath("bad.alb"))) << Messages[0].toStdString();
    // A file that fails to load must change nothing: not the entries, the frame, the caption font
    // or the name to save under. A half-applied file could otherwise be saved over a good one.
    EXPECT_EQ(fAlbum->Entries(), (std::vector<TAlbumEntry>{{"/p/kept.jpg", "kept", 2}}));
    EXPECT_EQ(fAPrefs->Rows(), 2);
    EXPECT_EQ(fAPrefs->Border(), 40);
    EXPECT_EQ(fAlbum->CaptionFont().family(), "Arial");
    EXPECT_EQ(fAlbum->SaveFileName(), "*.alb");

    // Save with nothing opened or saved yet does nothing.
    bool Asked = false;
    // Assigns and returns in one go: the box notes that it was asked and answers yes.
    fAlbum->ConfirmBox = [&](const QString &) { return Asked = true; };
    fAlbum->Save1Click();
    EXPECT_FALSE(Asked);

    fAlbum->GetOpenAlbumName = [&](const QString &) { return Good; };
    fAlbum->Open1Click();
    EXPECT_EQ(fAlbum->Entries(), Album.Entries);
    EXPECT_EQ(fAPrefs->Rows(), 4);
    EXPECT_EQ(fAPrefs->Cols(), 5);
    EXPECT_EQ(fAPrefs->Border(), 120);
    EXPECT_EQ(fAPrefs->CaptionOption(), 1);
    EXPECT_EQ(fAlbum->CaptionFont().family(), "Serif");
    // Opening a file successfully makes it the target of Save1Click, which asks before replacing
    // it.
    EXPECT_EQ(fAlbum->SaveFileName(), Good);

    QString AskedText;
    fAlbum->ConfirmBox = [&](const QString &Text) {
        AskedText = Text;
        return true;
    };
    fAlbum->LVAlbum()->setCurrentItem(fAlbum->LVAlbum()->topLevelItem(0));
    fAlbum->tbRotateCWClick();
    fAlbum->Save1Click();
    EXPECT_EQ(AskedText, "Replace " + Good + "?");
    // Reads the file back from disk, not from the window. The first entry was stored with rotation
    // 1, and one clockwise turn makes it 2.
    EXPECT_EQ(TAlbumFile::Load(Good).Entries[0].Rotation, 2);

    fAlbum->ClearAllEntries1Click();
    // An empty album isn't saved; the user gets a message and no file name is asked for.
    fAlbum->SaveAlbum();
    EXPECT_EQ(Messages.last(), "You need to have entries in the Album to save");
}

TEST_F(AlbumTest, CaptionEditorKeepsItsTextOnEnterOnly)
{
    fAlbum->AddEntry({"/p/a.jpg", "old", 0});
    fAlbum->LVAlbum()->setCurrentItem(fAlbum->LVAlbum()->topLevelItem(0));
    QString Shown;
    // The editor is modal and holds up LVAlbumDblClick until it closes, so the typing is queued
    // first and runs inside the dialog.
    QTimer::singleShot(0, [&Shown] {
        Shown = frmEdit->Edit1()->text();
        frmEdit->Edit1()->setText("new");
        QTest::keyClick(frmEdit->Edit1(), Qt::Key_Return);
    });
    fAlbum->LVAlbumDblClick();
    EXPECT_EQ(Shown, "old");
    EXPECT_EQ(fAlbum->Entries()[0].Caption, "new");
    // The second round opens the editor with the Insert key and leaves it with Escape, which must
    // throw the typed text away.
    QTimer::singleShot(0, [] {
        frmEdit->Edit1()->setText("dropped");
        QTest::keyClick(frmEdit->Edit1(), Qt::Key_Escape);
    });
    QTest::keyClick(fAlbum->LVAlbum(), Qt::Key_Insert);
    EXPECT_EQ(fAlbum->Entries()[0].Caption, "new");
}

TEST_F(AlbumTest, ContactSheetIsSixBySixLandscapeAndStaysSo)
{
    fAlbum->AddEntry({Picture("c.png", 30, 20), "", 0});
    // Rows, columns and border all differ from those of a contact sheet, so the checks show that
    // the command replaced them. It doesn't put them back afterwards.
    SetFrame(2, 3, 100, false, 0);
    fAlbum->tbContactSheetClick();
    EXPECT_EQ(PreviewedPages, 1);
    const TPreviewPrinter &Printer = fAlbum->PreviewPrinter1();
    EXPECT_EQ(Printer.Orientation, QPageLayout::Landscape);
    EXPECT_EQ(LayoutAlbumCells(Printer, fAPrefs->Rows(), fAPrefs->Cols()).size(), 36u);
    EXPECT_EQ(fAPrefs->Border(), 20);
}

TEST_F(AlbumTest, FrameSetupComesFromTheSettingsAndGoesBack)
{
    WriteSetting(kSettingsKey, "PACols", "4");
    WriteSetting(kSettingsKey, "PARows", "5");
    // A value that isn't a number leaves the border as it was, 60, and gives one message. The
    // columns and rows beside it are still taken over.
    WriteSetting(kSettingsKey, "PABorder", "abc");
    fAPrefs->SetBorder(60);
    fAPrefs->LoadSettings();
    EXPECT_EQ(fAPrefs->Cols(), 4);
    EXPECT_EQ(fAPrefs->Rows(), 5);
    EXPECT_EQ(fAPrefs->Border(), 60);
    EXPECT_EQ(Messages, QStringList{"Error reading register values for VaneAlbum configuration"});

    fAPrefs->SetBorder(150);
    fAPrefs->SetPrintFrames(true);
    fAPrefs->SetQuality(2);
    // Closing with Accepted is what writes the settings. The values are stored as text, a switch
    // that is on as "1".
    fAPrefs->done(QDialog::Accepted);
    EXPECT_EQ(ReadSetting(kSettingsKey, "PABorder", ""), "150");
    EXPECT_EQ(ReadSetting(kSettingsKey, "PAFrames", ""), "1");
    EXPECT_EQ(ReadSetting(kSettingsKey, "PAQuality", ""), "2");
}

TEST_F(AlbumTest, RestoringFromMinimisedKeepsFrameSetup)
{
    // The stored 2 x 2 differs from every row and column count set by hand below, so a reload at
    // the wrong moment shows up at once.
    WriteSetting(kSettingsKey, "PARows", "2");
    WriteSetting(kSettingsKey, "PACols", "2");
    // Restoring a minimised window is not a new showing. If it read the settings again, an opened
    // album would lose its own frame.
    const auto Restore = [](QWidget *Window) {
        Window->showMinimized();
        Window->showNormal();
    };
    fAlbum->show();
    ASSERT_EQ(fAPrefs->Rows(), 2);
    // As an opened album sets them.
    fAPrefs->SetRows(4);
    fAPrefs->SetCols(5);
    Restore(fAlbum);
    EXPECT_EQ(fAPrefs->Rows(), 4);
    EXPECT_EQ(fAPrefs->Cols(), 5);
    // A real showing does read the settings, so the 4 x 5 set above gives way to 2 x 2 here.
    fAPrefs->show();
    ASSERT_EQ(fAPrefs->Rows(), 2) << "each showing reads the settings";
    fAPrefs->SetRows(3);
    Restore(fAPrefs);
    EXPECT_EQ(fAPrefs->Rows(), 3);
    fAPrefs->hide();
    fAlbum->hide();
}

TEST_F(AlbumTest, CreatedWindowsPreviewAndSetUpThroughThePreviewPrinter)
{
    // The fixture answers the preview itself; the windows as made here do not.
    DestroyAlbumWindows();
    // New windows come without the fixture's hooks, so the message box has to be replaced again or
    // it could hold up the test. TearDown destroys these windows in place of the first ones.
    CreateAlbumWindows();
    fAlbum->MessageBox = [this](const QString &Text) { Messages << Text; };
    QStringList Dialogs;
    // Each dialog is noted by its class name and refused without being run. Its parent must be the
    // album window, so that it opens over the album and not over some other window.
    fAlbum->PreviewPrinter1().ExecDialog = [&Dialogs](QDialog *Dialog) {
        Dialogs << QString::fromLatin1(Dialog->metaObject()->className());
        EXPECT_EQ(Dialog->parentWidget(), fAlbum) << Dialogs.last().toStdString();
        return int(QDialog::Rejected);
    };
    fAlbum->AddEntry({Picture("j.png", 20, 20), "", 0});
    fAlbum->PreviewCurrentAlbum1Click();
    fAlbum->PageSetup1Click();
    ASSERT_EQ(Dialogs.size(), 2);
    EXPECT_EQ(Dialogs[0], "TPreviewForm");
    EXPECT_EQ(Dialogs[1], "TPageSetupForm");
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(AlbumTest, ViewImageShowsTheTurnedPictureInAPopUp)
{
    fAlbum->ViewImage1Click();
    EXPECT_EQ(Messages, QStringList{"You must click on a filename first"});
    fAlbum->AddEntry({Picture("view.png", 60, 20), "", 1});
    fAlbum->LVAlbum()->setCurrentItem(fAlbum->LVAlbum()->topLevelItem(0));
    fAlbum->ViewImage1Click();
    const QList<TfrmThumbVane *> Pops = fAlbum->findChildren<TfrmThumbVane *>();
    ASSERT_EQ(Pops.size(), 1);
    EXPECT_EQ(Pops[0]->windowTitle(), Dir.filePath("view.png"));
    // The file is 60 x 20 and the entry has one quarter turn, so the pop-up's picture is 20 x 60.
    EXPECT_EQ(Pops[0]->PGImage1()->GetPictureWidth(), 20);
    EXPECT_EQ(Pops[0]->PGImage1()->GetPictureHeight(), 60);
    // The window is 4 pixels larger than the turned picture in each direction.
    EXPECT_EQ(Pops[0]->size(), QSize(24, 64));
    Pops[0]->close();
    // Closing only posts the pop-up's deletion. A test has no event loop running to carry it out,
    // so the event is delivered here by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(fAlbum->findChildren<TfrmThumbVane *>().isEmpty());
}

// Albums of every file of a corpus folder, whatever its label. A folder's files are split over a few
// albums: turning paletted pictures is slow under the sanitizers, and one album of a whole folder
// took minutes on a loaded machine.
constexpr int kAlbumShards = 3;

// The parameters are a corpus folder and the shard of it to take, from 0 to kAlbumShards - 1.
class AlbumCorpusTest : public AlbumTest, public ::testing::WithParamInterface<std::tuple<const char *, int>>
{
};

TEST_P(AlbumCorpusTest, EveryPicturePreviewsOrSaysWhy)
{
    if (CorporaDir().empty() || !QDir(QString::fromStdString(CorporaDir())).exists())
        GTEST_SKIP() << "no corpora";
    int Count = 0;
    const auto [Folder, Shard] = GetParam();
    const std::vector<CorpusEntry> All = CorpusEntries(Folder);
    // Each file keeps the turn its place in the whole folder gives it, whichever album takes it.
    for (std::size_t Index = std::size_t(Shard); Index < All.size(); Index += kAlbumShards) {
        // Shard 1 takes the files 1, 4, 7 and so on, with the turns 1, 0 and 3, so each shard
        // still meets different rotations.
        fAlbum->AddEntry({QString::fromStdString(CorporaDir() + "/" + All[Index].Path), "", int(Index % 4)});
        ++Count;
    }
    // A folder with fewer files than shards leaves some shards empty, and those are skipped.
    if (Count == 0)
        GTEST_SKIP() << "no corpus files";
    SetFrame(6, 6, 20, true, 1);
    fAlbum->PreviewCurrentAlbum1Click();
    // The unreadable pictures are named in one box, and take no cell.
    ASSERT_LE(Messages.size(), 1);
    // The single message has one line per file, so its lines count the unreadable pictures.
    const QStringList Unreadable = Messages.isEmpty() ? QStringList() : Messages[0].split('\n');
    for (const QString &Line : Unreadable)
        EXPECT_TRUE(Line.startsWith("Can't load graphic file ")) << Line.toStdString();
    // At least one picture must be readable, or the page counts below would say nothing.
    EXPECT_LT(Unreadable.size(), Count);
    // A page begun for an unreadable picture that no readable one follows stays with its header.
    const int Pages = std::max(1, int(Count - Unreadable.size() + 35) / 36);
    // Adding 35 before dividing by 36 rounds up: 36 readable pictures give 71 / 36 = 1 page, 37
    // give 72 / 36 = 2.
    EXPECT_GE(PreviewedPages, Pages);
    EXPECT_LE(PreviewedPages, Pages + 1);
}

INSTANTIATE_TEST_SUITE_P(Folders, AlbumCorpusTest,
                         ::testing::Combine(::testing::Values("bmp", "jpeg", "png", "gif", "tiff"),
                                            ::testing::Range(0, kAlbumShards)));

TEST_F(AlbumTest, AlbumPrintsToPdf)
{
    const QString Pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    const QString Pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (Pdfinfo.isEmpty() || Pdftotext.isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    QPrinter Printer(QPrinter::HighResolution);
    Printer.setOutputFormat(QPrinter::PdfFormat);
    const QString Out = Dir.filePath("album.pdf");
    Printer.setOutputFileName(Out);
    Printer.setResolution(150);
    Printer.setPageSize(QPageSize(QPageSize::Letter));
    // Installed before the album is built, so the pages are both measured for and printed on this
    // printer instead of the fixture's.
    TPGPrinterOverride Override(Printer);

    const QString Path = Picture("pdf.png", 40, 30);
    // The index serves as the rotation too, so the three entries go in with no turn, a quarter
    // turn and a half turn.
    for (int Index = 0; Index < 3; ++Index)
        fAlbum->AddEntry({Path, QString("Caption %1").arg(Index + 1), Index});
    SetFrame(1, 2, 20, true, 2);
    TTextOptions &Text = fAlbum->PreviewPrinter1().TextOptions();
    Text.Header = "Album Header";
    Text.Footer = "Album Footer";
    fAlbum->PreviewCurrentAlbum1Click();
    ASSERT_EQ(PreviewedPages, 2);
    // Page numbers start at 0 and the last one is included, so (0, 1) prints both pages.
    ASSERT_TRUE(fAlbum->PreviewPrinter1().PrintPages(0, 1));

    QProcess Info;
    Info.start(Pdfinfo, {Out});
    ASSERT_TRUE(Info.waitForFinished(30000));
    EXPECT_TRUE(QString(Info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+2\\b")));
    QProcess Text2;
    // The final "-" makes pdftotext write to its standard output, which is read below.
    Text2.start(Pdftotext, {"-layout", Out, "-"});
    ASSERT_TRUE(Text2.waitForFinished(30000));
    const QString Words = Text2.readAllStandardOutput();
    // Caption 3 belongs to the only entry on the second page, so finding it shows that page was
    // printed with its contents.
    for (const char *Expected :
         {"Album Header", "Album Footer", "Page 1", "Page 2", "Caption 1", "Caption 3"})
        EXPECT_TRUE(Words.contains(Expected)) << Expected << " in " << Words.toStdString();
}

TEST_F(AlbumTest, DefaultAlbumWithoutAPrinterIsMeasuredOnThePdfPrintersPage)
{
    // With a system printer installed the page would be that printer's, and the resolution checked
    // below would depend on the machine.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a system printer is installed";
    Reference.reset(); // no printer: printing will use the PDF printer
    const QString Path = Picture("wide.png", 400, 300);
    for (int Index = 0; Index < 6; ++Index)
        fAlbum->AddEntry({Path, "", 0});
    SetFrame(3, 2, 100, false, 0); // the stored defaults
    fAlbum->PreviewCurrentAlbum1Click();
    ASSERT_EQ(PreviewedPages, 1);
    const TPreviewPrinter &Printer = fAlbum->PreviewPrinter1();
    EXPECT_GE(Printer.PixelsPerInchX(), 300) << "measured on the screen's page";
    // The border of 100 printer pixels is a sliver at a printer's resolution, so each picture
    // takes nearly its whole cell's width, as it does with a printer.
    const QImage Page = PlayedPage(Printer, 0, 850);
    // The cells are in printer pixels and the played page is 850 wide, so this factor brings a
    // cell's width to the image's scale.
    const double Scale = 850.0 / Printer.PageWidth();
    const QRect Cell = LayoutAlbumCells(Printer, 3, 2)[0];
    // With equal side margins the middle of the page is the border between the two columns, so
    // this area holds no picture from the second one.
    const QRect Painted = PixelsIn(Page, QRect(0, 0, Page.width() / 2, Page.height() / 3), Red);
    EXPECT_GE(Painted.width(), 0.9 * Cell.width() * Scale)
        << Painted.width() << " of " << Cell.width() * Scale;
}

// Where a w x h picture lands on paper of Paper points with 1-inch margins, Rows x Cols cells and
// a border of Border points: the union of every cell's picture, in points.
QRectF ExpectedPictures(QSizeF Paper, int Rows, int Cols, double Border, double Ratio)
{
    // 144 points are the two margins of 72. On Letter with 3 x 2 cells and a border of 75, a cell
    // is 468 / 2 = 234 by 648 / 3 = 216, the picture 84 x 63, and the union starts at (147,
    // 148.5).
    const double CellW = (Paper.width() - 144) / Cols, CellH = (Paper.height() - 144) / Rows;
    double W = CellW - 2 * Border, H = W * Ratio;
    // Taken by the contact sheet on landscape Letter: cells of 108 x 78 with a border of 15 would
    // give 78 x 58.5, but only 48 is left in height, so the picture becomes 64 x 48.
    if (H > CellH - 2 * Border) {
        H = CellH - 2 * Border;
        W = H / Ratio;
    }
    return QRectF(QPointF(72 + (CellW - W) / 2, 72 + (CellH - H) / 2),
                  QPointF(Paper.width() - 72 - (CellW - W) / 2, Paper.height() - 72 - (CellH - H) / 2));
}

TEST_F(AlbumTest, AlbumAndContactSheetFillThePaperTheyPrintOn)
{
    if (!PdfToolsInstalled())
        GTEST_SKIP() << "poppler-utils are not installed";
    const QString Path = Picture("wide.png", 400, 300);
    for (int Index = 0; Index < 36; ++Index)
        fAlbum->AddEntry({Path, "", 0});
    struct
    {
        QPageSize::PageSizeId Paper;
        int Dpi;
    } const Papers[] = {
        {QPageSize::A4, 300}, {QPageSize::A4, 1200}, {QPageSize::Letter, 300}, {QPageSize::Letter, 1200}};
    // The plain album has to come first: the contact sheet leaves the printer in landscape, and
    // the album would then be laid out that way too.
    for (const bool Sheet : {false, true}) {
        // Recorded on the 96-dpi Letter page, printed on each paper.
        if (Sheet)
            fAlbum->ContactSheet();
        else {
            SetFrame(3, 2, 100, false, 0);
            fAlbum->PreviewCurrentAlbum1Click();
        }
        const int Rows = Sheet ? 6 : 3, Cols = Sheet ? 6 : 2;
        // The border is set in pixels of the 96-dpi page: 100 become 75 points and 20 become 15,
        // whatever the resolution of the paper printed on.
        const double Border = (Sheet ? 20 : 100) * 72.0 / 96; // points, as the preview showed it
        for (const auto &Paper : Papers) {
            SCOPED_TRACE(QStringLiteral("%1 %2 at %3 dpi")
                             .arg(Sheet ? "contact sheet" : "album", QPageSize::name(Paper.Paper))
                             .arg(Paper.Dpi)
                             .toStdString());
            // Printing goes to this printer while it exists, so it must outlive both PrintPages
            // and the reading of its file. The next round then installs its own.
            const TPdfPrinter Pdf(Paper.Dpi, Paper.Paper);
            ASSERT_TRUE(fAlbum->PreviewPrinter1().PrintPages(0, 0));
            const QImage Printed = RenderPdfPage(Pdf.File(), 1, 72); // a pixel a point
            ASSERT_FALSE(Printed.isNull());
            QSizeF Size = QPageSize(Paper.Paper).size(QPageSize::Point);
            if (Sheet)
                Size.transpose();
            ASSERT_EQ(Printed.size(), Size.toSize());
            const QRectF Want = ExpectedPictures(Size, Rows, Cols, Border, 0.75);
            const QRect Got = PixelsIn(Printed, Printed.rect(), Red);
            EXPECT_NEAR(Got.left(), Want.left(), 3);
            EXPECT_NEAR(Got.top(), Want.top(), 3);
            // QRect's right() and bottom() name the last pixel inside, while QRectF's give the
            // edge itself, so one is added before comparing.
            EXPECT_NEAR(Got.right() + 1, Want.right(), 3);
            EXPECT_NEAR(Got.bottom() + 1, Want.bottom(), 3);
        }
    }
}

} // namespace
