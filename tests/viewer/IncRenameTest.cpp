// The incremental rename on a real temporary folder: the numbering, the names it refuses to
// replace, and the window's list commands, driven as a user would.
#include "viewer/IncRename.h"
#include "common/TestFiles.h"
#include "platform/files/FileOperations.h"
#include "viewer/DragRule.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Renames real files through the window and compares its list with the folder on disk. Make writes
// the files, AddFiles puts them in the list, and Rename fills in the two fields and clicks the
// button. The window's question and error boxes are replaced by callbacks that record the text, so
// no dialog waits for a user and Answer decides what the question returns. After a run the list
// holds the new paths, or the old path behind "ERROR * " for a file that was not renamed.
class IncRenameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Temp.isValid());
        // Links in the temporary path are resolved once here, so that the expected paths are built
        // from the same spelling as the ones added.
        Folder = QDir(Temp.path()).canonicalPath() + '/';
        Window.ConfirmBox = [this](const QString &Text) {
            Questions << Text;
            return Answer;
        };
        Window.ErrorBox = [this](const QString &Text) { Errors << Text; };
        Window.show();
    }
    void TearDown() override { SetFileSystemFaults({}); }

    // Each file contains its own first name, so reading it after a rename tells which file ended
    // up there.
    QStringList Make(const QStringList &Names)
    {
        QStringList Paths;
        for (const QString &Name : Names) {
            WriteBytes(Folder + Name, Name.toUtf8());
            Paths << Folder + Name;
        }
        return Paths;
    }
    // The folder goes behind the error mark, which is 8 characters long: "ERROR * b.jpg" becomes
    // "ERROR * ", the folder, then "b.jpg".
    QStringList InFolder(const QStringList &Names) const
    {
        QStringList Paths;
        for (const QString &Name : Names)
            Paths << (Name.startsWith("ERROR * ") ? "ERROR * " + Folder + Name.mid(8) : Folder + Name);
        return Paths;
    }
    QStringList Listing() const { return QDir(Folder).entryList(QDir::Files, QDir::Name); }
    QByteArray Read(const QString &Name) const { return ReadBytes(Folder + Name); }
    QStringList Lines() const
    {
        QStringList Texts;
        for (int I = 0; I < Window.lbRenameFiles()->count(); ++I)
            Texts << Window.lbRenameFiles()->item(I)->text();
        return Texts;
    }
    void Rename(const QString &NewName, const QString &Number)
    {
        Window.txtNewName()->setText(NewName);
        Window.txtNumber()->setText(Number);
        QTest::mouseClick(Window.BitBtn1(), Qt::LeftButton);
    }

    QTemporaryDir Temp;
    QString Folder;
    TfrmIncRename Window;
    QStringList Questions, Errors;
    bool Answer = true;
};

TEST_F(IncRenameTest, NumbersKeepTheWidthTypedAndEachFileItsExtension)
{
    // The typed length is a minimum width: "008" goes on to 009 and 010, while "99" simply grows
    // to 100.
    const struct
    {
        const char *Number;
        QStringList Expected;
    } Cases[] = {
        {"008", {"Holiday_008.jpg", "Holiday_009.JPG", "Holiday_010.jpeg"}},
        {"8", {"Holiday_8.jpg", "Holiday_9.JPG", "Holiday_10.jpeg"}},
        {"99", {"Holiday_99.jpg", "Holiday_100.JPG", "Holiday_101.jpeg"}},
    };
    for (const auto &Case : Cases) {
        // Files of the previous round would show up in the listing compared below.
        for (const QString &Name : Listing())
            QFile::remove(Folder + Name);
        Window.ClearFiles();
        Window.AddFiles(Make({"one.jpg", "two.JPG", "three.jpeg"}));
        Rename("Holiday", Case.Number);
        EXPECT_EQ(Window.Files(), InFolder(Case.Expected)) << Case.Number;
        // The second file still holds "two.JPG", so the numbers followed the order of the list and
        // the extension kept its capitals.
        EXPECT_EQ(Read(Case.Expected[1]), "two.JPG") << Case.Number;
        QStringList Sorted = Case.Expected;
        // The listing is in name order, not number order: Holiday_100.JPG and Holiday_101.jpeg
        // come before Holiday_99.jpg.
        Sorted.sort();
        EXPECT_EQ(Listing(), Sorted) << Case.Number;
    }
    EXPECT_EQ(Questions.first(), "Ready to rename 3 files.  Proceed?");
    EXPECT_TRUE(Errors.isEmpty());
    // Without an extension, the name alone; a file already named so is done.
    EXPECT_EQ(IncrementalFileName("/p/README", "Doc", 7, 3), "/p/Doc_007");
    // Holiday_99.jpg is still there from the last round. Its new name equals its old one, which
    // must not count as a name already taken.
    EXPECT_EQ(RenameIncrementally(InFolder({"Holiday_99.jpg"}), "Holiday", "99"),
              InFolder({"Holiday_99.jpg"}));
}

TEST_F(IncRenameTest, ATakenNameIsAnErrorLineAndThatFileKeepsItsBytes)
{
    // Also where the file system refuses the no-replace rename and the layer links instead.
    for (const bool Refused : {false, true}) {
        for (const QString &Name : Listing())
            QFile::remove(Folder + Name);
        SetFileSystemFaults({.RefuseNoReplaceRename = Refused});
        Make({"Holiday_002.jpg"});
        Window.ClearFiles();
        Window.AddFiles(Make({"a.jpg", "b.jpg", "c.jpg"}));
        Rename("Holiday", "001");
        // The refused file uses up its number: b.jpg would have been 002, and c.jpg still becomes
        // 003.
        EXPECT_EQ(Window.Files(), InFolder({"Holiday_001.jpg", "ERROR * b.jpg", "Holiday_003.jpg"}))
            << Refused;
        EXPECT_EQ(Lines()[1], "ERROR * " + Folder + "b.jpg") << Refused;
        // The contents prove that the file already there was not overwritten, which the list of
        // names alone could not show.
        EXPECT_EQ(Read("Holiday_002.jpg"), "Holiday_002.jpg") << Refused;
        EXPECT_EQ(Read("b.jpg"), "b.jpg") << Refused;
        EXPECT_EQ(Listing(), QStringList({"Holiday_001.jpg", "Holiday_002.jpg", "Holiday_003.jpg", "b.jpg"}))
            << Refused;
    }
}

TEST_F(IncRenameTest, NothingChangesWithoutYesANumberOrAUsableName)
{
    // The files are made once for all three cases, which works because none of them may change the
    // folder.
    const QStringList Files = Make({"a.jpg", "b.jpg"});
    const struct
    {
        const char *Name;
        bool Answer;
        const char *NewName;
        const char *Number;
        QStringList Lines;
        QStringList Errors;
    } Cases[] = {
        {"answered No", false, "Holiday", "001", Files, {}},
        {"no number", true, "Holiday", "", Files, {"'' is not a valid integer value"}},
        {"a folder in the name", true, "../Holiday", "001", InFolder({"ERROR * a.jpg", "ERROR * b.jpg"}), {}},
    };
    for (const auto &Case : Cases) {
        Window.ClearFiles();
        Window.AddFiles(Files);
        Answer = Case.Answer;
        // The recorded errors pile up over the cases, so they are emptied before each run.
        Errors.clear();
        Rename(Case.NewName, Case.Number);
        EXPECT_EQ(Window.Files(), Case.Lines) << Case.Name;
        EXPECT_EQ(Errors, Case.Errors) << Case.Name;
        EXPECT_EQ(Listing(), QStringList({"a.jpg", "b.jpg"})) << Case.Name;
        // "../Holiday" would put the files one folder up, where the listing of the test folder
        // would not show them.
        EXPECT_EQ(QDir(Folder + "..").entryList({"Holiday*"}, QDir::Files), QStringList()) << Case.Name;
    }
}

TEST_F(IncRenameTest, TheWindowAndItsListCommands)
{
    EXPECT_EQ(Window.windowTitle(), "Incremental File Rename");
    EXPECT_TRUE(Window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(Window.txtNewName()->text(), "NewName");
    EXPECT_EQ(Window.txtNumber()->text(), "001");
    // Digits only, five at most.
    Window.txtNumber()->clear();
    // The letters and the dash are dropped, leaving 1234567, and the field stops after five
    // digits. Backspace must still get through the filter.
    QTest::keyClicks(Window.txtNumber(), "1a2-b34567");
    EXPECT_EQ(Window.txtNumber()->text(), "12345");
    QTest::keyClick(Window.txtNumber(), Qt::Key_Backspace);
    EXPECT_EQ(Window.txtNumber()->text(), "1234");

    QStringList Texts;
    for (const QAction *Item : Window.PopupMenu1()->actions())
        Texts << (Item->isSeparator() ? "-" : Item->text());
    EXPECT_EQ(Texts,
              QStringList({"Clear All", "Delete Selected", "-", "Import Current Directory", "-", "Close"}));
    // The menu items are found by object name, so the captions checked above can differ from these
    // names.
    auto Trigger = [this](const char *Name) { Window.PopupMenu1()->findChild<QAction *>(Name)->trigger(); };

    // These paths do not exist on disk; the list takes them all the same.
    Window.AddFiles({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"});
    Window.lbRenameFiles()->item(0)->setSelected(true);
    // Rows 0 and 2 are apart on purpose: once row 0 is gone, c.jpg has moved up to row 1, and
    // b.jpg must be the one that stays.
    Window.lbRenameFiles()->item(2)->setSelected(true);
    Trigger("DeleteSelected1");
    EXPECT_EQ(Window.Files(), QStringList{"/p/b.jpg"});

    // Rows dragged from the thumbnail explorer's list: its pictures are appended in list order.
    QTreeWidget Thumbnails;
    Thumbnails.setProperty(kDragSourceTag, 2);
    for (const char *Name : {"one.jpg", "two.png", "three.avi"})
        new QTreeWidgetItem(&Thumbnails, QStringList{Name});
    for (int I = 0; I < 3; ++I)
        Thumbnails.topLevelItem(I)->setSelected(true);
    SetThumbnailFolderSource([] { return QStringLiteral("/thumbs"); });
    Window.DropFiles(&Thumbnails);
    // The folder source is set outside the window, so it is taken back before other tests run.
    SetThumbnailFolderSource({});
    // The drop adds to the list instead of replacing it, and leaves out three.avi because it is
    // not a picture.
    EXPECT_EQ(Window.Files(), QStringList({"/p/b.jpg", "/thumbs/one.jpg", "/thumbs/two.png"}));

    Trigger("ClearAll1");
    EXPECT_TRUE(Window.Files().isEmpty());
    Trigger("Close1");
    EXPECT_FALSE(Window.isVisible());
}

} // namespace
