/*
 * Builds edited copies of a picture: turned, flipped, cropped, filtered, recoloured or resized. A
 * command that takes hooks first gives its result the depth, palette and drawing modes it needs,
 * then sets the hooks, lets the library draw, and leaves through Finished, which drops a stopped
 * result and takes the hooks off a good one. The quick effects differ: they work on TQuickBMP
 * bitmaps and report their own progress. Flipping and cropping take no hooks, so they always run
 * to the end. Settings must come before the drawing call, since that call uses them.
 */
#include "tools/EditorCommands.h"

#include "imagelib/core/Filters.h"
#include "imagelib/core/OptimalPalette.h"
#include "tools/Bevel.h"
#include "tools/QuickBMP.h"
#include "tools/QuickFX.h"

#include <algorithm>

void TEditorProgress::Hook(TPixelGraphic &Graphic) const
{
    Graphic.SetOnProgressStart(Start);
    Graphic.SetOnProgress(Progress);
    Graphic.SetOnProgressEnd(End);
}

// Abort starts false on each call, so a stop is not remembered here: a Progress hook that wants to
// end a command has to set Abort every time it is asked. Without a Progress hook the answer is
// false and the command runs through.
bool TEditorProgress::Report(TPixelGraphic &Graphic, int Step, int Max) const
{
    bool Abort = false;
    if (Progress)
        Progress(&Graphic, Step, Max, Abort);
    return Abort;
}

namespace {

// An aborted library operation keeps the work done; the editor wants all or nothing.
std::unique_ptr<TPixelGraphic> Finished(std::unique_ptr<TPixelGraphic> Graphic, const TEditorProgress &Hooks)
{
    // This last report is also the test for an earlier abort. The library call before it may have
    // returned with half a picture, and only the hook's answer here tells that from a finished
    // one.
    if (Hooks.Report(*Graphic, 1, 1))
        return nullptr;
    // The picture now goes to the caller, and later work on it must not call hooks that belonged
    // to this command.
    Graphic->SetOnProgressStart({});
    Graphic->SetOnProgress({});
    Graphic->SetOnProgressEnd({});
    return Graphic;
}

// Gives an empty picture with a depth but no size; the caller or the drawing call sets that. The
// palette is copied only between equal depths, as its entries fit the pixel values of that depth
// alone, and 24-bit pixels hold their colours themselves.
std::unique_ptr<TPixelGraphic> NewLike(const TPixelGraphic &Source, TPGBitCount BitCount)
{
    auto Graphic = std::make_unique<TPixelGraphic>();
    Graphic->SetBitCount(BitCount);
    if (BitCount != pgbc24 && BitCount == Source.GetBitCount())
        Graphic->CopyPaletteFrom(Source);
    return Graphic;
}

} // namespace

std::unique_ptr<TPixelGraphic> RotatedPicture(const TPixelGraphic &Source, long double Angle,
                                              const TEditorProgress &Hooks)
{
    auto Result = NewLike(Source, Source.GetBitCount());
    Result->SetSmoothRotate(true);
    Hooks.Hook(*Result);
    // Quarter turns come out exact from the geometry, so the result is shown whole; cutting a row
    // and a column off them would lose real pixels.
    Result->RotateFrom(true, Source, Angle);
    return Finished(std::move(Result), Hooks);
}

std::unique_ptr<TPixelGraphic> FlippedPicture(const TPixelGraphic &Source, bool Horizontal)
{
    auto Result = std::make_unique<TPixelGraphic>();
    Result->Assign(&Source);
    if (Horizontal)
        Result->FlipHorizontal();
    else
        Result->FlipVertical();
    return Result;
}

std::unique_ptr<TPixelGraphic> CroppedPicture(const TPixelGraphic &Source, int Left, int Top, int Width,
                                              int Height)
{
    // Both corners are clamped, the right one never below the left. With a source 100 wide, Left
    // -5 and Width 20 give X0 0 and W 15; Left 120 gives X0 100 and W 0, an empty picture.
    const int X0 = std::clamp(Left, 0, Source.GetWidth()), Y0 = std::clamp(Top, 0, Source.GetHeight());
    const int W = std::clamp(Left + Width, X0, Source.GetWidth()) - X0;
    const int H = std::clamp(Top + Height, Y0, Source.GetHeight()) - Y0;
    auto Result = NewLike(Source, Source.GetBitCount());
    // Pixels narrower than a byte are written into what the row holds, so the rows start cleared.
    Result->SetSizeCleared(W, H, Source.GetBitCount());
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            Result->SetPixel(X, Y, Source.GetPixel(X + X0, Y + Y0));
    return Result;
}

std::unique_ptr<TPixelGraphic> BevelledPicture(const TPixelGraphic &Source, const TEditorProgress &Hooks)
{
    auto Result = std::make_unique<TPixelGraphic>();
    Result->SetStretchMode(smPrecise);
    Result->SetSize(Source.GetWidth(), Source.GetHeight(), pgbc24);
    Hooks.Hook(*Result);
    Result->StretchFrom(Source);
    // The bevel is drawn over the finished copy, so it has to follow the stretch. Its width is cut
    // to a whole number: 640 gives 19, and a picture under 34 pixels wide gives 0.
    DrawBevel(*Result, int(Source.GetWidth() * 0.03));
    return Finished(std::move(Result), Hooks);
}

std::unique_ptr<TPixelGraphic> FilteredPicture(const TPixelGraphic &Source, TPGFilter &Filter,
                                               const TEditorProgress &Hooks)
{
    auto Result = std::make_unique<TPixelGraphic>();
    // A colour filter can write over the pixels it reads. Other filters need their source
    // unchanged while they write, so they get Source itself and an empty result.
    if (Filter.IsColorFilter()) {
        Result->Assign(&Source);
        Hooks.Hook(*Result);
        Result->ApplyFilter(Filter, *Result);
    } else {
        Hooks.Hook(*Result);
        Result->ApplyFilter(Filter, Source);
    }
    return Finished(std::move(Result), Hooks);
}

std::unique_ptr<TPixelGraphic> PencilDrawing(const TPixelGraphic &Source, const TEditorProgress &Hooks)
{
    auto Result = std::make_unique<TPixelGraphic>();
    Result->SetSize(Source.GetWidth(), Source.GetHeight(), pgbc24);
    Hooks.Hook(*Result);
    TConvFilter Contour;
    Contour.SetupContour(dsRect, true, 1.16, 792.0, true);
    Result->ApplyFilter(Contour, Source);
    TGrayScaleFilter Gray;
    // Runs in place on the contour picture, so the order of the two filters matters.
    Result->ApplyFilter(Gray, *Result);
    return Finished(std::move(Result), Hooks);
}

std::unique_ptr<TPixelGraphic> PosterizedPicture(const TPixelGraphic &Source, const TEditorProgress &Hooks)
{
    auto Result = std::make_unique<TPixelGraphic>();
    Result->SetSize(Source.GetWidth(), Source.GetHeight(), pgbc4);
    Result->SetDither(false);
    Result->SetRGBWeighting(false);
    Hooks.Hook(*Result);
    // The palette has to stand before the stretch, which fits the pixels to it. Eight of the
    // sixteen entries of a 4-bit palette are asked for.
    BuildOptimalPalette(*Result, Source, 8, false);
    Result->StretchFrom(Source);
    return Finished(std::move(Result), Hooks);
}

std::unique_ptr<TPixelGraphic> QuickEffectPicture(const TPixelGraphic &Source, TQuickEffect Effect,
                                                  const TEditorProgress &Hooks)
{
    // The effects need no 24-bit picture in between: the bitmap takes the source's pixels at any
    // depth, and the second bitmap of fisheye and swirl only needs the size, as every pixel of it is
    // written.
    auto Result = std::make_unique<TPixelGraphic>();
    TQuickBMP A(Source);
    if (Hooks.Report(*Result, 1, 4))
        return nullptr;
    // The effect asks on every row, so a command given up stops within a row, not at the end of a
    // large picture; its rows fill the third quarter of the gauge.
    bool Stopped = false;
    // Maps rows to the gauge between 2/4 and 3/4: row 50 of 100 reports 250 of 400. The answer is
    // also kept in Stopped, because the effect functions hand back nothing here that tells a
    // stopped run from a full one.
    const TQuickStop Stop = [&](int Row, int Rows) {
        Stopped = Hooks.Report(*Result, 2 * Rows + Row, 4 * Rows);
        return Stopped;
    };
    if (Effect == TQuickEffect::Emboss) {
        Emboss(A, Stop);
        if (Stopped || Hooks.Report(*Result, 3, 4))
            return nullptr;
        A.AssignTo(*Result);
    } else {
        // Emboss works within A; the other two read A and write B, so B is what gets assigned.
        TQuickBMP B(A.Width(), A.Height());
        if (Hooks.Report(*Result, 2, 4))
            return nullptr;
        if (Effect == TQuickEffect::Fisheye)
            Fisheye(A, B, 1.0, Stop);
        else
            Swirl(A, B, 100, Stop);
        if (Stopped || Hooks.Report(*Result, 3, 4))
            return nullptr;
        B.AssignTo(*Result);
    }
    return Finished(std::move(Result), Hooks);
}

std::unique_ptr<TPixelGraphic> BorderedPicture(const TPixelGraphic &Source, bool Ellipse, int Width,
                                               TColor Color, const TEditorProgress &Hooks)
{
    auto Result = NewLike(Source, Source.GetBitCount());
    Hooks.Hook(*Result);
    Result->AddBorder(Ellipse, Width, Color, Source);
    return Finished(std::move(Result), Hooks);
}

std::unique_ptr<TPixelGraphic> ColorResolutionPicture(const TPixelGraphic &Source,
                                                      const TColorRezChoice &Choice,
                                                      const TEditorProgress &Hooks)
{
    auto Result = std::make_unique<TPixelGraphic>();
    Result->SetSize(Source.GetWidth(), Source.GetHeight(), Choice.BitCount);
    // A 24-bit result needs no palette. At lower depths a positive OptimalColors wins over Ident,
    // and either palette must be in place before StretchFrom.
    if (Choice.BitCount != pgbc24) {
        if (Choice.OptimalColors > 0)
            BuildOptimalPalette(*Result, Source, Choice.OptimalColors, Choice.ReserveSystemColors);
        else
            Result->SetPaletteIdent(Choice.Ident);
    }
    Result->SetDither(Choice.Dither);
    Result->SetRGBWeighting(Choice.RGBWeighting);
    Hooks.Hook(*Result);
    Result->StretchFrom(Source);
    return Finished(std::move(Result), Hooks);
}

std::unique_ptr<TPixelGraphic> ResizedPicture(const TPixelGraphic &Source, int Width, int Height,
                                              const TEditorProgress &Hooks)
{
    auto Result = std::make_unique<TPixelGraphic>();
    Result->SetSize(Width, Height, pgbc24);
    Result->SetPaletteIdent(Source.GetPaletteIdent());
    Result->SetStretchMode(Source.GetStretchMode());
    Hooks.Hook(*Result);
    Result->StretchFrom(Source);
    return Finished(std::move(Result), Hooks);
}
