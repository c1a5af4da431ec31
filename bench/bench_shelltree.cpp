// Expanding a folder of 10,000 subfolders in the shell folder tree, beside Qt's own file-system
// model in a tree view listing the same folder completely.
#include "WidgetBenchMain.h"
#include "platform/shell/ShellFolder.h"
#include "viewer/controls/SystemTreeView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int FolderCount = 10000;

const QString &BigFolder()
{
    static QTemporaryDir Temp;
    static const QString Path = [] {
        const QString Folder = Temp.path() + "/big";
        QDir().mkpath(Folder);
        QDir Dir(Folder);
        for (int Index = 0; Index < FolderCount; ++Index)
            Dir.mkdir(QStringLiteral("folder%1").arg(Index, 5, 10, QChar('0')));
        return Folder;
    }();
    return Path;
}

void BM_SystemTreeViewExpand(benchmark::State &State)
{
    const QString Folder = BigFolder();
    for (auto _ : State) {
        TmvSystemTreeView Tree;
        Tree.resize(400, 600);
        Tree.SetRootFolder(TRootFolder::rfCustom);
        Tree.SetCustomDir(Folder);
        Tree.show();
        QApplication::processEvents();
        if (!Tree.topLevelItem(0) || Tree.topLevelItem(0)->childCount() != FolderCount)
            State.SkipWithError("the tree did not list every folder");
    }
    State.counters["folders"] = FolderCount;
}
BENCHMARK(BM_SystemTreeViewExpand)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_QFileSystemModelListing(benchmark::State &State)
{
    const QString Folder = BigFolder();
    for (auto _ : State) {
        QFileSystemModel Model;
        QTreeView View;
        View.setModel(&Model);
        View.resize(400, 600);
        const QModelIndex Root = Model.setRootPath(Folder);
        View.setRootIndex(Root);
        View.show();
        QElapsedTimer Limit;
        Limit.start();
        // Qt gathers on its own thread and hands rows over in batches; the listing is complete
        // when every folder is a row of the view.
        while (Limit.elapsed() < 60000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            if (Model.canFetchMore(Root))
                Model.fetchMore(Root);
            if (Model.rowCount(Root) == FolderCount)
                break;
        }
        QApplication::processEvents();
        if (Model.rowCount(Root) != FolderCount)
            State.SkipWithError("the model did not list every folder");
    }
    State.counters["folders"] = FolderCount;
}
BENCHMARK(BM_QFileSystemModelListing)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
