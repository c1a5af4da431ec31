// File associations in a temporary XDG tree, judged by the desktop's own tools where installed:
// the desktop entry validates and xdg-mime names it the default. Of an existing mimeapps.list
// only the associated types' lines change; a file that cannot be written is named.
#include "platform/associations/Associations.h"
#include "common/PlainUser.h"
#include "common/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives each test its own temporary tree and points the association code at it through Places, so
// the user's real settings stay untouched. The tree follows the XDG layout, which lets the desktop
// tools find the same files once RunTool has set their variables.
class AssociationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test's body from running, so nothing is written under
        // an empty root path.
        ASSERT_TRUE(Root.isValid());
        Places.ApplicationsFolder = Root.path() + "/data/applications";
        Places.IconsFolder = Root.path() + "/data/icons";
        Places.ConfigFolder = Root.path() + "/config";
        // Blanks, a dollar and a quote in the path: the Exec line must still start this program.
        Places.ProgramPath = Root.path() + "/my bin/mor$va\"ne";
    }
    void Write(const QString &Name, const QByteArray &Text)
    {
        // The configuration folder does not exist in a new tree, so it is created before the file.
        QDir().mkpath(QFileInfo(Name).absolutePath());
        WriteBytes(Name, Text);
    }
    QString EntryName() const { return Places.ApplicationsFolder + "/morvane.desktop"; }
    QString ListName() const { return Places.ConfigFolder + "/mimeapps.list"; }
    // Runs a desktop tool on the temporary tree alone, as no desktop in particular.
    QString RunTool(const QString &Tool, const QStringList &Arguments, int *ExitCode)
    {
        // Starts from the real environment, so the tools still find what they need to run, and
        // then redirects the lookup. The system folders point at a path that is not created, so
        // programs installed on the machine cannot supply the answer.
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        Environment.insert("XDG_CONFIG_HOME", Places.ConfigFolder);
        Environment.insert("XDG_DATA_HOME", Root.path() + "/data");
        Environment.insert("XDG_CONFIG_DIRS", Root.path() + "/none");
        Environment.insert("XDG_DATA_DIRS", Root.path() + "/none");
        // xdg-mime chooses its method by the running desktop. Without these variables it takes the
        // generic one, which gives the same result on every machine.
        for (const char *Desktop :
             {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
            Environment.remove(Desktop);
        QProcess Process;
        Process.setProcessEnvironment(Environment);
        Process.start(Tool, Arguments);
        EXPECT_TRUE(Process.waitForFinished(20000));
        *ExitCode = Process.exitCode();
        // Both streams are joined and trimmed, so an empty result means that the tool had no
        // complaint on either.
        return QString::fromUtf8(Process.readAllStandardOutput() + Process.readAllStandardError()).trimmed();
    }

    QTemporaryDir Root;
    TAssociationPlaces Places;
};

TEST(MimeTypesForExtensionTest, ComeFromTheExtension)
{
    // Extensions are passed in capitals and without a dot. The checks ask whether the type is
    // contained, so further types for an extension are allowed.
    EXPECT_TRUE(MimeTypesForExtension("JPG").contains("image/jpeg"));
    EXPECT_TRUE(MimeTypesForExtension("PNG").contains("image/png"));
    EXPECT_TRUE(MimeTypesForExtension("TIF").contains("image/tiff"));
}

TEST_F(AssociationsTest, JpgAndPngGiveAValidEntryThatIsTheirDefault)
{
    // The 16 x 16 image is what puts the icon under hicolor/16x16. PNG is associated without one,
    // and its types are added to the entry behind those of JPG.
    AssociateType("JPG", Places, QImage(16, 16, QImage::Format_ARGB32));
    AssociateType("PNG", Places);
    const QByteArray Entry = ReadBytes(EntryName());
    EXPECT_EQ(DesktopEntryMimeTypes(Entry), MimeTypesForExtension("JPG") + MimeTypesForExtension("PNG"));
    // Two layers of escaping meet here. Inside a quoted Exec argument the dollar and the quote
    // each need a backslash, and the entry's string rules double every backslash, so the file
    // holds two before each of them. The blank needs just the quotes around the path.
    EXPECT_TRUE(
        Entry.contains("Exec=\"" + QFile::encodeName(Root.path()) + "/my bin/mor\\\\$va\\\\\"ne\" %f\n"))
        << Entry.constData();
    EXPECT_TRUE(QFile::exists(Places.IconsFolder + "/hicolor/16x16/apps/morvane.png"));
    // Associating a type again changes nothing.
    AssociateType("JPG", Places);
    EXPECT_EQ(ReadBytes(EntryName()), Entry);
    EXPECT_EQ(ReadBytes(ListName()),
              "[Default Applications]\nimage/jpeg=morvane.desktop;\nimage/png=morvane.desktop;\n");
    // Written in place of the old files, with no temporary left beside them.
    EXPECT_EQ(QDir(Places.ApplicationsFolder).entryList({"morvane*"}, QDir::Files),
              QStringList({"morvane.desktop"}));
    EXPECT_EQ(QDir(Places.ConfigFolder).entryList(QDir::Files), QStringList({"mimeapps.list"}));

    int ExitCode = -1;
    const QString Validate = QStandardPaths::findExecutable("desktop-file-validate");
    // The checks of the files themselves have run by now. A missing tool skips the rest, and the
    // test is then reported as skipped although its first half passed.
    if (Validate.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    EXPECT_EQ(RunTool(Validate, {EntryName()}, &ExitCode), "");
    EXPECT_EQ(ExitCode, 0);
    const QString Query = QStandardPaths::findExecutable("xdg-mime");
    if (Query.isEmpty())
        GTEST_SKIP() << "xdg-mime is not installed";
    for (const char *Type : {"image/jpeg", "image/png"}) {
        EXPECT_EQ(RunTool(Query, {"query", "default", Type}, &ExitCode), "morvane.desktop") << Type;
        EXPECT_EQ(ExitCode, 0);
    }
}

// Works on text alone, without files. The cases fix the details: a blank line before an added
// group, Windows line ends kept, and "other;morvane" turned into "morvane;other" with our name
// moved to the front and not doubled. In the last case the image/jpeg line of the other group
// stays as it is.
TEST(SetDefaultApplicationsTest, ChangesOnlyTheTypesLines)
{
    const struct
    {
        const char *Name, *Before, *After;
    } Cases[] = {
        {"no file", "", "[Default Applications]\nimage/jpeg=morvane.desktop;\n"},
        {"another group only, no last line end", "[Added Associations]\ntext/plain=ed.desktop;",
         "[Added Associations]\ntext/plain=ed.desktop;\n\n[Default "
         "Applications]\nimage/jpeg=morvane.desktop;\n"},
        {"the type's line keeps the other programs after ours",
         "# mine\r\n[Default "
         "Applications]\r\nimage/jpeg=other.desktop;morvane.desktop;\r\ntext/plain=ed.desktop\r\n",
         "# mine\r\n[Default "
         "Applications]\r\nimage/jpeg=morvane.desktop;other.desktop;\r\ntext/plain=ed.desktop\r\n"},
        {"a new line goes inside its group, before the next",
         "[Default Applications]\ntext/plain=ed.desktop;\n\n[Added "
         "Associations]\nimage/jpeg=other.desktop;\n",
         "[Default Applications]\ntext/plain=ed.desktop;\nimage/jpeg=morvane.desktop;\n\n[Added "
         "Associations]\n"
         "image/jpeg=other.desktop;\n"},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(SetDefaultApplications(Case.Before, {"image/jpeg"}, "morvane.desktop"),
                  QByteArray(Case.After))
            << Case.Name;
}

TEST_F(AssociationsTest, UnrelatedLinesOfAnExistingListSurvive)
{
    // The image/png line occurs in two groups and the last line has no closing semicolon, so a
    // change in the wrong group or a tidied line would show.
    const QByteArray Before = "[Default Applications]\n"
                              "text/html=browser.desktop;\n"
                              "image/png=painter.desktop;\n"
                              "[Added Associations]\n"
                              "image/png=painter.desktop;\n"
                              "[Removed Associations]\n"
                              "video/mp4=player.desktop\n";
    Write(ListName(), Before);
    AssociateType("PNG", Places);
    QByteArray Expected = Before;
    // The search text reaches into the next group's heading because the line alone occurs twice;
    // this way just the one under Default Applications is replaced.
    Expected.replace("image/png=painter.desktop;\n[Added",
                     "image/png=morvane.desktop;painter.desktop;\n[Added");
    EXPECT_EQ(ReadBytes(ListName()), Expected);
}

TEST_F(AssociationsTest, UnwritableFolderNamesTheFileAndKeepsIt)
{
    Write(ListName(), "[Default Applications]\ntext/html=browser.desktop;\n");
    // The folder loses its write permission while the list keeps its own. The save fails all the
    // same, because it puts a new file in place of the old one and needs the folder for that.
    ASSERT_TRUE(QFile::setPermissions(Places.ConfigFolder, QFile::ReadOwner | QFile::ExeOwner));
    // Permission bits do not hold back root, so under a root account the write would succeed and
    // the test would prove nothing.
    AsPlainUser([&] {
        try {
            AssociateType("JPG", Places);
            ADD_FAILURE() << "no error";
        } catch (const ERegistryError &E) {
            // Compares just the beginning, since the reason in the brackets comes from the system.
            EXPECT_TRUE(QString(E.what()).startsWith("Cannot create " + ListName() + " (")) << E.what();
        }
    });
    // Gives the permission back before the last checks, also so that the temporary tree can be
    // removed at the end.
    QFile::setPermissions(Places.ConfigFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ReadBytes(ListName()), "[Default Applications]\ntext/html=browser.desktop;\n");
    EXPECT_EQ(QDir(Places.ConfigFolder).entryList(QDir::Files), QStringList({"mimeapps.list"}));
}

} // namespace
