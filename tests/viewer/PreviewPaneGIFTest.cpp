// The preview pane's GIF branch through the real main window: an animated GIF in its own viewer,
// the busy lamp while it loads, and Copy taking frame 1.
#include "common/PaneSelection.h"
#include "common/QtPrinters.h"
#include "common/TestFiles.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PGImage.h"
#include "platform/settings/Settings.h"
#include "viewer/Form1.h"
#include "viewer/NView.h"
#include "viewer/Program.h"
#include "viewer/controls/GIFFrameTesting.h"
#include "viewer/controls/GIFPlayer.h"
#include "viewer/controls/LedLamp.h"
#include "viewer/controls/StatusBar.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Loads small GIFs, written by the tests themselves, into the real main window and checks which
// viewer shows them, what the lamp and the name panel say, and what Copy puts on the clipboard.
// WriteGIF turns a list of plain colours into frames made by Filled, so a single pixel tells which
// frame is on screen. Files are written before Start or while the window runs, then requested
// through Show or ShowImageFile. After ShowImageFile a test waits until PendingLoads is 0, since
// loading finishes later than the call.
QImage Filled(int Width, int Height, QRgb Color)
{
    QImage Image(Width, Height, QImage::Format_RGB32);
    Image.fill(Color);
    return Image;
}

class PreviewPaneGIFTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStandardFileFormats();
        ASSERT_TRUE(Dir.isValid() && UserDir.isValid());
        // Must come before the first WriteSetting, or the test would write into the user's own
        // settings.
        SetUserFolders(UserDir.path() + "/config", UserDir.path() + "/data");
        WriteSetting(kSettingsKey, "Directory", Folder());
    }
    void TearDown() override
    {
        // The window is closed while the temporary folders are still in force, so that anything it
        // stores on closing lands there.
        if (Form1) {
            Form1->close();
            DestroyLongLivedWindows();
        }
        SetUserFolders({}, {});
    }
    QString Folder() const { return QDir(Dir.path()).canonicalPath(); }
    // Writes one frame of W x H pixels for each colour: three colours make an animation, a single
    // one a still picture.
    void WriteGIF(const QString &Name, const std::vector<QRgb> &Colors, int W, int H)
    {
        GIFFrameList List;
        for (const QRgb Color : Colors)
            List.Frames.push_back(FrameOf(Filled(W, H, Color), 0, 0, 100));
        TMemoryStream Stream;
        ASSERT_TRUE(WriteGIFStream(List, Stream));
        WriteBytes(Folder() + '/' + Name, Stream.Data());
    }
    void Start()
    {
        CreateLongLivedWindows({});
        Form1->MessageBox = [this](const QString &Text) { Messages << Text; };
        Form1->resize(800, 600);
        Form1->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    }
    void Show(const QString &Name) { ShowInPane(Name); }
    // Panels count from 0. This one holds the file name with its size, or with the reason why it
    // could not be read.
    QString NamePanel() const { return Form1->SB1()->Panels()[3]->Text(); }

    QTemporaryDir Dir, UserDir;
    QStringList Messages;
};

TEST_F(PreviewPaneGIFTest, AnAnimatedGIFPlaysInItsOwnViewerWithTheLampLitWhileItLoads)
{
    WriteGIF("anim.gif", {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}, 30, 20);
    WriteGIF("still.gif", {qRgb(0, 0, 255)}, 10, 12);
    Start();
    TGIFPlayer *Player = Form1->GIFPlayer1();
    TLedLamp *Lamp = Form1->LedLamp1();
    EXPECT_FALSE(Lamp->GetValue());
    EXPECT_EQ(Lamp->size(), LEDStyleSize(TLEDStyle::LEDHorizontal));
    EXPECT_TRUE(Lamp->GetBlink()) << "the main window's lamp blinks while it is lit";
    // Whether the lamp is lit at the moment the viewer takes the picture; it may be in the dark
    // half of a blink by then.
    QList<bool> LitDuringLoad;
    QObject::connect(Player, &TGIFPlayer::Change, Player,
                     [&LitDuringLoad, Lamp] { LitDuringLoad << Lamp->GetValue(); });
    // Called without waiting, so that the lamp can be checked between the request and the end of
    // the load.
    Form1->ShowImageFile(Folder() + "/anim.gif");
    EXPECT_TRUE(Lamp->GetValue() && Lamp->ShowsLit()) << "lit as soon as the file is asked for";
    ASSERT_TRUE(QTest::qWaitFor([] { return Form1->PendingLoads() == 0; }));
    ASSERT_FALSE(LitDuringLoad.isEmpty());
    // Only the first Change is judged, as later ones may come after the lamp has gone out.
    EXPECT_TRUE(LitDuringLoad.first());
    EXPECT_FALSE(Lamp->GetValue() || Lamp->ShowsLit()) << "out once the picture is shown";

    EXPECT_TRUE(Player->isVisible());
    EXPECT_FALSE(Form1->PGImage1()->isVisible());
    EXPECT_EQ(Player->geometry(), QRect(4, 4, 30, 20));
    EXPECT_EQ(NamePanel(), " anim.gif  (30 x 20)");
    EXPECT_TRUE(Player->GetAnimate());
    // The timer exists only while a picture is animated; the still GIF below has none.
    EXPECT_NE(Player->AnimationTimer(), nullptr);
    EXPECT_TRUE(Player->GetLoop());

    // Zoom In fits the viewer to the pane, keeping the shape.
    Form1->Action("ZoomIn1")->trigger();
    const QSize Pane = Form1->RightMain()->size();
    // The pane keeps 4 pixels free on each side, 8 in all. Which side fills the rest depends on
    // the pane's shape, so either may match.
    EXPECT_EQ(Player->width() == Pane.width() - 8 || Player->height() == Pane.height() - 8, true);
    // 30 / 20 is 1.5; the tolerance allows for sides rounded to whole pixels.
    EXPECT_NEAR(double(Player->width()) / Player->height(), 1.5, 0.05);

    // One frame: shown still. Another type: the GIF viewer goes and frees its frames.
    Show("still.gif");
    EXPECT_TRUE(Player->isVisible());
    EXPECT_FALSE(Player->GetAnimate());
    EXPECT_EQ(Player->AnimationTimer(), nullptr);
    EXPECT_EQ(NamePanel(), " still.gif  (10 x 12)");
    ASSERT_TRUE(Filled(8, 8, qRgb(9, 9, 9)).save(Folder() + "/other.png"));
    Form1->ShowImageFile(Folder() + "/other.png");
    ASSERT_TRUE(QTest::qWaitFor([] { return Form1->PendingLoads() == 0; }));
    EXPECT_FALSE(Player->isVisible());
    // Hiding the viewer is not enough: its frames have to be released as well.
    EXPECT_TRUE(Player->IsEmpty());
    EXPECT_TRUE(Form1->PGImage1()->isVisible());
}

TEST_F(PreviewPaneGIFTest, CopyTakesTheFirstFrameWhileTheAnimationShowsAnother)
{
    WriteGIF("anim.gif", {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}, 6, 5);
    Start();
    Show("anim.gif");
    TGIFPlayer *Player = Form1->GIFPlayer1();
    ASSERT_NE(Player->AnimationTimer(), nullptr);
    // Two steps on: the second frame is on screen (the first tick only keeps frame 1).
    Player->AnimationTimer()->Timer();
    // The timer's handler is called by hand, so the frame on screen does not depend on how fast
    // the test runs.
    Player->AnimationTimer()->Timer();
    // The OR sets the alpha byte, which qRgb always gives as 255, so only the colours are
    // compared: 0x0000FF00 becomes 0xFF00FF00, plain green.
    ASSERT_EQ(Player->Composite().pixel(0, 0) | 0xFF000000, qRgb(0, 255, 0));
    // Emptied first, so that a picture found afterwards can only come from Copy.
    QGuiApplication::clipboard()->clear();
    Form1->Action("Copy1")->trigger();
    const QImage Copied = QGuiApplication::clipboard()->image();
    ASSERT_EQ(Copied.size(), QSize(6, 5));
    // Red is frame 1, although the composite checked above was green.
    EXPECT_EQ(Copied.pixel(3, 2) | 0xFF000000, qRgb(255, 0, 0));
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(PreviewPaneGIFTest, AFileTheViewerCannotReadLeavesThePaneEmptyAndSaysWhy)
{
    // The signature is that of a GIF, but nothing usable follows it, so the load fails inside the
    // GIF reader.
    WriteBytes(Folder() + "/bad.gif", "GIF89a but nothing more");
    WriteGIF("good.gif", {qRgb(255, 0, 0), qRgb(0, 255, 0)}, 4, 4);
    Start();
    // A good animation is shown first, so that the viewer has something to hide when the bad file
    // fails.
    Show("good.gif");
    Show("bad.gif");
    EXPECT_FALSE(Form1->GIFPlayer1()->isVisible());
    EXPECT_FALSE(Form1->PGImage1()->isVisible());
    EXPECT_EQ(NamePanel(), " bad.gif  (Invalid GIF file)");
    // A failed load has to put the lamp out just as a finished one does.
    EXPECT_FALSE(Form1->LedLamp1()->GetValue());
    EXPECT_TRUE(Messages.isEmpty());
}

} // namespace
