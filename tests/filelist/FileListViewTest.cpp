// The file list view on a real temporary tree with a real trash folder: masks, sorting, rename, new
// folders, delete, copy with scripted answers, drops, thumbnails, going up, volumes; and its
// companions: the popup menu, Send To, the name edit and the folder combo.

#include "common/ShellTestTree.h"
#include "common/TestFiles.h"
#include "filelist/DirectoryComboDlg.h"
#include "filelist/FileListPopupMenu.h"
#include "filelist/FileListViewDlg.h"
#include "filelist/FileNameEditDlg.h"
#include "imagelib/core/Prompter.h"
#include "platform/shell/FileOperation.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <deque>
#include <future>

namespace {

// Answers each question with the next scripted answer and records what it was asked.
class TScriptedPrompter : public TPGPrompter
{
public:
    // Installs itself as the program-wide prompter for as long as it lives. The destructor sets
    // null and does not bring back a predecessor, so instances must not overlap: the death of one
    // would leave the other uninstalled. That is why the tests put successive scripts in separate
    // blocks.
    explicit TScriptedPrompter(std::deque<bool> Answers) : FAnswers(std::move(Answers))
    {
        SetPGPrompter(this);
    }
    ~TScriptedPrompter() override { SetPGPrompter(nullptr); }
    // Questions and error reports both arrive here, so tests use Asked to count either. The
    // buttons offered are ignored.
    bool Warn(const std::string &Caption, const std::string &Text, TPromptButtons) override
    {
        // Recorded before the script is looked at, so a message that finds no answer left is still
        // counted. It then gets false, the refusal.
        Asked.push_back(Caption + ": " + Text);
        if (FAnswers.empty())
            return false;
        const bool Answer = FAnswers.front();
        FAnswers.pop_front();
        return Answer;
    }
    // One "caption: text" string for each call, in the order of the calls.
    std::vector<std::string> Asked;

private:
    // The front answer is used first. An empty script refuses whatever is asked.
    std::deque<bool> FAnswers;
};

// What a symbolic link holds; "<no link>" for anything else.
QByteArray LinkText(const QString &Path)
{
    char Text[PATH_MAX];
    // readlink writes no terminating zero, so the byte count it returns is the only end of the
    // text and is passed on to QByteArray. It returns -1 for a regular file or a missing path,
    // which becomes the "<no link>" text.
    const ssize_t Size = readlink(QFile::encodeName(Path).constData(), Text, sizeof Text);
    return Size < 0 ? QByteArray("<no link>") : QByteArray(Text, Size);
}

// The ASSERT inside leaves only this helper when it fails; the calling test is marked as failed
// but goes on.
void SetTime(const QString &Path, time_t Seconds)
{
    // The first entry is the access time, the second the modification time. Both get whole
    // seconds, so files given the same number tie exactly.
    const timespec Times[2] = {{Seconds, 0}, {Seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(Path).constData(), Times, 0), 0);
}

// File names in the order of the model's rows, which lets one comparison check both what is listed
// and how it is sorted. It reads FileName and not Caption, since the two can differ.
QStringList Names(const TFileListViewDlg &List)
{
    QStringList Result;
    for (const TFileListItem &Item : List.Model()->Items())
        Result << Item.FileName;
    return Result;
}

// Gives each test a fresh tree and a list already showing Folder, which holds one subfolder and
// three files of different sizes: 3 bytes in anim.GIF, 4 in note.txt and 11 in photo.jpg. The sort
// and mask tests rely on exactly these entries.
class FileListViewTest : public ::testing::Test
{
protected:
    FileListViewTest()
    {
        Folder = Tree.Path("home/Pictures/list");
        QDir().mkpath(Folder + "/sub");
        Tree.WriteFile("home/Pictures/list/photo.jpg", "photo bytes");
        Tree.WriteFile("home/Pictures/list/anim.GIF", "gif");
        Tree.WriteFile("home/Pictures/list/note.txt", "note");
        // Fixed facts for whatever root is asked about keep the results independent of the
        // machine's real volumes. The hook is set before the first SetDirectory, so it is in place
        // for that reading too.
        List.VolumeFacts = [](const QString &) { return TVolumeFacts{true, 5000000, "ext4", false}; };
        List.SetDirectory(Folder);
    }

    // Selects by name because row numbers shift with sorting and masks. If the name is missing,
    // the ASSERT returns from this helper only, and the test goes on with the selection it had.
    void Select(const QString &Name)
    {
        const int Row = List.FindRow(Name);
        ASSERT_GE(Row, 0) << Name.toStdString();
        List.SelectRow(Row);
    }

    // Declared before List: members are destroyed in reverse order, so the list goes first, while
    // its folder's tree object still exists.
    ShellTestTree Tree;
    QString Folder;
    TFileListViewDlg List;
};

TEST_F(FileListViewTest, MasksFromThePropertyAndFromTheNameEdit)
{
    // Name order puts the folder before the files.
    EXPECT_EQ(Names(List), QStringList({"sub", "anim.GIF", "note.txt", "photo.jpg"}));
    TFileNameEditDlg Edit;
    // Linking from the edit's side also sets the list's FileEdit, so one call joins both
    // directions.
    Edit.SetFileListView(&List);
    EXPECT_EQ(List.FileEdit(), &Edit);
    Edit.setText("*.jpg;*.gif");
    // Return is what turns the text into a mask.
    QTest::keyClick(&Edit, Qt::Key_Return);
    EXPECT_EQ(List.Mask(), "*.jpg;*.gif");
    // The pattern "*.gif" takes anim.GIF, so masks ignore case, and the folder stays although it
    // matches neither pattern.
    EXPECT_EQ(Names(List), QStringList({"sub", "anim.GIF", "photo.jpg"}));
    // Selecting a file shows its name in the edit.
    Select("photo.jpg");
    EXPECT_EQ(Edit.text(), "photo.jpg");
    // The mask can also be set past the edit, which at this point holds a file name and not a
    // mask.
    List.SetMask("*.txt");
    EXPECT_EQ(Names(List), QStringList({"sub", "note.txt"}));
}

TEST_F(FileListViewTest, SortsByEachColumnOnStoredValues)
{
    // A sparse file of 3 GiB passes every 32-bit size; two files share one date.
    const QString Big = Folder + "/big.bin";
    // The cast comes before the shift because 3 << 30 is 3,221,225,472, more than a 32-bit int can
    // hold. Being above 2,147,483,647, the size would turn negative in a signed 32-bit field and
    // sort before the small files.
    MakeSparseFile(Big, qint64(3) << 30);
    SetTime(Folder + "/photo.jpg", 1000000000);
    SetTime(Big, 1000000000);
    SetTime(Folder + "/note.txt", 1100000000);
    SetTime(Folder + "/anim.GIF", 900000000);
    // The dates and the new file came after the constructor's reading, so the list must read the
    // folder again before it can sort by them.
    List.Refresh();
    const int BigRow = List.FindRow("big.bin");
    ASSERT_GE(BigRow, 0);
    EXPECT_EQ(List.Model()->Item(BigRow).SizeText, "3,221,225,472");

    // Sizes ascend as 3, 4, 11 and 3,221,225,472 bytes. An inverted order moves the folder to the
    // end as well, but it is not simply the plain order read backwards: big.bin stays before
    // photo.jpg in both date orders, because ties are not turned round.
    const struct
    {
        TSortedBy SortedBy;
        QStringList Order;
    } Cases[] = {
        {TSortedBy::sbName, {"sub", "anim.GIF", "big.bin", "note.txt", "photo.jpg"}},
        {TSortedBy::sbSize, {"sub", "anim.GIF", "note.txt", "photo.jpg", "big.bin"}},
        {TSortedBy::sbSizeInv, {"big.bin", "photo.jpg", "note.txt", "anim.GIF", "sub"}},
        // The newest first; the two of one date keep the order they had.
        {TSortedBy::sbDate, {"sub", "note.txt", "big.bin", "photo.jpg", "anim.GIF"}},
        {TSortedBy::sbDateInv, {"anim.GIF", "big.bin", "photo.jpg", "note.txt", "sub"}},
        {TSortedBy::sbNameInv, {"photo.jpg", "note.txt", "big.bin", "anim.GIF", "sub"}},
    };
    for (const auto &Case : Cases) {
        // Each case starts from name order, or the expected order of the date tie would depend on
        // the case before. Sorting by size, for example, leaves photo.jpg before big.bin, while
        // sorting by name puts big.bin first.
        List.SetSortedBy(TSortedBy::sbName);
        List.SetSortedBy(Case.SortedBy);
        EXPECT_EQ(Names(List), Case.Order) << static_cast<int>(Case.SortedBy);
    }
    // Type and attributes: the folder first, then the keys in order.
    for (const TSortedBy SortedBy : {TSortedBy::sbType, TSortedBy::sbAttr}) {
        List.SetSortedBy(SortedBy);
        const std::vector<TFileListItem> &Items = List.Model()->Items();
        EXPECT_EQ(Items.front().FileName, "sub");
        // Starts at 2 so that both neighbours are files: with five rows it compares 1 with 2, 2
        // with 3 and 3 with 4. Row 0 is the folder, whose place is checked above. Zero is allowed,
        // as files may share a type or attributes.
        for (std::size_t Index = 2; Index < Items.size(); ++Index)
            EXPECT_LE(CompareFileItems(Items[Index - 1], Items[Index], SortedBy), 0) << Index;
    }
    // Equal values compare equal both ways, as a strict weak order needs.
    const TFileListItem &Photo = List.Model()->Item(List.FindRow("photo.jpg"));
    const TFileListItem &Same = List.Model()->Item(List.FindRow("big.bin"));
    EXPECT_EQ(CompareFileItems(Photo, Same, TSortedBy::sbDate), 0);
    EXPECT_EQ(CompareFileItems(Same, Photo, TSortedBy::sbDate), 0);

    // A column click sorts by it; a second click on it turns the order round.
    List.SetViewIconStyle(TViewIconStyle::visReport);
    List.show();
    QHeaderView *Header = List.ReportView()->header();
    // The signal is emitted directly, so this exercises the list's reaction to a column number and
    // not the header's mouse handling. Column 1 is the size and column 3 the date.
    emit Header->sectionClicked(1);
    EXPECT_EQ(List.SortedBy(), TSortedBy::sbSize);
    emit Header->sectionClicked(1);
    EXPECT_EQ(List.SortedBy(), TSortedBy::sbSizeInv);
    // Another column starts in its plain order: the inversion reached on the size column does not
    // carry over to the date.
    emit Header->sectionClicked(3);
    EXPECT_EQ(List.SortedBy(), TSortedBy::sbDate);
}

// RenameTarget is checked on text alone, with no files behind it. An empty result means that there
// is nothing to rename.
TEST(FileListRules, RenameTargets)
{
    // The extension is put back only when the caption lacked it. With the caption "photo" for
    // photo.jpg, typing "holiday" gives holiday.jpg; with the caption "photo.jpg" the user saw the
    // extension, so typing "holiday" removes it.
    const struct
    {
        const char *Caption, *FileName, *Typed, *Expected;
    } Cases[] = {
        {"photo", "photo.jpg", "holiday", "/f/holiday.jpg"}, // the caption hid the extension
        {"photo.jpg", "photo.jpg", "holiday.jpg", "/f/holiday.jpg"},
        {"photo.jpg", "photo.jpg", "holiday", "/f/holiday"},
        {"photo.jpg", "photo.jpg", "", ""},                      // an empty caption keeps the name
        {"photo.jpg", "photo.jpg", "photo.jpg", ""},             // nothing to do
        {"photo.jpg", "photo.jpg", "Photo.jpg", "/f/Photo.jpg"}, // names differ by their case here
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(RenameTarget("/f", Case.Caption, Case.FileName, Case.Typed), Case.Expected) << Case.Typed;
}

TEST_F(FileListViewTest, RenameInPlaceNeverReplaces)
{
    // The empty script answers no to anything, so a question about replacing a file could not lead
    // to a replacement.
    TScriptedPrompter Prompter({});
    const QModelIndex Photo = List.Model()->index(List.FindRow("photo.jpg"), 0);
    ASSERT_TRUE(List.Model()->setData(Photo, "holiday.jpg", Qt::EditRole));
    // Pending events are run before the result is checked, so work that the edit has queued is
    // done by then.
    QApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(Folder + "/photo.jpg"));
    EXPECT_EQ(ReadBytes(Folder + "/holiday.jpg"), "photo bytes");
    EXPECT_GE(List.FindRow("holiday.jpg"), 0);
    EXPECT_EQ(List.FindRow("photo.jpg"), -1);
    // The selection follows the file to its new name, whatever row that name sorts into.
    EXPECT_EQ(List.SelectedRow(), List.FindRow("holiday.jpg"));

    // Onto a name that is taken: refused and reported, both files keep their bytes, the row stays.
    ASSERT_TRUE(
        List.Model()->setData(List.Model()->index(List.FindRow("holiday.jpg"), 0), "note.txt", Qt::EditRole));
    QApplication::processEvents();
    EXPECT_EQ(ReadBytes(Folder + "/holiday.jpg"), "photo bytes");
    EXPECT_EQ(ReadBytes(Folder + "/note.txt"), "note");
    // The model accepted the edit, since setData returned true, yet the caption is the old name
    // again after the refusal.
    EXPECT_EQ(List.Model()->Item(List.FindRow("holiday.jpg")).Caption, "holiday.jpg");
    // The prompter has been there since the start of the test, so a count of one also shows that
    // the successful rename asked and reported nothing.
    ASSERT_EQ(Prompter.Asked.size(), 1u);
    EXPECT_NE(Prompter.Asked[0].find("holiday.jpg"), std::string::npos);

    // A pseudo folder's rows are not renamed.
    List.SetDirectory("DRIVES");
    EXPECT_FALSE(List.Model()->flags(List.Model()->index(0, 0)) & Qt::ItemIsEditable);
}

TEST_F(FileListViewTest, RenameToAnotherFolderIsRefused)
{
    // The inputs cover a path down, a path up, an absolute path, the two special directory names
    // and a bare folder with a trailing slash. Each would take the file out of its folder or name
    // a folder and not a file.
    for (const char *Typed : {"sub/x.jpg", "../up.jpg", "/tmp/x.jpg", ".", "..", "sub/"}) {
        // A new prompter for each input starts the count at zero, so the check for exactly one
        // message applies to this input alone.
        TScriptedPrompter Prompter({});
        const QModelIndex Photo = List.Model()->index(List.FindRow("photo.jpg"), 0);
        ASSERT_TRUE(List.Model()->setData(Photo, QString::fromUtf8(Typed), Qt::EditRole));
        QApplication::processEvents();
        EXPECT_EQ(ReadBytes(Folder + "/photo.jpg"), "photo bytes") << Typed;
        // An empty subfolder rules out both "sub/x.jpg" and a move into "sub/" under the file's
        // old name.
        EXPECT_EQ(QDir(Folder + "/sub").entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList())
            << Typed;
        EXPECT_FALSE(QFileInfo::exists(Tree.Path("home/Pictures/up.jpg"))) << Typed;
        EXPECT_GE(List.FindRow("photo.jpg"), 0) << Typed;
        ASSERT_EQ(Prompter.Asked.size(), 1u) << Typed;
        // The same message is expected for "." and "..", although they hold no slash.
        EXPECT_NE(Prompter.Asked[0].find("cannot contain \"/\""), std::string::npos) << Prompter.Asked[0];
    }
    // The file operation keeps a rename in its folder, whoever asks.
    bool Aborted = false;
    // Calls the operation directly, past the list's own handling of typed names. The target
    // sub/note.txt is free, so a clash of names cannot be the reason for the refusal.
    EXPECT_FALSE(
        FileOperation(nullptr, FO_RENAME, {Folder + "/note.txt"}, Aborted, Folder + "/sub/note.txt"));
    EXPECT_EQ(ReadBytes(Folder + "/note.txt"), "note");
}

TEST_F(FileListViewTest, NewFolderSeries)
{
    // The list is shown because the test ends by looking for the caption editor inside the view.
    List.show();
    // The first call finds "New folder" free; the later ones find it taken and count on from 2,
    // not from 1.
    for (int Count = 0; Count < 3; ++Count)
        List.NewFolder();
    for (const char *Name : {"New folder", "New folder 2", "New folder 3"}) {
        EXPECT_TRUE(QFileInfo(Folder + '/' + Name).isDir()) << Name;
        EXPECT_GE(List.FindRow(Name), 0) << Name;
    }
    // The last one is selected for its caption to be edited.
    EXPECT_EQ(List.SelectedRow(), List.FindRow("New folder 3"));
    QApplication::processEvents();
    QStringList Editors;
    // Editors of the earlier calls may still be children of the viewport, so only visible ones are
    // counted. Exactly one must remain, holding the newest name.
    for (const QLineEdit *Editor : List.CurrentView()->viewport()->findChildren<QLineEdit *>())
        if (Editor->isVisible())
            Editors << Editor->text();
    EXPECT_EQ(Editors, QStringList({"New folder 3"}));
}

TEST_F(FileListViewTest, DeleteMovesToTheTrash)
{
    Select("photo.jpg");
    List.DeleteSelected();
    EXPECT_FALSE(QFileInfo::exists(Folder + "/photo.jpg"));
    const QString Trash = Tree.Path("share/Trash");
    // A trashed file has two parts: its bytes under files and a record under info, named after it
    // with .trashinfo added. Both are checked, since the desktop's trash layout needs the pair.
    EXPECT_EQ(ReadBytes(Trash + "/files/photo.jpg"), "photo bytes");
    EXPECT_TRUE(QFileInfo::exists(Trash + "/info/photo.jpg.trashinfo"));
    EXPECT_EQ(List.FindRow("photo.jpg"), -1);
    // The trash pseudo folder lists it as deleted.
    List.SetDirectory("RECYCLED");
    // The trash starts empty in each tree, so the one row can only be the file deleted above.
    ASSERT_EQ(List.Model()->rowCount(), 1);
    EXPECT_EQ(List.Model()->Item(0).Caption, "photo.jpg");
    EXPECT_EQ(List.Model()->Item(0).AttrText, "Deleted");
}

TEST_F(FileListViewTest, CopyAsksBeforeReplacing)
{
    const QString Target = Tree.Path("home/Documents");
    Tree.WriteFile("home/Documents/photo.jpg", "older");
    Select("photo.jpg");
    {
        // The block ends this prompter's life before the next one is made, since its destructor
        // clears the installed prompter.
        TScriptedPrompter Prompter({false});
        // A refused replacement makes the whole call return false, the same result as an error.
        EXPECT_FALSE(List.CopySelectedTo(Target));
        EXPECT_EQ(ReadBytes(Target + "/photo.jpg"), "older");
        ASSERT_EQ(Prompter.Asked.size(), 1u);
        EXPECT_NE(Prompter.Asked[0].find("Confirm File Replace"), std::string::npos);
    }
    {
        TScriptedPrompter Prompter({true});
        EXPECT_TRUE(List.CopySelectedTo(Target));
        EXPECT_EQ(ReadBytes(Target + "/photo.jpg"), "photo bytes");
        EXPECT_EQ(Prompter.Asked.size(), 1u);
    }
    {
        // Onto itself: refused without a question, the file as it was.
        TScriptedPrompter Prompter({true});
        // The target is the file's own folder, so source and destination are one file. The script
        // would say yes to a replacement, so the unchanged bytes do not depend on the answer; the
        // one recorded message is the error itself.
        EXPECT_FALSE(List.CopySelectedTo(Folder));
        EXPECT_EQ(ReadBytes(Folder + "/photo.jpg"), "photo bytes");
        ASSERT_EQ(Prompter.Asked.size(), 1u);
        EXPECT_NE(Prompter.Asked[0].find("same file"), std::string::npos);
    }
}

TEST_F(FileListViewTest, FileOperationCopiesFoldersButNotIntoThemselves)
{
    Tree.WriteFile("home/Pictures/list/sub/inner.txt", "inner");
    bool Aborted = false;
    const QString Target = Tree.Path("home/Documents");
    // The folder itself is recreated under the target, not just its contents, so inner.txt ends up
    // in Documents/sub.
    EXPECT_TRUE(FileOperation(nullptr, FO_COPY, {Folder + "/sub"}, Aborted, Target));
    EXPECT_EQ(ReadBytes(Target + "/sub/inner.txt"), "inner");
    QStringList Errors;
    TFileOperationDialogs Dialogs;
    // Errors go to this hook, which lets the test count them and keeps them apart from questions.
    Dialogs.ReportError = [&Errors](const QString &Message) { Errors << Message; };
    // The destination lies inside the source. Copying would create list/sub/list and then find
    // that new folder among the things still to be copied.
    EXPECT_FALSE(FileOperation(nullptr, FO_COPY, {Folder}, Aborted, Folder + "/sub", Dialogs));
    EXPECT_EQ(Errors.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(Folder + "/sub/list"));
    // A rename never replaces.
    EXPECT_FALSE(
        FileOperation(nullptr, FO_RENAME, {Folder + "/note.txt"}, Aborted, Folder + "/photo.jpg", Dialogs));
    EXPECT_EQ(ReadBytes(Folder + "/photo.jpg"), "photo bytes");
}

TEST_F(FileListViewTest, FolderCopiesTakeLinksAsLinks)
{
    // A link back to its own folder would be copied into its own copy again and again.
    const QString Sub = Folder + "/sub";
    Tree.WriteFile("home/Pictures/list/sub/inner.txt", "inner");
    // The link texts are relative, so a copied link refers to its new surroundings: alias.txt in
    // the copy leads to the copied inner.txt and not to the original.
    ASSERT_EQ(symlink(".", QFile::encodeName(Sub + "/loop").constData()), 0);
    ASSERT_EQ(symlink("inner.txt", QFile::encodeName(Sub + "/alias.txt").constData()), 0);
    ASSERT_EQ(symlink("nowhere", QFile::encodeName(Sub + "/dangling").constData()), 0);
    const QString Target = Tree.Path("home/Documents");
    QStringList Errors;
    TFileOperationDialogs Dialogs;
    Dialogs.ReportError = [&Errors](const QString &Message) { Errors << Message; };
    bool Aborted = false;
    EXPECT_TRUE(FileOperation(nullptr, FO_COPY, {Sub}, Aborted, Target, Dialogs));
    // A dangling link is no error, because copying a link needs only its text and not the thing it
    // points to.
    EXPECT_EQ(Errors, QStringList());
    EXPECT_EQ(ReadBytes(Target + "/sub/inner.txt"), "inner");
    // Comparing link texts shows that the copies are links. Two regular files would also compare
    // equal as "<no link>", but the symlink calls above were asserted, so the source side is known
    // to be a link.
    for (const char *Link : {"loop", "alias.txt", "dangling"})
        EXPECT_EQ(LinkText(Target + "/sub/" + Link), LinkText(Sub + '/' + Link)) << Link;

    // A link replaces the file of its name only when the user agrees.
    ASSERT_EQ(unlink(QFile::encodeName(Target + "/sub/alias.txt").constData()), 0);
    // The copied link had to be removed first: writing to its name would follow it and change
    // inner.txt, leaving no regular file to replace.
    Tree.WriteFile("home/Documents/sub/alias.txt", "older");
    bool Asked = false;
    // The assignment both notes that the question came and returns true as the user's consent.
    Dialogs.ConfirmReplace = [&Asked](const QString &) { return Asked = true; };
    EXPECT_TRUE(FileOperation(nullptr, FO_COPY, {Sub + "/alias.txt"}, Aborted, Target + "/sub", Dialogs));
    EXPECT_TRUE(Asked);
    // Reading back a link text shows that the regular file was replaced by the link, and that its
    // bytes were not overwritten through it.
    EXPECT_EQ(LinkText(Target + "/sub/alias.txt"), "inner.txt");
}

TEST_F(FileListViewTest, FolderCopiesLeaveOutPipesAndNameThem)
{
    const QString Sub = Folder + "/sub";
    Tree.WriteFile("home/Pictures/list/sub/inner.txt", "inner");
    ASSERT_EQ(mkfifo(QFile::encodeName(Sub + "/pipe").constData(), 0600), 0);
    const QString Target = Tree.Path("home/Documents");
    QStringList Errors;
    TFileOperationDialogs Dialogs;
    Dialogs.ReportError = [&Errors](const QString &Message) { Errors << Message; };
    bool Aborted = false;
    // The copy runs in its own thread so that a hang can be noticed. It uses the locals by
    // reference, which holds because Copy is declared after them and a future from std::async
    // waits for its thread when destroyed. Errors and Aborted are read only after get() has
    // returned.
    auto Copy = std::async(std::launch::async,
                           [&] { return FileOperation(nullptr, FO_COPY, {Sub}, Aborted, Target, Dialogs); });
    // Reading the pipe would wait for a writer: one opened after minutes ends such a hang.
    if (Copy.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
        // A non-fatal failure, so that the next line still runs and releases the thread. A fatal
        // one would leave the test here, and the future's destructor would wait for the stuck
        // copy.
        ADD_FAILURE() << "the copy hangs on the pipe";
        // Opening the write end lets a blocked reader go on, and closing it gives that reader the
        // end of the file. With O_NONBLOCK the open fails at once if there is no reader, so this
        // thread cannot get stuck in turn.
        close(open(QFile::encodeName(Sub + "/pipe").constData(), O_WRONLY | O_NONBLOCK));
    }
    // Leaving an entry out makes the result false even though the rest was copied. Aborted stays
    // false, because the user did not stop anything.
    EXPECT_FALSE(Copy.get());
    EXPECT_FALSE(Aborted);
    EXPECT_EQ(ReadBytes(Target + "/sub/inner.txt"), "inner");
    EXPECT_FALSE(QFileInfo::exists(Target + "/sub/pipe"));
    ASSERT_EQ(Errors.size(), 1);
    // The report names the source path in full, so the user can tell which entry is missing from
    // the copy.
    EXPECT_TRUE(Errors[0].contains(Sub + "/pipe")) << Errors[0].toStdString();
}

TEST_F(FileListViewTest, FolderCopiedOntoItselfIsRefusedOnce)
{
    Tree.WriteFile("home/Pictures/list/sub/one.txt", "one");
    Tree.WriteFile("home/Pictures/list/sub/two.txt", "two");
    Tree.WriteFile("home/Documents/other.txt", "other");
    const QString Other = Tree.Path("home/Documents/other.txt");
    // In the last case the files come in an order that matters: other.txt could be copied and
    // stands before the folder that cannot.
    const struct
    {
        const char *What;
        QStringList Files;
        QString Destination;
    } Cases[] = {
        {"onto its own parent", {Folder + "/sub"}, Folder},
        {"into itself", {Folder}, Folder},
        {"into its subfolder", {Folder}, Folder + "/sub"},
        {"beside a file, nothing copied", {Other, Folder + "/sub"}, Folder},
    };
    for (const auto &Case : Cases) {
        QStringList Errors;
        TFileOperationDialogs Dialogs;
        Dialogs.ReportError = [&Errors](const QString &Message) { Errors << Message; };
        bool Aborted = false;
        EXPECT_FALSE(FileOperation(nullptr, FO_COPY, Case.Files, Aborted, Case.Destination, Dialogs))
            << Case.What;
        // The folder holds two files, so a check made for each file would give two errors. One
        // refusal must cover the folder as a whole.
        EXPECT_EQ(Errors.size(), 1) << Case.What << ": " << Errors.join(" | ").toStdString();
        // With other.txt listed first, its absence shows that the whole list is checked before
        // anything is copied. A check made when each entry's turn came would have copied it
        // already.
        EXPECT_FALSE(QFileInfo::exists(Folder + "/other.txt")) << Case.What;
        EXPECT_FALSE(QFileInfo::exists(Folder + "/list")) << Case.What;
        EXPECT_FALSE(QFileInfo::exists(Folder + "/sub/list")) << Case.What;
    }
    EXPECT_EQ(ReadBytes(Folder + "/sub/one.txt"), "one");
}

TEST_F(FileListViewTest, CopyWithoutAPrompterAsksInABoxOfItsOwn)
{
    // An installed prompter would take the question and no box would appear, so one left over from
    // elsewhere must stop the test here.
    ASSERT_EQ(GetPGPrompter(), nullptr);
    const QString Target = Tree.Path("home/Documents");
    Tree.WriteFile("home/Documents/photo.jpg", "older");
    Select("photo.jpg");
    // Answers the box that comes up; a box that never comes leaves Shown empty.
    QStringList Shown;
    // The timer's lambda holds this by reference, so the later change to Ok applies to the boxes
    // that come after it.
    QMessageBox::StandardButton Answer = QMessageBox::Cancel;
    QTimer Answerer;
    // CopySelectedTo does not return while its modal box is open, so the answer has to come from
    // inside the box's event loop, which keeps timers running. The cast gives null when no message
    // box is active, and that tick does nothing.
    QObject::connect(&Answerer, &QTimer::timeout, [&] {
        if (auto *Box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            Shown << Box->windowTitle() + ": " + Box->text();
            Box->button(Answer)->click();
        }
    });
    Answerer.start(10);
    EXPECT_FALSE(List.CopySelectedTo(Target));
    EXPECT_EQ(ReadBytes(Target + "/photo.jpg"), "older");
    ASSERT_EQ(Shown.size(), 1);
    EXPECT_TRUE(Shown[0].startsWith("Confirm File Replace: ")) << Shown[0].toStdString();
    // The error box further down is closed with the same answer, so it has to offer an Ok button
    // as well.
    Answer = QMessageBox::Ok;
    EXPECT_TRUE(List.CopySelectedTo(Target));
    EXPECT_EQ(ReadBytes(Target + "/photo.jpg"), "photo bytes");
    // Shown counts over the whole test: one box for the refused copy, one for the accepted copy,
    // and a third for the error below.
    EXPECT_EQ(Shown.size(), 2);
    // An error is shown as well, not swallowed.
    EXPECT_FALSE(List.CopySelectedTo(Folder));
    ASSERT_EQ(Shown.size(), 3);
    EXPECT_TRUE(Shown[2].contains("same file")) << Shown[2].toStdString();
}

TEST_F(FileListViewTest, DropOnAFolderItemCopiesIntoIt)
{
    Tree.WriteFile("home/Documents/dropped.txt", "dropped");
    List.SetViewIconStyle(TViewIconStyle::visReport);
    // The size leaves empty space under the four rows, which the second drop needs.
    List.resize(600, 400);
    List.show();
    QTreeView *View = List.ReportView();
    const QRect Rect = View->visualRect(List.Model()->index(List.FindRow("sub"), 0));
    ASSERT_TRUE(Rect.isValid());
    QMimeData Data;
    Data.setUrls({QUrl::fromLocalFile(Tree.Path("home/Documents/dropped.txt"))});
    QSignalSpy Dropped(&List, &TFileListViewDlg::FileDrop);
    // Sends the drag's entry before the drop, as a real drag does, and to the viewport, whose
    // coordinates visualRect uses. The events hold only a pointer to Data, which lives until the
    // end of the test.
    const auto DropAt = [&](const QPoint &Point) {
        QDragEnterEvent Enter(Point, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(View->viewport(), &Enter);
        QDropEvent Drop(Point, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(View->viewport(), &Drop);
    };
    DropAt(Rect.center());
    QApplication::processEvents();
    EXPECT_EQ(ReadBytes(Folder + "/sub/dropped.txt"), "dropped");
    // The row under the pointer decides the destination: the file must not land in the folder
    // shown as well.
    EXPECT_FALSE(QFileInfo::exists(Folder + "/dropped.txt"));
    EXPECT_EQ(List.SelectedRow(), List.FindRow("sub"));
    ASSERT_EQ(Dropped.count(), 1);

    // Below the rows: into the folder shown, which is read again.
    DropAt(QPoint(5, View->viewport()->height() - 5));
    QApplication::processEvents();
    EXPECT_EQ(ReadBytes(Folder + "/dropped.txt"), "dropped");
    EXPECT_GE(List.FindRow("dropped.txt"), 0);
}

TEST_F(FileListViewTest, ThumbnailCells)
{
    const QRgb Red = qRgb(255, 0, 0);
    // Scaled to 64 wide, 640 by 480 becomes 64 by 48, which leaves (64 - 48) / 2 = 8 rows above
    // and below. 640 by 470 would come to 47 rows, yet the cell is expected to look the same, with
    // 48 rows of picture.
    for (const QSize Size : {QSize(640, 480), QSize(640, 470)})
        SavePicture(Folder + QStringLiteral("/pic%1.bmp").arg(Size.height()), Size, QColor(Red));
    // The text starts with a GIF signature, so the name and the first bytes suggest a picture and
    // only reading further fails.
    Tree.WriteFile("home/Pictures/list/broken.gif", "GIF89a not really");
    List.SetThumbnailSize(64);
    List.SetViewIconStyle(TViewIconStyle::visBrowseImage);
    // The image view is an icon view underneath; only the finer ViewIconStyle tells the two apart.
    EXPECT_EQ(List.ViewStyle(), TViewStyle::vsIcon);
    for (const char *Name : {"pic480.bmp", "pic470.bmp"}) {
        const int Row = List.FindRow(Name);
        ASSERT_GE(Row, 0);
        const QImage Cell = List.Model()->Item(Row).Thumbnail;
        ASSERT_EQ(Cell.size(), QSize(64, 64)) << Name;
        // Margins of 8 white rows above and below; rows 8 to 55 hold the picture.
        for (int Y = 0; Y < 64; ++Y) {
            const QRgb Expected = Y >= 8 && Y <= 55 ? Red : qRgb(255, 255, 255);
            // The two edge columns and a middle one show that the picture fills the full width,
            // with margins only above and below.
            for (const int X : {0, 31, 63})
                ASSERT_EQ(Cell.pixel(X, Y), Expected) << Name << " at " << X << "," << Y;
        }
    }
    // An unreadable picture shows its icon, not a stretched pixel or a blank cell.
    const QImage Broken = List.Model()->Item(List.FindRow("broken.gif")).Thumbnail;
    ASSERT_EQ(Broken.size(), QSize(64, 64));
    // The loops stop at the first pixel that is not white. One such pixel is enough to show that
    // something was drawn.
    bool AllWhite = true;
    for (int Y = 0; Y < 64 && AllWhite; ++Y)
        for (int X = 0; X < 64 && AllWhite; ++X)
            AllWhite = Broken.pixel(X, Y) == qRgb(255, 255, 255);
    EXPECT_FALSE(AllWhite);
    // Folders keep their icon.
    EXPECT_TRUE(List.Model()->Item(List.FindRow("sub")).Thumbnail.isNull());
    // A pseudo folder leaves the image view.
    List.SetDirectory("DRIVES");
    // The fallback is the large icon view, not the view that was in use before the images.
    EXPECT_EQ(List.ViewIconStyle(), TViewIconStyle::visIcon);
}

TEST_F(FileListViewTest, GoesUpThroughTheVolumesToTheDesktop)
{
    QSignalSpy Changes(&List, &TFileListViewDlg::DirectoryChange);
    // Backspace goes up; Enter opens the selected folder.
    QTest::keyClick(List.CurrentView(), Qt::Key_Backspace);
    EXPECT_EQ(List.Directory(), Tree.Path("home/Pictures"));
    Select("list");
    QTest::keyClick(List.CurrentView(), Qt::Key_Return);
    EXPECT_EQ(List.Directory(), Folder);
    EXPECT_TRUE(List.GoUp());
    EXPECT_EQ(List.Directory(), Tree.Path("home/Pictures"));
    List.SetDirectory(Tree.Volume);
    EXPECT_TRUE(List.GoUp());
    EXPECT_EQ(List.Directory(), "Drives");
    // GoUp still moves here, from Drives to DeskTop, but returns false: the result tells whether
    // there is a level above the new place, not whether a move took place.
    EXPECT_FALSE(List.GoUp());
    EXPECT_EQ(List.Directory(), "DeskTop");
    EXPECT_FALSE(List.GoUp());
    EXPECT_EQ(List.Directory(), "DeskTop");
    // The six are Backspace, Enter, GoUp, the jump to the volume, and the two steps to Drives and
    // DeskTop. The last GoUp stays where it is and must not signal.
    ASSERT_EQ(Changes.count(), 6);
    // The third argument of the arrival at DeskTop is false, matching what GoUp returned for that
    // step.
    EXPECT_FALSE(Changes.last().at(2).toBool());
    // The desktop: the three pseudo folders, then the desktop folder's file as a link to itself.
    QStringList Kinds;
    // Each row becomes its attribute text and the last part of its path, so the expected values do
    // not contain the temporary tree's location.
    for (const TFileListItem &Item : List.Model()->Items())
        Kinds << Item.AttrText + ':' + Item.FileName.section('/', -1);
    ASSERT_EQ(Kinds.size(), 4);
    EXPECT_EQ(Kinds.last(), "L:note.txt");
    Kinds.removeLast();
    // Sorted because the test does not fix the order of the three pseudo folders, only that the
    // file comes after them.
    Kinds.sort();
    EXPECT_EQ(Kinds, QStringList({"X:Drives", "X:NetWork", "X:Recycled"}));
    List.SetDirectory("/");
    EXPECT_TRUE(List.GoUp());
    EXPECT_EQ(List.Directory(), "Drives");
    List.SetDirectory("\\\\");
    // The literal is two backslashes, which the list takes as the network folder.
    EXPECT_EQ(List.Directory(), "NETWORK");
    ASSERT_EQ(List.Model()->rowCount(), 1);
    EXPECT_EQ(List.Model()->Item(0).Caption, "All the network");
    // A path that does not exist is ignored.
    List.SetDirectory(Tree.Path("nowhere"));
    // The list keeps its old place when given a missing folder, so callers have to read
    // Directory() to learn where it is.
    EXPECT_EQ(List.Directory(), "NETWORK");
}

TEST(FileListRules, DriveSizeTexts)
{
    // Bytes are divided by 1024 and cut off, not rounded: 5000000 gives 4882.8, shown as 4,882 Kb.
    // Up to 10,000 Kb the unit stays; above that the Kb figure is divided by 1000. So 10241024
    // bytes are 10001 Kb and show as 10 Mb, where dividing by 1024 again would show 9.
    const struct
    {
        std::int64_t Size;
        const char *Text;
    } Cases[] = {{5000000, "4,882 Kb"},
                 {20000000, "19 Mb"},
                 {10240000, "10,000 Kb"},
                 {10241024, "10 Mb"},
                 {1023, "0 Kb"},
                 {0, "0 Kb"},
                 {std::int64_t(4) << 40, "4,294,967 Mb"}};
    for (const auto &Case : Cases)
        EXPECT_EQ(DriveSizeText(Case.Size), Case.Text) << Case.Size;
    // An empty file gives a single space, not "0" and not an empty string.
    EXPECT_EQ(FileSizeText(0), " ");
    EXPECT_EQ(FileSizeText(1234567), "1,234,567");
}

TEST_F(FileListViewTest, DrivesShowTheVolumes)
{
    // The answers differ by root, so the texts below show which volume each row was asked about.
    List.VolumeFacts = [this](const QString &Root) {
        if (Root == Tree.Volume)
            return TVolumeFacts{true, 5000000, "vfat", false};
        return TVolumeFacts{true, 20000000, "ext4", false};
    };
    List.SetDirectory("DRIVES");
    ASSERT_EQ(List.Model()->rowCount(), 2);
    // The row is found by the volume's path, which is its FileName; the label "Photos" appears
    // only in the caption.
    const TFileListItem &Volume = List.Model()->Item(List.FindRow(Tree.Volume));
    EXPECT_EQ(Volume.SizeText, "4,882 Kb");
    EXPECT_EQ(Volume.TypeName, "Removable Unit");
    EXPECT_EQ(Volume.Caption, "Photos");
    EXPECT_EQ(Volume.AttrText, "U");
    const TFileListItem &Root = List.Model()->Item(List.FindRow("/"));
    EXPECT_EQ(Root.SizeText, "19 Mb");
    EXPECT_EQ(Root.TypeName, "Fixed Unit");
    // Opening a volume shows its root.
    List.SelectRow(List.FindRow(Tree.Volume));
    List.ActivateSelected();
    EXPECT_EQ(List.Directory(), Tree.Volume);
    EXPECT_EQ(List.CurrentDrive(), Tree.Volume);
    // A volume that does not answer is left out and not switched to.
    List.VolumeFacts = [this](const QString &Root) {
        // The first field is false for the tree's volume alone, which makes it the one that does
        // not answer while "/" still does.
        return TVolumeFacts{Root != Tree.Volume, 1 << 20, "ext4", false};
    };
    List.SetDrive("/");
    EXPECT_EQ(List.Directory(), "/");
    List.SetDrive(Tree.Volume);
    // SetDrive reports nothing here; the unchanged directory is the sign that the switch was
    // turned down.
    EXPECT_EQ(List.Directory(), "/");
    List.SetDirectory("Drives");
    EXPECT_EQ(List.Model()->rowCount(), 1);
}

TEST_F(FileListViewTest, PopupShowsWhatFitsTheSelection)
{
    TFileListPopupMenu *Menu = List.PopupMenu();
    // Also fixes the order in which visible items are collected, so the expected lists below must
    // follow it.
    const QStringList Top = {"SubMenuView", "SubMenuBrow",  "SubMenuSort",  "SubMenuOpen",
                             "SubMenuSend", "ItemOpRename", "ItemOpDelete", "ItemOpFolder"};
    // Selection and image browser are tried in all four combinations. SubMenuBrow needs both no
    // selection and the image browser, while ImagesItem depends on the image browser alone.
    const struct
    {
        bool Selected, ImageBrowser;
        QStringList Visible;
        bool ImagesItem;
    } Cases[] = {
        {false, true, {"SubMenuView", "SubMenuBrow", "SubMenuSort", "ItemOpFolder"}, true},
        {false, false, {"SubMenuView", "SubMenuSort", "ItemOpFolder"}, false},
        {true, true, {"SubMenuOpen", "SubMenuSend", "ItemOpRename", "ItemOpDelete"}, true},
        {true, false, {"SubMenuOpen", "SubMenuSend", "ItemOpRename", "ItemOpDelete"}, false},
    };
    for (const auto &Case : Cases) {
        // Row -1 clears the selection, which makes the popup offer the folder's commands.
        List.SelectRow(Case.Selected ? List.FindRow("photo.jpg") : -1);
        List.SetPopupImageBrowserEnabled(Case.ImageBrowser);
        // Visibility and check marks are worked out here, without opening the menu. After a change
        // to the list they have to be prepared again before they are read.
        Menu->PreparePopup();
        QStringList Visible;
        for (const QString &Name : Top)
            if (Menu->Item(Name)->isVisible())
                Visible << Name;
        EXPECT_EQ(Visible, Case.Visible) << Case.Selected << Case.ImageBrowser;
        EXPECT_EQ(Menu->Item("ItemViewBrow")->isVisible(), Case.ImagesItem);
    }
    // The current view and sort are checked (an inverted sort checks its plain item).
    List.SetSortedBy(TSortedBy::sbDateInv);
    List.SetViewIconStyle(TViewIconStyle::visReport);
    Menu->PreparePopup();
    EXPECT_TRUE(Menu->Item("ItemSortDate")->isChecked());
    EXPECT_TRUE(Menu->Item("ItemViewRepr")->isChecked());
    // No thumbnail size has been set in this test, so this is the default one.
    EXPECT_TRUE(Menu->Item("ItemBrow3232")->isChecked());
    // Items dispatch by their names.
    Menu->Item("ItemSortSize")->trigger();
    EXPECT_EQ(List.SortedBy(), TSortedBy::sbSize);
    Menu->Item("ItemViewList")->trigger();
    EXPECT_EQ(List.ViewIconStyle(), TViewIconStyle::visList);
    Menu->Item("ItemBrow6464")->trigger();
    EXPECT_EQ(List.ThumbnailSize(), 64);
    Menu->Item("ItemBrowMask")->trigger();
    EXPECT_TRUE(List.MaskBrowseImage());
    // Captions follow the language.
    List.SetLanguage(TFileViewLanguage::lnGerman);
    EXPECT_EQ(Menu->Item("ItemOpDelete")->text(), "&Löschen");
    List.SetLanguage(TFileViewLanguage::lnItalian);
    EXPECT_EQ(Menu->Item("ItemSortSize")->text(), "per &tipo");
    EXPECT_EQ(List.Model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Dimensione");
}

TEST_F(FileListViewTest, SendToThreeLinks)
{
    const QString SendTo = SendToFolder();
    QDir().mkpath(SendTo);
    const QString Archive = Tree.Path("home/Documents");
    QDir().mkpath(Tree.Path("volume/backup"));
    Tree.WriteFile("viewer.sh", "#!/bin/sh\n");
    // QFile::link takes the existing path first and the new link's name second. Two links lead to
    // folders and one to a program file, and that difference decides what choosing them does.
    ASSERT_TRUE(QFile::link(Archive, SendTo + "/Archive"));
    ASSERT_TRUE(QFile::link(Tree.Path("volume/backup"), SendTo + "/Backup"));
    ASSERT_TRUE(QFile::link(Tree.Path("viewer.sh"), SendTo + "/Viewer"));
    Tree.WriteFile("share/Morvane/SendTo/not a link", "");
    List.SetLanguage(TFileViewLanguage::lnEnglish);
    TFileListPopupMenu *Menu = List.PopupMenu();
    // The regular file in the folder is left out, and the links come in name order, which is what
    // the numbers in the SendTo item names follow.
    ASSERT_EQ(Menu->SendToPaths(),
              QStringList({SendTo + "/Archive", SendTo + "/Backup", SendTo + "/Viewer"}));
    EXPECT_EQ(Menu->Item("SendTo0")->text(), "Archive");
    EXPECT_EQ(Menu->Item("SendTo2")->text(), "Viewer");
    // Numbers start at 0, so three links end at SendTo2; asking for an item that does not exist
    // gives null.
    EXPECT_EQ(Menu->Item("SendTo3"), nullptr);

    QStringList Started;
    // Replaces the real start of a program. The program and its arguments are added to one flat
    // list, and true reports a successful start.
    List.StartProgram = [&Started](const QString &Program, const QStringList &Arguments) {
        Started << Program << Arguments;
        return true;
    };
    Select("photo.jpg");
    Menu->Item("SendTo1")->trigger();
    EXPECT_EQ(ReadBytes(Tree.Path("volume/backup/photo.jpg")), "photo bytes");
    Menu->Item("SendTo2")->trigger();
    // The program is the link's target, not the link's own path, and the selected file is its
    // argument. Only these two entries are present, so the folder link before it started nothing.
    EXPECT_EQ(Started, QStringList({Tree.Path("viewer.sh"), Folder + "/photo.jpg"}));
    EXPECT_FALSE(QFileInfo::exists(Archive + "/photo.jpg"));
}

TEST_F(FileListViewTest, ComboChainAndIndents)
{
    QDir().mkpath(Tree.Path("volume/photos/2001"));
    TDirectoryComboDlg Combo;
    Combo.SetDirectory(Tree.Path("volume/photos/2001"));
    // The volume's entry is the base of the chain: each folder below it follows directly and is
    // indented 10 more, so photos has 30 and 2001 has 40.
    const int Anchor = Combo.FindEntry(Tree.Volume);
    ASSERT_GE(Anchor, 0);
    EXPECT_EQ(Combo.Indent(Anchor), 20);
    EXPECT_EQ(Combo.itemText(Anchor + 1), "photos");
    EXPECT_EQ(Combo.Indent(Anchor + 1), 30);
    EXPECT_EQ(Combo.itemText(Anchor + 2), "2001");
    EXPECT_EQ(Combo.Indent(Anchor + 2), 40);
    EXPECT_EQ(Combo.currentIndex(), Anchor + 2);
    const int OpenIcon = SystemImageListFileIndex(QString(), true, true);
    // An entry is the icon number padded to four digits, the indent in three digits, the path, a
    // semicolon and the caption. An icon number of 7 would begin it with 0007040.
    EXPECT_EQ(Combo.Entry(Anchor + 2),
              QString::asprintf("%.4d040", OpenIcon) + Tree.Path("volume/photos/2001") + ";2001");
    // The fixed entries and their indents.
    QStringList Fixed;
    // Chain folders start at indent 30, so a limit of 20 keeps the fixed entries and drops photos
    // and 2001.
    for (int Index = 0; Index < Combo.count(); ++Index)
        if (Combo.Indent(Index) <= 20)
            Fixed << QString::number(Combo.Indent(Index)) + ':' +
                         Combo.itemData(Index, TDirectoryComboDlg::KeyRole).toString();
    EXPECT_EQ(Fixed, QStringList({"0:DeskTop", "10:Drives", "20:/", "20:" + Tree.Volume, "10:NetWork",
                                  "10:Recycled"}));
    // Choosing the volume itself removes the chain.
    QSignalSpy Changes(&Combo, &TDirectoryComboDlg::DirectoryChange);
    // Emitting activated stands for the user choosing the entry, without opening the list.
    emit Combo.activated(Anchor);
    EXPECT_EQ(Combo.Directory(), Tree.Volume);
    // The count equals the fixed entries alone, so both chain folders are gone.
    EXPECT_EQ(Combo.count(), Fixed.size());
    EXPECT_EQ(Changes.count(), 1);
    // A folder under "/" hangs under the root volume.
    Combo.SetDirectory(Tree.Home);
    const int Root = Combo.FindEntry("/");
    EXPECT_EQ(Combo.Indent(Root + 1), 30);
    EXPECT_EQ(Combo.itemData(Combo.currentIndex(), TDirectoryComboDlg::KeyRole).toString(), Tree.Home);
    // The first folder under "/" has indent 30 and each further level adds 10. A home of /a/b/c
    // has three slashes and gives 30 + 10 * 2 = 50.
    EXPECT_EQ(Combo.Indent(Combo.currentIndex()), 30 + 10 * (Tree.Home.count('/') - 1));
    Combo.SetDirectory("recycled");
    // Pseudo folders are found whatever the case of their name.
    EXPECT_EQ(Combo.currentIndex(), Combo.FindEntry("Recycled"));
}

TEST_F(FileListViewTest, ListAndComboKeepInStepWithoutBouncing)
{
    TDirectoryComboDlg Combo;
    List.SetDirCombo(&Combo);
    EXPECT_EQ(Combo.FileListView(), &List);
    // Linking brings the combo to the list's folder at once. The spies are made after this, so
    // that first adjustment is not counted.
    EXPECT_EQ(Combo.Directory(), Folder);
    QSignalSpy ListChanges(&List, &TFileListViewDlg::DirectoryChange);
    QSignalSpy ComboChanges(&Combo, &TDirectoryComboDlg::DirectoryChange);
    List.SetDirectory(Tree.Path("home/Documents"));
    EXPECT_EQ(Combo.Directory(), Tree.Path("home/Documents"));
    Combo.SetDirectory(Tree.Volume);
    EXPECT_EQ(List.Directory(), Tree.Volume);
    emit Combo.activated(Combo.FindEntry("DeskTop"));
    EXPECT_EQ(List.Directory(), "DeskTop");
    List.GoUp();
    // Three real changes: to Documents from the list, then to the volume and to DeskTop from the
    // combo. Each side signals once per change, so neither answers the other's signal with a
    // change of its own. GoUp at DeskTop adds nothing.
    EXPECT_EQ(ListChanges.count(), 3);
    EXPECT_EQ(ComboChanges.count(), 3);
    // The edit and the combo forget a list that goes.
    TFileNameEditDlg Edit;
    {
        // Declared in an inner block so that it is destroyed while Edit and Combo still live.
        TFileListViewDlg Other;
        Other.SetDirCombo(&Combo);
        Other.SetFileEdit(&Edit);
    }
    // The combo was linked to List before Other took it over. When Other goes, the link becomes
    // null and does not fall back to List.
    EXPECT_EQ(Combo.FileListView(), nullptr);
    EXPECT_EQ(Edit.FileListView(), nullptr);
}

} // namespace
