// The main window's directory report: a real folder listed, previewed, printed to a PDF file, and
// the PDF read back with the PDF tools when they are installed.
#include "common/ByteNamesTempDir.h"
#include "common/PageInk.h"
#include "common/QtPrinters.h"
#include "common/TestFiles.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PixelGraphicPrint.h"
#include "platform/settings/Settings.h"
#include "viewer/Form1.h"
#include "viewer/NView.h"
#include "viewer/Program.h"
#include "viewer/controls/PageSetupDlg.h"
#include "viewer/controls/PrevForm.h"
#include "viewer/controls/PrevPrinter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Fills a temporary folder with 90 tiny pictures, starts the viewer on it and runs its report
// commands against a printer that writes a PDF. SetUp prepares folders, setting and printer, but
// the windows appear only when a test calls Start, which returns once all 90 rows are listed.
// Dialogs never run modally: each test puts its own function into the report printer's ExecDialog
// hook, and that function works the dialog and supplies its result. The PDF lies in the user
// folder and not among the pictures, so printing cannot change the listing.
class PrintListingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStandardFileFormats();
        ASSERT_TRUE(Dir.isValid() && UserDir.isValid());
        // Redirected before the WriteSetting call below, so the test's setting lands in the
        // temporary folder.
        SetUserFolders(UserDir.path() + "/config", UserDir.path() + "/data");
        // Numbers are padded to two digits, so 7 gives photo07.png and name order equals number
        // order. The checks on the first and last page rely on this.
        for (int File = 0; File < 90; ++File)
            SavePicture(Folder() + QStringLiteral("/photo%1.png").arg(File, 2, 10, QChar('0')), {2, 2},
                        Qt::gray);
        WriteSetting(kSettingsKey, "Directory", Folder());
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setOutputFileName(Pdf());
        Printer.setResolution(300);
        Printer.setPageSize(QPageSize(QPageSize::Letter));
    }
    void TearDown() override
    {
        // Runs even when SetUp stopped early or no test called Start, so there may be no window to
        // close.
        if (Form1) {
            Form1->close();
            DestroyLongLivedWindows();
        }
        SetUserFolders({}, {});
    }
    QString Folder() const { return QDir(Dir.path()).canonicalPath(); }
    QString Pdf() const { return UserDir.path() + "/listing.pdf"; }
    void Start()
    {
        CreateLongLivedWindows({});
        Form1->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
        ASSERT_TRUE(QTest::qWaitFor([] { return Form1->SLV1()->topLevelItemCount() == 90; }, 10000));
    }

    TByteNamesTempDir Dir, UserDir;
    QPrinter Printer{QPrinter::HighResolution};
    // Declared after Printer, so it is built after the printer it is given and destroyed before
    // it.
    TPGPrinterOverride Override{Printer};
};

TEST_F(PrintListingTest, ListingIsPreviewedAndPrintedWithHeaderFooterAndPageNumbers)
{
    Start();
    TPreviewPrinter &PP1 = *Form1->PP1();
    EXPECT_EQ(PP1.TextOptions().Footer, "Morvane Directory Report");
    QString Shown;
    // Stands in for the modal loop: the preview is shown, read and printed from in here, and the
    // command then goes on as if the user had closed it.
    PP1.ExecDialog = [&](QDialog *Dialog) {
        auto *Preview = qobject_cast<TPreviewForm *>(Dialog);
        EXPECT_TRUE(Preview);
        // EXPECT_TRUE records a failure but does not return, so the null pointer needs its own
        // exit.
        if (!Preview)
            return int(QDialog::Rejected);
        Preview->show();
        Shown = Preview->Label("CurPageLabel")->text();
        // The answer to the print dialog is arranged first, because click() runs the button's
        // handlers before it returns.
        AnswerPrintDialog(true);
        Preview->Tool("PrintBut")->click();
        return int(QDialog::Rejected);
    };
    Form1->Action("PrintDirectoryListings1")->trigger();

    const TTextOptions &Options = PP1.TextOptions();
    EXPECT_EQ(Options.Header, Folder());
    EXPECT_EQ(Options.FooterAlign, TAlignment::taLeftJustify);
    EXPECT_DOUBLE_EQ(Options.MarginTop, 0.75);
    EXPECT_DOUBLE_EQ(Options.MarginBottom, 0.5);
    EXPECT_DOUBLE_EQ(Options.HeaderMargin, 0.25);
    EXPECT_DOUBLE_EQ(Options.FooterMargin, 0.25);
    const int Pages = PP1.PageCount();
    // Fatal, because with a single page the checks of repeated headers, footers and captions would
    // prove little.
    ASSERT_GE(Pages, 2) << "90 rows do not fit one page";
    EXPECT_EQ(Shown, QStringLiteral("Page 1 of %1").arg(Pages));
    ASSERT_TRUE(QFile::exists(Pdf()));

    const QByteArray InfoBytes = RunPdfTool("pdfinfo", {Pdf()});
    const QByteArray TextBytes = RunPdfTool("pdftotext", {"-layout", Pdf(), "-"});
    // Null output means the tool is missing. The skip stands here so that the checks above, which
    // need no tool, run everywhere.
    if (InfoBytes.isNull() || TextBytes.isNull())
        GTEST_SKIP() << "pdfinfo or pdftotext (poppler-utils) is not installed";
    const QString Info = QString::fromUtf8(InfoBytes), Text = QString::fromUtf8(TextBytes);
    // The line break in the pattern ends the number: with 2 pages, "Pages: 20" must not match.
    EXPECT_TRUE(Info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(Pages))))
        << Info.toStdString();
    // Letter paper in points: 8.5 x 72 = 612 and 11 x 72 = 792.
    EXPECT_TRUE(Info.contains(QRegularExpression("Page size:\\s+612 x 792 pts"))) << Info.toStdString();
    // pdftotext ends each page with a form feed, so two pages split into three parts, the last one
    // empty and dropped.
    const QStringList PageTexts = Text.split('\f', Qt::SkipEmptyParts);
    ASSERT_EQ(PageTexts.size(), Pages) << Text.toStdString();
    for (int Page = 0; Page < Pages; ++Page) {
        const QString &On = PageTexts[Page];
        EXPECT_TRUE(On.contains(Folder())) << "header on page " << Page + 1;
        EXPECT_TRUE(On.contains("Morvane Directory Report")) << "footer on page " << Page + 1;
        EXPECT_TRUE(On.contains(QStringLiteral("Page %1").arg(Page + 1))) << "number on page " << Page + 1;
        EXPECT_TRUE(On.contains("Name")) << "captions on page " << Page + 1;
        // The footer and the number share the last line, the header is the first.
        const QStringList Lines = On.split('\n', Qt::SkipEmptyParts);
        EXPECT_TRUE(Lines.first().contains(Folder())) << On.toStdString();
        EXPECT_TRUE(Lines.last().contains("Morvane Directory Report") &&
                    Lines.last().contains(QStringLiteral("Page %1").arg(Page + 1)))
            << On.toStdString();
    }
    EXPECT_TRUE(PageTexts.first().contains("photo00.png"));
    EXPECT_TRUE(PageTexts.last().contains("photo89.png"));
}

TEST_F(PrintListingTest, PageSetupCommandRunsTheDialogOnTheReportsPrinter)
{
    Start();
    int Shown = 0;
    Form1->PP1()->ExecDialog = [&](QDialog *Dialog) {
        // Adds 1 for a page setup dialog and 0 for another kind, so a final count of 1 also rules
        // out a second showing.
        Shown += qobject_cast<TPageSetupForm *>(Dialog) != nullptr;
        return int(QDialog::Rejected);
    };
    Form1->Action("PageSetup1")->trigger();
    EXPECT_EQ(Shown, 1);
}

} // namespace
