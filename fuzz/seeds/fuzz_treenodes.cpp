// Writes the seed corpus of fuzz_treenodes into the folder named on the command line: a few small node
// streams written by the tree's own writer (plain and drop-down nodes, nesting, strings, checks).

#include "tools/controls/mcTreeCombo.h"
#include "tools/controls/mcTreeNodes.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <functional>

namespace {

// Builds a fresh tree for each file, lets Fill populate it and stores what WriteData returns.
bool Write(const QDir &Folder, const char *Name, bool ComboNodes,
           const std::function<void(TmcTreeNodes &)> &Fill)
{
    TmcTreeControl Control;
    TmcTreeNodes Nodes(nullptr, &Control);
    // The node maker is set before Fill runs, so that the nodes Fill adds are of the drop-down
    // kind.
    if (ComboNodes)
        Nodes.CreateNode = [](TmcTreeNodes *Owner) { return std::make_unique<TmcTreeComboTreeNode>(Owner); };
    Fill(Nodes);
    QFile File(Folder.filePath(QString::fromLatin1(Name)));
    // QFile::write returns -1 on an error, so a stream of zero bytes would still count as written.
    return File.open(QIODevice::WriteOnly) && File.write(Nodes.WriteData()) >= 0;
}

// Used for both node kinds, so the two family files hold the same tree. It nests three levels
// deep: Top, Child, then a node with a non-ASCII caption.
void Family(TmcTreeNodes &Nodes)
{
    TmcTreeNode *Top = Nodes.Add(nullptr, "Top", 7);
    Top->SetImageIndex(2);
    Top->SetStringData("http://example.invalid/");
    TmcTreeNode *Child = Nodes.AddChild(Top, "Child");
    Child->SetCheckboxType(1);
    Child->SetChecked(true);
    Nodes.AddChild(Child, QString::fromUtf8("Grüße"))->SetStringData2("free");
    Nodes.Add(nullptr, "Second")->SetCheckboxType(2);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Qt reads the platform when the application object is constructed, so this must come first;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);
    const QDir Folder(QString::fromLocal8Bit(argv[1]));
    // Creates the folder and its missing parents, and also succeeds when it already exists.
    if (!Folder.mkpath("."))
        return 1;
    const bool Written =
        Write(Folder, "empty", false, [](TmcTreeNodes &) {}) &&
        Write(Folder, "one", false, [](TmcTreeNodes &Nodes) { Nodes.Add(nullptr, "One"); }) &&
        Write(Folder, "family", false, Family) && Write(Folder, "family-combo", true, Family) &&
        Write(Folder, "chain", false, [](TmcTreeNodes &Nodes) {
            // Each new node becomes the parent of the next, so captions 0 to 19 give 20 levels of
            // one node each.
            TmcTreeNode *Node = Nodes.Add(nullptr, "0");
            for (int I = 1; I < 20; ++I)
                Node = Nodes.AddChild(Node, QString::number(I));
        });
    return Written ? 0 : 1;
}
