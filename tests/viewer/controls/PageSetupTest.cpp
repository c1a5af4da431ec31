// The page setup dialog and the window settings it keeps, in a temporary configuration folder:
// OK, Set Default and the defaults every preview printer starts with.
#include "platform/settings/Settings.h"
#include "tests/common/QtPrinters.h"
#include "tests/common/TestFiles.h"
#include "viewer/controls/FormSettings.h"
#include "viewer/controls/PageSetupDlg.h"
#include "viewer/controls/PrevPrinter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The key under which the form keeps its settings. Its last two parts come back in IniFile() as
// folder and file name, so the two have to be changed together.
const QString kKey = QStringLiteral("Software\\Morvane\\PageSetupForm");

// Each test gets a fresh fixture and with it an empty configuration folder, so defaults stored by
// one test cannot reach the next.
class PageSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a valid folder the paths below would lead elsewhere. A fatal failure in SetUp
        // makes gtest skip the test body.
        ASSERT_TRUE(Dir.isValid());
        SetUserFolders(Dir.path() + "/config", Dir.path() + "/data");
        // The application name belongs to the whole process, so the old one is kept for TearDown
        // to put back.
        PreviousName = QApplication::applicationName();
        QApplication::setApplicationName("Morvane");
    }
    void TearDown() override
    {
        QApplication::setApplicationName(PreviousName);
        SetUserFolders({}, {});
    }
    QString IniFile() const { return Dir.path() + "/config/Morvane/PageSetupForm.ini"; }
    // Plants a raw string as if it had been stored earlier, which allows damaged values too. It
    // has to run before the printer's Loaded() or the form's constructor, which read the settings.
    void Store(const QString &Name, const QString &Value) { WriteSetting(kKey, Name, Value); }

    // The dialog as shown on Printer, its boxes recorded and answered with Answer.
    std::unique_ptr<TPageSetupForm> Open(TPreviewPrinter &Printer,
                                         QMessageBox::StandardButton Answer = QMessageBox::Ok)
    {
        auto Form = std::make_unique<TPageSetupForm>(Printer);
        // The handler takes the place of a real message box, so nothing waits for a user. It holds
        // this, so the form must not outlive the fixture; Answer is copied and stays valid after
        // Open returns.
        Form->MessageBox = [this, Answer](QMessageBox::Icon, const QString &Text,
                                          QMessageBox::StandardButtons) {
            Boxes << Text;
            return Answer;
        };
        // show() returns at once, where exec() would block, so the test can work the controls
        // itself. The visibility checks need a shown window as well.
        Form->show();
        return Form;
    }

    QTemporaryDir Dir;
    QString PreviousName;
    // The texts pile up in the order the boxes appear. Tests that loop over cases clear the list
    // before each round.
    QStringList Boxes;
};

TEST_F(PageSetupTest, ShowsThePrintersOptions)
{
    TPreviewPrinter Printer;
    Printer.SetUnits(TUnits::unCentimeters);
    Printer.Orientation = QPageLayout::Landscape;
    Printer.TextOptions().MarginLeft = 2.5;
    Printer.TextOptions().Header = "Head";
    Printer.TextOptions().PrintPageNumber = TPrintPageNumber::pnTop;
    Printer.TextOptions().FooterAlign = TAlignment::taLeftJustify;
    // The printer is set up completely before this call, because the fields are already filled
    // from it when Open returns.
    const auto Form = Open(Printer);
    EXPECT_EQ(Form->windowTitle(), "Page Setup");
    EXPECT_TRUE(Form->Radio("CentBut")->isChecked());
    EXPECT_TRUE(Form->Radio("LandBut")->isChecked());
    EXPECT_EQ(Form->Edit("LeftEdit")->text(), "2.500");
    // Changing the unit converts no margin: the untouched top margin still reads 1.000, the same
    // number as in inches. Margins are shown with three decimals, so 2.5 became "2.500" above.
    EXPECT_EQ(Form->Edit("TopEdit")->text(), "1.000");
    EXPECT_EQ(Form->Edit("HdrMarginEdit")->text(), "0.500");
    EXPECT_EQ(Form->Edit("FtrMarginEdit")->text(), "0.750");
    EXPECT_EQ(Form->Edit("HeaderEdit")->text(), "Head");
    EXPECT_EQ(Form->Edit("PageNumEdit")->text(), "Page %d");
    EXPECT_TRUE(Form->Radio("PageTopBut")->isChecked());
    EXPECT_TRUE(Form->Radio("PageRightBut")->isChecked());
    EXPECT_TRUE(Form->Radio("FtrLeftBut")->isChecked());
    EXPECT_TRUE(Form->Radio("HdrCenterBut")->isChecked());
    EXPECT_EQ(Form->Button("HdrFontBut")->text(), "Times New Roman 18 pt");
    EXPECT_EQ(Form->Button("PageNumFontBut")->text(), "Times New Roman 10 pt");
    // The two shapes stand for the two orientations, and only the one in force is visible.
    EXPECT_TRUE(Form->findChild<QWidget *>("LandShape")->isVisible());
    EXPECT_FALSE(Form->findChild<QWidget *>("PortShape")->isVisible());
}

TEST_F(PageSetupTest, PageNumberTextFieldShowsItsText)
{
    TPreviewPrinter Printer;
    Printer.TextOptions().PageNumText = "Page %d of 12";
    const auto Form = Open(Printer);
    // Widths and positions are settled only once the window has been laid out and shown, so this
    // wait comes before any geometry is read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    const QLineEdit *Edit = Form->Edit("PageNumEdit");
    // The text is measured in the field's own font, so the check does not depend on which font the
    // platform picks.
    EXPECT_GE(Edit->width(), Edit->fontMetrics().horizontalAdvance(Edit->text()) + 8) << Edit->width();
    // Beside its label and its font button, over neither.
    const QWidget *Label = Form->findChild<QWidget *>("PageNumLabel");
    const QWidget *Font = Form->Button("PageNumFontBut");
    // QRect::right() is the last pixel column inside the widget, so a strict less-than means that
    // no column is shared. Comparing the geometries directly works only while the widgets have the
    // same parent.
    EXPECT_LT(Label->geometry().right(), Edit->geometry().left());
    EXPECT_LT(Edit->geometry().right(), Font->geometry().left());
}

TEST_F(PageSetupTest, OKAppliesEveryValue)
{
    TPreviewPrinter Printer;
    const auto Form = Open(Printer);
    Form->Radio("CentBut")->click();
    Form->Radio("LandBut")->click();
    // The blanks around the number are part of the test: the margin still has to arrive as 2.54.
    Form->Edit("LeftEdit")->setText(" 2.54 ");
    Form->Edit("BotEdit")->setText("3");
    Form->Edit("HeaderEdit")->setText("Title");
    Form->Edit("HdrMarginEdit")->setText("0.2");
    Form->Radio("HdrRightBut")->click();
    Form->Edit("FooterEdit")->setText("Foot");
    Form->Radio("FtrLeftBut")->click();
    // Position and alignment of the page number are separate groups of radio buttons. Choosing the
    // centre next must not undo "none", and both choices are expected in the options afterwards.
    Form->Radio("PageNoneBut")->click();
    Form->Radio("PageCenterBut")->click();
    Form->Edit("PageNumEdit")->setText("- %d -");
    // Run replaces the modal font dialog: it writes the chosen font into Dialog.Font and returns
    // true for OK or false for Cancel.
    Form->HeaderFontDialog()->Run = [](TFontDialog &Dialog) {
        Dialog.Font = QFont("Courier", 12);
        Dialog.Font.setBold(true);
        return true;
    };
    Form->Button("HdrFontBut")->click();
    // The caption follows the accepted font at once, before OK is pressed on the page setup
    // itself.
    EXPECT_EQ(Form->Button("HdrFontBut")->text(), "Courier 12 pt");
    Form->FooterFontDialog()->Run = [](TFontDialog &Dialog) {
        Dialog.Font = QFont("Courier", 30);
        return false; // cancelled: the footer font stays
    };
    Form->Button("FtrFontBut")->click();
    Form->Button("OKBut")->click();
    EXPECT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_TRUE(Boxes.isEmpty());

    const TTextOptions &Options = Printer.TextOptions();
    EXPECT_EQ(Printer.Units(), TUnits::unCentimeters);
    EXPECT_EQ(Printer.Orientation, QPageLayout::Landscape);
    EXPECT_DOUBLE_EQ(Options.MarginLeft, 2.54);
    EXPECT_DOUBLE_EQ(Options.MarginBottom, 3.0);
    // The top margin was not edited and keeps its number although the unit went from inches to
    // centimetres, so 1 inch has become 1 centimetre.
    EXPECT_DOUBLE_EQ(Options.MarginTop, 1.0);
    EXPECT_EQ(Options.Header, "Title");
    EXPECT_DOUBLE_EQ(Options.HeaderMargin, 0.2);
    EXPECT_EQ(Options.HeaderAlign, TAlignment::taRightJustify);
    EXPECT_EQ(Options.Footer, "Foot");
    EXPECT_EQ(Options.FooterAlign, TAlignment::taLeftJustify);
    EXPECT_EQ(Options.PrintPageNumber, TPrintPageNumber::pnNone);
    EXPECT_EQ(Options.PageNumAlign, TAlignment::taCenter);
    EXPECT_EQ(Options.PageNumText, "- %d -");
    EXPECT_EQ(Options.HeaderFont().family(), "Courier");
    EXPECT_EQ(Options.HeaderFont().pointSize(), 12);
    EXPECT_TRUE(Options.HeaderFont().bold());
    // The cancelled dialog had already written 30 points into its font. The printer still has 10,
    // so a font is taken over only when Run returns true.
    EXPECT_EQ(Options.FooterFont().pointSize(), 10);
    // 2.54 centimetres are one inch, so the result equals the pixels per inch only if the new unit
    // is really used in the conversion.
    EXPECT_EQ(Printer.UnitsToPixelsX(2.54), Printer.PixelsPerInchX());
    EXPECT_FALSE(QFile::exists(IniFile())) << "OK stores nothing";
}

TEST_F(PageSetupTest, AMarginThatIsNoNumberChangesAndStoresNothing)
{
    for (const char *Field :
         {"LeftEdit", "TopEdit", "RightEdit", "BotEdit", "HdrMarginEdit", "FtrMarginEdit"}) {
        for (const char *Button : {"OKBut", "SetDefaultBut"}) {
            Boxes.clear();
            TPreviewPrinter Printer;
            // Yes is the answer, so that nothing but the bad margin can keep Set Default from
            // storing. The single text expected in Boxes also shows that the confirmation question
            // is not reached.
            const auto Form = Open(Printer, QMessageBox::Yes);
            // Everything else changed, so a half-applied dialog would show.
            Form->Radio("CentBut")->click();
            Form->Radio("LandBut")->click();
            Form->Edit("HeaderEdit")->setText("Title");
            for (const char *Other :
                 {"LeftEdit", "TopEdit", "RightEdit", "BotEdit", "HdrMarginEdit", "FtrMarginEdit"})
                Form->Edit(Other)->setText("2");
            // This has to follow the loop that puts "2" in all six fields, so that exactly one of
            // them is bad and the expected focus is unambiguous.
            Form->Edit(Field)->setText("1,5x");
            Form->Button(Button)->click();
            const QString Name = QStringLiteral("%1 by %2").arg(Field, Button);
            EXPECT_EQ(Boxes, QStringList{"'1,5x' is not a valid floating point value"}) << Name.toStdString();
            EXPECT_NE(Form->result(), QDialog::Accepted) << Name.toStdString();
            EXPECT_EQ(Form->focusWidget(), Form->Edit(Field)) << Name.toStdString();
            EXPECT_EQ(Printer.Units(), TUnits::unInches) << Name.toStdString();
            EXPECT_EQ(Printer.Orientation, QPageLayout::Portrait) << Name.toStdString();
            EXPECT_EQ(Printer.TextOptions().Header, "") << Name.toStdString();
            // The left margin would be 2, or 1.5 for a lenient reading of "1,5x", if any part of
            // the dialog had been applied.
            EXPECT_DOUBLE_EQ(Printer.TextOptions().MarginLeft, 1.0) << Name.toStdString();
            EXPECT_FALSE(QFile::exists(IniFile())) << Name.toStdString();
        }
    }
    // Numbers that are not finite are no margins either.
    TPreviewPrinter Printer;
    const auto Form = Open(Printer);
    // One form serves all four texts because a refused OK leaves it open. "1e999" is written like
    // a number but exceeds the range of a double, which ends near 1.8e308.
    for (const char *Text : {"inf", "nan", "", "1e999"}) {
        Boxes.clear();
        Form->Edit("TopEdit")->setText(Text);
        Form->Button("OKBut")->click();
        EXPECT_EQ(Boxes.size(), 1) << Text;
    }
}

TEST_F(PageSetupTest, MarginsThatLeaveNoRoomAreRefused)
{
    // Unit and Shape name the radio buttons to click, and Margins pairs a field with its text.
    // Fields not listed keep the margins the dialog opened with.
    struct TCase
    {
        const char *Name;
        const char *Unit;
        const char *Shape;
        std::vector<std::pair<const char *, const char *>> Margins;
        const char *Focus; // nullptr: accepted
    } const Cases[] = {
        {"huge top", "InchBut", "PortBut", {{"TopEdit", "1e12"}}, "TopEdit"},
        {"hugely negative bottom", "InchBut", "PortBut", {{"BotEdit", "-1e12"}}, "BotEdit"},
        {"left and right as wide as the page",
         "InchBut",
         "PortBut",
         {{"LeftEdit", "8"}, {"RightEdit", "0.5"}},
         "LeftEdit"},
        {"just narrower than the page",
         "InchBut",
         "PortBut",
         {{"LeftEdit", "7.9"}, {"RightEdit", "0.5"}},
         nullptr},
        {"centimetres", "CentBut", "PortBut", {{"TopEdit", "20"}, {"BotEdit", "8"}}, "TopEdit"},
        {"landscape is wider", "InchBut", "LandBut", {{"LeftEdit", "9"}, {"RightEdit", "1"}}, nullptr},
        {"landscape is lower", "InchBut", "LandBut", {{"TopEdit", "4"}, {"BotEdit", "4.5"}}, "TopEdit"},
    };
    // Opposite margins must add up to less than the page. In portrait 8 + 0.5 fills all 8.5 inches
    // and is refused, while 7.9 + 0.5 leaves 0.1 and passes. In centimetres the height is 27.94,
    // so 20 + 8 is too much. Landscape swaps the sides: 9 + 1 fits into 11, but 4 + 4.5 uses up
    // the height of 8.5.
    for (const TCase &Case : Cases) {
        for (const char *Button : {"OKBut", "SetDefaultBut"}) {
            // An accepted row stores its values when Set Default is clicked. Without the removal,
            // the next refused row would find that file and fail its last check.
            QFile::remove(IniFile());
            Boxes.clear();
            TPreviewPrinter Printer; // Letter, 8.5 by 11 inches
            const auto Form = Open(Printer, QMessageBox::Yes);
            Form->Radio(Case.Unit)->click();
            Form->Radio(Case.Shape)->click();
            for (const auto &[Edit, Text] : Case.Margins)
                Form->Edit(Edit)->setText(Text);
            Form->Button(Button)->click();
            const std::string Name = std::string(Case.Name) + " by " + Button;
            if (!Case.Focus) {
                // Only this one text is ruled out, since Set Default still asks its question when
                // the margins are accepted.
                EXPECT_FALSE(Boxes.contains("The margins leave no room to print on the page.")) << Name;
                continue;
            }
            EXPECT_EQ(Boxes, QStringList{"The margins leave no room to print on the page."}) << Name;
            // For a pair without room the focus goes to the left or top field. A value that is out
            // of bounds by itself, like the bottom margin of -1e12, gets the focus itself.
            EXPECT_EQ(Form->focusWidget(), Form->Edit(Case.Focus)) << Name;
            EXPECT_NE(Form->result(), QDialog::Accepted) << Name;
            EXPECT_EQ(Printer.Units(), TUnits::unInches) << Name;
            EXPECT_FALSE(QFile::exists(IniFile())) << Name;
        }
    }
}

TEST_F(PageSetupTest, SetDefaultThatCannotStoreSaysSo)
{
    // A file where the settings folder belongs: nothing can be written under it, not even by root.
    ASSERT_TRUE(QDir().mkpath(Dir.path() + "/config"));
    WriteBytes(Dir.path() + "/config/Morvane");
    TPreviewPrinter Printer;
    const auto Form = Open(Printer, QMessageBox::Yes);
    Form->Edit("FooterEdit")->setText("Never stored");
    Form->Button("SetDefaultBut")->click();
    // The first box is the question, answered with Yes, and the second reports the failure. The
    // assertion is fatal because Boxes[1] is read next.
    ASSERT_EQ(Boxes.size(), 2);
    EXPECT_EQ(Boxes[1], "The default settings could not be stored in " + IniFile() + ".");
    EXPECT_TRUE(Form->isVisible());

    // A second printer shows that the footer which failed to reach the disk is not handed on in
    // memory either.
    TPreviewPrinter Next;
    Next.Loaded();
    EXPECT_EQ(Next.TextOptions().Footer, "");
}

TEST_F(PageSetupTest, SetDefaultStoresTheDialogAndEveryPrinterStartsWithIt)
{
    TPreviewPrinter First;
    {
        const auto Form = Open(First);
        // No and Cancel store nothing.
        for (const QMessageBox::StandardButton Answer : {QMessageBox::No, QMessageBox::Cancel}) {
            // This replaces the handler from Open in order to check the icon and the buttons too.
            // It refers to the loop variable, so it must not be called after its round; the next
            // round, and later the Yes handler, replace it before another click.
            Form->MessageBox = [&](QMessageBox::Icon Icon, const QString &Text,
                                   QMessageBox::StandardButtons Buttons) {
                EXPECT_EQ(Icon, QMessageBox::Warning);
                EXPECT_EQ(Buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
                Boxes << Text;
                return Answer;
            };
            Form->Button("SetDefaultBut")->click();
            EXPECT_FALSE(QFile::exists(IniFile())) << Answer;
        }
        // This constructor makes a list of two equal strings, one question for each of the two
        // answers.
        EXPECT_EQ(Boxes,
                  QStringList(2, "Are you sure you want to save these values as the Default Settings?"));

        Form->Radio("CentBut")->click();
        Form->Edit("LeftEdit")->setText("2.540");
        Form->Edit("FooterEdit")->setText("Stored footer");
        Form->Radio("PageTopBut")->click();
        Form->Radio("PageLeftBut")->click();
        Form->PageNumFontDialog()->Run = [](TFontDialog &Dialog) {
            Dialog.Font = QFont("Courier", 14);
            Dialog.Font.setItalic(false);
            Dialog.Font.setUnderline(true);
            return true;
        };
        Form->Button("PageNumFontBut")->click();
        // Position and size are stored along with the values. Both are changed here so that the
        // form opened at the end can be compared with them.
        Form->move(40, 30);
        Form->resize(800, 520);
        Form->MessageBox = [](QMessageBox::Icon, const QString &, QMessageBox::StandardButtons) {
            return QMessageBox::Yes;
        };
        Form->Button("SetDefaultBut")->click();
        ASSERT_TRUE(QFile::exists(IniFile()));
        // Set Default stores without applying; the dialog is cancelled.
        Form->Button("CancelBut")->click();
    }
    EXPECT_EQ(First.Units(), TUnits::unInches);
    EXPECT_EQ(First.TextOptions().Footer, "");

    // The file is read with QSettings itself, so the entry names and spellings are checked apart
    // from the code that normally reads them back. Radio buttons are stored one by one as "1" or
    // "0", and margins as the text in the field, with "2.540" keeping its last zero.
    QSettings Ini(IniFile(), QSettings::IniFormat);
    EXPECT_EQ(Ini.value("Position/WindowState").toString(), "NORMAL");
    EXPECT_EQ(Ini.value("Position/Width").toString(), "800");
    EXPECT_EQ(Ini.value("Values/LeftEdit").toString(), "2.540");
    EXPECT_EQ(Ini.value("Values/CentBut").toString(), "1");
    EXPECT_EQ(Ini.value("Values/InchBut").toString(), "0");
    // A font is spread over several entries, named after its font dialog with a suffix for each
    // property.
    EXPECT_EQ(Ini.value("Values/PageNumFontDialog_Name").toString(), "Courier");
    EXPECT_EQ(Ini.value("Values/PageNumFontDialog_Size").toString(), "14");
    EXPECT_EQ(Ini.value("Values/PageNumFontDialog_Underline").toString(), "1");
    // The header font was never touched here: Set Default writes the whole dialog, not just what
    // was changed.
    EXPECT_EQ(Ini.value("Values/HeaderFontDialog_Bold").toString(), "1");

    TPreviewPrinter Second;
    Second.TextOptions().Header = "own header"; // stored as the dialog showed it: empty
    // Loaded puts the stored defaults over what the printer already holds. A caller who wants
    // values of its own has to set them after this call.
    Second.Loaded();
    const TTextOptions &Options = Second.TextOptions();
    EXPECT_EQ(Second.Units(), TUnits::unCentimeters);
    EXPECT_DOUBLE_EQ(Options.MarginLeft, 2.54);
    EXPECT_DOUBLE_EQ(Options.MarginTop, 1.0);
    EXPECT_EQ(Options.Footer, "Stored footer");
    EXPECT_EQ(Options.Header, "");
    EXPECT_EQ(Options.PrintPageNumber, TPrintPageNumber::pnTop);
    EXPECT_EQ(Options.PageNumAlign, TAlignment::taLeftJustify);
    EXPECT_EQ(Options.PageNumFont().family(), "Courier");
    EXPECT_EQ(Options.PageNumFont().pointSize(), 14);
    EXPECT_TRUE(Options.PageNumFont().underline());
    EXPECT_EQ(Options.HeaderFont().family(), "Times New Roman");
    EXPECT_TRUE(Options.HeaderFont().bold());

    // The dialog comes back where it was.
    TPreviewPrinter Third;
    // The constructor alone restores position and size. The form is never shown, so no window
    // manager can move it before the check.
    TPageSetupForm Again(Third);
    EXPECT_EQ(Again.pos(), QPoint(40, 30));
    EXPECT_EQ(Again.size(), QSize(800, 520));
}

TEST_F(PageSetupTest, DamagedStoredValuesAreIgnoredOneByOne)
{
    Store("Values/LeftEdit", "abc");
    Store("Values/TopEdit", "2.5");
    Store("Values/HdrMarginEdit", "");
    Store("Values/HeaderFontDialog_Size", "big");
    // Flags are stored as "1" or "0". The header font is bold by default, so it stays bold only if
    // "yes" is not taken for "0".
    Store("Values/HeaderFontDialog_Bold", "yes");
    // Zero can be read as a number but is no usable point size, so the footer font keeps its 10
    // points.
    Store("Values/FooterFontDialog_Size", "0");
    Store("Values/PageNoneBut", "1");
    Store("Position/Width", "wide");
    TPreviewPrinter Printer;
    // 1.25 differs from the built-in 1.0, which tells the two fallbacks apart: a bad entry leaves
    // the printer's own value in place and does not reset it.
    Printer.TextOptions().MarginLeft = 1.25;
    Printer.Loaded();
    const TTextOptions &Options = Printer.TextOptions();
    EXPECT_DOUBLE_EQ(Options.MarginLeft, 1.25);
    // The readable entries between the damaged ones still count, here the top margin and further
    // down the page number switched off.
    EXPECT_DOUBLE_EQ(Options.MarginTop, 2.5);
    EXPECT_DOUBLE_EQ(Options.HeaderMargin, 0.5);
    EXPECT_EQ(Options.HeaderFont().pointSize(), 18);
    EXPECT_TRUE(Options.HeaderFont().bold());
    EXPECT_EQ(Options.FooterFont().pointSize(), 10);
    EXPECT_EQ(Options.PrintPageNumber, TPrintPageNumber::pnNone);
}

TEST_F(PageSetupTest, StoredMarginsWithoutRoomFallBackAtStartWithoutABox)
{
    // 30 + 0.5 is more than the 11 inches of the page. The bottom margin would be fine alone but
    // is dropped with the top one, and both return to 1.0. The left margin belongs to the other
    // pair and is kept.
    Store("Values/TopEdit", "30");
    Store("Values/BotEdit", "0.5");
    Store("Values/LeftEdit", "1.5");
    Store("Values/HeaderEdit", "Stored header");
    Store("Values/PageNoneBut", "1");
    // Any box is recorded and answered, so that one cannot hold the test.
    QStringList Shown;
    // No MessageBox handler is set here, so a real box would appear. Such a box runs an event loop
    // of its own, in which the timer still fires and can close it. Shown is declared before the
    // timer and so outlives the connected lambda that refers to it.
    QTimer Closer;
    QObject::connect(&Closer, &QTimer::timeout, [&Shown] {
        if (auto *Box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            Shown << Box->text();
            Box->done(QMessageBox::Ok);
        }
    });
    Closer.start(10);
    TPreviewPrinter Printer;
    Printer.Loaded();
    EXPECT_EQ(Shown, QStringList());
    const TTextOptions &Options = Printer.TextOptions();
    EXPECT_EQ(Options.Header, "Stored header");
    EXPECT_EQ(Options.PrintPageNumber, TPrintPageNumber::pnNone);
    EXPECT_DOUBLE_EQ(Options.MarginLeft, 1.5);
    EXPECT_DOUBLE_EQ(Options.MarginTop, 1.0) << "the pair without room takes the printer's own";
    EXPECT_DOUBLE_EQ(Options.MarginBottom, 1.0);
}

TEST_F(PageSetupTest, StoredWindowStateIsReadInAnyCase)
{
    struct TCase
    {
        const char *Stored;
        Qt::WindowState Want;
    } const Cases[] = {
        {"maximized", Qt::WindowMaximized}, {"MAXIMIZED", Qt::WindowMaximized},
        {"Minimized", Qt::WindowMinimized}, {"NORMAL", Qt::WindowNoState},
        {"sideways", Qt::WindowNoState},
    };
    for (const TCase &Case : Cases) {
        // Each text is tried twice: directly in the conversion, then through the stored settings
        // and the form's constructor. An unknown word such as "sideways" counts as a normal
        // window.
        EXPECT_EQ(TFormSettings::StateFromString(Case.Stored), Case.Want) << Case.Stored;
        Store("Position/WindowState", Case.Stored);
        TPreviewPrinter Printer;
        TPageSetupForm Form(Printer);
        // The window state is a set of flags that can hold others, such as the active window, so
        // only the two of interest are compared.
        EXPECT_EQ(Form.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized), Case.Want) << Case.Stored;
    }
    EXPECT_EQ(TFormSettings::StateToString(Qt::WindowMaximized), "MAXIMIZED");
    EXPECT_EQ(TFormSettings::StateToString(Qt::WindowNoState), "NORMAL");

    // A maximised window keeps the size stored before it.
    Store("Position/Width", "610");
    TPreviewPrinter Printer;
    TPageSetupForm Form(Printer);
    // 900 differs from the stored 610, so a width written while the window is maximised would be
    // noticed.
    Form.resize(900, 900);
    Form.setWindowState(Qt::WindowMaximized);
    Form.FormSettings1()->SaveSettings();
    EXPECT_EQ(ReadSetting(kKey, "Position/Width", ""), "610");
    EXPECT_EQ(ReadSetting(kKey, "Position/WindowState", ""), "MAXIMIZED");
    // ReadSetting returns its last argument when there is no entry, so "none" proves that
    // SaveSettings wrote no field values.
    EXPECT_EQ(ReadSetting(kKey, "Values/LeftEdit", "none"), "none") << "values only with SaveValues";
}

TEST_F(PageSetupTest, PageSetupReturnsTheDialogsResult)
{
    TPreviewPrinter Printer;
    // ExecDialog takes the place of the modal run. It gets a plain QDialog, so the fields are
    // found by object name. Clicking OK sets the result, which is returned as exec() would return
    // it and which PageSetup passes on to its caller.
    Printer.ExecDialog = [](QDialog *Dialog) {
        EXPECT_TRUE(qobject_cast<TPageSetupForm *>(Dialog));
        Dialog->show();
        Dialog->findChild<QLineEdit *>("RightEdit")->setText("0.5");
        Dialog->findChild<QPushButton *>("OKBut")->click();
        return Dialog->result();
    };
    EXPECT_EQ(Printer.PageSetup(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(Printer.TextOptions().MarginRight, 0.5);
}

} // namespace
