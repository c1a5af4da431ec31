#pragma once
// A picture file with an EXIF block, as a camera writes one: Qt's JPEG of a small picture with an
// APP1 "Exif" segment after its start marker, holding IFD0 (Make, Orientation, XResolution), the
// EXIF sub-IFD (Exif Version) and nothing else.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QtEndian>

inline QByteArray ExifTiffBlock(const QByteArray &Make)
{
    const int Ifd0 = 8, SubIfd = Ifd0 + 2 + 4 * 12 + 4, Data = SubIfd + 2 + 12 + 4;
    QByteArray T(Data + 8 + Make.size() + 1, '\0');
    const auto U16 = [&T](int At, quint16 V) { qToLittleEndian(V, T.data() + At); };
    const auto U32 = [&T](int At, quint32 V) { qToLittleEndian(V, T.data() + At); };
    const auto Entry = [&](int At, quint16 Tag, quint16 Type, quint32 Count, quint32 Value) {
        U16(At, Tag);
        U16(At + 2, Type);
        U32(At + 4, Count);
        U32(At + 8, Value);
    };
    T[0] = 'I';
    T[1] = 'I';
    U16(2, 42);
    U32(4, Ifd0);
    U16(Ifd0, 4);
    Entry(Ifd0 + 2, 271, 2, quint32(Make.size() + 1), Data + 8);
    Entry(Ifd0 + 14, 274, 3, 1, 1);
    Entry(Ifd0 + 26, 282, 5, 1, Data);
    Entry(Ifd0 + 38, 34665, 4, 1, SubIfd);
    U32(Ifd0 + 50, 0);
    U16(SubIfd, 1);
    Entry(SubIfd + 2, 36864, 7, 4, 0);
    T.replace(SubIfd + 10, 4, "0210");
    U32(SubIfd + 14, 0);
    U32(Data, 72);
    U32(Data + 4, 1);
    T.replace(Data + 8, Make.size(), Make);
    return T;
}

inline QByteArray ExifJpeg(const QByteArray &Make)
{
    QImage Image(16, 16, QImage::Format_RGB32);
    Image.fill(Qt::gray);
    QByteArray Jpeg;
    QBuffer Buffer(&Jpeg);
    Buffer.open(QIODevice::WriteOnly);
    Image.save(&Buffer, "JPG");
    const QByteArray Payload = QByteArray("Exif\0\0", 6) + ExifTiffBlock(Make);
    QByteArray Segment("\xFF\xE1", 2);
    Segment.append(char((Payload.size() + 2) >> 8)).append(char((Payload.size() + 2) & 0xFF)).append(Payload);
    return Jpeg.left(2) + Segment + Jpeg.mid(2);
}

// The rows the EXIF window lists for ExifJpeg(Make).
inline QStringList ExifJpegRows(const QString &Make)
{
    return {"Make: " + Make, "Orientation: 1", "XResolution: 72/1", "ExifOffset: 62",
            "Exif Version: 48,50,49,48"};
}
