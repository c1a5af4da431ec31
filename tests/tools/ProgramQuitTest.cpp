// The program's end: closing the main window ends the event loop even with the editor and the album
// maker, windows of their own, showing.
#include "platform/settings/Settings.h"
#include "tools/Acquire.h"
#include "tools/Album.h"
#include "tools/ToolRegistry.h"
#include "viewer/Form1.h"
#include "viewer/NView.h"
#include "viewer/Program.h"
#include "viewer/ToolWindows.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(ProgramQuitTest, ClosingTheMainWindowEndsTheProgramWithTheToolWindowsShown)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    SetUserFolders(Dir.path() + "/config", Dir.path() + "/data");
    RegisterImageTools();
    CreateLongLivedWindows({});
    Form1->show();
    ToolWindows().ShowEditor();
    ToolWindows().ShowAlbum();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmAcquire));
    ASSERT_TRUE(fAlbum->isVisible());
    QTimer::singleShot(0, Form1, [] { Form1->close(); });
    // A program left running would wait here for ever, out of sight; the guard ends the wait.
    QTimer Guard;
    Guard.setSingleShot(true);
    QObject::connect(&Guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    Guard.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(frmAcquire->isVisible());
    EXPECT_FALSE(fAlbum->isVisible());
    DestroyLongLivedWindows();
    EXPECT_FALSE(frmAcquire);
    ToolWindows() = TToolWindows();
    SetUserFolders({}, {});
}

} // namespace
