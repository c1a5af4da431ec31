// Publishing an album of twenty 12-megapixel JPEG photographs as the web wizard does: each read,
// scaled to 2000 pixels and to a 96-pixel thumbnail, both sharpened and written as progressive
// JPEGs at quality 80. MORVANE_WEBBENCH_DIR keeps the photographs in that folder, so another
// program can be timed on the same files.

#include "BenchPicture.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/formats/StandardFormats.h"
#include "tools/WebPublisher.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kPictures = 20;

const std::vector<TAlbumEntry> &Album()
{
    static QTemporaryDir Temporary;
    static const std::vector<TAlbumEntry> Entries = [] {
        RegisterStandardFileFormats();
        QString Folder = qEnvironmentVariable("MORVANE_WEBBENCH_DIR");
        if (Folder.isEmpty())
            Folder = Temporary.path();
        QDir().mkpath(Folder);
        // 4000 x 3000 from the middle of the photograph-like picture.
        TPixelGraphic Photo;
        Photo.SetSize(4000, 3000, pgbc24);
        Photo.CopyRectFrom(0, 0, 4000, 3000, 1000, 500, BenchPicture());
        JPEGQuality = 90;
        JPEGProgressive = false;
        std::vector<TAlbumEntry> Result;
        for (int Index = 0; Index < kPictures; ++Index) {
            const QString Path = QString("%1/photo%2.jpg").arg(Folder).arg(Index, 2, 10, QChar('0'));
            if (!QFileInfo::exists(Path))
                Photo.SaveToFile(Path.toStdString());
            Result.push_back({Path, QString(), 0});
        }
        JPEGQuality = 80;
        return Result;
    }();
    return Entries;
}

void BM_PublishTwentyPhotos(benchmark::State &State)
{
    const std::vector<TAlbumEntry> &Entries = Album();
    QTemporaryDir Out;
    TWebPublishOptions Options;
    Options.Folder = Out.path();
    Options.MaxSize = 2000;
    Options.ThumbnailSize = 96;
    Options.AutoSharpen = true;
    Options.SharpeningFactor = 60;
    Options.Quality = 80;
    Options.Progressive = true;
    for (auto _ : State) {
        const TWebPublishResult Result = TWebPublisher().Publish(Options, Entries);
        if (!Result.Complete || Result.Cells != kPictures)
            State.SkipWithError("publishing failed");
    }
    State.SetItemsProcessed(std::int64_t(State.iterations()) * kPictures);
}
BENCHMARK(BM_PublishTwentyPhotos)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

BENCHMARK_MAIN();
