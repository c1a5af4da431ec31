// The main window end to end: a real folder of pictures, the program body started on it, driven
// as a user would, closed and started again.
#include "common/ExifJpeg.h"
#include "common/LookAlikeNames.h"
#include "common/QtPrinters.h"
#include "common/TestFiles.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PGImage.h"
#include "imagelib/gui/PGTwainU.h"
#include "platform/help/Help.h"
#include "platform/scan/Sane.h"
#include "platform/settings/Settings.h"
#include "viewer/BMEdit.h"
#include "viewer/Bookmarks.h"
#include "viewer/EXIF.h"
#include "viewer/Form1.h"
#include "viewer/NView.h"
#include "viewer/Program.h"
#include "viewer/Search.h"
#include "viewer/SplashForm.h"
#include "viewer/ToolWindows.h"
#include "viewer/controls/StatusBar.h"
#include "viewer/controls/SystemTreeView.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWidgetAction>

#include <gtest/gtest.h>

namespace {

// Each test gets its own picture folder and its own settings folder. Start and Stop create and
// destroy the program's global windows, so one test can run the program several times over the
// same settings and see what the next start reads back.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStandardFileFormats();
        ASSERT_TRUE(Dir.isValid() && UserDir.isValid());
        // Has to come before WriteSetting below, which would otherwise write to whatever user
        // folders were in force until then.
        SetUserFolders(UserDir.path() + "/config", UserDir.path() + "/data");
        // Later tests rely on these names and sizes. By name the order is a, b, c, while by type
        // (bmp, jpg, png) it is c, b, a, so the two sort orders can be told apart. The width of
        // 600 makes b.jpg too wide for the preview pane, and c.bmp fits with room to spare.
        SaveImage("a.png", 40, 30, Qt::red);
        SaveImage("b.jpg", 600, 20, Qt::green);
        SaveImage("c.bmp", 10, 10, Qt::blue);
        // Not a picture: it is left out of the usual "3 files" and makes the count 4 once View All
        // Files is on.
        WriteBytes(Folder() + "/notes.txt");
        WriteSetting(kSettingsKey, "Directory", Folder());
    }
    // The program is stopped first because closing stores its settings, and those must still go to
    // the temporary folder. The user folders are reset only after that.
    void TearDown() override
    {
        Stop();
        SetUserFolders({}, {});
    }

    // Symbolic links in the temporary path are resolved, because the tests compare this string
    // exactly with the paths the tree, the settings and the bookmarks give back.
    QString Folder() const { return QDir(Dir.path()).canonicalPath(); }
    // Name is relative to Folder() and may lead into a subfolder, as in "other/d.png". The
    // subfolder has to exist already.
    void SaveImage(const QString &Name, int W, int H, Qt::GlobalColor Color)
    {
        SavePicture(Folder() + '/' + Name, {W, H}, Color);
    }

    // Arguments are the command line without the program's name. It returns once the window is on
    // screen, with the stored or named folder listed, though a picture may still be loading.
    void Start(const QStringList &Arguments = {})
    {
        CreateLongLivedWindows(Arguments);
        // Collects the messages instead of opening a modal box, which would block the test. Each
        // start makes a new window, so the handler is set here each time, while Messages itself
        // keeps its texts across restarts.
        Form1->MessageBox = [this](const QString &Text) { Messages.append(Text); };
        Form1->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    }
    // Closes the window as a user would, which stores the settings, and then destroys the windows.
    // The null check makes a second call do nothing, so TearDown may follow a test that has
    // already stopped the program. This depends on DestroyLongLivedWindows leaving Form1 null.
    void Stop()
    {
        if (!Form1)
            return;
        Form1->close();
        DestroyLongLivedWindows();
    }

    QTreeWidget *List() const { return Form1->SLV1(); }
    // The tests read panel 1 for the number of files, panel 2 for the size of the shown file and
    // panel 3 for its name and dimensions.
    QString Panel(int Index) const { return Form1->SB1()->Panels()[Index]->Text(); }
    // The names in the order the rows are shown, so a comparison checks the sorting as well as the
    // content.
    QStringList Names() const
    {
        QStringList Result;
        for (int I = 0; I < List()->topLevelItemCount(); ++I)
            Result.append(List()->topLevelItem(I)->text(0));
        return Result;
    }
    // The current row is not the same as the selection: a row can be current while nothing is
    // selected. Gives an empty string when no row is current.
    QString Current() const { return List()->currentItem() ? List()->currentItem()->text(0) : QString(); }
    // Clearing first means the row goes from unselected to selected even if it was the current one
    // already. The match is exact and heeds case, so "b.jpg" does not find "B.JPG"; the name must
    // stand in the list exactly once.
    void Select(const QString &Name)
    {
        List()->clearSelection();
        const auto Found = List()->findItems(Name, Qt::MatchExactly);
        ASSERT_EQ(Found.size(), 1);
        List()->setCurrentItem(Found.first());
    }
    // Runs the event loop until no picture load is outstanding, for at most ten seconds. It is
    // true at once when nothing is pending, so it does not show by itself that a load took place;
    // the panels and the preview have to be checked afterwards.
    bool Loaded()
    {
        return QTest::qWaitFor([] { return Form1->PendingLoads() == 0; }, 10000);
    }
    void ClickHeader(int Column)
    {
        // The click goes to the viewport, since that is the widget that takes a header's mouse
        // events. Five pixels in from the left edge is clear of the strip where a press would
        // resize the column instead of sorting by it.
        QHeaderView *Header = List()->header();
        QTest::mouseClick(Header->viewport(), Qt::LeftButton, {},
                          QPoint(Header->sectionViewportPosition(Column) + 5, Header->height() / 2));
    }

    // Two folders, so that the settings and bookmark files do not turn up among the listed
    // pictures.
    TByteNamesTempDir Dir, UserDir;
    QStringList Messages;
};

// The steps build on one another: the slide show, for example, starts from the row that the
// stepping before it left current. The second half starts the program again over the settings the
// first half stored.
TEST_F(MainWindowTest, BrowsesShowsSortsStepsAndRemembers)
{
    Start();
    EXPECT_EQ(Form1->windowTitle(), "Morvane 7.8 by Brenmoor Software");
    ASSERT_EQ(Panel(1), "3 files");
    EXPECT_EQ(Names(), QStringList({"a.png", "b.jpg", "c.bmp"}));

    // Selecting a file fills the preview and names it with its size.
    Select("b.jpg");
    // Pictures load in the background, so the preview and panels 2 and 3 are read only after the
    // load has ended.
    ASSERT_TRUE(Loaded());
    ASSERT_FALSE(Form1->PGImage1()->IsEmpty());
    EXPECT_TRUE(Form1->PGImage1()->isVisible());
    EXPECT_EQ(Form1->PGImage1()->PeekPixelGraphic()->GetWidth(), 600);
    EXPECT_EQ(Panel(3), " b.jpg  (600 x 20)");
    // The size is whole kilobytes plus one: 1500 bytes give 1 + 1 = "2K", and exactly 2048 bytes
    // give "3K".
    EXPECT_EQ(Panel(2), QString::number(QFileInfo(Folder() + "/b.jpg").size() / 1024 + 1) + "K");
    // Wider than the pane: fitted to it, keeping its shape.
    EXPECT_EQ(Form1->PGImage1()->width(), Form1->RightMain()->width() - 8);

    Select("c.bmp");
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(Panel(3), " c.bmp  (10 x 10)");
    EXPECT_EQ(Form1->PGImage1()->geometry(), QRect(4, 4, 10, 10)); // small: natural size at (4, 4)

    // Sorting by column, a second click reverses.
    ClickHeader(2);
    // Column 2 is the type: bmp, jpg, png puts c.bmp first and a.png last, the reverse of the
    // order by name.
    EXPECT_EQ(Names(), QStringList({"c.bmp", "b.jpg", "a.png"}));
    ClickHeader(2);
    EXPECT_EQ(Names(), QStringList({"a.png", "b.jpg", "c.bmp"}));
    ClickHeader(0);
    // The type column was left in descending order. A click on another column starts ascending
    // again and does not carry the direction over.
    EXPECT_EQ(Names(), QStringList({"a.png", "b.jpg", "c.bmp"}));

    // Next and previous wrap around.
    Select("c.bmp");
    // c.bmp is the last row, so the step forward has to come round to the first one, and the step
    // back below has to return to the last.
    Form1->Action("NextImageButton")->trigger();
    EXPECT_EQ(Current(), "a.png");
    Form1->Action("PreviousImageButton")->trigger();
    EXPECT_EQ(Current(), "c.bmp");
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(Panel(3), " c.bmp  (10 x 10)");

    // The slide show steps on its own.
    Form1->Action("MorvaneBtn")->trigger();
    EXPECT_TRUE(Form1->Timer1()->isActive());
    // The interval edit stands at its default of 4 seconds, and the timer counts in milliseconds.
    EXPECT_EQ(Form1->Timer1()->interval(), 4000);
    // The bookmarks menu is locked while the show runs and is released when it stops.
    EXPECT_FALSE(Form1->Bookmarks1()->isEnabled());
    // Shortens the running timer so that the test need not wait four seconds per picture. From
    // c.bmp the show wraps to a.png and then goes on to b.jpg.
    Form1->Timer1()->setInterval(20);
    EXPECT_TRUE(QTest::qWaitFor([this] { return Current() == "a.png"; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([this] { return Current() == "b.jpg"; }, 10000));
    Form1->Action("MorvaneBtn")->trigger();
    EXPECT_FALSE(Form1->Timer1()->isActive());
    EXPECT_TRUE(Form1->Bookmarks1()->isEnabled());

    // A bookmark, once only.
    Form1->Action("AddBookmark1")->trigger();
    // The first bookmark is added without a message. The second attempt gives the one message
    // compared below and leaves the file with a single entry.
    EXPECT_EQ(LoadBookmarkFile(BookmarkFileName()), QStringList({Folder()}));
    Form1->Action("AddBookmark1")->trigger();
    EXPECT_EQ(Messages, QStringList({Folder() + " is already bookmarked!"}));
    EXPECT_EQ(LoadBookmarkFile(BookmarkFileName()), QStringList({Folder()}));

    // 9 seconds and 700 x 500 differ from the defaults, so finding them after the restart shows
    // that they were read from the settings.
    Form1->Seconds()->setValue(9);
    Form1->resize(700, 500);
    Stop();
    EXPECT_EQ(ReadSetting(kSettingsKey, "Width", ""), "700");
    EXPECT_EQ(ReadSetting(kSettingsKey, "Seconds", ""), "9");
    EXPECT_EQ(ReadSetting(kSettingsKey, "Directory", ""), Folder());
    EXPECT_EQ(ReadSetting(kSettingsKey, "BG Color", "unset"), "unset"); // the colour was not changed

    // The next start reads them back and rebuilds the bookmarks menu.
    Start();
    EXPECT_EQ(Form1->size(), QSize(700, 500));
    EXPECT_EQ(Form1->Seconds()->value(), 9);
    EXPECT_EQ(Panel(1), "3 files");
    const QList<QAction *> Bookmarks = Form1->Bookmarks1()->actions();
    // The menu begins with three fixed entries, Add Bookmark, Edit Bookmarks and a separator. One
    // bookmark makes four, and the first bookmark is at index 3.
    ASSERT_EQ(Bookmarks.size(), 4);
    EXPECT_EQ(Bookmarks[3]->text(), Folder());
}

TEST_F(MainWindowTest, DamagedSettingsFallBackOneByOne)
{
    // Values that are no numbers stand beside good ones: Height and Confirm Deletions must still
    // be taken, while each damaged value falls back to its own default.
    WriteSetting(kSettingsKey, "Deletions", "many");
    WriteSetting(kSettingsKey, "Width", "wide");
    WriteSetting(kSettingsKey, "Height", "333");
    WriteSetting(kSettingsKey, "Confirm Deletions", "1");
    WriteSetting(kSettingsKey, "BG Color", "blue");
    WriteSetting(kSettingsKey, "Seconds", "soon");
    // This global outlives the windows. It is set to the opposite of the stored "1", so the true
    // checked below can only come from reading the setting.
    ConfirmDeletions = false;
    Start();
    EXPECT_EQ(DeletionMode, 0);
    EXPECT_EQ(Form1->width(), 620);
    // A stored height is used as it is, even below the 460 that a first run keeps as its minimum.
    EXPECT_EQ(Form1->height(), 333);
    EXPECT_TRUE(ConfirmDeletions);
    EXPECT_EQ(Form1->Seconds()->value(), 4);
    EXPECT_EQ(Panel(1), "3 files");
}

TEST_F(MainWindowTest, CommandLineFileIsShownAndFailuresAreNamed)
{
    const QString Other = Folder() + "/other";
    ASSERT_TRUE(QDir().mkdir(Other));
    // A correct PNG signature with garbage after it: the file looks like a PNG from its name and
    // first bytes but cannot be decoded.
    WriteBytes(Other + "/broken.png", "\x89PNG\r\n\x1a\n garbage");
    SaveImage("other/d.png", 20, 10, Qt::yellow);

    // The folder of the named file is opened instead of the one in the settings, which holds three
    // pictures. broken.png counts towards the 2 files, because listing goes by the name and not by
    // the content.
    Start({Other + "/d.png"});
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(Panel(1), "2 files");
    EXPECT_EQ(Panel(3), " d.png  (20 x 10)");
    ASSERT_EQ(List()->selectedItems().size(), 1); // shown and selected
    EXPECT_EQ(List()->selectedItems().first()->text(0), "d.png");

    Select("broken.png");
    ASSERT_TRUE(Loaded());
    // Only the beginning is compared: the name must be shown although the load failed, while the
    // text in the brackets is left open.
    EXPECT_TRUE(Panel(3).startsWith(" broken.png  (")) << Panel(3).toStdString();
    EXPECT_FALSE(Form1->PGImage1()->isVisible());

    // Auto Zoom enlarges a small picture to the pane.
    Select("d.png");
    ASSERT_TRUE(Loaded());
    // At natural size d.png would be 20 pixels wide. The width is checked without waiting for a
    // load, since switching the option resizes the picture already shown.
    Form1->Action("AutoZoom")->trigger();
    EXPECT_EQ(Form1->PGImage1()->width(), Form1->RightMain()->width() - 8);
}

// Beside the pictures: for each look-alike case a picture named by the raw bytes and one by its
// look-alike, and a raw-named folder with a picture of its own. Widths tell them apart.
class MainWindowByteNames : public MainWindowTest
{
protected:
    // The base set-up has to run first: it creates the settings and the pictures in Folder(),
    // below which the folder for this fixture is made.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        Names = FileNameToBytes(Folder()) + "/names";
        MakeFolderBytes(Names);
        // Width has already been raised when the look-alike is saved: the first case gets 20 for
        // the raw name and 21 + 100 = 121 for its look-alike, the second 21 and 122. The widths
        // stay distinct for up to 101 cases.
        int Width = 20;
        for (const TLookAlikeName &Case : LookAlikeNames()) {
            SavePicture(Names + '/' + Case.Raw + ".png", Width++);
            SavePicture(Names + '/' + Case.LookAlike() + ".png", Width + 100);
        }
        // The raw-named folder holds one picture and its look-alike, made below, holds none.
        // Opening the wrong one would therefore show "0 files" instead of "1 files".
        MakeFolderBytes(Names + '/' + RawFolder());
        SavePicture(Names + '/' + RawFolder() + "/inside.png", 7);
        MakeFolderBytes(Names + '/' + LookAlikeNames().front().LookAlike());
    }

    // Saves under a plain name and then renames by bytes, so that the raw name never has to pass
    // through the picture writer. The rename also takes plain.png away again, leaving Folder()
    // with its three pictures.
    void SavePicture(const QByteArray &Path, int Width)
    {
        SaveImage("plain.png", Width, 10, Qt::darkCyan);
        ASSERT_EQ(std::rename(FileNameToBytes(Folder() + "/plain.png").constData(), Path.constData()), 0);
    }
    static QByteArray RawFolder() { return LookAlikeNames().front().Raw; }
    QString RawFolderPath() const { return FileNameFromBytes(Names + '/' + RawFolder()); }
    // Looks the row up by its real file name. Select, which goes by the displayed text, would find
    // two rows here, since a raw name and its look-alike are displayed the same.
    void SelectRow(const QString &Name)
    {
        List()->clearSelection();
        for (int I = 0; I < List()->topLevelItemCount(); ++I) {
            if (TForm1::RowFileName(List()->topLevelItem(I)) == Name) {
                List()->setCurrentItem(List()->topLevelItem(I));
                return;
            }
        }
        ADD_FAILURE() << "no row " << FileNameToText(Name).toStdString();
    }

    // The folder's path in raw bytes. It hides the base's Names() function in this fixture, so a
    // test here that wants the listed names has to call MainWindowTest::Names().
    QByteArray Names;
};

TEST_F(MainWindowByteNames, CommandLineListAndPreviewReachTheNamedFile)
{
    const TLookAlikeName &First = LookAlikeNames().front();
    const QByteArray File = Names + '/' + First.Raw + ".png";
    // The path goes in as raw bytes in the form main receives, with the program's name first, so
    // the conversion of the arguments is tested as well.
    const char *Argv[] = {"morvane", File.constData()};
    Start(CommandLineArguments(2, Argv));
    ASSERT_TRUE(Loaded());
    // The width of 20 shows that the raw-named file was opened: its look-alike has the same
    // displayed name but is 121 wide.
    EXPECT_EQ(Panel(3), QString(" %1.png  (20 x 10)").arg(FileNameForDisplay(First.Name())));
    EXPECT_EQ(FileNameToBytes(Form1->STV1()->Selection()), Names);
    // Two pictures for each case. The two subfolders made by the set-up are not counted.
    EXPECT_EQ(Panel(1), QString("%1 files").arg(2 * LookAlikeNames().size()));

    int Width = 20;
    for (const TLookAlikeName &Case : LookAlikeNames()) {
        SCOPED_TRACE(Case.What);
        // Both rows of a case give the same name in the panel, so the width is the proof. In the
        // first case, with Width at 20, the look-alike shows 121 and the raw name 20; in the
        // second they show 122 and 21.
        SelectRow(Case.LookAlikeName() + ".png");
        ASSERT_TRUE(Loaded());
        EXPECT_EQ(Panel(3),
                  QString(" %1.png  (%2 x 10)").arg(FileNameForDisplay(Case.Name())).arg(Width + 101));
        SelectRow(Case.Name() + ".png");
        ASSERT_TRUE(Loaded());
        EXPECT_EQ(Panel(3), QString(" %1.png  (%2 x 10)").arg(FileNameForDisplay(Case.Name())).arg(Width));
        EXPECT_EQ(FileNameToBytes(Form1->CurrentFile()), Names + '/' + Case.Raw + ".png");
        ++Width;
    }
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
}

TEST_F(MainWindowByteNames, RawFolderOpensFromTheCommandLineAndComesBackFromSettingsAndBookmarks)
{
    const QByteArray File = Names + '/' + RawFolder() + "/inside.png";
    const char *Argv[] = {"morvane", File.constData()};
    Start(CommandLineArguments(2, Argv));
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(Panel(3), " inside.png  (7 x 10)");
    // The look-alike folder lies beside this one, so the selection is compared by its full
    // internal name and not by what the tree displays.
    EXPECT_EQ(Form1->STV1()->Selection(), RawFolderPath());
    EXPECT_EQ(Panel(1), "1 files");
    Stop();

    // Kept in the settings in the escaped text form, and opened again from it.
    const QString Stored = ReadSetting(kSettingsKey, "Directory", {});
    EXPECT_EQ(Stored, FileNameToText(RawFolderPath()));
    // The byte E9 is not valid UTF-8 on its own, so it is stored as the escape "%E9", which keeps
    // the settings file plain text and can be turned back into the byte.
    EXPECT_TRUE(Stored.endsWith("/caf%E9")) << Stored.toStdString();
    Start();
    EXPECT_EQ(Form1->STV1()->Selection(), RawFolderPath());
    EXPECT_EQ(Panel(1), "1 files");
    Stop();

    // A bookmark holds the same form, shows the name as it looks and opens the folder itself.
    WriteSetting(kSettingsKey, "Directory", Folder());
    SaveBookmarkFile(BookmarkFileName(), {RawFolderPath()});
    // The bookmark file has one path to a line, in UTF-8 and ended by a carriage return and a line
    // feed.
    EXPECT_EQ(ReadBytes(BookmarkFileName()), FileNameToText(RawFolderPath()).toUtf8() + "\r\n");
    Start();
    // The start opened Folder(), so reaching the raw-named folder below can only be the bookmark's
    // doing.
    QAction *Bookmark = Form1->Bookmarks1()->actions()[3];
    EXPECT_EQ(Bookmark->iconText(), FileNameForDisplay(RawFolderPath()));
    Bookmark->trigger();
    EXPECT_EQ(Form1->STV1()->Selection(), RawFolderPath());
    EXPECT_EQ(Panel(1), "1 files");
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
}

TEST_F(MainWindowTest, SlideShowOnAnEmptyListRefuses)
{
    // With all flags at zero no picture type is listed, so a folder with three pictures counts as
    // empty.
    WriteSetting(kSettingsKey, "FileTypes", "0000000000");
    Start();
    EXPECT_EQ(Panel(1), "0 files");
    Form1->Action("MorvaneBtn")->trigger();
    // The button is a toggle and is down after the click; refusing the show has to release it
    // again, or it would look as if the show were running.
    EXPECT_FALSE(Form1->Action("MorvaneBtn")->isChecked());
    EXPECT_FALSE(Form1->Timer1()->isActive());
    EXPECT_EQ(Messages, QStringList({"You must select a directory with files to run a Morvane"}));
    Form1->Action("NextImageButton")->trigger(); // nothing to step to
    EXPECT_EQ(Current(), "");
    // View All Files lists every ordinary file.
    Form1->Action("ViewAllFiles1")->trigger();
    EXPECT_EQ(List()->headerItem()->text(0), "Name (All)");
    // The three pictures and notes.txt.
    EXPECT_EQ(Panel(1), "4 files");
}

} // namespace

namespace {

TEST_F(MainWindowTest, BookmarkOpensItsFolderAndFilesAreShownByPath)
{
    // The "&" would mark a shortcut letter in a menu caption unless it is escaped. The picture
    // below shares its name with the a.png in the parent folder but is 20 x 10 instead of 40 x 30,
    // so the two can be told apart.
    const QString Other = Folder() + "/this&that";
    ASSERT_TRUE(QDir().mkdir(Other));
    SaveImage("this&that/a.png", 20, 10, Qt::yellow);
    ASSERT_TRUE(QDir().mkdir(Folder() + "/empty"));
    SaveBookmarkFile(BookmarkFileName(), {Other});
    Start();
    QAction *Bookmark = Form1->Bookmarks1()->actions()[3];
    EXPECT_EQ(Bookmark->iconText(), Other); // "&" shown as it is, not as a shortcut letter
    Bookmark->trigger();
    EXPECT_EQ(Form1->STV1()->Selection(), Other);
    EXPECT_EQ(Names(), QStringList({"a.png"}));
    EXPECT_EQ(Panel(1), "1 files");

    // The show starts on the first file when nothing is selected.
    Form1->Action("MorvaneBtn")->trigger();
    // The first file is taken as soon as the show starts, without waiting for the timer.
    EXPECT_EQ(Current(), "a.png");
    EXPECT_EQ(List()->selectedItems().size(), 1);
    EXPECT_EQ(Form1->CurrentFile(), Other + "/a.png");
    // Released over a folder without pictures, the show stops all the same.
    Form1->STV1()->SetSelection(Folder() + "/empty");
    // The list is empty now, the case in which starting a show is refused. This click stops one,
    // and must not be caught by the same refusal.
    Form1->Action("MorvaneBtn")->trigger();
    EXPECT_FALSE(Form1->Timer1()->isActive());
    EXPECT_TRUE(Form1->Bookmarks1()->isEnabled());
    Form1->STV1()->SetSelection(Other);
    ASSERT_TRUE(Loaded());

    Select("a.png"); // already shown: not loaded again
    EXPECT_EQ(Form1->PendingLoads(), 0);
    Form1->STV1()->SetSelection(Folder());
    Select("a.png"); // the same name in another folder is another file
    EXPECT_EQ(Form1->CurrentFile(), Folder() + "/a.png");
    ASSERT_TRUE(Loaded());
    // The size proves that the picture was loaded anew: the a.png shown before was 20 x 10.
    EXPECT_EQ(Panel(3), " a.png  (40 x 30)");
    // A file gone since the listing is not shown, nothing is said, and nothing of the previous file
    // stays to label it.
    Messages.clear();
    // The list is not refreshed, so the row for c.bmp is still there to be selected.
    ASSERT_TRUE(QFile::remove(Folder() + "/c.bmp"));
    Select("c.bmp");
    EXPECT_EQ(Form1->PendingLoads(), 0);
    EXPECT_EQ(Panel(3), "");
    EXPECT_EQ(Panel(2), "");
    EXPECT_FALSE(Form1->PGImage1()->isVisible());
    EXPECT_TRUE(Form1->PGImage1()->IsEmpty());
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(MainWindowTest, PopupOffersFileCommandsForExactlyOneFile)
{
    Start();
    for (int Count : {0, 1, 2}) {
        List()->clearSelection();
        for (int I = 0; I < Count; ++I)
            List()->topLevelItem(I)->setSelected(true);
        // The popup sets its commands when it is about to be shown. Emitting the signal runs just
        // that step, without opening a menu that would wait for the user.
        emit Form1->PopupMenu1()->aboutToShow();
        EXPECT_EQ(Form1->Action("SetAsWallpaper1")->isEnabled(), Count == 1) << Count;
        // Deleting works on several files at once, so it needs at least one; the commands for a
        // single file are off again at two.
        EXPECT_EQ(Form1->Action("DeleteFiles1")->isEnabled(), Count >= 1) << Count;
        EXPECT_EQ(Form1->Action("RenameFile2")->isEnabled(), Count == 1) << Count;
        EXPECT_EQ(Form1->Action("ImageProperties1")->isEnabled(), Count == 1) << Count;
        EXPECT_EQ(Form1->Action("EXIFData1")->isEnabled(), Count == 1) << Count;
        EXPECT_TRUE(Form1->Action("Update1")->isEnabled()) << Count;
    }
}

// Gives the EXIF window's list as "name: value" lines, the form ExifJpegRows is compared in. It
// reads the list whether or not the window is visible.
QStringList ExifRows()
{
    QStringList Rows;
    for (int I = 0; I < frmEXIF->LV1()->topLevelItemCount(); ++I)
        Rows << frmEXIF->LV1()->topLevelItem(I)->text(0) + ": " + frmEXIF->LV1()->topLevelItem(I)->text(1);
    return Rows;
}

TEST_F(MainWindowTest, TheEXIFWindowOpensOnTheSelectedFileAndFollowsTheSelectionWhileShown)
{
    // Two pictures that differ in the make they carry, so the rows tell which file was read last.
    for (const auto &[Name, Make] : {std::pair{"e.jpg", "First"}, std::pair{"f.jpg", "Second"}})
        WriteBytes(Folder() + '/' + Name, ExifJpeg(Make));
    Start();
    Select("e.jpg");
    ASSERT_FALSE(frmEXIF->isVisible());
    Form1->Action("EXIFData1")->trigger();
    EXPECT_TRUE(frmEXIF->isVisible());
    EXPECT_EQ(ExifRows(), ExifJpegRows("First"));

    Select("f.jpg");
    // Compared without waiting for the picture: the EXIF rows are already there when the selection
    // has changed.
    EXPECT_EQ(ExifRows(), ExifJpegRows("Second"));
    Select("c.bmp"); // no EXIF data: the list empties
    EXPECT_EQ(ExifRows(), QStringList());
    List()->topLevelItem(0)->setSelected(true); // two selected: nothing new is read
    Select("f.jpg");
    frmEXIF->hide();
    Select("e.jpg"); // hidden: not read again
    // The last file read while the window was visible was f.jpg, so its rows stay although e.jpg
    // is now selected.
    EXPECT_EQ(ExifRows(), ExifJpegRows("Second"));

    // A file gone since the listing is named in the box, and the list is left empty.
    ASSERT_TRUE(QFile::remove(Folder() + "/f.jpg"));
    Select("f.jpg");
    ASSERT_TRUE(Loaded());
    // Whatever selecting the vanished file may have said is dropped, so the count below covers the
    // EXIF command alone.
    Messages.clear();
    Form1->Action("EXIFData1")->trigger();
    EXPECT_TRUE(frmEXIF->isVisible());
    // The list still held the rows of f.jpg from before. They must go, or they would seem to have
    // been read from a file that is no longer there.
    EXPECT_EQ(ExifRows(), QStringList());
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].startsWith("Cannot open file") && Messages[0].contains("f.jpg"))
        << Messages[0].toStdString();
}

TEST_F(MainWindowTest, SelectFileByNameTakesTheNamedFileOnly)
{
    // Needs a file system that tells upper and lower case apart; elsewhere this would overwrite
    // b.jpg instead of adding a row.
    SaveImage("B.JPG", 8, 8, Qt::black);
    Start();
    Select("c.bmp");
    Form1->SelectFileByName(Folder() + "/gone.png"); // no such file: the selection stays
    EXPECT_EQ(List()->selectedItems().size(), 1);
    EXPECT_EQ(List()->selectedItems().first()->text(0), "c.bmp");
    // "B.JPG" and "b.jpg" share their sort key; whichever is listed second is asked for.
    const QString Second = Names().indexOf("b.jpg") < Names().indexOf("B.JPG") ? "B.JPG" : "b.jpg";
    // The first of the two rows would be found by a search on the sort key alone. Asking for the
    // second shows that the exact name decides.
    Form1->SelectFileByName(Folder() + '/' + Second);
    ASSERT_EQ(List()->selectedItems().size(), 1);
    EXPECT_EQ(List()->selectedItems().first()->text(0), Second);
    EXPECT_EQ(Form1->CurrentFile(), Folder() + '/' + Second);

    // By type, "a.png.jpg" comes before "a.png" and begins with its name; the named file is taken.
    SaveImage("a.png.jpg", 8, 8, Qt::black);
    Form1->Action("Update1")->trigger();
    ClickHeader(2);
    // A condition of the test itself: the misleading name has to come first, otherwise a search
    // that compares only the beginning would also find the right row.
    ASSERT_LT(Names().indexOf("a.png.jpg"), Names().indexOf("a.png"));
    Form1->SelectFileByName(Folder() + "/a.png");
    ASSERT_EQ(List()->selectedItems().size(), 1);
    EXPECT_EQ(List()->selectedItems().first()->text(0), "a.png");
}

TEST_F(MainWindowTest, BookmarkEditorReordersAndDeletesOnlyOnOK)
{
    SaveBookmarkFile(BookmarkFileName(), {"/a", "/b", "/c"});
    Start();
    ASSERT_EQ(Form1->Bookmarks1()->actions().size(), 6);
    // The menu command opens a modal dialog and returns only when it is closed, so the steps are
    // queued beforehand and run inside the dialog's own event loop. That also keeps the captured
    // references valid. The steps end by accepting or rejecting, without which the command would
    // never return.
    auto Edit = [](const std::function<void(TfBMEdit &)> &Steps, bool Accept) {
        QTimer::singleShot(0, [&] {
            Steps(*fBMEdit);
            Accept ? fBMEdit->accept() : fBMEdit->reject();
        });
        Form1->Action("EditBookmarks1")->trigger();
    };
    Edit(
        [](TfBMEdit &Editor) {
            EXPECT_EQ(Editor.ListBox1()->currentRow(), 0);
            EXPECT_EQ(Editor.frameGeometry().center(), Editor.screen()->availableGeometry().center());
            QTest::mouseClick(Editor.findChild<QPushButton *>("UpButton"),
                              Qt::LeftButton); // nothing above the first
            // Moves /a below /b, giving /b, /a, /c. With row 2 deleted afterwards, the editor
            // holds a changed list that Cancel then has to discard.
            QTest::mouseClick(Editor.findChild<QPushButton *>("DownButton"), Qt::LeftButton);
            Editor.ListBox1()->setCurrentRow(2);
            QTest::mouseClick(Editor.findChild<QPushButton *>("DeleteButton"), Qt::LeftButton);
            // After a deletion the first row is current again, not the neighbour of the deleted
            // one.
            EXPECT_EQ(Editor.ListBox1()->currentRow(), 0);
            EXPECT_EQ(Editor.frameGeometry().center(), Editor.screen()->availableGeometry().center());
        },
        false);
    EXPECT_EQ(LoadBookmarkFile(BookmarkFileName()), QStringList({"/a", "/b", "/c"})); // Cancel writes nothing
    Edit(
        [](TfBMEdit &Editor) {
            // The editor starts again from the stored order with the first row current: down gives
            // /b, /a, /c, and deleting row 2 removes /c, which leaves /b, /a.
            QTest::mouseClick(Editor.findChild<QPushButton *>("DownButton"), Qt::LeftButton);
            Editor.ListBox1()->setCurrentRow(2);
            QTest::mouseClick(Editor.findChild<QPushButton *>("DeleteButton"), Qt::LeftButton);
        },
        true);
    EXPECT_EQ(LoadBookmarkFile(BookmarkFileName()), QStringList({"/b", "/a"}));
    const QList<QAction *> Items = Form1->Bookmarks1()->actions();
    // The three fixed entries and the two remaining bookmarks: the menu is rebuilt on OK without a
    // restart.
    ASSERT_EQ(Items.size(), 5);
    EXPECT_EQ(Items[3]->text(), "/b");
    EXPECT_EQ(Items[4]->text(), "/a");
}

} // namespace

namespace {

// The captions of a menu, "-" for a separator and "Caption > [...]" for a submenu; hidden items left out.
QString Captions(const QList<QAction *> &Actions)
{
    QStringList Items;
    for (const QAction *Item : Actions) {
        // Hidden items are skipped before anything else, so a hidden submenu leaves out its whole
        // content too.
        if (!Item->isVisible())
            continue;
        if (Item->isSeparator())
            Items.append("-");
        else if (Item->menu())
            Items.append(Item->text() + " > [" + Captions(Item->menu()->actions()) + "]");
        else
            Items.append(Item->text());
    }
    return Items.join(" | ");
}

TEST_F(MainWindowTest, MenusToolbarAndMissingWindowsCommands)
{
    Start();
    const QStringList Menus{
        "File > [Move files... | Edit File > [In Morvane | In External Editor] | Rename File... | Delete "
        "File | "
        "File Attributes... | Search Files... | - | Page Setup... | Print Directory Listings | - | "
        "Set Preferences... | Set Color... | - | Quit]",
        "Edit > [Open Morvane Editor | Open External Editor | Copy to clipboard]",
        "Bookmarks > [Add Bookmark | Edit Bookmarks... | -]",
        "Tools > [VaneMover | VaneEditor | VaneAlbums | VaneConverter | VaneSearch | Thumbnail Explorer | "
        "ThumbVane Creator]",
        "Help > [Contents | Feature Overview... | How To Use Help... | Contacting us... > [Go to our web "
        "site | "
        "email us] | - | About Morvane]",
    };
    // The bar's own entries are submenus to Captions, so one string covers all the menus in order.
    // Bookmarks ends in its separator because none are stored.
    EXPECT_EQ(Captions(Form1->menuBar()->actions()), Menus.join(" | "));
    EXPECT_EQ(
        Captions(Form1->PopupMenu1()->actions()),
        "Zoom In (+) | Zoom Out (-) | - | Edit with Morvane... | Edit with External Editor... | "
        "Convert with VaneConverter... | - | View All Files | Refresh List (F5) | Rename File (F2) | "
        "Incremental Rename... | Delete Files (Del) | - | EXIF Data... | Image Properties... | "
        "File Attributes... | - | Set As Wallpaper > [Centered | Tiled | Stretched] | Remove Wallpaper");
    EXPECT_EQ(Captions(Form1->PopupMenu2()->actions()), "Add Folder... | Delete Folder | Refresh");

    // The toolbar's hints, left to right; the interval edit sits before the slide-show button.
    QStringList Hints;
    for (QAction *Button : Form1->findChild<QToolBar *>("ToolBar1")->actions()) {
        // The interval edit is a widget placed in the toolbar, so it appears by its object name,
        // "Seconds". That case is tested before the tooltip, since a widget action is an action as
        // well.
        if (Button->isSeparator())
            Hints.append("-");
        else if (auto *Widget = qobject_cast<QWidgetAction *>(Button))
            Hints.append(Widget->defaultWidget()->objectName());
        else
            Hints.append(Button->toolTip());
    }
    EXPECT_EQ(
        Hints.join(" | "),
        "Previous Image | Next Image | - | Seconds | Run a Morvane | - | VaneMover | "
        "Image Editor / Acquire Images from Twain Device | VaneAlbums | VaneConverter | Search Engine | "
        "Thumbnail Explorer | ThumbVane Creator | - | Set Background Color | Auto Zoom | - | "
        "Copy To Clipboard");

    // No menu item carries a shortcut of its own: the window's keys serve the captions that name them.
    for (const QAction *Item : Form1->findChildren<QAction *>())
        EXPECT_TRUE(Item->shortcut().isEmpty()) << Item->objectName().toStdString();

    // The windows not built yet (and the scanner, whose source manager is not loaded) keep their
    // commands disabled.
    for (const char *Name : {"OpenMorvaneEditor1", "tbAcquire", "EditFileinMorvane1", "InMorvane1"})
        EXPECT_FALSE(Form1->Action(Name)->isEnabled()) << Name;
    // Checked right after the start, with no file selected and before the popup has set its own
    // commands.
    for (const char *Name : {"MoveFiles1", "VaneMover1", "MoveButton", "RenameFile1", "DeleteFile1", "FileAttributes1", "AddFolder1", "DeleteFolder1",
                             "InExternalEditor1", "OpenExternalEditor1", "SearchFiles1", "AboutMorvane1",
                             "IncrementalRename1", "PrintDirectoryListings1", "PageSetup1", "SetPreferences1"})
        EXPECT_TRUE(Form1->Action(Name)->isEnabled()) << Name;
}

TEST_F(MainWindowTest, FirstRunUsesTheDefaultsAndTheHomeFolder)
{
    // The set-up wrote a setting and so created this file; without it the program takes the start
    // for a first run.
    QFile::remove(SettingsFileName(kSettingsKey));
    const QByteArray Home = qgetenv("HOME");
    // The home folder is found through HOME, so it is pointed at the pictures for the time of the
    // start and put back straight afterwards for the rest of the process.
    qputenv("HOME", Folder().toUtf8());
    // Both globals are set to the opposite of their defaults, so the values checked below must
    // have been set by the start.
    DeletionMode = 1;
    ConfirmDeletions = false;
    Start();
    qputenv("HOME", Home);
    // Two thirds of the screen, never less than the design's 620 x 460, centred on it; the tree
    // takes three tenths of that.
    const QRect Area = Form1->screen()->availableGeometry();
    // An available area of 1920 x 1080 gives 1280 x 720. For 800 x 600 two thirds would be 533 x
    // 400, so the minimum of 620 x 460 is used.
    const QSize Size(std::max(620, Area.width() * 2 / 3), std::max(460, Area.height() * 2 / 3));
    EXPECT_EQ(Form1->size(), Size);
    // A small tolerance for the rounding when odd sizes are halved.
    EXPECT_LE((Form1->frameGeometry().center() - Area.center()).manhattanLength(), 2);
    // A width of 1280 gives the tree 384. Even the smallest window, 620 wide, gives 186, which is
    // still above the 180 used as the lower limit.
    EXPECT_EQ(Form1->findChild<QWidget *>("LeftMain")->width(), std::max(180, Size.width() * 3 / 10));
    EXPECT_EQ(Form1->findChild<QWidget *>("LeftTop")->height(), 120);
    EXPECT_EQ(Form1->Seconds()->text(), "4");
    EXPECT_EQ(DeletionMode, 0);
    EXPECT_TRUE(ConfirmDeletions);
    EXPECT_EQ(Form1->STV1()->Selection(), Folder());
    EXPECT_EQ(Panel(1), "3 files");
}

TEST_F(MainWindowTest, PanelSizesColourAndFolderComeBackAsStored)
{
    WriteSetting(kSettingsKey, "LeftWidth", "250");
    WriteSetting(kSettingsKey, "LeftHeight", "200");
    WriteSetting(kSettingsKey, "BG Color", "255"); // red, red in the low byte
    // The flag is a global that an earlier test may have left set. It has to be clear here, as it
    // decides whether closing writes the colour.
    BackgroundColorChanged = false;
    Start();
    EXPECT_EQ(Form1->findChild<QWidget *>("LeftMain")->width(), 250);
    EXPECT_EQ(Form1->findChild<QWidget *>("LeftTop")->height(), 200);
    EXPECT_EQ(Form1->RightMain()->palette().color(QPalette::Window), QColor(Qt::red));
    Stop();
    EXPECT_EQ(ReadSetting(kSettingsKey, "LeftWidth", ""), "250");
    EXPECT_EQ(ReadSetting(kSettingsKey, "LeftHeight", ""), "200");
    EXPECT_EQ(ReadSetting(kSettingsKey, "BG Color", ""), "255"); // unchanged colour, untouched value

    // Set Color stores the new colour at close; an empty tree selection stores an empty folder.
    Start();
    // Queued before the command, because the colour dialog is modal and holds the command until it
    // is closed. The dialog is found as the active modal window.
    QTimer::singleShot(0, [] {
        auto *Dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(Dialog, nullptr);
        Dialog->setCurrentColor(QColor(0, 0, 255));
        Dialog->accept();
    });
    Form1->Action("SetColor1")->trigger();
    Form1->STV1()->setCurrentItem(nullptr);
    Stop();
    // Put back for the tests that follow in the same process, whose windows would otherwise store
    // a colour when they close.
    BackgroundColorChanged = false;
    // Blue lies in the third byte: 255 x 65536 = 16711680.
    EXPECT_EQ(ReadSetting(kSettingsKey, "BG Color", ""), "16711680");
    // The fallback "unset" tells a key stored with an empty value from a key that is missing.
    EXPECT_EQ(ReadSetting(kSettingsKey, "Directory", "unset"), "");

    Start();
    EXPECT_EQ(Form1->RightMain()->palette().color(QPalette::Window), QColor(0, 0, 255));
    // A stored empty folder opens nothing, unlike the first run, where the missing settings lead
    // to the home folder.
    EXPECT_EQ(List()->topLevelItemCount(), 0);
}

TEST_F(MainWindowTest, TwoCommandLineArgumentsAreIgnoredAndAVanishedFolderOpensNothing)
{
    // Only a single argument is taken as a file to show. With two, the folder from the settings is
    // listed and no file is opened.
    Start({Folder() + "/a.png", Folder() + "/b.jpg"});
    EXPECT_EQ(Panel(1), "3 files");
    EXPECT_EQ(Form1->CurrentFile(), "");
    Stop();

    WriteSetting(kSettingsKey, "Directory", Folder() + "/gone");
    Start();
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
}

TEST_F(MainWindowTest, KeysActWhereverTheFocusIsAndHelpHasItsPages)
{
    SetHelpFolder(MORVANE_HELP_DIR);
    QStringList Opened;
    // Records the page's file name in place of opening it, and returns true to report the page as
    // opened.
    SetHelpOpener([&](const QUrl &Url) {
        Opened.append(Url.fileName());
        return true;
    });
    Start();
    QStringList Asked;
    // Answers no to each question, so the Delete key can be tried in both rounds while a.png stays
    // on the disk.
    Form1->ConfirmBox = [&Asked](const QString &Text) {
        Asked.append(Text);
        return false;
    };
    int Dialogs = 0;
    // Counts the dialogs and cancels them without showing them, since a modal one would stop the
    // test.
    Form1->ExecDialog = [&Dialogs](QDialog *) {
        ++Dialogs;
        return int(QDialog::Rejected);
    };
    ConfirmDeletions = true;
    // The window's keys are window shortcuts: they reach their commands only in the active window,
    // which a platform with a real display need not make it on its own.
    Form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    Select("a.png");
    ASSERT_TRUE(Loaded());
    // Once with the list and once with the interval edit, which as an input field would otherwise
    // take Delete and Minus for itself.
    for (QWidget *Focus : {static_cast<QWidget *>(List()), static_cast<QWidget *>(Form1->Seconds())}) {
        Focus->setFocus();
        SaveImage("d.png", 5, 5, Qt::white);
        // The folder changed on the disk only, so the count goes from 3 to 4 and back to 3 through
        // the key alone.
        QTest::keyClick(Focus, Qt::Key_F5);
        EXPECT_EQ(Panel(1), "4 files");
        QFile::remove(Folder() + "/d.png");
        QTest::keyClick(Focus, Qt::Key_F5);
        EXPECT_EQ(Panel(1), "3 files");
        // Minus, on the numeric pad or the main keyboard, shows the selected file afresh.
        Select("a.png");
        ASSERT_TRUE(Loaded());
        for (const Qt::KeyboardModifiers Pad :
             {Qt::KeyboardModifiers(Qt::KeypadModifier), Qt::KeyboardModifiers()}) {
            // Hidden by hand, so that only showing the file afresh can bring it back.
            Form1->PGImage1()->hide();
            QTest::keyClick(Focus, Qt::Key_Minus, Pad);
            ASSERT_TRUE(Loaded());
            EXPECT_TRUE(Form1->PGImage1()->isVisible());
        }
        QTest::keyClick(Focus, Qt::Key_F1);
        // Delete asks, F2 opens the rename dialog and F3 the search window; F8 reaches a window not
        // built yet.
        for (Qt::Key Key : {Qt::Key_Delete, Qt::Key_F2, Qt::Key_F3, Qt::Key_F8})
            QTest::keyClick(Focus, Key);
        ASSERT_TRUE(fSearch->isVisible());
        fSearch->close();
        // The search window took over as the active one. The main window's shortcuts work only
        // while it is active, so it is brought back before the next round.
        Form1->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
        // None of the keys may have edited the interval, even while it had the focus.
        EXPECT_EQ(Form1->Seconds()->text(), "4");
    }
    // One question from each of the two rounds.
    EXPECT_EQ(Asked, QStringList({"Delete file a.png?", "Delete file a.png?"}));
    // F2 alone accounts for these, once in each round: the search window is not opened through
    // this handler, and F8 opens nothing.
    EXPECT_EQ(Dialogs, 2);
    for (const char *Name : {"Contents1", "SearchForHelpOn1", "FeatureOverview1", "HowToUseHelp1"})
        Form1->Action(Name)->trigger();
    // The opener is not part of the window and holds a reference to the local Opened, so it has to
    // be taken back before the test ends.
    SetHelpOpener({});
    SetHelpFolder({});
    // The first two come from F1, once in each round; the other four come from the menu commands
    // above, in their order.
    EXPECT_EQ(Opened, QStringList({"index.html", "index.html", "index.html", "index.html", "500.html",
                                   "helponhelp.html"}));
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
    EXPECT_EQ(List()->topLevelItemCount(), 3);
}

// Needs no fixture, as the splash window stands alone. It deletes itself, so the test holds it
// through a QPointer, which turns null when the object is gone, and must not delete it.
TEST(SplashForm, ClosesAndFreesItselfOnceItsTimeIsUp)
{
    frmSplashForm = new TfrmSplashForm;
    const QPointer<TfrmSplashForm> Splash = frmSplashForm;
    EXPECT_EQ(Splash->size(), QSize(596, 147));
    EXPECT_TRUE(Splash->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(Splash->windowFlags() & Qt::WindowStaysOnTopHint);
    // The time runs from the showing and not from the creation.
    EXPECT_FALSE(Splash->Timer1()->isActive());
    Splash->show();
    ASSERT_TRUE(Splash->Timer1()->isActive());
    EXPECT_EQ(Splash->Timer1()->interval(), 2000);
    // Shortens the two seconds for the test. The wait below runs the event loop, which both the
    // timer and the deletion need.
    Splash->Timer1()->setInterval(10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Splash.isNull(); }, 10000));
    // The global has to be cleared as well, or it would point at the freed window.
    EXPECT_EQ(frmSplashForm, nullptr);
}

} // namespace

TEST_F(MainWindowTest, TheFirstShowingOffersTheEditorsScanningOnlyWhenTheScannerLibraryIsThere)
{
    // Puts the library name and the hook back however the test is left, including by the skip or a
    // failed assertion. The name is taken when the object is created, before the loop changes it.
    struct TRestore
    {
        QString Library = Scan::LibraryName();
        ~TRestore()
        {
            Scan::SetLibraryName(Library);
            // The answer about the scanner is remembered, so it is dropped after the name is
            // restored, and the next question is asked of the right library.
            TwainForgetAvailability();
            ToolWindows().EnableAcquire = nullptr;
        }
    } Restore;
    int Offers = 0;
    ToolWindows().EnableAcquire = [&Offers] { ++Offers; };
    // The missing library comes first, so that half is tested even on a machine without SANE,
    // where the second pass is skipped.
    for (const bool Present : {false, true}) {
        Offers = 0;
        Scan::SetLibraryName(Present ? Restore.Library : QString("libmorvane-no-such-scanner.so.1"));
        // Without this the second pass would get the answer remembered from the first, although
        // the library's name has changed.
        TwainForgetAvailability();
        if (Present && !TwainIsAvailable())
            GTEST_SKIP() << "SANE is not installed";
        Start();
        EXPECT_EQ(Offers, Present ? 1 : 0);
        // Only the first showing looks.
        Form1->hide();
        Form1->show();
        EXPECT_EQ(Offers, Present ? 1 : 0);
        Stop();
    }
}
