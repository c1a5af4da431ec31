// The thumbnail explorer and the saving of thumbnail files, on real temporary folders with the
// main window the program makes, its boxes recorded and its dialogs answered by script.
#include "tools/Thumbnails.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PixelGraphicImage.h"
#include "platform/files/FileNames.h"
#include "tests/common/TemporaryUserFolders.h"
#include "tests/common/TestFiles.h"
#include "tests/common/UserInput.h"
#include "tools/SaveThumbnail.h"
#include "tools/ThumbEdit.h"
#include "tools/ThumbnailFit.h"
#include "tools/ToolRegistry.h"
#include "viewer/Form1.h"
#include "viewer/NView.h"
#include "viewer/Program.h"
#include "viewer/ToolWindows.h"
#include "viewer/controls/StatusBar.h"
#include "viewer/controls/SystemTreeView.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QDrag>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The background expected around a picture in a cell. The tests compare it exactly, so it has to
// equal the colour the explorer fills its cells with; a change of the list colour there has to be
// repeated here.
const QColor kListColor(254, 255, 230);

// Checks the size, place and name calculations on plain numbers and texts, without a window. The
// later tests build on these results when they choose the pixels they look at.
TEST(ThumbnailFit, FitsPlacesAndNames)
{
    // A picture that already fits the edge keeps its size, and a larger one is scaled until its
    // longer side equals the edge: 640 x 480 at 64 gives 64 x 48. The place centres across but
    // stays at the top, so 32 wide starts at (64 - 32) / 2 = 16. For 63 wide the half pixel is
    // dropped and it starts at 0. For 5000 x 3 the height would come to 0.04, and the result is
    // held at 1 so that the picture does not vanish.
    const struct
    {
        int W, H;
        QSize Fitted;
        QPoint Place;
    } Cases[] = {{32, 20, {32, 20}, {16, 0}},   {640, 480, {64, 48}, {0, 0}}, {480, 640, {48, 64}, {8, 0}},
                 {64, 10, {64, 10}, {0, 0}},    {63, 63, {63, 63}, {0, 0}},   {5000, 3, {64, 1}, {0, 0}},
                 {3, 5000, {1, 64}, {31, 0}}};
    for (const auto &Case : Cases) {
        EXPECT_EQ(FitThumbnail(Case.W, Case.H, 64), Case.Fitted) << Case.W << "x" << Case.H;
        EXPECT_EQ(ThumbnailPlace(Case.Fitted, 64), Case.Place) << Case.W << "x" << Case.H;
    }
    // The name is the prefix, the caption up to its first dot, and the type's leading word in
    // small letters as the extension. "holiday.2004.jpg" therefore loses ".2004" too, which is how
    // two different pictures can come to the same thumbnail name.
    const struct
    {
        const char *Prefix, *Caption, *Type, *Expected;
    } Names[] = {{"thm_", "beach.jpg", "TGA - Truevision Targa", "thm_beach.tga"},
                 {"", "holiday.2004.jpg", "JPG - jpeg (jfif compliant)", "holiday.jpg"},
                 {"t", "noext", "PNG - Portable Network Graphics", "tnoext.png"}};
    for (const auto &Case : Names)
        EXPECT_EQ(ThumbnailFileName(Case.Prefix, Case.Caption, Case.Type), Case.Expected);
    // The optional number goes between the stem and the extension. The explorer's save needs it
    // when two captions share a stem.
    EXPECT_EQ(ThumbnailFileName("thm_", "beach.png", "JPG - jpeg", 2), "thm_beach_2.jpg");
    EXPECT_EQ(ThumbnailFileName("t", "noext", "PNG", 3), "tnoext_3.png");
    // The edge is read back out of the text that a size choice shows.
    EXPECT_EQ(ThumbnailSizeOf("128 X 128"), 128);
}

// The cell's pixels: the picture where the fit puts it and the list colour around it.
TEST(ThumbnailFit, CellsHoldThePictureAtItsPlace)
{
    // One picture smaller than the cell, one wide and one tall, so that the margins fall at the
    // sides, below, or both.
    for (const QSize Size : {QSize(32, 20), QSize(640, 480), QSize(480, 640)}) {
        // One solid colour survives scaling unchanged, since any blend of red with red is red.
        // That allows exact comparison even at the border of a picture that was scaled down.
        QImage Red(Size, QImage::Format_RGB888);
        Red.fill(Qt::red);
        TPixelGraphic Source;
        QImageToPixelGraphic(Red, Source);
        const QImage Cell = MakeThumbnailCell(Source, 64, kListColor);
        ASSERT_EQ(Cell.size(), QSize(64, 64));
        // The expected rectangle comes from the two functions the test above pins to literal
        // numbers. For 480 x 640 it is 48 x 64 at (8, 0), so columns 8 to 55 must be red and
        // columns 0 to 7 and 56 to 63 the list colour.
        const QRect Inside(ThumbnailPlace(FitThumbnail(Size.width(), Size.height(), 64), 64),
                           FitThumbnail(Size.width(), Size.height(), 64));
        // The assertion inside ends the test at the first wrong pixel instead of reporting up to
        // 4096 of them.
        for (int Y = 0; Y < 64; ++Y)
            for (int X = 0; X < 64; ++X)
                ASSERT_EQ(Cell.pixelColor(X, Y), Inside.contains(X, Y) ? QColor(Qt::red) : kListColor)
                    << Size.width() << "x" << Size.height() << " at " << X << "," << Y;
    }
}

// Runs the explorer inside the program's real windows while replacing what would wait for a user:
// message texts go to Messages, the dialog is answered by Answer, and the replace question by
// Replies. A test fills its folders first, then calls ShowOn, and then triggers actions and reads
// the outcome.
class ThumbnailsTest : public ::testing::Test
{
protected:
    // The windows have to exist before Explorer() can be used, so the hooks are set after
    // CreateLongLivedWindows. A failed assertion here skips the test body but not TearDown, which
    // therefore has to cope with windows that were never made.
    void SetUp() override
    {
        RegisterStandardFileFormats();
        ASSERT_TRUE(Dir.isValid() && Other.isValid() && Users.isValid());
        ThumbSize = 64;
        RegisterImageTools();
        CreateLongLivedWindows({});
        // Both windows write to the same list, so a test that expects Messages to be empty covers
        // the main window and the explorer together.
        Form1->MessageBox = [this](const QString &Text) { Messages.append(Text); };
        Explorer()->MessageBox = [this](const QString &Text) { Messages.append(Text); };
        // No dialog is really run, so nothing blocks the test. While Answer is empty the dialog
        // counts as cancelled, and a test that expects a save must call AnswerSave first.
        Explorer()->ExecDialog = [this](QDialog *) { return Answer ? Answer() : int(QDialog::Rejected); };
        // Only the file name is recorded, because the temporary folder differs from run to run.
        // When the replies run out the answer is No, so an unexpected extra question shows up in
        // Asked and replaces nothing.
        Explorer()->AskReplace = [this](const QString &Path) {
            Asked.append(QFileInfo(Path).fileName());
            return Replies.isEmpty() ? int(QMessageBox::No) : int(Replies.takeFirst());
        };
        Form1->show();
        // Clicks, drags and grabbed pictures need a window that is really on screen, and showing
        // one is not finished when show() returns.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    }
    // Windows, registered tools and the thumbnail size are globals that outlive the fixture. They
    // are put back here so that the next test in the same process starts from the same state.
    void TearDown() override
    {
        // Form1 is null when SetUp stopped before making the windows, and then there is nothing to
        // close.
        if (Form1) {
            Form1->close();
            DestroyLongLivedWindows();
        }
        // Assigning a fresh value drops what registration stored, since the next SetUp calls
        // RegisterImageTools again.
        ToolWindows() = TToolWindows();
        ThumbSize = 64;
    }
    static TfrmThumbnails *Explorer() { return frmThumbnails; }
    // The canonical form resolves symbolic links in the temporary path. ShowOn compares the tree's
    // selection with this text, and two spellings of one folder would not match.
    QString Folder() const { return QDir(Dir.path()).canonicalPath(); }
    QString OtherFolder() const { return QDir(Other.path()).canonicalPath(); }
    // Opens the explorer as a user would: pick the folder in the main window, then trigger its
    // action, and the explorer takes the folder over. The assertions leave only this helper, not
    // the calling test, so after a failure here the test goes on and its later checks may fail as
    // well.
    void ShowOn(const QString &Path)
    {
        Form1->STV1()->SetSelection(Path);
        Form1->Action("tbThumbVane")->trigger();
        ASSERT_TRUE(Explorer()->isVisible());
        ASSERT_EQ(Explorer()->STV2()->Selection(), Path);
    }
    // The captions from top to bottom as the list stands now, so the result also tells the sort
    // order.
    QStringList Names() const
    {
        QStringList Result;
        for (int I = 0; I < Explorer()->SLV2()->topLevelItemCount(); ++I)
            Result.append(Explorer()->SLV2()->topLevelItem(I)->text(0));
        return Result;
    }
    // Finds a file's cell through the index stored with its row, not through the row number,
    // because sorting moves rows while the cells stay where they were loaded. A null image comes
    // back when the name is missing or listed twice, when the row has no index yet, or when the
    // index lies beyond the list.
    QImage CellOf(const QString &Name) const
    {
        const auto Found = Explorer()->SLV2()->findItems(Name, Qt::MatchExactly);
        if (Found.size() != 1)
            return {};
        const QVariant Index = Found.first()->data(0, TfrmThumbnails::kImageIndexRole);
        return Index.isValid() ? Explorer()->ImageList1().value(Index.toInt()) : QImage();
    }
    void SelectAll() { Explorer()->SLV2()->selectAll(); }
    // The save dialog answered with these choices.
    void AnswerSave(const QString &Prefix, int Type, int Size, const QString &Into = {})
    {
        // The values are captured by copy because the lambda runs later, when the explorer opens
        // the dialog and this helper has long returned. Type and Size are positions in the two
        // boxes: in the tests below, type 1 writes .jpg, 3 writes .png and 4 writes .tga.
        Answer = [=] {
            frmSaveThumbnail->ePrefix()->setText(Prefix);
            frmSaveThumbnail->cbFileType()->setCurrentIndex(Type);
            frmSaveThumbnail->cbSize()->setCurrentIndex(Size);
            // Without a target the dialog keeps the path it already holds. The first save of
            // SavesThumbnailFilesAndRefreshesTheListShowingTheirFolder relies on that being the
            // explorer's own folder.
            if (!Into.isEmpty())
                frmSaveThumbnail->eDirPath()->setText(Into);
            return int(QDialog::Accepted);
        };
    }

    // Members are constructed before SetUp and destroyed after TearDown, so these folders are in
    // place for the whole life of the windows.
    TTemporaryUserFolders Users;
    // Holds the pictures the explorer shows, while Other mostly serves as the target of a save or
    // as the folder to change to.
    QTemporaryDir Dir;
    QTemporaryDir Other;
    QStringList Messages;
    // Kept until it is set again, so one AnswerSave serves several saves in a row.
    std::function<int()> Answer;
    // The replace question: the names asked about, and the replies given in turn (No when none is left).
    QStringList Asked;
    QList<QMessageBox::StandardButton> Replies;
};

// Opening the explorer takes over the main window's folder and starts in the details view, where
// files are listed without their pictures being loaded.
TEST_F(ThumbnailsTest, TheMainWindowShowsItInDetailsOnItsFolder)
{
    SavePicture(Folder() + "/a.png", {20, 10}, Qt::blue);
    ShowOn(Folder());
    EXPECT_EQ(Explorer()->windowTitle(), "Thumbnail Explorer");
    EXPECT_EQ(Explorer()->ViewStyle(), TfrmThumbnails::vsReport);
    EXPECT_EQ(Names(), QStringList{"a.png"});
    EXPECT_TRUE(Explorer()->Action("tbThumbVane")->isEnabled());
    EXPECT_EQ(Explorer()->SLV2()->property("Tag").toInt(), 2);
    // One model and one selection behind every view.
    EXPECT_EQ(Explorer()->IconView()->model(), Explorer()->SLV2()->model());
    // The other tests depend on this sharing: they select through SLV2() while the icon view is in
    // front, and read a click in the icon view back through SLV2()'s selected items.
    EXPECT_EQ(Explorer()->IconView()->selectionModel(), Explorer()->SLV2()->selectionModel());
}

// An unreadable file in the middle gets the question mark; the files around it keep their own
// pictures, and switching views does not load them again.
TEST_F(ThumbnailsTest, UnreadableFileShowsTheQuestionMarkAndNeighboursKeepTheirs)
{
    // At edge 64 this picture fills columns 16 to 47 and rows 0 to 19 of its cell. The tall one
    // below becomes 48 x 64 and fills columns 8 to 55 over the full height. The pixel checks sit
    // on both sides of those borders.
    SavePicture(Folder() + "/a.png", {32, 20}, Qt::red);
    WriteBytes(Folder() + "/b.jpg", "not a picture at all");
    SavePicture(Folder() + "/c.bmp", {480, 640}, Qt::green);
    ShowOn(Folder());
    Explorer()->Action("tbIcon")->trigger();
    // The trigger returns when the run is over, so its outcome can be read at once. A count of 1
    // also shows that listing the folder in the details view started no run.
    EXPECT_EQ(Explorer()->LoadRuns(), 1);
    EXPECT_EQ(Explorer()->SB1()->Panels()[1]->Text(), "Thumbnails loaded");
    ASSERT_EQ(Explorer()->ImageList1().size(), 3);
    const QImage A = CellOf("a.png"), B = CellOf("b.jpg"), C = CellOf("c.bmp");
    // The first red column, the column just left of it, and the row just below the picture. An
    // offset of one pixel in either direction fails one of the three.
    EXPECT_EQ(A.pixelColor(16, 0), QColor(Qt::red));
    EXPECT_EQ(A.pixelColor(15, 0), kListColor);
    EXPECT_EQ(A.pixelColor(16, 20), kListColor);
    EXPECT_EQ(C.pixelColor(8, 63), QColor(Qt::green));
    EXPECT_EQ(C.pixelColor(7, 0), kListColor);
    EXPECT_EQ(C.pixelColor(56, 0), kListColor);
    // The question mark: neither picture's colour, not all background.
    ASSERT_EQ(B.size(), QSize(64, 64));
    // Set by the first pixel that is not background, while each pixel is also tested against red,
    // the colour a cell taken from a.png would show.
    bool Marked = false;
    for (int Y = 0; Y < 64; ++Y)
        for (int X = 0; X < 64; ++X) {
            EXPECT_NE(B.pixelColor(X, Y), QColor(Qt::red));
            Marked |= B.pixelColor(X, Y) != kListColor;
        }
    EXPECT_TRUE(Marked);
    // A file that cannot be read is told by its cell alone; a message box for each one would
    // interrupt the loading of a folder.
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('|').toStdString();

    // Goes through the other two views and back. The cells are kept, so the count of runs must not
    // move.
    Explorer()->Action("tbReport")->trigger();
    Explorer()->Action("tbList")->trigger();
    Explorer()->Action("tbIcon")->trigger();
    EXPECT_EQ(Explorer()->LoadRuns(), 1);
    // The icon view draws the cells themselves.
    Explorer()->IconView()->resize(400, 300);
    // Layout and painting are delayed until events are processed. Without this the rectangle read
    // next could still belong to the old window size.
    QApplication::processEvents();
    // Row 0 is a.png, since the list starts sorted by name. The rectangle covers the caption too,
    // so red pixels are counted instead of looking at fixed positions.
    const QRect Rect = Explorer()->IconView()->visualRect(Explorer()->IconView()->model()->index(0, 0));
    const QImage Shot = Explorer()->IconView()->viewport()->grab(Rect).toImage();
    int Reds = 0;
    for (int Y = 0; Y < Shot.height(); ++Y)
        for (int X = 0; X < Shot.width(); ++X)
            Reds += Shot.pixelColor(X, Y) == QColor(Qt::red);
    // Painted one to one, the picture has 32 x 20 = 640 red pixels. Half of them is enough to show
    // that the cell was drawn, whatever a highlight or the item's border may cover.
    EXPECT_GT(Reds, 32 * 20 / 2);

    // A size from the size menu reloads at that edge.
    Explorer()->Action("N96X96")->trigger();
    EXPECT_EQ(ThumbSize, 96);
    EXPECT_EQ(Explorer()->LoadRuns(), 2);
    // Old cells of edge 64 cannot be reused at 96, which is why this choice costs a second run
    // while a change of view does not.
    EXPECT_EQ(CellOf("c.bmp").size(), QSize(96, 96));
}

// Both interruptions arrive from inside the run: it processes events between pictures, and a timer
// uses that moment to act. The run is then still on the call stack, so it has to notice the
// request and unwind by itself.
TEST_F(ThumbnailsTest, EscapeAndAFolderChangeStopARun)
{
    // Enough pictures, named p00 to p11, that the run is still busy when the timer acts. The
    // two-digit numbers keep the name order equal to the number order.
    for (int I = 0; I < 12; ++I)
        SavePicture(Folder() + QString("/p%1.png").arg(I, 2, 10, QChar('0')), {200, 150}, Qt::blue);
    SavePicture(OtherFolder() + "/o.png", {20, 20}, Qt::yellow);
    ShowOn(Folder());
    Explorer()->Action("LiveUpdate1")->trigger();
    int Seen = 0;
    // ESC arrives through the event loop the run turns.
    QTimer Press;
    // A timer of zero fires whenever the event loop turns, so its ticks count turns of the run.
    // Acting on the third means that the run is certainly under way.
    QObject::connect(&Press, &QTimer::timeout, [&] {
        if (++Seen == 3)
            QTest::keyClick(Explorer()->IconView(), Qt::Key_Escape);
    });
    Press.start(0);
    Explorer()->Action("tbIcon")->trigger();
    // Stopped before Seen is used again, because the lambda holds Seen by reference and a further
    // tick would count into the second half of the test.
    Press.stop();
    EXPECT_EQ(Explorer()->SB1()->Panels()[1]->Text(), "Stopped by user!");
    // Twelve cells would mean that the key was noticed only after the work was done.
    EXPECT_LT(Explorer()->ImageList1().size(), 12);
    EXPECT_FALSE(Explorer()->Running());

    // A folder change mid-run stops it before the list is refilled; the new folder then loads.
    Seen = 0;
    QTimer Change;
    // The comparison is with exactly 3, so the folder is changed once, although the timer goes on
    // ticking while the new folder loads.
    QObject::connect(&Change, &QTimer::timeout, [&] {
        if (++Seen == 3)
            Explorer()->STV2()->SetSelection(OtherFolder());
    });
    Change.start(0);
    Explorer()->Refresh2Click();
    Change.stop();
    EXPECT_FALSE(Explorer()->Running());
    EXPECT_EQ(Explorer()->LoadedFolder(), OtherFolder());
    EXPECT_EQ(Names(), QStringList{"o.png"});
    // One cell for one file: nothing of the interrupted run may remain, or the index of o.png
    // would lead to a blue cell.
    ASSERT_EQ(Explorer()->ImageList1().size(), 1);
    // A picture 20 wide starts at (64 - 20) / 2 = 22, so this is its first pixel. The same
    // position is used for the 20 x 20 pictures in the tests below.
    EXPECT_EQ(CellOf("o.png").pixelColor(22, 0), QColor(Qt::yellow));
}

// The sort is checked by calling the column click directly, twice for each column. The files hold
// no real pictures, which does no harm because the details view only lists them.
TEST_F(ThumbnailsTest, EachColumnSortsBothWays)
{
    // Sizes 1, 3 and 2 KB; types JPG, PNG, BMP; times oldest c, a, b.
    const QDateTime Now = QDateTime::currentDateTime();
    const struct
    {
        const char *Name;
        int Bytes;
        int AgeDays;
    } Files[] = {{"a.png", 2500, 2}, {"b.jpg", 100, 1}, {"c.bmp", 1500, 3}, {"B2.jpg", 100, 4}};
    for (const auto &File : Files) {
        WriteBytes(Folder() + '/' + File.Name, QByteArray(File.Bytes, 'x'));
        QFile Handle(Folder() + '/' + File.Name);
        // The time can be set only on an open file, and it is set after the contents are written,
        // since writing would move the modification time to now.
        ASSERT_TRUE(Handle.open(QIODevice::ReadWrite));
        ASSERT_TRUE(Handle.setFileTime(Now.addDays(-File.AgeDays), QFileDevice::FileModificationTime));
    }
    ShowOn(Folder());
    // Capitals do not count: by raw character codes "B2.jpg" would come before "a.png".
    EXPECT_EQ(Names(), (QStringList{"a.png", "b.jpg", "B2.jpg", "c.bmp"}));
    // The columns are name, size, type and time. The name column comes last on purpose of the
    // order: the list starts ascending by name, so a first click on column 0 would turn it around
    // at once, as AStoppedReloadShowsNoRowAnotherFilesPicture shows. After another column, the
    // first click gives ascending.
    const struct
    {
        int Column;
        QStringList Ascending;
    } Orders[] = {{1, {"b.jpg", "B2.jpg", "c.bmp", "a.png"}},
                  {2, {"c.bmp", "b.jpg", "B2.jpg", "a.png"}},
                  {3, {"B2.jpg", "c.bmp", "a.png", "b.jpg"}},
                  {0, {"a.png", "b.jpg", "B2.jpg", "c.bmp"}}};
    for (const auto &Order : Orders) {
        Explorer()->SLV2ColumnClick(Order.Column);
        EXPECT_EQ(Names(), Order.Ascending) << Order.Column;
        Explorer()->SLV2ColumnClick(Order.Column);
        // The plain reverse of the size column is a, c, B2, b. The two files of 100 bytes have
        // equal keys, and swapping the last two entries gives the expected a, c, b, B2.
        QStringList Descending = Order.Ascending;
        std::reverse(Descending.begin(), Descending.end());
        // Rows with equal keys keep no promised order between them.
        if (Order.Column == 1)
            std::swap(Descending[2], Descending[3]);
        EXPECT_EQ(Names(), Descending) << Order.Column;
    }
}

// Saves three times, and the target decides which list is refilled: the explorer's own folder, a
// folder neither window shows, and the folder of the main window.
TEST_F(ThumbnailsTest, SavesThumbnailFilesAndRefreshesTheListShowingTheirFolder)
{
    SavePicture(Folder() + "/beach.jpg", {400, 300}, QColor(200, 40, 40));
    SavePicture(Folder() + "/sand.png", {30, 60}, Qt::blue);
    ShowOn(Folder());
    // Nothing selected: said, and nothing asked.
    Explorer()->SaveAsThumbnail1Click();
    EXPECT_EQ(Messages, QStringList{"Select files to convert by clicking on them"});
    // Emptied so that the check after the first save sees only what that save said.
    Messages.clear();

    Explorer()->SLV2()->findItems("beach.jpg", Qt::MatchExactly).first()->setSelected(true);
    // Type 4 writes a .tga file and size 2 has an edge of 96, which the checks below read back
    // from the file.
    AnswerSave("thm_", 4, 2);
    Explorer()->Action("tbVaneToDisk")->trigger();
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('|').toStdString();
    // The dialog object outlives its answer, so the text it was given before being shown can still
    // be read.
    EXPECT_EQ(frmSaveThumbnail->LNumSelected()->text(), "Files to save: 1");
    TPixelGraphic Back;
    // The saved file is the whole square cell, not just the fitted picture, hence 96 in both
    // directions although the source is wider than high.
    Back.LoadFromFile(FileNameToBytes(Folder() + "/thm_beach.tga").toStdString());
    EXPECT_EQ(Back.GetWidth(), 96);
    EXPECT_EQ(Back.GetHeight(), 96);
    // 400 x 300 fits as 96 x 72 at the top, the list colour below.
    const QImage Read = PixelGraphicToQImage(Back);
    // Row 30 lies in the picture and row 90 below it. The red is allowed some distance because the
    // source went through JPEG; the background was never in a JPEG and must match exactly.
    EXPECT_LT(std::abs(Read.pixelColor(48, 30).red() - 200), 12);
    EXPECT_EQ(Read.pixelColor(48, 90), kListColor);
    // Saved into the explorer's folder: its list shows the new file.
    EXPECT_TRUE(Names().contains("thm_beach.tga"));

    // Into another folder: neither list changes.
    Form1->STV1()->SetSelection(Folder());
    // Counted after the main window was set to its folder, so the later comparison measures the
    // save alone.
    const int MainRows = Form1->SLV1()->topLevelItemCount();
    const QStringList Before = Names();
    // This now also takes in thm_beach.tga, the file the first save added to the list.
    SelectAll();
    AnswerSave("s_", 3, 0, OtherFolder());
    Explorer()->SaveAsThumbnail1Click();
    EXPECT_TRUE(QFileInfo::exists(OtherFolder() + "/s_beach.png"));
    EXPECT_TRUE(QFileInfo::exists(OtherFolder() + "/s_sand.png"));
    // The explorer shows a folder that the save did not write to, so its rows and their order stay
    // as they were.
    EXPECT_EQ(Names(), Before);
    EXPECT_EQ(Form1->SLV1()->topLevelItemCount(), MainRows);
    EXPECT_EQ(Explorer()->SB1()->Panels()[1]->Text(), "Done processing");

    // Into the main window's folder: its list is refilled.
    Form1->STV1()->SetSelection(OtherFolder());
    const int OtherRows = Form1->SLV1()->topLevelItemCount();
    // The selection of the previous save is still there. Without clearing it more than one file
    // would be written, and the count of one new row would be wrong.
    Explorer()->SLV2()->clearSelection();
    Explorer()->SLV2()->findItems("sand.png", Qt::MatchExactly).first()->setSelected(true);
    AnswerSave("m_", 0, 0, OtherFolder());
    Explorer()->SaveAsThumbnail1Click();
    // One selected picture gives one new file, and it must appear without the main window being
    // asked to refresh.
    EXPECT_EQ(Form1->SLV1()->topLevelItemCount(), OtherRows + 1);
}

// With no prefix a thumbnail's name may be a picture of the list; such a file is never replaced.
TEST_F(ThumbnailsTest, AnEmptyPrefixLeavesEverySourceUntouched)
{
    // Cut at its first dot, this caption gives "holiday.jpg", the name of the next picture. That
    // is the collision the test is about.
    SavePicture(Folder() + "/holiday.2004.jpg", {200, 100}, Qt::red);
    SavePicture(Folder() + "/holiday.jpg", {100, 200}, Qt::green);
    SavePicture(Folder() + "/beach.jpg", {90, 90}, Qt::blue);
    const QStringList Files = {"holiday.2004.jpg", "holiday.jpg", "beach.jpg"};
    // The contents are compared byte by byte afterwards, because a replaced picture could still
    // load and look plausible.
    QList<QByteArray> Bytes;
    for (const QString &Name : Files)
        Bytes.append(ReadBytes(Folder() + '/' + Name));
    ShowOn(Folder());
    // Only the first is selected: its name would replace the one not selected.
    Explorer()->SLV2()->findItems("holiday.2004.jpg", Qt::MatchExactly).first()->setSelected(true);
    AnswerSave("", 1, 0);
    Explorer()->SaveAsThumbnail1Click();
    // Now the other two would be written over themselves as well, since with no prefix and type
    // .jpg their thumbnail names equal their own names.
    SelectAll();
    Explorer()->SaveAsThumbnail1Click();
    for (int I = 0; I < Files.size(); ++I)
        EXPECT_EQ(ReadBytes(Folder() + '/' + Files[I]), Bytes[I]) << Files[I].toStdString();
    // One refusal from the first save and three from the second. A refused file does not end the
    // save, so the remaining ones are still tried and reported.
    EXPECT_EQ(Messages.size(), 4) << Messages.join('|').toStdString();
    for (const QString &Text : Messages)
        EXPECT_TRUE(Text.startsWith("Not saved: ")) << Text.toStdString();
}

// Saving into another folder replaces none of its files without asking, whatever the prefix: each
// answer of the question does what it says, and Cancel ends the save.
TEST_F(ThumbnailsTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo)
{
    // With an empty prefix each thumbnail takes the name of its source, so the three files of the
    // target folder all stand in the way.
    const QStringList Files = {"a.jpg", "b.jpg", "c.jpg"};
    for (const QString &Name : Files)
        SavePicture(Folder() + '/' + Name, {200, 100}, Qt::red);
    ShowOn(Folder());
    // The main window lists the target folder, as when its pictures became thumbnails unasked.
    Form1->STV1()->SetSelection(OtherFolder());
    using B = QMessageBox::StandardButton;
    // Replies are used up in list order. Where fewer are given than there are files, Asked proves
    // that the question stopped: after Yes to all the other two are replaced unasked, and after
    // Cancel the third is neither asked about nor written.
    const struct
    {
        const char *What;
        QList<B> Replies;
        QStringList Asked;
        QStringList Replaced;
    } Cases[] = {
        {"No to each", {B::No, B::No, B::No}, Files, {}},
        {"Yes and No", {B::Yes, B::No, B::Yes}, Files, {"a.jpg", "c.jpg"}},
        {"Yes to all asks once", {B::YesToAll}, {"a.jpg"}, Files},
        {"Cancel ends the save", {B::No, B::Cancel}, {"a.jpg", "b.jpg"}, {}},
    };
    // The cases share one folder, so the green files are written anew each time; otherwise a case
    // would start from what the one before it had replaced.
    for (const auto &Case : Cases) {
        QList<QByteArray> Before;
        for (const QString &Name : Files) {
            SavePicture(OtherFolder() + '/' + Name, {30, 30}, Qt::green);
            Before.append(ReadBytes(OtherFolder() + '/' + Name));
        }
        Asked.clear();
        Replies = Case.Replies;
        SelectAll();
        AnswerSave("", 1, 0, OtherFolder());
        Explorer()->SaveAsThumbnail1Click();
        EXPECT_EQ(Asked, Case.Asked) << Case.What;
        for (int I = 0; I < Files.size(); ++I) {
            // The sources are red and the files in their way green, so a replacement changes the
            // bytes, and a No must leave them identical.
            const bool Replaced = ReadBytes(OtherFolder() + '/' + Files[I]) != Before[I];
            EXPECT_EQ(Replaced, Case.Replaced.contains(Files[I]))
                << Case.What << ": " << Files[I].toStdString();
        }
        // Also after Cancel the explorer has to leave its busy state, or the next save would not
        // start.
        EXPECT_FALSE(Explorer()->Running()) << Case.What;
    }
    // These name collisions are settled by the question. The "Not saved" message belongs to files
    // of the explorer's own list, and none of those are the target here.
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('|').toStdString();
}

// Two captions of one stem write two files: the second gets a number, and the status bar says so.
// A file this save wrote is never asked about.
TEST_F(ThumbnailsTest, CaptionsOfOneStemGetNamesOfTheirOwn)
{
    // Both captions have the stem "beach", and the type chosen in the dialog gives both the same
    // extension. In list order beach.jpg comes first and keeps the plain name, and beach.png moves
    // on to "_2".
    SavePicture(Folder() + "/beach.jpg", {40, 40}, Qt::red);
    SavePicture(Folder() + "/beach.png", {40, 40}, Qt::blue);
    ShowOn(Folder());
    SelectAll();
    AnswerSave("thm_", 1, 0, OtherFolder());
    Explorer()->SaveAsThumbnail1Click();
    // The target folder starts empty, so a question could only concern the file this save has just
    // written.
    EXPECT_TRUE(Asked.isEmpty()) << Asked.join('|').toStdString();
    const std::pair<const char *, QColor> Written[] = {{"/thm_beach.jpg", Qt::red},
                                                       {"/thm_beach_2.jpg", Qt::blue}};
    for (const auto &[Name, Colour] : Written) {
        const QImage Read(OtherFolder() + Name);
        ASSERT_FALSE(Read.isNull()) << Name;
        // Red and blue are the channels in which the two sources differ, so together they tell
        // which picture went into which file. The tolerance covers the loss of JPEG.
        EXPECT_LT(std::abs(Read.pixelColor(20, 20).red() - Colour.red()), 24) << Name;
        EXPECT_LT(std::abs(Read.pixelColor(20, 20).blue() - Colour.blue()), 24) << Name;
    }
    EXPECT_EQ(Explorer()->SB1()->Panels()[1]->Text(), "Done processing");
    EXPECT_EQ(Explorer()->SB1()->Panels()[3]->Text(), "beach.png saved as thm_beach_2.jpg");
}

// A sort while thumbnails load moves the rows: the user turns to the details view and clicks the
// Name column. Every row still gets its own picture.
TEST_F(ThumbnailsTest, SortingWhileThumbnailsLoadLeavesNoRowWithout)
{
    // Six different colours, so that a cell attached to the wrong row is seen whichever two rows
    // were mixed up.
    const std::pair<const char *, QColor> Files[] = {{"a.png", Qt::red},  {"b.png", Qt::green},
                                                     {"c.png", Qt::blue}, {"d.png", Qt::yellow},
                                                     {"e.png", Qt::cyan}, {"f.png", Qt::magenta}};
    for (const auto &[Name, Colour] : Files)
        SavePicture(Folder() + '/' + Name, {20, 20}, Colour);
    ShowOn(Folder());
    Explorer()->Action("LiveUpdate1")->trigger();
    QToolBar *Bar = Explorer()->findChild<QToolBar *>("ToolBar1");
    ASSERT_TRUE(Bar);
    int Seen = 0;
    QTimer Sort;
    // Runs inside the loading run, between two pictures. The details view has to come first,
    // because the header can be clicked only while that view is in front.
    QObject::connect(&Sort, &QTimer::timeout, [&] {
        if (++Seen != 5)
            return;
        QWidget *Details = Bar->widgetForAction(Explorer()->Action("tbReport"));
        UserInput::Click(Details, UserInput::CentreOf(Details));
        QHeaderView *Header = Explorer()->SLV2()->header();
        // Twenty pixels into the Name column keeps the click away from the section's edge, where
        // the mouse would resize the column instead of sorting.
        UserInput::Click(Header->viewport(), {Header->sectionViewportPosition(0) + 20, Header->height() / 2});
    });
    Sort.start(0);
    Explorer()->Action("tbIcon")->trigger();
    Sort.stop();
    // If the run had ended in fewer than five ticks, no sort would have happened and the rest
    // would prove nothing.
    ASSERT_GE(Seen, 5);
    // The list was ascending by name, so one click on that column turns it around.
    ASSERT_EQ(Names(), (QStringList{"f.png", "e.png", "d.png", "c.png", "b.png", "a.png"}));
    EXPECT_EQ(Explorer()->SB1()->Panels()[1]->Text(), "Thumbnails loaded");
    // As many cells as files: no row was loaded twice or passed over when the order changed
    // beneath the run.
    EXPECT_EQ(Explorer()->ImageList1().size(), 6);
    for (const auto &[Name, Colour] : Files) {
        const QImage Cell = CellOf(Name);
        ASSERT_FALSE(Cell.isNull()) << Name;
        EXPECT_EQ(Cell.pixelColor(22, 0), Colour) << Name;
    }
}

// A deletion in the main window must reach the explorer when both show the same folder, and in
// thumbnail view the remaining files are loaded again.
TEST_F(ThumbnailsTest, AMainWindowDeleteRefreshesTheExplorerOnItsFolder)
{
    SavePicture(Folder() + "/a.png", {20, 20}, Qt::red);
    SavePicture(Folder() + "/b.png", {20, 20}, Qt::green);
    ShowOn(Folder());
    Explorer()->Action("tbIcon")->trigger();
    EXPECT_EQ(Explorer()->LoadRuns(), 1);
    // These are settings of the whole program, not of a window. With confirmation off the action
    // runs through without a question.
    DeletionMode = 1;
    ConfirmDeletions = false;
    Form1->SLV1()->findItems("a.png", Qt::MatchExactly).first()->setSelected(true);
    Form1->Action("DeleteFile1")->trigger();
    DeletionMode = 0;
    EXPECT_EQ(Names(), QStringList{"b.png"});
    // The second run starts from the deletion itself; the test asks for none.
    EXPECT_EQ(Explorer()->LoadRuns(), 2);
    EXPECT_EQ(CellOf("b.png").pixelColor(22, 0), QColor(Qt::green));
}

// A run that stops early leaves the rows it did not reach without a picture, never with a cell of the
// earlier run's order, which now belongs to another file.
TEST_F(ThumbnailsTest, AStoppedReloadShowsNoRowAnotherFilesPicture)
{
    const std::pair<const char *, QColor> Files[] = {{"a.png", Qt::red}, {"b.png", Qt::green}, {"c.png", Qt::blue}};
    for (const auto &[Name, Colour] : Files)
        SavePicture(Folder() + '/' + Name, {20, 20}, Colour);
    ShowOn(Folder());
    Explorer()->Action("tbIcon")->trigger();
    Explorer()->Action("tbReport")->trigger();
    // The first run stored its cells in the order a, b, c, so a.png holds index 0. After this sort
    // the rows stand as c, b, a, and a new run over them puts c.png's picture into cell 0. If
    // a.png then kept its old index, it would show blue instead of red.
    Explorer()->SLV2ColumnClick(0);
    ASSERT_EQ(Names(), (QStringList{"c.png", "b.png", "a.png"}));
    Explorer()->Action("tbIcon")->trigger();
    EXPECT_EQ(Explorer()->LoadRuns(), 1);
    int Seen = 0;
    QTimer Press;
    QObject::connect(&Press, &QTimer::timeout, [&] {
        // Two ticks are enough for a first picture and leave the last of the three unread; the
        // assertions below check that this is so.
        if (++Seen == 2)
            QTest::keyClick(Explorer()->IconView(), Qt::Key_Escape);
    });
    Press.start(0);
    Explorer()->Refresh2Click();
    Press.stop();
    // The test means something only for a run that stopped part way, with one or two cells made.
    ASSERT_GE(Explorer()->ImageList1().size(), 1);
    ASSERT_LT(Explorer()->ImageList1().size(), 3);
    for (const auto &[Name, Colour] : Files) {
        const QImage Cell = CellOf(Name);
        // A row the run did not reach may have no cell, but a cell that exists has to show its own
        // file.
        if (!Cell.isNull()) {
            EXPECT_EQ(Cell.pixelColor(22, 0), Colour) << Name;
        }
    }
}

// A reload asked for while files are being saved happens once the save has ended, and only once.
TEST_F(ThumbnailsTest, AReloadAskedForDuringASaveHappensAfterIt)
{
    for (int I = 0; I < 4; ++I)
        SavePicture(Folder() + QString("/p%1.png").arg(I), {40, 30}, Qt::red);
    ShowOn(Folder());
    Explorer()->Action("tbIcon")->trigger();
    EXPECT_EQ(Explorer()->LoadRuns(), 1);
    SelectAll();
    // The target is a folder the explorer does not show, so the save itself causes no reload and
    // the count rises only from the request made by the timer.
    AnswerSave("thm_", 3, 0, OtherFolder());
    int Seen = 0;
    QTimer Refresh;
    QObject::connect(&Refresh, &QTimer::timeout, [&] {
        // Asked for while the save is still on the call stack. It has to be remembered, not
        // carried out at once, since a refill would take away the rows the save is working on.
        if (++Seen == 2)
            Explorer()->Refresh2Click();
    });
    Refresh.start(0);
    Explorer()->SaveAsThumbnail1Click();
    Refresh.stop();
    EXPECT_FALSE(Explorer()->Running());
    // One run from opening the thumbnail view and one from the postponed request.
    EXPECT_EQ(Explorer()->LoadRuns(), 2);
    EXPECT_EQ(Explorer()->ImageList1().size(), 4);
    // The request is used up: this refresh adds exactly one run, where a request left behind would
    // add another.
    Explorer()->Refresh2Click();
    EXPECT_EQ(Explorer()->LoadRuns(), 3);
}

// Opened again on the folder it already shows, the explorer lists the folder as it is now.
TEST_F(ThumbnailsTest, ReopenedOnItsFolderItListsTheFolderAsItIsNow)
{
    SavePicture(Folder() + "/a.png", {20, 20}, Qt::red);
    SavePicture(Folder() + "/b.png", {20, 20}, Qt::green);
    ShowOn(Folder());
    EXPECT_EQ(Names(), (QStringList{"a.png", "b.png"}));
    // Closing only hides the window, and Explorer() stays valid for the second ShowOn. The folder
    // is changed while nobody is looking at it.
    Explorer()->close();
    ASSERT_TRUE(QFile::remove(Folder() + "/a.png"));
    SavePicture(Folder() + "/c.png", {20, 20}, Qt::blue);
    // The path is the one already selected, so a change of selection cannot be what refills the
    // list; opening the window has to do it.
    ShowOn(Folder());
    EXPECT_EQ(Names(), (QStringList{"b.png", "c.png"}));
}

// Every folder of the shared corpora in thumbnail view: nothing crashes, every row has a cell.
TEST_F(ThumbnailsTest, CorporaFoldersInThumbnailView)
{
    // The environment variable takes precedence over the folder set at build time. If neither
    // names an existing folder the test is skipped, not failed.
    const QString Root = qEnvironmentVariable("MORVANE_CORPORA_DIR", MORVANE_CORPORA_DIR);
    if (Root.isEmpty() || !QFileInfo(Root).isDir())
        GTEST_SKIP() << "no corpora";
    Messages.clear();
    ShowOn(Folder());
    Explorer()->Action("tbIcon")->trigger();
    QDirIterator Folders(Root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    int Seen = 0;
    while (Folders.hasNext()) {
        // Compared with the tree's selection below, so links are resolved first, as in Folder().
        const QString Path = QDir(Folders.next()).canonicalPath();
        Explorer()->STV2()->SetSelection(Path);
        // A folder the tree does not take is passed over, because the list would then still show
        // the one before it.
        if (Explorer()->STV2()->Selection() != Path)
            continue;
        ++Seen;
        const int Rows = Explorer()->SLV2()->topLevelItemCount();
        ASSERT_EQ(Explorer()->ImageList1().size(), Rows) << Path.toStdString();
        // The run works down the rows, so without a sort in between the stored index equals the
        // row number.
        for (int I = 0; I < Rows; ++I)
            EXPECT_EQ(Explorer()->SLV2()->topLevelItem(I)->data(0, TfrmThumbnails::kImageIndexRole).toInt(), I);
    }
    // Guards against passing with nothing checked, when each folder was passed over.
    EXPECT_GT(Seen, 0);
}

} // namespace

// Switching views: the thumbnails flow in rows again after the plain list's columns, and the rows
// drag from both list views into the contact-sheet creator.
class ThumbnailViewsTest : public ThumbnailsTest
{
protected:
    // The object a view's drag leaves with, seen as the finished drag is freed.
    class DragSourceSpy : public QObject
    {
    public:
        // A filter on the application sees the events of objects it does not own, which is needed
        // here because the view creates its drag object itself.
        DragSourceSpy() { qApp->installEventFilter(this); }
        ~DragSourceSpy() override { qApp->removeEventFilter(this); }
        // Becomes null by itself if the source is destroyed, so comparing it later is possible
        // without a dangling pointer.
        QPointer<QObject> Source;

    protected:
        bool eventFilter(QObject *Watched, QEvent *Event) override
        {
            // A finished drag is freed through a deferred delete. When that event arrives the
            // object is still whole, and its source can be read for the last time.
            if (Event->type() == QEvent::DeferredDelete)
                if (auto *Drag = qobject_cast<QDrag *>(Watched))
                    Source = Drag->source();
            // The event is passed on, so the drag is still freed as usual.
            return false;
        }
    };
};

TEST_F(ThumbnailViewsTest, ThumbnailsFlowInRowsAfterTheListWasShown)
{
    for (const char *Name : {"a.png", "b.png", "c.png"})
        SavePicture(Folder() + '/' + Name, {20, 10}, Qt::blue);
    ShowOn(Folder());
    // Wide enough for three cells of edge 64 side by side, so a thumbnail below the first one can
    // only come from the wrong flow.
    Explorer()->resize(760, 480);
    QListView *View = Explorer()->IconView();
    // Takes a new index and rectangle on each call, since a change of view moves the items.
    auto RowRect = [View](int Row) { return View->visualRect(View->model()->index(Row, 0)); };
    Explorer()->tbListClick();
    QCoreApplication::processEvents();
    EXPECT_GT(RowRect(1).top(), RowRect(0).top()) << "the list runs down its columns";
    Explorer()->tbIconClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(RowRect(1).top(), RowRect(0).top()) << "thumbnails run along their rows";
    EXPECT_GT(RowRect(1).left(), RowRect(0).left());
    // Thumbnails wrap at the window's width. A bar here would mean that they still run on sideways
    // like the list's columns.
    EXPECT_FALSE(View->horizontalScrollBar()->isVisible());
}

// The two views share one widget but are set up differently, and the same steps must give a drag
// in both.
TEST_F(ThumbnailViewsTest, RowsDragFromTheListAndThumbnailViewsIntoTheCreator)
{
    SavePicture(Folder() + "/a.png", {20, 10}, Qt::blue);
    ShowOn(Folder());
    Form1->Action("ToolButton5")->trigger();
    ASSERT_TRUE(frmThumbEdit->isVisible());
    const struct
    {
        const char *Name;
        void (TfrmThumbnails::*Switch)();
    } Views[] = {{"List", &TfrmThumbnails::tbListClick}, {"Thumbnails", &TfrmThumbnails::tbIconClick}};
    for (const auto &[Name, Switch] : Views) {
        // The creator keeps what was dropped before, so it is emptied to make the count below
        // belong to this view.
        frmThumbEdit->ListBox1()->clear();
        (Explorer()->*Switch)();
        QCoreApplication::processEvents();
        QListView *View = Explorer()->IconView();
        const QRect Row = View->visualRect(View->model()->index(0, 0));
        // Selects the row first, so that the drag starts on a selected item; the selection is read
        // through SLV2(), which shares it.
        UserInput::Click(View->viewport(), Row.center());
        ASSERT_EQ(Explorer()->SLV2()->selectedItems().size(), 1) << Name;
        // Made anew for each view, so a source left from the first drag cannot pass for the
        // second.
        DragSourceSpy Spy;
        const UserInput::DragResult Drag = UserInput::DragAndDrop(
            View->viewport(), Row.center(), frmThumbEdit->ListBox1()->viewport(), {10, 10});
        ASSERT_TRUE(Drag.Started) << Name << ": a drag, not a rubber band";
        // The drag names the details list as its source even though it starts in the icon view, so
        // the creator handles one kind of source whichever view was in front.
        EXPECT_EQ(Spy.Source, Explorer()->SLV2()) << Name;
        // The headless platform ends a drag at once, so its drop arrives without the source the
        // window system would give it; the creator is handed the drop of that source.
        if (!Drag.Drop.Accepted)
            frmThumbEdit->ListBox1DragDrop(Spy.Source);
        ASSERT_EQ(frmThumbEdit->ListBox1()->count(), 1) << Name;
        EXPECT_EQ(frmThumbEdit->ListBox1()->item(0)->text(), Folder() + "/a.png") << Name;
    }
}
