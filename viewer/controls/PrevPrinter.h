#pragma once
// Records a printed document page by page, to be previewed and then printed. Each page is a
// QPicture in the device pixels of the whole physical page of the reference device (the printer
// printing will use: the system's, or the PDF printer when the system has none; a Letter page at
// the screen's resolution only when that printer gives no page), origin at the paper's corner; fonts
// are set in pixels so the recording does not depend on the resolution it is played at. A preview
// plays a page scaled to its box; printing scales it from the resolution it was recorded at to the
// printer's, from the paper's corner. User-interface thread only.

#include "Alignment.h"

#include <QFont>
#include <QPageLayout>
#include <QPicture>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QPainter;
class QPrinter;
class QTreeWidget;
class QWidget;
class TPreviewForm;

enum class TDrawStyle { dsStandard, dsOwnerDrawFixed, dsOwnerDrawVariable };
enum class TPrintPageNumber { pnBottom, pnTop, pnNone };
enum class TUnits { unInches, unCentimeters };
enum class TZoomOption { zoFitToPage, zoFitToWidth, zoTwoPages, zoCustom };

// A list report's contents, taken from the list when the report is made, so that the report can
// be laid out again later without the list.
struct TListReport
{
    QStringList Captions;
    std::vector<Qt::Alignment> Aligns;
    std::vector<int> Widths; // screen pixels
    std::vector<QStringList> Rows;

    static TListReport FromList(const QTreeWidget &List);
};

// The printed widths of columns of Widths (screen pixels) on Printable device pixels: each keeps
// its share of the printable width, truncated, so the report is at most Printable wide.
std::vector<int> PrintedColumnWidths(const std::vector<int> &Widths, int Printable);

// Margins, header, footer and page number of a document, and the fonts they use. Margins are in
// the printer's units; fonts are kept in points and converted to page pixels when drawn.
class TTextOptions
{
public:
    TTextOptions();

    TDrawStyle DrawStyle = TDrawStyle::dsStandard;
    double MarginLeft = 1.0;
    double MarginTop = 1.0;
    double MarginRight = 1.0;
    double MarginBottom = 1.0;
    QString Header;
    QString Footer;
    double HeaderMargin = 0.5;  // of the header line from the page top
    double FooterMargin = 0.75; // of the footer line from the page bottom
    TAlignment HeaderAlign = TAlignment::taCenter;
    TAlignment FooterAlign = TAlignment::taCenter;
    TPrintPageNumber PrintPageNumber = TPrintPageNumber::pnBottom;
    TAlignment PageNumAlign = TAlignment::taRightJustify;
    QString PageNumText = QStringLiteral("Page %d");

    const QFont &BodyFont() const { return FBodyFont; }
    const QFont &HeaderFont() const { return FHeaderFont; }
    const QFont &FooterFont() const { return FFooterFont; }
    const QFont &PageNumFont() const { return FPageNumFont; }
    void SetBodyFont(const QFont &Font) { FBodyFont = Font; }
    void SetHeaderFont(const QFont &Font) { FHeaderFont = Font; }
    void SetFooterFont(const QFont &Font) { FFooterFont = Font; }
    void SetPageNumFont(const QFont &Font) { FPageNumFont = Font; }

    // PageNumText with its %d replaced by Page ("%%" stands for a per cent sign). A text the user
    // typed without a %d, or with more than one, is shown as it is rather than refused.
    QString PageNumberText(int Page) const;

private:
    QFont FBodyFont;
    QFont FHeaderFont;
    QFont FFooterFont;
    QFont FPageNumFont;
};

class TPreviewPrinter
{
public:
    // Item index, the row height (-1 unset) and whether to start a new page before the row.
    using TOwnerHeightProc = std::function<void(TPreviewPrinter &, int Item, int &Height, bool &NewPage)>;
    using TOwnerDrawProc =
        std::function<void(TPreviewPrinter &, int Page, QPainter &, const QRect &Row, int Item)>;
    using TNewPageProc = std::function<void(TPreviewPrinter &, int Page)>;
    // Stage 0 paginating, 1 printing, 2 pagination complete, 3 print job complete; Page -1 for
    // the last two.
    using TStatusProc = std::function<void(TPreviewPrinter &, const QString &Message, int Stage, int Page)>;

    TPreviewPrinter();
    ~TPreviewPrinter();
    TPreviewPrinter(const TPreviewPrinter &) = delete;
    TPreviewPrinter &operator=(const TPreviewPrinter &) = delete;

    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    QString Title; // the print job's name
    bool ShowGrid = false;
    TZoomOption ZoomOption = TZoomOption::zoFitToPage;
    int ZoomVal = 100; // percent
    // The handlers run in the middle of laying out or printing the document. They may draw on the
    // canvas, write text and change the list that is being printed (the report is a copy of it), but
    // they may not begin, break, end, lay out or print a document: BeginDoc, NewPage, EndDoc,
    // PrintListView, PrintListReport and PrintPages raise std::logic_error while one runs. Nor may
    // they destroy the printer: that stops the program with a message.
    TOwnerHeightProc OnOwnerHeight;
    TOwnerDrawProc OnOwnerDraw;
    TNewPageProc OnNewPage;
    TStatusProc OnStatus;

    TTextOptions &TextOptions() { return FTextOptions; }
    const TTextOptions &TextOptions() const { return FTextOptions; }
    TUnits Units() const { return FUnits; }
    void SetUnits(TUnits Units);

    // Starts a document: the previous document's pages are dropped and page 1 is begun.
    void BeginDoc();
    // Begins the next page. Inside a document only (std::logic_error otherwise).
    void NewPage();
    // The current page's canvas, marking the page as used. Inside a document only. Set fonts on it
    // through PageFont, so their size is meant in points of the page.
    QPainter &Canvas();
    // Ends the document; a last page whose canvas was never asked for is dropped.
    void EndDoc();
    bool InDocument() const { return FInDocument; }

    int PageCount() const { return int(FPages.size()); }
    // 0-based; std::out_of_range outside the pages.
    const QPicture &GetPage(int Index) const;
    // The page's size in its own pixels, that is the reference device's whole physical page.
    QSize PageSize(int Index) const;
    // The resolution the page was recorded at.
    QSize PageDpi(int Index) const;
    // Plays the page scaled into Box of Painter's device, as the preview shows it.
    void PlayPage(QPainter &Painter, int Index, const QRect &Box) const;

    // Header, footer and page number of the current page.
    void PrintHeaderFooter(int PageNumber);
    // Writes Text with its top at row Y, aligned between the side margins; Font, when given, for
    // this text only.
    void PrintText(int Y, TAlignment Align, const QFont *Font, const QString &Text);
    // A column report of every row of List, in its columns' widths scaled to the printable width,
    // with the header item's captions and alignments. Raises Exception when an owner-drawn
    // variable-height report gets no height for a row; the pages made before it are kept and the
    // document is ended.
    void PrintListView(const QTreeWidget &List);
    void PrintListReport(const TListReport &Report);

    // How the current document is recorded again on the printer's present page, for a print on
    // paper of another size than the pages were recorded on. Set after EndDoc by whoever recorded
    // the document; BeginDoc forgets it. Without one such pages are printed scaled to the paper.
    void SetLayout(std::function<void(TPreviewPrinter &)> Layout) { FLayout = std::move(Layout); }

    // The print dialog with the page range, then PrintPages once per copy asked for (the printer
    // itself prints one copy each time). False when the user cancels.
    bool PrintDialogAndPrint(QWidget *Parent = nullptr);
    // Prints pages FromIndex..ToIndex (0-based, inclusive) on the printer. Pages recorded on paper of
    // another size are recorded again for this printer first, when the document has a layout; the
    // range is then kept within the new pages. Raises Exception when the printer cannot be started
    // or cannot begin a page.
    bool PrintPages(int FromIndex, int ToIndex);

    // The page setup dialog on these options, run modally; its result (QDialog::Accepted when OK
    // applied the values).
    int PageSetup(QWidget *Parent = nullptr);
    // Takes the stored page setup defaults over the options, as when the owning window is made;
    // values never stored keep the printer's own.
    void Loaded();
    // Shows the recorded pages in the preview window, modally. Outside a document only
    // (std::logic_error otherwise).
    void Preview(QWidget *Parent = nullptr);
    // The preview window on this printer with the grid and zoom of ShowGrid and ZoomOption, laid
    // out once; not shown.
    std::unique_ptr<TPreviewForm> CreatePreviewForm(QWidget *Parent = nullptr);
    // Runs the preview window and the page setup dialog; tests answer them instead. The parent of
    // the preview window may go while it runs, and the window with it.
    std::function<int(QDialog *)> ExecDialog;

    // Font in the reference device's pixels: its point size converted at PixelsPerInchY.
    QFont PageFont(const QFont &Font) const;

    int UnitsToPixelsX(double Value) const;
    int UnitsToPixelsY(double Value) const;
    double PixelsToUnitsY(int Pixels) const;

    int PixelsPerInchX() const { return FPixelsPerInchX; }
    int PixelsPerInchY() const { return FPixelsPerInchY; }
    int PageWidth() const { return FPageWidth; }
    int PageHeight() const { return FPageHeight; }
    int OffsetX() const { return FOffsetX; }
    int OffsetY() const { return FOffsetY; }

private:
    struct TPage;

    void FreePages();
    void FinishPage();
    void CloseDocument();
    void LayOutList(const TListReport &Report);
    // The printer's page or, when it gives none, the screen's Letter page.
    void ReadReferenceMetrics();
    bool RecordedOnPaperOf(const QPrinter &Printer) const;
    void RequireDocument(const char *What) const;
    bool ReadPrinterMetrics();
    void ReadScreenMetrics();
    void ReportStatus(const QString &Message, int Stage, int Page);
    void RequireNoHandler(const char *What) const;
    template <typename THandler, typename... TArgs> void Notify(const THandler &Handler, TArgs &&...Args);
    void PrintColumnCaptions(const TListReport &Report, const std::vector<int> &Widths, int Y, int Height);

    TTextOptions FTextOptions;
    TUnits FUnits = TUnits::unInches;
    double FUnitFactor = 1.0;
    bool FInDocument = false;
    int FHandlersRunning = 0;
    std::vector<std::unique_ptr<TPage>> FPages;
    std::unique_ptr<QPainter> FPageCanvas;
    bool FPageUsed = false;
    std::function<void(TPreviewPrinter &)> FLayout;
    int FPixelsPerInchX = 96;
    int FPixelsPerInchY = 96;
    int FPageWidth = 816;
    int FPageHeight = 1056;
    int FOffsetX = 0;
    int FOffsetY = 0;
};
