// The main window's commands that open the search, incremental rename and about windows, and what
// those windows hand back to it: a found file shown in its folder, a renamed series listed.
#include "imagelib/formats/StandardFormats.h"
#include "platform/settings/Settings.h"
#include "platform/shell/ShellFolder.h"
#include "tests/common/TemporaryUserFolders.h"
#include "tests/common/TestFiles.h"
#include "viewer/About.h"
#include "viewer/Form1.h"
#include "viewer/IncRename.h"
#include "viewer/NView.h"
#include "viewer/Program.h"
#include "viewer/Search.h"
#include "viewer/controls/SystemTreeView.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Starts the viewer on a folder with three pictures and one more in a subfolder, then drives the
// search, rename and about windows through the main window's commands. That folder is also the
// shell's only volume, so a search covers it and nothing else. Unlike the dialogs, which are only
// recorded, the search and rename windows are really shown and clicked, and the tests then read
// the main window's tree and list to see what came back. LoadsDone closes the tests that cause
// pictures to load.
class SearchHandOffTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStandardFileFormats();
        ASSERT_TRUE(Dir.isValid() && UserDir.isValid());
        ShellEnvironment Environment = GetShellEnvironment();
        const QString Root = Folder();
        // The path is copied into the function, which therefore needs nothing from the fixture
        // when it is called later.
        Environment.Volumes = [Root] { return std::vector<ShellVolume>{{Root, "Pictures", false}}; };
        SetShellEnvironment(Environment);
        // Must come before the pictures are saved, as one of them goes into this subfolder.
        QDir(Folder()).mkpath("sub");
        for (const char *Name : {"a.png", "b.png", "c.png", "sub/d.png"})
            SavePicture(Folder() + '/' + Name, {8, 6});
        WriteSetting(kSettingsKey, "Directory", Folder());
        CreateLongLivedWindows({});
        Form1->MessageBox = [this](const QString &Text) { Messages << Text; };
        // Notes which dialog was to run and accepts it at once, without showing it.
        Form1->ExecDialog = [this](QDialog *Dialog) {
            Dialogs << Dialog;
            return int(QDialog::Accepted);
        };
        Form1->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    }
    void TearDown() override
    {
        Form1->close();
        DestroyLongLivedWindows();
    }

    QString Folder() const { return QDir(Dir.path()).canonicalPath(); }
    // Names in the order of the rows: all of them, or just the selected ones when SelectedOnly is
    // true.
    QStringList Names(bool SelectedOnly) const
    {
        QStringList Result;
        for (int I = 0; I < Form1->SLV1()->topLevelItemCount(); ++I)
            if (const QTreeWidgetItem *Row = Form1->SLV1()->topLevelItem(I);
                !SelectedOnly || Row->isSelected())
                Result << Row->text(0);
        return Result;
    }
    void Select(const QStringList &Wanted) const
    {
        Form1->SLV1()->clearSelection();
        // Each name must be in the list, since first() is called on the matches unchecked.
        for (const QString &Name : Wanted)
            Form1->SLV1()->findItems(Name, Qt::MatchExactly).first()->setSelected(true);
    }
    static bool LoadsDone()
    {
        // Keeps the message loop turning until no load is pending, and gives up with false after
        // five seconds.
        return QTest::qWaitFor([] { return Form1->PendingLoads() == 0; }, 5000);
    }

    QTemporaryDir Dir;
    TTemporaryUserFolders UserDir;
    QStringList Messages;
    QList<QDialog *> Dialogs;
};

TEST_F(SearchHandOffTest, SearchCommandsShowTheWindowAndAFoundFileOpensInItsFolder)
{
    // The picture in the subfolder is missing here, so finding it later requires a change of
    // folder.
    ASSERT_EQ(Names(false), QStringList({"a.png", "b.png", "c.png"}));
    QTest::keyClick(Form1->SLV1(), Qt::Key_F3);
    EXPECT_TRUE(fSearch->isVisible());
    for (const char *Name : {"SearchFiles1", "VaneSearch1", "SearchButton"}) {
        // Hidden before each command, so that its being visible afterwards is that command's
        // doing.
        fSearch->hide();
        ASSERT_TRUE(Form1->Action(Name)->isEnabled()) << Name;
        Form1->Action(Name)->trigger();
        EXPECT_TRUE(fSearch->isVisible()) << Name;
    }

    // Capitals on purpose: the file is d.png, so the match must ignore case and reach into the
    // subfolder.
    fSearch->SearchFor()->setText("D.PNG");
    QTest::mouseClick(fSearch->btnFind(), Qt::LeftButton);
    ASSERT_EQ(fSearch->ListBox1()->count(), 1);
    QListWidget *Results = fSearch->ListBox1();
    // The rectangle is in viewport coordinates, so the clicks go to the viewport and not to the
    // list itself.
    const QRect Line = Results->visualItemRect(Results->item(0));
    QTest::mouseClick(Results->viewport(), Qt::LeftButton, {}, Line.center());
    QTest::mouseDClick(Results->viewport(), Qt::LeftButton, {}, Line.center());
    EXPECT_EQ(Form1->STV1()->Selection(), Folder() + "/sub");
    EXPECT_EQ(Names(true), QStringList{"d.png"});
    EXPECT_EQ(Form1->CurrentFile(), Folder() + "/sub/d.png");
    // Waited for before the messages are checked, so that a complaint from a late load would still
    // be counted.
    ASSERT_TRUE(LoadsDone());
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
}

// A found file in a folder the tree cannot reach (here outside its root) leaves the tree where it
// was; the file of the same name listed there is another file and is not selected.
TEST_F(SearchHandOffTest, AFoundFileTheTreeCannotReachSelectsNoNamesake)
{
    QDir(Folder()).mkpath("other");
    for (const char *Name : {"sub/a.png", "other/a.png"})
        SavePicture(Folder() + '/' + Name, {8, 6}, Qt::red);
    // Narrows the tree to the subfolder, while the volume, and with it the search, still covers
    // the whole folder.
    Form1->STV1()->SetCustomDir(Folder() + "/sub");
    Form1->STV1()->SetRootFolder(TRootFolder::rfCustom);
    Form1->STV1()->SetSelection(Folder() + "/sub");
    ASSERT_EQ(Form1->STV1()->Selection(), Folder() + "/sub");
    // Without a namesake in the list, the check that none gets selected would pass for no reason.
    ASSERT_TRUE(Names(false).contains("a.png"));
    fSearch->show();
    fSearch->SearchFor()->setText("a.png");
    QTest::mouseClick(fSearch->btnFind(), Qt::LeftButton);
    QListWidget *Results = fSearch->ListBox1();
    // Three results share the name a.png, so the row is picked by its full path. It stays -1 if
    // that path was not found.
    int Other = -1;
    for (int Row = 0; Row < Results->count(); ++Row)
        if (fSearch->ResultPath(Row, Results) == Folder() + "/other/a.png")
            Other = Row;
    ASSERT_GE(Other, 0);
    const QRect Line = Results->visualItemRect(Results->item(Other));
    QTest::mouseClick(Results->viewport(), Qt::LeftButton, {}, Line.center());
    QTest::mouseDClick(Results->viewport(), Qt::LeftButton, {}, Line.center());
    // The tree must not have moved, or the empty selection below would concern some other folder's
    // list.
    ASSERT_EQ(Form1->STV1()->Selection(), Folder() + "/sub");
    EXPECT_TRUE(Names(true).isEmpty()) << Names(true).join(',').toStdString();
    ASSERT_TRUE(LoadsDone());
}

TEST_F(SearchHandOffTest, IncrementalRenameTakesTheSelectedFilesAndTheListIsRefreshedAfterwards)
{
    QAction *Command = Form1->Action("IncrementalRename1");
    ASSERT_TRUE(Command->isEnabled());
    EXPECT_TRUE(Form1->PopupMenu1()->actions().contains(Command));
    // A leftover from earlier use: the command must replace the list, not add to it.
    frmIncRename->AddFiles({"/left/over.jpg"});
    // Selected as c, a but expected as a, c: the files are handed over in list order.
    Select({"c.png", "a.png"});
    Command->trigger();
    EXPECT_TRUE(frmIncRename->isVisible());
    EXPECT_EQ(frmIncRename->Files(), QStringList({Folder() + "/a.png", Folder() + "/c.png"}));
    // One selected file is no series.
    Select({"b.png"});
    Command->trigger();
    EXPECT_TRUE(frmIncRename->Files().isEmpty());
    // Takes in the whole folder, although only b.png is selected.
    frmIncRename->PopupMenu1()->findChild<QAction *>("ImportCurrentDirectory1")->trigger();
    EXPECT_EQ(frmIncRename->Files(),
              QStringList({Folder() + "/a.png", Folder() + "/b.png", Folder() + "/c.png"}));

    frmIncRename->ConfirmBox = [](const QString &) { return true; };
    // With this name and the number 1, a.png, b.png and c.png become Trip_1.png, Trip_2.png and
    // Trip_3.png.
    frmIncRename->txtNewName()->setText("Trip");
    frmIncRename->txtNumber()->setText("1");
    QTest::mouseClick(frmIncRename->BitBtn1(), Qt::LeftButton);
    // Read straight after the click, so the main window's list must be up to date by the time the
    // rename returns.
    EXPECT_EQ(Names(false), QStringList({"Trip_1.png", "Trip_2.png", "Trip_3.png"}));
    ASSERT_TRUE(LoadsDone());
}

TEST_F(SearchHandOffTest, AboutMorvaneRunsTheAboutBox)
{
    ASSERT_TRUE(Form1->Action("AboutMorvane1")->isEnabled());
    Form1->Action("AboutMorvane1")->trigger();
    // Compares the whole list, so the about box must have been run once and no other dialog with
    // it.
    EXPECT_EQ(Dialogs, QList<QDialog *>{fAbout});
}

} // namespace
