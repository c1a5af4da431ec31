#pragma once
// TAnymap: the file list's thumbnail source. It picks a reader by the file's extension: the preview
// loaders for PCX, CDR, TIFF and GIF, the picture library for BMP and ICO, the metafile reader for
// WMF and EMF, and holds the result as a QImage.

#include <QImage>

#include <string>

struct TPreviewBitmap;

// The loaders' rows and palette as an image: Mono at 1 bit, Indexed8 at 4 and 8 bits, BGR888 at 24
// bits. A null image for an empty bitmap.
QImage PreviewBitmapToQImage(const TPreviewBitmap &Bitmap);

class TAnymap
{
public:
    // Whether the file's extension, without regard to case, is one of the eight this reads.
    static bool CanLoad(const std::string &FileName);

    // Loads the file by its extension (a file name is bytes, as the directory listing gave it). A
    // failure leaves the image null: the PCX, CDR and GIF loaders end silently, while the TIFF
    // loader's ETifException and the picture library's errors reach the caller. Any other extension
    // leaves the image as it was.
    void LoadFromFile(const std::string &FileName);

    const QImage &Image() const { return FImage; }
    bool Empty() const { return FImage.isNull(); }
    int Width() const { return FImage.width(); }
    int Height() const { return FImage.height(); }

private:
    QImage FImage;
};
