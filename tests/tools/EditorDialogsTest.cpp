// The editor's dialogs driven through its commands as a user would: each command's dialog, its
// result in the picture, Undo, Cancel, and the values the dialogs keep.
#include "tools/EditorDialogs.h"
#include "common/TestFiles.h"
#include "gui/ViewTestSupport.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PGImage.h"
#include "platform/help/Help.h"
#include "platform/settings/Settings.h"
#include "tools/Acquire.h"
#include "tools/Barrel.h"
#include "tools/BarrelMath.h"
#include "tools/NewEFX.h"
#include "tools/QuickBMP.h"
#include "tools/RedEye.h"
#include "ui_Barrel.h"
#include "ui_Border.h"
#include "ui_ColorRez.h"
#include "ui_FileSaveOptions.h"
#include "ui_NewEFX.h"
#include "ui_RedEye.h"
#include "ui_Resize.h"
#include "ui_Rotate.h"
#include "viewer/DragRule.h"
#include "viewer/controls/StatusBar.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The colour changes from a pixel to its neighbours, so a shifted, mirrored or scaled copy does
// not pass for the original. The remainders keep each channel within 0 to 255 for coordinates from
// 0 up: (0, 0) gives RGB(0, 0, 90), (1, 0) gives RGB(37, 13, 90) and (0, 1) gives RGB(11, 71, 90).
TColor Pattern(int X, int Y)
{
    return RGB((37 * X + 11 * Y) % 256, (13 * X + 71 * Y) % 256, (X * Y + 90) % 256);
}

// Compares the colours shown, not the bit depth or palette, so a paletted picture equals a 24-bit
// one when their pixels look alike. Tests that care about the depth ask for GetBitCount
// themselves.
bool SamePicture(const TPixelGraphic &A, const TPixelGraphic &B)
{
    // Sizes come first, so the loops below do not read outside B.
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight())
        return false;
    for (int Y = 0; Y < A.GetHeight(); ++Y)
        for (int X = 0; X < A.GetWidth(); ++X)
            if (A.GetPixelColor(X, Y) != B.GetPixelColor(X, Y))
                return false;
    return true;
}

// Runs Step once Dialog's modal loop runs; the dialog must be showing by then.
void WhenShown(QDialog *Dialog, std::function<void()> Step)
{
    // A zero timer waits for an event loop, and the next one to run is the dialog's own. So
    // WhenShown has to be called before the command, which does not return until the dialog is
    // closed, and Step has to end by closing it. Step is moved into the timer because this
    // function returns before it runs; what Step captures by reference must live until the command
    // is over.
    QTimer::singleShot(0, Dialog, [Dialog, Step = std::move(Step)] {
        EXPECT_TRUE(Dialog->isVisible()) << Dialog->objectName().toStdString();
        Step();
    });
}

// Compares the centre of the whole window frame, title bar included, with the part of the screen
// that task bars leave free.
void ExpectCentredOnScreen(const QWidget &Dialog)
{
    // ASSERT leaves only this helper, not the calling test; it guards the screen pointer used
    // next.
    ASSERT_TRUE(Dialog.screen());
    EXPECT_EQ(Dialog.frameGeometry().center(), Dialog.screen()->availableGeometry().center())
        << Dialog.objectName().toStdString();
}

// Leaves a field as the focus moving on would.
void Leave(QWidget *Field)
{
    // The event is sent to the field directly, so this works whether or not the window is active.
    // sendEvent delivers before it returns: the field's handler has run when Leave ends, and the
    // event may live on the stack.
    QFocusEvent Out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(Field, &Out);
}

// Gives each test a new editor over a temporary settings folder, with the message boxes turned
// into a list of texts. The dialogs are reached through their own pointers, such as frmBarrel,
// once MakeEditor has run.
class EditorDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStandardFileFormats();
        ASSERT_TRUE(Dir.isValid());
        // Comes before the editor is made, because the editor and its dialogs read stored values
        // as they start. It also keeps the tests out of the user's own settings.
        SetUserFolders(Dir.path() + "/config", Dir.path() + "/data");
        MakeEditor();
    }
    void TearDown() override
    {
        // The editor goes first, while the folders still point into Dir: values are stored by the
        // time it is gone, and they must not land in the real settings.
        Editor.reset();
        SetThumbnailFolderSource({});
        SetHelpOpener({});
        SetHelpFolder({});
        SetUserFolders({}, {});
    }
    // Also called in the middle of a test, after Editor.reset(), to see what a second editor reads
    // back from the settings.
    void MakeEditor()
    {
        Editor = std::make_unique<TfrmAcquire>();
        // A real message box would wait for a click and hang the test. Collected texts can be
        // compared, and an unexpected one shows up as an extra entry.
        Editor->MessageBox = [this](const QString &Text) { Messages.append(Text); };
        frmBarrel->MessageBox = [this](const QString &Text) { Messages.append(Text); };
    }

    TPGImage &View() const { return *Editor->PGImage1(); }
    // Refers to the picture the view holds now. A command may put another in its place, so call
    // this again after each command and do not keep the reference. The view must hold a picture.
    const TPixelGraphic &Shown() const { return *View().PeekPixelGraphic(); }
    void Show(std::unique_ptr<TPixelGraphic> Picture) { View().SetPixelGraphic(std::move(Picture)); }
    // Returns a copy taken from the view, because the view owns the shown picture and commands
    // replace or change it. The copy is what the Undo and Cancel checks compare with.
    std::unique_ptr<TPixelGraphic> ShowPattern(int W, int H)
    {
        Show(MakePicture(W, H, Pattern));
        return View().CopyPixelGraphic();
    }
    void Run(const char *Name)
    {
        QAction *Command = Editor->Action(Name);
        // Triggering a disabled action does nothing, and a step queued by WhenShown would then
        // stay waiting for some later event loop. So the command must be known and enabled first.
        ASSERT_TRUE(Command && Command->isEnabled()) << Name;
        Command->trigger();
        // A command may still be working after trigger returns; its result is in the view once
        // this wait is over.
        Editor->WaitForCommand();
    }
    // After a change: Undo is offered under Operation and gives Before back.
    void ExpectUndoRestores(const TPixelGraphic &Before, const QString &Operation)
    {
        // The text is read before Undo runs, since undoing uses the copy up and takes the
        // operation's name off the menu item.
        EXPECT_EQ(Editor->Undo1()->text(), "Undo " + Operation);
        Run("Undo1");
        EXPECT_TRUE(SamePicture(Shown(), Before)) << Operation.toStdString();
    }
    // Works only while no undo copy is held from an earlier change. Tests therefore call it on a
    // newly made editor or after ExpectUndoRestores has used the copy up.
    void ExpectUnchanged(const TPixelGraphic &Before)
    {
        EXPECT_TRUE(SamePicture(Shown(), Before));
        EXPECT_FALSE(Editor->Undo1()->isEnabled());
    }

    QTemporaryDir Dir;
    std::unique_ptr<TfrmAcquire> Editor;
    QStringList Messages;
};

} // namespace

TEST_F(EditorDialogsTest, ResizeKeepsProportionsAndNeedsTwoRealSizes)
{
    auto Before = ShowPattern(640, 480);
    auto *Form = frmResize->Form();
    // The picture is 640 x 480. With the lock on, width 320 gives height 320 * 480 / 640 = 240,
    // width 100 gives 75, and height 240 gives width 320. With the lock off the other side stays.
    // An empty field leaves the other side alone and a 0 makes it 0; both switch OK off.
    const struct
    {
        const char *Typed;
        bool Width; // typed into the width, else into the height
        bool Lock;
        const char *OtherAfter;
        bool OKEnabled;
    } Cases[] = {
        {"320", true, true, "240", true},  {"100", true, true, "75", true}, {"240", false, true, "320", true},
        {"100", true, false, "480", true}, {"", true, true, "480", false},  {"0", true, true, "0", false},
        {"", false, true, "640", false},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Typed);
        WhenShown(frmResize, [&] {
            // Each showing starts from the picture's size again, although the case before left
            // other numbers in the fields.
            EXPECT_EQ(Form->lOldWidth->text(), "640");
            EXPECT_EQ(Form->eNewHeight->text(), "480");
            Form->cbMaintainRatio->setChecked(Case.Lock);
            QLineEdit *Field = Case.Width ? Form->eNewWidth : Form->eNewHeight;
            Field->setFocus();
            // Selecting the text and deleting it empties the field by keys, so the case with
            // nothing typed really ends with an empty field.
            Field->selectAll();
            QTest::keyClick(Field, Qt::Key_Backspace);
            QTest::keyClicks(Field, Case.Typed);
            // The other side is read after the field has been left, as it would be when the user
            // tabs on.
            Leave(Field);
            EXPECT_EQ((Case.Width ? Form->eNewHeight : Form->eNewWidth)->text(), Case.OtherAfter);
            EXPECT_EQ(Form->OKBtn->isEnabled(), Case.OKEnabled);
            // Cancel is pressed even where OK is enabled, so that each case meets the same 640 x
            // 480 picture and no undo copy.
            Form->CancelBtn->click();
        });
        Run("Resize1");
        ExpectUnchanged(*Before);
    }
    // Letters are dropped as they are typed; OK makes the picture of the new size.
    WhenShown(frmResize, [&] {
        Form->eNewWidth->clear();
        QTest::keyClicks(Form->eNewWidth, "3a2x0");
        EXPECT_EQ(Form->eNewWidth->text(), "320");
        Leave(Form->eNewWidth);
        Form->OKBtn->click();
    });
    Run("Resize1");
    EXPECT_EQ(Shown().GetWidth(), 320);
    // Only the width was typed. The height of 240 shows that the kept proportions reached the
    // picture and not just the field.
    EXPECT_EQ(Shown().GetHeight(), 240);
    ExpectUndoRestores(*Before, "Resize");
}

TEST_F(EditorDialogsTest, ColorResolutionFollowsItsRadiosAndCounts)
{
    auto Before = ShowPattern(30, 20);
    auto *Form = frmColorRez->Form();
    WhenShown(frmColorRez, [&] {
        // The doubled ampersand is Qt's way to show one; a single one would mark a shortcut
        // letter.
        EXPECT_EQ(Form->BC1BlackWhiteRB->text(), "Black&&White");
        // Four bits can number 16 colours at most, so 17 is the first count refused. Setting the
        // count also chooses 4 bits, optimized, even though the number is no good.
        Form->BC4ColorsEdit->setText("17");
        EXPECT_FALSE(Form->OKButton->isEnabled());
        EXPECT_TRUE(Form->BC4RB->isChecked() && Form->BC4OptimizedRB->isChecked());
        Form->BC4ColorsEdit->setText("x");
        EXPECT_FALSE(Form->OKButton->isEnabled());
        // Spaces around a number are accepted.
        Form->BC4ColorsEdit->setText(" 2 ");
        // End puts the cursor behind the count, so the two backspaces take its last digits and
        // leave the leading 2.
        QTest::keyClick(Form->BC8ColorsEdit, Qt::Key_End);
        QTest::keyClick(Form->BC8ColorsEdit, Qt::Key_Backspace);
        QTest::keyClick(Form->BC8ColorsEdit, Qt::Key_Backspace);
        EXPECT_EQ(Form->BC8ColorsEdit->text(), "2");
        EXPECT_TRUE(Form->OKButton->isEnabled());
        // Typing in the 8-bit count chooses 8 bits, optimized.
        EXPECT_TRUE(Form->BC8RB->isChecked() && Form->BC8OptimizedRB->isChecked());
        // A choice inside a depth's group has to choose the depth as well. The clicks go from 8
        // bits to 1 and then to 4, so each must move the outer radio.
        Form->BC1OptimizedRB->click();
        EXPECT_TRUE(Form->BC1RB->isChecked());
        Form->BC4Gray16RB->click();
        EXPECT_TRUE(Form->BC4RB->isChecked());
        Form->CancelButton->click();
    });
    Run("ChangeColorResolution1");
    ExpectUnchanged(*Before);

    WhenShown(frmColorRez, [&] {
        Form->BC8Gray256RB->click();
        Form->OKButton->click();
    });
    Run("ChangeColorResolution1");
    EXPECT_EQ(Shown().GetBitCount(), pgbc8);
    // The pattern at (3, 4) is RGB(155, 67, 102), which is no grey, so equal channels here can
    // only come from the conversion.
    const TColor Gray = Shown().GetPixelColor(3, 4);
    EXPECT_TRUE(GetRValue(Gray) == GetGValue(Gray) && GetGValue(Gray) == GetBValue(Gray));
    ExpectUndoRestores(*Before, "Color Resolution");

    WhenShown(frmColorRez, [&] {
        Form->BC1BlackWhiteRB->click();
        Form->OKButton->click();
    });
    Run("ChangeColorResolution1");
    EXPECT_EQ(Shown().GetBitCount(), pgbc1);
}

TEST_F(EditorDialogsTest, ArbitraryRotationAndBorderReadTheirDigitFields)
{
    auto Before = ShowPattern(20, 10);
    auto *Rotate = fRotate->Form();
    // Only digits reach the angle: backspace and letters are dropped.
    WhenShown(fRotate, [&] {
        EXPECT_EQ(Rotate->eAngle->text(), "0");
        // Emptied by a call, because this field drops the backspace key.
        Rotate->eAngle->clear();
        QTest::keyClicks(Rotate->eAngle, "9-x0.");
        QTest::keyClick(Rotate->eAngle, Qt::Key_Backspace);
        EXPECT_EQ(Rotate->eAngle->text(), "90");
        Rotate->rbCounterClockwise->setChecked(true);
        Rotate->OKBtn->click();
    });
    Run("Arbitrary1");
    // Counter-clockwise 90 is clockwise 270: the top-left corner goes to the bottom left.
    ASSERT_EQ(Shown().GetWidth(), 10);
    EXPECT_EQ(Shown().GetPixelColor(0, 19), Pattern(0, 0));
    ExpectUndoRestores(*Before, "Rotate");
    WhenShown(fRotate, [&] { Rotate->CancelBtn->click(); });
    Run("Arbitrary1");
    // Undo was used up above, so a copy taken for the cancelled run would show here as an enabled
    // Undo.
    ExpectUnchanged(*Before);
    WhenShown(fRotate, [&] {
        Rotate->eAngle->clear();
        Rotate->OKBtn->click();
    });
    Run("Arbitrary1");
    // The empty angle is quoted as it stood in the field. The list holds this one text, so the two
    // rotations before it said nothing.
    EXPECT_EQ(Messages, QStringList{"'' is not a valid floating point value"});
    ExpectUnchanged(*Before);

    auto *Border = frmBorder->Form();
    WhenShown(frmBorder, [&] {
        EXPECT_EQ(Border->eWidth->text(), "20");
        EXPECT_EQ(frmBorder->Color(), RGB(255, 255, 255));
        Border->eWidth->clear();
        // The letters are dropped and a width of 3 remains, the same 3 the expected picture is
        // made with.
        QTest::keyClicks(Border->eWidth, "3px");
        frmBorder->SetColor(RGB(255, 0, 0));
        Border->rgShapeEllipse->setChecked(true);
        Border->OKBtn->click();
    });
    Run("Border1");
    EXPECT_TRUE(SamePicture(Shown(), *BorderedPicture(*Before, true, 3, RGB(255, 0, 0))));
    // With the ellipse the corner lies outside the oval and takes the border's colour.
    EXPECT_EQ(Shown().GetPixelColor(0, 0), RGB(255, 0, 0));
    ExpectUndoRestores(*Before, "Border");
}

TEST_F(EditorDialogsTest, TheEffectsDialogPreviewsAndTheEditorAppliesIt)
{
    // Previews fit a 240 x 240 square that starts at (5, 5) and are centred in it. 480 x 240 is
    // halved to 240 x 120, so its top is 5 + (240 - 120) / 2 = 65. 100 x 300 becomes 80 x 240 with
    // left 5 + 80 = 85. 1 x 1000 would be less than a pixel wide, is held at 1, and starts at 5 +
    // 239 / 2 = 124.
    const struct
    {
        int Width, Height;
        QRect Preview;
    } Places[] = {
        {480, 240, {5, 65, 240, 120}},
        {100, 300, {85, 5, 80, 240}},
        {1, 1000, {124, 5, 1, 240}},
    };
    for (const auto &Place : Places) {
        SCOPED_TRACE(Place.Width);
        auto Before = ShowPattern(Place.Width, Place.Height);
        WhenShown(frmNewEFX, [&] {
            ExpectCentredOnScreen(*frmNewEFX);
            EXPECT_EQ(frmNewEFX->windowTitle(), "Mosaic");
            ASSERT_TRUE(frmNewEFX->PreviewBmp);
            EXPECT_EQ(QRect(frmNewEFX->PreviewLeft, frmNewEFX->PreviewTop, frmNewEFX->PreviewBmp->Width(),
                            frmNewEFX->PreviewBmp->Height()),
                      Place.Preview);
            // The preview is painted by the window, so it shows in a grab of it.
            frmNewEFX->TrackBar1()->setValue(30);
            const QImage Grab = frmNewEFX->grab().toImage();
            // The bitmap's bytes lie as blue, green, red, so they are turned round for RGB. Row 0
            // is the row painted at the top of the preview.
            const std::uint8_t *P = frmNewEFX->PreviewBmp->Row(0);
            EXPECT_EQ(GrabbedColor(Grab, Place.Preview.x(), Place.Preview.y()), RGB(P[2], P[1], P[0]));
            // BitBtn2 gives the dialog up; BitBtn1, used further down, accepts it.
            frmNewEFX->Form()->BitBtn2->click();
        });
        Run("Mosaic1");
        ExpectUnchanged(*Before);
        // The preview goes when the dialog closes, so the next showing has to make one from its
        // own picture.
        EXPECT_FALSE(frmNewEFX->PreviewBmp);
    }

    auto Before = ShowPattern(40, 30);
    // Mosaic at 0 and Spray Paint at 1 leave the pixels as they are. They still count as an
    // applied command: the loop expects Undo to be offered under the operation's name for them
    // too.
    const struct
    {
        const char *Name;
        const char *Operation;
        int Position;
        bool Changes;
    } Cases[] = {
        {"Mosaic1", "Mosaic", 0, false},
        {"Mosaic1", "Mosaic", 7, true},
        {"SprayPaint1", "Spray Paint", 1, false},
        {"SprayPaint1", "Spray Paint", 20, true},
        {"BWNoise1", "Monochrome Noise", 60, true},
        {"ColorNoise1", "Color Noise", 60, true},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name + std::to_string(Case.Position));
        WhenShown(frmNewEFX, [&] {
            EXPECT_EQ(frmNewEFX->windowTitle(), Case.Operation);
            // The position is back at 0 on each showing, whatever the case before chose.
            EXPECT_EQ(frmNewEFX->TrackBar1()->value(), 0);
            frmNewEFX->TrackBar1()->setValue(Case.Position);
            frmNewEFX->Form()->BitBtn1->click();
        });
        Run(Case.Name);
        EXPECT_EQ(!SamePicture(Shown(), *Before), Case.Changes);
        // Mosaic alone is compared pixel by pixel with a picture worked out here, where 4 selects
        // it. For the other effects the test asks just whether the picture changed.
        if (QString(Case.Name) == "Mosaic1")
            EXPECT_TRUE(SamePicture(Shown(), *NewEffectPicture(*Before, 4, Case.Position)));
        ExpectUndoRestores(*Before, Case.Operation);
    }
}

TEST_F(EditorDialogsTest, RedEyeBlackensTheSelectionAndKeepsItsUndoCopyOnCancel)
{
    // No step is queued, because without a selection the command speaks and opens no dialog.
    Run("tbRedEye");
    EXPECT_EQ(Messages, QStringList{"Select an eye area first"});
    // The pixels of the coming selection, columns 10 to 49 and rows 10 to 29, differ from the rest
    // by one step of blue. That is enough to tell which side of the edge a pixel came from.
    Show(MakePicture(60, 40, [](int X, int Y) {
        return X >= 10 && X < 50 && Y >= 10 && Y < 30 ? RGB(150, 60, 60) : RGB(150, 60, 61);
    }));
    auto Before = View().CopyPixelGraphic();
    View().SetSelectionLeft(10);
    View().SetSelectionTop(10);
    View().SetSelectionWidth(40);
    View().SetSelectionHeight(20);
    View().SetSelection(true);
    ASSERT_TRUE(View().Selection());
    WhenShown(frmRedEyeReduction, [&] {
        ExpectCentredOnScreen(*frmRedEyeReduction);
        EXPECT_TRUE(frmRedEyeReduction->windowFlags() & Qt::WindowStaysOnTopHint);
        const TPixelGraphic *Reduced = frmRedEyeReduction->PGRedEye()->PeekPixelGraphic();
        ASSERT_TRUE(Reduced);
        // The dialog's picture is the 40 x 20 selection alone, so (20, 10) is its middle and the
        // editor's (30, 20). The middle is blackened while the corner keeps its red: the reduction
        // does not fill the whole rectangle.
        EXPECT_EQ(Reduced->GetPixelColor(20, 10), RGB(0, 0, 0));
        EXPECT_EQ(Reduced->GetPixelColor(0, 0), RGB(150, 60, 60));
        // The work picture stays as the editor gave it.
        EXPECT_EQ(frmRedEyeReduction->EyePicture.GetPixelColor(20, 10), RGB(150, 60, 60));
        // A lower position lets fewer reds count.
        frmRedEyeReduction->Form()->tbReductionAmount->setValue(-50);
        // The eye's red is 150 too and no longer counts at this limit. The middle turning red
        // again shows that each move starts from the unreduced pixels and not from the last
        // result.
        EXPECT_EQ(frmRedEyeReduction->RedLimit, 150);
        EXPECT_EQ(frmRedEyeReduction->PGRedEye()->PeekPixelGraphic()->GetPixelColor(20, 10),
                  RGB(150, 60, 60));
        // Back to the first position, so that OK takes over the blackened middle.
        frmRedEyeReduction->Form()->tbReductionAmount->setValue(0);
        frmRedEyeReduction->Form()->BitBtn1->click();
    });
    Run("RedEyeReduction1");
    // Selection point (20, 10) lands at (10 + 20, 10 + 10). The next two lines check the
    // selection's corner and a pixel outside it, which both stay.
    EXPECT_EQ(Shown().GetPixelColor(30, 20), RGB(0, 0, 0));
    EXPECT_EQ(Shown().GetPixelColor(10, 10), RGB(150, 60, 60));
    EXPECT_EQ(Shown().GetPixelColor(5, 5), RGB(150, 60, 61));
    ExpectUndoRestores(*Before, "Red Eye Reduction");

    View().SetSelection(true);
    WhenShown(frmRedEyeReduction, [&] { frmRedEyeReduction->Form()->BitBtn2->click(); });
    Run("RedEyeReduction1");
    EXPECT_TRUE(SamePicture(Shown(), *Before));
    // Undo had been used up, so this text comes from the cancelled run: its copy is taken before
    // the user decides and is kept. ExpectUnchanged would fail here for that reason.
    EXPECT_EQ(Editor->Undo1()->text(), "Undo Red Eye Reduction");
}

TEST_F(EditorDialogsTest, BarrelAppliesOnItsThreadAndTheEditorTakesTheResult)
{
    auto Before = ShowPattern(50, 40);
    auto *Form = frmBarrel->Form();
    EXPECT_EQ(Form->ComboBox1->currentIndex(), 1);
    // OK before Apply changes nothing and says so.
    WhenShown(frmBarrel, [&] { Form->OKBtn->click(); });
    Run("RadialAdjustment1");
    EXPECT_EQ(Messages,
              QStringList{"You did not Apply a radial adjustment. Reopen and click \"Apply\" before "
                          "clicking \"OK\""});
    ExpectUnchanged(*Before);
    Messages.clear();

    // A value that is no number stops Apply and leaves the adjusted view as it was.
    WhenShown(frmBarrel, [&] {
        // btnSmBarrel is the Apply button. The work runs on a thread, so PGImage2 may be read only
        // after WaitForApply.
        Form->btnSmBarrel->click();
        frmBarrel->WaitForApply();
        const std::unique_ptr<TPixelGraphic> First = frmBarrel->PGImage2()->CopyPixelGraphic();
        ASSERT_TRUE(First);
        Form->eB->setText("x");
        Form->btnSmBarrel->click();
        // Read right after the click: the bad number is found before a thread is started.
        EXPECT_FALSE(frmBarrel->Applying());
        EXPECT_EQ(Messages, QStringList{"Invalid values entered!"});
        EXPECT_TRUE(SamePicture(*frmBarrel->PGImage2()->PeekPixelGraphic(), *First));
        // Put back because the next showing uses the fields as they stand, and its expected
        // picture has 0 in this place.
        Form->eB->setText("0");
        Form->CancelBtn->click();
    });
    Run("RadialAdjustment1");
    ExpectUnchanged(*Before);

    WhenShown(frmBarrel, [&] {
        Form->eA->setText("0.03");
        Form->btnSmBarrel->click();
        // Apply returns while its thread is at work, so this has to be read before the wait.
        EXPECT_TRUE(frmBarrel->Applying());
        frmBarrel->WaitForApply();
        EXPECT_EQ(frmBarrel->SB1()->Panels()[1]->GaugeAttrs().Position(), 0);
        // The status bar spans the dialog; its text panel is 200 pixels wide and the gauge beside it 50.
        EXPECT_GT(frmBarrel->SB1()->width(), 300);
        EXPECT_EQ(frmBarrel->SB1()->PanelRect(0).width(), 200);
        EXPECT_EQ(frmBarrel->SB1()->PanelRect(1).width(), 50);
        Form->ComboBox1->setCurrentIndex(0);
        // The combo box sets how the adjusted view is stretched; the dialog started with entry 1,
        // which is restored next.
        EXPECT_EQ(frmBarrel->PGImage2()->Stretch(), sNeverKAR);
        Form->ComboBox1->setCurrentIndex(1);
        Form->OKBtn->click();
    });
    Run("RadialAdjustment1");
    // The four numbers are the fields in order: the typed 0.03, the two zeros and eD's 1.
    EXPECT_TRUE(SamePicture(Shown(), *BarrelPicture(*Before, {0.03, 0, 0, 1})));
    // The dialog's result is gone once the editor has taken it, so a later OK cannot hand over an
    // old one.
    EXPECT_TRUE(frmBarrel->PGImage2()->IsEmpty());
    ExpectUndoRestores(*Before, "Radial Adjust");

    // The values outlive the program.
    Editor.reset();
    // The field eA is stored under this name. It is read after the editor is gone and before
    // another is made.
    EXPECT_EQ(ReadSetting(kSettingsKey, "RAOuter", ""), "0.03");
    MakeEditor();
    EXPECT_EQ(frmBarrel->Form()->eA->text(), "0.03");
    EXPECT_EQ(frmBarrel->Form()->eD->text(), "1");
}

TEST_F(EditorDialogsTest, BarrelTakesListDropsAndOpensItsHelp)
{
    SavePicture(Dir.path() + "/one.png", {30, 20}, Qt::blue);
    WriteBytes(Dir.path() + "/notes.txt", "text");
    // The canonical path has symbolic links resolved, so it matches the path in the messages even
    // where the temporary folder is reached through a link.
    const QString Folder = QDir(Dir.path()).canonicalPath();
    // The rows hold bare file names; the folder they belong to comes from here.
    SetThumbnailFolderSource([Folder] { return Folder; });
    QTreeWidget List;
    List.setProperty(kDragSourceTag, 2);
    for (const char *Name : {"one.png", "notes.txt"})
        new QTreeWidgetItem(&List, QStringList{Name});
    TPGImage *Original = frmBarrel->PGImage1();
    // Sends the view's own drag signals, as a real drag cannot be made here. Accept starts as
    // false, so a true can only come from the handler; the refusal further down starts from true
    // for the same reason.
    auto Drop = [&](int Row) {
        List.setCurrentItem(List.topLevelItem(Row));
        bool Accept = false;
        emit Original->PicBoxOnDragOver(Original->GetPicBox(), &List, 1, 1, dsDragMove, Accept);
        EXPECT_TRUE(Accept);
        emit Original->PicBoxOnDragDrop(Original->GetPicBox(), &List, 1, 1);
    };
    Drop(0);
    ASSERT_FALSE(Original->IsEmpty());
    EXPECT_EQ(Original->GetPictureWidth(), 30);
    Drop(1);
    EXPECT_EQ(Messages, QStringList{"Can't edit " + Folder + "/notes.txt"});
    bool Accept = true;
    emit Original->PicBoxOnDragOver(Original->GetPicBox(), Editor.get(), 1, 1, dsDragMove, Accept);
    EXPECT_FALSE(Accept);

    // A new original drops the result computed for the old one: OK without a new Apply is reported.
    auto Before = ShowPattern(50, 40);
    // The refused text file left its message in the list.
    Messages.clear();
    WhenShown(frmBarrel, [&] {
        frmBarrel->Form()->btnSmBarrel->click();
        frmBarrel->WaitForApply();
        ASSERT_FALSE(frmBarrel->PGImage2()->IsEmpty());
        // The drop comes while the dialog is open, after an Apply. The adjusted view must be
        // emptied, or OK would hand over the result of the former original.
        Drop(0);
        EXPECT_TRUE(frmBarrel->PGImage2()->IsEmpty());
        frmBarrel->Form()->OKBtn->click();
    });
    Run("RadialAdjustment1");
    EXPECT_EQ(Messages,
              QStringList{"You did not Apply a radial adjustment. Reopen and click \"Apply\" before "
                          "clicking \"OK\""});
    ExpectUnchanged(*Before);

    QList<QUrl> Opened;
    SetHelpFolder(MORVANE_HELP_DIR);
    SetHelpOpener([&](const QUrl &Url) {
        Opened.append(Url);
        return true;
    });
    frmBarrel->Form()->HelpBtn->click();
    // Asserted because first() may not be called on an empty list.
    ASSERT_EQ(Opened.size(), 1);
    EXPECT_TRUE(Opened.first().path().endsWith("/590.html")) << Opened.first().toString().toStdString();
}

TEST_F(EditorDialogsTest, SaveOptionsRoundTripTheLibrarySettings)
{
    auto *Form = frmFileSaveOptions->Form();
    // These settings are globals of the library, not of the editor. The values differ from those
    // put back at the end of the test, so a field that fell back to them would be noticed.
    JPEGWriteDCTMethod = 1;
    JPEGReadDCTMethod = 2;
    PxMWriteBinary = true;
    TIFFWriteCompression = 32773;
    TIFFWriteMotorola = true;
    TIFFWriteResolutionUnit = 2;
    TIFFWriteXResolution[0] = 72;
    ScreenGamma = 1.8;
    PNGWriteGamma = false;
    // Shown and confirmed unchanged, every setting keeps its value.
    WhenShown(frmFileSaveOptions, [&] {
        ExpectCentredOnScreen(*frmFileSaveOptions);
        EXPECT_TRUE(Form->JPEGWIntFastRB->isChecked());
        EXPECT_TRUE(Form->JPEGRFloatRB->isChecked());
        EXPECT_TRUE(Form->TIFFCompPackBitsRB->isChecked());
        EXPECT_EQ(Form->TIFFResHorizNEdit->text(), "72");
        EXPECT_EQ(Form->ScreenGammaEdit->text(), "1.8");
        Form->OKBtn->click();
    });
    Run("SaveOptions1");
    EXPECT_EQ(JPEGWriteDCTMethod, 1);
    EXPECT_EQ(JPEGReadDCTMethod, 2);
    EXPECT_TRUE(PxMWriteBinary);
    EXPECT_EQ(TIFFWriteCompression, 32773);
    EXPECT_TRUE(TIFFWriteMotorola);
    EXPECT_EQ(TIFFWriteResolutionUnit, 2);
    EXPECT_EQ(TIFFWriteXResolution[0], 72);
    EXPECT_DOUBLE_EQ(ScreenGamma, 1.8);
    EXPECT_FALSE(PNGWriteGamma);

    WhenShown(frmFileSaveOptions, [&] {
        Form->JPEGWFloatRB->setChecked(true);
        Form->tbImageQuality->setValue(55);
        Form->PXMASCIIRB->setChecked(true);
        Form->TIFFCMYKRB->setChecked(true);
        // A TIFF resolution is a fraction stored as two numbers, [0] over [1]. This field is the
        // lower number of the vertical one, so it arrives in TIFFWriteYResolution[1].
        Form->TIFFResVertDEdit->setText("3");
        Form->ScreenGammaEdit->setText("2.5");
        Form->OKBtn->click();
    });
    Run("SaveOptions1");
    EXPECT_EQ(JPEGWriteDCTMethod, 2);
    EXPECT_EQ(JPEGQuality, 55);
    EXPECT_FALSE(PxMWriteBinary);
    EXPECT_TRUE(TIFFWriteCMYK);
    EXPECT_EQ(TIFFWriteYResolution[1], 3);
    EXPECT_DOUBLE_EQ(ScreenGamma, 2.5);

    // Cancel, and a field without a number, change nothing.
    WhenShown(frmFileSaveOptions, [&] {
        Form->JPEGWIntPreciseRB->setChecked(true);
        Form->CancelBtn->click();
    });
    Run("SaveOptions1");
    EXPECT_EQ(JPEGWriteDCTMethod, 2);
    WhenShown(frmFileSaveOptions, [&] {
        // A valid change goes along with the bad number. Its staying out of JPEGWriteDCTMethod
        // shows that the fields are checked before the first of them is stored.
        Form->JPEGWIntPreciseRB->setChecked(true);
        Form->ScreenGammaEdit->setText("bright");
        Form->OKBtn->click();
    });
    Run("SaveOptions1");
    EXPECT_EQ(Messages, QStringList{"'bright' is not a valid floating point value"});
    EXPECT_EQ(JPEGWriteDCTMethod, 2);
    EXPECT_DOUBLE_EQ(ScreenGamma, 2.5);

    // Numbers that no picture can use are refused with the field named, and nothing is stored.
    const struct
    {
        QLineEdit *Edit;
        const char *Text, *Message;
    } Refused[] = {
        {Form->TIFFResHorizNEdit, "-72", "The TIFF resolution Horiz. may not be negative: '-72'"},
        {Form->TIFFResVertDEdit, "-1", "The TIFF resolution Vert. may not be negative: '-1'"},
        {Form->TIFFResHorizDEdit, "0", "The TIFF resolution Horiz. may not be a fraction over 0"},
        {Form->ScreenGammaEdit, "0", "The Screen Gamma must be greater than 0: '0'"},
        {Form->ScreenGammaEdit, "-2.2", "The Screen Gamma must be greater than 0: '-2.2'"},
    };
    for (const auto &Case : Refused) {
        Messages.clear();
        WhenShown(frmFileSaveOptions, [&] {
            Form->JPEGWIntPreciseRB->setChecked(true);
            // Just one field is spoilt in each case. The dialog fills its fields from the settings
            // at each showing, so the bad text of the case before is gone and one message is
            // expected.
            Case.Edit->setText(Case.Text);
            Form->OKBtn->click();
        });
        Run("SaveOptions1");
        EXPECT_EQ(Messages, QStringList{Case.Message}) << Case.Text;
        EXPECT_EQ(JPEGWriteDCTMethod, 2) << Case.Text;
        EXPECT_DOUBLE_EQ(ScreenGamma, 2.5) << Case.Text;
        EXPECT_EQ(TIFFWriteXResolution[0], 72) << Case.Text;
        EXPECT_EQ(TIFFWriteYResolution[1], 3) << Case.Text;
    }

    // Each showing of the editor puts the quality back to 80.
    Editor->show();
    // It was 55 since the second confirmed dialog, so 80 comes from the showing.
    EXPECT_EQ(JPEGQuality, 80);
    EXPECT_EQ(Form->tbImageQuality->value(), 80);
    // The globals outlive the fixture; without this the tests that run later in the same process
    // would start from the values above.
    ScreenGamma = kDefaultScreenGamma;
    JPEGWriteDCTMethod = 2;
    JPEGReadDCTMethod = 0;
    PxMWriteBinary = false;
    TIFFWriteCompression = 1;
    TIFFWriteMotorola = false;
    TIFFWriteCMYK = false;
    TIFFWriteResolutionUnit = 0;
    TIFFWriteXResolution[0] = 300;
    TIFFWriteYResolution[1] = 1;
    PNGWriteGamma = true;
}

// Sizes past the limits, low depths, selections reaching outside the picture and cut files, through
// the commands: no crash, and a refused size leaves the picture and offers no Undo.
TEST_F(EditorDialogsTest, HostileSizesDepthsAndCutFilesAreHandled)
{
    auto Before = ShowPattern(40, 30);
    WhenShown(frmResize, [&] {
        // With the lock off, the second number does not change the first.
        frmResize->Form()->cbMaintainRatio->setChecked(false);
        frmResize->Form()->eNewWidth->setText("99999");
        frmResize->Form()->eNewHeight->setText("99999");
        frmResize->Form()->OKBtn->click();
    });
    Run("Resize1");
    ExpectUnchanged(*Before);
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages.first().startsWith("Invalid size of picture: 99999 x 99999"))
        << Messages.first().toStdString();
    Messages.clear();
    WhenShown(frmBorder, [&] {
        // Nothing is checked here but that the command comes back. The message list at the end of
        // the test also shows that it said nothing.
        frmBorder->Form()->eWidth->setText("2000000000");
        frmBorder->Form()->OKBtn->click();
    });
    Run("Border1");
    // 8-bit picture, selection half outside the top left corner.
    auto Eight = std::make_unique<TPixelGraphic>();
    Eight->SetSize(30, 20, pgbc8);
    Eight->SetPaletteIdent(pGray256);
    Show(std::move(Eight));
    // The selection covers -10 to 9 both ways, so just its lower right 10 x 10 pixels lie in the
    // picture.
    View().SetSelectionLeft(-10);
    View().SetSelectionTop(-10);
    View().SetSelectionWidth(20);
    View().SetSelectionHeight(20);
    View().SetSelection(true);
    WhenShown(frmRedEyeReduction, [&] { frmRedEyeReduction->Form()->BitBtn1->click(); });
    Run("RedEyeReduction1");
    for (int Bits : {1, 4}) {
        auto Low = std::make_unique<TPixelGraphic>();
        // One pixel wide, so an effect finds no neighbour to the side.
        Low->SetSize(1, 3, TPGBitCount(Bits == 1 ? pgbc1 : pgbc4));
        Low->SetPaletteIdent(Bits == 1 ? pBlackWhite : pSys16);
        Show(std::move(Low));
        // The picture is not renewed between these, so each effect and then the barrel work on
        // what the one before left.
        for (const char *Name : {"SprayPaint1", "BWNoise1", "ColorNoise1", "Mosaic1"}) {
            WhenShown(frmNewEFX, [&] {
                frmNewEFX->TrackBar1()->setValue(100);
                frmNewEFX->Form()->BitBtn1->click();
            });
            Run(Name);
        }
        WhenShown(frmBarrel, [&] {
            frmBarrel->Form()->btnSmBarrel->click();
            frmBarrel->WaitForApply();
            frmBarrel->Form()->OKBtn->click();
        });
        Run("RadialAdjustment1");
    }
    // A truncated picture dropped on the barrel's original.
    SavePicture(Dir.path() + "/whole.jpg", {300, 200}, Qt::blue);
    const QByteArray Bytes = ReadBytes(Dir.path() + "/whole.jpg");
    ASSERT_NE(Bytes, kMissingFile);
    // The four files that are not .jpg hold the first 30 bytes of the same JPEG, so their names
    // and contents disagree as well.
    for (const char *Name : {"cut.jpg", "cut.png", "cut.gif", "cut.bmp", "cut.tif"})
        WriteBytes(Dir.path() + "/" + Name,
                   Bytes.left(QString(Name).endsWith("jpg") ? Bytes.size() / 2 : 30));
    const QString Folder = QDir(Dir.path()).canonicalPath();
    SetThumbnailFolderSource([Folder] { return Folder; });
    QTreeWidget List;
    List.setProperty(kDragSourceTag, 2);
    for (const char *Name : {"cut.jpg", "cut.png", "cut.gif", "cut.bmp", "cut.tif"})
        new QTreeWidgetItem(&List, QStringList{Name});
    TPGImage *Original = frmBarrel->PGImage1();
    for (int Row = 0; Row < 5; ++Row) {
        List.setCurrentItem(List.topLevelItem(Row));
        emit Original->PicBoxOnDragDrop(Original->GetPicBox(), &List, 1, 1);
    }
    // The half JPEG loads as far as it goes; the others hold no picture.
    QStringList Refused;
    for (const char *Name : {"cut.png", "cut.gif", "cut.bmp", "cut.tif"})
        Refused << "Can't edit " + Folder + "/" + Name;
    // The list was last cleared before the border step, so this also shows that the border, red
    // eye, effect and barrel commands in between raised no message.
    EXPECT_EQ(Messages, Refused);
}
