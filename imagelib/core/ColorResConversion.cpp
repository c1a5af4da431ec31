#include "ColorResConversion.h"

#include "OptimalPalette.h"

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
