// Saving 128 x 128 JPEG thumbnails of 200 pictures of 12 megapixels (4000 x 3000 JPEG), as the
// thumbnail explorer's save does it file by file, beside ImageMagick's
// `mogrify -limit thread 1 -path OUT -thumbnail 128x128` of the same files. The goal is to be
// faster than mogrify. mogrify runs only where it is installed.

#include "WidgetBenchMain.h"

#include "bench/BenchPhoto.h"
#include "imagelib/formats/StandardFormats.h"
#include "tools/ThumbnailFit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

constexpr int kPictures = 200;

struct TFixture
{
    QTemporaryDir Dir;
    QStringList Files;
};

TFixture &Fixture()
{
    static TFixture Made = [] {
        TFixture Result;
        // Encoded once and copied, as decoding is what is measured.
        const QImage Image = BenchPhoto();
        QDir(Result.Dir.path()).mkpath("in");
        const QString First = Result.Dir.filePath("in/p000.jpg");
        Image.save(First, "JPEG", 85);
        Result.Files << First;
        for (int I = 1; I < kPictures; ++I) {
            const QString Path = Result.Dir.filePath(QString("in/p%1.jpg").arg(I, 3, 10, QChar('0')));
            QFile::copy(First, Path);
            Result.Files << Path;
        }
        QDir(Result.Dir.path()).mkpath("ours");
        QDir(Result.Dir.path()).mkpath("mogrify");
        return Result;
    }();
    return Made;
}

void BM_SaveThumbnails128Jpeg(benchmark::State &State)
{
    TFixture &Files = Fixture();
    const QString Out = Files.Dir.filePath("ours/");
    for (auto _ : State)
        for (const QString &File : Files.Files)
            SaveThumbnailFile(File, Out + "thm_" + QFileInfo(File).completeBaseName() + ".jpg", 128,
                              QColor(254, 255, 230));
    State.SetItemsProcessed(State.iterations() * kPictures);
}
BENCHMARK(BM_SaveThumbnails128Jpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

void BM_MogrifyThumbnail128(benchmark::State &State)
{
    const QString Mogrify = QStandardPaths::findExecutable("mogrify");
    if (Mogrify.isEmpty()) {
        State.SkipWithError("mogrify is not installed");
        return;
    }
    TFixture &Files = Fixture();
    const QStringList Arguments =
        QStringList{"-limit", "thread", "1", "-path", Files.Dir.filePath("mogrify"), "-thumbnail", "128x128"} +
        Files.Files;
    for (auto _ : State) {
        QProcess Run;
        Run.start(Mogrify, Arguments);
        if (!Run.waitForFinished(-1) || Run.exitCode() != 0) {
            State.SkipWithError("mogrify failed");
            return;
        }
    }
    State.SetItemsProcessed(State.iterations() * kPictures);
}
BENCHMARK(BM_MogrifyThumbnail128)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    return RunWidgetBenchmarks(argc, argv, [] { RegisterStandardFileFormats(); });
}
