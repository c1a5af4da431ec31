// The file list's image view (ThumbnailSize 64) of a folder of GIF and BMP pictures of 1600 x 1250,
// beside Qt's own readers making the same thumbnails (QImageReader, then QImage::scaled into a
// white cell). MORVANE_BENCH_FILELIST_COUNT sets how many of each kind (default 200).

#include "WidgetBenchMain.h"
#include "filelist/FileListItems.h"
#include "filelist/FileListViewDlg.h"
#include "viewer/controls/GIFWriter.h"

#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// Both benchmarks read the same folder, which PictureFolder fills on its first call, before either
// timed loop, and which stays until the program exits. One builds a new list dialog per iteration
// and lets it make the thumbnails; the other decodes, scales and paints them with Qt, placing them
// by the list's own ThumbnailRect. Each checks for two results per picture number, one GIF and one
// BMP.
constexpr int kThumbnailSize = 64;

// Unset, zero, negative or non-numeric text gives 200, as atoi returns 0 for text that is no
// number. A value of 50 makes 100 files.
int PictureCount()
{
    const char *Text = std::getenv("MORVANE_BENCH_FILELIST_COUNT");
    const int Count = Text ? std::atoi(Text) : 200;
    return Count > 0 ? Count : 200;
}

// A picture with some detail in 256 colours, so GIF's LZW and the BMP's rows do real work.
QImage MakePicture(int Seed)
{
    QImage Picture(1600, 1250, QImage::Format_Indexed8);
    QList<QRgb> Colors;
    for (int Index = 0; Index < 256; ++Index)
        Colors << qRgb(Index, (Index * 7 + Seed) & 0xFF, 255 - Index);
    Picture.setColorTable(Colors);
    for (int Y = 0; Y < Picture.height(); ++Y) {
        uchar *Line = Picture.scanLine(Y);
        // The cast wraps the sum into the 256 colours: with Seed 0, the last pixel (1599, 1249) is
        // (199 ^ 156) + 487 = 578, stored as 66.
        for (int X = 0; X < Picture.width(); ++X)
            Line[X] = uchar(((X / 8) ^ (Y / 8)) + Seed + (X * Y >> 12));
    }
    return Picture;
}

const QString &PictureFolder()
{
    // Static, so the folder outlasts the call and is removed at exit; it comes before Path, whose
    // initializer uses it.
    static QTemporaryDir Temp;
    static const QString Path = [] {
        const QString Folder = Temp.path() + "/pictures";
        QDir().mkpath(Folder);
        const int Count = PictureCount();
        for (int Index = 0; Index < Count; ++Index) {
            const QImage Picture = MakePicture(Index);
            const QString Base = QStringLiteral("%1/picture%2").arg(Folder).arg(Index, 4, 10, QChar('0'));
            SaveBitmapAsGIF(Base + ".gif", Picture, false, false, 0);
            Picture.save(Base + ".bmp", "BMP");
        }
        return Folder;
    }();
    return Path;
}

void BM_FileListImageView(benchmark::State &State)
{
    const QString Folder = PictureFolder();
    for (auto _ : State) {
        TFileListViewDlg List;
        // Size and style are set before the directory, so the listing is made for the image view
        // from the start. The rows and the first thumbnail are read straight after, with no events
        // processed in between.
        List.SetThumbnailSize(kThumbnailSize);
        List.SetViewIconStyle(TViewIconStyle::visBrowseImage);
        List.SetDirectory(Folder);
        if (List.Model()->rowCount() != 2 * PictureCount())
            State.SkipWithError("the list did not show every picture");
        benchmark::DoNotOptimize(List.Model()->Item(0).Thumbnail.constBits());
    }
    State.counters["pictures"] = 2 * PictureCount();
}
BENCHMARK(BM_FileListImageView)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QtReadersThumbnails(benchmark::State &State)
{
    const QString Folder = PictureFolder();
    // Listed once outside the timing, whereas the dialog lists the folder in each iteration.
    const QStringList Names = QDir(Folder).entryList(QDir::Files, QDir::Name);
    for (auto _ : State) {
        std::vector<QImage> Cells;
        for (const QString &Name : Names) {
            QImageReader Reader(Folder + '/' + Name);
            const QImage Picture = Reader.read();
            QImage Cell(kThumbnailSize, kThumbnailSize, QImage::Format_RGB32);
            Cell.fill(Qt::white);
            const QRect Target = ThumbnailRect(Picture.width(), Picture.height(), kThumbnailSize);
            // The temporary painter ends with this statement, so Cell is free to be moved on the
            // next one.
            QPainter(&Cell).drawImage(Target.topLeft(), Picture.scaled(Target.size()));
            Cells.push_back(std::move(Cell));
        }
        if (static_cast<int>(Cells.size()) != 2 * PictureCount())
            State.SkipWithError("not every picture was read");
        benchmark::DoNotOptimize(Cells.data());
    }
    State.counters["pictures"] = 2 * PictureCount();
}
BENCHMARK(BM_QtReadersThumbnails)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // No setup is passed, so the benchmarks start right after the application is made.
    return RunWidgetBenchmarks(argc, argv);
}
