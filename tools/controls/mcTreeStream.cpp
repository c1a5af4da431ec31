// The node stream: how the tree stores its nodes. Every record is checked against its own Size and
// against the bytes left before anything is taken from it, so a cut or lying stream is refused whole
// and the tree keeps the nodes it had.

#include "tools/controls/mcTreeNodes.h"

#include <QtEndian>

#include <cstring>

namespace {

constexpr int kMinNode = 4 + TmcTreeNode::kFixedSize + 1; // Size field and the smallest record
// Deeper nesting than any tree shows; bounds the reader's recursion.
constexpr int kMaxDepth = 1000;

void PutInt(QByteArray &Out, qint32 Value)
{
    char Bytes[4];
    qToLittleEndian(Value, Bytes);
    Out.append(Bytes, 4);
}

qint32 GetInt(const char *At)
{
    return qFromLittleEndian<qint32>(At);
}

// At most 255 bytes of UTF-8, never ending inside a character.
QByteArray TextBytes(const QString &Text)
{
    QByteArray Bytes = Text.toUtf8();
    if (Bytes.size() <= 255)
        return Bytes;
    int Cut = 255;
    while (Cut > 0 && (uchar(Bytes[Cut]) & 0xC0) == 0x80)
        --Cut;
    return Bytes.left(Cut);
}

void WriteNode(QByteArray &Out, const TmcTreeNode &Node)
{
    const QByteArray Text = TextBytes(Node.Text());
    const QByteArray S1 = Node.StringData().toUtf8();
    const QByteArray S2 = Node.StringData2().toUtf8();
    const int Extra = std::max(0, Node.GetDataSize() - TmcTreeNode::kRecordSize);
    // The size and fixed fields go out in one piece: a stream holds a record per node, and appending
    // each field on its own cost more than the rest of the writing.
    char Head[4 + TmcTreeNode::kFixedSize + 1] = {};
    char *Fixed = Head + 4;
    qToLittleEndian<qint32>(Text.size() + TmcTreeNode::kFixedSize + 1 + Extra, Head);
    qToLittleEndian<qint32>(Node.ImageIndex(), Fixed + 0);
    qToLittleEndian<qint32>(Node.SelectedIndex(), Fixed + 4);
    qToLittleEndian<qint32>(Node.StateIndex(), Fixed + 8);
    qToLittleEndian<qint32>(Node.OverlayIndex(), Fixed + 12);
    Fixed[16] = char(Node.CheckboxType());
    Fixed[17] = char((Node.Checked() ? 1 : 0) | (Node.Grayed() ? 2 : 0));
    qToLittleEndian<qint32>(Node.Data(), Fixed + 22);
    qToLittleEndian<qint32>(S1.size(), Fixed + 26);
    qToLittleEndian<qint32>(S2.size(), Fixed + 30);
    qToLittleEndian<qint32>(Node.Count(), Fixed + 34);
    Fixed[TmcTreeNode::kFixedSize] = char(Text.size());
    Out.append(Head, sizeof(Head));
    Out.append(Text);
    if (Extra > 0)
        Out.append(QByteArray(Extra, '\0'));
    if (!S1.isEmpty())
        Out.append(S1);
    if (!S2.isEmpty())
        Out.append(S2);
    for (int I = 0; I < Node.Count(); ++I)
        WriteNode(Out, *Node.Item(I));
    if (Extra > 0) {
        QByteArray Trailing = Node.WriteTrailing();
        Trailing.resize(Extra, '\0');
        Out.append(Trailing);
    }
}

struct TNodeRecord
{
    qint32 ImageIndex, SelectedIndex, StateIndex, OverlayIndex, Data;
    quint8 CheckboxType, Flags;
    QString Text, StringData, StringData2;
    QByteArray Trailing;
    std::vector<TNodeRecord> Children;
};

class TNodeReader
{
public:
    TNodeReader(const QByteArray &Bytes, int Version) : FBytes(Bytes), FVersion(Version) {}

    std::vector<TNodeRecord> ReadAll()
    {
        const qint32 Count = ReadCount();
        std::vector<TNodeRecord> Nodes;
        // The top count is bounded by the bytes that follow; taking its room at once spares a flat
        // stream of many nodes the moves and fresh pages of a growing list. Nested counts are not
        // taken at their word (see ReadNodes).
        Nodes.reserve(Count);
        ReadNodes(Nodes, Count, 0);
        if (FPos != FBytes.size())
            Refuse();
        return Nodes;
    }

private:
    [[noreturn]] static void Refuse() { throw EReadError("Stream read error"); }
    qint64 Left() const { return FBytes.size() - FPos; }
    const char *Take(qint64 Count)
    {
        if (Count < 0 || Count > Left())
            Refuse();
        const char *At = FBytes.constData() + FPos;
        FPos += Count;
        return At;
    }
    // A count of nodes that follow: each needs at least the smallest record.
    qint32 ReadCount()
    {
        const qint32 Count = GetInt(Take(4));
        if (Count < 0 || Count > Left() / kMinNode)
            Refuse();
        return Count;
    }

    // A count only says what the stream claims; the records grow as they are read, so a stream
    // nesting claims of many children to the depth limit allocates no more than it holds.
    void ReadNodes(std::vector<TNodeRecord> &Nodes, qint32 Count, int Depth)
    {
        for (qint32 I = 0; I < Count; ++I)
            ReadNode(Nodes.emplace_back(), Depth);
    }

    void ReadNode(TNodeRecord &Node, int Depth)
    {
        if (Depth > kMaxDepth)
            Refuse();
        const qint32 Size = GetInt(Take(4));
        if (Size < TmcTreeNode::kFixedSize + 1 || Size > Left())
            Refuse();
        const char *Record = Take(Size);
        const int TextLength = uchar(Record[TmcTreeNode::kFixedSize]);
        if (Size < TmcTreeNode::kFixedSize + 1 + TextLength)
            Refuse();
        Node.ImageIndex = GetInt(Record + 0);
        Node.SelectedIndex = GetInt(Record + 4);
        Node.StateIndex = GetInt(Record + 8);
        Node.OverlayIndex = GetInt(Record + 12);
        Node.CheckboxType = quint8(Record[16]);
        Node.Flags = quint8(Record[17]);
        Node.Data = GetInt(Record + 22);
        const qint32 Length1 = GetInt(Record + 26);
        const qint32 Length2 = GetInt(Record + 30);
        Node.Text = QString::fromUtf8(Record + TmcTreeNode::kFixedSize + 1, TextLength);
        Node.StringData = QString::fromUtf8(Take(Length1), Length1);
        Node.StringData2 = QString::fromUtf8(Take(Length2), Length2);
        const qint32 Children = GetInt(Record + 34);
        if (Children < 0 || Children > Left() / kMinNode)
            Refuse();
        ReadNodes(Node.Children, Children, Depth + 1);
        // A richer node class put its own block after its children; version 0 streams have none.
        const qint64 Trailing = qint64(Size) - (TmcTreeNode::kFixedSize + 1 + TextLength);
        if (FVersion >= 1 && Trailing > 0)
            Node.Trailing = QByteArray(Take(Trailing), Trailing);
    }

    const QByteArray &FBytes;
    int FVersion;
    qint64 FPos = 0;
};

void Apply(TmcTreeNodes &Nodes, TmcTreeNode *Parent, const TNodeRecord &Record)
{
    TmcTreeNode *Node = Nodes.InternalAdd(Parent, TmcTreeControl::kLast, Record.Text, Record.Data);
    if (!Node)
        return;
    Node->SetImageIndex(Record.ImageIndex);
    Node->SetSelectedIndex(Record.SelectedIndex);
    Node->SetOverlayIndex(Record.OverlayIndex);
    Node->SetCheckboxType(Record.CheckboxType);
    Node->SetStateIndex(Record.StateIndex);
    Node->SetStringData(Record.StringData);
    Node->SetStringData2(Record.StringData2);
    Node->LoadCheckState(Record.Flags & 1, Record.Flags & 2);
    for (const TNodeRecord &Child : Record.Children)
        Apply(Nodes, Node, Child);
    if (!Record.Trailing.isEmpty())
        Node->ReadTrailing(Record.Trailing);
}

} // namespace

QByteArray TmcTreeNodes::WriteData() const
{
    QByteArray Out;
    int Count = 0;
    for (const TmcTreeNode *Node = GetFirstNode(); Node; Node = Node->GetNextSibling())
        ++Count;
    PutInt(Out, Count);
    for (const TmcTreeNode *Node = GetFirstNode(); Node; Node = Node->GetNextSibling())
        WriteNode(Out, *Node);
    return Out;
}

void TmcTreeNodes::ReadData(const QByteArray &Bytes, int StreamVersion)
{
    // A handler reading while the tree is cleared or walked would put nodes into a tree being torn
    // down or under a walk that holds its nodes.
    if (!FControl->MayAdd(nullptr))
        return;
    FStreamVersion = StreamVersion;
    const std::vector<TNodeRecord> Records = TNodeReader(Bytes, StreamVersion).ReadAll();
    // The deletion handlers of the nodes replaced may destroy the tree, this collection with it.
    const std::shared_ptr<const bool> Life = FControl->Life();
    BeginUpdate();
    Clear();
    if (!*Life)
        return;
    for (const TNodeRecord &Record : Records)
        Apply(*this, nullptr, Record);
    EndUpdate();
    FStreamVersion = 1;
}
