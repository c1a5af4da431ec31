#include "PGMeta.h"

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/ColorCountText.h"
#include "imagelib/formats/Metafile.h"
#include "imagelib/formats/ProgressScope.h"
#include "platform/metafile/MetafileRenderer.h"
#include "platform/screen/ScreenInfo.h"

#include <QImage>
#include <QtEndian>

#include <cstring>
#include <mutex>

namespace {

constexpr TColor kMetafileBackground = 0xFFFFFF;
constexpr int kProgressMax = 100;
constexpr int kProgressFirst = 2;
constexpr int kProgressStep = 15;

// The progress of one ReadImage: fired at 2, 17, 32, ... and not capped at its maximum, since every
// piece of the drawing advances it too. The abort flag is not looked at: a metafile is played whole.
class TMetafileProgress
{
public:
    explicit TMetafileProgress(TPixelGraphic &Graphic) : FGraphic(Graphic) {}
    void Step()
    {
        FGraphic.Progress(FPosition, kProgressMax);
        FPosition += kProgressStep;
    }

private:
    TPixelGraphic &FGraphic;
    int FPosition = kProgressFirst;
};

std::vector<std::uint8_t> ReadFrom(TStream &Stream, std::int64_t Position)
{
    Stream.SetPosition(Position);
    std::vector<std::uint8_t> Bytes(std::size_t(std::max<std::int64_t>(0, Stream.Remaining())));
    Stream.ReadBuffer(Bytes.data(), Bytes.size());
    return Bytes;
}

TPGBitCount BitCountOf(int Bits)
{
    return Bits == 1 ? pgbc1 : Bits == 4 ? pgbc4 : Bits == 8 ? pgbc8 : pgbc24;
}

// Sizes the picture for the metafile's palette, or 24 bits without one, on white. A 24-bit picture's
// pixels are left as they come: every tile of the rendering is laid over white and the tiles cover
// the picture, so a white fill first would be a whole extra pass over fresh memory; a rendering that
// fails throws, and the picture is then dropped.
void PrepareGraphic(TPixelGraphic &Graphic, const TCheckedMetafile &Metafile, int Width, int Height)
{
    const int Bits = MetafilePaletteBitCount(Metafile.Palette.size());
    Graphic.SetSize(Width, Height, BitCountOf(Bits));
    if (Bits != 24) {
        Graphic.SetPaletteCount(int(Metafile.Palette.size()));
        for (std::size_t I = 0; I < Metafile.Palette.size(); ++I)
            Graphic.SetPaletteEntry(int(I), Metafile.Palette[I]);
    }
    Graphic.SetBackgroundColor(kMetafileBackground);
    Graphic.Changed();
    if (Bits != 24)
        Graphic.Clear();
}

// A premultiplied pixel over white, as 0x00RRGGBB: each channel gains what the pixel leaves uncovered,
// kept to its own byte.
std::uint32_t OverWhite(QRgb P)
{
    const std::uint32_t Uncovered = 255 - qAlpha(P);
    const std::uint32_t RedBlue = ((P & 0xFF00FF) + Uncovered * 0x010001) & 0xFF00FF;
    const std::uint32_t Green = ((P & 0x00FF00) + Uncovered * 0x000100) & 0x00FF00;
    return RedBlue | Green;
}

// Lays a piece of the rendering over the white picture as a canvas would draw it: each pixel over
// white, a paletted picture's through its nearest entry. Written straight into the rows, so a large
// metafile needs no full-size 32-bit copy of the picture besides its own pixels.
void PutTile(TPixelGraphic &Graphic, int X0, int Y0, const QImage &Tile)
{
    const bool Paletted = Graphic.GetBitCount() != pgbc24;
    const int Width = Tile.width();
    for (int Y = 0; Y < Tile.height(); ++Y) {
        const auto *Source = reinterpret_cast<const QRgb *>(Tile.constScanLine(Y));
        if (Paletted) {
            for (int X = 0; X < Width; ++X) {
                const std::uint32_t V = OverWhite(Source[X]);
                Graphic.SetPixel(
                    X0 + X, Y0 + Y,
                    Graphic.NearestPaletteIndex(RGB((V >> 16) & 0xFF, (V >> 8) & 0xFF, V & 0xFF)));
            }
            continue;
        }
        // Blue, green and red in the row's byte order; all but the last pixel are stored four bytes at a
        // time, the fourth landing on the next pixel, which is written after it.
        std::uint8_t *Pixel = Graphic.GetScanLine(Y0 + Y) + 3 * X0;
        for (int X = 0; X < Width - 1; ++X, Pixel += 3) {
            const std::uint32_t V = qToLittleEndian(OverWhite(Source[X]));
            std::memcpy(Pixel, &V, 4);
        }
        if (Width > 0) {
            const std::uint32_t V = qToLittleEndian(OverWhite(Source[Width - 1]));
            std::memcpy(Pixel, &V, 3);
        }
    }
}

} // namespace

tWMFFileFormatReader::tWMFFileFormatReader()
{
    Extension = "wmf";
    Description = "Windows Metafile";
    ClassName = "tWMFFileFormatReader";
    ShowInDialog = true;
    HasSignature = true;
}

bool tWMFFileFormatReader::IsFormat(const TFileHeader &Header) const
{
    return IsWMFSignature(Header);
}

bool LoadMetafileStream(TStream &Stream, bool Enhanced, TCheckedMetafile &Metafile)
{
    const int PixelsPerInch = ScreenInfo().LogicalDpi();
    if (Enhanced)
        return LoadEMFDirect(ReadFrom(Stream, Stream.Position()), PixelsPerInch, Metafile);
    return LoadWMFWithHeader(ReadFrom(Stream, 0), PixelsPerInch, Metafile);
}

void PlayMetafile(const TCheckedMetafile &Metafile, TPixelGraphic &Graphic, int Width, int Height,
                  const std::function<void()> &OnPiece)
{
    PrepareGraphic(Graphic, Metafile, Width, Height);
    if (OnPiece)
        OnPiece();
    Graphic.BeginUpdate();
    try {
        const bool Played = MetafileRenderer().Render(Metafile.Bytes, Metafile.Enhanced, Width, Height,
                                                      [&](int X, int Y, const QImage &Tile, bool TileDone) {
                                                          PutTile(Graphic, X, Y, Tile);
                                                          if (TileDone && OnPiece)
                                                              OnPiece();
                                                      });
        if (!Played)
            throw EPixelGraphic(kInvalidMetafile);
    } catch (...) {
        Graphic.EndUpdate();
        throw;
    }
    Graphic.EndUpdate();
}

bool tWMFFileFormatReader::LoadMetafile(TStream &Stream, TCheckedMetafile &Metafile) const
{
    return LoadMetafileStream(Stream, Enhanced, Metafile);
}

void tWMFFileFormatReader::ReadImage(TStream &Stream, TPixelGraphic &Graphic, int) const
{
    TMetafileProgress Progress(Graphic);
    const TProgressScope Scope(Graphic);
    Progress.Step();
    TCheckedMetafile Metafile;
    // A file neither attempt takes is refused as GetInfo refuses it, not left as if it had loaded.
    if (!LoadMetafile(Stream, Metafile))
        throw EPixelGraphic(kInvalidMetafile);
    Progress.Step();

    int Width = Metafile.Width;
    int Height = Metafile.Height;
    if (Graphic.GetPreviewLoad())
        FitMetafileSize(Width, Height, kMetafilePreviewBox);
    PlayMetafile(Metafile, Graphic, Width, Height, [&] { Progress.Step(); });
    Progress.Step();
}

void tWMFFileFormatReader::GetInfo(TStream &Stream, int ImageIndex, TGraphicInfo &Info) const
{
    TFileFormatReader::GetInfo(Stream, ImageIndex, Info);
    TCheckedMetafile Metafile;
    if (!LoadMetafile(Stream, Metafile))
        throw EPixelGraphic(kInvalidMetafile);
    Info.BitCount = MetafilePaletteBitCount(Metafile.Palette.size());
    Info.ColorText = ColorCountText(Info.BitCount);
    if (!Enhanced)
        Info.Details = Metafile.HadPlaceableHeader ? "Placeable, Aldus header" : "No header";
    Info.Width = Metafile.Width;
    Info.Height = Metafile.Height;
    Info.ImageCount = 1;
}

tEMFFileFormatReader::tEMFFileFormatReader()
{
    Extension = "emf";
    Description = "Enhanced Metafile";
    ClassName = "tEMFFileFormatReader";
    Enhanced = true;
}

bool tEMFFileFormatReader::IsFormat(const TFileHeader &Header) const
{
    return IsEMFSignature(Header);
}

void RegisterMetafileFormats()
{
    static std::once_flag Once;
    std::call_once(Once, [] {
        RegisterFileFormatReader(std::make_unique<tWMFFileFormatReader>());
        RegisterFileFormatReader(std::make_unique<tEMFFileFormatReader>());
    });
}
