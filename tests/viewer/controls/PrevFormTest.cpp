// The preview window driven as a user would: page navigation, one and two pages, zoom entries,
// the zoom and hand tools, the grid, the hints and the go-to-page dialog.
#include "viewer/controls/PrevForm.h"
#include "imagelib/gui/PixelGraphicPrint.h"
#include "platform/screen/ScreenInfo.h"
#include "tests/common/PageInk.h"
#include "tests/common/QtPrinters.h"
#include "tools/controls/WindowClosing.h"
#include "viewer/controls/Gopage.h"
#include "viewer/controls/PrevPrinter.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class PrevFormTest : public ::testing::Test
{
protected:
    // A document of Pages pages at 96 dpi (816 x 1056), each with header, footer and number.
    void Record(int Pages)
    {
        Printer.TextOptions().Header = "Header";
        Printer.TextOptions().Footer = "Footer";
        Printer.BeginDoc();
        for (int Page = 1; Page <= Pages; ++Page) {
            if (Page > 1)
                Printer.NewPage();
            Printer.PrintHeaderFooter(Page);
        }
        Printer.EndDoc();
    }
    // The window as Preview shows it, at a size of its own.
    std::unique_ptr<TPreviewForm> Show()
    {
        auto Form = Printer.CreatePreviewForm();
        Form->resize(700, 600);
        Form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        return Form;
    }
    static void Click(TPreviewForm &Form, const char *Button)
    {
        QToolButton *Tool = Form.Tool(Button);
        ASSERT_TRUE(Tool) << Button;
        Tool->click();
    }
    static QString State(TPreviewForm &Form)
    {
        QString Result = Form.Label("CurPageLabel")->text();
        for (const char *Name : {"NextPageBut", "PrevPageBut", "FirstPageSpeed", "PrevPageSpeed",
                                 "NextPageSpeed", "LastPageSpeed", "PageNumSpeed"})
            Result += Form.Tool(Name)->isEnabled() ? " +" : " -";
        return Result;
    }

    TFakeScreenInfo Screen{24, 16, 2.2, 96};
    TScreenInfoOverride ScreenOverride{Screen};
    TPdfPrinter Reference{96, QPageSize::Letter, QMarginsF()}; // the page of old, for every test
    TPreviewPrinter Printer;
};

TEST_F(PrevFormTest, NavigationFollowsThePage)
{
    struct TCase
    {
        const char *Name;
        int Pages;
        std::vector<const char *> Clicks;
        const char *Want; // label, then Next, Prev, First, PrevSpeed, NextSpeed, Last, GoTo enabled
    } const Cases[] = {
        {"one page: nothing to move to", 1, {}, "Page 1 of 1 - - - - - - -"},
        {"first of three", 3, {}, "Page 1 of 3 + - - - + + +"},
        {"next", 3, {"NextPageBut"}, "Page 2 of 3 + + + + + + +"},
        {"last", 3, {"LastPageSpeed"}, "Page 3 of 3 - + + + - - +"},
        {"last, then back", 3, {"LastPageSpeed", "PrevPageSpeed"}, "Page 2 of 3 + + + + + + +"},
        {"first again", 3, {"NextPageSpeed", "NextPageBut", "FirstPageSpeed"}, "Page 1 of 3 + - - - + + +"},
    };
    for (const TCase &Case : Cases) {
        Record(Case.Pages);
        auto Form = Show();
        for (const char *Button : Case.Clicks)
            Click(*Form, Button);
        EXPECT_EQ(State(*Form), Case.Want) << Case.Name;
        EXPECT_EQ(Form->windowTitle(), "Morvane Preview");
    }
}

TEST_F(PrevFormTest, GoToPageAsksForANumberWithinTheDocument)
{
    Record(5);
    auto Form = Show();
    Click(*Form, "NextPageBut");
    struct TCase
    {
        const char *Name;
        int Typed;
        bool Ok;
        int Want;
    } const Cases[] = {
        {"OK on page 4", 4, true, 3},
        {"Cancel keeps the page", 1, false, 3},
        {"past the end is held at the last page", 9, true, 4},
    };
    for (const TCase &Case : Cases) {
        int Asked = 0;
        Form->ExecDialog = [&](QDialog *Dialog) {
            auto *GoPage = qobject_cast<TGoPageForm *>(Dialog);
            EXPECT_TRUE(GoPage) << Case.Name;
            if (!GoPage)
                return int(QDialog::Rejected);
            Asked = GoPage->PageNum()->value();
            EXPECT_EQ(GoPage->windowTitle(), "Go to Page Number");
            EXPECT_EQ(GoPage->PageNum()->minimum(), 1);
            EXPECT_EQ(GoPage->PageNum()->maximum(), 5);
            GoPage->PageNum()->setValue(Case.Typed);
            return int(Case.Ok ? QDialog::Accepted : QDialog::Rejected);
        };
        const int Before = Form->CurrentPage();
        Click(*Form, "PageNumSpeed");
        EXPECT_EQ(Asked, Before + 1) << Case.Name;
        EXPECT_EQ(Form->CurrentPage(), Case.Want) << Case.Name;
        EXPECT_EQ(Form->Label("CurPageLabel")->text(), QStringLiteral("Page %1 of 5").arg(Case.Want + 1));
    }
}

TEST(PreviewZoomTest, EntriesGiveTheirZoom)
{
    struct TCase
    {
        const char *Name;
        int Entry;
        double Want;
    } const Cases[] = {
        // A Letter page at 600 dpi on a 96-dpi screen, the view 700 pixels high and 500 wide.
        {"fit to page", 0, (700 - 20) / 96.0 / 11.0},
        {"fit to width", 1, (500 - 20) / 96.0 / 8.5},
        {"custom keeps the zoom", 2, 1.7},
        {"25%", 3, 0.25},
        {"100%", 6, 1.0},
        {"400%", 11, 4.0},
    };
    for (const TCase &Case : Cases)
        EXPECT_DOUBLE_EQ(PreviewZoom(Case.Entry, 1.7, 500, 700, 96, 5100, 6600, 600, 600), Case.Want)
            << Case.Name;
    EXPECT_NEAR(PreviewZoom(0, 1, 500, 700, 96, 5100, 6600, 600, 600), 0.644, 0.001);
}

TEST_F(PrevFormTest, FitToPageFillsTheViewsHeightLessTwentyPixels)
{
    Record(1);
    auto Form = Show();
    EXPECT_EQ(Form->ZoomBox()->currentIndex(), 0);
    EXPECT_TRUE(Form->Tool("FitPageBut")->isChecked());
    const int Client = Form->ScrollBox1()->viewport()->height();
    EXPECT_NEAR(Form->ZoomFactor(), (Client - 20) / 96.0 / 11.0, 1e-9);
    EXPECT_NEAR(Form->PagePanel(0)->height(), Client - 20, 1);
    EXPECT_NEAR(Form->PagePanel(0)->width(), (Client - 20) * 8.5 / 11, 1);
    EXPECT_EQ(Form->Label("ZoomLabel")->text(), QString::number(qRound(Form->ZoomFactor() * 100)) + '%');
    // Centred in the view.
    const int Left = Form->PagePanel(0)->x();
    EXPECT_NEAR(Left, (Form->ScrollBox1()->viewport()->width() - 1) / 2 - Form->PagePanel(0)->width() / 2, 1);

    Click(*Form, "FitWidthBut");
    EXPECT_EQ(Form->ZoomBox()->currentIndex(), 1);
    EXPECT_FALSE(Form->Tool("FitPageBut")->isChecked());
    EXPECT_NEAR(Form->PagePanel(0)->width(), Form->ScrollBox1()->viewport()->width() - 20, 1);
}

TEST_F(PrevFormTest, TwoPagesOnlyWhenFittingTheWholePage)
{
    Record(3);
    auto Form = Show();
    Click(*Form, "TwoPageBut");
    ASSERT_TRUE(Form->PagePanel(1)->isVisible());
    EXPECT_EQ(Form->PagePanel(1)->x(), Form->PagePanel(0)->x() + Form->PagePanel(0)->width() + 20);
    EXPECT_EQ(Form->PagePanel(1)->y(), Form->PagePanel(0)->y());
    auto Inked = [&](int Panel) {
        const QImage Shot = Form->PagePanel(Panel)->grab().toImage();
        return !InkIn(Shot, Shot.rect()).isNull();
    };
    EXPECT_TRUE(Inked(0));
    EXPECT_TRUE(Inked(1));
    // On the last page the right-hand box stays empty.
    Click(*Form, "LastPageSpeed");
    EXPECT_TRUE(Inked(0));
    EXPECT_FALSE(Inked(1));

    // Any zoom but Fit To Page goes back to one page.
    Form->ZoomBox()->setCurrentIndex(6);
    emit Form->ZoomBox()->activated(6);
    EXPECT_TRUE(Form->Tool("OnePageBut")->isChecked());
    EXPECT_FALSE(Form->PagePanel(1)->isVisible());
    EXPECT_DOUBLE_EQ(Form->ZoomFactor(), 1.0);
    EXPECT_EQ(Form->Label("ZoomLabel")->text(), "100%");
    EXPECT_EQ(Form->PagePanel(0)->size(), QSize(816, 1056));
}

TEST_F(PrevFormTest, ZoomToolStepsByHalfAndStopsAtItsLimits)
{
    Record(1);
    auto Form = Show();
    Form->ZoomBox()->setCurrentIndex(6); // 100%
    emit Form->ZoomBox()->activated(6);
    QWidget *PB1 = Form->PagePanel(0)->findChild<QWidget *>("PB1");
    ASSERT_TRUE(PB1);
    std::vector<double> Zooms;
    for (int Click = 0; Click < 5; ++Click) {
        QTest::mouseClick(PB1, Qt::LeftButton, {}, QPoint(10, 10));
        Zooms.push_back(Form->ZoomFactor());
    }
    const std::vector<double> Want{1.5, 2.25, 3.375, 5.0625, 5.0625};
    for (std::size_t I = 0; I < Want.size(); ++I)
        EXPECT_DOUBLE_EQ(Zooms[I], Want[I]) << I;
    EXPECT_EQ(Form->ZoomBox()->currentText(), "Custom");
    EXPECT_FALSE(Form->Tool("FitPageBut")->isChecked());
    // The page panel grows with the zoom.
    EXPECT_EQ(Form->PagePanel(0)->width(), int(96 * 5.0625 * 8.5));

    // Right clicks shrink by two thirds until the zoom is at most 0.14.
    double Last = Form->ZoomFactor();
    for (int Click = 0; Click < 20; ++Click) {
        QTest::mouseClick(PB1, Qt::RightButton, {}, QPoint(5, 5));
        if (Form->ZoomFactor() == Last)
            break;
        Last = Form->ZoomFactor();
    }
    EXPECT_LE(Last, 0.14);
    EXPECT_GT(Last, 0.14 * 2 / 3);
}

// Counts the resizes a widget gets.
class TResizeCount : public QObject
{
public:
    int Count = 0;

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::Resize)
            ++Count;
        return false;
    }
};

TEST_F(PrevFormTest, LayoutSettlesAtEveryWindowSize)
{
    Record(3);
    auto Form = Show();
    TResizeCount Resizes;
    QWidget *View = Form->ScrollBox1()->viewport();
    View->installEventFilter(&Resizes);
    // A scroll bar that appears shrinks the view, and with it a fitted page, which may no longer
    // need the bar: each fitting mode is swept across the sizes where that happens.
    struct TCase
    {
        const char *Name;
        const char *Button;
        bool Wide; // the width is swept, else the height
        int Fixed;
        int From;
        int To;
    } const Cases[] = {
        {"fit to page", "FitPageBut", true, 600, 380, 620},
        {"two pages", "TwoPageBut", true, 600, 760, 1000},
        {"fit to width", "FitWidthBut", false, 500, 520, 860},
    };
    for (const TCase &Case : Cases) {
        Click(*Form, Case.Button);
        for (int Size = Case.From; Size <= Case.To; Size += 2) {
            Form->resize(Case.Wide ? QSize(Size, Case.Fixed) : QSize(Case.Fixed, Size));
            QTest::qWait(1);
            Resizes.Count = 0;
            QTest::qWait(15);
            // The window's own resize may still arrive, and the bars it sets; a loop makes hundreds.
            ASSERT_LE(Resizes.Count, 3) << Case.Name << " at " << Size;
            // The page fits the view it is shown in: no bar is needed to see it whole.
            const QWidget *Page = Form->PagePanel(Case.Button == std::string("TwoPageBut") ? 1 : 0);
            if (Case.Wide)
                EXPECT_LE(Page->geometry().bottom(), View->height()) << Case.Name << " at " << Size;
            else
                EXPECT_LE(Page->geometry().right(), View->width()) << Case.Name << " at " << Size;
        }
    }
}

TEST_F(PrevFormTest, ZoomToolAtItsLimitStillTurnsCustomAndCentresThePoint)
{
    Record(1);
    auto Form = Show();
    QWidget *PB1 = Form->PagePanel(0)->findChild<QWidget *>("PB1");
    QScrollBar *Across = Form->ScrollBox1()->horizontalScrollBar();
    QScrollBar *Down = Form->ScrollBox1()->verticalScrollBar();
    // 600% is past the limit for zooming in.
    Form->SetCustomZoom(6.0);
    Form->ScrollBox1Resize();
    ASSERT_DOUBLE_EQ(Form->ZoomFactor(), 6.0);
    Across->setValue(0);
    Down->setValue(0);
    QTest::mouseClick(PB1, Qt::LeftButton, {}, QPoint(2000, 2500));
    EXPECT_DOUBLE_EQ(Form->ZoomFactor(), 6.0);
    EXPECT_EQ(Form->ZoomBox()->currentText(), "Custom");
    EXPECT_EQ(Across->value(), 2000 - Form->ScrollBox1()->width() / 2);
    EXPECT_EQ(Down->value(), 2500 - Form->ScrollBox1()->height() / 2);

    // A view so low that fitting the page is already below the limit for zooming out: a right
    // click still leaves Fit To Page and two pages for Custom.
    Form->ScrollBox1()->setFixedHeight(150);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->ScrollBox1()->height() == 150; }));
    Click(*Form, "TwoPageBut");
    ASSERT_LE(Form->ZoomFactor(), 0.14);
    const double Fitted = Form->ZoomFactor();
    QTest::mouseClick(PB1, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_DOUBLE_EQ(Form->ZoomFactor(), Fitted);
    EXPECT_EQ(Form->ZoomBox()->currentText(), "Custom");
    EXPECT_FALSE(Form->Tool("FitPageBut")->isChecked());
    EXPECT_TRUE(Form->Tool("OnePageBut")->isChecked());
    EXPECT_FALSE(Form->PagePanel(1)->isVisible());
}

TEST_F(PrevFormTest, HandToolPansTheView)
{
    Record(1);
    auto Form = Show();
    Form->ZoomBox()->setCurrentIndex(11); // 400%
    emit Form->ZoomBox()->activated(11);
    Click(*Form, "HandCursorBut");
    QWidget *PB1 = Form->PagePanel(0)->findChild<QWidget *>("PB1");
    EXPECT_EQ(PB1->cursor().shape(), Qt::PointingHandCursor);
    QScrollBar *Across = Form->ScrollBox1()->horizontalScrollBar();
    QScrollBar *Down = Form->ScrollBox1()->verticalScrollBar();
    Across->setValue(500);
    Down->setValue(500);
    const double Zoom = Form->ZoomFactor();
    QTest::mousePress(PB1, Qt::LeftButton, {}, QPoint(800, 800));
    QTest::mouseMove(PB1, QPoint(750, 740));
    QTest::mouseRelease(PB1, Qt::LeftButton, {}, QPoint(750, 740));
    EXPECT_EQ(Across->value(), 550);
    EXPECT_EQ(Down->value(), 560);
    EXPECT_DOUBLE_EQ(Form->ZoomFactor(), Zoom) << "the hand tool does not zoom";
    Click(*Form, "ZoomCursorBut");
    EXPECT_EQ(PB1->cursor().shape(), Qt::BitmapCursor);
}

TEST_F(PrevFormTest, PageShowsHeaderFooterAndTheGrid)
{
    Printer.ShowGrid = true;
    Record(2);
    auto Form = Printer.CreatePreviewForm();
    Form->resize(700, 600);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Form->ZoomBox()->setCurrentIndex(6); // 100%: the page's own pixels
    emit Form->ZoomBox()->activated(6);
    ASSERT_TRUE(Form->Tool("GridBut")->isChecked());
    const QImage Page = Form->PagePanel(0)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(Page.size(), QSize(816, 1056));
    const QRgb Silver = qRgb(192, 192, 192);
    // Silver lines every inch: 8 across, 10 down.
    for (int I = 1; I <= 8; ++I)
        EXPECT_EQ(Page.pixel(96 * I, 20), Silver) << "vertical line " << I;
    for (int J = 1; J <= 10; ++J)
        EXPECT_EQ(Page.pixel(20, 96 * J), Silver) << "horizontal line " << J;
    EXPECT_NE(Page.pixel(96 + 48, 20), Silver);
    // The header is centred half an inch down, the footer three quarters of an inch from the
    // bottom, the page number at the right margin.
    const QRect Header = InkIn(Page, QRect(0, 40, 816, 40));
    ASSERT_FALSE(Header.isNull());
    EXPECT_NEAR(Header.center().x(), 408, 4);
    const QRect Footer = InkIn(Page, QRect(0, 980, 816, 30));
    ASSERT_FALSE(Footer.isNull());
    EXPECT_NEAR(Footer.right(), 816 - 96, 3);

    // Without the grid no silver is left.
    Click(*Form, "GridBut");
    const QImage Plain = Form->PagePanel(0)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_NE(Plain.pixel(96, 20), Silver);
}

TEST_F(PrevFormTest, HintOfTheControlUnderTheMouseShowsInTheStatusPanel)
{
    Record(1);
    auto Form = Show();
    QToolButton *Print = Form->Tool("PrintBut");
    QStatusTipEvent Tip(Print->statusTip());
    QApplication::sendEvent(Print, &Tip);
    EXPECT_EQ(Form->Label("HintLabel")->text(), "Print the Current Document");

    // The page's long hint shows its one ampersand, and takes only the room the labels leave it.
    QLabel *Page = Form->Label("CurPageLabel");
    QLabel *Zoom = Form->Label("ZoomLabel");
    const QRect PageBefore = Page->geometry(), ZoomBefore = Zoom->geometry();
    QWidget *View = Form->PagePanel(0)->findChild<QWidget *>("PB1");
    QStatusTipEvent PageTip(View->statusTip());
    QApplication::sendEvent(View, &PageTip);
    QApplication::processEvents();
    QLabel *Hint = Form->Label("HintLabel");
    EXPECT_EQ(Hint->text(), "Page View.  With Zoom Tool, left or right click to zoom in/out.  Click & drag "
                            "with Hand Tool to pan.");
    EXPECT_EQ(Page->geometry(), PageBefore);
    EXPECT_EQ(Zoom->geometry(), ZoomBefore);
    EXPECT_GE(Page->width(), Page->sizeHint().width());
    EXPECT_GE(Zoom->width(), Zoom->sizeHint().width());
    EXPECT_LT(Hint->geometry().right(), Page->geometry().left());
    EXPECT_LT(Page->geometry().right(), Zoom->geometry().left());
}

TEST_F(PrevFormTest, ZoomOptionChoosesTheFirstLayout)
{
    Record(2);
    struct TCase
    {
        const char *Name;
        TZoomOption Option;
        int Entry;
        bool Two;
    } const Cases[] = {
        {"fit to page", TZoomOption::zoFitToPage, 0, false},
        {"fit to width", TZoomOption::zoFitToWidth, 1, false},
        {"two pages", TZoomOption::zoTwoPages, 0, true},
        {"custom", TZoomOption::zoCustom, 2, false},
    };
    for (const TCase &Case : Cases) {
        Printer.ZoomOption = Case.Option;
        Printer.ZoomVal = 150;
        auto Form = Printer.CreatePreviewForm();
        EXPECT_EQ(Form->ZoomBox()->currentIndex(), Case.Entry) << Case.Name;
        EXPECT_EQ(Form->Tool("TwoPageBut")->isChecked(), Case.Two) << Case.Name;
        if (Case.Option == TZoomOption::zoCustom) {
            EXPECT_DOUBLE_EQ(Form->ZoomFactor(), 1.5) << Case.Name;
        }
    }
}

TEST_F(PrevFormTest, PreviewRunsTheWindowOnlyOutsideADocument)
{
    Record(2);
    int Shown = 0;
    Printer.ExecDialog = [&](QDialog *Dialog) {
        auto *Form = qobject_cast<TPreviewForm *>(Dialog);
        EXPECT_TRUE(Form);
        ++Shown;
        return int(QDialog::Rejected);
    };
    Printer.Preview();
    EXPECT_EQ(Shown, 1);
    Printer.BeginDoc();
    EXPECT_THROW(Printer.Preview(), std::logic_error);
    Printer.EndDoc();
}

// The dialogs of the preview printer (the preview window, the go-to-page dialog in it, the page setup)
// let the event loop turn, in which the window that hosts them may go: nothing is freed twice and
// nothing freed is used.
TEST_F(PrevFormTest, DialogsWhoseHostGoesWhileTheyRun)
{
    Record(3);
    enum class TDialog { Preview, GoToPage, PageSetup };
    const struct
    {
        const char *Name;
        TDialog Dialog;
    } Cases[] = {{"the preview window", TDialog::Preview},
                 {"the go-to-page dialog", TDialog::GoToPage},
                 {"the page setup dialog", TDialog::PageSetup}};
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        QPointer<QWidget> Host = new QWidget;
        Host->show();
        QPointer<QDialog> Running;
        const auto Close = [&](QDialog *Dialog) {
            Running = Dialog;
            RunBoxWhileClosing(Host);
            return int(QDialog::Accepted);
        };
        if (Case.Dialog == TDialog::GoToPage) {
            Printer.ExecDialog = [&](QDialog *Dialog) {
                auto *Form = qobject_cast<TPreviewForm *>(Dialog);
                Form->ExecDialog = Close;
                Click(*Form, "PageNumSpeed");
                return int(QDialog::Rejected);
            };
        } else {
            Printer.ExecDialog = Close;
        }
        if (Case.Dialog == TDialog::PageSetup)
            Printer.PageSetup(Host);
        else
            Printer.Preview(Host);
        EXPECT_TRUE(Host.isNull());
        EXPECT_TRUE(Running.isNull());
        Printer.ExecDialog = nullptr;
    }
}

} // namespace
