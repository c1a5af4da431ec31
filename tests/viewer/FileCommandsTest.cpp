// The main window's commands on files and folders, on a real temporary folder and a real trash,
// with the window's boxes and dialogs answered by script.
#include "common/QtPrinters.h"
#include "common/TestFiles.h"
#include "imagelib/formats/StandardFormats.h"
#include "platform/files/FileNames.h"
#include "platform/settings/Settings.h"
#include "platform/shell/ShellFolder.h"
#include "viewer/FileDialogs.h"
#include "viewer/FileProp.h"
#include "viewer/FileUtils.h"
#include "viewer/Form1.h"
#include "viewer/NView.h"
#include "viewer/Program.h"
#include "viewer/controls/StatusBar.h"
#include "viewer/controls/SystemTreeView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Gives each test a folder of three pictures, a second folder to drop files from, and private
// settings and trash. A test adds the files it needs, calls Start, sets the deletion options or a
// dialog script, triggers an action, and then compares the disk, the rows and the recorded texts.
// Nothing waits for a user: messages land in Messages, questions in Questions, and dialogs are
// filled in by FillDialog.
class FileCommandsTest : public ::testing::Test
{
protected:
    // The order matters: the user folders are redirected before the setting is written, so it goes
    // to the temporary configuration, and the shell environment is saved before it is changed.
    void SetUp() override
    {
        RegisterStandardFileFormats();
        ASSERT_TRUE(Dir.isValid() && UserDir.isValid() && Other.isValid());
        SetUserFolders(UserDir.path() + "/config", UserDir.path() + "/data");
        Saved = GetShellEnvironment();
        ShellEnvironment Environment = Saved;
        // The trash lies under the data folder, so this keeps deleted files inside UserDir, where
        // Trash() looks for them.
        Environment.DataHome = UserDir.path() + "/data";
        SetShellEnvironment(Environment);
        for (const char *Name : {"a.png", "b.png", "c.png"})
            SavePicture(Folder() + '/' + Name, {20, 10});
        // The window reads its first folder from this setting when it is created. A test that
        // wants another folder overwrites it before Start.
        WriteSetting(kSettingsKey, "Directory", Folder());
    }
    void TearDown() override
    {
        // Form1 is null when a test ended before it created the windows. They are destroyed while
        // the temporary folders are still in force, so what they write on closing stays in there.
        if (Form1) {
            Form1->close();
            DestroyLongLivedWindows();
        }
        SetShellEnvironment(Saved);
        SetUserFolders({}, {});
    }

    // The canonical path has symbolic links resolved. Tests compare it as text with paths the
    // window reports, and a temporary folder reached through a link would not match otherwise.
    QString Folder() const { return QDir(Dir.path()).canonicalPath(); }
    QString OtherFolder() const { return QDir(Other.path()).canonicalPath(); }
    QString Trash() const { return UserDir.path() + "/data/Trash"; }

    // Creates the windows and then replaces their boxes before anything is shown, so no real box
    // can block the test. The deletion options are set last: a test has to change them after this
    // call, or its values are overwritten.
    void Start()
    {
        CreateLongLivedWindows({});
        Form1->MessageBox = [this](const QString &Text) { Messages.append(Text); };
        Form1->WarningBox = [this](const QString &Text) { Messages.append("warning: " + Text); };
        // Answer is read when the question comes, so a test can switch between yes and no without
        // installing a new box.
        Form1->ConfirmBox = [this](const QString &Text) {
            Questions.append(Text);
            return Answer;
        };
        // The dialog is shown but not run in a loop of its own: the script works on the visible
        // dialog and its return value stands for the button pressed. Without a script the dialog
        // counts as cancelled.
        Form1->ExecDialog = [this](QDialog *Dialog) {
            Dialog->show();
            const int Result = FillDialog ? FillDialog(Dialog) : QDialog::Rejected;
            Dialog->hide();
            return Result;
        };
        Form1->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
        // Both options are globals that outlive a test. Mode 0 moves files to the trash and mode 1
        // deletes them for good.
        DeletionMode = 0;
        ConfirmDeletions = false;
    }

    QTreeWidget *List() const { return Form1->SLV1(); }
    // Gives the names in row order, so comparisons also check how the list is sorted.
    QStringList Names() const
    {
        QStringList Result;
        for (int I = 0; I < List()->topLevelItemCount(); ++I)
            Result.append(List()->topLevelItem(I)->text(0));
        return Result;
    }
    QStringList SelectedNames() const
    {
        QStringList Result;
        for (int I = 0; I < List()->topLevelItemCount(); ++I)
            if (List()->topLevelItem(I)->isSelected())
                Result.append(List()->topLevelItem(I)->text(0));
        return Result;
    }
    // Replaces the selection with the named rows and makes the last of them the current one. A
    // name must match exactly one row. Rows are found by the text they show, so a name that is
    // displayed differently from its spelling has to be selected through RowFileName instead.
    void Select(const QStringList &Wanted)
    {
        List()->clearSelection();
        for (const QString &Name : Wanted) {
            const auto Found = List()->findItems(Name, Qt::MatchExactly);
            ASSERT_EQ(Found.size(), 1) << Name.toStdString();
            Found.first()->setSelected(true);
            // NoUpdate moves the current row without touching the selection; the usual flags would
            // deselect the rows chosen so far.
            List()->selectionModel()->setCurrentIndex(List()->indexFromItem(Found.first()),
                                                      QItemSelectionModel::NoUpdate);
        }
    }
    // Pictures load in the background. This waits up to ten seconds until none is pending, and has
    // to come before a check of the current file.
    bool Loaded() const
    {
        return QTest::qWaitFor([] { return Form1->PendingLoads() == 0; }, 10000);
    }
    // Plays a whole drag: the enter event must be accepted before the drop is sent, as a real drag
    // would have it. The data belongs to this helper and is deleted before the queued move runs,
    // so the window has to take the paths out of it during the drop.
    void Drop(const QStringList &Paths)
    {
        auto *Data = new QMimeData;
        QList<QUrl> Urls;
        for (const QString &Path : Paths)
            Urls.append(FileNameUrl(Path));
        Data->setUrls(Urls);
        const QPoint Where = Form1->rect().center();
        QDragEnterEvent Enter(Where, Qt::MoveAction | Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Form1, &Enter);
        ASSERT_TRUE(Enter.isAccepted());
        QDropEvent DropEvent(Where, Qt::MoveAction | Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Form1, &DropEvent);
        EXPECT_TRUE(DropEvent.isAccepted());
        delete Data;
        // The move runs once the drop has returned.
        QCoreApplication::processEvents();
    }

    QTemporaryDir Dir, UserDir, Other;
    ShellEnvironment Saved;
    QStringList Messages, Questions;
    bool Answer = true;
    // Gets the open dialog and returns its result, Accepted or Rejected.
    std::function<int(QDialog *)> FillDialog;
};

// The row to select next is the one before the first deleted row, or the new first row when there
// is none before. Deleting c.png, row 2, selects row 1, b.png. Deleting a.png and c.png starts at
// row 0, so the new row 0, b.png, is selected.
TEST_F(FileCommandsTest, DeleteSelectsTheNeighbourOfTheFirstDeleted)
{
    const struct
    {
        const char *What;
        QStringList Selected, Left, SelectedAfter;
    } Cases[] = {
        {"the middle one selects the one before", {"b.png"}, {"a.png", "c.png"}, {"a.png"}},
        {"the first selects the new first", {"a.png"}, {"b.png", "c.png"}, {"b.png"}},
        {"the last selects the one before", {"c.png"}, {"a.png", "b.png"}, {"b.png"}},
        {"two apart select the one between", {"a.png", "c.png"}, {"b.png"}, {"b.png"}},
        {"all leave nothing selected", {"a.png", "b.png", "c.png"}, {}, {}},
    };
    Start();
    // Files are deleted for good here, which is why the trash must be missing or empty at the end.
    DeletionMode = 1;
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.What);
        for (const char *Name : {"a.png", "b.png", "c.png"})
            if (!QFile::exists(Folder() + '/' + Name))
                SavePicture(Folder() + '/' + Name, {20, 10});
        // The list does not know of the files just restored until it is read again, and Select
        // would not find their rows.
        Form1->Action("Update1")->trigger();
        Select(Case.Selected);
        QTest::keyClick(List(), Qt::Key_Delete);
        EXPECT_EQ(Names(), Case.Left);
        EXPECT_EQ(SelectedNames(), Case.SelectedAfter);
        EXPECT_EQ(QDir(Folder()).entryList(QDir::Files), Case.Left);
        EXPECT_TRUE(Questions.isEmpty());
        EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
        EXPECT_EQ(Form1->SB1()->Panels()[3]->Text(), "");
        // A picture selected by this case may still be loading; waiting keeps that load out of the
        // next case.
        ASSERT_TRUE(Loaded());
    }
    // The follow-up is shown afresh.
    EXPECT_TRUE(Form1->CurrentFile().isEmpty());
    EXPECT_FALSE(QDir(Trash() + "/files").exists() && !QDir(Trash() + "/files").isEmpty());
}

// The questions add up to three: b.png refused, b.png accepted, and one for the two files
// together. The last delete has nothing selected, so it gives a message and asks nothing.
TEST_F(FileCommandsTest, DeleteToTheTrashAsksFirst)
{
    Start();
    ConfirmDeletions = true;
    Select({"b.png"});
    Answer = false;
    Form1->Action("DeleteFile1")->trigger();
    EXPECT_EQ(Questions, QStringList{"Delete file b.png?"});
    // Refusing leaves the rows as they were, and the selection too, since the next delete works on
    // b.png without a new Select.
    EXPECT_EQ(Names(), QStringList({"a.png", "b.png", "c.png"}));

    Answer = true;
    Form1->Action("DeleteFile1")->trigger();
    EXPECT_EQ(Names(), QStringList({"a.png", "c.png"}));
    EXPECT_TRUE(QFile::exists(Trash() + "/files/b.png"));
    const QByteArray Info = ReadBytes(Trash() + "/info/b.png.trashinfo");
    // The info file keeps the original path percent-encoded but with its slashes, so the expected
    // text is encoded with "/" excluded.
    EXPECT_TRUE(Info.contains("Path=" + QUrl::toPercentEncoding(Folder() + "/b.png", "/") + "\n"))
        << Info.toStdString();

    Select({"a.png", "c.png"});
    Form1->Action("DeleteFile1")->trigger();
    // With more than one file the question no longer names any.
    EXPECT_EQ(Questions.last(), "Delete selected files?");
    EXPECT_TRUE(Names().isEmpty());
    EXPECT_EQ(QDir(Trash() + "/files").entryList(QDir::Files), QStringList({"a.png", "b.png", "c.png"}));

    // Nothing selected.
    Form1->Action("DeleteFile1")->trigger();
    EXPECT_EQ(Messages, QStringList{"You need to click on a file name first"});
    EXPECT_TRUE(Messages.size() == 1 && Questions.size() == 3);
}

// The missing file is the middle one, so there is work both before and after the failure. Its row
// goes as well, because the file is no longer there.
TEST_F(FileCommandsTest, AFileThatFailsIsNamedAndTheRestGo)
{
    Start();
    for (const int Mode : {0, 1}) {
        SCOPED_TRACE(Mode);
        Messages.clear();
        for (const char *Name : {"a.png", "b.png", "c.png"})
            if (!QFile::exists(Folder() + '/' + Name))
                SavePicture(Folder() + '/' + Name, {20, 10});
        // The list is read and the rows selected while b.png still exists; only then is it
        // removed, or there would be no row for it to select.
        Form1->Action("Update1")->trigger();
        DeletionMode = Mode;
        Select({"a.png", "b.png", "c.png"});
        // Gone behind the list's back.
        ASSERT_TRUE(QFile::remove(Folder() + "/b.png"));
        Form1->Action("DeleteFile1")->trigger();
        const QString Path = Folder() + "/b.png";
        // One message is expected, for the one file that failed, worded by the deletion mode.
        EXPECT_EQ(Messages, QStringList{Mode == 1 ? "Error deleting " + Path
                                                  : "Error moving " + Path + " to recycle bin"});
        EXPECT_TRUE(Names().isEmpty());
        EXPECT_TRUE(QDir(Folder()).entryList(QDir::Files).isEmpty());
    }
}

// Tries a name that is taken, a path leading out of the folder, an empty name and a free one. The
// free name has to come last, since a.png is gone after it and the next Select would fail.
TEST_F(FileCommandsTest, RenameNeverReplacesAFile)
{
    Start();
    const QByteArray A = ReadBytes(Folder() + "/a.png"), B = ReadBytes(Folder() + "/b.png");
    QString Typed;
    // Typed is captured by reference, so the one script types a different name in each case. The
    // dialog must open with the present name filled in.
    FillDialog = [&Typed](QDialog *Dialog) {
        auto *Rename = qobject_cast<TfRename *>(Dialog);
        EXPECT_TRUE(Rename);
        EXPECT_EQ(Rename->Edit1()->text(), "a.png");
        Rename->Edit1()->setText(Typed);
        return QDialog::Accepted;
    };
    const struct
    {
        const char *Typed;
        bool Renamed;
    } Cases[] = {{"b.png", false}, {"../a.png", false}, {"", false}, {"new name.png", true}};
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Typed);
        Messages.clear();
        Select({"a.png"});
        Typed = Case.Typed;
        QTest::keyClick(List(), Qt::Key_F2);
        EXPECT_EQ(Messages, Case.Renamed ? QStringList() : QStringList{"Error changing name"});
        EXPECT_EQ(SelectedNames(), QStringList{Case.Renamed ? Typed : "a.png"});
        // The file's bytes are looked up under the name it should have now, so a refused rename
        // must have left a.png whole.
        EXPECT_EQ(ReadBytes(Folder() + '/' + (Case.Renamed ? Typed : "a.png")), A);
        EXPECT_EQ(ReadBytes(Folder() + "/b.png"), B);
    }
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files), QStringList({"b.png", "c.png", "new name.png"}));
    // The renamed row sorts by its new name.
    Form1->Action("Update1")->trigger();
    EXPECT_EQ(Names(), QStringList({"b.png", "c.png", "new name.png"}));
}

// Sets attributes through the dialog and reads them back from the disk. Read-only is checked on
// any file system, the archive attribute where the folder supports it.
TEST_F(FileCommandsTest, AttributesAreShownAndWritten)
{
    Start();
    Select({"c.png"});
    FillDialog = [](QDialog *Dialog) {
        auto *Form = qobject_cast<TFileAttrForm *>(Dialog);
        EXPECT_FALSE(Form->ReadOnly()->isChecked());
        EXPECT_FALSE(Form->Hidden()->isEnabled());
        Form->ReadOnly()->setChecked(true);
        // The box is disabled where the attribute cannot be stored, so the script ticks it only
        // when it is enabled.
        if (Form->Archive()->isEnabled())
            Form->Archive()->setChecked(true);
        return QDialog::Accepted;
    };
    Form1->Action("FileAttributes1")->trigger();
    EXPECT_TRUE(FileHasAttributes(Folder() + "/c.png", faReadOnly));
    // The form keeps the name and the folder apart, and its fields can still be read after it has
    // closed.
    EXPECT_EQ(FileAttrForm->FileDirName, "c.png");
    EXPECT_EQ(FileAttrForm->FilePathName, Folder());
    EXPECT_FALSE(FileAttrForm->ChangeDate.isEmpty());
    if (DosAttributesSupported(Folder())) {
        EXPECT_TRUE(FileHasAttributes(Folder() + "/c.png", faArchive));
    }
    // Cancel writes nothing.
    FillDialog = [](QDialog *Dialog) {
        // The box is changed before cancelling, so a form that wrote its state anyway would clear
        // the read-only attribute and fail below.
        qobject_cast<TFileAttrForm *>(Dialog)->ReadOnly()->setChecked(false);
        return QDialog::Rejected;
    };
    Form1->Action("FileAttributes2")->trigger();
    EXPECT_TRUE(FileHasAttributes(Folder() + "/c.png", faReadOnly));
    EXPECT_TRUE(Messages.isEmpty());
}

// Goes through a folder's life with one name: made, refused as a duplicate, refused for deletion
// while it holds a file, then deleted once it is empty. The messages are cleared between the steps
// so that each comparison sees its own.
TEST_F(FileCommandsTest, FoldersAreAddedAndDeletedOnlyWhenEmpty)
{
    Start();
    QString Typed = "New Folder";
    FillDialog = [&Typed](QDialog *Dialog) {
        auto *Add = qobject_cast<TfDirAdd *>(Dialog);
        EXPECT_TRUE(Add->NewFolder()->text().isEmpty());
        Add->NewFolder()->setText(Typed);
        return QDialog::Accepted;
    };
    Form1->Action("AddFolder1")->trigger();
    const QString Made = Folder() + "/New Folder";
    EXPECT_TRUE(IsDirectoryPath(Made));
    // The new folder is selected at once, and the list then shows its contents, which are none.
    EXPECT_EQ(Form1->STV1()->Selection(), Made);
    EXPECT_TRUE(Names().isEmpty());

    // A name that is taken.
    Form1->STV1()->SetSelection(Folder());
    // The script still types "New Folder", and with the parent selected again that name exists.
    Form1->Action("AddFolder1")->trigger();
    EXPECT_EQ(Messages, QStringList{"warning: Cannot create directory " + Made});
    Messages.clear();

    // Not empty: refused, and the folder stays.
    WriteBytes(Made + "/keep.txt");
    Form1->STV1()->SetSelection(Made);
    Form1->Action("DeleteFolder1")->trigger();
    EXPECT_EQ(Questions, QStringList{"Delete folder " + Made + "?"});
    EXPECT_EQ(Messages, QStringList{"Directory can't be deleted - there might be files in it!"});
    EXPECT_TRUE(IsDirectoryPath(Made + "/keep.txt") || QFile::exists(Made + "/keep.txt"));

    // Empty: removed, and the volume's root is selected instead.
    Messages.clear();
    // The file is removed from outside the window, so the delete has to judge by what the folder
    // holds now.
    QFile::remove(Made + "/keep.txt");
    Form1->STV1()->SetSelection(Made);
    Answer = false;
    Form1->Action("DeleteFolder1")->trigger();
    // A refused question leaves the folder, before the same command is accepted.
    EXPECT_TRUE(IsDirectoryPath(Made));
    Answer = true;
    Form1->Action("DeleteFolder1")->trigger();
    EXPECT_FALSE(PathEntryExists(Made));
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_EQ(Form1->STV1()->Selection(), QStorageInfo(Folder()).rootPath());
}

// Drops three files at once, two of them unfit, with the good one last: it moves only if the
// failures before it do not end the run. The messages follow the order of the drop.
TEST_F(FileCommandsTest, DroppedFilesMoveInUnlessTakenOrEmpty)
{
    Start();
    SavePicture(OtherFolder() + "/dropped.png", {8, 8});
    // This picture is 9 by 9 where the folder's b.png is 20 by 10, so their bytes tell whether the
    // existing file was replaced.
    SavePicture(OtherFolder() + "/b.png", {9, 9});
    WriteBytes(OtherFolder() + "/empty.png");
    const QByteArray Dropped = ReadBytes(OtherFolder() + "/dropped.png");
    const QByteArray TakenB = ReadBytes(OtherFolder() + "/b.png");
    Select({"a.png"});

    Drop({OtherFolder() + "/b.png", OtherFolder() + "/empty.png", OtherFolder() + "/dropped.png"});
    EXPECT_EQ(
        Messages,
        QStringList(
            {"file " + Folder() + "/b.png already exists. Select another directory before moving",
             OtherFolder() + "/empty.png has a size of zero. This may be because it is not yet closed."}));
    EXPECT_EQ(Names(), QStringList({"a.png", "b.png", "c.png", "dropped.png"}));
    // The moved file takes over the selection from a.png.
    EXPECT_EQ(SelectedNames(), QStringList{"dropped.png"});
    EXPECT_EQ(ReadBytes(Folder() + "/dropped.png"), Dropped);
    EXPECT_FALSE(QFile::exists(OtherFolder() + "/dropped.png"));
    EXPECT_EQ(ReadBytes(OtherFolder() + "/b.png"), TakenB);
    EXPECT_NE(ReadBytes(Folder() + "/b.png"), TakenB);
    EXPECT_TRUE(QFile::exists(OtherFolder() + "/empty.png"));
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(Form1->CurrentFile(), Folder() + "/dropped.png");

    // Nothing moved: the selection stays.
    Messages.clear();
    Drop({OtherFolder() + "/empty.png"});
    EXPECT_EQ(Messages.size(), 1);
    EXPECT_EQ(SelectedNames(), QStringList{"dropped.png"});
}

// A rename writes no file data and would not meet a size limit. That big.bmp fails here shows that
// the move was made by copying.
TEST_F(FileCommandsTest, DroppedFileAcrossVolumesIsCopiedThenRemoved)
{
    Start();
    SavePicture(OtherFolder() + "/far.png", {8, 8});
    // At 256 KiB the file is four times the limit, so its copy breaks off part-way, while the
    // small picture fits easily.
    WriteBytes(OtherFolder() + "/big.bmp", QByteArray(256 * 1024, 'x'));
    // The second file meets a full disk half-way: it is named, nothing of it is left in the folder.
    WithFileSizeLimit(64 * 1024, [&] {
        SetFileSystemFaults({false, true});
        Drop({OtherFolder() + "/far.png", OtherFolder() + "/big.bmp"});
        // The faults are switched off before the checks, which need an ordinary file system again.
        SetFileSystemFaults({});
    });
    EXPECT_EQ(Messages, QStringList{"error moving file " + OtherFolder() + "/big.bmp"});
    EXPECT_EQ(SelectedNames(), QStringList{"far.png"});
    EXPECT_FALSE(QFile::exists(OtherFolder() + "/far.png"));
    // The source is removed only after a complete copy, so the failed file is still there in full
    // length.
    EXPECT_EQ(QFile(OtherFolder() + "/big.bmp").size(), 256 * 1024);
    // Hidden files are listed too, so a partial copy left under a dotted name would show up.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"a.png", "b.png", "c.png", "far.png"}));
}

} // namespace

namespace {

// Gives the texts of the node's direct children, or an empty list for a null node.
QStringList ChildTexts(const QTreeWidgetItem *Node)
{
    QStringList Result;
    for (int I = 0; Node && I < Node->childCount(); ++I)
        Result.append(Node->child(I)->text(0));
    return Result;
}

TEST_F(FileCommandsTest, TheListAlwaysBelongsToTheTreesFolder)
{
    ASSERT_TRUE(QDir(Folder()).mkpath("sub/inner"));
    SavePicture(Folder() + "/sub/x.png", {4, 4});
    Start();
    Form1->STV1()->SetSelection(Folder() + "/sub");
    // The subfolder "inner" is not among the names, for the list holds files and the tree holds
    // folders.
    EXPECT_EQ(Names(), QStringList{"x.png"});
    // Removed behind the list's back, then refreshed: no row of it may stay under its name.
    ASSERT_TRUE(QDir(Folder() + "/sub").removeRecursively());
    Form1->Action("Update1")->trigger();
    EXPECT_TRUE(Names().isEmpty());
    // The count in the status bar has to follow the emptied list, not keep the one file of before.
    EXPECT_EQ(Form1->SB1()->Panels()[1]->Text(), "0 files");
    EXPECT_EQ(Messages, QStringList{"Cannot open folder " + Folder() + "/sub"});
}

// The two folders differ in case alone. The one with a subfolder is used for the keys, because a
// node without children would have nothing to expand.
TEST_F(FileCommandsTest, TreeKeysRefreshAndBookmarksByExactPath)
{
    ASSERT_TRUE(QDir(Folder()).mkpath("photos/inner"));
    ASSERT_TRUE(QDir(Folder()).mkpath("Photos"));
    Start();
    // Keys reach the tree as they would in use only when the window is active and the tree has the
    // focus.
    Form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    TmvSystemTreeView *Tree = Form1->STV1();
    Tree->SetSelection(Folder() + "/photos");
    QTreeWidgetItem *Node = Tree->currentItem();
    ASSERT_TRUE(Node);
    Tree->setFocus();
    // + and - open and close the focused node, on the numeric pad and the main keyboard.
    for (const Qt::KeyboardModifiers Pad :
         {Qt::KeyboardModifiers(Qt::KeypadModifier), Qt::KeyboardModifiers()}) {
        QTest::keyClick(Tree, Qt::Key_Plus, Pad);
        EXPECT_TRUE(Node->isExpanded());
        QTest::keyClick(Tree, Qt::Key_Minus, Pad);
        EXPECT_FALSE(Node->isExpanded());
    }

    // Refresh re-reads the whole tree, also a branch that is not selected, and keeps the selection.
    ASSERT_TRUE(QDir(Folder()).mkdir("later"));
    Form1->Action("Refresh1")->trigger();
    EXPECT_EQ(Tree->Selection(), Folder() + "/photos");
    // The refresh builds the tree anew, so the node is taken from the tree again and Node is not
    // used after it.
    ASSERT_TRUE(Tree->currentItem() && Tree->currentItem()->parent());
    EXPECT_TRUE(ChildTexts(Tree->currentItem()->parent()).contains("later"))
        << ChildTexts(Tree->currentItem()->parent()).join(',').toStdString();

    // Two folders whose names differ only in case are two bookmarks.
    Form1->Action("AddBookmark1")->trigger();
    Tree->SetSelection(Folder() + "/Photos");
    Form1->Action("AddBookmark1")->trigger();
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
    // The bookmarks stand in the order they were added, with the case of their names kept.
    EXPECT_EQ(BookmarkList, QStringList({Folder() + "/photos", Folder() + "/Photos"}));
}

} // namespace

namespace {

// The tree can stand on a place that has no path. Selection() is then empty, and commands must not
// go on using the folder shown before.
TEST_F(FileCommandsTest, AVirtualFolderListsNothingForTheCommandsToTake)
{
    Start();
    // The list starts with three files, so an empty one later shows that the rows of the last
    // folder were removed.
    ASSERT_EQ(Names().size(), 3);
    Form1->STV1()->SetSelection("computer:///");
    ASSERT_TRUE(Form1->STV1()->Selection().isEmpty());
    EXPECT_TRUE(Names().isEmpty());
    EXPECT_EQ(Form1->SB1()->Panels()[1]->Text(), "0 files");
    // No folder to move into: a drop is not taken.
    SavePicture(OtherFolder() + "/x.png", {4, 4});
    auto *Data = new QMimeData;
    Data->setUrls({QUrl::fromLocalFile(OtherFolder() + "/x.png")});
    QDragEnterEvent Enter(QPoint(5, 5), Qt::MoveAction, Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form1, &Enter);
    EXPECT_FALSE(Enter.isAccepted());
    // Nor a drop that comes without asking first: there is no folder for it to go to.
    QDropEvent DropEvent(QPoint(5, 5), Qt::MoveAction, Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form1, &DropEvent);
    QCoreApplication::processEvents();
    delete Data;
    // The drop was sent although the drag had been refused, and the file must still lie where it
    // was.
    EXPECT_TRUE(QFile::exists(OtherFolder() + "/x.png"));
}

} // namespace

namespace {

// Covers a name that starts like an option and contains a line break, one that is not UTF-8, and
// one almost as long as a file name may be. All three are deleted in one command, and the ordinary
// files must remain.
TEST_F(FileCommandsTest, HostileNamesGoToTheTrashAsThemselves)
{
    const QString Odd = "-rf\nname.png";
    const QString Raw = FileNameFromBytes("caf\xE9.png");
    // No room for ".trashinfo" after it.
    const QString Long = QString(250, QChar(0xE9)).left(122) + "-long.png";
    SavePicture(Folder() + '/' + Odd, {4, 4});
    // The name is 122 two-byte characters and 9 more bytes, 253 in all. The ending ".trashinfo"
    // adds 10, which makes 263 and passes the usual limit of 255 bytes.
    SavePicture(Folder() + '/' + Long, {4, 4});
    // A hard link gives the picture a second name through a call that takes plain bytes, so the
    // raw byte reaches the disk unchanged.
    ASSERT_EQ(link(FileNameToBytes(Folder() + "/a.png").constData(), FileNameToBytes(Folder() + '/' + Raw).constData()), 0);
    Start();
    List()->clearSelection();
    // Rows are matched by RowFileName, because the text of a row is meant for display and need not
    // spell such names exactly.
    for (int I = 0; I < List()->topLevelItemCount(); ++I)
        if (const QString Name = TForm1::RowFileName(List()->topLevelItem(I));
            Name == Odd || Name == Raw || Name == Long)
            List()->topLevelItem(I)->setSelected(true);
    ASSERT_EQ(SelectedNames().size(), 3);
    Form1->Action("DeleteFile1")->trigger();
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
    EXPECT_EQ(Names(), QStringList({"a.png", "b.png", "c.png"}));
    EXPECT_TRUE(PathEntryExists(Trash() + "/files/" + Odd));
    EXPECT_TRUE(PathEntryExists(Trash() + "/files/" + Raw));
    // The line break is percent-encoded, otherwise it would split the Path entry into two lines.
    EXPECT_TRUE(ReadBytes(Trash() + "/info/" + Odd + ".trashinfo").contains("/-rf%0Aname.png\n"));
    // The long name is kept whole in its .trashinfo, beside a shorter name in the trash.
    const QString LongInfo = QDir(Trash() + "/info").entryList(QDir::Files).filter(QString(QChar(0xE9))).value(0);
    // The filter finds the long name by its accented letter; the raw name's lone byte does not
    // decode to that letter.
    ASSERT_FALSE(LongInfo.isEmpty());
    EXPECT_TRUE(ReadBytes(Trash() + "/info/" + LongInfo).contains(QUrl::toPercentEncoding(Long) + "\n"));
    // The raw names are removed through their bytes, because the temporary folder's own clean-up
    // works with decoded names that may not reach them.
    for (const QString &Left : {Trash() + "/files/" + Raw, Trash() + "/info/" + Raw + ".trashinfo"})
        unlink(FileNameToBytes(Left).constData());
}

// A name that is not UTF-8 on another volume goes to that volume's own trash, with its info.
TEST_F(FileCommandsTest, ARawNameOnAnotherVolumeGoesToThatVolumesTrash)
{
    // The test needs a second file system. Where /dev/shm is on the same device as the temporary
    // folder, or cannot be written, it is skipped.
    if (QStorageInfo("/dev/shm").device() == QStorageInfo(QDir::tempPath()).device() ||
        !QFileInfo("/dev/shm").isWritable())
        GTEST_SKIP() << "no second file system under /dev/shm";
    QTemporaryDir Shm("/dev/shm/morvane-XXXXXX");
    ASSERT_TRUE(Shm.isValid());
    const QString Raw = FileNameFromBytes("caf\xE9.png");
    SavePicture(Shm.path() + "/a.png", {4, 4});
    ASSERT_EQ(link(FileNameToBytes(Shm.path() + "/a.png").constData(), FileNameToBytes(Shm.path() + '/' + Raw).constData()), 0);
    // Replaces the folder SetUp stored, and has to come before Start, which reads it.
    WriteSetting(kSettingsKey, "Directory", Shm.path());
    Start();
    // Sets the state of every row, so the raw name alone ends up selected, whatever was selected
    // at the start.
    for (int I = 0; I < List()->topLevelItemCount(); ++I)
        List()->topLevelItem(I)->setSelected(TForm1::RowFileName(List()->topLevelItem(I)) == Raw);
    ASSERT_EQ(SelectedNames().size(), 1);
    Form1->Action("DeleteFile1")->trigger();
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
    EXPECT_FALSE(PathEntryExists(Shm.path() + '/' + Raw));
    // The picture it was linked from has the same contents and stays, for the delete goes by name.
    EXPECT_EQ(Names().size(), 1);
    // This trash lies at the top of the volume, outside the temporary folder, so nothing else
    // would remove it.
    QDir(QString("/dev/shm/.Trash-%1").arg(getuid())).removeRecursively();
}

} // namespace

namespace {

// Sends a drag and a drop of Urls as another program would; true when the window took the drag.
bool DropUrls(const QList<QUrl> &Urls)
{
    QMimeData Data;
    Data.setUrls(Urls);
    const QPoint Where = Form1->rect().center();
    QDragEnterEvent Enter(Where, Qt::MoveAction | Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form1, &Enter);
    // A refused drag gets no drop, as in a real one. Unlike Drop, this helper hands the refusal
    // back to the test.
    if (!Enter.isAccepted())
        return false;
    QDropEvent DropEvent(Where, Qt::MoveAction | Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form1, &DropEvent);
    QCoreApplication::processEvents();
    return true;
}

TEST_F(FileCommandsTest, DroppedUrlsThatNameNoLocalFileMoveNothing)
{
    Start();
    ASSERT_TRUE(QDir(OtherFolder()).mkdir("sub"));
    // The file really exists, so a URL that was decoded carelessly would find something to move.
    SavePicture(OtherFolder() + "/sub/x.png", {4, 4});
    const QString Encoded = QString::fromLatin1(FileNameUrl(OtherFolder() + "/sub/x.png").toEncoded());
    const struct
    {
        const char *What;
        QString Url;
    } Cases[] = {
        // The same path on another machine is another file.
        {"another host", QString(Encoded).replace("file:///", "file://otherhost/")},
        // A slash or a NUL inside one name would reach a file the name does not spell.
        {"an encoded slash", QString(Encoded).replace("/sub/x.png", "/sub%2Fx.png")},
        {"an encoded NUL", QString(Encoded).replace("/sub/x.png", "/sub/x.png%00.txt")},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.What);
        // Strict mode keeps the URL as written instead of repairing it. The result is not checked,
        // since refusing the drag and ignoring the drop are both right; what counts is that the
        // file stays.
        DropUrls({QUrl(Case.Url, QUrl::StrictMode)});
        EXPECT_TRUE(QFile::exists(OtherFolder() + "/sub/x.png"));
        EXPECT_EQ(QDir(Folder()).entryList(QDir::Files), QStringList({"a.png", "b.png", "c.png"}));
    }
    // The local host is this machine.
    EXPECT_TRUE(DropUrls({QUrl(QString(Encoded).replace("file:///", "file://localhost/"))}));
    // The same file now moves, which shows that the cases before failed because of their URLs and
    // not for want of a file.
    EXPECT_TRUE(QFile::exists(Folder() + "/x.png"));
    EXPECT_EQ(SelectedNames(), QStringList{"x.png"});
}

TEST_F(FileCommandsTest, AFolderChosenDuringABoxKeepsItsOwnSelection)
{
    // The folder chosen while a box was up holds files of the same names as the folder the
    // command worked on; none of them may be selected and shown for the command's follow-up.
    SavePicture(OtherFolder() + "/a.png", {5, 5});
    SavePicture(OtherFolder() + "/moved.png", {6, 6});
    // The dropped files need a folder of their own, because the box switches the window to Other.
    QTemporaryDir Source;
    SavePicture(Source.path() + "/moved.png", {7, 7});
    WriteBytes(Source.path() + "/empty.png");
    Start();
    int Boxes = 0;
    // Every box now triggers a second delete, a refresh and a change of folder before it returns,
    // so the outer command resumes with a different list under it.
    Form1->MessageBox = [this, &Boxes](const QString &Text) {
        Messages.append(Text);
        ++Boxes;
        // Another command, and another folder, while the box is up.
        Form1->Action("DeleteFile1")->trigger();
        Form1->Action("Update1")->trigger();
        Form1->STV1()->SetSelection(OtherFolder());
    };
    DeletionMode = 1;
    Select({"b.png", "c.png"});
    // A missing file is what makes the delete raise a box at all.
    ASSERT_TRUE(QFile::remove(Folder() + "/b.png"));
    Form1->Action("DeleteFile1")->trigger();
    // A single box means that the delete triggered from inside it put up none of its own. It took
    // nothing either: a.png is still there to be selected below.
    EXPECT_EQ(Boxes, 1);
    EXPECT_FALSE(QFile::exists(Folder() + "/c.png"));
    EXPECT_EQ(Form1->STV1()->Selection(), OtherFolder());
    EXPECT_EQ(Names(), QStringList({"a.png", "moved.png"}));
    // After b.png the row to select would be a.png, and the new folder has a file of that name. It
    // must not be picked.
    EXPECT_TRUE(SelectedNames().isEmpty());

    Form1->STV1()->SetSelection(Folder());
    Select({"a.png"});
    Drop({Source.path() + "/empty.png", Source.path() + "/moved.png"});
    EXPECT_EQ(Boxes, 2);
    // The drop goes to the folder that was shown when it came, although the box for empty.png
    // changed the folder before moved.png had its turn.
    EXPECT_TRUE(QFile::exists(Folder() + "/moved.png"));
    EXPECT_EQ(Form1->STV1()->Selection(), OtherFolder());
    EXPECT_TRUE(SelectedNames().isEmpty());
    EXPECT_TRUE(Loaded());
}

// The command cannot hold on to the row it started from, because the refresh replaces it. The new
// name has to appear in the row that now stands for a.png.
TEST_F(FileCommandsTest, RenameWhileTheListIsRefilledNamesTheNewRow)
{
    Start();
    Select({"a.png"});
    FillDialog = [](QDialog *Dialog) {
        // The folder is read again while the dialog is up: the row shown before is gone.
        Form1->Action("Update1")->trigger();
        qobject_cast<TfRename *>(Dialog)->Edit1()->setText("renamed.png");
        return QDialog::Accepted;
    };
    QTest::keyClick(List(), Qt::Key_F2);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(Folder() + "/renamed.png"));
    // The renamed row keeps its place at the top; it is sorted by its new name at the next
    // refresh.
    EXPECT_EQ(Names(), QStringList({"renamed.png", "b.png", "c.png"}));
}

} // namespace

namespace {

// The files are fixed when the question is put. Moving to the next image changes the selection
// meanwhile, yet b.png is deleted and c.png stays.
TEST_F(FileCommandsTest, DeleteTakesTheFilesItAskedAbout)
{
    Start();
    ConfirmDeletions = true;
    DeletionMode = 1;
    Select({"b.png"});
    Form1->ConfirmBox = [this](const QString &Text) {
        Questions.append(Text);
        // A running slide show steps on while the question is up.
        Form1->Action("NextImageButton")->trigger();
        return true;
    };
    Form1->Action("DeleteFile1")->trigger();
    EXPECT_EQ(Questions, QStringList{"Delete file b.png?"});
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files), QStringList({"a.png", "c.png"}));
    EXPECT_EQ(Names(), QStringList({"a.png", "c.png"}));
    // The follow-up is counted from the deleted b.png, so its neighbour a.png is selected and not
    // the picture the step had moved to.
    EXPECT_EQ(SelectedNames(), QStringList{"a.png"});
}

} // namespace

namespace {

// Start is not used here, as it would replace the boxes under test, so the deletion options are
// set by hand.
TEST_F(FileCommandsTest, TheWindowsBoxesShowANameAsItIsSpelt)
{
    SavePicture(Folder() + "/<b>bold.png", {4, 4});
    // The window's own boxes, not the script's.
    CreateLongLivedWindows({});
    Form1->show();
    ConfirmDeletions = true;
    DeletionMode = 1;
    Select({"<b>bold.png"});
    QString Seen;
    // Starts with a value other than the expected one, so the check fails if no box was ever seen.
    Qt::TextFormat Format = Qt::AutoText;
    // The action does not return while its box is open, so the answer has to come from a timer
    // running inside the box's loop. The function looks for the box, and if there is none yet it
    // tries again in 10 ms. It hides the fixture's member of the same name.
    std::function<void()> Answer = [&] {
        if (auto *Box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            Seen = Box->text();
            Format = Box->textFormat();
            // The text and format are read before this click, which closes the box.
            Box->button(QMessageBox::No)->click();
        } else {
            QTimer::singleShot(10, Answer);
        }
    };
    QTimer::singleShot(10, Answer);
    Form1->Action("DeleteFile1")->trigger();
    EXPECT_EQ(Seen, "Delete file <b>bold.png?");
    // With the format detected automatically, "<b>" could be taken as markup and vanish from the
    // question, which would then name another file.
    EXPECT_EQ(Format, Qt::PlainText);
    EXPECT_TRUE(QFile::exists(Folder() + "/<b>bold.png"));
}

} // namespace
