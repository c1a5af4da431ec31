// Every window of the program at its first showing: inside the main window's screen, and centred on
// it unless it keeps a place of its own (the main window and the image editor keep their stored ones).
// With MORVANE_FIRST_SHOWING_SHOTS naming a folder, a picture of the screen with each window is
// written there (run on a real X server to see the window manager's frames).
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/WindowPlacement.h"
#include "tests/common/TemporaryUserFolders.h"
#include "tools/ToolRegistry.h"
#include "viewer/Form1.h"
#include "viewer/NView.h"
#include "viewer/Program.h"
#include "viewer/ToolWindows.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class FirstShowingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStandardFileFormats();
        RegisterImageTools();
        CreateLongLivedWindows({});
        Form1->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    }
    void TearDown() override
    {
        Form1->close();
        DestroyLongLivedWindows();
        ToolWindows() = TToolWindows();
    }
    static void Shoot(const QString &Name)
    {
        const QString Folder = qEnvironmentVariable("MORVANE_FIRST_SHOWING_SHOTS");
        if (Folder.isEmpty() || !QGuiApplication::primaryScreen())
            return;
        QTest::qWait(300);
        QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(Folder).filePath(Name + ".png"));
    }

    TTemporaryUserFolders Users;
};

TEST_F(FirstShowingTest, EveryWindowOpensInsideTheScreenAndCentredOnIt)
{
    const QRect Area = Form1->screen()->availableGeometry();
    EXPECT_TRUE(Area.contains(Form1->frameGeometry())) << "main window";
    Shoot("Form1");
    QStringList Names;
    for (QWidget *Window : QApplication::topLevelWidgets()) {
        if (Window == Form1 || Window->isVisible() ||
            (Window->windowType() != Qt::Window && Window->windowType() != Qt::Dialog) ||
            Window->windowFlags().testFlag(Qt::FramelessWindowHint))
            continue;
        const QString Name = Window->objectName();
        Names << Name;
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window)) << Name.toStdString();
        const QRect Frame = Window->frameGeometry();
        EXPECT_TRUE(Area.contains(Frame)) << Name.toStdString() << " opened partly off the screen";
        if (Name != "frmAcquire") {
            EXPECT_LE((Frame.center() - Area.center()).manhattanLength(), 4)
                << Name.toStdString() << " not centred";
        }
        Shoot(Name);
        Window->hide();
    }
    for (const char *Name : {"fSelectFiles", "frmThumbnails", "frmAcquire", "fSearch", "frmConvert", "fAlbum",
                             "frmThumbEdit", "frmEXIF", "frmIncRename"})
        EXPECT_TRUE(Names.contains(Name)) << Name;
}

} // namespace
