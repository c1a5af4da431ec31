// The album's contact sheet of 36 pictures of 12 megapixels (4000 x 3000 JPEG), its pages built and
// printed to a PDF file, beside ImageMagick's montage of the same files into one PNG of the same
// tiles and cells (one thread, the JPEG decoder asked for about 500 x 500). The goal is within
// 1.0 times the montage. The montage runs only where it is installed.

#include "WidgetBenchMain.h"

#include "bench/BenchPhoto.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PGMeta.h"
#include "imagelib/gui/PixelGraphicPrint.h"
#include "tools/APrefs.h"
#include "tools/Album.h"
#include "tools/AlbumPages.h"
#include "viewer/controls/PrevPrinter.h"

#include <QDir>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kPictures = 36;

struct TFixture
{
    QTemporaryDir Dir;
    QStringList Files;
};

TFixture &Fixture()
{
    static TFixture Made = [] {
        TFixture Result;
        const QImage Image = BenchPhoto();
        for (int I = 0; I < kPictures; ++I) {
            const QString Path = Result.Dir.filePath(QString("p%1.jpg").arg(I, 2, 10, QChar('0')));
            Image.save(Path, "JPEG", 85);
            Result.Files << Path;
        }
        return Result;
    }();
    return Made;
}

// The album's cell on a landscape Letter page at the PDF printer's 300 pixels per inch.
QSize CellSize(const TPreviewPrinter &Printer)
{
    return LayoutAlbumCells(Printer, 6, 6).front().size();
}

void BM_AlbumContactSheetToPdf(benchmark::State &State)
{
    TFixture &Files = Fixture();
    QPrinter Printer(QPrinter::HighResolution);
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(Files.Dir.filePath("album.pdf"));
    Printer.setResolution(300);
    Printer.setPageSize(QPageSize(QPageSize::Letter));
    TPGPrinterOverride Override(Printer);
    CreateAlbumWindows();
    for (const QString &File : Files.Files)
        fAlbum->AddEntry({File, "", 0});
    fAPrefs->SetQuality(1);
    for (auto _ : State) {
        fAlbum->ContactSheet();
        fAlbum->PreviewPrinter1().PrintPages(0, fAlbum->PreviewPrinter1().PageCount() - 1);
    }
    State.counters["pages"] = fAlbum->PreviewPrinter1().PageCount();
    const QSize Cell = CellSize(fAlbum->PreviewPrinter1());
    State.counters["cell_w"] = Cell.width();
    State.counters["cell_h"] = Cell.height();
    DestroyAlbumWindows();
}
BENCHMARK(BM_AlbumContactSheetToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_MontagePeer(benchmark::State &State)
{
    const QString Montage = QStandardPaths::findExecutable("montage");
    if (Montage.isEmpty()) {
        State.SkipWithError("montage is not installed");
        return;
    }
    TFixture &Files = Fixture();
    // The album's cell less its border of 20 on each side, as the album fits the pictures.
    QPrinter Printer(QPrinter::HighResolution);
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setResolution(300);
    Printer.setPageSize(QPageSize(QPageSize::Letter));
    TPGPrinterOverride Override(Printer);
    TPreviewPrinter Reference;
    Reference.Orientation = QPageLayout::Landscape;
    Reference.BeginDoc();
    Reference.EndDoc();
    const QSize Cell = CellSize(Reference) - QSize(40, 40);
    QStringList Arguments{"-limit", "thread", "1", "-define", "jpeg:size=500x500"};
    Arguments << Files.Files;
    Arguments << "-geometry" << QString("%1x%2+20+20").arg(Cell.width()).arg(Cell.height()) << "-tile"
              << "6x6" << Files.Dir.filePath("montage.png");
    for (auto _ : State) {
        QProcess Run;
        Run.start(Montage, Arguments);
        if (!Run.waitForFinished(-1) || Run.exitCode() != 0) {
            State.SkipWithError("montage failed");
            return;
        }
    }
}
BENCHMARK(BM_MontagePeer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return RunWidgetBenchmarks(argc, argv, [] {
        RegisterStandardFileFormats();
        RegisterMetafileFormats();
    });
}
