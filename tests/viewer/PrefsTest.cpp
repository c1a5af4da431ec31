// The preferences dialog driven from the main window: the "FileTypes" flags and the list they
// choose, the deletion choice in force at once and after a restart, the editors, and Associate
// writing into a temporary XDG tree, with the hourglass gone also when that fails.
#include "viewer/Prefs.h"
#include "imagelib/formats/StandardFormats.h"
#include "platform/associations/Associations.h"
#include "platform/settings/Settings.h"
#include "platform/shell/ShellFolder.h"
#include "tests/common/TemporaryUserFolders.h"
#include "tests/common/TestFiles.h"
#include "viewer/Form1.h"
#include "viewer/NView.h"
#include "viewer/Program.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Runs the real main window over a temporary folder of three pictures and scripts the preferences
// dialog from inside. Start replaces the window's modal dialog call with a lambda that shows the
// dialog, runs Fill while it is open and returns the result Fill left. A test sets Fill itself, or
// through SetPreferences when OK should be pressed, triggers the menu action and then compares
// stored settings, globals such as DeletionMode and the file list. SetUp has to store the folder
// before Start creates the window. Stop followed by Start acts as a restart, as the settings stay
// in the temporary user folders.
class PrefsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStandardFileFormats();
        ASSERT_TRUE(Dir.isValid() && UserDir.isValid());
        for (const char *Name : {"a.png", "b.jpg", "c.bmp"})
            SavePicture(Folder() + '/' + Name, {20, 10});
        WriteSetting(kSettingsKey, "Directory", Folder());
    }
    void TearDown() override
    {
        // TearDown also runs after a SetUp that failed, when there may be no window yet; Stop
        // returns early then.
        Stop();
    }
    QString Folder() const { return QDir(Dir.path()).canonicalPath(); }

    void Start()
    {
        CreateLongLivedWindows({});
        Form1->MessageBox = [this](const QString &Text) { Messages.append(Text); };
        Form1->ConfirmBox = [](const QString &) { return true; };
        // Takes the place of the modal loop. The result starts as Rejected, so a dialog that
        // nobody closes counts as cancelled. Dialogs other than the preferences are only recorded
        // and hidden again, and Fill is not run for them.
        Form1->ExecDialog = [this](QDialog *Dialog) {
            Dialog->setResult(QDialog::Rejected);
            Dialog->show();
            Shown.append(Dialog->objectName());
            if (Dialog == fPrefs && Fill)
                Fill();
            const int Result = Dialog->result();
            Dialog->hide();
            return Result;
        };
        // These belong to the dialog object, so they are set again after each creation of the
        // windows. Without them Associate would write outside the temporary tree.
        fPrefs->AssociationPlaces.ApplicationsFolder = UserDir.path() + "/data/applications";
        fPrefs->AssociationPlaces.IconsFolder = UserDir.path() + "/data/icons";
        fPrefs->AssociationPlaces.ConfigFolder = UserDir.path() + "/config";
        Form1->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    }
    void Stop()
    {
        if (!Form1)
            return;
        Form1->close();
        DestroyLongLivedWindows();
    }
    // Opens File > Set Preferences..., lets Change fill the dialog and presses OK.
    void SetPreferences(const std::function<void()> &Change)
    {
        // Change is held by reference and lives only as long as this call. The action therefore
        // has to run Fill before trigger returns, and Fill is emptied afterwards so that a later
        // opening cannot reach it.
        Fill = [&] {
            Change();
            QTest::mouseClick(fPrefs->BitBtn1(), Qt::LeftButton);
        };
        Form1->Action("SetPreferences1")->trigger();
        Fill = nullptr;
    }
    QStringList Names() const
    {
        QStringList Result;
        for (int I = 0; I < Form1->SLV1()->topLevelItemCount(); ++I)
            Result.append(Form1->SLV1()->topLevelItem(I)->text(0));
        return Result;
    }
    QStringList Ticked() const
    {
        QStringList Result;
        for (int I = 0; I < 10; ++I)
            if (fPrefs->TypeBox(I)->isChecked())
                Result.append(kFileTypeNames[I]);
        return Result;
    }

    QTemporaryDir Dir;
    TTemporaryUserFolders UserDir;
    QStringList Messages, Shown;
    // Run once each time the preferences open; while it is empty they close at once as cancelled.
    std::function<void()> Fill;
};

TEST_F(PrefsTest, FileTypesRoundTripAndChooseTheList)
{
    Start();
    EXPECT_TRUE(Form1->Action("SetPreferences1")->isEnabled());
    EXPECT_EQ(Names(), QStringList({"a.png", "b.jpg", "c.bmp"}));
    // This test has stored no FileTypes value yet, and without one all ten boxes are ticked.
    SetPreferences([&] {
        EXPECT_EQ(Ticked().size(), 10);
        for (int I = 0; I < 10; ++I)
            fPrefs->TypeBox(I)->setChecked(false);
    });
    EXPECT_EQ(ReadProgramSetting("FileTypes"), "0000000000");
    EXPECT_TRUE(Names().isEmpty());
    EXPECT_EQ(Form1->FileMasks(), "");
    // View All Files still lists them.
    Form1->Action("ViewAllFiles1")->trigger();
    EXPECT_EQ(Names(), QStringList({"a.png", "b.jpg", "c.bmp"}));
    // Switched back, so that the ticked types decide the list again in the next step.
    Form1->Action("ViewAllFiles1")->trigger();

    SetPreferences([&] {
        EXPECT_TRUE(Ticked().isEmpty());
        fPrefs->TypeBox(0)->setChecked(true);
        fPrefs->TypeBox(7)->setChecked(true);
    });
    // One digit for each box, in box order: boxes 0 and 7 give a 1 in the first and eighth places.
    // They stand for JPG and PNG, so c.bmp drops out of the list.
    EXPECT_EQ(ReadProgramSetting("FileTypes"), "1000000100");
    EXPECT_EQ(Names(), QStringList({"a.png", "b.jpg"}));

    // A short value ticks only what it holds; Cancel writes nothing.
    WriteSetting(kSettingsKey, "FileTypes", "01");
    // With "01" the first digit leaves box 0 clear, the second ticks box 1, and the eight boxes
    // without a digit stay clear. Set directly, because SetPreferences would press OK.
    Fill = [&] {
        EXPECT_EQ(Ticked(), QStringList({"GIF"}));
        fPrefs->TypeBox(2)->setChecked(true);
        fPrefs->reject();
    };
    Form1->Action("SetPreferences1")->trigger();
    EXPECT_EQ(ReadProgramSetting("FileTypes"), "01");
}

TEST_F(PrefsTest, PermanentDeletionIsInForceAtOnceAndAfterARestart)
{
    Start();
    EXPECT_EQ(DeletionMode, 0);
    SetPreferences([&] {
        EXPECT_EQ(fPrefs->DeletionType(), 0);
        EXPECT_TRUE(fPrefs->cbConfirmDeletions()->isChecked());
        fPrefs->PageControl1()->setCurrentIndex(1);
        fPrefs->SetDeletionType(1);
        fPrefs->cbConfirmDeletions()->setChecked(false);
    });
    EXPECT_EQ(DeletionMode, 1);
    EXPECT_FALSE(ConfirmDeletions);
    EXPECT_EQ(ReadProgramSetting("Deletions"), "1");
    EXPECT_EQ(ReadProgramSetting("Confirm Deletions"), "0");

    // Deleting now removes the file for good, without a question.
    Form1->SLV1()->setCurrentItem(Form1->SLV1()->findItems("a.png", Qt::MatchExactly).value(0));
    Form1->Action("DeleteFile1")->trigger();
    EXPECT_FALSE(QFile::exists(Folder() + "/a.png"));
    // The file being gone from its folder would also fit a move to the trash, so the trash must be
    // absent or empty too.
    EXPECT_FALSE(QDir(UserDir.path() + "/data/Trash/files").exists() &&
                 !QDir(UserDir.path() + "/data/Trash/files").isEmpty());

    Stop();
    // Both globals outlive the windows. Put back to their starting values, they can only show the
    // chosen ones after Start if those were read from the stored settings.
    DeletionMode = 0;
    ConfirmDeletions = true;
    Start();
    EXPECT_EQ(DeletionMode, 1);
    EXPECT_FALSE(ConfirmDeletions);
    SetPreferences([&] {
        EXPECT_EQ(fPrefs->DeletionType(), 1);
        EXPECT_FALSE(fPrefs->cbConfirmDeletions()->isChecked());
        fPrefs->SetDeletionType(0);
    });
    EXPECT_EQ(DeletionMode, 0);
}

TEST_F(PrefsTest, SettingsThatCannotBeWrittenAreSaidAndNotTakenAsDone)
{
    Start();
    Fill = [&] {
        fPrefs->SetDeletionType(1);
        // A file where the settings' folder should be.
        const QString Store = UserDir.path() + "/config/Brenmoor";
        // The folder must go first, as a file cannot take its name while it stands. The settings'
        // folder can then not be made and the write fails.
        ASSERT_TRUE(QDir(Store).removeRecursively());
        WriteBytes(Store);
        try {
            // Called directly and not by a mouse click, because Qt does not support exceptions
            // passing through its event delivery.
            fPrefs->BitBtn1Click();
            ADD_FAILURE() << "no error";
        } catch (const ERegistryError &E) {
            EXPECT_EQ(QString(E.what()), "Cannot write " + Store + "/MorvaneTrial.ini");
        }
        // The new mode must not be taken over before the write has succeeded, and the dialog stays
        // open with the choice still in it.
        EXPECT_EQ(DeletionMode, 0);
        EXPECT_TRUE(fPrefs->isVisible());
        // Removed before the dialog is left, so that settings written later, such as when the
        // window closes, do not meet it.
        QFile::remove(Store);
        fPrefs->reject();
    };
    Form1->Action("SetPreferences1")->trigger();
}

TEST_F(PrefsTest, EditorsAreStoredAndAMissingOneOpensThePreferences)
{
    Start();
    SetPreferences([&] {
        // Stands in for the file dialog. The answer is stored whole, arguments included, while an
        // empty one, as from a cancelled dialog, leaves the editor unset. Buttons 2 and 3 belong
        // to BMP and ICO, edit 9 to TIF.
        fPrefs->OD1Execute = [] { return QString("/opt/paint/bin/paint --new"); };
        QTest::mouseClick(fPrefs->LocateButton(2), Qt::LeftButton);
        fPrefs->OD1Execute = [] { return QString(); };
        QTest::mouseClick(fPrefs->LocateButton(3), Qt::LeftButton);
        fPrefs->EditorEdit(9)->setText("tifedit");
    });
    EXPECT_EQ(ReadProgramSetting("BMP Editor"), "/opt/paint/bin/paint --new");
    EXPECT_EQ(ReadProgramSetting("ICO Editor"), "");
    EXPECT_EQ(ReadProgramSetting("TIF Editor"), "tifedit");

    // The external editor of a type with none set says so and opens the preferences.
    Form1->SLV1()->setCurrentItem(Form1->SLV1()->findItems("b.jpg", Qt::MatchExactly).value(0));
    // SetPreferences has already recorded one opening; cleared, the list shows only the one caused
    // by the editor command.
    Shown.clear();
    Fill = [&] {
        EXPECT_EQ(fPrefs->EditorEdit(2)->text(), "/opt/paint/bin/paint --new");
        EXPECT_EQ(fPrefs->EditorEdit(9)->text(), "tifedit");
        fPrefs->reject();
    };
    Form1->Action("InExternalEditor1")->trigger();
    EXPECT_EQ(Messages, QStringList({"You need to select a JPG editor under File/Set Preferences..."}));
    EXPECT_EQ(Shown, QStringList({"fPrefs"}));
}

TEST_F(PrefsTest, AssociateWritesTheTickedTypesAndAFailureLeavesNoHourglass)
{
    Start();
    Fill = [&] {
        EXPECT_TRUE(fPrefs->Button1()->isVisible());
        fPrefs->PageControl1()->setCurrentIndex(1);
        EXPECT_FALSE(fPrefs->Button1()->isVisible());
        fPrefs->PageControl1()->setCurrentIndex(0);
        EXPECT_TRUE(fPrefs->Button1()->isVisible());
        // Boxes 0 and 7 are JPG and PNG, the types whose MIME types are expected in the desktop
        // entry below.
        for (int I = 0; I < 10; ++I)
            fPrefs->TypeBox(I)->setChecked(I == 0 || I == 7);
        QStringList Questions;
        bool Answer = false;
        // Answer is captured by reference, so changing it below changes the reply to the next
        // click. The lambda uses locals of Fill and serves only clicks made while Fill runs.
        fPrefs->ConfirmBox = [&](const QString &Text) {
            Questions.append(Text);
            return Answer;
        };
        fPrefs->Button1Click();
        // Answering No must leave no desktop entry behind.
        EXPECT_FALSE(QFile::exists(fPrefs->AssociationPlaces.ApplicationsFolder + "/morvane.desktop"));
        Answer = true;
        fPrefs->Button1Click();
        EXPECT_EQ(Questions,
                  QStringList(2, "Would you like to associate the selected file types with Morvane?"));
        // The order counts as well: JPG's MIME types come before PNG's, as their boxes do.
        EXPECT_EQ(DesktopEntryMimeTypes(
                      ReadBytes(fPrefs->AssociationPlaces.ApplicationsFolder + "/morvane.desktop")),
                  MimeTypesForExtension("JPG") + MimeTypesForExtension("PNG"));
        // A null override cursor means that each hourglass set was also taken away.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

        // A file standing where the configuration folder should be: mimeapps.list cannot be made.
        const QString Blocked = UserDir.path() + "/blocked";
        WriteBytes(Blocked);
        fPrefs->AssociationPlaces.ConfigFolder = Blocked;
        try {
            // Answer is still true, so this click gets past the question and fails only when
            // writing.
            fPrefs->Button1Click();
            ADD_FAILURE() << "no error";
        } catch (const ERegistryError &E) {
            EXPECT_TRUE(QString(E.what()).startsWith("Cannot create " + Blocked + "/mimeapps.list"))
                << E.what();
        }
        // The exception left Button1Click early, so the cursor has to be restored on that way out
        // too.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        fPrefs->reject();
    };
    Form1->Action("SetPreferences1")->trigger();
}

} // namespace
