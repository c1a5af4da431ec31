// The file manager's Copy command: 1,000 selected files of 2 MB copied into the main window's folder on
// the same file system, from the command to the refilled lists, against `cp --reflink=never` copying
// the same files between the same folders.
#include "BenchUserFolders.h"
#include "WidgetBenchMain.h"
#include "imagelib/formats/StandardFormats.h"
#include "platform/settings/Settings.h"
#include "platform/shell/ShellFolder.h"
#include "viewer/Form1.h"
#include "viewer/NView.h"
#include "viewer/Program.h"
#include "viewer/SelectFiles.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <random>

namespace {

// Both benchmarks copy from Root/source to Root/main, and each iteration starts by emptying the
// target with the timer paused. The source files are made by whichever benchmark runs first and
// are then reused, as copying leaves them in place. The windows are created and destroyed in each
// iteration, outside the timed part, which holds just the copy command or the cp process. After
// the timer stops, the number of files is checked, so a partial copy is reported as an error.
constexpr int kFiles = 1000;
constexpr qint64 kFileSize = 2 * 1024 * 1024;

QString Root;

QString Source()
{
    return Root + "/source";
}
QString Target()
{
    return Root + "/main";
}

// A full count of files ends this at once, so about 2 GB of data is written once per run. Any
// other count writes the whole set again under the same names. The fixed seed gives the same bytes
// on each run, while the generator running on from file to file makes the files differ.
void MakeSourceFiles()
{
    if (QDir(Source()).entryList(QDir::Files).size() == kFiles)
        return;
    QDir().mkpath(Source());
    // Data that no file system stores more cheaply than its bytes.
    std::mt19937_64 Random(1);
    QByteArray Data(kFileSize, Qt::Uninitialized);
    for (int I = 0; I < kFiles; ++I) {
        auto *Words = reinterpret_cast<std::uint64_t *>(Data.data());
        for (qsizetype W = 0; W < kFileSize / 8; ++W)
            Words[W] = Random();
        QFile File(QStringLiteral("%1/pic%2.jpg").arg(Source()).arg(I, 4, 10, QChar('0')));
        File.open(QIODevice::WriteOnly);
        File.write(Data);
    }
}

void EmptyTarget()
{
    QDir(Target()).removeRecursively();
    QDir().mkpath(Target());
}

void BM_FileManagerCopy(benchmark::State &State)
{
    for (auto _ : State) {
        State.PauseTiming();
        MakeSourceFiles();
        EmptyTarget();
        // No later call hands these folders to the windows, so they have to be in the settings
        // before the windows are created.
        WriteSetting(kSettingsKey, "Directory", Target());
        WriteSetting(kSettingsKey, "SourceDir", Source());
        CreateLongLivedWindows({});
        // Nobody can answer a message offscreen, so one ends the program with its text.
        Form1->MessageBox = [](const QString &Text) { qFatal("%s", qPrintable(Text)); };
        Form1->show();
        Form1->Action("MoveFiles1")->trigger();
        if (fSelectFiles->SLV4()->topLevelItemCount() != kFiles)
            State.SkipWithError("the folder was not listed");
        fSelectFiles->AutoPreview()->setChecked(false);
        fSelectFiles->SLV4()->selectAll();
        State.ResumeTiming();
        // No event loop runs between this call and the count below, so the copy and the refill
        // must both be over when trigger returns.
        fSelectFiles->Action("Copy1")->trigger();
        State.PauseTiming();
        if (Form1->SLV1()->topLevelItemCount() != kFiles)
            State.SkipWithError("files are missing");
        Form1->close();
        DestroyLongLivedWindows();
        State.ResumeTiming();
    }
    State.SetBytesProcessed(State.iterations() * kFiles * kFileSize);
}
BENCHMARK(BM_FileManagerCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CpReflinkNever(benchmark::State &State)
{
    for (auto _ : State) {
        State.PauseTiming();
        MakeSourceFiles();
        EmptyTarget();
        QStringList Arguments{"--reflink=never"};
        for (const QString &Name : QDir(Source()).entryList(QDir::Files))
            Arguments.append(Source() + '/' + Name);
        Arguments.append(Target() + '/');
        QProcess Cp;
        State.ResumeTiming();
        // Starting the process is part of the measured time; the argument list was built while the
        // timer was paused.
        Cp.start("cp", Arguments);
        Cp.waitForFinished(-1);
        State.PauseTiming();
        // The count also catches a cp that never started, which leaves the target empty.
        if (Cp.exitCode() != 0 || QDir(Target()).entryList(QDir::Files).size() != kFiles)
            State.SkipWithError("cp failed");
        State.ResumeTiming();
    }
    State.SetBytesProcessed(State.iterations() * kFiles * kFileSize);
}
BENCHMARK(BM_CpReflinkNever)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Beside the build, not in /tmp, which may be a memory file system.
    QTemporaryDir Temp(QDir::currentPath() + "/bench_copy-XXXXXX");
    // Temp outlives the benchmarks, and its destructor removes the tree once they have returned.
    return RunWidgetBenchmarks(argc, argv, [&Temp] {
        Root = Temp.path();
        RegisterStandardFileFormats();
        PutUserFoldersIn(Root);
    });
}
