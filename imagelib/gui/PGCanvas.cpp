#include "PGCanvas.h"

#include "PixelGraphicImage.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/LangStr.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// The canvases that are painting, like the device contexts a bitmap can be selected into: at most
// one per picture.
std::mutex CanvasListLock;
std::vector<TPGCanvas *> PGCanvasList;

std::vector<TPGCanvas *> CanvasesOf(const TPixelGraphic *Graphic)
{
    std::lock_guard Lock(CanvasListLock);
    std::vector<TPGCanvas *> Found;
    for (TPGCanvas *Canvas : PGCanvasList)
        if (!Graphic || &Canvas->Graphic() == Graphic)
            Found.push_back(Canvas);
    return Found;
}

void Unlist(TPGCanvas *Canvas)
{
    std::lock_guard Lock(CanvasListLock);
    PGCanvasList.erase(std::remove(PGCanvasList.begin(), PGCanvasList.end(), Canvas), PGCanvasList.end());
}

void FlipRows(TPixelGraphic &Graphic)
{
    const int Height = Graphic.GetHeight();
    const std::size_t RowSize = std::size_t(Graphic.GetRowSize());
    std::vector<std::uint8_t> Row(RowSize);
    std::uint8_t *Bits = Graphic.GetBits();
    for (int Top = 0, Bottom = Height - 1; Top < Bottom; ++Top, --Bottom) {
        std::uint8_t *A = Bits + Top * RowSize;
        std::uint8_t *B = Bits + Bottom * RowSize;
        std::copy(A, A + RowSize, Row.data());
        std::copy(B, B + RowSize, A);
        std::copy(Row.data(), Row.data() + RowSize, B);
    }
}

int GetIndex(const std::uint8_t *Row, int X, TPGBitCount BitCount)
{
    switch (BitCount) {
    case pgbc1:
        return (Row[X / 8] >> (7 - X % 8)) & 1;
    case pgbc4:
        return (X & 1) ? (Row[X / 2] & 0x0F) : (Row[X / 2] >> 4);
    default:
        return Row[X];
    }
}

void SetIndex(std::uint8_t *Row, int X, TPGBitCount BitCount, int Index)
{
    switch (BitCount) {
    case pgbc1: {
        const std::uint8_t Bit = std::uint8_t(0x80 >> (X % 8));
        Row[X / 8] = Index ? (Row[X / 8] | Bit) : (Row[X / 8] & ~Bit);
        break;
    }
    case pgbc4:
        Row[X / 2] = (X & 1) ? std::uint8_t((Row[X / 2] & 0xF0) | (Index & 0x0F))
                             : std::uint8_t((Row[X / 2] & 0x0F) | ((Index & 0x0F) << 4));
        break;
    default:
        Row[X] = std::uint8_t(Index);
        break;
    }
}

} // namespace

TPGCanvas::TPGCanvas(TPixelGraphic &Graphic) : FGraphic(Graphic) {}

TPGCanvas::~TPGCanvas()
{
    try {
        Release();
    } catch (...) {
        // A destructor must not throw; Release only fails when memory runs out.
    }
    Unlist(this);
}

QPainter &TPGCanvas::Painter()
{
    if (!FPainter.isActive())
        Begin();
    return FPainter;
}

void TPGCanvas::Begin()
{
    if (FGraphic.GetEmpty())
        throw EPixelGraphic(FormatLangStr(16, "PixelGraphic"));
    const bool Paletted = FGraphic.GetBitCount() != pgbc24;
    if (Paletted && FGraphic.GetPaletteCount() == 0)
        throw EPGNoPalette(GetLangStr(2));
    for (TPGCanvas *Other : CanvasesOf(&FGraphic))
        if (Other != this)
            Other->Release();

    if (Paletted) {
        FImage = PixelGraphicToQImage(FGraphic).convertToFormat(QImage::Format_RGB32);
    } else {
        FlipRows(FGraphic);
        FImage = QImage(FGraphic.GetBits(), FGraphic.GetWidth(), FGraphic.GetHeight(), FGraphic.GetRowSize(),
                        QImage::Format_BGR888);
    }
    FBits = FGraphic.GetBits();
    FWidth = FGraphic.GetWidth();
    FHeight = FGraphic.GetHeight();
    FBitCount = FGraphic.GetBitCount();
    if (FImage.isNull() || !FPainter.begin(&FImage)) {
        if (!Paletted)
            FlipRows(FGraphic);
        FImage = QImage();
        throw EPixelGraphic(FormatLangStr(31, "QPainter::begin"));
    }
    std::lock_guard Lock(CanvasListLock);
    PGCanvasList.push_back(this);
}

void TPGCanvas::Release()
{
    if (!FPainter.isActive())
        return;
    FPainter.end();
    Unlist(this);
    const bool Same = FGraphic.GetBits() == FBits && FGraphic.GetWidth() == FWidth &&
                      FGraphic.GetHeight() == FHeight && FGraphic.GetBitCount() == FBitCount;
    if (Same) {
        if (FBitCount == pgbc24)
            FlipRows(FGraphic);
        else
            WriteBack();
    }
    FImage = QImage();
    FBits = nullptr;
    if (Same)
        FGraphic.Changed();
}

void TPGCanvas::WriteBack()
{
    // Only pixels whose colour the painting changed are matched to the palette, so untouched
    // pixels keep their index even where two palette entries share a colour.
    const QList<QRgb> Table = PixelGraphicColorTable(FGraphic);
    std::unordered_map<QRgb, int> Nearest;
    for (int Y = 0; Y < FHeight; ++Y) {
        const QRgb *Painted = reinterpret_cast<const QRgb *>(FImage.constScanLine(Y));
        std::uint8_t *Row = FGraphic.GetScanLine(Y);
        for (int X = 0; X < FWidth; ++X) {
            const QRgb Colour = Painted[X] | 0xFF000000u;
            if (Colour == (Table[GetIndex(Row, X, FBitCount)] | 0xFF000000u))
                continue;
            auto Found = Nearest.find(Colour);
            if (Found == Nearest.end())
                Found = Nearest
                            .emplace(Colour, FGraphic.NearestPaletteIndex(
                                                 RGB(qRed(Colour), qGreen(Colour), qBlue(Colour))))
                            .first;
            SetIndex(Row, X, FBitCount, Found->second);
        }
    }
}

void FreePGCanvasHandlesOf(const TPixelGraphic &Graphic)
{
    for (TPGCanvas *Canvas : CanvasesOf(&Graphic))
        Canvas->Release();
}

void FreeAllPGCanvasHandles()
{
    for (TPGCanvas *Canvas : CanvasesOf(nullptr))
        Canvas->Release();
}
