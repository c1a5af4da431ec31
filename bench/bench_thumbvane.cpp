// A contact sheet of sixty 6-megapixel JPEG photographs (3000 x 2000, every fifth one upright) as the
// contact-sheet creator composes it: Size 96, six columns, Auto Sharpen at 50, borders, shadows and
// file names. Beside it ImageMagick's `montage -limit thread 1 -geometry 96x96+20+30 -tile 6x` of the
// same files, where /usr/bin/montage is installed; its CPU time is the child's, read from the system.
// Debian's ImageMagick policy caps its pixel cache at 1 GiB of disk, and montage holds every picture
// whole at 16 bits a channel before it scales (sixty take about 3 GB), so it fails past the 27th
// file; montage runs with a policy of its own that raises the memory and disk limits.
// The photographs are written once into a cache folder (MORVANE_SHEETBENCH_DIR, else a folder in the
// temporary directory) and reused by later runs.

#include "BenchPicture.h"
#include "WidgetBenchMain.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/formats/StandardFormats.h"
#include "tools/ThumbEditSheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

constexpr int kPictures = 60;

const QStringList &Photos()
{
    static const QStringList Files = [] {
        QString Folder = qEnvironmentVariable("MORVANE_SHEETBENCH_DIR");
        if (Folder.isEmpty())
            Folder = QDir::temp().filePath("morvane_bench_thumbvane");
        QDir().mkpath(Folder);
        QStringList Result;
        JPEGQuality = 90;
        JPEGProgressive = false;
        for (int Index = 0; Index < kPictures; ++Index) {
            const QString Path = QString("%1/photo%2.jpg").arg(Folder).arg(Index, 2, 10, QChar('0'));
            if (!QFileInfo::exists(Path)) {
                // Cut from a different place of the photograph-like picture each time.
                const bool Upright = Index % 5 == 4;
                const int W = Upright ? 2000 : 3000, H = Upright ? 3000 : 2000;
                TPixelGraphic Photo;
                Photo.SetSize(W, H, pgbc24);
                Photo.CopyRectFrom(0, 0, W, H, Index * 47 % (kWidth - W), Index * 29 % (kHeight - H),
                                   BenchPicture());
                Photo.SaveToFile(Path.toStdString());
            }
            Result << Path;
        }
        JPEGQuality = 80;
        return Result;
    }();
    return Files;
}

double ChildrenCpuSeconds()
{
    rusage Usage{};
    getrusage(RUSAGE_CHILDREN, &Usage);
    return double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
           double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
}

void BM_ComposeSixtyPhotos(benchmark::State &State)
{
    const QStringList &Files = Photos();
    const TThumbVaneSettings Settings; // Size 96, 6 columns, Auto Sharpen, borders, shadows, names
    for (auto _ : State) {
        const TThumbVaneResult Result = ComposeThumbVane(Files, Settings);
        if (!Result.Sheet || !Result.FailedFiles.isEmpty()) {
            State.SkipWithError("the sheet was not composed");
            return;
        }
        benchmark::DoNotOptimize(Result.Sheet->GetBits());
    }
    State.SetItemsProcessed(State.iterations() * kPictures);
}
BENCHMARK(BM_ComposeSixtyPhotos)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

void BM_MontageSixtyPhotos(benchmark::State &State)
{
    const QString Montage = "/usr/bin/montage";
    if (!QFileInfo(Montage).isExecutable()) {
        State.SkipWithError("montage is not installed");
        return;
    }
    const QStringList &Files = Photos();
    QTemporaryDir Out;
    QFile Policy(Out.filePath("policy.xml"));
    if (!Policy.open(QIODevice::WriteOnly) ||
        Policy.write("<policymap>\n"
                     "  <policy domain=\"resource\" name=\"memory\" value=\"8GiB\"/>\n"
                     "  <policy domain=\"resource\" name=\"map\" value=\"8GiB\"/>\n"
                     "  <policy domain=\"resource\" name=\"disk\" value=\"16GiB\"/>\n"
                     "</policymap>\n") < 0) {
        State.SkipWithError("cannot write montage's policy");
        return;
    }
    Policy.close();
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert("MAGICK_CONFIGURE_PATH", Out.path());
    const QStringList Arguments =
        QStringList{"-limit", "thread", "1", "-geometry", "96x96+20+30", "-tile", "6x"} + Files +
        QStringList{Out.filePath("out.png")};
    double Cpu = 0;
    for (auto _ : State) {
        const double Before = ChildrenCpuSeconds();
        QProcess Run;
        Run.setProcessEnvironment(Environment);
        Run.start(Montage, Arguments);
        if (!Run.waitForFinished(-1) || Run.exitCode() != 0) {
            State.SkipWithError("montage failed");
            return;
        }
        Cpu += ChildrenCpuSeconds() - Before;
    }
    State.counters["montage_cpu_s"] = benchmark::Counter(Cpu, benchmark::Counter::kAvgIterations);
    State.SetItemsProcessed(State.iterations() * kPictures);
}
BENCHMARK(BM_MontageSixtyPhotos)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    return RunWidgetBenchmarks(argc, argv, [] { RegisterStandardFileFormats(); });
}
