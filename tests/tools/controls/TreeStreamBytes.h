#pragma once
// Node stream bytes written by hand.
#include <QByteArray>
#include <QtEndian>

// Builds stream bytes by hand, so the fixtures do not depend on the writer under test.
struct Bytes
{
    QByteArray Data;
    Bytes &I32(qint32 V)
    {
        char B[4];
        qToLittleEndian(V, B);
        Data.append(B, 4);
        return *this;
    }
    Bytes &U8(int V)
    {
        Data.append(char(V));
        return *this;
    }
    Bytes &Raw(const QByteArray &B)
    {
        Data.append(B);
        return *this;
    }
    // One node record: Size, the fixed fields, the text, Extra zero record bytes, then the strings.
    Bytes &Node(const QByteArray &Text, int Children, const QByteArray &S1 = {}, const QByteArray &S2 = {},
                int Extra = 0, int Data = 7, int Flags = 0, int CheckboxType = 0)
    {
        I32(Text.size() + 39 + Extra);
        I32(3).I32(4).I32(-1).I32(-1); // image, selected, state, overlay
        U8(CheckboxType).U8(Flags).I32(0).I32(Data);
        I32(S1.size()).I32(S2.size()).I32(Children);
        U8(Text.size()).Raw(Text).Raw(QByteArray(Extra, '\0'));
        return Raw(S1).Raw(S2);
    }
};
