// The tree's node stream, byte by byte: what a plain node writes, what a richer node class leaves for
// a plain reader to skip, version 0 streams, and cut or lying records refused with the nodes kept.
#include "TreeStreamBytes.h"

#include "tools/controls/mcTreeNodes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TREE_STREAM_COUNTS_ALLOCATIONS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(TREE_STREAM_COUNTS_ALLOCATIONS)
#define TREE_STREAM_COUNTS_ALLOCATIONS 1
#endif
#ifdef TREE_STREAM_COUNTS_ALLOCATIONS
// The sanitizer runtime's allocation hooks (not every compiler ships the header that declares them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*Malloc)(const volatile void *, size_t),
                                                         void (*Free)(const volatile void *));
#endif

namespace {

#ifdef TREE_STREAM_COUNTS_ALLOCATIONS
// Every byte the process allocates while counting is on; the sum bounds the peak from above.
std::atomic<bool> Counting{false};
std::atomic<size_t> Allocated{0};
void CountMalloc(const volatile void *, size_t Size)
{
    if (Counting.load(std::memory_order_relaxed))
        Allocated.fetch_add(Size, std::memory_order_relaxed);
}
void IgnoreFree(const volatile void *) {}
#endif

class NodeStream : public ::testing::Test
{
protected:
    TmcTreeControl Control;
    TmcTreeNodes Nodes{nullptr, &Control};
};

TEST_F(NodeStream, PlainNodeWritesTheRecordUpToItsText)
{
    TmcTreeNode *Top = Nodes.Add(nullptr, "Ab", 7);
    Top->SetImageIndex(3);
    Top->SetSelectedIndex(4);
    Top->SetStringData("http://x");
    TmcTreeNode *Child = Nodes.AddChild(Top, "c", 7);
    Child->SetImageIndex(3);
    Child->SetSelectedIndex(4);
    const QByteArray Expected = Bytes().I32(1).Node("Ab", 1, "http://x").Node("c", 0).Data;
    const QByteArray Written = Nodes.WriteData();
    EXPECT_EQ(Written.toHex(' '), Expected.toHex(' '));

    TmcTreeControl Other;
    TmcTreeNodes Copy(nullptr, &Other);
    Copy.ReadData(Written, 1);
    ASSERT_EQ(Copy.Count(), 2);
    EXPECT_EQ(Copy.Item(0)->Text(), "Ab");
    EXPECT_EQ(Copy.Item(0)->Data(), 7);
    EXPECT_EQ(Copy.Item(0)->ImageIndex(), 3);
    EXPECT_EQ(Copy.Item(0)->SelectedIndex(), 4);
    EXPECT_EQ(Copy.Item(0)->StringData(), "http://x");
    EXPECT_EQ(Copy.Item(1)->Parent(), Copy.Item(0));
    EXPECT_EQ(Copy.StreamVersion(), 1);
}

TEST_F(NodeStream, HandMadePlainStreamReadsWithChecksAndStrings)
{
    const QByteArray Stream =
        Bytes().I32(2).Node("one", 1, "url", "free", 0, 5, 3, 1).Node("kid", 0).Node("two", 0).Data;
    Nodes.ReadData(Stream, 1);
    ASSERT_EQ(Nodes.Count(), 3);
    TmcTreeNode *One = Nodes.Item(0);
    EXPECT_EQ(One->Text(), "one");
    EXPECT_EQ(One->Data(), 5);
    EXPECT_EQ(One->CheckboxType(), 1);
    EXPECT_TRUE(One->Checked());
    EXPECT_TRUE(One->Grayed());
    EXPECT_EQ(One->StringData(), "url");
    EXPECT_EQ(One->StringData2(), "free");
    EXPECT_EQ(One->Count(), 1);
    EXPECT_EQ(Nodes.Item(2)->Text(), "two");
    EXPECT_EQ(Nodes.Item(2)->Parent(), nullptr);
}

TEST_F(NodeStream, TextKeepsAtMost255BytesEndingOnACharacter)
{
    // 200 two-byte characters: 400 bytes of UTF-8, cut to 254 so no character is split.
    Nodes.Add(nullptr, QString(200, QChar(0x00E9)));
    const QByteArray Written = Nodes.WriteData();
    EXPECT_EQ(uchar(Written[4 + 4 + 38]), 254);
    TmcTreeControl Other;
    TmcTreeNodes Copy(nullptr, &Other);
    Copy.ReadData(Written, 1);
    EXPECT_EQ(Copy.Item(0)->Text(), QString(127, QChar(0x00E9)));
}

// A node class that stores four more bytes after its children, as a richer tree's nodes do.
class RichNode : public TmcTreeNode
{
public:
    using TmcTreeNode::TmcTreeNode;
    int GetDataSize() const override { return kRecordSize + 4; }
    QByteArray WriteTrailing() const override { return Extra; }
    void ReadTrailing(const QByteArray &Bytes) override { Extra = Bytes; }
    QByteArray Extra = "WXYZ";
};

TEST_F(NodeStream, PlainReaderSkipsTheTrailingBlockOfARicherNode)
{
    // As a richer writer lays it out: four zero record bytes, the child, then its own four bytes.
    const QByteArray Stream =
        Bytes().I32(2).Node("rich", 1, {}, {}, 4).Node("kid", 0).Raw("WXYZ").Node("next", 0).Data;
    Nodes.ReadData(Stream, 1);
    ASSERT_EQ(Nodes.Count(), 3);
    EXPECT_EQ(Nodes.Item(0)->Text(), "rich");
    EXPECT_EQ(Nodes.Item(1)->Text(), "kid");
    EXPECT_EQ(Nodes.Item(2)->Text(), "next");

    // And the richer class writes exactly that, and reads its block back.
    TmcTreeControl RichControl;
    TmcTreeNodes Rich(nullptr, &RichControl);
    Rich.CreateNode = [](TmcTreeNodes *Owner) { return std::make_unique<RichNode>(Owner); };
    Rich.ReadData(Stream, 1);
    EXPECT_EQ(static_cast<RichNode *>(Rich.Item(0))->Extra, "WXYZ");
    TmcTreeNode *Kid = Rich.Item(1);
    static_cast<RichNode *>(Kid)->Extra = "";
    Kid->SetData(7);
    Rich.Item(2)->SetData(7);
    QByteArray Expected = Bytes()
                              .I32(2)
                              .Node("rich", 1, {}, {}, 4)
                              .Node("kid", 0, {}, {}, 4)
                              .Raw(QByteArray(4, '\0'))
                              .Raw("WXYZ")
                              .Node("next", 0, {}, {}, 4)
                              .Raw("WXYZ")
                              .Data;
    EXPECT_EQ(Rich.WriteData(), Expected);
}

TEST_F(NodeStream, VersionZeroReadsPlainNodesAndSkipsNothing)
{
    const QByteArray Plain = Bytes().I32(1).Node("old", 1).Node("kid", 0).Data;
    Nodes.ReadData(Plain, 0);
    EXPECT_EQ(Nodes.Count(), 2);
    EXPECT_EQ(Nodes.StreamVersion(), 1);

    // Without skipping, the richer node's block is left over: the stream is refused, nodes kept.
    const QByteArray Rich = Bytes().I32(1).Node("rich", 0, {}, {}, 4).Raw("WXYZ").Data;
    EXPECT_THROW(Nodes.ReadData(Rich, 0), EReadError);
    EXPECT_EQ(Nodes.Count(), 2);
    EXPECT_EQ(Nodes.Item(0)->Text(), "old");
}

TEST_F(NodeStream, CutAndLyingRecordsAreRefusedAndTheNodesKept)
{
    Nodes.Add(nullptr, "kept");
    const QByteArray Good = Bytes().I32(1).Node("abc", 1, "s").Node("d", 0).Data;
    auto WithInt = [&](int Offset, qint32 Value) {
        QByteArray B = Good;
        qToLittleEndian(Value, B.data() + Offset);
        return B;
    };
    constexpr int Rec = 8; // the first record, after the count and its Size
    const struct
    {
        QByteArray Stream;
        const char *Why;
    } Cases[] = {
        {Good.left(Good.size() - 1), "cut in the last record"},
        {Good.left(3), "cut in the count"},
        {Good + "x", "a byte after the last node"},
        {WithInt(0, 2), "more top nodes than bytes"},
        {WithInt(0, -1), "a negative count"},
        {WithInt(4, 38), "Size below the smallest record"},
        {WithInt(4, 1 << 30), "Size beyond the bytes left"},
        {WithInt(4, 40), "Size shorter than its own text"},
        {WithInt(Rec + 26, 1 << 30), "a string longer than the stream"},
        {WithInt(Rec + 26, -5), "a negative string length"},
        {WithInt(Rec + 30, 100), "a second string past the end"},
        {WithInt(Rec + 34, 1 << 28), "a child count the bytes cannot hold"},
        {WithInt(Rec + 34, 2), "a child that is not there"},
        {WithInt(Rec + 34, -1), "a negative child count"},
    };
    for (const auto &Case : Cases) {
        EXPECT_THROW(Nodes.ReadData(Case.Stream, 1), EReadError) << Case.Why;
        ASSERT_EQ(Nodes.Count(), 1) << Case.Why;
        EXPECT_EQ(Nodes.Item(0)->Text(), "kept") << Case.Why;
    }
    Nodes.ReadData(Good, 1);
    EXPECT_EQ(Nodes.Count(), 2);
}

TEST_F(NodeStream, NestingDeeperThanAnyTreeIsRefused)
{
    Bytes Deep;
    Deep.I32(1);
    for (int I = 0; I < 5000; ++I)
        Deep.Node("x", I + 1 < 5000 ? 1 : 0);
    EXPECT_THROW(Nodes.ReadData(Deep.Data, 1), EReadError);
}

TEST_F(NodeStream, ANestedStreamOfLyingChildCountsAllocatesNoMoreThanItHolds)
{
#ifndef TREE_STREAM_COUNTS_ALLOCATIONS
    GTEST_SKIP() << "allocations are counted through the address sanitizer";
#else
    static const bool Installed = __sanitizer_install_malloc_and_free_hooks(CountMalloc, IgnoreFree) != 0;
    ASSERT_TRUE(Installed);
    // A chain nested to the depth limit, every record claiming as many children as the bytes left could
    // hold, then zeros up to 256 KiB, where the next claimed child is refused.
    constexpr int kSize = 256 * 1024;
    Bytes Stream;
    Stream.I32(1);
    for (int Depth = 0; Depth <= 1000; ++Depth)
        Stream.Node("d", int(kSize - Stream.Data.size() - 88) / 43);
    Stream.Data.resize(kSize, '\0');
    Nodes.Add(nullptr, "kept");

    Allocated = 0;
    Counting = true;
    EXPECT_THROW(Nodes.ReadData(Stream.Data, 1), EReadError);
    Counting = false;
    EXPECT_LT(Allocated.load(), size_t(8) * kSize);
    ASSERT_EQ(Nodes.Count(), 1);
    EXPECT_EQ(Nodes.Item(0)->Text(), "kept");
#endif
}

TEST_F(NodeStream, IndexedAccessAndFinding)
{
    TmcTreeNode *A = Nodes.Add(nullptr, "Alpha");
    Nodes.AddChild(A, "beta");
    Nodes.Add(nullptr, "Gamma");
    EXPECT_EQ(Nodes.Item(1)->Text(), "beta");
    EXPECT_EQ(Nodes.Item(2)->Text(), "Gamma");
    EXPECT_EQ(Nodes.Item(1)->Text(), "beta"); // stepping back from the cached node
    EXPECT_EQ(Nodes.Item(2)->AbsoluteIndex(), 2);
    EXPECT_THROW(Nodes.Item(3), ETreeViewError);
    EXPECT_THROW(Nodes.Item(-1), ETreeViewError);
    try {
        A->Item(1);
        FAIL();
    } catch (const ETreeViewError &E) {
        EXPECT_STREQ(E.what(), "List index out of bounds (%d)");
    }
    EXPECT_EQ(Nodes.FindNode("BETA", false), Nodes.Item(1));
    EXPECT_EQ(Nodes.FindNode("BETA", true), nullptr); // Alpha is collapsed
    EXPECT_EQ(Nodes.FindNode("gamma", true), Nodes.Item(2));

    // The cached node goes with its node, and a move changes every index after it.
    Nodes.Item(1)->Delete();
    EXPECT_EQ(Nodes.Item(1)->Text(), "Gamma");
    Nodes.Item(1)->MoveTo(A, TmcNodeAttachMode::naInsert);
    EXPECT_EQ(Nodes.Item(0)->Text(), "Gamma");
    EXPECT_EQ(Nodes.Item(1)->Text(), "Alpha");
}

} // namespace
