/*
 * Checks how a picture is placed on a page and what a print job leaves behind. PrintFitRect is
 * tested alone, as plain arithmetic on picture size, page size and resolution. PrintPixelGraphic
 * is then run against a QPrinter that writes a PDF into a temporary directory, so no real printer
 * is needed and the file's presence shows whether anything was printed.
 */
#include "TestPictures.h"
#include "imagelib/gui/PixelGraphicPrint.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(PrintFitTest, PictureKeepsItsShapeOnPaper)
{
    struct TCase
    {
        const char *Name;
        int Width, Height, PageWidth, PageHeight, DpiX, DpiY;
        QRect Want;
    } const Cases[] = {
        {"wide picture, square pixels: fills the width, centred vertically", 100, 50, 1000, 1400, 300, 300,
         QRect(0, 450, 1000, 500)},
        {"tall picture, square pixels: fills the height, centred across", 50, 100, 1000, 1400, 300, 300,
         QRect(150, 0, 700, 1400)},
        // Device pixels twice as high as wide (600 x 300 dpi) on an 8 x 10 inch page: 100 x 50
        // prints 8 x 4 inches, which is 4800 x 1200 device pixels.
        {"wide picture, tall pixels", 100, 50, 4800, 3000, 600, 300, QRect(0, 900, 4800, 1200)},
        // 50 x 100 prints 5 x 10 inches: 3000 x 3000 device pixels.
        {"tall picture, tall pixels", 50, 100, 4800, 3000, 600, 300, QRect(900, 0, 3000, 3000)},
        {"same shape as the page", 200, 100, 2000, 1000, 300, 300, QRect(0, 0, 2000, 1000)},
    };
    for (const TCase &Case : Cases)
        EXPECT_EQ(
            PrintFitRect(Case.Width, Case.Height, Case.PageWidth, Case.PageHeight, Case.DpiX, Case.DpiY),
            Case.Want)
            << Case.Name;
}

TEST(PrintTest, PrintsOnePageNamedAfterThePictureAndKeepsTheOrientation)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    QPrinter Printer;
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(Dir.filePath("page.pdf"));
    // The picture is wider than it is high, so a portrait page that is still portrait afterwards
    // shows that printing left the orientation alone.
    Printer.setPageOrientation(QPageLayout::Portrait);

    const auto Graphic = MakeTestPicture(kDepthCases[1], 100, 50);
    PrintPixelGraphic(*Graphic, Printer, false, true, nullptr);

    // The 16 matches the number of values a 4-bit pixel can take, not the 12 palette entries this
    // case sets.
    EXPECT_EQ(Printer.docName(), QGuiApplication::applicationDisplayName() + " Graphic 100x50x16");
    EXPECT_EQ(Printer.pageLayout().orientation(), QPageLayout::Portrait);
    // QFileInfo reports size 0 for a missing file, so this covers both existence and content.
    EXPECT_GT(QFileInfo(Dir.filePath("page.pdf")).size(), 0);
}

TEST(PrintTest, EmptyPicturePrintsNothing)
{
    QTemporaryDir Dir;
    QPrinter Printer;
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(Dir.filePath("page.pdf"));
    TPixelGraphic Empty;
    PrintPixelGraphic(Empty, Printer, true, true, nullptr); // no dialog either
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath("page.pdf")));
}

} // namespace
