// Where boxes and windows open: a box stands over the window it speaks for, also when that window
// stays on top and a dialog has just closed; windows open inside the screen.
#include "imagelib/gui/WindowPlacement.h"
#include "imagelib/gui/Prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

namespace {

struct TSeenBox
{
    bool Seen = false;
    QPointer<QWidget> Parent;
    bool OnTop = false;
    QWindow *TransientParent = nullptr;
    QPoint Centre;
};

// Looks at the next message box once it is up, then answers it with OK.
void WatchNextBox(TSeenBox &Seen)
{
    auto *Poll = new QTimer(qApp);
    QObject::connect(Poll, &QTimer::timeout, [Poll, &Seen] {
        auto *Box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!Box || !Box->isVisible())
            return;
        Seen = {true, Box->parentWidget(), Box->windowFlags().testFlag(Qt::WindowStaysOnTopHint),
                Box->windowHandle() ? Box->windowHandle()->transientParent() : nullptr,
                Box->frameGeometry().center()};
        Box->button(QMessageBox::Ok)->click();
        Poll->deleteLater();
        Poll->stop();
    });
    Poll->start(5);
}

TEST(WindowPlacement, PlacedFramesStayInsideTheArea)
{
    const QRect Screen(0, 0, 1600, 1000);
    const struct
    {
        const char *Name;
        QRect Frame;
        bool Centre;
        QRect Expected;
    } Cases[] = {
        {"centred", {840, 535, 760, 480}, true, {420, 260, 760, 480}},
        {"kept where it fits", {100, 50, 600, 400}, false, {100, 50, 600, 400}},
        {"pulled in from the lower right", {1025, 734, 800, 400}, false, {800, 600, 800, 400}},
        {"pulled in from the upper left", {-30, -10, 300, 200}, false, {0, 0, 300, 200}},
        {"shrunk to the screen", {0, 0, 2000, 1200}, true, {0, 0, 1600, 1000}},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(PlacedFrame(Case.Frame, Screen, Case.Centre), Case.Expected) << Case.Name;
    // An area that does not start at the origin: a second screen, or a panel along the top.
    EXPECT_EQ(PlacedFrame({0, 0, 400, 200}, {1600, 40, 1280, 984}, true), QRect(2040, 432, 400, 200));
}

// The image editor stays on top. A picture library's warning asked for right after the save dialog
// closed (no window is active then) stands over the editor, on top with it, and not under it.
TEST(WindowPlacement, ALibraryWarningAfterADialogStandsOverTheStayOnTopWindow)
{
    QMainWindow Main;
    Main.setGeometry(0, 0, 700, 500);
    SetPlacementMainWindow(&Main);
    Main.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main));
    QMainWindow Editor(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    Editor.setGeometry(300, 150, 420, 300);
    Editor.show();
    Editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Editor));
    {
        QDialog Save(&Editor);
        QTimer::singleShot(0, &Save, &QDialog::accept);
        Save.exec();
    }
    QApplication::setActiveWindow(nullptr);
    TSeenBox Seen;
    WatchNextBox(Seen);
    EXPECT_TRUE(WarnInMessageBox("Morvane", "The picture holds more colours than the type can store.",
                                 TPromptButtons::OK));
    ASSERT_TRUE(Seen.Seen);
    EXPECT_EQ(Seen.Parent, &Editor);
    EXPECT_TRUE(Seen.OnTop);
    EXPECT_EQ(Seen.TransientParent, Editor.windowHandle());
    EXPECT_LE((Seen.Centre - Editor.frameGeometry().center()).manhattanLength(), 2);
    SetPlacementMainWindow(nullptr);
}

// A box the main window's routines show for another window (the file manager runs the main
// window's Delete and Rename) speaks for the window the user works in.
TEST(WindowPlacement, ABoxWithoutAnAskerSpeaksForTheActiveWindow)
{
    QMainWindow Main;
    Main.setGeometry(0, 0, 780, 580);
    SetPlacementMainWindow(&Main);
    Main.show();
    QMainWindow Manager(&Main, Qt::Window | Qt::WindowStaysOnTopHint);
    Manager.setGeometry(450, 300, 300, 250);
    Manager.show();
    Manager.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Manager));
    TSeenBox Seen;
    WatchNextBox(Seen);
    EXPECT_EQ(ShowMessageBox(nullptr, QMessageBox::Question, "Confirm", "Delete x.jpg?",
                             QMessageBox::Ok | QMessageBox::Cancel),
              QMessageBox::Ok);
    ASSERT_TRUE(Seen.Seen);
    EXPECT_EQ(Seen.Parent, &Manager);
    EXPECT_TRUE(Seen.OnTop);
    EXPECT_LE((Seen.Centre - Manager.frameGeometry().center()).manhattanLength(), 2);

    // A long-lived dialog of the main window run for it opens over it, on top with it, and is the
    // main window's as before once it has closed.
    QDialog Rename(&Main);
    Rename.resize(200, 100);
    QPoint Centre;
    bool OnTop = false;
    QTimer::singleShot(0, &Rename, [&] {
        Centre = Rename.frameGeometry().center();
        OnTop = Rename.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        Rename.accept();
    });
    EXPECT_EQ(ExecDialogFor(&Rename), QDialog::Accepted);
    EXPECT_TRUE(OnTop);
    EXPECT_LE((Centre - Manager.frameGeometry().center()).manhattanLength(), 2);
    EXPECT_EQ(Rename.parentWidget(), &Main);
    EXPECT_FALSE(Rename.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    SetPlacementMainWindow(nullptr);
}

} // namespace
