// The image editor driven as a user would: its commands, undo, zoom, drops, the filter dialogs,
// Save As, its settings and the main window's hand-off.
#include "common/TestFiles.h"
#include "gui/ViewTestSupport.h"
#include "imagelib/core/Filters.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/FilterDialogs.h"
#include "imagelib/gui/PGImage.h"
#include "imagelib/gui/PGOpenDialog.h"
#include "platform/help/Help.h"
#include "platform/settings/Settings.h"
#include "tools/Acquire.h"
#include "tools/EditorCommands.h"
#include "tools/QuickFX.h"
#include "tools/ToolRegistry.h"
#include "viewer/DragRule.h"
#include "viewer/Form1.h"
#include "viewer/NView.h"
#include "viewer/Program.h"
#include "viewer/ToolWindows.h"
#include "viewer/controls/StatusBar.h"
#include "viewer/controls/SystemTreeView.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Expected colours are worked out from source coordinates, so a test can follow one pixel through
// a rotation or crop without keeping a copy. The pixel (2, 1) is RGB(85, 97, 92).
TColor Pattern(int X, int Y)
{
    return RGB((37 * X + 11 * Y) % 256, (13 * X + 71 * Y) % 256, (X * Y + 90) % 256);
}

std::unique_ptr<TPixelGraphic> PatternPicture(int W, int H)
{
    return MakePicture(W, H, Pattern);
}

// The first pixel where two pictures differ, or an empty text when they are alike.
std::string Difference(const TPixelGraphic &A, const TPixelGraphic &B)
{
    // The bit depth is compared too, but the text names just the sizes. A result such as "sizes 5
    // x 3 and 5 x 3" therefore means that the depths differ.
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight() || A.GetBitCount() != B.GetBitCount())
        return "sizes " + std::to_string(A.GetWidth()) + " x " + std::to_string(A.GetHeight()) + " and " +
               std::to_string(B.GetWidth()) + " x " + std::to_string(B.GetHeight());
    // Goes row by row, so the pixel reported is the leftmost one of the topmost row that differs.
    for (int Y = 0; Y < A.GetHeight(); ++Y)
        for (int X = 0; X < A.GetWidth(); ++X)
            if (A.GetPixelColor(X, Y) != B.GetPixelColor(X, Y))
                return "at (" + std::to_string(X) + ", " + std::to_string(Y) +
                       "): " + std::to_string(A.GetPixelColor(X, Y)) + " vs " +
                       std::to_string(B.GetPixelColor(X, Y));
    // Compared with an empty text by the tests, so a failure prints where the pictures part
    // instead of a bare false.
    return {};
}

// Gives each test a new editor with settings in a temporary folder. Run is for commands that
// should finish; tests that watch a command at work trigger its action themselves.
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStandardFileFormats();
        ASSERT_TRUE(Dir.isValid());
        // Has to come before the editor is made, which reads its place and size from the settings.
        SetUserFolders(Dir.path() + "/config", Dir.path() + "/data");
        Editor = std::make_unique<TfrmAcquire>();
        // Collects what would be said in a message box, which would otherwise wait for a click.
        Editor->MessageBox = [this](const QString &Text) { Messages.append(Text); };
    }
    void TearDown() override
    {
        // The editor stores its place as it goes, so it must go while the folders still point into
        // Dir.
        Editor.reset();
        SetThumbnailFolderSource({});
        SetUserFolders({}, {});
    }

    TPGImage &View() const { return *Editor->PGImage1(); }
    // The view keeps ownership and commands replace the picture, so read through this again after
    // each command. It needs a picture in the view.
    const TPixelGraphic &Shown() const { return *View().PeekPixelGraphic(); }
    void Show(std::unique_ptr<TPixelGraphic> Picture) { View().SetPixelGraphic(std::move(Picture)); }
    // Runs a menu item or tool button and waits for its command.
    void Run(const char *Name)
    {
        QAction *Command = Editor->Action(Name);
        // Two checks, so that the failure tells an unknown name from a disabled command.
        ASSERT_TRUE(Command) << Name;
        ASSERT_TRUE(Command->isEnabled()) << Name;
        Command->trigger();
        Editor->WaitForCommand();
    }
    // Symbolic links are resolved, so paths built from this equal those in the editor's messages.
    QString Folder() const { return QDir(Dir.path()).canonicalPath(); }

    QTemporaryDir Dir;
    std::unique_ptr<TfrmAcquire> Editor;
    QStringList Messages;
};

TEST_F(EditorTest, RotationsKeepEveryPixel)
{
    // The source is 5 x 3. Turned clockwise, row Y becomes column 2 - Y and column X becomes row
    // X, so (0, 0) goes to (2, 0). Counter-clockwise it goes to (0, 4), and by 180 degrees to (4,
    // 2). The menu item and the tool button for a direction must agree.
    const struct
    {
        const char *Name;
        int Width, Height;
        // Where source pixel (X, Y) of a 5 x 3 picture lands.
        int (*ToX)(int X, int Y), (*ToY)(int X, int Y);
    } Cases[] = {
        {"N90DegreesCW1", 3, 5, [](int, int Y) { return 2 - Y; }, [](int X, int) { return X; }},
        {"tbRotateRight", 3, 5, [](int, int Y) { return 2 - Y; }, [](int X, int) { return X; }},
        {"N90DegreesCCW1", 3, 5, [](int, int Y) { return Y; }, [](int X, int) { return 4 - X; }},
        {"tbRotateLeft", 3, 5, [](int, int Y) { return Y; }, [](int X, int) { return 4 - X; }},
        {"N180Degrees1", 5, 3, [](int X, int) { return 4 - X; }, [](int, int Y) { return 2 - Y; }},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Each case starts from a new picture, so the turns do not add up.
        Show(PatternPicture(5, 3));
        Run(Case.Name);
        ASSERT_EQ(Shown().GetWidth(), Case.Width);
        ASSERT_EQ(Shown().GetHeight(), Case.Height);
        // Walks the source rather than the result. The sizes were asserted above, so the landing
        // places lie inside the picture.
        for (int Y = 0; Y < 3; ++Y)
            for (int X = 0; X < 5; ++X)
                EXPECT_EQ(Shown().GetPixelColor(Case.ToX(X, Y), Case.ToY(X, Y)), Pattern(X, Y))
                    << X << ", " << Y;
        EXPECT_EQ(Editor->Undo1()->text(), "Undo Rotate");
    }
    // Any other angle shows the rotated bounding box whole.
    Show(PatternPicture(40, 20));
    Editor->RotateImage(30);
    Editor->WaitForCommand();
    // For 30 degrees the box is 40 * 0.866 + 20 * 0.5 = 44.6 wide and 40 * 0.5 + 20 * 0.866 = 37.3
    // high. The tolerance of 2 leaves room for rounding at the edges.
    const double A = 30 * M_PI / 180;
    EXPECT_NEAR(Shown().GetWidth(), 40 * std::cos(A) + 20 * std::sin(A), 2);
    EXPECT_NEAR(Shown().GetHeight(), 40 * std::sin(A) + 20 * std::cos(A), 2);
}

TEST_F(EditorTest, CropNeedsASelectionAndCopiesItsPixels)
{
    Show(PatternPicture(8, 6));
    Run("Crop1");
    EXPECT_EQ(Messages, QStringList{"You need to select an area first"});
    EXPECT_EQ(Shown().GetWidth(), 8);
    EXPECT_FALSE(Editor->Undo1()->isEnabled());

    // Left 2, top 1, 4 wide and 3 high: columns 2 to 5 and rows 1 to 3 of the source. Pixel (0, 0)
    // of the result is therefore the source's (2, 1).
    View().SetSelectionRect(2, 1, 4, 3);
    View().SetSelection(true);
    Run("Crop1");
    ASSERT_EQ(Shown().GetWidth(), 4);
    ASSERT_EQ(Shown().GetHeight(), 3);
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 4; ++X)
            EXPECT_EQ(Shown().GetPixelColor(X, Y), Pattern(X + 2, Y + 1));
    // The rectangle belonged to the old picture and would mean another area in the cropped one.
    EXPECT_FALSE(View().Selection());
    EXPECT_EQ(Editor->Undo1()->text(), "Undo Crop");

    // A paletted picture keeps its depth, palette and raw values.
    auto Gray = std::make_unique<TPixelGraphic>();
    Gray->SetSize(4, 4, pgbc8);
    Gray->SetPaletteIdent(pGray256);
    // Each pixel gets a value of its own, from 0 to 51, so a wrong row or column shows.
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 4; ++X)
            Gray->SetPixel(X, Y, 16 * Y + X);
    Show(std::move(Gray));
    View().SetSelectionRect(1, 2, 2, 2);
    View().SetSelection(true);
    Run("Crop1");
    EXPECT_EQ(Shown().GetBitCount(), pgbc8);
    EXPECT_EQ(Shown().GetPaletteCount(), 256);
    // The result's (1, 1) is the source's (2, 3), with the value 16 * 3 + 2 = 50. GetPixel is used
    // because the stored palette index is meant here, not the colour it stands for.
    EXPECT_EQ(Shown().GetPixel(1, 1), 16 * 3 + 2);
}

TEST_F(EditorTest, UndoRestoresTheLastChangeOnlyAndHandsItsCopyOver)
{
    Show(PatternPicture(6, 4));
    EXPECT_FALSE(Editor->Undo1()->isEnabled());
    EXPECT_EQ(Editor->Undo1()->text(), "Undo");
    Run("FlipHorizontal1");
    // The state between the two commands, which is as far back as Undo may go.
    std::unique_ptr<TPixelGraphic> AfterFirst = View().CopyPixelGraphic();
    Run("N3DBevel1");
    EXPECT_EQ(Editor->Undo1()->text(), "Undo 3D Bevel");
    // One copy is held, that of the last command. Undo therefore takes the bevel back but not the
    // flip, and is then disabled.
    Run("Undo1");
    EXPECT_EQ(Difference(Shown(), *AfterFirst), "");
    EXPECT_FALSE(Editor->Undo1()->isEnabled());
    EXPECT_EQ(Editor->Undo1()->text(), "Undo");
    // The copy itself goes into the view and the editor lets go of it. If both kept it, it would
    // be freed twice.
    EXPECT_EQ(Editor->UndoGraphic(), nullptr);
    // The restored picture belongs to the view: the next command replaces it (and frees it) once.
    Run("FlipVertical1");
    Run("Undo1");
    EXPECT_EQ(Difference(Shown(), *AfterFirst), "");
}

TEST_F(EditorTest, AGivenUpCommandChangesNothing)
{
    Editor->show();
    Editor->activateWindow();
    // The Escape key is meant for the editor's window, so the window has to be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Editor.get()));
    Show(PatternPicture(600, 400));
    std::unique_ptr<TPixelGraphic> Before = View().CopyPixelGraphic();
    // Triggered directly, because Run would wait for the result that is to be given up here.
    Editor->Action("Swirl1")->trigger();
    // The command counts as running until its result is taken. While it does, its action is
    // disabled, so it cannot be started a second time.
    EXPECT_TRUE(Editor->Busy());
    EXPECT_FALSE(Editor->Action("Swirl1")->isEnabled());
    // Escape before the result is taken: even a finished command's result is dropped.
    QTest::keyClick(Editor.get(), Qt::Key_Escape);
    // Checked without an event loop in between: the command has been given up by the time the key
    // press is handled.
    EXPECT_FALSE(Editor->Busy());
    // A command that had finished may have left its notice in the event queue. Letting it be
    // delivered now shows that the late result does not reach the view.
    QCoreApplication::processEvents();
    EXPECT_EQ(Difference(Shown(), *Before), "");
    EXPECT_FALSE(Editor->Undo1()->isEnabled());
    EXPECT_TRUE(Editor->Action("Swirl1")->isEnabled());
    // A crop given up keeps the selection it would have cut.
    View().SetSelectionRect(10, 20, 30, 40);
    View().SetSelection(true);
    Editor->Action("Crop1")->trigger();
    // Even a quick crop is busy at this point, since its result waits for the event loop.
    EXPECT_TRUE(Editor->Busy());
    QTest::keyClick(Editor.get(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(Difference(Shown(), *Before), "");
    // The selection is cleared when a crop is taken over, not when it starts.
    EXPECT_TRUE(View().Selection());
    EXPECT_EQ(View().SelectionWidth(), 30);
}

// Escape joins the command's thread, so an effect that only looked at the stop request between its
// steps froze the window for the rest of a large picture.
TEST(EditorCommandsTest, TheLongEffectsStopWithinARowOfBeingGivenUp)
{
    // The source is 60 rows high, so more than 60 progress calls in a full run mean that the
    // effect reports at least once for each row on average.
    const auto Source = PatternPicture(9, 60);
    for (const TQuickEffect Effect : {TQuickEffect::Fisheye, TQuickEffect::Swirl, TQuickEffect::Emboss}) {
        SCOPED_TRACE(int(Effect));
        int Calls = 0, StopAt = 0;
        TEditorProgress Hooks;
        // Asks to stop at exactly the call numbered StopAt. Calls is raised before the comparison
        // and so starts at 1, which makes a StopAt of 0 mean no stop.
        Hooks.Progress = [&](TPixelGraphic *, int, int, bool &Abort) { Abort = ++Calls == StopAt; };
        EXPECT_TRUE(QuickEffectPicture(*Source, Effect, Hooks));
        EXPECT_GT(Calls, 60);
        Calls = 0;
        StopAt = 20;
        // A stopped effect gives no picture, not a half-finished one.
        EXPECT_FALSE(QuickEffectPicture(*Source, Effect, Hooks));
        // The count must not go on: the effect returns after the call that asked it to stop,
        // without reporting again.
        EXPECT_EQ(Calls, 20);
    }
}

// The effect over two bitmaps made from the picture, B written back: the road the design draws.
std::unique_ptr<TPixelGraphic> ViaBitmaps(const TPixelGraphic &S, void (*Effect)(TQuickBMP &A, TQuickBMP &B))
{
    // Both bitmaps start as the whole picture. Effects with two bitmaps get A beside B, and Emboss
    // works in B alone, so B has to hold the picture beforehand.
    TQuickBMP A(S), B(S);
    Effect(A, B);
    auto R = std::make_unique<TPixelGraphic>();
    B.AssignTo(*R);
    return R;
}

TEST_F(EditorTest, EffectsAndMenuCommandsMatchTheirLibraryRoads)
{
    const auto Source = PatternPicture(9, 7);
    const struct
    {
        const char *Name;
        const char *Operation;
        // Makes the expected picture through the library's functions, with the amounts the
        // editor's commands use: 1.0 for Fisheye and 100 for Swirl.
        std::function<std::unique_ptr<TPixelGraphic>(const TPixelGraphic &)> Expected;
    } Cases[] = {
        {"Fisheye1", "Fisheye",
         [](const TPixelGraphic &S) {
             return ViaBitmaps(S, [](TQuickBMP &A, TQuickBMP &B) { Fisheye(A, B, 1.0); });
         }},
        {"Swirl1", "Swirl",
         [](const TPixelGraphic &S) {
             return ViaBitmaps(S, [](TQuickBMP &A, TQuickBMP &B) { Swirl(A, B, 100); });
         }},
        {"Emboss1", "Emboss",
         [](const TPixelGraphic &S) { return ViaBitmaps(S, [](TQuickBMP &, TQuickBMP &B) { Emboss(B); }); }},
        {"Posterize1", "Posterize", [](const TPixelGraphic &S) { return PosterizedPicture(S); }},
        {"PencilDraw1", "Pencil Draw", [](const TPixelGraphic &S) { return PencilDrawing(S); }},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // The view takes ownership of what it is given, and Source is still needed unchanged for
        // the expected picture.
        auto Copy = std::make_unique<TPixelGraphic>();
        Copy->Assign(Source.get());
        Show(std::move(Copy));
        Run(Case.Name);
        EXPECT_EQ(Difference(Shown(), *Case.Expected(*Source)), "");
        EXPECT_EQ(Editor->Undo1()->text(), QString("Undo ") + Case.Operation);
    }
    // Posterize: four bits, no more than eight colours.
    Run("Posterize1");
    // The command ran on the pencil drawing left by the last case. Four bits could number 16
    // colours, but no more than 8 are used.
    EXPECT_EQ(Shown().GetBitCount(), pgbc4);
    EXPECT_LE(Shown().GetPaletteCount(), 8);
}

// Accepts the dialog once it shows, after a change in it as a user's would be.
template <class TDialog> void AcceptWhenShown(TDialog *Dialog)
{
    // The timer fires inside the dialog's own event loop. It must be set before the command runs,
    // because the command returns only after the dialog is closed.
    QTimer::singleShot(0, Dialog, [Dialog] {
        // Without a form there is no button to press.
        if (!Dialog->Form())
            return;
        // Has to come before the click, which ends the dialog.
        Dialog->ControlChanged();
        Dialog->Form()->OKButton->click();
    });
}

TEST_F(EditorTest, EachFilterAcceptedInItsDialogIsApplied)
{
    const auto Source = PatternPicture(12, 9);
    // These three dialogs get amounts of their own before they open. The expected pictures use the
    // dialogs' own filters, so the amounts are the same on both sides.
    Editor->RGBFilterDialog1->SetRed(30);
    Editor->BCGFilterDialog1->SetBrightness(20);
    Editor->HSVFilterDialog1->SetS(-40);
    // Color filters work on a copy in place; the convolution filters into a new picture.
    auto ColorExpected = [&](TPGFilter &Filter) {
        auto R = std::make_unique<TPixelGraphic>();
        R->Assign(Source.get());
        // The same picture is source and target, which suits filters that work out a pixel from
        // that pixel alone.
        R->ApplyFilter(Filter, *R);
        return R;
    };
    auto ConvExpected = [&](TPGFilter &Filter) {
        auto R = std::make_unique<TPixelGraphic>();
        // A convolution works out a pixel from its neighbours as well, so the source stays apart
        // from the picture being written.
        R->ApplyFilter(Filter, *Source);
        return R;
    };
    // The entries hold functions rather than results, because neither the accepting timer nor the
    // expected picture may exist before the case's turn.
    const struct
    {
        const char *Name;
        const char *Operation;
        std::function<void()> Accept;
        std::function<std::unique_ptr<TPixelGraphic>()> Expected;
    } Cases[] = {
        {"RGB2", "RGB", [&] { AcceptWhenShown(Editor->RGBFilterDialog1); },
         [&] { return ColorExpected(Editor->RGBFilterDialog1->GetFilter()); }},
        {"CMY2", "CMY", [&] { AcceptWhenShown(Editor->CMYFilterDialog1); },
         [&] { return ColorExpected(Editor->CMYFilterDialog1->GetFilter()); }},
        {"YCbCr1", "YCbCr", [&] { AcceptWhenShown(Editor->YCbCrFilterDialog1); },
         [&] { return ColorExpected(Editor->YCbCrFilterDialog1->GetFilter()); }},
        {"HSL2", "HSL", [&] { AcceptWhenShown(Editor->HLSFilterDialog1); },
         [&] { return ColorExpected(Editor->HLSFilterDialog1->GetFilter()); }},
        {"HSV2", "HSV", [&] { AcceptWhenShown(Editor->HSVFilterDialog1); },
         [&] { return ColorExpected(Editor->HSVFilterDialog1->GetFilter()); }},
        {"BCG1", "BCG", [&] { AcceptWhenShown(Editor->BCGFilterDialog1); },
         [&] { return ColorExpected(Editor->BCGFilterDialog1->GetFilter()); }},
        {"ConvertToGreyscale1", "Greyscale", [&] { AcceptWhenShown(Editor->GrayScaleFilterDialog1); },
         [&] { return ColorExpected(Editor->GrayScaleFilterDialog1->GetFilter()); }},
        {"Negative1", "Negative", [&] { AcceptWhenShown(Editor->NegativeFilterDialog1); },
         [&] { return ColorExpected(Editor->NegativeFilterDialog1->GetFilter()); }},
        {"Sharpen1", "Sharpen", [&] { AcceptWhenShown(Editor->SharpenFilterDialog1); },
         [&] { return ConvExpected(Editor->SharpenFilterDialog1->GetFilter()); }},
        {"Detail1", "Detail", [&] { AcceptWhenShown(Editor->DetailFilterDialog1); },
         [&] { return ConvExpected(Editor->DetailFilterDialog1->GetFilter()); }},
        {"Smooth1", "Smooth", [&] { AcceptWhenShown(Editor->SmoothFilterDialog1); },
         [&] { return ConvExpected(Editor->SmoothFilterDialog1->GetFilter()); }},
        {"Blur1", "Blur", [&] { AcceptWhenShown(Editor->BlurFilterDialog1); },
         [&] { return ConvExpected(Editor->BlurFilterDialog1->GetFilter()); }},
        {"Contour1", "Contour", [&] { AcceptWhenShown(Editor->ContourFilterDialog1); },
         [&] { return ConvExpected(Editor->ContourFilterDialog1->GetFilter()); }},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto Copy = std::make_unique<TPixelGraphic>();
        Copy->Assign(Source.get());
        Show(std::move(Copy));
        // Queues the accepting click before the command opens the dialog; afterwards it would be
        // too late.
        Case.Accept();
        Run(Case.Name);
        // Expected is called after the command, so it uses the filter as the accepted dialog left
        // it.
        EXPECT_EQ(Difference(Shown(), *Case.Expected()), "");
        EXPECT_EQ(Editor->Undo1()->text(), QString("Undo ") + Case.Operation);
    }
    // The dialogs start from the editor's stored values.
    EXPECT_DOUBLE_EQ(Editor->SharpenFilterDialog1->StdDeviation(), 0.75);
    EXPECT_DOUBLE_EQ(Editor->DetailFilterDialog1->StdDeviation(), 0.75);
    EXPECT_DOUBLE_EQ(Editor->SmoothFilterDialog1->StdDeviation(), 1.3);
    EXPECT_DOUBLE_EQ(Editor->BlurFilterDialog1->Radius(), 2.5);
    EXPECT_DOUBLE_EQ(Editor->ContourFilterDialog1->StdDeviation(), 1.0);
    EXPECT_DOUBLE_EQ(Editor->BCGFilterDialog1->Contrast(), 1.0);
    EXPECT_DOUBLE_EQ(Editor->BCGFilterDialog1->Gamma(), 1.0);

    // Cancel changes nothing and takes no copy.
    Run("Undo1");
    // Undo was used just before, so if it is enabled at the end of the test, the cancelled dialog
    // took a copy.
    std::unique_ptr<TPixelGraphic> Before = View().CopyPixelGraphic();
    QTimer::singleShot(0, Editor->NegativeFilterDialog1,
                       [this] { Editor->NegativeFilterDialog1->Form()->CancelButton->click(); });
    Run("Negative1");
    EXPECT_EQ(Difference(Shown(), *Before), "");
    EXPECT_FALSE(Editor->Undo1()->isEnabled());
}

// A file that does not load is said in the editor's box; its exception once went on through Qt's
// event delivery, which leaked what the handler held.
TEST_F(EditorTest, OpenOfAFileThatDoesNotLoadSaysWhy)
{
    Show(PatternPicture(8, 8));
    const QString Path = Folder() + "/broken.png";
    WriteBytes(Path, "not a picture");
    TPGOpenDialog *Dialog = Editor->PGOpenDialog1();
    QTimer::singleShot(0, Dialog, [Dialog, Path] {
        Dialog->Form()->selectFile(Path);
        // QFileDialog makes accept protected while QDialog has it public. The call through the
        // base class is allowed and, accept being virtual, still runs the file dialog's version.
        static_cast<QDialog *>(Dialog->Form())->accept();
    });
    EXPECT_NO_THROW(Editor->Action("Open1")->trigger());
    EXPECT_EQ(Messages, QStringList{"Unknown file format"});
    // The 8 x 8 picture shown before is gone too: a failed load leaves the view empty.
    EXPECT_TRUE(View().IsEmpty());
    // A file that did not load must not become the name offered for saving.
    EXPECT_NE(Editor->PGSaveDialog1()->FileName(), Path);
}

TEST_F(EditorTest, EachHelpCommandOpensItsPage)
{
    QStringList Opened;
    SetHelpFolder(MORVANE_HELP_DIR);
    SetHelpOpener([&](const QUrl &Url) {
        // The file name alone is kept, since the help folder depends on where the tests are built.
        Opened.append(Url.fileName());
        return true;
    });
    Editor->Action("HelponEditing1")->trigger();
    Editor->Action("HelponAcquire1")->trigger();
    // The opener refers to the local list, so it is taken out before that list goes. This
    // fixture's TearDown does not do it.
    SetHelpOpener({});
    SetHelpFolder({});
    EXPECT_EQ(Opened, (QStringList{"380.html", "370.html"}));
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("|").toStdString();
}

// At the window's default size the tool bar holds every tool, each a picture with its text as tool tip;
// as texts, the last three went behind the bar's overflow button.
TEST_F(EditorTest, TheToolBarHoldsEveryToolAtTheDefaultSize)
{
    Editor->show();
    // Button positions mean something only after the window has been laid out and shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Editor.get()));
    // The checks below are about this size, so the test stops if a stored or forced size came in
    // between.
    ASSERT_EQ(Editor->size(), QSize(600, 400));
    auto *Bar = Editor->findChild<QToolBar *>("ToolBar1");
    ASSERT_TRUE(Bar);
    int Tools = 0;
    for (QAction *Tool : Bar->actions()) {
        if (Tool->isSeparator())
            continue;
        ++Tools;
        SCOPED_TRACE(Tool->objectName().toStdString());
        EXPECT_FALSE(Tool->icon().isNull());
        EXPECT_EQ(Tool->toolTip(), Tool->text());
        // The action itself has no place on the screen; the button the bar made for it has.
        QWidget *Button = Bar->widgetForAction(Tool);
        ASSERT_TRUE(Button);
        EXPECT_TRUE(Button->isVisible());
        // The button's right edge must lie within the bar, since a button can count as visible
        // while part of it is cut off.
        EXPECT_LE(Button->geometry().right(), Bar->contentsRect().right());
    }
    // Separators are not counted.
    EXPECT_EQ(Tools, 9);
    // This is the name Qt gives its own overflow button. The loop also passes when the bar has
    // none.
    for (const QWidget *Overflow : Bar->findChildren<QWidget *>("qt_toolbar_ext_button"))
        EXPECT_FALSE(Overflow->isVisible());
}

TEST_F(EditorTest, MenuStatesFollowThePicture)
{
    EXPECT_EQ(Editor->windowTitle(), "Morvane Image Editor");
    EXPECT_TRUE(Editor->windowFlags() & Qt::WindowStaysOnTopHint);
    // A menu is switched on and off through its action, the entry in the menu bar.
    auto MenuEnabled = [this](const char *Name) { return Editor->Menu(Name)->menuAction()->isEnabled(); };
    // No picture has been given yet, so these are the states of an empty view.
    EXPECT_FALSE(MenuEnabled("Image1"));
    EXPECT_FALSE(MenuEnabled("Filters1"));
    for (const char *Name : {"Undo1", "Select1", "Acquire1"})
        EXPECT_FALSE(Editor->Action(Name)->isEnabled()) << Name;
    for (const char *Name : {"New1", "Save1", "ExportasGif89a1"})
        EXPECT_FALSE(Editor->Action(Name)->isVisible()) << Name;
    // The commands with dialogs of their own are offered.
    for (const char *Name :
         {"Arbitrary1", "Border1", "ChangeColorResolution1", "Resize1", "RadialAdjustment1",
          "RedEyeReduction1", "tbRedEye", "SprayPaint1", "Mosaic1", "SaveOptions1"})
        EXPECT_TRUE(Editor->Action(Name)->isEnabled()) << Name;

    Show(PatternPicture(64, 48));
    EXPECT_TRUE(MenuEnabled("Image1"));
    EXPECT_TRUE(MenuEnabled("Filters1"));
    EXPECT_EQ(Editor->SB1()->Panels()[0]->Text(), "64 X 48");
    Editor->Action("tbTile")->trigger();
    // The tile button is on before the rotation, so that the picture the command brings has
    // something to undo.
    EXPECT_EQ(View().Tiling(), tRepeat);
    Run("N90DegreesCW1");
    // The status text follows the turn: 64 x 48 becomes 48 x 64.
    EXPECT_EQ(Editor->SB1()->Panels()[0]->Text(), "48 X 64");
    // A new picture untiles the view.
    EXPECT_EQ(View().Tiling(), tNone);
    EXPECT_FALSE(Editor->Action("tbTile")->isChecked());
    // Giving the view no picture empties it and must bring the first states back.
    Show(nullptr);
    EXPECT_FALSE(MenuEnabled("Image1"));
    EXPECT_FALSE(MenuEnabled("Filters1"));
    EXPECT_EQ(Editor->SB1()->Panels()[0]->Text(), "0 X 0");
}

TEST_F(EditorTest, ZoomStepsStopsAndScrollsTowardsTheClick)
{
    // The window is much smaller than the 800 x 600 picture, so there is something to scroll.
    Editor->resize(400, 300);
    Editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Editor.get()));
    Show(PatternPicture(800, 600));
    Editor->Action("tbZoom")->trigger();
    EXPECT_EQ(View().ActionMode(), amNone);
    EXPECT_EQ(View().Stretch(), sZoomKAR);
    QWidget *Box = View().GetPicBox();
    std::vector<double> Factors;
    // Starting at 1.0, ten clicks of 0.2 reach 3.0. The last two clicks must change nothing, so
    // entries 9 and 11 are alike.
    for (int I = 0; I < 12; ++I) {
        QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(10, 10));
        Factors.push_back(View().ZoomFactor());
    }
    // Up by 0.2 from 1.0 until 3 or more.
    EXPECT_NEAR(Factors[0], 1.2, 1e-9);
    EXPECT_NEAR(Factors[9], 3.0, 1e-9);
    EXPECT_NEAR(Factors[11], 3.0, 1e-9);
    // Twenty steps of 0.2 would lead from 3.0 to -1.0. The zoom has to stop on the way, while it
    // is still above 0.1.
    for (int I = 0; I < 20; ++I)
        QTest::mouseClick(Box, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_LE(View().ZoomFactor(), 0.3 + 1e-9);
    EXPECT_GT(View().ZoomFactor(), 0.1);

    // From 1.0, a click in the middle of the picture scrolls that point towards the view's middle.
    View().SetZoomFactor(1.0);
    QScrollBar *Horizontal = View().horizontalScrollBar();
    // Scrolled first, because the picture box moves with the scroll bar and the click is worked
    // out in the box's coordinates.
    Horizontal->setValue(100);
    // Turns the middle of the view into a point of the box, which at zoom 1.0 is also a point of
    // the picture.
    const QPoint Click = Box->mapFrom(&View(), QPoint(View().width() / 2, View().height() / 2));
    QTest::mouseClick(Box, Qt::LeftButton, {}, Click);
    // The clicked point moves to 1.2 times its place, and half of the view's width less 21 is
    // taken off to bring it to the middle. With a view 400 wide and a click at 300, that is 360 -
    // 189 = 171.
    const int Expected = int(1.2 * Click.x()) - (View().width() - 21) / 2;
    // A scroll bar holds its value between its limits, so the expected value is held there too.
    EXPECT_EQ(Horizontal->value(), std::clamp(Expected, 0, Horizontal->maximum()));

    // Leaving the zoom tool puts the pointer back.
    Editor->Action("tbPointer")->trigger();
    EXPECT_EQ(View().ActionMode(), amMoveImage);
    Editor->Action("tbSelector")->trigger();
    EXPECT_EQ(View().ActionMode(), amCreateSelection);
    Editor->Action("tbAutoSize")->trigger();
    EXPECT_EQ(View().Stretch(), sAlwaysKAR);
    // Switching the automatic size on also goes back to the pointer tool, although the selector
    // was chosen before. The second trigger below switches the size off again.
    EXPECT_TRUE(Editor->Action("tbPointer")->isChecked());
    Editor->Action("tbAutoSize")->trigger();
    EXPECT_EQ(View().Stretch(), sNeverKAR);
}

TEST_F(EditorTest, DropsLoadOneListedPicture)
{
    SavePicture(Folder() + "/one.png", {30, 20});
    SavePicture(Folder() + "/two.png", {10, 10});
    WriteBytes(Folder() + "/notes.txt", "just text");
    // A picture's name with plain text inside, so the refusal must come from the content and not
    // from the ending.
    QFile::copy(Folder() + "/notes.txt", Folder() + "/fake.jpg");
    SetThumbnailFolderSource([this] { return Folder(); });
    QTreeWidget List;
    List.setProperty(kDragSourceTag, 2);
    // Lets several rows be selected at once, which the first drop needs.
    List.setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const char *Name : {"one.png", "two.png", "notes.txt", "fake.jpg"})
        new QTreeWidgetItem(&List, QStringList{Name});
    auto Drop = [&](std::initializer_list<int> Rows) {
        List.clearSelection();
        for (int Row : Rows)
            List.topLevelItem(Row)->setSelected(true);
        // The first row becomes the current one as well. NoUpdate keeps this from changing the
        // selection, which would otherwise shrink to that row.
        List.setCurrentItem(List.topLevelItem(*Rows.begin()), 0, QItemSelectionModel::NoUpdate);
        bool Accept = false;
        emit View().PicBoxOnDragOver(View().GetPicBox(), &List, 1, 1, dsDragMove, Accept);
        EXPECT_TRUE(Accept);
        emit View().PicBoxOnDragDrop(View().GetPicBox(), &List, 1, 1);
    };
    Show(PatternPicture(5, 5));
    // Leaves an undo copy, so that the test can see whether the later drops touch it.
    Run("FlipVertical1");
    // Two selected rows are accepted while hovering, but the drop is ignored without a message:
    // the 5 x 5 picture stays.
    Drop({0, 1});
    EXPECT_EQ(Shown().GetWidth(), 5);
    EXPECT_TRUE(Messages.isEmpty());
    Drop({0});
    EXPECT_EQ(Shown().GetWidth(), 30);
    // No undo copy is taken, and the one held stays.
    EXPECT_TRUE(Editor->Undo1()->isEnabled());
    Drop({2});
    Drop({3});
    EXPECT_EQ(Messages,
              QStringList({"Can't edit " + Folder() + "/notes.txt", "Can't edit " + Folder() + "/fake.jpg"}));
    // Only lists are taken.
    bool Accept = true;
    emit View().PicBoxOnDragOver(View().GetPicBox(), Editor.get(), 1, 1, dsDragMove, Accept);
    EXPECT_FALSE(Accept);
}

TEST_F(EditorTest, SaveAsWritesWhatIsShown)
{
    // Smooth, so that the JPEG's subsampled colours stay near.
    const auto Smooth = [](int X, int Y) { return RGB(10 * X + 20, 15 * Y + 30, 128); };
    auto Picture = std::make_unique<TPixelGraphic>();
    Picture->SetSize(16, 12, pgbc24);
    for (int Y = 0; Y < 12; ++Y)
        for (int X = 0; X < 16; ++X)
            Picture->SetPixelColor(X, Y, Smooth(X, Y));
    Show(std::move(Picture));
    for (const char *Name : {"shot.bmp", "shot.png", "shot.jpg"}) {
        SCOPED_TRACE(Name);
        const QString Path = Folder() + "/" + Name;
        TPGSaveDialog *Dialog = Editor->PGSaveDialog1();
        QTimer::singleShot(0, Dialog, [Dialog, Path] {
            Dialog->Form()->selectFile(Path);
            static_cast<QDialog *>(Dialog->Form())->accept();
        });
        Run("SaveAs1");
        // Read back with Qt's reader, so that a mistake shared by the editor's own writer and
        // reader would show.
        QImage Back(Path);
        ASSERT_FALSE(Back.isNull());
        ASSERT_EQ(Back.size(), QSize(16, 12));
        // BMP and PNG must give the colours back exactly; JPEG loses a little.
        const int Tolerance = QString(Name).endsWith(".jpg") ? 12 : 0;
        for (int Y = 0; Y < 12; ++Y)
            for (int X = 0; X < 16; ++X) {
                const QRgb P = Back.pixel(X, Y);
                const TColor E = Smooth(X, Y);
                // QRgb and TColor order their channels differently, so the channels are compared
                // one by one.
                ASSERT_NEAR(qRed(P), GetRValue(E), Tolerance) << X << ", " << Y;
                ASSERT_NEAR(qGreen(P), GetGValue(E), Tolerance) << X << ", " << Y;
                ASSERT_NEAR(qBlue(P), GetBValue(E), Tolerance) << X << ", " << Y;
            }
    }
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("|").toStdString();
}

TEST_F(EditorTest, TheHiddenGIFExportWritesAReducedCopyAndSaysWhenItCannot)
{
    auto Picture = std::make_unique<TPixelGraphic>();
    Picture->SetSize(20, 10, pgbc24);
    // The 20 x 10 pixels have 200 different colours, fewer than 256. The message expected below
    // therefore depends on the 24-bit depth, not on a count of the colours.
    for (int Y = 0; Y < 10; ++Y)
        for (int X = 0; X < 20; ++X)
            Picture->SetPixelColor(X, Y, RGB(12 * X, 25 * Y, 200));
    Show(std::move(Picture));
    QAction *Export = Editor->Action("ExportasGif89a1");
    ASSERT_TRUE(Export);
    EXPECT_FALSE(Export->isVisible());

    QString Answer = Folder() + "/export.gif";
    // Stands in for the dialog that asks for the name. Answer is held by reference, so changing it
    // below changes what the next export is told.
    Editor->GetGIFExportName = [&Answer](const QString &) { return Answer; };
    Export->trigger();
    EXPECT_EQ(Messages, QStringList{"GIF images can only have 256 colors. I will optimize the colors..."});
    const QImage Back(Answer);
    ASSERT_FALSE(Back.isNull());
    EXPECT_EQ(Back.size(), QSize(20, 10));
    EXPECT_LE(Back.colorCount(), 256);
    EXPECT_EQ(Shown().GetBitCount(), pgbc24); // the shown picture is left as it was

    // A file that cannot be made is reported by name and nothing is written; Cancel writes nothing.
    Messages.clear();
    // The folder "missing" does not exist, so the file cannot be created.
    Answer = Folder() + "/missing/export.gif";
    Export->trigger();
    // The first message is the one about the colours, the second the failure.
    ASSERT_EQ(Messages.size(), 2);
    EXPECT_TRUE(Messages[1].contains(Answer)) << Messages[1].toStdString();
    EXPECT_FALSE(QFileInfo::exists(Answer));
    Messages.clear();
    // An empty name stands for Cancel.
    Answer.clear();
    Export->trigger();
    // The message about the colours still comes, because it is given before the name is asked for.
    EXPECT_EQ(Messages.size(), 1);
}

TEST_F(EditorTest, PlaceAndSizeRoundTripThroughTheSettings)
{
    EXPECT_EQ(Editor->geometry(), QRect(50, 50, 600, 400));
    Editor->setGeometry(120, 80, 500, 300);
    // The place is stored as the editor goes, so it is gone before the settings are read.
    Editor.reset();
    EXPECT_EQ(ReadSetting(kSettingsKey, "AcquireLeft", ""), "120");
    EXPECT_EQ(ReadSetting(kSettingsKey, "AcquireHeight", ""), "300");
    Editor = std::make_unique<TfrmAcquire>();
    // A second editor has to read the stored place instead of the default checked at the start.
    EXPECT_EQ(Editor->geometry(), QRect(120, 80, 500, 300));
}

// The main window's hand-off, with the program body's windows.
class EditorHandOffTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStandardFileFormats();
        // Two folders, so that the settings files do not turn up in the listed folder, which the
        // tests expect to hold one file at first.
        ASSERT_TRUE(Dir.isValid() && UserDir.isValid());
        SetUserFolders(UserDir.path() + "/config", UserDir.path() + "/data");
        SavePicture(Folder() + "/a.png", {40, 30}, Qt::red);
        // The folder to list and the tools must be in place before the windows are made, since
        // they are set up from them.
        WriteSetting(kSettingsKey, "Directory", Folder());
        RegisterImageTools();
        CreateLongLivedWindows({});
        Form1->MessageBox = [this](const QString &Text) { Messages.append(Text); };
        // Both windows report into the same list, so a test sees a message whichever of them
        // raised it.
        frmAcquire->MessageBox = [this](const QString &Text) { Messages.append(Text); };
        Form1->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    }
    void TearDown() override
    {
        // The windows go first, while the settings still lead to the temporary folder. The table
        // of tool windows is global and is emptied so that the next test registers into a new one.
        DestroyLongLivedWindows();
        ToolWindows() = TToolWindows();
        SetUserFolders({}, {});
    }
    QString Folder() const { return QDir(Dir.path()).canonicalPath(); }

    QTemporaryDir Dir, UserDir;
    QStringList Messages;
};

TEST_F(EditorHandOffTest, ADoubleClickOpensTheFileAtZoomOneWithoutUndo)
{
    ASSERT_TRUE(frmAcquire);
    EXPECT_FALSE(frmAcquire->isVisible());
    // An earlier edit left an undo copy and a zoom.
    frmAcquire->PGImage1()->SetPixelGraphic(PatternPicture(5, 5));
    frmAcquire->Action("FlipVertical1")->trigger();
    frmAcquire->WaitForCommand();
    ASSERT_TRUE(frmAcquire->Undo1()->isEnabled());
    frmAcquire->PGImage1()->SetZoomFactor(2.2);

    QTreeWidget *List = Form1->SLV1();
    // The list may fill while events are handled, so the count is tried again until it fits or
    // time runs out.
    QTRY_COMPARE(List->topLevelItemCount(), 1);
    QTreeWidgetItem *Row = List->topLevelItem(0);
    List->setCurrentItem(Row);
    // The offscreen platform's synthetic clicks do not make the view see a double click, so the
    // list's own signal stands for it.
    emit List->itemDoubleClicked(Row, 0);
    EXPECT_TRUE(frmAcquire->isVisible());
    EXPECT_EQ(frmAcquire->PGImage1()->ZoomFactor(), 1.0);
    EXPECT_EQ(frmAcquire->PGImage1()->GetPictureWidth(), 40);
    // The opened file's path is what the editor offers for Save As.
    EXPECT_EQ(frmAcquire->PGSaveDialog1()->FileName(), Folder() + "/a.png");
    EXPECT_FALSE(frmAcquire->Undo1()->isEnabled());
    EXPECT_EQ(frmAcquire->Undo1()->text(), "Undo");
    EXPECT_EQ(frmAcquire->UndoGraphic(), nullptr);

    // The menu commands take the same road; the toolbar button only shows the editor.
    frmAcquire->hide();
    Form1->Action("EditFileinMorvane1")->trigger();
    EXPECT_TRUE(frmAcquire->isVisible());
    frmAcquire->hide();
    Form1->Action("tbAcquire")->trigger();
    EXPECT_TRUE(frmAcquire->isVisible());

    // A file that cannot be loaded is named.
    WriteBytes(Folder() + "/a.png", "not a picture");
    Form1->Action("InMorvane1")->trigger();
    EXPECT_EQ(Messages, QStringList{"Can not edit " + Folder() + "/a.png"});

    // A picture saved into the listed folder shows in the list.
    frmAcquire->PGImage1()->SetPixelGraphic(PatternPicture(8, 8));
    TPGSaveDialog *Dialog = frmAcquire->PGSaveDialog1();
    const QString Saved = Folder() + "/b.bmp";
    QTimer::singleShot(0, Dialog, [Dialog, Saved] {
        Dialog->Form()->selectFile(Saved);
        static_cast<QDialog *>(Dialog->Form())->accept();
    });
    frmAcquire->Action("SaveAs1")->trigger();
    // The count is read without waiting: the list has been brought up to date by the time the
    // command returns. It holds a.png, still listed with its spoilt content, and the new b.bmp.
    EXPECT_EQ(List->topLevelItemCount(), 2);
}

// A hand-off gives the running command up; the command's gauge ends with it.
TEST_F(EditorHandOffTest, AHandOffThatGivesACommandUpEndsItsGauge)
{
    QTreeWidget *List = Form1->SLV1();
    QTRY_COMPARE(List->topLevelItemCount(), 1);
    frmAcquire->PGImage1()->SetPixelGraphic(PatternPicture(600, 400));
    frmAcquire->Action("Swirl1")->trigger();
    // The swirl must still be running, or the double click below would have nothing to give up.
    ASSERT_TRUE(frmAcquire->Busy());
    // The same panel is looked at before and after the hand-off. It is a gauge while a command
    // runs and an ordinary panel otherwise.
    TmvStatusPanel *Gauge = frmAcquire->SB1()->Panels()[1];
    EXPECT_EQ(Gauge->PanelType(), TmvStatusPanelType::sptGauge);
    QTreeWidgetItem *Row = List->topLevelItem(0);
    List->setCurrentItem(Row);
    emit List->itemDoubleClicked(Row, 0);
    EXPECT_FALSE(frmAcquire->Busy());
    // 40 is the width of a.png, so the view shows the handed-over file and not the swirled 600 x
    // 400 picture.
    EXPECT_EQ(frmAcquire->PGImage1()->GetPictureWidth(), 40);
    EXPECT_EQ(Gauge->PanelType(), TmvStatusPanelType::sptNormal);
}

} // namespace
