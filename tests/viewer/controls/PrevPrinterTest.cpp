/*
 * Exercises a printer that records pages between BeginDoc and EndDoc, then plays them into a
 * preview box or prints them. Most tests install a PDF printer as the reference that fixes page
 * size, resolution and offsets, record pages through the canvas, the header and footer or a list
 * report, and then measure the ink, the text positions or the PDF written. The handler tests print
 * a list whose callbacks change the list, misuse the document or destroy the printer. A test's own
 * PDF printer must exist before BeginDoc if the pages are to be measured on it.
 */
#include "viewer/controls/PrevPrinter.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/gui/PixelGraphicPrint.h"
#include "platform/screen/ScreenInfo.h"
#include "tests/common/HandlerTable.h"
#include "tests/common/PageInk.h"
#include "tests/common/PreviewPages.h"
#include "tests/common/QtPrinters.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

// Pages are recorded on a Letter page at 96 pixels per inch, the printer's, unless a test installs
// another printer.
class PrevPrinterTest : public ::testing::Test
{
protected:
    // Declared before the override that is built from it: members are constructed in order and
    // destroyed in reverse, so the screen outlives its override.
    TFakeScreenInfo Screen{24, 16, 2.2, 96};
    TScreenInfoOverride ScreenOverride{Screen};
    // Empty margins make the printable area start at the paper's corner, so canvas offsets are 0
    // and the expected pixels below are plain multiples of 96.
    TPdfPrinter Reference{96, QPageSize::Letter, QMarginsF()};
};

TEST(TextOptionsTest, DefaultsAndPageNumberText)
{
    const TTextOptions Options;
    EXPECT_EQ(Options.MarginLeft, 1.0);
    EXPECT_EQ(Options.HeaderMargin, 0.5);
    EXPECT_EQ(Options.FooterMargin, 0.75);
    EXPECT_EQ(Options.BodyFont().family(), "Arial");
    EXPECT_EQ(Options.BodyFont().pointSize(), 10);
    EXPECT_EQ(Options.HeaderFont().pointSize(), 18);
    EXPECT_TRUE(Options.HeaderFont().bold());
    EXPECT_TRUE(Options.FooterFont().italic());
    EXPECT_EQ(Options.PageNumFont(), Options.FooterFont());
    EXPECT_EQ(Options.PrintPageNumber, TPrintPageNumber::pnBottom);
    EXPECT_EQ(Options.PageNumAlign, TAlignment::taRightJustify);

    struct TCase
    {
        const char *Text, *Want;
    } const Cases[] = {
        {"Page %d", "Page 3"},        {"%d / %d", "3 / %d"}, // one number only, the rest shown as typed
        {"100%% of %d", "100% of 3"}, {"no number", "no number"}, {"trailing %", "trailing %"},
    };
    TTextOptions Custom;
    for (const TCase &Case : Cases) {
        Custom.PageNumText = Case.Text;
        // Only the first %d takes the number, %% becomes one percent sign, and a lone % at the end
        // is kept instead of being read as a broken format.
        EXPECT_EQ(Custom.PageNumberText(3), Case.Want) << Case.Text;
    }
}

// Each width is its share of the total: 200 of 650 on 3900 pixels gives 1200, and 2000 of 5000
// gives 1560. Three equal columns on 100 pixels get 33 each and one pixel stays unused. A total of
// zero must give zeros and not a division by zero.
TEST(PrintedColumnWidthsTest, ColumnsShareThePrintableWidth)
{
    struct TCase
    {
        const char *Name;
        std::vector<int> Widths;
        int Printable;
        std::vector<int> Want;
    } const Cases[] = {
        // A 600-dpi printer, 1-inch margins on 8.5-inch paper: 3900 pixels for 650 screen pixels.
        {"600 dpi Letter: six times wider", {200, 300, 150}, 3900, {1200, 1800, 900}},
        {"wider than the page: every column still prints", {2000, 3000}, 3900, {1560, 2340}},
        {"shares truncate, never wider than the page", {1, 1, 1}, 100, {33, 33, 33}},
        {"no width at all", {0, 0}, 3900, {0, 0}},
        {"no room", {100}, 0, {0}},
    };
    for (const TCase &Case : Cases)
        EXPECT_EQ(PrintedColumnWidths(Case.Widths, Case.Printable), Case.Want) << Case.Name;
}

// EndDoc drops an untouched last page, but an untouched page with a drawn one after it must stay,
// or the later pages would be renumbered.
TEST_F(PrevPrinterTest, PagesAreKeptOnlyWhenDrawnOn)
{
    struct TCase
    {
        const char *Name;
        std::vector<bool> Drawn; // per page begun
        int Want;
    } const Cases[] = {
        {"BeginDoc then EndDoc", {false}, 0},
        {"one page drawn", {true}, 1},
        {"second page never touched", {true, false}, 1},
        {"both drawn", {true, true}, 2},
        {"an untouched page between drawn ones stays", {true, false, true}, 3},
    };
    for (const TCase &Case : Cases) {
        TPreviewPrinter Printer;
        std::vector<QString> Status;
        Printer.OnStatus = [&](TPreviewPrinter &, const QString &Message, int Stage, int Page) {
            Status.push_back(QStringLiteral("%1 %2 %3").arg(Message).arg(Stage).arg(Page));
        };
        Printer.BeginDoc();
        for (std::size_t Page = 0; Page < Case.Drawn.size(); ++Page) {
            if (Page > 0)
                Printer.NewPage();
            // Asking for the canvas is what marks a page as used, so it is requested only for the
            // pages meant to be kept.
            if (Case.Drawn[Page])
                Printer.Canvas().drawLine(0, 0, 10, 10);
        }
        Printer.EndDoc();
        EXPECT_EQ(Printer.PageCount(), Case.Want) << Case.Name;
        // One message comes for each page begun, also for a page that is dropped later, and one
        // more at the end: {true, false} keeps one page but reports three times.
        ASSERT_EQ(Status.size(), Case.Drawn.size() + 1) << Case.Name;
        EXPECT_EQ(Status.front(), "Paginating page 1 0 1") << Case.Name;
        EXPECT_EQ(Status.back(), "Pagination Complete 2 -1") << Case.Name;
    }
}

TEST_F(PrevPrinterTest, WrongStateIsAProgrammingError)
{
    TPreviewPrinter Printer;
    try {
        Printer.Canvas();
        FAIL() << "Canvas outside a document";
    } catch (const std::logic_error &Error) {
        EXPECT_STREQ(Error.what(), "Canvas is not available before BeginDoc");
    }
    // Outside a document there is no page to break or to fetch, so both calls throw and leave the
    // printer usable for the BeginDoc that follows.
    EXPECT_THROW(Printer.NewPage(), std::logic_error);
    EXPECT_THROW(Printer.GetPage(0), std::out_of_range);

    // A new document drops the last one's pages.
    Printer.BeginDoc();
    // Nothing is drawn here; the call alone makes the page count, which is why two pages are left
    // after EndDoc.
    Printer.Canvas();
    Printer.NewPage();
    Printer.Canvas();
    Printer.EndDoc();
    ASSERT_EQ(Printer.PageCount(), 2);
    Printer.BeginDoc();
    // The open page is counted while the document runs, so the count is 1 here. EndDoc then drops
    // it because its canvas was never requested, and 0 remain.
    EXPECT_EQ(Printer.PageCount(), 1);
    Printer.EndDoc();
    EXPECT_EQ(Printer.PageCount(), 0);
}

TEST_F(PrevPrinterTest, PagesAreTheWholePaperInThePrintersPixels)
{
    for (const int Dpi : {96, 120}) {
        // Takes over from the fixture's printer for this round, so BeginDoc measures this one. At
        // 96 the page is 816 x 1056, at 120 it is 1020 x 1320.
        const TPdfPrinter Pdf(Dpi, QPageSize::Letter, QMarginsF());
        TPreviewPrinter Printer;
        Printer.BeginDoc();
        EXPECT_EQ(Printer.PixelsPerInchY(), Dpi);
        EXPECT_EQ(QSize(Printer.PageWidth(), Printer.PageHeight()), QSize(qRound(8.5 * Dpi), 11 * Dpi))
            << Dpi;
        EXPECT_EQ(QPoint(Printer.OffsetX(), Printer.OffsetY()), QPoint(0, 0));
        // 10 points is 10/72 inch whatever the device.
        EXPECT_EQ(Printer.Canvas().font().pixelSize(), qRound(10.0 * Dpi / 72));
        Printer.EndDoc();
        ASSERT_EQ(Printer.PageCount(), 1);
        EXPECT_EQ(Printer.PageDpi(0), QSize(Dpi, Dpi));
        EXPECT_EQ(Printer.PageSize(0), QSize(Printer.PageWidth(), Printer.PageHeight()));
        // The recorded page spans the whole paper even with no ink on it, so playing it scales by
        // the paper and not by what was drawn.
        EXPECT_EQ(Printer.GetPage(0).boundingRect(), QRect(QPoint(0, 0), Printer.PageSize(0)));
    }
}

// Uses plain TEST because the fixture would install its own PDF printer and hide the fallback that
// is checked here.
TEST(PrevPrinterNoPrinterTest, WithoutASystemPrinterPagesAreRecordedOnThePdfPrinter)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a system printer is installed";
    // Printing will use Qt's PDF printer, so the pages are measured on its page at its resolution,
    // as they would be on a printer, not on the screen's.
    const QPrinter &Pdf = PGPrinter();
    ASSERT_EQ(Pdf.outputFormat(), QPrinter::PdfFormat);
    TPreviewPrinter Printer;
    Printer.BeginDoc();
    EXPECT_EQ(Printer.PixelsPerInchX(), Pdf.resolution());
    // A lower bound that a screen's resolution of about 96 would fail, so it catches pages
    // measured on the screen by mistake.
    EXPECT_GE(Printer.PixelsPerInchY(), 300);
    EXPECT_EQ(QSize(Printer.PageWidth(), Printer.PageHeight()),
              Pdf.paperRect(QPrinter::DevicePixel).toRect().size());
    Printer.EndDoc();
}

TEST_F(PrevPrinterTest, UnitsConvertAtThePagesResolution)
{
    // At 100 pixels per inch the results can be read off: 0.75 inch is 75 pixels, 1100 pixels are
    // 11 inches, and 2.54 centimetres are one inch again, 100 pixels.
    const TPdfPrinter Pdf(100, QPageSize::Letter, QMarginsF());
    TPreviewPrinter Printer;
    Printer.BeginDoc();
    EXPECT_EQ(Printer.UnitsToPixelsX(1.0), 100);
    EXPECT_EQ(Printer.UnitsToPixelsY(0.75), 75);
    EXPECT_DOUBLE_EQ(Printer.PixelsToUnitsY(1100), 11.0);
    // Changing the units inside a document affects the conversions that follow, while the page and
    // its resolution stay as they are.
    Printer.SetUnits(TUnits::unCentimeters);
    EXPECT_EQ(Printer.UnitsToPixelsX(2.54), 100);
    EXPECT_EQ(Printer.UnitsToPixelsY(2.54), 100);
    EXPECT_DOUBLE_EQ(Printer.PixelsToUnitsY(100), 2.54);
    Printer.EndDoc();
}

TEST_F(PrevPrinterTest, HeaderFooterAndPageNumberLandWhereAligned)
{
    struct TCase
    {
        const char *Name;
        TPrintPageNumber Where;
        TAlignment Align;
    } const Cases[] = {
        {"bottom, right", TPrintPageNumber::pnBottom, TAlignment::taRightJustify},
        {"bottom, left", TPrintPageNumber::pnBottom, TAlignment::taLeftJustify},
        {"top, centre", TPrintPageNumber::pnTop, TAlignment::taCenter},
        {"none", TPrintPageNumber::pnNone, TAlignment::taRightJustify},
    };
    for (const TCase &Case : Cases) {
        // The footer's 984 is the page height less 0.75 inch: 1056 - 72. The header's 48 is half
        // an inch from the top.
        TPreviewPrinter Printer; // 96 dpi: 816 x 1056, margins at 96, header at 48, footer at 984
        Printer.TextOptions().PrintPageNumber = Case.Where;
        Printer.TextOptions().PageNumAlign = Case.Align;
        Printer.BeginDoc();
        Printer.PrintHeaderFooter(3);
        Printer.EndDoc();
        ASSERT_EQ(Printer.PageCount(), 1) << Case.Name;
        const QImage Page = PlayedPage(Printer, 0);
        const QRect HeaderBand(0, 48, 816, 30);
        const QRect FooterBand(0, 984, 816, 30);
        // With no page number the footer band is searched, and the whole-page comparison below
        // then proves that the header band is empty too.
        const QRect Number = InkIn(Page, Case.Where == TPrintPageNumber::pnTop ? HeaderBand : FooterBand);
        // Nothing else is on the page: header and footer are empty.
        EXPECT_EQ(InkIn(Page, Page.rect()), Number) << Case.Name;
        if (Case.Where == TPrintPageNumber::pnNone) {
            EXPECT_TRUE(Number.isNull()) << Case.Name;
            continue;
        }
        ASSERT_FALSE(Number.isNull()) << Case.Name;
        // The tolerance is there because ink starts at the top of the glyphs, a little below the
        // top of the text line.
        EXPECT_NEAR(Number.top(), Case.Where == TPrintPageNumber::pnTop ? 48 : 984, 5) << Case.Name;
        EXPECT_LT(Number.height(), 20) << Case.Name; // 10 points at 96 dpi
        switch (Case.Align) {
        case TAlignment::taRightJustify:
            EXPECT_NEAR(Number.right(), 816 - 96, 3) << Case.Name;
            break;
        case TAlignment::taLeftJustify:
            EXPECT_NEAR(Number.left(), 96, 3) << Case.Name;
            break;
        case TAlignment::taCenter:
            EXPECT_NEAR(Number.center().x(), 408, 3) << Case.Name;
            break;
        }
    }
}

TEST_F(PrevPrinterTest, PreviewPlaysThePageScaledToItsBox)
{
    TPreviewPrinter Printer;
    Printer.BeginDoc();
    Printer.Canvas().fillRect(QRect(96, 96, 96, 192), Qt::black); // one inch by two, an inch in
    Printer.PrintHeaderFooter(1);
    Printer.EndDoc();
    // The number is measured at full size first, in the lowest 156 rows, where the footer at 984
    // falls. Halved, this band is the 450 to 528 searched in the box.
    const QRect Full = InkIn(PlayedPage(Printer, 0), QRect(0, 900, 816, 156));
    // Exactly half of 816 x 1056, so the block at 96, 96 of 96 x 192 must land at 48, 48 with 48 x
    // 96 and no rounding.
    QImage Box(408, 528, QImage::Format_RGB32);
    Box.fill(Qt::white);
    QPainter Painter(&Box);
    Printer.PlayPage(Painter, 0, Box.rect());
    // The painter must let go of the image before its pixels are read.
    Painter.end();
    EXPECT_EQ(InkIn(Box, QRect(0, 0, 408, 300)), QRect(48, 48, 48, 96));
    // The page number shrinks with the page.
    const QRect Half = InkIn(Box, QRect(0, 450, 408, 78));
    ASSERT_FALSE(Full.isNull());
    EXPECT_NEAR(Half.right(), Full.right() / 2, 2);
    EXPECT_NEAR(Half.top(), Full.top() / 2, 2);
    EXPECT_NEAR(Half.width(), Full.width() / 2, 3);
}

QStringList ListRows(int Rows)
{
    QStringList Names;
    for (int Row = 0; Row < Rows; ++Row)
        Names << QStringLiteral("file%1.jpg").arg(Row);
    return Names;
}

std::unique_ptr<QTreeWidget> MakeList(int Rows)
{
    auto List = std::make_unique<QTreeWidget>();
    List->setColumnCount(2);
    List->setHeaderLabels({"Name", "Size"});
    List->headerItem()->setTextAlignment(1, Qt::AlignRight);
    // Widths of 300 and 100 give the second column a quarter of the printed width: 156 of the 624
    // pixels between one-inch margins.
    List->setColumnWidth(0, 300);
    List->setColumnWidth(1, 100);
    // Each item is handed to the list by its constructor, and the list deletes it, so the bare new
    // leaks nothing.
    for (const QString &Name : ListRows(Rows))
        new QTreeWidgetItem(List.get(), {Name, "12345"});
    return List;
}

TEST_F(PrevPrinterTest, ListReportFillsPagesWithCaptionsAndRows)
{
    const auto List = MakeList(120);
    TPreviewPrinter Printer; // 96 dpi Letter
    Printer.TextOptions().Header = "Listing";
    std::vector<int> Started;
    // Page numbers passed to handlers start at 1, while GetPage, PageSize and PlayedPage count
    // from 0.
    Printer.OnNewPage = [&](TPreviewPrinter &, int Page) { Started.push_back(Page); };
    Printer.PrintListView(*List);
    ASSERT_GE(Printer.PageCount(), 2);
    // PrintListView opens and closes the document itself; the caller needs neither BeginDoc nor
    // EndDoc.
    EXPECT_FALSE(Printer.InDocument());
    ASSERT_EQ(int(Started.size()), Printer.PageCount());
    for (int Page = 0; Page < Printer.PageCount(); ++Page)
        EXPECT_EQ(Started[std::size_t(Page)], Page + 1);

    const QImage Page = PlayedPage(Printer, 0);
    const int Left = 96, Right = 816 - 96;
    // The rule under the captions spans the printable width.
    int RuleRows = 0;
    for (int Y = 96; Y < 200; ++Y) {
        // The ink's bounds alone would also accept a line of text that reaches both margins, so
        // each pixel of a candidate row is then checked for being dark. One such row means the
        // rule is a single pixel high.
        bool Solid = InkIn(Page, QRect(0, Y, 816, 1)) == QRect(Left, Y, Right - Left + 1, 1);
        for (int X = Left; X <= Right && Solid; ++X)
            Solid = qGray(Page.pixel(X, Y)) < 128;
        RuleRows += Solid;
    }
    EXPECT_EQ(RuleRows, 1);
    // Nothing between the side margins' outside, nor below the bottom margin but the footer line.
    const QRect Body(0, 96, 816, 1056 - 96 - 96);
    const QRect Ink = InkIn(Page, Body);
    EXPECT_GE(Ink.left(), Left);
    EXPECT_LE(Ink.right(), Right + 1);
    EXPECT_LE(Ink.bottom(), 1056 - 96);
    // The size column (right-aligned, a quarter of the width) ends at the right margin.
    const QRect SizeColumn =
        InkIn(Page, QRect(Left + 3 * (Right - Left) / 4, 200, (Right - Left) / 4 + 1, 600));
    ASSERT_FALSE(SizeColumn.isNull());
    EXPECT_NEAR(SizeColumn.right(), Right, 3);
    // Ink starting more than 20 pixels inside the column shows that the short text is pushed to
    // the right and does not fill the column.
    EXPECT_GT(SizeColumn.left(), Left + 3 * (Right - Left) / 4 + 20);
}

TEST_F(PrevPrinterTest, OwnerDrawnReports)
{
    const auto List = MakeList(5);
    {
        TPreviewPrinter Printer;
        Printer.TextOptions().DrawStyle = TDrawStyle::dsOwnerDrawVariable;
        // Heights for the first two rows only: the report stops at the third.
        Printer.OnOwnerHeight = [](TPreviewPrinter &, int Item, int &Height, bool &) {
            if (Item < 2)
                Height = 30;
        };
        try {
            Printer.PrintListView(*List);
            FAIL() << "no height for a variable row";
        } catch (const Exception &Error) {
            EXPECT_EQ(Error.Message(), "OnOwnerHeight Event returned an invalid height!");
        }
        // The page made so far is kept, and the document is over.
        EXPECT_FALSE(Printer.InDocument());
        // Rows 0 and 1 were already laid out, so their page survives the error. The document is
        // closed on the way out, so Canvas throws again.
        EXPECT_EQ(Printer.PageCount(), 1);
        EXPECT_THROW(Printer.Canvas(), std::logic_error);
    }
    TPreviewPrinter Printer;
    Printer.TextOptions().DrawStyle = TDrawStyle::dsOwnerDrawVariable;
    // Asking for a break at item 3 puts items 0 to 2 on page 1 and items 3 and 4 on page 2, though
    // all five would fit on one.
    Printer.OnOwnerHeight = [](TPreviewPrinter &, int Item, int &Height, bool &NewPage) {
        Height = 30;
        NewPage = Item == 3;
    };
    std::vector<std::pair<int, QRect>> Drawn;
    Printer.OnOwnerDraw = [&](TPreviewPrinter &, int Page, QPainter &, const QRect &Row, int Item) {
        // Rows must arrive in list order, each once: the item number has to equal the count of
        // rows drawn so far.
        EXPECT_EQ(Item, int(Drawn.size()));
        Drawn.emplace_back(Page, Row);
    };
    Printer.PrintListView(*List);
    EXPECT_EQ(Printer.PageCount(), 2);
    ASSERT_EQ(Drawn.size(), 5u);
    const std::vector<int> Pages{1, 1, 1, 2, 2};
    for (std::size_t Item = 0; Item < Drawn.size(); ++Item) {
        EXPECT_EQ(Drawn[Item].first, Pages[Item]) << Item;
        EXPECT_EQ(Drawn[Item].second.left(), 96) << Item;
        EXPECT_EQ(Drawn[Item].second.right(), 816 - 96) << Item;
        // QRect's right and bottom are the last pixels inside, so a row of 30 whose rectangle ends
        // on the next row's first line is 31 high. Neighbouring rows share that line, as the step
        // of 30 between their tops confirms.
        EXPECT_EQ(Drawn[Item].second.height(), 31) << Item;
    }
    // Rows follow each other below the captions; a forced page starts again at the top.
    EXPECT_EQ(Drawn[1].second.top(), Drawn[0].second.top() + 30);
    EXPECT_EQ(Drawn[3].second.top(), Drawn[0].second.top());
}

TEST_F(PrevPrinterTest, MarginsThatLeaveNoRoomStopTheReport)
{
    const auto List = MakeList(3);
    struct TCase
    {
        const char *Name;
        // A pointer to member lets one loop spoil a different margin in each case while the other
        // margins keep their defaults.
        double TTextOptions::*Margin;
        double Value;
    } const Cases[] = {
        {"huge left", &TTextOptions::MarginLeft, 1e12},
        {"huge top", &TTextOptions::MarginTop, 1e12},
        {"hugely negative right", &TTextOptions::MarginRight, -1e12},
        {"bottom as tall as the page", &TTextOptions::MarginBottom, 11.0},
    };
    for (const TCase &Case : Cases) {
        TPreviewPrinter Printer;
        Printer.TextOptions().*Case.Margin = Case.Value;
        try {
            Printer.PrintListView(*List);
            ADD_FAILURE() << Case.Name << ": no error";
        } catch (const Exception &Error) {
            EXPECT_EQ(Error.Message(), "The margins leave no room to print on the page.") << Case.Name;
        }
        EXPECT_FALSE(Printer.InDocument()) << Case.Name;
        // Unlike a report that fails halfway, this one stops before a page is worth keeping.
        EXPECT_EQ(Printer.PageCount(), 0) << Case.Name;
    }
    // Right up to the page's edge still prints.
    TPreviewPrinter Printer;
    // 9.5 and 1.0 of 11 inches leave half an inch, 48 pixels, for captions and rows.
    Printer.TextOptions().MarginTop = 9.5;
    Printer.TextOptions().MarginBottom = 1.0;
    Printer.PrintListView(*List);
    EXPECT_GE(Printer.PageCount(), 1);
}

// A list without rows yields no page at all, not one that holds only the captions.
TEST_F(PrevPrinterTest, EmptyListLeavesNoPage)
{
    const auto List = MakeList(0);
    TPreviewPrinter Printer;
    Printer.PrintListView(*List);
    EXPECT_EQ(Printer.PageCount(), 0);
}

// The printer's handlers, reached by printing a listing, with a body that deletes a row of the list,
// empties the list, or begins, breaks, ends or lays out a document of the printer again.
class PrevPrinterHandlers : public PrevPrinterTest
{
public:
    // What the hooked handler does to the list or the printer. Destroy is kept for the death test,
    // since it ends the process.
    enum class TBody { DeleteRow, ClearList, BeginDoc, NewPage, EndDoc, PrintAgain, Destroy };
    using THook = std::function<void(PrevPrinterHandlers &, TPreviewPrinter &)>;

    static void RowHeight(TPreviewPrinter &, int, int &Height, bool &) { Height = 30; }

    // Owner-drawn rows, so that every handler is called; enough rows for three pages.
    static void Prepare(TPreviewPrinter &Printer)
    {
        // Variable rows make the report ask for a height per row, and without a valid one it
        // throws, so a height handler is always set along with the style. A hook must be installed
        // after this call, or its own height handler would be overwritten.
        Printer.TextOptions().DrawStyle = TDrawStyle::dsOwnerDrawVariable;
        Printer.OnOwnerHeight = RowHeight;
    }

    void Run(TPreviewPrinter &Printer)
    {
        // Acts on the first call only. Handlers are called many times in a listing, and the body
        // must not repeat for each row. Setting Ran to 1 beforehand turns Run into a mere counter.
        if (Ran++)
            return;
        switch (Body) {
        case TBody::DeleteRow:
            delete List->topLevelItem(0);
            break;
        case TBody::ClearList:
            List->clear();
            break;
        case TBody::BeginDoc:
            Printer.BeginDoc();
            break;
        case TBody::NewPage:
            Printer.NewPage();
            break;
        case TBody::EndDoc:
            Printer.EndDoc();
            break;
        case TBody::PrintAgain:
            Printer.PrintListView(*List);
            break;
        case TBody::Destroy:
            // Works only for a printer made with new; the caller's pointer is dead afterwards.
            delete &Printer;
            break;
        }
    }

    // Held by the fixture so that a body can change the very list being printed.
    std::unique_ptr<QTreeWidget> List;
    TBody Body = TBody::DeleteRow;
    int Ran = 0;
};

const struct
{
    const char *Name;
    PrevPrinterHandlers::THook Hook;
} PrinterHandlers[] = {
    {"OnOwnerHeight",
     [](PrevPrinterHandlers &F, TPreviewPrinter &P) {
         // This replaces the height handler that Prepare set, so it must supply the height itself
         // before running the body.
         P.OnOwnerHeight = [&F](TPreviewPrinter &Sender, int Item, int &Height, bool &Break) {
             PrevPrinterHandlers::RowHeight(Sender, Item, Height, Break);
             F.Run(Sender);
         };
     }},
    {"OnOwnerDraw",
     [](PrevPrinterHandlers &F, TPreviewPrinter &P) {
         P.OnOwnerDraw = [&F](TPreviewPrinter &Sender, int, QPainter &, const QRect &, int) {
             F.Run(Sender);
         };
     }},
    {"OnNewPage",
     [](PrevPrinterHandlers &F, TPreviewPrinter &P) {
         P.OnNewPage = [&F](TPreviewPrinter &Sender, int) { F.Run(Sender); };
     }},
    {"OnStatus, paginating",
     [](PrevPrinterHandlers &F, TPreviewPrinter &P) {
         // Both OnStatus entries hook the same event; the stage decides whether the body runs as a
         // page begins or after the last one is finished.
         P.OnStatus = [&F](TPreviewPrinter &Sender, const QString &, int Stage, int) {
             if (Stage == 0)
                 F.Run(Sender);
         };
     }},
    {"OnStatus, pagination complete",
     [](PrevPrinterHandlers &F, TPreviewPrinter &P) {
         P.OnStatus = [&F](TPreviewPrinter &Sender, const QString &, int Stage, int) {
             if (Stage == 2)
                 F.Run(Sender);
         };
     }},
};

TEST_F(PrevPrinterHandlers, HandlersMayChangeTheListButNotTheDocument)
{
    int Pages = 0;
    {
        TPreviewPrinter Plain;
        Prepare(Plain);
        // The temporary list lives until the end of this statement, which covers the whole
        // printing.
        Plain.PrintListView(*MakeList(60));
        Pages = Plain.PageCount();
        // At most 28 rows of 30 pixels fit in the 864 between the margins, so 60 rows cannot do
        // with two pages. Several pages are needed so that page breaks happen while handlers run.
        ASSERT_EQ(Pages, 3);
    }
    const struct
    {
        TBody Body;
        const char *Name;
        bool Refused;
    } Bodies[] = {
        {TBody::DeleteRow, "deletes a row", false},   {TBody::ClearList, "empties the list", false},
        {TBody::BeginDoc, "begins a document", true}, {TBody::NewPage, "begins a page", true},
        {TBody::EndDoc, "ends the document", true},   {TBody::PrintAgain, "prints the list again", true},
    };
    HandlerTable::ForEach(PrinterHandlers, Bodies, [&](const auto &Handler, const auto &Case) {
        TPreviewPrinter Printer;
        Prepare(Printer);
        List = MakeList(60);
        Body = Case.Body;
        Ran = 0;
        // Comes after Prepare, whose height handler one of the hooks has to replace.
        Handler.Hook(*this, Printer);
        if (Case.Refused) {
            // The misuse throws inside the handler, and the exception travels out through
            // PrintListView to its caller.
            EXPECT_THROW(Printer.PrintListView(*List), std::logic_error);
        } else {
            // The report is the list as it was when printing began.
            EXPECT_NO_THROW(Printer.PrintListView(*List));
            // Deleting or clearing rows midway must change nothing: the count equals that of the
            // undisturbed listing.
            EXPECT_EQ(Printer.PageCount(), Pages);
        }
        // Without this a handler that was never called would pass the cases that expect no error.
        EXPECT_GE(Ran, 1);
        EXPECT_FALSE(Printer.InDocument());
        // The printer goes on: the next listing prints whole.
        Ran = 1;
        // The body may have shortened or emptied the old list, so a full one is built. With Ran at
        // 1 the hook stays installed but does nothing, and the listing must come out whole.
        List = MakeList(60);
        EXPECT_NO_THROW(Printer.PrintListView(*List));
        EXPECT_EQ(Printer.PageCount(), Pages);
        EXPECT_FALSE(Printer.InDocument());
    });
}

// Destroying the printer from inside one of its handlers is refused at once, not left to freed memory.
using PrevPrinterHandlersDeathTest = PrevPrinterHandlers;
// Each handler in turn deletes its printer and the process must die with the expected message. The
// alias gives the test a suite name ending in DeathTest, which GoogleTest runs ahead of other
// suites. The threadsafe style starts the child as a fresh run of the test program instead of
// forking one that may have threads. The printer and list are made inside the checked statement,
// so the parent's stay untouched.
TEST_F(PrevPrinterHandlersDeathTest, AHandlerThatDestroysThePrinterStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto &Handler : PrinterHandlers) {
        SCOPED_TRACE(Handler.Name);
        EXPECT_DEATH(
            {
                auto *Printer = new TPreviewPrinter;
                Prepare(*Printer);
                List = MakeList(60);
                Body = TBody::Destroy;
                Handler.Hook(*this, *Printer);
                Printer->PrintListView(*List);
            },
            "destroyed while one of its handlers runs");
    }
}

TEST(PrevPrinterPrintTest, PrinterIsTheReferenceAndPrintsEveryPage)
{
    // Its default margins are not empty: at 600 dpi the offsets of 300 and 150 pixels are half an
    // inch across and a quarter down.
    TPdfPrinter Pdf(600);
    TPreviewPrinter Printer;
    Printer.Title = "Report";
    Printer.BeginDoc();
    // The printer's pixels of the whole Letter page; the printable area starts at the margins.
    EXPECT_EQ(Printer.PixelsPerInchX(), 600);
    EXPECT_EQ(QSize(Printer.PageWidth(), Printer.PageHeight()), QSize(5100, 6600));
    EXPECT_EQ(QPoint(Printer.OffsetX(), Printer.OffsetY()), QPoint(300, 150));
    EXPECT_EQ(Printer.Canvas().font().pixelSize(), 83); // 10 points at 600 dpi
    for (int Page = 1; Page <= 3; ++Page) {
        if (Page > 1)
            Printer.NewPage();
        Printer.PrintHeaderFooter(Page);
    }
    Printer.EndDoc();
    ASSERT_EQ(Printer.PageCount(), 3);

    std::vector<QString> Status;
    // Set only after the recording, so the list holds the messages of printing alone, without
    // those of pagination.
    Printer.OnStatus = [&](TPreviewPrinter &, const QString &Message, int Stage, int Page) {
        Status.push_back(QStringLiteral("%1 %2 %3").arg(Message).arg(Stage).arg(Page));
    };
    // The range counts from 0 and includes both ends, while the status messages number the same
    // pages from 1.
    ASSERT_TRUE(Printer.PrintPages(0, 2));
    EXPECT_EQ(Pdf.Printer.docName(), "Report");
    EXPECT_EQ(Pdf.PdfPages(), 3);
    // A PDF measures in points of 1/72 inch, so Letter is 8.5 x 72 = 612 by 11 x 72 = 792.
    EXPECT_TRUE(Pdf.Pdf().contains("/MediaBox [0 0 612.000000 792.000000]"));
    EXPECT_EQ(Status, (std::vector<QString>{"Printing page 1 1 1", "Printing page 2 1 2",
                                            "Printing page 3 1 3", "Print Job Complete 3 -1"}));

    // A second job replaces the file, so it holds the one page asked for and not four.
    ASSERT_TRUE(Printer.PrintPages(1, 1));
    EXPECT_EQ(Pdf.PdfPages(), 1);
}

TEST(PrevPrinterPrintTest, LandscapeTurnsThePage)
{
    TPdfPrinter Pdf(300);
    TPreviewPrinter Printer;
    // Set before BeginDoc, which takes the page size: 11 x 300 = 3300 wide and 8.5 x 300 = 2550
    // high.
    Printer.Orientation = QPageLayout::Landscape;
    Printer.BeginDoc();
    Printer.Canvas();
    Printer.EndDoc();
    EXPECT_EQ(Printer.PageSize(0), QSize(3300, 2550));
    ASSERT_TRUE(Printer.PrintPages(0, 0));
    EXPECT_EQ(Pdf.PdfPages(), 1);
    EXPECT_TRUE(Pdf.Pdf().contains("/MediaBox [0 0 792.000000 612.000000]"));
}

} // namespace

namespace {

TEST(PrevPrinterPrintTest, PrintDialogPrintsEachCopyOnce)
{
    TPdfPrinter Pdf(300);
    TPreviewPrinter Printer;
    Printer.BeginDoc();
    Printer.Canvas();
    Printer.NewPage();
    Printer.Canvas();
    Printer.EndDoc();
    int Printed = 0;
    // Stage 1 is reported once per page sent to the printer, so this counts printed pages, copies
    // included.
    Printer.OnStatus = [&](TPreviewPrinter &, const QString &, int Stage, int) { Printed += Stage == 1; };

    // The answer is arranged first because the next call returns only with the dialog's result. A
    // refusal must print nothing and leave no PDF behind.
    AnswerPrintDialog(false);
    EXPECT_FALSE(Printer.PrintDialogAndPrint());
    EXPECT_EQ(Printed, 0);
    EXPECT_TRUE(Pdf.Pdf().isEmpty());

    Pdf.Printer.setCopyCount(2);
    AnswerPrintDialog(true);
    EXPECT_TRUE(Printer.PrintDialogAndPrint());
    EXPECT_EQ(Printed, 4); // two pages, twice
    // The copies are made by sending the pages again, so the printer's own count has to go back to
    // 1, or two copies would become four. The PDF holds two pages, not four, as each copy is a job
    // of its own.
    EXPECT_EQ(Pdf.Printer.copyCount(), 1);
    EXPECT_EQ(Pdf.PdfPages(), 2);
}

} // namespace
namespace {

// The page contents of a PDF Qt wrote: its streams inflated one after the other.
QByteArray PdfContents(const QByteArray &Pdf)
{
    QByteArray Contents;
    qsizetype From = 0;
    while ((From = Pdf.indexOf("stream\n", From)) >= 0) {
        // Steps over the seven characters of the keyword and its newline to the first byte of
        // data.
        From += 7;
        const qsizetype End = Pdf.indexOf("endstream", From);
        if (End < 0)
            break;
        // qUncompress wants zlib data behind a big-endian size hint.
        QByteArray Zlib("\x00\x10\x00\x00", 4);
        // The hint's length is stated as 4 because its first byte is zero, where a plain C string
        // would already end.
        Zlib += Pdf.mid(From, End - From);
        // qUncompress returns an empty array for data it cannot inflate, so such a piece adds
        // nothing to the result.
        Contents += qUncompress(Zlib);
        From = End;
    }
    return Contents;
}

TEST(PrevPrinterPrintTest, PagesPrintFromThePapersCorner)
{
    TPdfPrinter Pdf(600); // the printable area starts half an inch across, a quarter down
    TPreviewPrinter Printer;
    Printer.BeginDoc();
    // Canvas positions count from the paper's corner. Less the offset of 300 and 150, the block
    // runs from 300, 1050 to 600, 1650 in the printer's coordinates, the path looked for below.
    Printer.Canvas().fillRect(QRect(600, 1200, 300, 600), Qt::black);
    Printer.PrintHeaderFooter(1);
    Printer.EndDoc();
    ASSERT_TRUE(Printer.PrintPages(0, 0));
    EXPECT_TRUE(PdfContents(Pdf.Pdf()).contains(" 83 Tf")) << "10-point footer in the printer's pixels";
    // In the printer's pixels from the printable area's corner: one inch less the offset across.
    EXPECT_TRUE(PdfContents(Pdf.Pdf()).contains("300 1050 m\n600 1050 l\n600 1650 l\n300 1650 l"))
        << PdfContents(Pdf.Pdf()).toStdString();
}

TEST_F(PrevPrinterTest, PreviewOnADeviceOfAnotherResolution)
{
    TPreviewPrinter Printer;
    Printer.BeginDoc();
    Printer.Canvas().fillRect(QRect(96, 96, 96, 192), Qt::black);
    Printer.EndDoc();
    QImage Box(816, 1056, QImage::Format_RGB32);
    // The box has as many pixels as the page, so the block must stay where it was drawn. Scaling
    // by resolution as well would move it from 96 to 300.
    Box.setDotsPerMeterX(11811); // 300 dpi
    Box.setDotsPerMeterY(11811);
    Box.fill(Qt::white);
    QPainter Painter(&Box);
    Printer.PlayPage(Painter, 0, Box.rect());
    Painter.end();
    EXPECT_EQ(InkIn(Box, Box.rect()), QRect(96, 96, 96, 192));
}

} // namespace

namespace {

// The papers and resolutions a page recorded on the 96-dpi Letter page is printed on.
struct TPaper
{
    const char *Name;
    QPageSize::PageSizeId Paper;
    int Dpi;
};
// Letter differs from the recorded page in resolution only, A4 in size as well. Two resolutions
// each show that positions in points do not depend on the printer's pixels.
constexpr TPaper kPapers[] = {
    {"A4 at 300 dpi", QPageSize::A4, 300},
    {"A4 at 1200 dpi", QPageSize::A4, 1200},
    {"Letter at 300 dpi", QPageSize::Letter, 300},
    {"Letter at 1200 dpi", QPageSize::Letter, 1200},
};

TEST_F(PrevPrinterTest, ListReportFillsThePaperItPrintsOn)
{
    if (!PdfToolsInstalled())
        GTEST_SKIP() << "poppler-utils are not installed";
    const auto List = MakeList(150);
    for (const TPaper &Paper : kPapers) {
        SCOPED_TRACE(Paper.Name);
        TPreviewPrinter Printer;
        Printer.TextOptions().Header = "Listing";
        Printer.PrintListView(*List);
        ASSERT_EQ(Printer.PageDpi(0), QSize(96, 96));

        // Created after the recording on purpose: the report was laid out on the fixture's 96-dpi
        // Letter page and meets its real paper only when it is printed.
        const TPdfPrinter Pdf(Paper.Dpi, Paper.Paper);
        ASSERT_TRUE(Printer.PrintPages(0, Printer.PageCount() - 1));
        // This helper numbers PDF pages from 1, unlike PrintPages.
        const TPdfPage Page = PdfWordsOfPage(Pdf.File(), 1);
        const QSizeF Size = QPageSize(Paper.Paper).size(QPageSize::Point);
        ASSERT_NEAR(Page.Size.width(), Size.width(), 1);
        // The margins are an inch all round, the header half an inch down, the footer line three
        // quarters of an inch above the paper's foot: in points, wherever the pages were recorded.
        const QRectF Header = Page.Span("Listing");
        EXPECT_NEAR(Header.top(), 36, 4);
        EXPECT_NEAR(Header.center().x(), Size.width() / 2, 4);
        const QRectF Number = Page.Span("Page");
        EXPECT_NEAR(Number.top(), Size.height() - 54, 4);
        EXPECT_NEAR(Page.Span("1").right(), Size.width() - 72, 4)
            << "the page number ends at the right margin";
        EXPECT_NEAR(Page.Span("Name").left(), 72, 2);
        EXPECT_NEAR(Page.Span("Size").right(), Size.width() - 72, 4);
        // The rows run down to the bottom margin: the last one on the page ends within two rows of it.
        QRectF Rows;
        // Unites the boxes of the words in the name column, giving the area that the rows cover.
        for (const TPdfWord &Word : Page.Words)
            if (Word.Text.startsWith("file"))
                Rows |= Word.Box;
        EXPECT_NEAR(Rows.left(), 72, 2);
        EXPECT_LE(Rows.bottom(), Size.height() - 72 + 1);
        // Allows two rows of 17 points each. A report still broken for the recorded paper would
        // end well short of this on A4, which is 50 points taller.
        EXPECT_GE(Rows.bottom(), Size.height() - 72 - 2 * 17);
        // The preview shows the pages that were printed.
        EXPECT_EQ(Printer.PageCount(), Pdf.PdfPages());
    }
}

TEST_F(PrevPrinterTest, PagesWithoutLayoutKeepTheirPlaceOnThePaper)
{
    if (!PdfToolsInstalled())
        GTEST_SKIP() << "poppler-utils are not installed";
    TPreviewPrinter Printer;
    Printer.BeginDoc();
    Printer.Canvas().fillRect(QRect(96, 96, 816 - 192, 1056 - 192), Qt::black); // an inch in all round
    Printer.EndDoc();
    for (const TPaper &Paper : kPapers) {
        SCOPED_TRACE(Paper.Name);
        const TPdfPrinter Pdf(Paper.Dpi, Paper.Paper);
        ASSERT_TRUE(Printer.PrintPages(0, 0));
        // At 72 dots per inch one pixel of the image is one point, so ink can be compared with
        // sizes in points directly.
        const QImage Printed = RenderPdfPage(Pdf.File(), 1, 72);
        ASSERT_FALSE(Printed.isNull());
        // On Letter at the size it was drawn; on A4, which has no layout to redo, the Letter page
        // fitted whole: 8.27 / 8.5 of its size.
        const double Scale = Paper.Paper == QPageSize::Letter ? 1.0 : 595.0 / 612.0;
        const QRect Ink = InkIn(Printed, Printed.rect());
        EXPECT_NEAR(Ink.left(), 72 * Scale, 2);
        EXPECT_NEAR(Ink.top(), 72 * Scale, 2);
        // QRect's right is the last inked pixel, so 1 is added to get the edge. On Letter that is
        // 540; on A4 it is 540 x 595 / 612 = 525. The scaled page sits in the paper's top left
        // corner, and A4's spare height is left at the foot.
        EXPECT_NEAR(Ink.right() + 1, (612 - 72) * Scale, 2);
        EXPECT_NEAR(Ink.bottom() + 1, (792 - 72) * Scale, 2);
    }
}

} // namespace
