/*
 * Turns a picture file into a QImage for the file list, choosing the way by the extension. GIF,
 * TIFF, CDR and PCX go to a preview loader, whose palette bitmap is then converted row by row; the
 * other accepted types go through the picture library. The extension list decides what is accepted
 * at all, so a new type needs an entry there, and also in the loader choice if it has a preview
 * loader.
 */
#include "filelist/AllMap.h"

#include "filelist/loaders/CdrMap.h"
#include "filelist/loaders/GifMap.h"
#include "filelist/loaders/PcxMap.h"
#include "filelist/loaders/TifMap.h"
#include "imagelib/core/FileFormat.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PGMeta.h"
#include "imagelib/gui/PixelGraphicImage.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace {

// "tiff" beside "tif": a type's long spelling is the same type here.
constexpr std::array<const char *, 9> kExtensions = {"bmp", "ico",  "wmf", "emf", "gif",
                                                     "tif", "tiff", "cdr", "pcx"};

// Expects the extension in lower case. Null means that no preview loader exists and the picture
// library has to read the file.
std::unique_ptr<TPreviewMap> PreviewLoaderFor(const std::string &Extension)
{
    if (Extension == "gif")
        return std::make_unique<TGifmap>();
    if (Extension == "tif" || Extension == "tiff")
        return std::make_unique<TTifmap>();
    if (Extension == "cdr")
        return std::make_unique<TCdrMap>();
    if (Extension == "pcx")
        return std::make_unique<TPcxmap>();
    return nullptr;
}

QImage LoadThroughPictureLibrary(const std::string &FileName)
{
    RegisterStandardFileFormats();
    RegisterMetafileFormats();
    TPixelGraphic Graphic;
    // A thumbnail is drawn inside the list's painting: a file cut short shows what it holds rather
    // than asking the user from there.
    Graphic.SetReadWarningAction(pgwaIgnore);
    Graphic.LoadFromFile(FileName);
    return PixelGraphicToQImage(Graphic);
}

} // namespace

QImage PreviewBitmapToQImage(const TPreviewBitmap &Bitmap)
{
    if (Bitmap.Empty())
        return {};
    QList<QRgb> Colors;
    // TColor keeps red in its lowest byte and QRgb keeps blue there, so each colour is taken apart
    // and put together again.
    for (const TColor C : Bitmap.Palette)
        Colors.append(qRgb(GetRValue(C), GetGValue(C), GetBValue(C)));
    QImage::Format Format = QImage::Format_Indexed8;
    if (Bitmap.BitCount == 1)
        Format = QImage::Format_Mono;
    else if (Bitmap.BitCount == 24)
        Format = QImage::Format_BGR888;
    QImage Image(Bitmap.Width, Bitmap.Height, Format);
    if (Image.isNull())
        return {};
    if (Format != QImage::Format_BGR888)
        Image.setColorTable(Colors);
    const std::size_t RowBytes = Bitmap.RowBytes();
    // Copied row by row because Qt pads its scan lines to 4 bytes: 5 pixels at 24 bits take 15
    // bytes in a line of 16.
    for (int Y = 0; Y < Bitmap.Height; ++Y) {
        const std::uint8_t *Row = Bitmap.Row(Y);
        uchar *Line = Image.scanLine(Y);
        if (Bitmap.BitCount == 4) {
            // Qt holds no 4-bit image: each nibble becomes a byte.
            for (int X = 0; X < Bitmap.Width; ++X)
                Line[X] = uchar(X % 2 == 0 ? Row[X / 2] >> 4 : Row[X / 2] & 0x0F);
        } else {
            std::memcpy(Line, Row, RowBytes);
        }
    }
    return Image;
}

bool TAnymap::CanLoad(const std::string &FileName)
{
    const std::string Extension = LowerCase(GetFileExtension(FileName));
    return std::find(kExtensions.begin(), kExtensions.end(), Extension) != kExtensions.end();
}

void TAnymap::LoadFromFile(const std::string &FileName)
{
    const std::string Extension = LowerCase(GetFileExtension(FileName));
    if (!CanLoad(FileName))
        return;
    // Cleared before loading, so an exception from a loader leaves a null image and not the
    // previous file's. The return above comes first, which is why an unknown extension keeps the
    // old image.
    FImage = QImage();
    if (std::unique_ptr<TPreviewMap> Loader = PreviewLoaderFor(Extension)) {
        Loader->LoadFromFile(FileName);
        FImage = PreviewBitmapToQImage(Loader->Bitmap());
    } else {
        FImage = LoadThroughPictureLibrary(FileName);
    }
}
