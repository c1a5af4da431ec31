#include "PixelGraphicPrint.h"

#include "PixelGraphicImage.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/LangStr.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <cmath>
#include <memory>

namespace {

std::unique_ptr<QPrinter> SharedPrinter;
QPrinter *InstalledPrinter = nullptr;

// Pascal's Round: halves go to the even neighbour.
int RoundEven(double Value)
{
    return int(std::nearbyint(Value));
}

// The page orientation is the user's; a fitted print turns it only while it runs.
class TOrientationGuard
{
public:
    explicit TOrientationGuard(QPrinter &Printer)
        : FPrinter(Printer), FOrientation(Printer.pageLayout().orientation())
    {
    }
    ~TOrientationGuard() { FPrinter.setPageOrientation(FOrientation); }
    TOrientationGuard(const TOrientationGuard &) = delete;
    TOrientationGuard &operator=(const TOrientationGuard &) = delete;

private:
    QPrinter &FPrinter;
    QPageLayout::Orientation FOrientation;
};

} // namespace

QRect PrintFitRect(int Width, int Height, int PageWidth, int PageHeight, int DpiX, int DpiY)
{
    if (Width <= 0 || Height <= 0 || PageWidth <= 0 || PageHeight <= 0 || DpiX <= 0 || DpiY <= 0)
        return {};
    // A device pixel is 1/DpiX wide and 1/DpiY high, so a picture row spans DpiY/DpiX times as many
    // device rows as a picture column spans device columns. The picture fills the page width when
    // its height at that width still fits: PageWidth x (Height/Width) x (DpiY/DpiX) <= PageHeight.
    const bool FillWidth = std::int64_t(Width) * PageHeight * DpiX >= std::int64_t(Height) * PageWidth * DpiY;
    if (FillWidth) {
        const int Printed = RoundEven(double(PageWidth) * Height / Width * DpiY / DpiX);
        const int Top = (PageHeight - Printed) / 2;
        return QRect(0, Top, PageWidth, PageHeight - 2 * Top);
    }
    const int Printed = RoundEven(double(PageHeight) * Width / Height * DpiX / DpiY);
    const int Left = (PageWidth - Printed) / 2;
    return QRect(Left, 0, PageWidth - 2 * Left, PageHeight);
}

QPrinter &PGPrinter()
{
    if (InstalledPrinter)
        return *InstalledPrinter;
    if (!SharedPrinter) {
        SharedPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // The printer's platform plug-in goes with the application, so the printer must go first.
        qAddPostRoutine([] { SharedPrinter.reset(); });
    }
    return *SharedPrinter;
}

TPGPrinterOverride::TPGPrinterOverride(QPrinter &Printer) : FPrevious(InstalledPrinter)
{
    InstalledPrinter = &Printer;
}

TPGPrinterOverride::~TPGPrinterOverride()
{
    InstalledPrinter = FPrevious;
}

void PrintPixelGraphic(const TPixelGraphic &Graphic, QPrinter &Printer, bool ShowDialog, bool FitOrientation,
                       QWidget *Parent)
{
    if (Graphic.GetEmpty())
        return;
    if (ShowDialog) {
        QPrintDialog Dialog(&Printer, Parent);
        if (Dialog.exec() != QDialog::Accepted)
            return;
    }

    TOrientationGuard Orientation(Printer);
    const int Width = Graphic.GetWidth();
    const int Height = Graphic.GetHeight();
    if (FitOrientation && Width != Height)
        Printer.setPageOrientation(Width > Height ? QPageLayout::Landscape : QPageLayout::Portrait);
    Printer.setDocName(QStringLiteral("%1 Graphic %2x%3x%4")
                           .arg(QGuiApplication::applicationDisplayName())
                           .arg(Width)
                           .arg(Height)
                           .arg(qint64(1) << Graphic.GetBitsPerPixel()));

    QPainter Painter;
    if (!Painter.begin(&Printer))
        throw EPixelGraphic(FormatLangStr(31, "Print"));
    const QRect Target = PrintFitRect(Width, Height, Printer.width(), Printer.height(), Printer.logicalDpiX(),
                                      Printer.logicalDpiY());
    DrawPixelGraphic(Painter, Graphic, Target);
    Painter.end();
}

void PrintPixelGraphic(const TPixelGraphic &Graphic, bool ShowDialog, bool FitOrientation, QWidget *Parent)
{
    PrintPixelGraphic(Graphic, PGPrinter(), ShowDialog, FitOrientation, Parent);
}
