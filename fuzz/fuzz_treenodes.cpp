// Feeds arbitrary bytes to the tree's four node stream readers: the plain nodes and the drop-down nodes
// of the tree combo (which keep a block of their own after their children), each read as a version 0
// and a version 1 stream. A refused stream must leave the nodes as they were; an
// accepted one must write back a stream that reads back to the same nodes.

#include "tools/controls/mcTreeCombo.h"
#include "tools/controls/mcTreeNodes.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using TNodeMaker = std::function<std::unique_ptr<TmcTreeNode>(TmcTreeNodes *)>;

// The nodes a reader starts with: one with a child, so a refused read has something to keep.
void Fill(TmcTreeNodes &Nodes)
{
    TmcTreeNode *Top = Nodes.Add(nullptr, "kept", 1);
    Top->SetStringData("http://example.invalid/");
    Nodes.AddChild(Top, "child", 2)->SetCheckboxType(1);
}

void Check(bool Holds)
{
    if (!Holds)
        std::abort();
}

void ReadAs(const QByteArray &Bytes, int Version, const TNodeMaker &Make)
{
    TmcTreeControl Control;
    TmcTreeNodes Nodes(nullptr, &Control);
    Nodes.CreateNode = Make;
    Fill(Nodes);
    const QByteArray Before = Nodes.WriteData();
    try {
        Nodes.ReadData(Bytes, Version);
    } catch (const EReadError &) {
        Check(Nodes.WriteData() == Before);
        return;
    }
    // What was accepted writes a stream that reads back to the same nodes.
    const QByteArray Written = Nodes.WriteData();
    TmcTreeControl Again;
    TmcTreeNodes Copy(nullptr, &Again);
    Copy.CreateNode = Make;
    Copy.ReadData(Written, 1);
    Check(Copy.WriteData() == Written);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The tree measures its rows with the application's fonts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication App(*argc, *argv);
    // The font caches a first tree fills stay for the process; filled here, no input seems to leak them.
    const TmcTreeControl Warm;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const QByteArray Bytes(reinterpret_cast<const char *>(Data), qsizetype(Size));
    const TNodeMaker Makers[] = {
        [](TmcTreeNodes *Owner) { return std::make_unique<TmcTreeNode>(Owner); },
        [](TmcTreeNodes *Owner) { return std::make_unique<TmcTreeComboTreeNode>(Owner); },
    };
    for (const TNodeMaker &Make : Makers)
        for (const int Version : {0, 1})
            ReadAs(Bytes, Version, Make);
    return 0;
}
