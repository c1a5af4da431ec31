// The drag rule between lists and the choice of an external editor, as tables.
#include "common/QtPrinters.h"
#include "common/TestFiles.h"
#include "platform/files/FileNames.h"
#include "viewer/DragRule.h"
#include "viewer/ExternalEditor.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Runs the drag rule and the editor choice over small tables, mostly without touching the disk.
// The drag tests go from judging a path by its extension to turning the selected rows of a tagged
// list into full paths, with the folder supplied by a callback. The editor tests give
// ExternalEditorLaunch a path and a function that reads settings, and get back either a message or
// a program with its arguments. The last test starts such a program for real to see what reaches
// it.
TEST(DragRule, PicturesAreKnownByTheirWholeExtension)
{
    const struct
    {
        const char *Path;
        bool Accepted;
    } Cases[] = {
        {"/p/a.jpg", true},
        {"/p/a.JPG", true},
        {"/p/b.gif", true},
        {"/p/c.Bmp", true},
        {"/p/d.ico", true},
        {"/p/e.tif", true},
        {"/p/f.png", true},
        {"/p/g.pcx", true},
        {"/p/h.tga", true},
        {"/p/i.wmf", true},
        {"/p/clip.avi", false},
        {"/p/notes.txt", false},
        {"/p/noext", false},
        {"/p/a.jp", false},
        {"/p/a.g", false},
        {"/p.jpg/readme", false},
        {"/p/a.png.txt", false},
        // The other spellings the listed formats' readers take; formats not listed stay out.
        {"/p/a.jpeg", true},
        {"/p/a.JPEG", true},
        {"/p/a.jif", true},
        {"/p/a.tiff", true},
        {"/p/a.dib", true},
        {"/p/a.rle", true},
        {"/p/a.emf", false},
        {"/p/a.ppm", false},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(IsDroppablePicture(Case.Path), Case.Accepted) << Case.Path;
}

TEST(DragRule, SourcesAndTheirRows)
{
    QTreeWidget Thumbnails;
    // The tag makes this widget a drag source; NotAList, which has none, is turned down.
    Thumbnails.setProperty(kDragSourceTag, 2);
    for (const char *Name : {"one.jpg", "two.png", "three.avi"})
        new QTreeWidgetItem(&Thumbnails, QStringList{Name});
    SetThumbnailFolderSource([] { return QStringLiteral("/thumbs"); });
    QListWidget NotAList;
    EXPECT_TRUE(AcceptsListDrag(&Thumbnails));
    EXPECT_FALSE(AcceptsListDrag(&NotAList));
    EXPECT_FALSE(AcceptsListDrag(nullptr));

    // Selected in another order than the list's: many come in list order.
    Thumbnails.topLevelItem(2)->setSelected(true);
    Thumbnails.topLevelItem(0)->setSelected(true);
    // NoUpdate moves the focus to the first row without changing which rows are selected.
    Thumbnails.setCurrentItem(Thumbnails.topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    // The AVI is included: this step does not filter by type.
    EXPECT_EQ(DraggedFilePaths(&Thumbnails, false), QStringList({"/thumbs/one.jpg", "/thumbs/three.avi"}));
    // One file needs exactly one selected row, and takes the focused one.
    EXPECT_TRUE(DraggedFilePaths(&Thumbnails, true).isEmpty());
    // Leaves one.jpg as the single selected row, which is also the focused one.
    Thumbnails.topLevelItem(2)->setSelected(false);
    EXPECT_EQ(DraggedFilePaths(&Thumbnails, true), QStringList{"/thumbs/one.jpg"});
    EXPECT_TRUE(DraggedFilePaths(&NotAList, false).isEmpty());
    SetThumbnailFolderSource({});
    // A row is still selected, but without a folder source no path can be formed, so the result is
    // empty.
    EXPECT_TRUE(DraggedFilePaths(&Thumbnails, false).isEmpty());
}

TEST(ExternalEditor, ByTypeAndSetting)
{
    // Settings are looked up by type, so x.JPEG also uses "JPG Editor". A value of blanks counts
    // as no editor, like the missing ICO entry. Quotes keep a program path with blanks in one
    // piece, and words after the program become arguments ahead of the file.
    const QMap<QString, QString> Settings{{"JPG Editor", "/usr/bin/jpgedit --new-window"},
                                          {"GIF Editor", " "},
                                          {"BMP Editor", "\"/opt/my edit/bmp\""}};
    const auto Read = [&Settings](const QString &Name) { return Settings.value(Name); };
    const struct
    {
        const char *Path;
        QString Message;
        QString Program;
        QStringList Arguments;
    } Cases[] = {
        {"/p/a.png", "File type of .PNG not supported", {}, {}},
        {"/p/noext", "File type of  not supported", {}, {}},
        {"/p/a.gif", "You need to select a GIF editor under File/Set Preferences...", {}, {}},
        {"/p/a.ico", "You need to select a ICO editor under File/Set Preferences...", {}, {}},
        {"/p/my pic.jpg", {}, "/usr/bin/jpgedit", {"--new-window", "/p/my pic.jpg"}},
        {"/p/x.JPEG", {}, "/usr/bin/jpgedit", {"--new-window", "/p/x.JPEG"}},
        {"/p/a b.bmp", {}, "/opt/my edit/bmp", {"/p/a b.bmp"}},
        {"/p/caf\xE9.jpg",
         "/p/caf\uFFFD.jpg cannot be handed to another program: its name is not valid UTF-8.",
         {},
         {}},
    };
    for (const auto &Case : Cases) {
        // The path is built from raw bytes because \xE9 on its own is not valid UTF-8; the message
        // shows it as the replacement character.
        const TEditorLaunch Launch = ExternalEditorLaunch(FileNameFromBytes(Case.Path), Read);
        EXPECT_EQ(Launch.Message, Case.Message) << Case.Path;
        // Checked for the refused cases too: where there is a message, the program and the
        // arguments must be empty.
        EXPECT_EQ(Launch.Program, Case.Program) << Case.Path;
        EXPECT_EQ(Launch.Arguments, Case.Arguments) << Case.Path;
    }
}

TEST(ExternalEditor, AScriptGetsANameWithBlanksAsOneArgument)
{
    QTemporaryDir Dir;
    const QString Script = Dir.path() + "/editor.sh";
    const QString Out = Dir.path() + "/args.txt";
    // The script prints the number of its arguments and then each one, with a bar after every
    // item. It writes to a temporary name and renames it, so args.txt is complete from the moment
    // it exists.
    WriteBytes(Script, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" '" +
                           Out.toUtf8() + "'\n");
    QFile::setPermissions(Script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const TEditorLaunch Launch = ExternalEditorLaunch(Dir.path() + "/my holiday pic.jpg",
                                                      [&Script](const QString &) { return Script; });
    ASSERT_TRUE(QProcess::startDetached(Launch.Program, Launch.Arguments, "/"));
    // A detached start does not wait for the script, so the test polls for its output for up to
    // ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&Out] { return QFile::exists(Out); }, 10000));
    // The leading 1 shows that the two blanks in the name did not split it into three arguments.
    EXPECT_EQ(ReadBytes(Out), "1|" + Dir.path().toUtf8() + "/my holiday pic.jpg|");
}

} // namespace
