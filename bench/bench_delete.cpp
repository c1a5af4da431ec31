// Deleting 2,000 selected files into the trash from the main window, from the command to the
// refilled list, against `gio trash` moving the same number of files into the same kind of trash.
#include "BenchUserFolders.h"
#include "WidgetBenchMain.h"
#include "imagelib/formats/StandardFormats.h"
#include "platform/settings/Settings.h"
#include "platform/shell/ShellFolder.h"
#include "viewer/Form1.h"
#include "viewer/NView.h"
#include "viewer/Program.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// Deleting uses up its input, so each iteration empties the trash and makes the files anew while
// the timer is paused. Both benchmarks fill Root/data/Trash: the main window is led there by the
// shell environment that PutUserFoldersIn sets, gio by a variable in its own process environment.
// The timed part is the delete command or the gio process alone, and a check afterwards reports
// files that stayed behind.
constexpr int kFiles = 2000;

QString Root;

void MakeFiles(const QString &Folder)
{
    QDir().mkpath(Folder);
    for (int I = 0; I < kFiles; ++I) {
        QFile File(QStringLiteral("%1/pic%2.jpg").arg(Folder).arg(I, 4, 10, QChar('0')));
        File.open(QIODevice::WriteOnly);
        File.write("not really a jpeg");
    }
}

// Without this, the files of the next iteration would meet trashed ones of the same names,
// pic0000.jpg to pic1999.jpg. On the first call there is no such folder, and nothing happens.
void EmptyTrash()
{
    QDir(Root + "/data/Trash").removeRecursively();
}

void BM_DeleteToTrash(benchmark::State &State)
{
    const QString Folder = Root + "/pictures";
    for (auto _ : State) {
        State.PauseTiming();
        EmptyTrash();
        MakeFiles(Folder);
        WriteSetting(kSettingsKey, "Directory", Folder);
        CreateLongLivedWindows({});
        Form1->MessageBox = [](const QString &Text) { qFatal("%s", qPrintable(Text)); };
        Form1->show();
        // Set after the windows are created, so whatever their creation leaves in these globals
        // does not reach the timed deletion.
        DeletionMode = 0;
        ConfirmDeletions = false;
        if (Form1->SLV1()->topLevelItemCount() != kFiles)
            State.SkipWithError("the folder was not listed");
        Form1->SLV1()->selectAll();
        State.ResumeTiming();
        // The count below follows with no event loop in between, so trigger has to return with the
        // list already refilled.
        Form1->Action("DeleteFile1")->trigger();
        State.PauseTiming();
        if (Form1->SLV1()->topLevelItemCount() != 0)
            State.SkipWithError("files are left");
        Form1->close();
        DestroyLongLivedWindows();
        State.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteToTrash)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_GioTrash(benchmark::State &State)
{
    const QString Folder = Root + "/gio";
    for (auto _ : State) {
        State.PauseTiming();
        EmptyTrash();
        MakeFiles(Folder);
        QStringList Arguments{"trash"};
        for (const QString &Name : QDir(Folder).entryList(QDir::Files))
            Arguments.append(Folder + '/' + Name);
        QProcess Gio;
        // A copy of the system environment with one variable changed, so gio still finds its
        // search path and session while its trash moves under Root.
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        Environment.insert("XDG_DATA_HOME", Root + "/data");
        Gio.setProcessEnvironment(Environment);
        State.ResumeTiming();
        Gio.start("gio", Arguments);
        Gio.waitForFinished(-1);
        State.PauseTiming();
        // The folder check also catches a gio that never started, as the files are then still
        // there.
        if (Gio.exitCode() != 0 || !QDir(Folder).isEmpty())
            State.SkipWithError("gio trash failed");
        State.ResumeTiming();
    }
}
// Wall time, because the work is done in a child process that this thread merely waits for.
BENCHMARK(BM_GioTrash)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir Temp;
    return RunWidgetBenchmarks(argc, argv, [&Temp] {
        Root = Temp.path();
        RegisterStandardFileFormats();
        PutUserFoldersIn(Root);
    });
}
