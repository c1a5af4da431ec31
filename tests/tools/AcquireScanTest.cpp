/*
 * Drives a scan from the editor's menu action through the source dialog to the picture, using
 * SANE's test backend in place of a scanner, then cancels a second one.
 */
#include "common/SaneTestBackend.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PGImage.h"
#include "tools/Acquire.h"

#include <QAction>
#include <QDir>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(AcquireScan, AScanArrivesInTheEditorAndItsTemporaryFileGoes)
{
    if (!TSaneTestBackend::Present())
        GTEST_SKIP() << "SANE and its test backend are not installed";
    TSaneTestBackend Backend({"test-picture Grid", "mode Color"});
    RegisterStandardFileFormats();
    QTemporaryDir Temp;
    // qgetenv gives an empty value both for an unset and for an empty variable, so whether it was
    // set is remembered separately for the restore at the end.
    const bool HadTemp = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray SavedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", Temp.path().toLocal8Bit());
    QStringList Messages;
    {
        // The inner block destroys the editor while TMPDIR still points to the test's folder.
        // Messages is declared outside because the editor's callback refers to it.
        TfrmAcquire Editor;
        Editor.MessageBox = [&Messages](const QString &Text) { Messages << Text; };
        EXPECT_FALSE(Editor.Action("Acquire1")->isEnabled());
        EXPECT_FALSE(Editor.Action("Select1")->isEnabled());
        Editor.EnableAcquire();
        ASSERT_TRUE(Editor.Action("Acquire1")->isEnabled());
        EXPECT_TRUE(Editor.Action("Select1")->isEnabled());

        // Starts as false, so the later check also fails if the dialog never appeared.
        bool SawTemporaryFolderEmpty = false;
        // Registered before the trigger, since the scan is already expected to be over when
        // trigger() returns.
        WhenDialogShows("TwainSourceDialog", [&](QDialog *Dialog) {
            SawTemporaryFolderEmpty = QDir(Temp.path()).isEmpty();
            ClickButton(Dialog, "btnScan");
            return true;
        });
        Editor.Action("Acquire1")->trigger();
        EXPECT_TRUE(SawTemporaryFolderEmpty);
        ASSERT_FALSE(Editor.PGImage1()->IsEmpty()) << Messages.join(' ').toStdString();
        const TPixelGraphic *Picture = Editor.PGImage1()->PeekPixelGraphic();
        EXPECT_EQ(Picture->GetWidth(), 200);
        EXPECT_EQ(Picture->GetHeight(), 200);
        EXPECT_EQ(Picture->GetBitCount(), pgbc24);
        // The folder was empty before the scan and must be empty again, so a file left by the scan
        // shows up here by name.
        EXPECT_TRUE(QDir(Temp.path()).isEmpty()) << QDir(Temp.path()).entryList().join(' ').toStdString();
        EXPECT_FALSE(Editor.Undo1()->isEnabled()) << "an acquisition takes no undo copy";

        // Cancelled in the source's dialog: the picture stays, no box.
        WhenDialogShows("TwainSourceDialog", [](QDialog *Dialog) {
            ClickButton(Dialog, "btnCancel");
            return true;
        });
        Editor.Action("Acquire1")->trigger();
        EXPECT_FALSE(Editor.PGImage1()->IsEmpty());
        EXPECT_TRUE(Messages.isEmpty());
    }
    if (HadTemp)
        qputenv("TMPDIR", SavedTemp);
    else
        qunsetenv("TMPDIR");
}
