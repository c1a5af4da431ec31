// The main window's road: listing and sorting a folder of 5,000 pictures, and the path from a
// selection to a 12-megapixel JPEG fitted in a 1000 x 800 pane and ready to paint (load on the
// loader thread, fit, display copy), against Qt's own QImageReader load plus smooth scaling of the
// same file to the same size.
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PGImage.h"
#include "platform/settings/Settings.h"
#include "viewer/FileList.h"
#include "viewer/Form1.h"
#include "viewer/LoadFile.h"
#include "viewer/PaneFit.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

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

// Receives the loader's result as the main window does.
class TCatcher : public QObject
{
public:
    std::unique_ptr<TPixelGraphic> Graphic;
    bool Done = false;

protected:
    void customEvent(QEvent *Event) override
    {
        if (Event->type() != TLoadedEvent::EventType)
            return;
        Graphic = std::move(static_cast<TLoadedEvent *>(Event)->Graphic);
        Done = true;
    }
};

void BM_SelectionToFittedJpeg(benchmark::State &State)
{
    const QString File = JpegFile();
    QWidget Pane;
    Pane.resize(kPaneWidth, kPaneHeight);
    auto *View = new TPGImage(&Pane);
    View->setFrameShape(QFrame::NoFrame);
    View->SetAutoSize(false);
    View->SetStretch(sAlwaysKAR);
    View->SetUseThread(true);
    Pane.show();
    TCatcher Catcher;
    int Generation = 0;
    for (auto _ : State) {
        Catcher.Done = false;
        TLoadFile Loader(&Catcher, File, ++Generation);
        Loader.start();
        while (!Catcher.Done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        Loader.wait();
        const int W = Catcher.Graphic->GetWidth(), H = Catcher.Graphic->GetHeight();
        View->SetPixelGraphic(std::move(Catcher.Graphic));
        const QSize Fitted = FitToPaneSize(W, H, kPaneWidth, kPaneHeight);
        View->setGeometry(kPaneMargin, kPaneMargin, Fitted.width(), Fitted.height());
        View->show();
        (void)View->viewport()->grab();
        while (!View->PeekDisplayCopy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        benchmark::DoNotOptimize(View->PeekDisplayCopy());
    }
    if (!View->PeekDisplayCopy() || View->PeekDisplayCopy()->GetWidth() != kPaneWidth - 8)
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
BENCHMARK(BM_SelectionToFittedJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtReadAndSmoothScale)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication App(argc, argv);
    // Nothing of the user's own settings is read or written.
    SetUserFolders(Scratch().path() + "/config", Scratch().path() + "/data");
    RegisterStandardFileFormats();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
