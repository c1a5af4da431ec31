#include "ColorResConversion.h"

#include "OptimalPalette.h"

#include <algorithm>
#include <cstdint>

namespace {

// The index of pixel X in a row of 1 or 4 bits.
int IndexAt(const std::uint8_t *Row, int Bits, int X)
{
    if (Bits == 1)
        return (Row[X >> 3] >> (7 - (X & 7))) & 1;
    return (X & 1) ? (Row[X >> 1] & 0x0F) : (Row[X >> 1] >> 4);
}

// Target, of Source's size and a greater depth of 4 or 8 bits, takes Source's palette and the same
// index in every pixel.
void CopyIndicesWidened(const TPixelGraphic &Source, TPixelGraphic &Target)
{
    Target.CopyPaletteFrom(Source);
    const int FromBits = Source.GetBitsPerPixel();
    const bool ToBytes = Target.GetBitsPerPixel() == 8;
    for (int Y = 0; Y < Source.GetHeight(); ++Y) {
        const std::uint8_t *From = Source.GetScanLine(Y);
        std::uint8_t *To = Target.GetScanLine(Y);
        std::fill_n(To, Target.GetRowSize(), std::uint8_t(0));
        for (int X = 0; X < Source.GetWidth(); ++X) {
            const int Index = IndexAt(From, FromBits, X);
            if (ToBytes)
                To[X] = std::uint8_t(Index);
            else
                To[X >> 1] |= std::uint8_t((X & 1) ? Index : Index << 4);
        }
    }
}

} // namespace

std::unique_ptr<TPixelGraphic> ConvertForWriter(const TPixelGraphic &Source, TPGColorRes Target)
{
    auto converted = std::make_unique<TPixelGraphic>();
    converted->SetOnProgressStart(Source.GetOnProgressStart());
    converted->SetOnProgress(Source.GetOnProgress());
    converted->SetOnProgressEnd(Source.GetOnProgressEnd());
    TPGBitCount depth = pgbc24;
    switch (Target) {
    case pgcrBlackWhite:
    case pgcr2Colors:
        depth = pgbc1;
        break;
    case pgcr16Grays:
    case pgcr16SysColors:
    case pgcr16Colors:
        depth = pgbc4;
        break;
    case pgcr256Grays:
    case pgcr256Colors:
        depth = pgbc8;
        break;
    case pgcr16M:
        break;
    }
    converted->SetBitCount(depth);
    // A paletted picture is already a picture of any palette of a greater depth: it keeps its
    // palette and its indices. Matching its colours against an optimal palette would merge colours
    // that lie close together, and a writer that stores the deeper palette would lose them.
    const bool AnyPalette = Target == pgcr16Colors || Target == pgcr256Colors;
    if (AnyPalette && Source.GetBitCount() < depth && Source.GetPaletteCount() > 0) {
        converted->SetSize(Source.GetWidth(), Source.GetHeight(), depth);
        CopyIndicesWidened(Source, *converted);
        converted->RecognizePalette();
        return converted;
    }
    switch (Target) {
    case pgcrBlackWhite:
        converted->SetPaletteIdent(pBlackWhite);
        break;
    case pgcr2Colors:
        BuildOptimalPalette(*converted, Source, 2, false);
        break;
    case pgcr16Grays:
        converted->SetPaletteIdent(pGray16);
        break;
    case pgcr16SysColors:
        converted->SetPaletteIdent(pSys16);
        break;
    case pgcr16Colors:
        BuildOptimalPalette(*converted, Source, 16, false);
        break;
    case pgcr256Grays:
        converted->SetPaletteIdent(pGray256);
        break;
    case pgcr256Colors:
        BuildOptimalPalette(*converted, Source, 252, true);
        break;
    case pgcr16M:
        break;
    }
    // The same size, so stretching only converts the colours, with a new picture's dithering.
    // A progress handler may stop the stretch; the rows it leaves stay 0.
    if (converted->GetOnProgress())
        converted->SetSizeCleared(Source.GetWidth(), Source.GetHeight(), depth);
    else
        converted->SetSize(Source.GetWidth(), Source.GetHeight(), depth);
    converted->StretchFrom(Source);
    converted->RecognizePalette();
    return converted;
}
