// The owner-drawn tree view beside QTreeWidget doing the same work with the same data: inserting the
// nodes, expanding all, sorting, saving, loading and expanding, deleting every tenth node one by one,
// clearing. Trees of 10,000 and 100,000 nodes, flat or 100 children per parent. Each operation ends
// with the widget laid out and painted, since both defer that work.
#include "WidgetBenchMain.h"

#include "tools/controls/mcTreeCombo.h"
#include "tools/controls/mcTreeView.h"

#include <QBuffer>
#include <QDataStream>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

// Times seven operations on two tree widgets built from one shared list of texts, then two
// operations on a tree combo. Cases passes node count, children per parent and one of these values
// as the three benchmark arguments, and each benchmark casts the third back to this enum. Every
// iteration prepares a new widget with the clock stopped, runs one switch case plus Settle with it
// running, and destroys the widget with it stopped again. Cases loops from opInsert to opClear, so
// an operation added outside that span would not run.
enum TOperation { opInsert, opExpand, opSort, opSave, opLoad, opDelete, opClear };

// Texts in no order, the same for both trees.
const std::vector<QString> &Texts(int Count)
{
    // One list is kept per count, so only the first call for a count generates it. References into
    // a std::map stay valid when other counts are added, so callers may hold the result.
    static std::map<int, std::vector<QString>> Made;
    std::vector<QString> &T = Made[Count];
    if (T.empty()) {
        // The fixed seed gives the same texts in every run, which keeps sort times comparable.
        // Numbers are padded to six digits, so text order equals numeric order; duplicates can
        // occur.
        std::mt19937 Random(42);
        for (int I = 0; I < Count; ++I)
            T.push_back(QStringLiteral("Node %1").arg(Random() % 1000000, 6, 10, QChar('0')));
    }
    return T;
}

// Children per parent: 0 for a flat tree.
int PerParent(const benchmark::State &State)
{
    return int(State.range(1));
}

// processEvents delivers the layout and paint events the operation has queued; repaint then paints
// the viewport at once instead of queuing another event. The widget must be visible, as Qt ignores
// repaint on a hidden one.
void Settle(QAbstractScrollArea *Widget)
{
    QApplication::processEvents();
    Widget->viewport()->repaint();
}

// ---- the owner-drawn tree

std::unique_ptr<TmcTreeView> NewTree()
{
    auto Tree = std::make_unique<TmcTreeView>();
    Tree->resize(300, 400);
    Tree->show();
    return Tree;
}

// With Children at 100, a group is 101 nodes: index 0 is a parent, 1 to 100 are its children, 101
// is the next parent. 10,000 nodes give 100 parents, the last at index 9999 with no children.
// Index 0 is always a parent, so Parent is set before AddChild uses it.
void FillTree(TmcTreeView &Tree, int Count, int Children)
{
    TmcTreeNodes *Items = Tree.Items();
    const std::vector<QString> &T = Texts(Count);
    Items->BeginUpdate();
    TmcTreeNode *Parent = nullptr;
    for (int I = 0; I < Count; ++I) {
        if (Children == 0)
            Items->Add(nullptr, T[I]);
        else if (I % (Children + 1) == 0)
            Parent = Items->Add(nullptr, T[I]);
        else
            Items->AddChild(Parent, T[I]);
    }
    Items->EndUpdate();
}

void BM_TreeView(benchmark::State &State)
{
    const auto Operation = TOperation(State.range(2));
    const int Count = int(State.range(0));
    const int Children = PerParent(State);
    for (auto _ : State) {
        // PauseTiming needs a running clock, so each iteration must also end with ResumeTiming.
        State.PauseTiming();
        std::unique_ptr<TmcTreeView> Tree = NewTree();
        // Insert and load build their nodes inside the timed part and so start from an empty tree.
        if (Operation != opInsert && Operation != opLoad)
            FillTree(*Tree, Count, Children);
        QByteArray Saved;
        if (Operation == opLoad) {
            auto Source = NewTree();
            FillTree(*Source, Count, Children);
            Saved = Source->Items()->WriteData();
        }
        std::vector<TmcTreeNode *> Doomed;
        // The nodes are picked before any is deleted, since deleting during the walk would pull
        // the current node from under it. Only leaves are taken: removing a parent takes its
        // children along, which could leave dangling pointers later in the list. The size test
        // caps the list at a tenth of Count.
        if (Operation == opDelete) {
            int Index = 0;
            for (TmcTreeNode *Node = Tree->Items()->GetFirstNode(); Node; Node = Node->GetNext(), ++Index)
                if (Doomed.size() * 10 < size_t(Count) && Index % 10 == 5 && !Node->HasChildren())
                    Doomed.push_back(Node);
        }
        if (Operation == opExpand || Operation == opDelete)
            Tree->FullExpand();
        // Work left over from filling and expanding is finished here, so that the timed Settle
        // pays only for the operation itself.
        Settle(Tree.get());
        State.ResumeTiming();
        switch (Operation) {
        case opInsert:
            FillTree(*Tree, Count, Children);
            break;
        case opExpand:
            // The tree is already expanded by the setup, so the figure covers a full collapse as
            // well as the expansion.
            Tree->FullCollapse();
            Tree->FullExpand();
            break;
        case opSort:
            Tree->AlphaSort();
            break;
        case opSave:
            benchmark::DoNotOptimize(Tree->Items()->WriteData());
            break;
        case opLoad:
            Tree->Items()->ReadData(Saved, 1);
            Tree->FullExpand();
            break;
        case opDelete:
            for (TmcTreeNode *Node : Doomed)
                Node->Delete();
            break;
        case opClear:
            Tree->Items()->Clear();
            break;
        }
        Settle(Tree.get());
        State.PauseTiming();
        Tree.reset();
        State.ResumeTiming();
    }
}

// ---- QTreeWidget

void FillWidget(QTreeWidget &Widget, int Count, int Children)
{
    const std::vector<QString> &T = Texts(Count);
    QList<QTreeWidgetItem *> Top;
    QTreeWidgetItem *Parent = nullptr;
    for (int I = 0; I < Count; ++I) {
        // The same grouping as in FillTree, so both widgets get equal shapes. In a flat tree every
        // node lands in Top.
        if (Children == 0 || I % (Children + 1) == 0) {
            Parent = new QTreeWidgetItem(QStringList(T[I]));
            Top.append(Parent);
        } else {
            // The constructor appends the item to Parent, which then owns it; no pointer needs
            // keeping.
            new QTreeWidgetItem(Parent, QStringList(T[I]));
        }
    }
    // The items are built detached and handed over in one call, so the widget is told of one
    // insertion rather than one per node. It takes ownership of them.
    Widget.addTopLevelItems(Top);
}

// QTreeWidgetItem::write stores only the item's own data, so the child count follows it and then
// each child in the same form. ReadItem depends on exactly this order.
void WriteItem(QDataStream &Out, const QTreeWidgetItem *Item)
{
    Item->write(Out);
    Out << qint32(Item->childCount());
    for (int I = 0; I < Item->childCount(); ++I)
        WriteItem(Out, Item->child(I));
}

// The returned item belongs to the caller until it is added to a parent or widget. A failed read
// of the count leaves it at 0, which ends the recursion.
QTreeWidgetItem *ReadItem(QDataStream &In)
{
    auto *Item = new QTreeWidgetItem;
    Item->read(In);
    qint32 Children = 0;
    In >> Children;
    QList<QTreeWidgetItem *> Kids;
    for (int I = 0; I < Children; ++I)
        Kids.append(ReadItem(In));
    Item->addChildren(Kids);
    return Item;
}

// Shows every row by expanding the items that have children, as our tree's FullExpand does.
// expandAll would also keep an expanded mark (a persistent index) for every leaf, which each later
// removal of a row walks: deleting rows one by one after it takes seconds at 10,000 nodes and hours at
// 100,000, a cost of that call rather than of deleting.
void ExpandParents(QTreeWidget &Widget)
{
    // The items must already be in the widget, because setExpanded has no effect on a detached
    // item. A flat tree has nothing to expand.
    for (QTreeWidgetItemIterator It(&Widget); *It; ++It)
        if ((*It)->childCount() > 0)
            (*It)->setExpanded(true);
}

QByteArray SaveWidget(const QTreeWidget &Widget)
{
    QByteArray Bytes;
    QDataStream Out(&Bytes, QIODevice::WriteOnly);
    // The top-level count comes first, and the load case reads it before calling ReadItem that
    // many times. For 10,000 nodes at 100 per parent it is 100.
    Out << qint32(Widget.topLevelItemCount());
    for (int I = 0; I < Widget.topLevelItemCount(); ++I)
        WriteItem(Out, Widget.topLevelItem(I));
    return Bytes;
}

void BM_QTreeWidget(benchmark::State &State)
{
    const auto Operation = TOperation(State.range(2));
    const int Count = int(State.range(0));
    const int Children = PerParent(State);
    for (auto _ : State) {
        State.PauseTiming();
        auto Widget = std::make_unique<QTreeWidget>();
        Widget->setHeaderHidden(true);
        Widget->resize(300, 400);
        Widget->show();
        if (Operation != opInsert && Operation != opLoad)
            FillWidget(*Widget, Count, Children);
        QByteArray Saved;
        if (Operation == opLoad) {
            QTreeWidget Source;
            FillWidget(Source, Count, Children);
            Saved = SaveWidget(Source);
        }
        std::vector<QTreeWidgetItem *> Doomed;
        // The same choice as for the other tree. Of 10,000 nodes at 100 per parent, 1,000 indexes
        // end in 5, but ten of them (505, 1515 and so on) are parents, so 990 are deleted; a flat
        // tree loses 1,000.
        if (Operation == opDelete) {
            int Index = 0;
            for (QTreeWidgetItemIterator It(Widget.get()); *It; ++It, ++Index)
                if (Doomed.size() * 10 < size_t(Count) && Index % 10 == 5 && (*It)->childCount() == 0)
                    Doomed.push_back(*It);
        }
        if (Operation == opExpand || Operation == opDelete)
            ExpandParents(*Widget);
        Settle(Widget.get());
        State.ResumeTiming();
        switch (Operation) {
        case opInsert:
            FillWidget(*Widget, Count, Children);
            break;
        case opExpand:
            Widget->collapseAll();
            Widget->expandAll();
            break;
        case opSort:
            Widget->sortItems(0, Qt::AscendingOrder);
            break;
        case opSave:
            benchmark::DoNotOptimize(SaveWidget(*Widget));
            break;
        case opLoad: {
            QDataStream In(Saved);
            qint32 Top = 0;
            In >> Top;
            QList<QTreeWidgetItem *> Items;
            for (int I = 0; I < Top; ++I)
                Items.append(ReadItem(In));
            // The items have to be in the widget before expandAll, which works on the rows of its
            // model.
            Widget->addTopLevelItems(Items);
            Widget->expandAll();
            break;
        }
        case opDelete:
            // Deleting an item also takes it out of its parent or widget, so each pass includes
            // one row removal.
            for (QTreeWidgetItem *Item : Doomed)
                delete Item;
            break;
        case opClear:
            Widget->clear();
            break;
        }
        Settle(Widget.get());
        State.PauseTiming();
        Widget.reset();
        State.ResumeTiming();
    }
}

// ---- the tree combo: dropping down a list of many nodes, clearing many equally named nodes

void BM_TreeComboDropDown(benchmark::State &State)
{
    const int Count = int(State.range(0));
    for (auto _ : State) {
        State.PauseTiming();
        auto Window = std::make_unique<QWidget>();
        Window->resize(300, 100);
        // Window owns the combo as its child, so resetting Window later deletes it.
        auto *Combo = new TmcCustomTreeCombo(Window.get());
        Combo->setGeometry(10, 10, 150, 21);
        const std::vector<QString> &T = Texts(Count);
        TmcTreeNodes *Items = Combo->Items();
        Items->BeginUpdate();
        TmcTreeNode *Parent = nullptr;
        for (int I = 0; I < Count; ++I)
            if (I % 101 == 0)
                Parent = Items->Add(nullptr, T[I]);
            else
                Items->AddChild(Parent, T[I]);
        Items->EndUpdate();
        Window->show();
        QApplication::processEvents();
        State.ResumeTiming();
        // The timed part runs from the drop-down call until the list is laid out and painted;
        // closing it and destroying the window are left out.
        Combo->DropDown();
        Settle(Combo->TreeView());
        State.PauseTiming();
        Combo->CloseUp(false);
        Window.reset();
        State.ResumeTiming();
    }
}

// All nodes share one text, so any work Clear does per name meets nothing but duplicates. The
// combo is never shown, so there is no painting to settle; its destruction at the end of the scope
// falls within the timed part.
void BM_TreeComboClearEqualNames(benchmark::State &State)
{
    const int Count = int(State.range(0));
    for (auto _ : State) {
        State.PauseTiming();
        TmcCustomTreeCombo Combo;
        TmcTreeNodes *Items = Combo.Items();
        Items->BeginUpdate();
        for (int I = 0; I < Count; ++I)
            Items->Add(nullptr, QStringLiteral("Same"));
        Items->EndUpdate();
        State.ResumeTiming();
        Items->Clear();
    }
}

BENCHMARK(BM_TreeComboDropDown)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TreeComboClearEqualNames)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void Cases(benchmark::internal::Benchmark *B)
{
    // The order must match the range indexes read by the benchmarks: 0 for nodes, 1 for children
    // per parent, 2 for the operation. Two counts, two shapes and seven operations make 28 cases
    // for each widget.
    B->ArgNames({"nodes", "per_parent", "op"});
    for (const int Count : {10000, 100000})
        for (const int Children : {0, 100})
            for (int Op = opInsert; Op <= opClear; ++Op)
                B->Args({Count, Children, Op});
    // A fixed count stops the library from searching for one by timed duration, which would repeat
    // the long untimed setup many times for quick operations.
    B->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK(BM_TreeView)->Apply(Cases);
BENCHMARK(BM_QTreeWidget)->Apply(Cases);

} // namespace

int main(int argc, char **argv)
{
    // The first widget shown and painted loads the fonts and the style: done once for both widgets
    // here, so that neither side's first case pays for it.
    return RunWidgetBenchmarks(argc, argv, [] {
        // Widgets need a QApplication, which main does not create itself, so they are made inside
        // the callback rather than before the call.
        auto Tree = NewTree();
        FillTree(*Tree, 1000, 0);
        Settle(Tree.get());
        QTreeWidget Widget;
        Widget.setHeaderHidden(true);
        Widget.resize(300, 400);
        Widget.show();
        FillWidget(Widget, 1000, 0);
        Settle(&Widget);
    });
}
