/*
 * Checks which page each help request opens and which tool commands set the wallpaper on each
 * desktop, without starting a browser or touching a real desktop. The help tests install an opener
 * that records addresses, or point the help folder at the shipped pages. The wallpaper tests pick
 * a desktop through XDG_CURRENT_DESKTOP and install a runner that records each command and answers
 * queries with fixed text. These hooks, the folder and the variable belong to the whole process,
 * so they are put back after use.
 */
#include "common/TestFiles.h"
#include "platform/files/FileNames.h"
#include "platform/help/Help.h"
#include "platform/wallpaper/Wallpaper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

TEST(Help, OpensThePageOfEachContextAndRefusesMissingOnes)
{
    // With no help folder set, pages are looked for in "help" beside the program.
    const QString Folder = QCoreApplication::applicationDirPath() + "/help";
    QDir().mkpath(Folder);
    // Only these pages exist, so a request for another topic has nothing to open.
    for (const char *Page : {"index.html", "500.html", "helponhelp.html"})
        WriteBytes(Folder + '/' + Page);
    QList<QUrl> Opened;
    SetHelpOpener([&](const QUrl &Url) {
        Opened.append(Url);
        return true;
    });
    EXPECT_TRUE(ShowHelpContents());
    EXPECT_TRUE(ShowHelpContext(THelpTopic::Overview));
    EXPECT_TRUE(ShowHelpOnHelp());
    // The Editing topic has no page here, so the call returns false and the opener is not reached:
    // Opened stays at three.
    EXPECT_FALSE(ShowHelpContext(THelpTopic::Editing));
    // The opener refers to the local Opened, so it must be gone before the test returns, and an
    // ASSERT below could return early.
    SetHelpOpener({});
    QDir(Folder).removeRecursively();
    ASSERT_EQ(Opened.size(), 3);
    EXPECT_EQ(Opened[0].fileName(), "index.html");
    EXPECT_EQ(Opened[1].fileName(), "500.html");
    EXPECT_EQ(Opened[2].fileName(), "helponhelp.html");
}

// Every topic the program opens has its page in the help the program ships, and the contents list it.
TEST(Help, EveryTopicTheProgramOpensHasItsPage)
{
    SetHelpFolder(MORVANE_HELP_DIR);
    QFile Index(HelpPage(0));
    ASSERT_TRUE(Index.open(QIODevice::ReadOnly));
    const QByteArray Contents = Index.readAll();
    // The index is cast straight to a topic, so the THelpTopic values must run from 0 in step with
    // kHelpTopicContexts.
    for (std::size_t Topic = 0; Topic < kHelpTopicContexts.size(); ++Topic) {
        const QString Page = HelpPage(THelpTopic(Topic));
        SCOPED_TRACE(Page.toStdString());
        QFile File(Page);
        ASSERT_TRUE(File.open(QIODevice::ReadOnly));
        EXPECT_TRUE(File.readAll().contains("<h1>"));
        // The contents must link to the page by its bare file name.
        EXPECT_TRUE(Contents.contains("href=\"" + QFileInfo(Page).fileName().toUtf8() + "\""));
    }
    SetHelpFolder({});
}

class WallpaperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Saved = qgetenv("XDG_CURRENT_DESKTOP");
        SetWallpaperCommandRunner([this](const QString &Program, const QStringList &Arguments,
                                         QString *Output) {
            Calls.append(Program + ' ' + Arguments.join(' '));
            // Two properties are listed, but only the one ending in last-image should be set.
            if (Output && Program == "xfconf-query")
                *Output =
                    "/backdrop/screen0/monitor0/workspace0/last-image\n/backdrop/screen0/monitor0/other\n";
            // Listing picture-uri-dark is what makes the setter write the dark picture as well.
            if (Output && Program == "gsettings")
                *Output = "picture-uri\npicture-uri-dark\npicture-options\n";
            // The call is recorded even when Fail makes the tool report an error.
            return !Fail;
        });
    }
    void TearDown() override
    {
        // The runner captures this fixture, so it must not outlive it.
        SetWallpaperCommandRunner({});
        qputenv("XDG_CURRENT_DESKTOP", Saved);
    }
    QByteArray Saved;
    QStringList Calls;
    bool Fail = false;
};

TEST_F(WallpaperTest, EachDesktopGetsItsOwnCommands)
{
    struct Case
    {
        const char *Desktop, *File, *Tile, *Style;
        QStringList Expected;
    };
    // On GNOME tile "1" becomes "wallpaper", and "(None)" only switches the picture off. On XFCE
    // style "2" becomes image-style 3, while on KDE it adds nothing to the command. The first
    // desktop name is a colon-separated list.
    const Case Cases[] = {
        {"ubuntu:GNOME",
         "/p/a.bmp",
         "1",
         "0",
         {"gsettings set org.gnome.desktop.background picture-uri file:///p/a.bmp",
          "gsettings list-keys org.gnome.desktop.background",
          "gsettings set org.gnome.desktop.background picture-uri-dark file:///p/a.bmp",
          "gsettings set org.gnome.desktop.background picture-options wallpaper"}},
        {"GNOME", "(None)", "0", "0", {"gsettings set org.gnome.desktop.background picture-options none"}},
        {"KDE", "/p/a.bmp", "0", "2", {"plasma-apply-wallpaperimage /p/a.bmp"}},
        {"XFCE",
         "/p/a.bmp",
         "0",
         "2",
         {"xfconf-query -c xfce4-desktop -l",
          "xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitor0/workspace0/last-image -s /p/a.bmp",
          "xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitor0/workspace0/image-style -s 3"}},
    };
    for (const Case &C : Cases) {
        Calls.clear();
        qputenv("XDG_CURRENT_DESKTOP", C.Desktop);
        EXPECT_NO_THROW(SetDesktopWallpaper(C.File, C.Tile, C.Style)) << C.Desktop;
        // The whole list is compared, so an extra command or another order fails too.
        EXPECT_EQ(Calls, C.Expected) << C.Desktop;
    }
}

TEST_F(WallpaperTest, UnknownDesktopsAndFailingToolsAreReported)
{
    qputenv("XDG_CURRENT_DESKTOP", "Fluxbox");
    try {
        SetDesktopWallpaper("/p/a.bmp", "0", "0");
        FAIL() << "no error";
    } catch (const EWallpaperError &E) {
        EXPECT_STREQ(E.what(), "Setting the wallpaper is not supported on this desktop");
    }
    // An unknown desktop is refused before any tool is run.
    EXPECT_TRUE(Calls.isEmpty());
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    Fail = true;
    EXPECT_THROW(SetDesktopWallpaper("/p/a.bmp", "0", "0"), EWallpaperError);
}

// The desktops' tools take names as text, which would give them the look-alike "caf\uFFFD.bmp".
TEST_F(WallpaperTest, NameThatIsNotValidUtf8IsRefusedBeforeAnyTool)
{
    for (const char *Desktop : {"GNOME", "KDE", "XFCE"}) {
        qputenv("XDG_CURRENT_DESKTOP", Desktop);
        Calls.clear();
        // Fail is still false, so a failing tool cannot be the cause of the exception.
        EXPECT_THROW(SetDesktopWallpaper(FileNameFromBytes("/p/caf\xE9.bmp"), "0", "0"), EWallpaperError)
            << Desktop;
        EXPECT_TRUE(Calls.isEmpty()) << Desktop;
    }
}

} // namespace
