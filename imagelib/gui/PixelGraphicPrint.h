#pragma once
// Printing a picture on one page.

#include "imagelib/core/PixelGraphic.h"

#include <QRect>

class QPrinter;
class QWidget;

// Where a picture of Width x Height lands on a printable area of PageWidth x PageHeight device
// pixels, each 1/DpiX inch wide and 1/DpiY inch high: as large as the page allows while keeping
// its shape on paper, and centred in the other direction.
QRect PrintFitRect(int Width, int Height, int PageWidth, int PageHeight, int DpiX, int DpiY);

// The printer that printing uses unless given one; it keeps the user's choices between prints. It
// works at the device's own resolution, so pages drawn in its pixels print sharp. On a system without
// printers Qt makes it the PDF printer. A test may install another in its place (a PDF printer).
// User-interface thread only.
QPrinter &PGPrinter();

// Installs Printer as PGPrinter() for its lifetime and puts the previous one back after.
class TPGPrinterOverride
{
public:
    explicit TPGPrinterOverride(QPrinter &Printer);
    ~TPGPrinterOverride();
    TPGPrinterOverride(const TPGPrinterOverride &) = delete;
    TPGPrinterOverride &operator=(const TPGPrinterOverride &) = delete;

private:
    QPrinter *FPrevious;
};

// Prints the picture fitted on one page; nothing for an empty picture. ShowDialog runs the print
// dialog first (Cancel prints nothing); FitOrientation turns the page to the picture's longer side
// for this print only. The document is named "<application> Graphic WxHxColours". Raises
// EPixelGraphic when the printer cannot be started. The dialog runs the event loop while Graphic is
// held: the caller keeps it alive across it (a view's picture can be replaced meanwhile, so print a
// copy of it, CopyPixelGraphic, or one the caller owns).
void PrintPixelGraphic(const TPixelGraphic &Graphic, QPrinter &Printer, bool ShowDialog, bool FitOrientation,
                       QWidget *Parent);
void PrintPixelGraphic(const TPixelGraphic &Graphic, bool ShowDialog, bool FitOrientation, QWidget *Parent);
