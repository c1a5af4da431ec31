// The about box: its texts, the version the build gives it, the animation and the credits' scroll.
#include "viewer/About.h"
#include "MorvaneVersion.h"
#include "viewer/NView.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// Checks the about box in two tests, one for its texts and its version key, the other for its
// animation. The first compares labels and credits with the version the build supplies, then
// presses and releases keys to show and hide the version line. The second fires the box's timer by
// hand, follows the credits through a full round, and checks that hiding the box stops the timer
// and showing it starts the scroll afresh.
TEST(AboutBox, ShowsTheNameAndTheBuildsVersion)
{
    TfAbout Box;
    EXPECT_EQ(Box.windowTitle(), VersionText);
    EXPECT_EQ(Box.Label("Label1")->text(), VersionText);
    EXPECT_EQ(Box.Label("Label2")->text(), VersionText);
    EXPECT_EQ(Box.Label("Label2")->pos(), Box.Label("Label1")->pos() + QPoint(2, 2));
    EXPECT_EQ(Box.MemoLines().at(4), "<<< " + VersionText + " >>>");
    EXPECT_TRUE(Box.MemoLines().contains(QString("Version ") + kMorvaneVersion));
    EXPECT_FALSE(Box.Label("Notice")->text().isEmpty());
    EXPECT_EQ(Box.Label("Movie1")->pos(),
              Box.Label("Movie0")->pos() + QPoint(Box.Label("Movie0")->width(), 0));
    EXPECT_EQ(Box.Label("Movie2")->pos(), Box.Label("Movie1")->pos());
    EXPECT_EQ(AboutVersionLine(""), "Morvane");

    // The version line shows only while Ctrl+Q is held.
    Box.show();
    QLabel *Version = Box.Label("lversion");
    EXPECT_FALSE(Version->isVisible());
    QTest::keyPress(&Box, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(Version->isVisible());
    EXPECT_EQ(Version->text(), QString("Version ") + kMorvaneVersion);
    QTest::keyRelease(&Box, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(Version->isVisible());
    QTest::keyPress(&Box, Qt::Key_Q);
    EXPECT_FALSE(Version->isVisible());
}

TEST(AboutBox, TheCreditsScrollAndStartAgainWhileTheFlashBlinks)
{
    TfAbout Box;
    EXPECT_FALSE(Box.Timer1()->isActive());
    Box.show();
    EXPECT_TRUE(Box.Timer1()->isActive());
    EXPECT_EQ(Box.Timer1()->interval(), 60);
    QLabel *Memo = Box.Label("Memo1");
    EXPECT_EQ(Memo->y(), 100);
    EXPECT_EQ(Memo->height(), 900);
    // Emits the timer's signal by name, so a step of the animation runs at once and the test does
    // not wait 60 ms for it.
    auto Tick = [&] { QMetaObject::invokeMethod(Box.Timer1(), "timeout"); };
    Tick();
    // Two pixels a tick: the way from 100 to -580 takes 340 ticks, and the next one jumps back to
    // 100.
    EXPECT_EQ(Memo->y(), 98);
    EXPECT_TRUE(Box.Label("Movie1")->isHidden());
    EXPECT_FALSE(Box.Label("Movie2")->isHidden());
    Tick();
    EXPECT_FALSE(Box.Label("Movie1")->isHidden());
    // 680 pixels up, then from the top again.
    while (Memo->y() > -580)
        Tick();
    EXPECT_EQ(Memo->y(), -580);
    Tick();
    EXPECT_EQ(Memo->y(), 100);

    QTest::mouseClick(Box.findChild<QPushButton *>("OKButton"), Qt::LeftButton);
    EXPECT_FALSE(Box.isVisible());
    EXPECT_FALSE(Box.Timer1()->isActive());
    // Shown again, the credits start from the top.
    Tick();
    // The tick above moved the label from 100 to 98, so finding it at 100 again shows that showing
    // the box resets it.
    Box.show();
    EXPECT_EQ(Memo->y(), 100);
    Box.close();
    EXPECT_FALSE(Box.Timer1()->isActive());
}
