#include "Clipboard.h"

#include "PixelGraphicImage.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/FileFormat.h"
#include "imagelib/core/LangStr.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/core/Stream.h"
#include "imagelib/core/UpdateBracket.h"
#include "imagelib/formats/StandardFormats.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// A whole BMP file starts with its file header's "BM"; a packed DIB with its header size.
bool IsBMPFile(const QByteArray &Bytes)
{
    return Bytes.size() >= 2 && Bytes[0] == 'B' && Bytes[1] == 'M';
}

void ReadDIB(TPixelGraphic &Graphic, const QByteArray &Bytes)
{
    RegisterStandardFileFormats(); // the DIB reading comes with the BMP format
    TMyMemoryStream Stream(static_cast<const void *>(Bytes.constData()), std::size_t(Bytes.size()));
    if (IsBMPFile(Bytes))
        Graphic.LoadFromStreamAs(Stream, "bmp", 0);
    else
        Graphic.LoadFromPackedDIB(Stream);
}

// The bytes of a type, fetched once (from another program, each fetch is a transfer). A type
// offered with no bytes is no data at all.
QByteArray OfferedBytes(const QMimeData *Data, const char *Type)
{
    return Data && Data->hasFormat(Type) ? Data->data(Type) : QByteArray();
}

QByteArray ToByteArray(const TMemoryStream &Stream)
{
    const std::vector<std::uint8_t> &Bytes = Stream.Data();
    return QByteArray(reinterpret_cast<const char *>(Bytes.data()), qsizetype(Bytes.size()));
}

} // namespace

std::unique_ptr<QMimeData> PixelGraphicToMimeData(const TPixelGraphic &Graphic)
{
    RegisterStandardFileFormats(); // the packed-DIB and BMP writers come with the BMP format
    const TPackedDIBWriter Writer = PackedDIBWriter();
    if (!Writer)
        throw EPixelGraphic(FormatLangStr(16, "PackedDIBWriter"));
    TFileFormatWriter *const BMPWriter = SpareBMPWriter();
    if (!BMPWriter)
        throw EPixelGraphic(FormatLangStr(16, "SpareBMPWriter"));
    TMemoryStream DIB;
    Writer(DIB, Graphic);
    TMemoryStream BMP;
    BMPWriter->WriteImage(BMP, Graphic);

    auto Data = std::make_unique<QMimeData>();
    Data->setData(kClipboardDIBMimeType, ToByteArray(DIB));
    Data->setData(kClipboardBMPMimeType, ToByteArray(BMP));
    Data->setImageData(PixelGraphicToQImage(Graphic));
    return Data;
}

void PixelGraphicFromMimeData(TPixelGraphic &Graphic, const QMimeData *Data)
{
    TPGUpdateBracket Update(Graphic);

    try {
        if (const QByteArray DIB = OfferedBytes(Data, kClipboardDIBMimeType); !DIB.isEmpty()) {
            ReadDIB(Graphic, DIB);
        } else if (const QByteArray BMP = OfferedBytes(Data, kClipboardBMPMimeType); !BMP.isEmpty()) {
            ReadDIB(Graphic, BMP);
        } else if (Data && Data->hasImage()) {
            QImageToPixelGraphic(qvariant_cast<QImage>(Data->imageData()), Graphic);
        } else {
            throw EPGUnknownClipboardFormat(GetLangStr(4));
        }
    } catch (...) {
        Graphic.SetSize(0, 0, pgbc24);
        throw;
    }
    Graphic.SetGamma(ScreenGamma);
    Graphic.RecognizePalette();
}

void SaveToClipboard(const TPixelGraphic &Graphic)
{
    QGuiApplication::clipboard()->setMimeData(PixelGraphicToMimeData(Graphic).release());
}

void LoadFromClipboard(TPixelGraphic &Graphic)
{
    PixelGraphicFromMimeData(Graphic, QGuiApplication::clipboard()->mimeData());
}
