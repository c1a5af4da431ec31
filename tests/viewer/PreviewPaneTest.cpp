// The preview pane's commands through the real main window: zoom, copy, unreadable files and the
// wallpaper, with the desktop's tools replaced by a recorder.
#include "common/AviClips.h"
#include "common/PaneSelection.h"
#include "common/QtPrinters.h"
#include "common/TestFiles.h"
#include "formats/MetafileBuilder.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PGImage.h"
#include "imagelib/gui/PGMeta.h"
#include "platform/settings/Settings.h"
#include "platform/wallpaper/Wallpaper.h"
#include "viewer/Form1.h"
#include "viewer/MetafileImage.h"
#include "viewer/NView.h"
#include "viewer/PaneFit.h"
#include "viewer/Program.h"
#include "viewer/controls/AviPlay.h"
#include "viewer/controls/StatusBar.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

class PreviewPaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStandardFileFormats();
        RegisterMetafileFormats();
        ASSERT_TRUE(Dir.isValid() && UserDir.isValid());
        SetUserFolders(UserDir.path() + "/config", UserDir.path() + "/data");
        WriteSetting(kSettingsKey, "Directory", Folder());
        SavedDesktop = qgetenv("XDG_CURRENT_DESKTOP");
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
        SetWallpaperCommandRunner([this](const QString &Program, const QStringList &Arguments, QString *) {
            Calls.append(Program + ' ' + Arguments.join(' '));
            return true;
        });
    }
    void TearDown() override
    {
        if (Form1) {
            Form1->close();
            DestroyLongLivedWindows();
        }
        SetWallpaperCommandRunner({});
        qputenv("XDG_CURRENT_DESKTOP", SavedDesktop);
        SetUserFolders({}, {});
    }

    QString Folder() const { return QDir(Dir.path()).canonicalPath(); }
    void SaveImage(const QString &Name, int W, int H) { SavePicture(Folder() + '/' + Name, {W, H}, Qt::red); }
    void WriteFile(const QString &Name, const QByteArray &Bytes) { WriteBytes(Folder() + '/' + Name, Bytes); }
    void Start()
    {
        CreateLongLivedWindows({});
        Form1->MessageBox = [this](const QString &Text) { Messages.append(Text); };
        Form1->ConfirmBox = [this](const QString &Text) {
            Questions.append(Text);
            return Answer;
        };
        Form1->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    }
    void Show(const QString &Name) { ShowInPane(Name); }
    QString NamePanel() const { return Form1->SB1()->Panels()[3]->Text(); }
    QRect ViewRect() const { return Form1->PGImage1()->geometry(); }
    QRect FittedRect(int W, int H) const
    {
        const QSize Pane = Form1->RightMain()->size();
        const double Scale = std::min(double(Pane.width() - 8) / W, double(Pane.height() - 8) / H);
        // Halves round to even, as the pane's fit does.
        return QRect(4, 4, int(std::nearbyint(W * Scale)), int(std::nearbyint(H * Scale)));
    }

    QTemporaryDir Dir, UserDir;
    QByteArray SavedDesktop;
    QStringList Calls, Messages, Questions;
    bool Answer = false;
};

TEST_F(PreviewPaneTest, ZoomInFitsAndZoomOutShowsTheNaturalSizeAgain)
{
    SaveImage("small.png", 10, 20);
    Start();
    Show("small.png");
    EXPECT_EQ(ViewRect(), QRect(4, 4, 10, 20));
    Form1->Action("ZoomIn1")->trigger();
    EXPECT_EQ(ViewRect(), FittedRect(10, 20));
    Form1->Action("RefreshFile1")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([] { return Form1->PendingLoads() == 0; }));
    EXPECT_EQ(ViewRect(), QRect(4, 4, 10, 20));
    // A resized pane refits the one selected picture.
    Form1->resize(Form1->width() + 60, Form1->height() + 40);
    ASSERT_TRUE(QTest::qWaitFor([this] { return ViewRect() == FittedRect(10, 20); }));
}

TEST_F(PreviewPaneTest, QuickRequestsStopEarlierLoadsAndShowTheLatest)
{
    SaveImage("big.png", 3000, 2000);
    SaveImage("small.png", 10, 20);
    Start();
    for (int I = 0; I < 8; ++I)
        Form1->ShowImageFile(Folder() + "/big.png");
    Form1->ShowImageFile(Folder() + "/small.png");
    // Stopped loads report back too, so the window does not wait for them for ever.
    ASSERT_TRUE(QTest::qWaitFor([] { return Form1->PendingLoads() == 0; }));
    EXPECT_EQ(NamePanel(), " small.png  (10 x 20)");
    EXPECT_EQ(Form1->PGImage1()->PeekPixelGraphic()->GetWidth(), 10);
}

TEST_F(PreviewPaneTest, CopyPutsTheShownPictureOnTheClipboard)
{
    SaveImage("a.png", 40, 30);
    Start();
    QGuiApplication::clipboard()->setText("before");
    Form1->Action("Copy1")->trigger(); // nothing shown: nothing copied
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    Show("a.png");
    Form1->Action("CopyClipButton")->trigger();
    const QImage Copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(Copied.size(), QSize(40, 30));
    EXPECT_EQ(Copied.pixelColor(5, 5), QColor(Qt::red));
}

// A metafile of Width x Height pixels at 96 pixels per inch: red on its left quarter, white beside it
// (drawn white, as the player shows the bounds of what is drawn).
QByteArray RedQuarterWMF(int Width, int Height)
{
    TWMFBuilder Builder;
    Builder.Window(Width, Height).SolidBrush(RGB(255, 255, 255)).Rectangle(0, 0, Width, Height);
    Builder.SolidBrush(RGB(255, 0, 0)).Rectangle(0, 0, Width / 4, Height);
    const std::vector<std::uint8_t> File = Builder.Placeable(Width, Height, 96);
    return QByteArray(reinterpret_cast<const char *>(File.data()), qsizetype(File.size()));
}

TEST_F(PreviewPaneTest, MetafilesShowInTheirViewerDrawnAtTheShownSize)
{
    WriteFile("small.wmf", RedQuarterWMF(40, 30));
    WriteFile("large.wmf", RedQuarterWMF(2000, 1000));
    SaveImage("a.png", 10, 10);
    Start();
    Show("small.wmf");
    TMetafileImage *Image1 = Form1->Image1();
    ASSERT_TRUE(Image1->isVisible());
    EXPECT_FALSE(Form1->PGImage1()->isVisible());
    EXPECT_EQ(Image1->geometry(), QRect(4, 4, 40, 30));
    EXPECT_EQ(NamePanel(), " small.wmf  (40 x 30)");

    // Larger than the pane: fitted, and drawn again at the fitted size rather than stretched.
    Show("large.wmf");
    ASSERT_TRUE(Image1->isVisible());
    EXPECT_EQ(NamePanel(), " large.wmf  (2000 x 1000)");
    const auto PaneFit = [] {
        const QSize Pane = Form1->RightMain()->size();
        return QRect(QPoint(4, 4), FitToPaneSize(2000, 1000, Pane.width(), Pane.height()));
    };
    const QRect Fitted = PaneFit();
    EXPECT_EQ(Image1->geometry(), Fitted);
    ASSERT_NE(Image1->Picture(), nullptr);
    EXPECT_EQ(Image1->Picture()->GetWidth(), Fitted.width());
    EXPECT_EQ(Image1->Picture()->GetHeight(), Fitted.height());
    EXPECT_EQ(Image1->Picture()->GetPixelColor(Fitted.width() / 8, Fitted.height() / 2), RGB(255, 0, 0));
    EXPECT_EQ(Image1->Picture()->GetPixelColor(Fitted.width() / 2, Fitted.height() / 2), RGB(255, 255, 255));

    // A resized pane draws it again at its new size.
    Form1->resize(Form1->width() + 60, Form1->height() + 40);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Image1->geometry() == PaneFit() && Image1->geometry() != Fitted; }));
    EXPECT_EQ(Image1->Picture()->GetWidth(), Image1->width());

    // Copy gives the picture as shown.
    Form1->Action("Copy1")->trigger();
    const QMimeData *Data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(Data, nullptr);
    const QImage Copied = QImage::fromData(Data->data("image/bmp"), "BMP");
    EXPECT_EQ(Copied.size(), Image1->size());
    EXPECT_EQ(Copied.pixelColor(Copied.width() / 8, Copied.height() / 2), QColor(Qt::red));

    // Another type goes back to the picture view.
    Show("a.png");
    EXPECT_FALSE(Image1->isVisible());
    EXPECT_TRUE(Form1->PGImage1()->isVisible());
}

// Quick steps over metafiles far larger than the pane: the loads nobody waits for leave the libraries
// to the latest one, and a large metafile is drawn at the pane's size, not first at its own.
TEST_F(PreviewPaneTest, QuickStepsOverLargeMetafilesShowTheLatestSoon)
{
    // 30000 x 20000 pixels: 1.8 GB as a picture of its own size, minutes to draw under the sanitizers.
    WriteFile("huge.wmf", RedQuarterWMF(30000, 20000));
    WriteFile("small.wmf", RedQuarterWMF(40, 30));
    Start();
    for (int I = 0; I < 6; ++I)
        Form1->ShowImageFile(Folder() + "/huge.wmf");
    Form1->ShowImageFile(Folder() + "/small.wmf");
    ASSERT_TRUE(QTest::qWaitFor([] { return Form1->PendingLoads() == 0; }, 20000));
    EXPECT_EQ(NamePanel(), " small.wmf  (40 x 30)");
    ASSERT_NE(Form1->Image1()->Picture(), nullptr);
    EXPECT_EQ(Form1->Image1()->Picture()->GetWidth(), 40);

    Show("huge.wmf");
    EXPECT_EQ(NamePanel(), " huge.wmf  (30000 x 20000)");
    const QRect Shown = Form1->Image1()->geometry();
    EXPECT_LT(Shown.width(), 30000);
    ASSERT_NE(Form1->Image1()->Picture(), nullptr);
    EXPECT_EQ(Form1->Image1()->Picture()->GetWidth(), Shown.width());
    EXPECT_EQ(Form1->Image1()->Picture()->GetPixelColor(Shown.width() / 8, Shown.height() / 2),
              RGB(255, 0, 0));
}

TEST_F(PreviewPaneTest, BrowsingPastUnreadableFilesAsksNothingAndThePanelSaysWhy)
{
    SaveImage("a.png", 40, 30);
    WriteFile("bad.ico", QByteArray(64, '\x7f'));
    WriteFile("bad.png", "\x89PNG\r\n\x1a\n broken");
    WriteFile("clip.wmf", QByteArray(64, '\x01'));
    Start();
    Show("a.png");
    QTreeWidget *List = Form1->SLV1();
    List->setFocus();
    const struct
    {
        const char *Name;
        const char *Reason; // where it is ours and not the reader's
    } Cases[] = {{"bad.ico", nullptr}, {"bad.png", nullptr}, {"clip.wmf", "Invalid Metafile"}};
    for (const auto &C : Cases) {
        // The arrow key goes on to the next file, in the list's name order.
        QTest::keyClick(List, Qt::Key_Down);
        const QString Prefix = QString(" %1  (").arg(C.Name);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return NamePanel().startsWith(Prefix) && Form1->PendingLoads() == 0;
        })) << C.Name
            << ": " << NamePanel().toStdString();
        EXPECT_FALSE(Form1->PGImage1()->isVisible()) << C.Name;
        EXPECT_FALSE(Form1->Image1()->isVisible()) << C.Name;
        const QString Reason = NamePanel().mid(Prefix.size()).chopped(1);
        EXPECT_FALSE(Reason.isEmpty()) << C.Name;
        if (C.Reason) {
            EXPECT_EQ(Reason, C.Reason);
        }
        // The panel may cut a long name; its hint holds the whole path and the reason.
        const QPoint OnPanel = Form1->SB1()->PanelRect(3).center();
        EXPECT_EQ(Form1->SB1()->HintAt(OnPanel, nullptr),
                  "Error reading image file " + Folder() + '/' + C.Name + "\n" + Reason);
    }
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
    // A picture shown next takes the hint away with the reason.
    QTest::keyClick(List, Qt::Key_Home);
    ASSERT_TRUE(QTest::qWaitFor([this] { return NamePanel() == " a.png  (40 x 30)"; }));
    EXPECT_TRUE(Form1->SB1()->HintAt(Form1->SB1()->PanelRect(3).center(), nullptr).isEmpty());
}

TEST_F(PreviewPaneTest, WallpaperAsksConvertsBesideTheFileAndNeverOverwrites)
{
    SaveImage("my.photo.jpg", 16, 8);
    WriteFile("my.bmp", "keep me");
    WriteFile("broken.jpg", "not a picture");
    Start();
    const QString Question =
        "I need a BMP (bitmap) file to set the wallpaper. Can I create a new bitmap file "
        "and store it in the current directory to proceed?";
    Show("my.photo.jpg");

    // No: nothing is written and the desktop is left alone.
    Form1->Action("Centered1")->trigger();
    EXPECT_EQ(Questions, QStringList({Question}));
    EXPECT_FALSE(QFile::exists(Folder() + "/my-2.bmp"));
    EXPECT_TRUE(Calls.isEmpty());

    // Yes: a new bitmap beside the file, the existing my.bmp kept as it was.
    Answer = true;
    Form1->Action("Tiled1")->trigger();
    const QString Made = Folder() + "/my-2.bmp";
    QImage Bitmap(Made);
    EXPECT_EQ(Bitmap.size(), QSize(16, 8));
    EXPECT_EQ(ReadBytes(Folder() + "/my.bmp"), "keep me");
    // The list shows the new bitmap, and the picture it came from stays selected.
    EXPECT_EQ(Form1->SLV1()->findItems("my-2.bmp", Qt::MatchExactly).size(), 1);
    ASSERT_EQ(Form1->SLV1()->selectedItems().size(), 1);
    EXPECT_EQ(Form1->SLV1()->selectedItems().first()->text(0), "my.photo.jpg");
    const QString Uri = QUrl::fromLocalFile(Made).toString();
    EXPECT_TRUE(Calls.contains("gsettings set org.gnome.desktop.background picture-uri " + Uri))
        << Calls.join('\n').toStdString();
    EXPECT_EQ(Calls.last(), "gsettings set org.gnome.desktop.background picture-options wallpaper");

    // A bitmap is used as it is, without asking.
    Questions.clear();
    Calls.clear();
    Form1->SLV1()->clearSelection();
    Form1->Action("Update1")->trigger();
    Show("my-2.bmp");
    Form1->Action("Stretched1")->trigger();
    EXPECT_TRUE(Questions.isEmpty());
    EXPECT_TRUE(Calls.contains("gsettings set org.gnome.desktop.background picture-uri " + Uri));
    EXPECT_EQ(Calls.last(), "gsettings set org.gnome.desktop.background picture-options stretched");

    // Remove asks nothing.
    Calls.clear();
    Form1->Action("RemoveWallpaper1")->trigger();
    EXPECT_TRUE(Questions.isEmpty());
    EXPECT_EQ(Calls, QStringList({"gsettings set org.gnome.desktop.background picture-options none"}));

    // A source that cannot be read is reported; nothing is written, the desktop is not touched.
    Calls.clear();
    Show("broken.jpg");
    Form1->Action("Centered1")->trigger();
    EXPECT_FALSE(QFile::exists(Folder() + "/broken.bmp"));
    EXPECT_TRUE(Calls.isEmpty());
    ASSERT_FALSE(Messages.isEmpty());

    // Elsewhere the desktop is named as unsupported.
    Messages.clear();
    qputenv("XDG_CURRENT_DESKTOP", "Fluxbox");
    Form1->Action("RemoveWallpaper1")->trigger();
    EXPECT_EQ(Messages, QStringList({"Setting the wallpaper is not supported on this desktop"}));
    // Said before the bitmap is asked for, so none is left behind.
    Messages.clear();
    Questions.clear();
    Show("my.photo.jpg");
    Form1->Action("Centered1")->trigger();
    EXPECT_EQ(Messages, QStringList({"Setting the wallpaper is not supported on this desktop"}));
    EXPECT_TRUE(Questions.isEmpty());
    EXPECT_FALSE(QFile::exists(Folder() + "/my-3.bmp"));
}

// Video clips play at their size or shrunk to 145 pixels on their long side, and give way to the next file.
TEST_F(PreviewPaneTest, ClipsPlayAtTheirSizeOrShrunkToTheirLongSideAndGiveWay)
{
    ASSERT_TRUE(WriteTestClip(Folder() + "/small.avi", {.Width = 40, .Height = 30, .Frames = 3}));
    ASSERT_TRUE(WriteTestClip(Folder() + "/large.avi", {.Width = 320, .Height = 240, .Frames = 2}));
    SavePicture(Folder() + "/still.png", {10, 10});
    WriteBytes(Folder() + "/broken.avi", "RIFF\x04\0\0\0AVI ");
    Start();
    Form1->resize(420, 300);
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return Form1->RightMain()->width() < 328 || Form1->RightMain()->height() < 248; }));
    const QSize Pane = Form1->RightMain()->size();
    ASSERT_TRUE(Pane.width() < 328 || Pane.height() < 248) << Pane.width() << 'x' << Pane.height();
    ASSERT_TRUE(Pane.width() >= 48 && Pane.height() >= 38) << "the small clip fits";
    TAVIPlay *Player = Form1->AVIPlay1();

    Show("small.avi");
    EXPECT_TRUE(Player->isVisible());
    EXPECT_TRUE(Player->GetActive());
    EXPECT_EQ(Player->geometry(), QRect(4, 4, 40, 30));
    EXPECT_EQ(NamePanel(), " small.avi  (40 x 30)");
    EXPECT_FALSE(Form1->PGImage1()->isVisible());

    Show("large.avi");
    EXPECT_EQ(Player->geometry(), QRect(4, 4, 145, 109));
    EXPECT_EQ(NamePanel(), " large.avi  (320 x 240)");
    EXPECT_TRUE(Player->GetActive());
    // Zoom In fits the clip to the pane as it does a picture.
    Form1->Action("ZoomIn1")->trigger();
    const double Scale = std::min((Pane.width() - 8) / 320.0, (Pane.height() - 8) / 240.0);
    EXPECT_EQ(Player->geometry(), QRect(4, 4, int(std::lround(320 * Scale)), int(std::lround(240 * Scale))));

    Show("still.png");
    EXPECT_FALSE(Player->isVisible());
    EXPECT_FALSE(Player->GetActive());
    EXPECT_TRUE(Form1->PGImage1()->isVisible());

    // A clip that cannot be played leaves the player shown and empty, and the name panel says so.
    Show("broken.avi");
    EXPECT_TRUE(Player->isVisible());
    EXPECT_FALSE(Player->IsOpen());
    EXPECT_EQ(NamePanel(), " broken.avi  (not a playable AVI clip)");
    EXPECT_TRUE(Messages.isEmpty());

    // The next load stops and closes the clip at once, before the file is read; so does a file gone
    // behind the list's back.
    Show("small.avi");
    ASSERT_TRUE(Player->IsOpen());
    Form1->SLV1()->setCurrentItem(Form1->SLV1()->findItems("still.png", Qt::MatchExactly).first());
    EXPECT_FALSE(Player->isVisible());
    EXPECT_FALSE(Player->GetActive());
    EXPECT_FALSE(Player->IsOpen());
    ASSERT_TRUE(QTest::qWaitFor([] { return Form1->PendingLoads() == 0; }));
    Show("small.avi");
    ASSERT_TRUE(QFile::remove(Folder() + "/large.avi"));
    Show("large.avi");
    EXPECT_FALSE(Player->isVisible());
    EXPECT_FALSE(Player->IsOpen());
    EXPECT_EQ(NamePanel(), "");

    // Closing the window stops the player.
    Show("small.avi");
    Form1->close();
    EXPECT_FALSE(Player->GetActive());
}

} // namespace
