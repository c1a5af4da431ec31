#pragma once
// Probing recorded, previewed and printed pages, and answering the print dialog, for the print tests.

#include "imagelib/gui/PixelGraphicPrint.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <vector>

// The ink of an image: the smallest rectangle holding every pixel darker than mid grey in Area.
inline QRect InkIn(const QImage &Image, const QRect &Area)
{
    QRect Ink;
    const QRect Inside = Area & Image.rect();
    for (int Y = Inside.top(); Y <= Inside.bottom(); ++Y)
        for (int X = Inside.left(); X <= Inside.right(); ++X)
            if (qGray(Image.pixel(X, Y)) < 128)
                Ink |= QRect(X, Y, 1, 1);
    return Ink;
}

// Answers the print dialog once it is up: Accept or Reject.
inline void AnswerPrintDialog(bool Accept)
{
    QTimer::singleShot(0, [Accept] {
        auto *Dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (!Dialog) {
            AnswerPrintDialog(Accept);
            return;
        }
        if (Accept)
            Dialog->accept();
        else
            Dialog->reject();
    });
}

// A PDF printer in place of the system's, on Paper at Dpi, with Margins (inches) round its printable
// area, writing to a temporary folder.
class TPdfPrinter
{
public:
    explicit TPdfPrinter(int Dpi, QPageSize::PageSizeId Paper = QPageSize::Letter,
                         QMarginsF Margins = QMarginsF(0.5, 0.25, 0.5, 0.25))
        : Printer(QPrinter::HighResolution)
    {
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setOutputFileName(File());
        Printer.setResolution(Dpi);
        Printer.setPageSize(QPageSize(Paper));
        Printer.setPageMargins(Margins, QPageLayout::Inch);
    }
    QString File() const { return Dir.filePath("out.pdf"); }
    QByteArray Pdf() const
    {
        QFile Out(File());
        return Out.open(QIODevice::ReadOnly) ? Out.readAll() : QByteArray();
    }
    // Qt writes each page object's dictionary uncompressed.
    int PdfPages() const { return int(Pdf().count("/Type /Page\n")); }

    QTemporaryDir Dir;
    QPrinter Printer;
    TPGPrinterOverride Override{Printer};
};

// The standard output of a PDF tool, or a null string when it is not installed.
inline QByteArray RunPdfTool(const char *Tool, const QStringList &Arguments)
{
    const QString Program = QStandardPaths::findExecutable(QString::fromLatin1(Tool));
    if (Program.isEmpty())
        return QByteArray();
    QProcess Process;
    Process.start(Program, Arguments);
    if (!Process.waitForFinished(120000) || Process.exitCode() != 0)
        return QByteArray("failed");
    return Process.readAllStandardOutput();
}

inline bool PdfToolsInstalled()
{
    return !QStandardPaths::findExecutable("pdftotext").isEmpty() &&
           !QStandardPaths::findExecutable("pdftoppm").isEmpty();
}

// The words of one page of a PDF as the PDF tools read them, in points from the paper's top left.
struct TPdfWord
{
    QString Text;
    QRectF Box;
};
struct TPdfPage
{
    QSizeF Size; // points
    std::vector<TPdfWord> Words;

    // The box of every word on the page, or of those that Text equals.
    QRectF Span(const QString &Text = QString()) const
    {
        QRectF All;
        for (const TPdfWord &Word : Words)
            if (Text.isNull() || Word.Text == Text)
                All |= Word.Box;
        return All;
    }
};
inline TPdfPage PdfWordsOfPage(const QString &Pdf, int Page)
{
    const QString Number = QString::number(Page);
    const QString Xml =
        QString::fromUtf8(RunPdfTool("pdftotext", {"-bbox", "-f", Number, "-l", Number, Pdf, "-"}));
    TPdfPage Result;
    const QRegularExpression PageTag(R"re(<page width="([\d.]+)" height="([\d.]+)")re");
    if (const auto Match = PageTag.match(Xml); Match.hasMatch())
        Result.Size = QSizeF(Match.captured(1).toDouble(), Match.captured(2).toDouble());
    const QRegularExpression WordTag(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto It = WordTag.globalMatch(Xml); It.hasNext();) {
        const auto Match = It.next();
        Result.Words.push_back(
            {Match.captured(5), QRectF(QPointF(Match.captured(1).toDouble(), Match.captured(2).toDouble()),
                                       QPointF(Match.captured(3).toDouble(), Match.captured(4).toDouble()))});
    }
    return Result;
}

// One page of a PDF rendered by the PDF tools at Dpi, or a null image.
inline QImage RenderPdfPage(const QString &Pdf, int Page, int Dpi)
{
    QTemporaryDir Dir;
    const QString Base = Dir.filePath("page");
    const QString Number = QString::number(Page);
    if (RunPdfTool("pdftoppm", {"-png", "-r", QString::number(Dpi), "-f", Number, "-l", Number, "-singlefile",
                                Pdf, Base}) == "failed")
        return QImage();
    return QImage(Base + ".png");
}
