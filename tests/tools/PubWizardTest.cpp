/*
 * Drives the web publishing wizard through its own widgets, looked up by object name, and checks
 * what the user would see and which files land on disk. Each test runs on fresh album, preferences
 * and wizard windows, with the home folder, the browser call and the message boxes redirected into
 * a temporary folder and two string lists. Pictures go into the album and the frame setup into the
 * preferences, the wizard picks both up, and publishing writes the pages that CheckPublishedFolder
 * or ReadWhole then reads back. Tests that need the modal run queue their clicks on zero timers
 * first, because the call that shows the wizard does not return until it closes.
 */
#include "tools/PubWizard.h"

#include "PublishedFolder.h"
#include "common/TestFiles.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PGFileFilter.h"
#include "imagelib/gui/PGOpenDialog.h"
#include "platform/help/Help.h"
#include "platform/shell/ShellFolder.h"
#include "tools/APrefs.h"
#include "tools/Acquire.h"
#include "tools/Album.h"
#include "tools/controls/ColorButton.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Owns the redirected surroundings of one test. The windows are reached through globals and the
// shell environment is shared by the whole process, so both are put back after every test. The
// callbacks capture this, so they must not outlive the fixture.
class PubWizardTest : public ::testing::Test
{
protected:
    // The redirected environment is in place before the windows are created, so whenever they read
    // the home folder they get the temporary one.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        RegisterStandardFileFormats();
        // Only Home and OpenUrl are changed in a copy; the other entries keep working as they
        // were, and the untouched original is what TearDown restores.
        Saved = GetShellEnvironment();
        ShellEnvironment Environment = Saved;
        Environment.Home = Dir.path();
        // Returning true reports success, so a test sees the path of a successful open. The local
        // path is stored instead of the URL, which lets tests compare it with plain file names.
        Environment.OpenUrl = [this](const QUrl &Url) {
            Opened << Url.toLocalFile();
            return true;
        };
        SetShellEnvironment(Environment);
        CreateAlbumWindows();
        // A real message box would wait for a user and hang the run. All three windows write to
        // the same list, so an empty list means that none of the three complained.
        fAlbum->MessageBox = [this](const QString &Text) { Messages << Text; };
        fAPrefs->MessageBox = [this](const QString &Text) { Messages << Text; };
        frmPubWizard->MessageBox = [this](const QString &Text) { Messages << Text; };
        Wizard = frmPubWizard;
    }

    // The windows go first, while the environment is still redirected, so nothing they do on the
    // way out reaches the real one.
    void TearDown() override
    {
        DestroyAlbumWindows();
        SetShellEnvironment(Saved);
    }

    // Writes pic0.png, pic1.png and so on, 40 x 30 each, and enters them in the album. The third
    // value of an entry cycles through 0 to 3; pic1 has 1, which is why it is expected to come out
    // as 30 x 40 after publishing.
    void AddPictures(int Count)
    {
        for (int Index = 0; Index < Count; ++Index) {
            const QString Path = Dir.path() + QString("/pic%1.png").arg(Index);
            SavePicture(Path, {40, 30});
            fAlbum->AddEntry({Path, QString("Picture %1").arg(Index), Index % 4});
        }
    }

    // Looks a widget up by type and object name; both must match. A failed lookup is reported with
    // the name but does not stop the test, and the null pointer is returned, so callers depend on
    // giving a name that exists.
    template <typename T> T *Child(const char *Name) const
    {
        T *Found = Wizard->findChild<T *>(Name);
        EXPECT_NE(Found, nullptr) << Name;
        return Found;
    }
    // The index counts from 0, so the last page of the wizard, where Next publishes, is 5.
    int Page() const { return Child<QStackedWidget>("PageControl1")->currentIndex(); }
    // Sends a real press and release instead of calling the slot, so a disabled button does not
    // react, just as for a user.
    void Click(const char *Name) { QTest::mouseClick(Child<QPushButton>(Name), Qt::LeftButton); }

    QTemporaryDir Dir;
    ShellEnvironment Saved;
    TfrmPubWizard *Wizard = nullptr;
    QStringList Messages;
    QStringList Opened;
};

// Walks the whole way from the first page to the finished folder, using the buttons alone.
TEST_F(PubWizardTest, NextAndBackStepThroughThePagesMakeTheFolderAndPublish)
{
    AddPictures(7);
    fAPrefs->SetCols(3);
    fAPrefs->SetRows(2);
    Wizard->show();
    const QString Folder = Dir.path() + "/MyAlbum";
    EXPECT_EQ(Child<QLineEdit>("eWebFolder")->text(), Folder);
    // Seven pictures at 3 x 2 = 6 to a page fill one page and start a second.
    EXPECT_EQ(Child<QLabel>("ePageCount")->text(), "2 pages");
    EXPECT_EQ(Page(), 0);
    // Back on the first page has nowhere to go and must leave the index at 0.
    Click("Button1");
    EXPECT_EQ(Page(), 0);
    Click("Button2");
    Click("Button2");
    ASSERT_EQ(Page(), 2);
    // A missing folder is made on the first Next, which stays to show it; the second moves on.
    Click("Button2");
    EXPECT_EQ(Page(), 2);
    EXPECT_TRUE(QFileInfo(Folder).isDir());
    Click("Button2");
    EXPECT_EQ(Page(), 3);
    Click("Button1");
    EXPECT_EQ(Page(), 2);
    // With this choice the text under a picture is the name of the published file, so the page is
    // later searched for pic0.jpg and not for "Picture 0".
    Child<QRadioButton>("rbFilename")->setChecked(true);
    Child<QLineEdit>("eTitle")->setText("Trip");
    EXPECT_EQ(Wizard->MVColorButton1()->GetColor(), 0xFFFFFFu);
    EXPECT_EQ(Wizard->MVColorButton1()->PaletteIndex(), 1);
    // Colours are held with red in the lowest byte, so 255 is pure red and has to appear in the
    // page as #FF0000.
    Wizard->MVColorButton2()->SetColor(255);
    // Three steps take the wizard from page 2 to page 5 without publishing; the next click is the
    // one that does.
    for (int Step = 0; Step < 3; ++Step)
        Click("Button2");
    ASSERT_EQ(Page(), 5);
    // Publishing runs to its end inside this click, so the results can be checked straight away.
    // Afterwards the wizard stays open on the same page, with both buttons usable and the progress
    // bar back at 0, ready for another run.
    Click("Button2");
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
    EXPECT_TRUE(Wizard->isVisible());
    EXPECT_EQ(Page(), 5);
    EXPECT_TRUE(Child<QPushButton>("Button1")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>("Button2")->isEnabled());
    EXPECT_EQ(Child<QProgressBar>("ProgressBar1")->value(), 0);
    // Only the first page is opened. Two pages are numbered from 1; a single page is called
    // myphotos.html without a number, as other tests here show.
    EXPECT_EQ(Opened, QStringList(Folder + "/myphotos_1.html"));
    const TPublishedFolder Published = CheckPublishedFolder(Folder, {"myphotos_1.html", "myphotos_2.html"});
    // Every picture yields two JPEG files that the pages reach, so 7 pictures give 14.
    EXPECT_EQ(Published.Pictures.size(), 14);
    EXPECT_EQ(Published.Pictures["pic1.jpg"], QSize(30, 40)); // turned a quarter
    EXPECT_TRUE(Published.Pages["myphotos_1.html"].contains("<title>Trip</title>"));
    EXPECT_TRUE(Published.Pages["myphotos_1.html"].contains("<BR>pic0.jpg</a>"));
    EXPECT_TRUE(Published.Pages["myphotos_2.html"].contains("\r\n<body bgcolor=\"#FFFFFF\">\r\n"));
    EXPECT_TRUE(Published.Pages["myphotos_2.html"].contains("\r\n<font color=\"#FF0000\">\r\n"));
}

// Checks both directions of the link between wizard and preferences: showing the wizard copies the
// setup in, and editing on either side while it is open reaches the other.
TEST_F(PubWizardTest, ShowingTakesFrameSetupAndChangesGoBack)
{
    AddPictures(7);
    fAPrefs->SetCols(2);
    fAPrefs->SetRows(1);
    fAPrefs->SetPrintFrames(true);
    fAPrefs->SetCaptionOption(2);
    // Set before showing to prove that the quality is not carried over: showing the wizard puts it
    // back to 80.
    Child<QSlider>("tbImageQuality")->setValue(30);
    Wizard->show();
    EXPECT_EQ(Child<QSpinBox>("udCols")->value(), 2);
    EXPECT_EQ(Child<QSpinBox>("udRows")->value(), 1);
    EXPECT_TRUE(Child<QCheckBox>("cbPrintFrames")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>("rbCaption")->isChecked());
    EXPECT_EQ(Child<QSlider>("tbImageQuality")->value(), 80);
    // At 2 x 1 a page holds 2 pictures, so 7 pictures need 4 pages; with 4 columns below, a page
    // holds 4 and 2 pages are enough. The label has to follow without the wizard being shown
    // again.
    EXPECT_EQ(Child<QLabel>("ePageCount")->text(), "4 pages");
    Child<QSpinBox>("udCols")->setValue(4);
    EXPECT_EQ(fAPrefs->Cols(), 4);
    EXPECT_EQ(Child<QLabel>("ePageCount")->text(), "2 pages");
    // The spin box stops at its minimum of 1, so a page can never be left with no rows to put
    // pictures in.
    Child<QSpinBox>("udRows")->setValue(0);
    EXPECT_EQ(Child<QSpinBox>("udRows")->value(), 1);
    Child<QCheckBox>("cbPrintFrames")->setChecked(false);
    EXPECT_FALSE(fAPrefs->PrintFrames());
    Child<QCheckBox>("cbAutoSharpen")->setChecked(false);
    EXPECT_FALSE(Child<QSlider>("tbSharpeningFactor")->isEnabled());
    // Button 1 of the preferences' caption group stands for the file name, as option 2 stood for
    // the caption above. The click is made on the preferences side and must move the wizard's own
    // radio button.
    fAPrefs->rgCaption()->button(1)->click();
    EXPECT_TRUE(Child<QRadioButton>("rbFilename")->isChecked());
}

TEST_F(PubWizardTest, AnEmptyAlbumClosesTheWizardAtTheLastPage)
{
    Wizard->show();
    EXPECT_EQ(Child<QLabel>("ePageCount")->text(), "0 pages");
    // Jumps straight to the last page, past the folder page, so the message about the empty album
    // is the only one that can be expected.
    Child<QStackedWidget>("PageControl1")->setCurrentIndex(5);
    Click("Button2");
    EXPECT_EQ(Messages, QStringList("You need to have some image files added to the Album list!"));
    EXPECT_FALSE(Wizard->isVisible());
    EXPECT_TRUE(Opened.isEmpty());
}

// Goes through the folder problems one after another in the same window, clearing the message list
// between them so that each comparison covers one step only.
TEST_F(PubWizardTest, FolderFailuresAreShownAndNothingOpens)
{
    AddPictures(2);
    fAPrefs->SetCols(3);
    fAPrefs->SetRows(2);
    // A regular file stands where a parent folder would be needed, so creating /file/web below it
    // fails whatever rights the tests run with.
    WriteBytes(Dir.path() + "/file");
    Wizard->show();
    Child<QLineEdit>("eWebFolder")->setText(Dir.path() + "/file/web");
    Child<QStackedWidget>("PageControl1")->setCurrentIndex(2);
    Click("Button2");
    EXPECT_EQ(Page(), 2);
    EXPECT_EQ(Messages, QStringList("Error creating folder " + Dir.path() +
                                    "/file/web\r\nPlease use a standard windows path like C:\\MyWebPages"));
    Messages.clear();
    // Publishing tries the folder again on its own and does not rely on the folder page having
    // been passed. It reports with a different text and takes the user back to page 1.
    Child<QStackedWidget>("PageControl1")->setCurrentIndex(5);
    Click("Button2");
    EXPECT_EQ(Messages, QStringList("Cannot create " + Dir.path() + "/file/web"));
    EXPECT_EQ(Page(), 1);
    // A relative folder would land wherever the program started; it is refused like one that
    // cannot be made.
    Messages.clear();
    // The unique name of the temporary folder is added so that the relative name cannot already
    // exist in the working folder, which would upset the check that nothing was created there.
    const QString Relative = "relative-web-" + QFileInfo(Dir.path()).fileName();
    Child<QLineEdit>("eWebFolder")->setText(Relative);
    Child<QStackedWidget>("PageControl1")->setCurrentIndex(2);
    Click("Button2");
    EXPECT_EQ(Page(), 2);
    Child<QStackedWidget>("PageControl1")->setCurrentIndex(5);
    Click("Button2");
    // The list was not cleared between the two clicks, so it holds the folder page's message first
    // and the publishing message second.
    EXPECT_EQ(Messages, QStringList({"Error creating folder " + Relative +
                                         "\r\nPlease use a standard windows path like C:\\MyWebPages",
                                     "Cannot create " + Relative}));
    EXPECT_FALSE(QFileInfo::exists(Relative));
    // A page that cannot be written keeps the browser shut.
    Messages.clear();
    const QString Folder = Dir.path() + "/web";
    // A folder that bears the page's name makes the write fail, while the web folder itself is
    // fine. Two pictures at 6 to a page give the single page myphotos.html.
    QDir().mkpath(Folder + "/myphotos.html");
    Child<QLineEdit>("eWebFolder")->setText(Folder);
    Child<QStackedWidget>("PageControl1")->setCurrentIndex(5);
    Click("Button2");
    EXPECT_EQ(Messages, QStringList("Error writing file: " + Folder + "/myphotos.html"));
    EXPECT_TRUE(Opened.isEmpty());
}

// Replaces the help opener and both browse callbacks, so no outside window appears and each
// button's effect can be read from the wizard's edits.
TEST_F(PubWizardTest, HelpBrowseAndTheAlbumButtonReachTheWizard)
{
    SetHelpFolder(MORVANE_HELP_DIR);
    QStringList Help;
    SetHelpOpener([&Help](const QUrl &Url) {
        Help << Url.fileName();
        return true;
    });
    // The folder callback hands its result back through the reference and uses the return value to
    // say that the user accepted.
    Wizard->BrowseFolder = [](QString &Folder) {
        Folder = "/chosen";
        return true;
    };
    Wizard->BrowseBackground = [] { return QString("/backgrounds/paper.jpg"); };
    Wizard->show();
    Click("Button4");
    EXPECT_EQ(Help, QStringList("560.html"));
    Click("Button5");
    EXPECT_EQ(Child<QLineEdit>("eWebFolder")->text(), "/chosen");
    Click("Button6");
    EXPECT_EQ(Child<QLineEdit>("eBGImage")->text(), "/backgrounds/paper.jpg");
    // The opener refers to the local list Help, so it has to be removed before this function
    // returns; the help settings are not part of what TearDown restores.
    SetHelpOpener({});
    SetHelpFolder(QString());
    Wizard->hide();
    // The album's button shows the wizard modally; closing it ends the run.
    QTimer::singleShot(0, Wizard, [this] {
        EXPECT_TRUE(Wizard->isVisible());
        Click("Button3");
    });
    // The trigger returns only when the modal run is over, so the timer that closes the wizard
    // must have been queued before it.
    fAlbum->Action("ToolButton9")->trigger();
    EXPECT_FALSE(Wizard->isVisible());
}

TEST_F(PubWizardTest, TheQualitySliderRisesTowardsHighest)
{
    Wizard->show();
    Child<QStackedWidget>("PageControl1")->setCurrentIndex(1);
    auto *Slider = Child<QSlider>("tbImageQuality");
    // Gives the horizontal centre of the handle, in the wizard's coordinates, after setting a
    // value. The style option is filled in by hand because QSlider keeps its own way of filling it
    // protected.
    const auto HandleX = [this, Slider](int Value) {
        Slider->setValue(Value);
        QStyleOptionSlider Option;
        Option.initFrom(Slider);
        Option.orientation = Slider->orientation();
        Option.minimum = Slider->minimum();
        Option.maximum = Slider->maximum();
        Option.sliderPosition = Option.sliderValue = Slider->value();
        // For a left to right layout this is simply the inverted appearance; a right to left
        // layout flips it once more. Without it the style would compute the handle for the
        // unmirrored slider and the distances below would be reversed.
        Option.upsideDown = Slider->invertedAppearance() != (Slider->layoutDirection() == Qt::RightToLeft);
        const QRect Handle =
            Slider->style()->subControlRect(QStyle::CC_Slider, &Option, QStyle::SC_SliderHandle, Slider);
        return Slider->mapTo(Wizard, Handle.center()).x();
    };
    // Both labels are mapped to the same wizard coordinates as the handle, so the distances can be
    // compared whatever the nesting of the widgets.
    const int Highest = Child<QLabel>("Label6")->mapTo(Wizard, QPoint()).x();
    const int Lowest = Child<QLabel>("Label7")->mapTo(Wizard, QPoint()).x();
    ASSERT_EQ(Child<QLabel>("Label6")->text(), "Highest");
    // The handle of quality 100 sits by "Highest", that of quality 10 by "Lowest".
    EXPECT_LT(std::abs(HandleX(100) - Highest), std::abs(HandleX(100) - Lowest));
    EXPECT_LT(std::abs(HandleX(10) - Lowest), std::abs(HandleX(10) - Highest));
    // The arrow keys move the handle the way it points.
    Slider->setValue(50);
    Slider->setFocus();
    // "Highest" is on the left, so moving the handle right has to lower the value from 50.
    QTest::keyClick(Slider, Qt::Key_Right);
    EXPECT_LT(Slider->value(), 50);
}

// The folder is checked when the user leaves its edit, not when the focus leaves with the window.
TEST_F(PubWizardTest, LeavingTheFolderEditChecksItButClosingDoesNot)
{
    WriteBytes(Dir.path() + "/file");
    const QString Bad = Dir.path() + "/file/web";
    auto *Edit = Child<QLineEdit>("eWebFolder");
    // Brings the wizard to the point where the edit has the focus and holds a folder that cannot
    // be made. The window is activated and events are processed because a widget only gets the
    // focus in an active window. The ASSERT leaves just this lambda, not the test.
    const auto ShowWithFocusInTheEdit = [&] {
        Wizard->show();
        QApplication::setActiveWindow(Wizard);
        Child<QStackedWidget>("PageControl1")->setCurrentIndex(2);
        Edit->setFocus();
        Edit->setText(Bad);
        QApplication::processEvents();
        ASSERT_TRUE(Edit->hasFocus());
    };
    ShowWithFocusInTheEdit();
    // The wizard is closed twice from the same state, by its button and by Escape, and neither way
    // may bring up the folder message.
    Click("Button3");
    EXPECT_FALSE(Wizard->isVisible());
    ShowWithFocusInTheEdit();
    QTest::keyClick(Edit, Qt::Key_Escape);
    EXPECT_FALSE(Wizard->isVisible());
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
    ShowWithFocusInTheEdit();
    // Here the focus moves to another widget of the same window, which counts as leaving the edit.
    // Exactly one message is expected, and the focus returns to the edit so the user can correct
    // the text.
    Child<QPushButton>("Button5")->setFocus();
    EXPECT_EQ(Messages, QStringList("Error creating folder " + Bad +
                                    "\r\nPlease use a standard windows path like C:\\MyWebPages"));
    EXPECT_TRUE(Edit->hasFocus());
}

// Close pressed while the album's button has the wizard publishing: the run stops after the
// picture at hand, the pages hold what was done and the browser stays shut.
TEST_F(PubWizardTest, ClosingWhilePublishingStopsAndOpensNothing)
{
    AddPictures(6);
    const QString Folder = Dir.path() + "/web";
    // Two nested timers set the order. The outer one fires once the modal run has started; it
    // queues the inner one and only then clicks Next, so the inner one fires while publishing
    // handles events.
    QTimer::singleShot(0, Wizard, [this, Folder] {
        Child<QLineEdit>("eWebFolder")->setText(Folder);
        Child<QStackedWidget>("PageControl1")->setCurrentIndex(5);
        QTimer::singleShot(0, Wizard, [this] {
            EXPECT_TRUE(Wizard->Publishing());
            Click("Button3");
        });
        // This click does not return until publishing has ended, so the press of Close has to be
        // queued ahead of it.
        Click("Button2");
    });
    fAlbum->Action("ToolButton9")->trigger();
    EXPECT_FALSE(Wizard->isVisible());
    EXPECT_FALSE(Wizard->Publishing());
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
    const TPublishedFolder Published = CheckPublishedFolder(Folder, {"myphotos.html"});
    // Six complete pictures would give 12 files. At least one pair must be there and at least one
    // file missing, while CheckPublishedFolder makes sure the shortened page links only to files
    // that exist.
    EXPECT_GE(Published.Pictures.size(), 2);
    EXPECT_LT(Published.Pictures.size(), 12);
}

// The background chosen in the dialog is a file the pages must reach; the same place typed over is
// the user's text.
TEST_F(PubWizardTest, AChosenBackgroundIsCopiedAndTypedTextStaysAsTyped)
{
    AddPictures(2);
    // The space and the # make the name a test of escaping: in a link they must become %20 and
    // %23, since a bare # would start a fragment and cut the name short.
    const QString Chosen = Dir.path() + "/paper #2.png";
    SavePicture(Chosen, {4, 4});
    const QString Folder = Dir.path() + "/web";
    Wizard->show();
    Child<QSpinBox>("udCols")->setValue(2); // both pictures on one page, myphotos.html
    Child<QLineEdit>("eWebFolder")->setText(Folder);
    Child<QCheckBox>("cbUseBGImage")->setChecked(true);
    Wizard->BrowseBackground = [Chosen] { return Chosen; };
    Click("Button6");
    TWebPublishOptions Options = Wizard->PublishOptions();
    EXPECT_EQ(Options.BackgroundFile, Chosen);
    // Called directly, without the page steps, so this also covers a web folder that no Next click
    // has prepared.
    Wizard->WritePublishPages();
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
    EXPECT_TRUE(
        ReadWhole(Folder + "/myphotos.html").contains("\r\n<body background=\"paper%20%232.png\">\r\n"));
    // The copy keeps the plain name, since escaping belongs to the link alone, and its bytes equal
    // those of the chosen file.
    EXPECT_EQ(ReadWhole(Folder + "/paper #2.png"), ReadWhole(Chosen));

    // Typing ends the tie to the chosen file: BackgroundFile becomes empty, so nothing is to be
    // copied, and the text goes into the page unescaped.
    Child<QLineEdit>("eBGImage")->setText("images/paper #2.png");
    Options = Wizard->PublishOptions();
    EXPECT_TRUE(Options.BackgroundFile.isEmpty());
    Wizard->WritePublishPages();
    EXPECT_TRUE(
        ReadWhole(Folder + "/myphotos.html").contains("\r\n<body background=\"images/paper #2.png\">\r\n"));
    Wizard->hide();
}

// A window that names its own types shows those in its open dialog, not the library's whole list.
TEST_F(PubWizardTest, OpenDialogsShowTheTypesTheirWindowGives)
{
    TfrmAcquire Editor;
    // Open has to block until the dialog closes, since the result is compared right after it
    // returns; the timer below does the closing.
    const struct
    {
        const char *What;
        TPGOpenDialog *Dialog;
        std::function<void()> Open;
    } Cases[] = {
        {"wizard's background", Wizard->PGOpenDialog1(), [this] { Wizard->Button6Click(); }},
        {"editor's open", Editor.PGOpenDialog1(), [&Editor] { Editor.PGOpenDialog1()->Execute(); }},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.What);
        ASSERT_NE(C.Dialog, nullptr);
        const QString Own = C.Dialog->Filter();
        QStringList Shown;
        QTimer Answer;
        // Fires every 10 ms from inside the dialog's own event loop. Ticks before the form is
        // visible do nothing; the first one after that records the filters and rejects the form,
        // which lets Open return.
        QObject::connect(&Answer, &QTimer::timeout, [&Shown, Dialog = C.Dialog] {
            if (QFileDialog *Form = Dialog->Form(); Form && Form->isVisible()) {
                Shown = Form->nameFilters();
                Form->reject();
            }
        });
        Answer.start(10);
        C.Open();
        // If no form had been seen, Shown would still be empty and differ from the dialog's own
        // list.
        EXPECT_EQ(Shown, PGNameFilters(Own));
    }
    // The comparison above only shows that both lists agree, so the wizard's three types are also
    // spelled out here.
    EXPECT_EQ(PGNameFilters(Wizard->PGOpenDialog1()->Filter()),
              QStringList({"JPG - JPEG (JFIF compliant) (*.jpg)", "GIF - Graphic Interchange Format (*.gif)",
                           "PNG - Portable Network Graphics (*.png)"}));
}

} // namespace
