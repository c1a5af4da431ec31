// Screen capture on a real X display: this program starts an X server of its own and runs on it
// through the xcb platform (the shared test main would paint offscreen, where there is no screen
// to grab). Without Xvfb the tests skip.
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PGImage.h"
#include "platform/screen/ScreenInfo.h"
#include "platform/settings/Settings.h"
#include "tools/Acquire.h"
#include "tools/ScreenCapture.h"

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

// Set by main once Xvfb has reported its display number. The capture tests read it first, so a
// machine without the server skips them instead of failing.
bool ServerRunning = false;

TEST(ScreenCapture, TrueColourAtTheScreensSize)
{
    if (!ServerRunning)
        GTEST_SKIP() << "no X server (Xvfb) to capture";
    // Something on the screen to see: a red window at the top left.
    QWidget Red;
    Red.setWindowFlag(Qt::FramelessWindowHint);
    Red.setStyleSheet("background: red");
    Red.setGeometry(0, 0, 50, 40);
    Red.show();
    // The window must be painted and its requests must have reached the X server before the grab,
    // which reads the server's pixels.
    QApplication::processEvents();
    QApplication::sync();
    // The server stays 24 bits deep in each test. The depth handed to the fake decides which
    // format the capture is expected in.
    TFakeScreenInfo Screen(24);
    TScreenInfoOverride Override(Screen);
    auto Picture = CaptureScreen();
    ASSERT_TRUE(Picture);
    EXPECT_EQ(Picture->GetBitCount(), pgbc24);
    EXPECT_EQ(Picture->GetWidth(), 320);
    EXPECT_EQ(Picture->GetHeight(), 240);
}

TEST(ScreenCapture, FourBitScreensGiveTheSixteenSystemColours)
{
    if (!ServerRunning)
        GTEST_SKIP() << "no X server (Xvfb) to capture";
    TFakeScreenInfo Screen(4);
    TScreenInfoOverride Override(Screen);
    auto Picture = CaptureScreen();
    ASSERT_TRUE(Picture);
    EXPECT_EQ(Picture->GetBitCount(), pgbc4);
    EXPECT_EQ(Picture->GetPaletteIdent(), pSys16);
    EXPECT_EQ(Picture->GetWidth(), 320);

    // This override is set while the four-bit one is still alive. Locals go in reverse order, so
    // the eight-bit one is undone first.
    TFakeScreenInfo Eight(8);
    TScreenInfoOverride EightOverride(Eight);
    auto Paletted = CaptureScreen();
    ASSERT_TRUE(Paletted);
    EXPECT_EQ(Paletted->GetBitCount(), pgbc8);
}

TEST(ScreenCapture, TheEditorsButtonShowsTheScreen)
{
    if (!ServerRunning)
        GTEST_SKIP() << "no X server (Xvfb) to capture";
    QTemporaryDir Dir;
    SetUserFolders(Dir.path() + "/config", Dir.path() + "/data");
    {
        // The inner block destroys the editor before the user folders are reset and the temporary
        // directory is removed.
        TfrmAcquire Editor;
        QStringList Messages;
        Editor.MessageBox = [&](const QString &Text) { Messages.append(Text); };
        Editor.Action("tbScreenCapture")->trigger();
        EXPECT_TRUE(Messages.isEmpty());
        EXPECT_EQ(Editor.PGImage1()->GetPictureWidth(), 320);
        EXPECT_TRUE(Editor.Action("SaveAs1")->isEnabled());
        // No undo copy for a capture.
        EXPECT_FALSE(Editor.Undo1()->isEnabled());
    }
    SetUserFolders({}, {});
}

// Starts Xvfb on a free display and returns its number.
std::optional<QByteArray> StartServer(QProcess &Server)
{
    const QString Xvfb = QStandardPaths::findExecutable("Xvfb");
    if (Xvfb.isEmpty())
        return std::nullopt;
    Server.setStandardErrorFile(QProcess::nullDevice());
    // With -displayfd 1 the server picks a free display and writes its number and a newline to
    // standard output. The 320x240 screen is the size the tests expect.
    Server.start(Xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x240x24"});
    if (!Server.waitForStarted(10000))
        return std::nullopt;
    QByteArray Line;
    // Output may arrive in pieces: a display 99 read as "9" would be taken for display 9, so
    // reading goes on to the newline. A timeout or the server's exit also ends the loop.
    while (!Line.contains('\n') && Server.waitForReadyRead(15000))
        Line += Server.readAllStandardOutput();
    bool IsNumber = false;
    Line.trimmed().toInt(&IsNumber);
    if (!IsNumber)
        return std::nullopt;
    return Line.trimmed();
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir Home;
    setenv("XDG_CONFIG_HOME", (Home.path() + "/config").toLocal8Bit().constData(), 1);
    setenv("XDG_RUNTIME_DIR", Home.path().toLocal8Bit().constData(), 1);
    QStandardPaths::setTestModeEnabled(true);
    // Listing the tests needs no display.
    const bool Listing = ::testing::GTEST_FLAG(list_tests);
    QProcess Server;
    std::optional<QByteArray> Display;
    if (!Listing)
        Display = StartServer(Server);
    if (Display) {
        // The environment has to be complete before QApplication is constructed, since that is
        // when Qt chooses and connects its platform. A number of 99 becomes ":99".
        setenv("DISPLAY", (":" + *Display).constData(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("XAUTHORITY");
        ServerRunning = true;
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    int Result = 0;
    {
        // The block ends the application, and with it the X connection, before the server is
        // stopped. An xcb client that loses its server aborts the process.
        QApplication App(argc, argv);
        RegisterStandardFileFormats();
        Result = RUN_ALL_TESTS();
    }
    if (Display) {
        Server.terminate();
        Server.waitForFinished(5000);
    }
    return Result;
}
