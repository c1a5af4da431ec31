// The main window's road: listing and sorting a folder of 5,000 pictures, and the path from a
// selection to a 12-megapixel JPEG fitted in a 1000 x 800 pane and ready to paint (load on the
// loader thread, fit, display copy), against Qt's own QImageReader load plus smooth scaling of the
// same file to the same size.
#include "BenchMainWindow.h"
#include "WidgetBenchMain.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PGImage.h"
#include "platform/settings/Settings.h"
#include "viewer/FileList.h"
#include "viewer/Form1.h"
#include "viewer/PaneFit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <numeric>

namespace {

constexpr int kFolderFiles = 5000;
constexpr int kPaneWidth = 1000, kPaneHeight = 800;
constexpr int kJpegWidth = 4000, kJpegHeight = 3000; // 12 megapixels

QTemporaryDir &Scratch()
{
    static QTemporaryDir Dir;
    return Dir;
}

// 5,000 small files of the ten picture types with varied names, sizes and times.
QString PictureFolder()
{
    static const QString Folder = [] {
        const QString Path = Scratch().path() + "/folder";
        QDir().mkpath(Path);
        const char *Types[] = {"jpg", "gif", "bmp", "png", "tif", "pcx", "tga", "JPG", "jpeg", "ico"};
        for (int I = 0; I < kFolderFiles; ++I) {
            QFile File(QString("%1/IMG_%2_%3.%4")
                           .arg(Path)
                           .arg((I * 7919) % 100000, 5, 10, QChar('0'))
                           .arg(I)
                           .arg(Types[I % 10]));
            File.open(QIODevice::WriteOnly);
            File.write(QByteArray((I * 37) % 5000, 'x'));
            File.flush();
            File.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0)).addSecs((I * 104729) % 1000000),
                             QFileDevice::FileModificationTime);
        }
        return Path;
    }();
    return Folder;
}

// A photograph-like 12-megapixel JPEG: smooth gradients with fine detail.
QString JpegFile()
{
    static const QString Path = [] {
        QImage Image(kJpegWidth, kJpegHeight, QImage::Format_RGB888);
        for (int Y = 0; Y < kJpegHeight; ++Y) {
            uchar *Row = Image.scanLine(Y);
            for (int X = 0; X < kJpegWidth; ++X) {
                Row[3 * X] = uchar(X * 255 / kJpegWidth);
                Row[3 * X + 1] = uchar(Y * 255 / kJpegHeight);
                Row[3 * X + 2] = uchar(((X / 3) ^ (Y / 3)) & 0xFF);
            }
        }
        const QString File = Scratch().path() + "/photo.jpg";
        Image.save(File, "JPG", 90);
        return File;
    }();
    return Path;
}

void BM_ListFolder(benchmark::State &State)
{
    const QString Folder = PictureFolder();
    const QString Masks = BuildFileMasks("1111111111");
    for (auto _ : State) {
        auto Entries = ListFolderFiles(Folder, Masks, false);
        benchmark::DoNotOptimize(Entries.data());
    }
    State.SetItemsProcessed(State.iterations() * kFolderFiles);
}

// The main list as the window fills it: rows made, then sorted by the chosen column.
void BM_FillAndSortList(benchmark::State &State)
{
    const QString Folder = PictureFolder();
    TForm1 Form;
    QTreeWidget *List = Form.SLV1();
    const QString Masks = BuildFileMasks("1111111111");
    for (auto _ : State) {
        Form.FillFileList(List, Folder, Form.SB1(), Masks);
        List->sortItems(int(State.range(0)), Qt::AscendingOrder);
        benchmark::DoNotOptimize(List->topLevelItem(0));
    }
    if (List->topLevelItemCount() != kFolderFiles)
        State.SkipWithError("not every file was listed");
    State.SetItemsProcessed(State.iterations() * kFolderFiles);
}

// Sorting alone: the list is filled once, then sorted by the column one way and back.
void BM_SortList(benchmark::State &State)
{
    TForm1 Form;
    QTreeWidget *List = Form.SLV1();
    Form.FillFileList(List, PictureFolder(), Form.SB1(), BuildFileMasks("1111111111"));
    const int Column = int(State.range(0));
    for (auto _ : State) {
        List->sortItems(Column, Qt::AscendingOrder);
        List->sortItems(Column, Qt::DescendingOrder);
        benchmark::DoNotOptimize(List->topLevelItem(0));
    }
    State.SetItemsProcessed(State.iterations() * 2 * kFolderFiles);
}

// From the selection (TForm1::ShowImageFile) to the pane's first paint of the fitted picture: the
// load on the loader thread, the window's fit, the view's display copy at the fitted size built on
// the view's thread, and the paint that shows it. Argument: the view's stretch mode. The window
// keeps smFast, which on a true-colour screen builds no copy: the paint scales the picture itself,
// by nearest pixels. smPrecise (area averaging) is the one that matches Qt's smooth shrink.
void BM_SelectionToFittedJpeg(benchmark::State &State)
{
    const QString File = JpegFile();
    // Shown, the window opens its start folder: the picture's own, not the user's home.
    WriteSetting(kSettingsKey, "Directory", QFileInfo(File).absolutePath());
    TForm1 Form;
    if (!ShowWithPaneSize(Form, kPaneWidth, kPaneHeight)) {
        State.SkipWithError("the preview pane cannot be given its size");
        return;
    }
    TPGImage *View = Form.PGImage1();
    View->SetStretchMode(TStretchMode(State.range(0)));
    const bool WantsCopy = View->StretchMode() != smFast;
    for (auto _ : State) {
        Form.ShowImageFile(File);
        if (!Pump([&] { return Form.PendingLoads() == 0; })) {
            State.SkipWithError("the load did not come back");
            return;
        }
        // The first paint decides on the display copy and starts building it.
        (void)View->viewport()->grab();
        if (WantsCopy && !Pump([&] { return View->PeekDisplayCopy() != nullptr; })) {
            State.SkipWithError("the display copy did not arrive");
            return;
        }
        if (WantsCopy)
            (void)View->viewport()->grab();
    }
    const QSize Fitted = FitToPaneSize(kJpegWidth, kJpegHeight, kPaneWidth, kPaneHeight);
    if (!View->isVisible() || View->size() != Fitted)
        State.SkipWithError("the view does not have the fitted size");
    else if (WantsCopy && (!View->PeekDisplayCopy() || View->PeekDisplayCopy()->GetWidth() != Fitted.width()))
        State.SkipWithError("the copy does not have the fitted size");
}

void BM_QtReadAndSmoothScale(benchmark::State &State)
{
    const QString File = JpegFile();
    const QSize Fitted = FitToPaneSize(kJpegWidth, kJpegHeight, kPaneWidth, kPaneHeight);
    for (auto _ : State) {
        QImageReader Reader(File);
        const QImage Image = Reader.read();
        const QImage Scaled = Image.scaled(Fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(Scaled.constBits());
    }
}

BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillAndSortList)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortList)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectionToFittedJpeg)
    ->Arg(smFast)
    ->Arg(smMedium)
    ->Arg(smPrecise)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_QtReadAndSmoothScale)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunWidgetBenchmarks(argc, argv, [] {
        // Nothing of the user's own settings is read or written.
        SetUserFolders(Scratch().path() + "/config", Scratch().path() + "/data");
        RegisterStandardFileFormats();
    });
}
