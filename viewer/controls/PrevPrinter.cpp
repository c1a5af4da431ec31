#include "PrevPrinter.h"

#include "PageSetupDlg.h"
#include "PrevForm.h"

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/FilterMath.h"
#include "imagelib/core/LangStr.h"
#include "imagelib/gui/BusyCursor.h"
#include "imagelib/gui/PixelGraphicPrint.h"
#include "platform/screen/ScreenInfo.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopeGuard>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace {

// Pascal's Round, saturating: a margin typed far out of range gives a page with no room, not
// undefined behaviour.
int RoundEven(double Value)
{
    return filtermath::RoundInt(Value);
}

QFont MakeFont(const char *Family, int Points, bool Bold, bool Italic)
{
    QFont Font(QString::fromLatin1(Family));
    Font.setPointSize(Points);
    Font.setBold(Bold);
    Font.setItalic(Italic);
    return Font;
}

Qt::Alignment HorizontalAlignment(const QVariant &Alignment)
{
    const Qt::Alignment Align = Qt::Alignment(Alignment.toInt()) & Qt::AlignHorizontal_Mask;
    if (Align & Qt::AlignRight)
        return Qt::AlignRight;
    if (Align & Qt::AlignHCenter)
        return Qt::AlignHCenter;
    return Qt::AlignLeft;
}

// The text of a cell, clipped to it; the row's height leaves room for the font's leading.
void TextRect(QPainter &Canvas, const QRect &Cell, Qt::Alignment Align, const QString &Text)
{
    // A recorded restore does not take the clip back when the page is played, so it is switched
    // off by hand.
    Canvas.setClipRect(Cell);
    Canvas.drawText(Cell, int(Align | Qt::AlignTop) | Qt::TextSingleLine, Text);
    Canvas.setClipping(false);
}

// QPicture plays its commands scaled by the target's resolution over its own, as if they were
// meant on a screen; a page is in device pixels already, so that scaling is undone.
void PlayAt(QPainter &Painter, QPointF Origin, const QPicture &Picture)
{
    const QPaintDevice &Device = *Painter.device();
    Painter.save();
    Painter.translate(Origin);
    Painter.scale(double(Picture.logicalDpiX()) / Device.logicalDpiX(),
                  double(Picture.logicalDpiY()) / Device.logicalDpiY());
    Painter.drawPicture(0, 0, Picture);
    Painter.restore();
}

// A page of Size pixels at Dpi, in inches.
QSizeF Inches(QSize Size, QSize Dpi)
{
    return QSizeF(double(Size.width()) / Dpi.width(), double(Size.height()) / Dpi.height());
}

// Whether two pages in inches are the same paper, within a point each way.
bool SamePaper(QSizeF A, QSizeF B)
{
    return std::abs(A.width() - B.width()) * 72 <= 1.0 && std::abs(A.height() - B.height()) * 72 <= 1.0;
}

} // namespace

std::vector<int> PrintedColumnWidths(const std::vector<int> &Widths, int Printable)
{
    std::int64_t Total = 0;
    for (const int Width : Widths)
        Total += std::max(0, Width);
    // A real factor rather than a whole one: a list wider than the page still prints every column.
    std::vector<int> Printed(Widths.size(), 0);
    if (Total <= 0 || Printable <= 0)
        return Printed;
    for (std::size_t Column = 0; Column < Widths.size(); ++Column)
        Printed[Column] = int(std::int64_t(std::max(0, Widths[Column])) * Printable / Total);
    return Printed;
}

struct TPreviewPrinter::TPage
{
    QPicture Picture;
    QSize Size;
    QSize Dpi;
};

TListReport TListReport::FromList(const QTreeWidget &List)
{
    TListReport Report;
    const QTreeWidgetItem *Header = List.headerItem();
    for (int Column = 0; Column < List.columnCount(); ++Column) {
        Report.Captions << Header->text(Column);
        Report.Aligns.push_back(HorizontalAlignment(Header->data(Column, Qt::TextAlignmentRole)));
        Report.Widths.push_back(List.columnWidth(Column));
    }
    Report.Rows.reserve(std::size_t(List.topLevelItemCount()));
    for (int Item = 0; Item < List.topLevelItemCount(); ++Item) {
        const QTreeWidgetItem *Row = List.topLevelItem(Item);
        QStringList Texts;
        for (int Column = 0; Column < List.columnCount(); ++Column)
            Texts << Row->text(Column);
        Report.Rows.push_back(std::move(Texts));
    }
    return Report;
}

TTextOptions::TTextOptions()
    : FBodyFont(MakeFont("Arial", 10, false, false)),
      FHeaderFont(MakeFont("Times New Roman", 18, true, false)),
      FFooterFont(MakeFont("Times New Roman", 10, false, true)), FPageNumFont(FFooterFont)
{
}

QString TTextOptions::PageNumberText(int Page) const
{
    QString Result;
    bool Replaced = false;
    for (qsizetype I = 0; I < PageNumText.size(); ++I) {
        const QChar C = PageNumText[I];
        if (C == u'%' && I + 1 < PageNumText.size()) {
            const QChar Next = PageNumText[I + 1];
            if (Next == u'%') {
                Result += u'%';
                ++I;
                continue;
            }
            if (Next == u'd' && !Replaced) {
                Result += QString::number(Page);
                Replaced = true;
                ++I;
                continue;
            }
        }
        Result += C;
    }
    return Result;
}

TPreviewPrinter::TPreviewPrinter() = default;

TPreviewPrinter::~TPreviewPrinter()
{
    // The layout or print that called the handler would go on in freed memory.
    if (FHandlersRunning > 0)
        qFatal("TPreviewPrinter destroyed while one of its handlers runs");
    // The canvas paints into the last page, so it ends before the pages go.
    FPageCanvas.reset();
}

void TPreviewPrinter::SetUnits(TUnits Units)
{
    FUnits = Units;
    FUnitFactor = Units == TUnits::unCentimeters ? 2.54 : 1.0;
}

int TPreviewPrinter::UnitsToPixelsX(double Value) const
{
    return RoundEven(FPixelsPerInchX * Value / FUnitFactor);
}

int TPreviewPrinter::UnitsToPixelsY(double Value) const
{
    return RoundEven(FPixelsPerInchY * Value / FUnitFactor);
}

double TPreviewPrinter::PixelsToUnitsY(int Pixels) const
{
    return double(Pixels) / FPixelsPerInchY * FUnitFactor;
}

QFont TPreviewPrinter::PageFont(const QFont &Font) const
{
    QFont Result(Font);
    if (Font.pointSizeF() > 0)
        Result.setPixelSize(std::max(1, RoundEven(Font.pointSizeF() * FPixelsPerInchY / 72.0)));
    return Result;
}

void TPreviewPrinter::RequireDocument(const char *What) const
{
    if (!FInDocument)
        throw std::logic_error(What);
}

void TPreviewPrinter::RequireNoHandler(const char *What) const
{
    if (FHandlersRunning > 0)
        throw std::logic_error(What);
}

template <typename THandler, typename... TArgs>
void TPreviewPrinter::Notify(const THandler &Handler, TArgs &&...Args)
{
    if (!Handler)
        return;
    ++FHandlersRunning;
    const auto Done = qScopeGuard([this] { --FHandlersRunning; });
    Handler(*this, std::forward<TArgs>(Args)...);
}

void TPreviewPrinter::ReportStatus(const QString &Message, int Stage, int Page)
{
    Notify(OnStatus, Message, Stage, Page);
}

void TPreviewPrinter::FreePages()
{
    FPageCanvas.reset();
    FPages.clear();
}

bool TPreviewPrinter::ReadPrinterMetrics()
{
    QPrinter &Printer = PGPrinter();
    Printer.setPageOrientation(Orientation);
    const int Resolution = Printer.resolution();
    const QRect Paper = Printer.paperRect(QPrinter::DevicePixel).toRect();
    const QRect Printable = Printer.pageRect(QPrinter::DevicePixel).toRect();
    // A printer that reports no page cannot be a reference; the screen's Letter page serves.
    if (!Printer.isValid() || Resolution <= 0 || Paper.isEmpty())
        return false;
    FPixelsPerInchX = Resolution;
    FPixelsPerInchY = Resolution;
    FPageWidth = Paper.width();
    FPageHeight = Paper.height();
    FOffsetX = Printable.left() - Paper.left();
    FOffsetY = Printable.top() - Paper.top();
    return true;
}

void TPreviewPrinter::ReadScreenMetrics()
{
    const int Dpi = ScreenInfo().LogicalDpi();
    FPixelsPerInchX = Dpi;
    FPixelsPerInchY = Dpi;
    FPageWidth = RoundEven(Dpi * 8.5);
    FPageHeight = RoundEven(Dpi * 11.0);
    FOffsetX = 0;
    FOffsetY = 0;
}

void TPreviewPrinter::ReadReferenceMetrics()
{
    // Without a system printer Qt's printer is the PDF printer, which is what printing will use: its
    // page and resolution make the pages look as they will print. The screen is the last resort.
    if (!ReadPrinterMetrics())
        ReadScreenMetrics();
}

void TPreviewPrinter::BeginDoc()
{
    RequireNoHandler("BeginDoc is not available inside a handler of the printer");
    FInDocument = true;
    FLayout = nullptr;
    FreePages();
    NewPage();
}

void TPreviewPrinter::NewPage()
{
    RequireDocument("NewPage is not available before BeginDoc");
    RequireNoHandler("NewPage is not available inside a handler of the printer");
    ReadReferenceMetrics();

    auto Page = std::make_unique<TPage>();
    Page->Size = QSize(FPageWidth, FPageHeight);
    Page->Dpi = QSize(FPixelsPerInchX, FPixelsPerInchY);
    auto Canvas = std::make_unique<QPainter>();
    if (!Canvas->begin(&Page->Picture))
        throw Exception(FormatLangStr(31, "NewPage"));
    if (FPageCanvas) {
        // The font keeps its pixel size: the pages of one document share the reference device.
        Canvas->setFont(FPageCanvas->font());
        Canvas->setBrush(FPageCanvas->brush());
        Canvas->setPen(FPageCanvas->pen());
        FinishPage();
    } else {
        Canvas->setFont(PageFont(MakeFont("Arial", 10, false, false)));
        Canvas->setBrush(Qt::NoBrush);
    }
    FPages.push_back(std::move(Page));
    FPageCanvas = std::move(Canvas);
    FPageUsed = false;
    ReportStatus(QStringLiteral("Paginating page %1").arg(PageCount()), 0, PageCount());
}

QPainter &TPreviewPrinter::Canvas()
{
    RequireDocument("Canvas is not available before BeginDoc");
    FPageUsed = true;
    return *FPageCanvas;
}

void TPreviewPrinter::FinishPage()
{
    FPageCanvas->end();
    // The page is the whole sheet, not just what was drawn on it, so previews keep the margins.
    FPages.back()->Picture.setBoundingRect(QRect(QPoint(0, 0), FPages.back()->Size));
}

void TPreviewPrinter::CloseDocument()
{
    FInDocument = false;
    if (FPageCanvas) {
        FinishPage();
        FPageCanvas.reset();
        if (!FPageUsed)
            FPages.pop_back();
    }
}

void TPreviewPrinter::EndDoc()
{
    RequireNoHandler("EndDoc is not available inside a handler of the printer");
    CloseDocument();
    ReportStatus(QStringLiteral("Pagination Complete"), 2, -1);
}

const QPicture &TPreviewPrinter::GetPage(int Index) const
{
    return FPages.at(std::size_t(Index))->Picture;
}

QSize TPreviewPrinter::PageSize(int Index) const
{
    return FPages.at(std::size_t(Index))->Size;
}

QSize TPreviewPrinter::PageDpi(int Index) const
{
    return FPages.at(std::size_t(Index))->Dpi;
}

void TPreviewPrinter::PlayPage(QPainter &Painter, int Index, const QRect &Box) const
{
    const TPage &Page = *FPages.at(std::size_t(Index));
    if (Box.isEmpty() || Page.Size.isEmpty())
        return;
    Painter.save();
    Painter.translate(Box.topLeft());
    Painter.scale(double(Box.width()) / Page.Size.width(), double(Box.height()) / Page.Size.height());
    PlayAt(Painter, QPointF(0, 0), Page.Picture);
    Painter.restore();
}

void TPreviewPrinter::PrintText(int Y, TAlignment Align, const QFont *Font, const QString &Text)
{
    QPainter &Page = Canvas();
    const QFont Saved = Page.font();
    if (Font)
        Page.setFont(PageFont(*Font));
    const QFontMetrics Metrics = Page.fontMetrics();
    const int Width = Metrics.horizontalAdvance(Text);
    // Centred on the page, not between the margins, so a header stays in the middle of the paper.
    int X = FPageWidth / 2 - Width / 2;
    if (Align == TAlignment::taLeftJustify)
        X = UnitsToPixelsX(FTextOptions.MarginLeft);
    else if (Align == TAlignment::taRightJustify)
        X = FPageWidth - UnitsToPixelsX(FTextOptions.MarginRight) - Width;
    Page.drawText(QPoint(X, Y + Metrics.ascent()), Text);
    Page.setFont(Saved);
}

void TPreviewPrinter::PrintHeaderFooter(int PageNumber)
{
    const TTextOptions &Options = FTextOptions;
    const int HeaderY = UnitsToPixelsY(Options.HeaderMargin);
    const int FooterY = FPageHeight - UnitsToPixelsY(Options.FooterMargin);
    PrintText(HeaderY, Options.HeaderAlign, &Options.HeaderFont(), Options.Header);
    PrintText(FooterY, Options.FooterAlign, &Options.FooterFont(), Options.Footer);
    if (Options.PrintPageNumber == TPrintPageNumber::pnNone)
        return;
    PrintText(Options.PrintPageNumber == TPrintPageNumber::pnTop ? HeaderY : FooterY, Options.PageNumAlign,
              &Options.PageNumFont(), Options.PageNumberText(PageNumber));
}

void TPreviewPrinter::PrintColumnCaptions(const TListReport &Report, const std::vector<int> &Widths, int Y,
                                          int Height)
{
    int X = UnitsToPixelsX(FTextOptions.MarginLeft);
    for (std::size_t Column = 0; Column < Widths.size(); ++Column) {
        TextRect(Canvas(), QRect(X, Y, Widths[Column], Height + 1), Report.Aligns[Column],
                 Report.Captions[qsizetype(Column)]);
        X += Widths[Column];
    }
}

void TPreviewPrinter::PrintListView(const QTreeWidget &List)
{
    PrintListReport(TListReport::FromList(List));
}

void TPreviewPrinter::PrintListReport(const TListReport &Report)
{
    RequireNoHandler("PrintListReport is not available inside a handler of the printer");
    TBusyCursor Hourglass;
    try {
        BeginDoc();
        LayOutList(Report);
    } catch (...) {
        // A report that fails part-way keeps the pages made so far and leaves the document, so
        // they can still be previewed and the next document starts cleanly.
        CloseDocument();
        throw;
    }
    EndDoc();
    SetLayout([Report](TPreviewPrinter &Printer) { Printer.PrintListReport(Report); });
}

void TPreviewPrinter::LayOutList(const TListReport &Report)
{
    const TTextOptions &Options = FTextOptions;
    int PageNumber = 0;

    // Margins from stored defaults were never checked by the dialog. A margin pair that fills the
    // page leaves nowhere to print, and pixel positions past the page could overflow below.
    const auto Fits = [this](double Near, double Far, int PerInch, int Extent) {
        const double A = PerInch * Near / FUnitFactor;
        const double B = PerInch * Far / FUnitFactor;
        return std::abs(A) < Extent && std::abs(B) < Extent && A + B < Extent;
    };
    if (!Fits(Options.MarginLeft, Options.MarginRight, FPixelsPerInchX, FPageWidth) ||
        !Fits(Options.MarginTop, Options.MarginBottom, FPixelsPerInchY, FPageHeight))
        throw Exception("The margins leave no room to print on the page.");

    const int Left = UnitsToPixelsX(Options.MarginLeft);
    const int Right = FPageWidth - UnitsToPixelsX(Options.MarginRight);
    const std::size_t Columns = Report.Widths.size();
    const std::vector<int> Widths = PrintedColumnWidths(Report.Widths, Right - Left);

    const int Bottom = UnitsToPixelsY(PixelsToUnitsY(FPageHeight) - Options.MarginBottom);
    bool PageStarted = false;
    int Y = 0;
    for (int Item = 0; Item < int(Report.Rows.size()); ++Item) {
        QPainter *Page = &Canvas();
        Page->setFont(PageFont(Options.BodyFont()));
        int Height = -1;
        bool Break = false;
        Notify(OnOwnerHeight, Item, Height, Break);
        if (Options.DrawStyle != TDrawStyle::dsOwnerDrawVariable) {
            const QFontMetrics Metrics = Page->fontMetrics();
            const int InternalLeading = std::max(0, Metrics.height() - Page->font().pixelSize());
            Height = Metrics.height() + InternalLeading + Metrics.leading();
        }
        if (Height == -1)
            throw Exception("OnOwnerHeight Event returned an invalid height!");

        if (!PageStarted || Break || Bottom < Y + Height) {
            ++PageNumber;
            Notify(OnNewPage, PageNumber);
            if (PageStarted)
                NewPage();
            PageStarted = true;
            Page = &Canvas();
            Y = UnitsToPixelsY(Options.MarginTop);
            PrintHeaderFooter(PageNumber);
            QFont Bold = Page->font();
            Bold.setBold(true);
            Page->setFont(Bold);
            PrintColumnCaptions(Report, Widths, Y, Height);
            Y += Height + 5;
            Page->drawLine(Left, Y, Right, Y);
            Bold.setBold(false);
            Page->setFont(Bold);
            Y += Height + 5;
        }

        if (Options.DrawStyle == TDrawStyle::dsStandard) {
            const QStringList &Row = Report.Rows[std::size_t(Item)];
            int X = Left;
            for (std::size_t Column = 0; Column < Columns; ++Column) {
                TextRect(*Page, QRect(X, Y, Widths[Column], Height + 1), Report.Aligns[Column],
                         Row.value(qsizetype(Column)));
                X += Widths[Column];
            }
        } else {
            Notify(OnOwnerDraw, PageNumber, *Page, QRect(Left, Y, Right + 1 - Left, Height + 1), Item);
        }
        Y += Height;
    }
}

bool TPreviewPrinter::PrintDialogAndPrint(QWidget *Parent)
{
    QPrinter &Printer = PGPrinter();
    QPrintDialog Dialog(&Printer, Parent);
    Dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    Dialog.setMinMax(1, std::max(1, PageCount()));
    Printer.setFromTo(1, std::max(1, PageCount()));
    if (Dialog.exec() != QDialog::Accepted)
        return false;
    int From = 0;
    int To = PageCount() - 1;
    if (Printer.printRange() == QPrinter::PageRange) {
        From = Printer.fromPage() - 1;
        To = Printer.toPage() - 1;
    }
    // The copies are made here, one document each, so the printer must not multiply them again.
    const int Copies = std::max(1, Printer.copyCount());
    Printer.setCopyCount(1);
    for (int Copy = 0; Copy < Copies; ++Copy)
        PrintPages(From, To);
    return true;
}

bool TPreviewPrinter::RecordedOnPaperOf(const QPrinter &Printer) const
{
    const QSizeF Paper = Printer.paperRect(QPrinter::Inch).size();
    return std::all_of(FPages.begin(), FPages.end(), [&Paper](const auto &Page) {
        return SamePaper(Inches(Page->Size, Page->Dpi), Paper);
    });
}

bool TPreviewPrinter::PrintPages(int FromIndex, int ToIndex)
{
    RequireNoHandler("PrintPages is not available inside a handler of the printer");
    TBusyCursor Hourglass;
    QPrinter &Printer = PGPrinter();
    Printer.setPageOrientation(Orientation);
    Printer.setDocName(Title);
    // The pages were laid out for the paper of the printer they were recorded on; the print dialog
    // may have chosen another. They are laid out again for this one, as the preview shows them.
    if (FLayout && !FInDocument && PageCount() > 0 && !RecordedOnPaperOf(Printer)) {
        const std::function<void(TPreviewPrinter &)> Layout = FLayout;
        const auto KeepLayout = qScopeGuard([this, &Layout] { FLayout = Layout; });
        Layout(*this);
    }
    FromIndex = std::max(0, FromIndex);
    ToIndex = std::min(ToIndex, PageCount() - 1);
    // Nothing to print is not a blank sheet.
    if (FromIndex > ToIndex)
        return true;
    QPainter Painter;
    if (!Painter.begin(&Printer))
        throw Exception(FormatLangStr(31, "Print"));
    const double Dpi = Printer.resolution();
    const QRectF Paper = Printer.paperRect(QPrinter::DevicePixel);
    const QSizeF PaperInches = Printer.paperRect(QPrinter::Inch).size();
    const QPointF Offset = Printer.pageRect(QPrinter::DevicePixel).topLeft() - Paper.topLeft();
    for (int Index = FromIndex; Index <= ToIndex; ++Index) {
        ReportStatus(QStringLiteral("Printing page %1").arg(Index + 1), 1, Index + 1);
        const TPage &Page = *FPages[std::size_t(Index)];
        // The page keeps its size on paper: its pixels are scaled from the resolution it was
        // recorded at to the printer's. A page of other paper that could not be laid out again is
        // fitted whole.
        const QSizeF PageInches = Inches(Page.Size, Page.Dpi);
        const double Scale = SamePaper(PageInches, PaperInches)
                                 ? 1.0
                                 : std::min(PaperInches.width() / PageInches.width(),
                                            PaperInches.height() / PageInches.height());
        Painter.save();
        // The page was recorded from the paper's corner; the printer's origin is its printable area.
        Painter.translate(-Offset);
        Painter.scale(Scale * Dpi / Page.Dpi.width(), Scale * Dpi / Page.Dpi.height());
        PlayAt(Painter, QPointF(0, 0), Page.Picture);
        Painter.restore();
        if (Index < ToIndex && !Printer.newPage())
            throw Exception(FormatLangStr(31, "Print"));
    }
    Painter.end();
    ReportStatus(QStringLiteral("Print Job Complete"), 3, -1);
    return true;
}

int TPreviewPrinter::PageSetup(QWidget *Parent)
{
    // The parent may go while the dialog runs, and the dialog with it.
    const QPointer<TPageSetupForm> Form = new TPageSetupForm(*this, Parent);
    Form->ExecDialog = ExecDialog;
    const int Result = Form->Execute();
    delete Form.data();
    return Result;
}

void TPreviewPrinter::Loaded()
{
    // The stored margins are checked against the page the document will be recorded on.
    if (!FInDocument && FPages.empty())
        ReadReferenceMetrics();
    TPageSetupForm Form(*this);
    Form.LoadDefaults();
}

std::unique_ptr<TPreviewForm> TPreviewPrinter::CreatePreviewForm(QWidget *Parent)
{
    auto Form = std::make_unique<TPreviewForm>(Parent);
    Form->Printer = this;
    Form->ExecDialog = ExecDialog;
    Form->Tool("GridBut")->setChecked(ShowGrid);
    switch (ZoomOption) {
    case TZoomOption::zoFitToPage:
        Form->ZoomBox()->setCurrentIndex(0);
        break;
    case TZoomOption::zoFitToWidth:
        Form->ZoomBox()->setCurrentIndex(1);
        break;
    case TZoomOption::zoTwoPages:
        Form->Tool("TwoPageBut")->setChecked(true);
        break;
    case TZoomOption::zoCustom:
        // ZoomVal is a percentage; kept within what the zoom tool itself reaches and a little beyond.
        Form->SetCustomZoom(std::clamp(ZoomVal, 10, 1000) / 100.0);
        break;
    }
    Form->ScrollBox1Resize();
    return Form;
}

void TPreviewPrinter::Preview(QWidget *Parent)
{
    if (FInDocument)
        throw std::logic_error("Preview is not available inside a document");
    // The parent may go while the window runs, and the window with it.
    const QPointer<TPreviewForm> Form = CreatePreviewForm(Parent).release();
    if (const std::function<int(QDialog *)> Exec = ExecDialog)
        Exec(Form);
    else
        Form->exec();
    delete Form.data();
}
