// Painting the view: the margins, the picture (tiled and mirrored) or the placeholder with its
// progress clocks.
#include "PGImage.h"

#include "PixelGraphicImage.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// A new picture of the same size, depth and palette whose pixels are those of Source mirrored.
std::unique_ptr<TPixelGraphic> FlipCopy(const TPixelGraphic &Source, bool Horizontal, bool Vertical)
{
    auto Copy = std::make_unique<TPixelGraphic>();
    const int W = Source.GetWidth(), H = Source.GetHeight();
    if (W <= 0 || H <= 0)
        return Copy;
    Copy->SetSize(W, H, Source.GetBitCount());
    if (Source.GetBitCount() != pgbc24)
        Copy->CopyPaletteFrom(Source);
    const int Bytes = Source.GetBitCount() == pgbc24 ? 3 : 1;
    for (int Y = 0; Y < H; ++Y) {
        const int SourceY = Vertical ? H - 1 - Y : Y;
        if (!Horizontal) {
            std::memcpy(Copy->GetScanLine(Y), Source.GetScanLine(SourceY), std::size_t(Source.GetRowSize()));
            continue;
        }
        if (Source.GetBitCount() == pgbc24 || Source.GetBitCount() == pgbc8) {
            const std::uint8_t *From = Source.GetScanLine(SourceY);
            std::uint8_t *To = Copy->GetScanLine(Y);
            for (int X = 0; X < W; ++X)
                std::memcpy(To + std::size_t(X) * Bytes, From + std::size_t(W - 1 - X) * Bytes,
                            std::size_t(Bytes));
        } else {
            for (int X = 0; X < W; ++X)
                Copy->SetPixel(X, Y, Source.GetPixel(W - 1 - X, SourceY));
        }
    }
    return Copy;
}

TRect ToTRect(const QRect &R)
{
    return {R.left(), R.top(), R.left() + R.width(), R.top() + R.height()};
}

QRect ToQRect(const TRect &R)
{
    return QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
}

} // namespace

void TPGImage::paintEvent(QPaintEvent *Event)
{
    QPainter Painter(viewport());
    FInPaint = true;
    struct TEndPaint
    {
        bool &Flag;
        ~TEndPaint() { Flag = false; }
    } EndPaint{FInPaint};
    Paint(Painter, Event->rect());
}

void TPGImage::Paint(QPainter &Painter, const QRect &Clip)
{
    if (FArranging)
        return;
    const bool UseCopy = UpdateDisplayCopy();
    const TPixelGraphic *Shown = UseCopy ? FDisplayCopy.get() : FPicture.get();
    // While the copy of another part of a large paint box is on its way (the view was scrolled), the
    // picture scaled as in fast mode stands in for it, instead of an empty box at every step. A copy
    // kept on screen meanwhile covers only its own part, which leaves the rest of the view unpainted.
    const bool KeptPartElsewhere =
        Shown && !FDisplayCopyPart.isNull() && FDisplayCopyPart != FBuildPlacedPart;
    if (UseCopy && FBuildPending && (Shown ? KeptPartElsewhere : !FBuildPlacedPart.isNull()))
        Shown = FPicture.get();
    emit OnPainting();
    try {
        const QRect Client = viewport()->rect();
        const QRect Box = PicBoxRect();
        // A paint box fitted to no width or height leaves no tile to cover the margins.
        if (FTiling == tNone || !Shown || Box.isEmpty()) {
            const QColor Background = Color();
            const int Right = Box.left() + Box.width(), Bottom = Box.top() + Box.height();
            if (Box.top() > 0)
                Painter.fillRect(QRect(0, 0, Client.width(), Box.top()), Background);
            if (Bottom < Client.height())
                Painter.fillRect(QRect(0, Bottom, Client.width(), Client.height() - Bottom), Background);
            if (Box.left() > 0)
                Painter.fillRect(QRect(0, 0, Box.left(), Client.height()), Background);
            if (Right < Client.width())
                Painter.fillRect(QRect(Right, 0, Client.width() - Right, Client.height()), Background);
        }
        if (Shown) {
            const TPGTilePlan Plan = PlanTiles(ToTRect(Box), ToTRect(Client), ToTRect(Clip), FTiling,
                                               FFlipHorizontal, FFlipVertical);
            std::unique_ptr<TPixelGraphic> CopyH, CopyV, CopyB;
            if (Plan.CopyHorizontal)
                CopyH = FlipCopy(*Shown, true, false);
            if (Plan.CopyVertical)
                CopyV = FlipCopy(*Shown, false, true);
            if (Plan.CopyBoth)
                CopyB = FlipCopy(*Shown, true, true);
            // A copy of a part of a large paint box is drawn where that part lies.
            const QRect Part = UseCopy && Shown == FDisplayCopy.get() ? FDisplayCopyPart : QRect();
            for (const TPGTile &Tile : Plan.Tiles) {
                const QRect R = ToQRect(Tile.Rect);
                const QRect Drawn = Part.isNull() ? R : Part.translated(R.topLeft());
                const TPixelGraphic *Copy = Tile.MirrorHorizontal && Tile.MirrorVertical ? CopyB.get()
                                            : Tile.MirrorHorizontal                      ? CopyH.get()
                                            : Tile.MirrorVertical                        ? CopyV.get()
                                                                                         : Shown;
                if (Copy) {
                    DrawPixelGraphic(Painter, *Copy, Drawn);
                    continue;
                }
                // Few tiles of this kind: the plain picture through a mirroring transform.
                Painter.save();
                if (Tile.MirrorHorizontal) {
                    Painter.translate(R.left() + R.left() + R.width(), 0);
                    Painter.scale(-1, 1);
                }
                if (Tile.MirrorVertical) {
                    Painter.translate(0, R.top() + R.top() + R.height());
                    Painter.scale(1, -1);
                }
                DrawPixelGraphic(Painter, *Shown, Drawn);
                Painter.restore();
            }
            // A copy kept on screen while its successor is built: the clocks show the rebuild.
            if (UseCopy && FBuildPending && FProgressReported)
                DrawProgressClocks(Painter);
        } else {
            Painter.setPen(QPen(FPicBoxFrameColor, 0, Qt::SolidLine));
            Painter.setBrush(QBrush(FPicBox->Color(), Qt::SolidPattern));
            if (Box.width() > 0 && Box.height() > 0)
                Painter.drawRect(Box.adjusted(0, 0, -1, -1));
            DrawProgressClocks(Painter);
        }
    } catch (...) {
        emit OnPaint();
        throw;
    }
    emit OnPaint();
}

void TPGImage::DrawProgressClocks(QPainter &Painter)
{
    if (!FProgressClockVisible)
        return;
    const QRect Area = PicBoxRect();
    const double Pi = std::numbers::pi;
    const double A1 = FProgressPercent * Pi * 0.02;
    const double A2 = ((FProgressStage - 1) * 2 * Pi + A1) / 12;
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setPen(QPen(FProgressClockLineColor, 0));
    Painter.setBrush(QBrush(FProgressClockBkColor));
    auto Clock = [&](int X, int Y) {
        Painter.drawEllipse(QRect(X, Y, 14, 14));
        const int CX = X + 7, CY = Y + 7;
        Painter.drawLine(CX, CY, CX + int(std::nearbyint(std::sin(A2) * 6)),
                         CY - int(std::nearbyint(std::cos(A2) * 6)));
        Painter.drawLine(CX, CY, CX + int(std::nearbyint(std::sin(A1) * 7)),
                         CY - int(std::nearbyint(std::cos(A1) * 7)));
    };
    const int Left = Area.left(), Top = Area.top(), W = Area.width(), H = Area.height();
    const int Right = Left + W, Bottom = Top + H;
    if (W > 20 && H > 20)
        Clock(Left + W / 2 - 7, Top + H / 2 - 7);
    if (FProgress5Clocks && W >= 101 && H >= 101) {
        Clock(Left + 5, Top + 5);
        Clock(Right - 20, Top + 5);
        Clock(Left + 5, Bottom - 20);
        Clock(Right - 20, Bottom - 20);
    }
    Painter.restore();
}
