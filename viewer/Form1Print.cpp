// The main window's directory report: the listed folder printed as a column report and previewed.
#include "Form1.h"
#include "ui_Form1.h"

#include "imagelib/gui/BusyCursor.h"
#include "viewer/controls/PrevPrinter.h"
#include "viewer/controls/SystemTreeView.h"

void TForm1::SetUpPrinter()
{
    FPP1 = std::make_unique<TPreviewPrinter>();
    FPP1->TextOptions().Footer = QStringLiteral("Morvane Directory Report");
    FPP1->TextOptions().FooterAlign = TAlignment::taLeftJustify;
    FPP1->Loaded();
}

void TForm1::Print1Click()
{
    {
        TBusyCursor Hourglass;
        TTextOptions &Options = FPP1->TextOptions();
        Options.Header = ui->STV1->Directory();
        QFont HeaderFont = Options.HeaderFont();
        HeaderFont.setPointSize(18);
        Options.SetHeaderFont(HeaderFont);
        Options.FooterAlign = TAlignment::taLeftJustify;
        QFont FooterFont = Options.FooterFont();
        FooterFont.setItalic(true);
        Options.SetFooterFont(FooterFont);
        Options.PrintPageNumber = TPrintPageNumber::pnBottom;
        // The report's margins are meant in inches whichever unit the page setup shows.
        const double PerInch = FPP1->Units() == TUnits::unCentimeters ? 2.54 : 1.0;
        Options.MarginTop = 0.75 * PerInch;
        Options.MarginBottom = 0.5 * PerInch;
        Options.HeaderMargin = 0.25 * PerInch;
        Options.FooterMargin = 0.25 * PerInch;
        FPP1->PrintListView(*ui->SLV1);
    }
    FPP1->Preview(this);
}

void TForm1::PageSetup1Click()
{
    FPP1->PageSetup(this);
}
