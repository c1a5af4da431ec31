// The filter base and the colour filters.

#include "Filters.h"

#include "FilterMath.h"
#include "PixelGraphic.h"

using namespace filtermath;

namespace {

// Takes channels on a 0..1 scale. Colour space conversions can land outside that range, and
// ChannelByte then clips each channel on its own instead of letting it wrap: 1.1 is stored as 255,
// -0.1 as 0.
TColor ColorOf(double R, double G, double B)
{
    return RGB(ChannelByte(R), ChannelByte(G), ChannelByte(B));
}

// Maps a defined hue through the circular table T: positions are the hue turned by 180 degrees
// onto 0..256, and neighbouring entries are joined the short way round the circle.
double MapHue(double H, const TFilterTable &T)
{
    // Hue 0 lands on position 128 and hue 180 on 256, which wraps to 0. For hues up to 360 the
    // position stays below 512, so subtracting 256 once is enough.
    double Pos = (H + 180) * 256 / 360;
    if (Pos >= 256)
        Pos -= 256;
    const int P = FloorExt(Pos);
    const int A = T[std::size_t(P & 255)];
    int B = P > 254 ? T[0] : T[std::size_t(P) + 1];
    // Entries more than half a circle apart are joined across the wrap. With A = 250 and B = 5, B
    // becomes 261, so the midpoint is 255.5 and not 127.5, which would be the opposite hue.
    if (A - B > 128)
        B += 256;
    if (A - B + 128 < 0)
        B -= 256;
    const double F = Pos - P;
    double Result = ((1 - F) * A + F * B) * 360 / 256 - 180;
    // B may have been moved below 0 or above 255, and the 180 degree turn is undone too, so the
    // angle can be negative here.
    while (Result < 0)
        Result += 360;
    while (Result > 360)
        Result -= 360;
    return Result;
}

} // namespace

// TPGFilter ----------------------------------------------------------------------------------------

std::unique_ptr<TPGFilter> TPGFilter::Create() const
{
    return std::make_unique<TPGFilter>();
}

void TPGFilter::BeginFilter(const TPixelGraphic &Source)
{
    FSource = &Source;
}

TColor TPGFilter::FilterPixel(int X, int Y)
{
    return IsColorFilter() ? FilterColor(SourceColor(X, Y)) : 0;
}

void TPGFilter::EndFilter()
{
    // SourceColor dereferences this pointer unchecked, so FilterPixel of a colour filter needs a
    // new BeginFilter after this.
    FSource = nullptr;
}

bool TPGFilter::IsColorFilter() const
{
    return false;
}

TColor TPGFilter::FilterColor(TColor Color)
{
    return Color;
}

TColor TPGFilter::SourceColor(int X, int Y) const
{
    const int Raw = FSource->GetPixel(X, Y);
    // In these two cases the raw pixel is already a colour; otherwise it is a palette index.
    if (FSource->GetBitCount() == pgbc24 || FSource->GetPaletteIdent() == pTrueColor)
        return TColor(Raw);
    const auto &Palette = FSource->Palette();
    if (Raw >= 0 && Raw < int(Palette.size()))
        return Palette[std::size_t(Raw)];
    return Palette.empty() ? 0 : Palette[0];
}

// Negative and grey scale -----------------------------------------------------------------------------

std::unique_ptr<TPGFilter> TNegativeFilter::Create() const
{
    return std::make_unique<TNegativeFilter>();
}

bool TNegativeFilter::IsColorFilter() const
{
    return true;
}

TColor TNegativeFilter::FilterColor(TColor Color)
{
    // TColorRows samples this filter with 256 greys, so each result channel must depend on the
    // same input channel alone.
    return RGB(255 - GetRValue(Color), 255 - GetGValue(Color), 255 - GetBValue(Color));
}

std::unique_ptr<TPGFilter> TGrayScaleFilter::Create() const
{
    return std::make_unique<TGrayScaleFilter>();
}

bool TGrayScaleFilter::IsColorFilter() const
{
    return true;
}

TColor TGrayScaleFilter::FilterColor(TColor Color)
{
    // The integer division drops the fraction: a luminance of 383 gives 127.
    const int G = ColorLuminance(Color, FRGBWeighting) / 3;
    return RGB(G, G, G);
}

// Brightness, contrast, gamma ----------------------------------------------------------------------

std::unique_ptr<TPGFilter> TBCGFilter::Create() const
{
    return std::make_unique<TBCGFilter>();
}

// The order matters: gamma, then contrast, then brightness. With gamma 1, contrast 2 and
// brightness 10, entry 100 goes to 72.5 and then to 98.
void TBCGFilter::BuildCurve()
{
    for (int i = 0; i < 256; ++i) {
        double X = 255 * PowerExt(i / 255.0, FGamma);
        X = (X - 127.5) * FContrast + 127.5;
        X = X + FBrightness * 255.0 * 0.01;
        // std::fmax returns its other operand for a NaN, so such an entry becomes -1 and is stored
        // as 0.
        X = std::fmin(std::fmax(X, -1.0), 256.0);
        FCurve[std::size_t(i)] = std::uint8_t(ClampByte(RoundInt(X)));
    }
}

// The setters leave the curve alone, so new brightness, contrast or gamma values take effect only
// once it is rebuilt here or by a direct BuildCurve call.
void TBCGFilter::BeginFilter(const TPixelGraphic &Source)
{
    TPGFilter::BeginFilter(Source);
    BuildCurve();
}

bool TBCGFilter::IsColorFilter() const
{
    return true;
}

TColor TBCGFilter::FilterColor(TColor Color)
{
    if (!FUseY)
        return RGB(FCurve[std::size_t(GetRValue(Color))], FCurve[std::size_t(GetGValue(Color))],
                   FCurve[std::size_t(GetBValue(Color))]);
    double Y, Cb, Cr, R, G, B;
    RGBToYCbCr(GetRValue(Color) / 255.0, GetGValue(Color) / 255.0, GetBValue(Color) / 255.0, Y, Cb, Cr);
    // Only Y goes through the curve; Cb and Cr pass unchanged, so the channels depend on each
    // other and TColorRows cannot use its per-channel tables.
    YCbCrToRGB(Lookup(Y, FCurve), Cb, Cr, R, G, B);
    return ColorOf(R, G, B);
}

// Table filters ---------------------------------------------------------------------------------------

TXXXFilter::TXXXFilter()
{
    for (auto &T : Tables)
        for (int i = 0; i < 256; ++i)
            T[std::size_t(i)] = std::uint8_t(i);
}

std::unique_ptr<TPGFilter> TXXXFilter::Create() const
{
    return std::make_unique<TXXXFilter>();
}

bool TXXXFilter::IsColorFilter() const
{
    return true;
}

std::unique_ptr<TPGFilter> TRGBFilter::Create() const
{
    return std::make_unique<TRGBFilter>();
}

TColor TRGBFilter::FilterColor(TColor Color)
{
    return RGB(Tables[0][std::size_t(GetRValue(Color))], Tables[1][std::size_t(GetGValue(Color))],
               Tables[2][std::size_t(GetBValue(Color))]);
}

std::unique_ptr<TPGFilter> TCMYFilter::Create() const
{
    return std::make_unique<TCMYFilter>();
}

// The tables are indexed by ink amount, the complement of the channel. Red 200 is cyan 55; if
// Tables[0][55] is 75, the new red is 180.
TColor TCMYFilter::FilterColor(TColor Color)
{
    return RGB(255 - Tables[0][std::size_t(255 - GetRValue(Color))],
               255 - Tables[1][std::size_t(255 - GetGValue(Color))],
               255 - Tables[2][std::size_t(255 - GetBValue(Color))]);
}

std::unique_ptr<TPGFilter> TYCbCrFilter::Create() const
{
    return std::make_unique<TYCbCrFilter>();
}

TColor TYCbCrFilter::FilterColor(TColor Color)
{
    double Y, Cb, Cr, R, G, B;
    RGBToYCbCr(GetRValue(Color) / 255.0, GetGValue(Color) / 255.0, GetBValue(Color) / 255.0, Y, Cb, Cr);
    Y = Lookup(Y, Tables[0]);
    // The shift by 0.5 brings the centred value into Lookup's 0..1 range. Neutral 0 falls halfway
    // between entries 127 and 128, which the identity table maps back to 0.
    Cb = Lookup(Cb + 0.5, Tables[1]) - 0.5;
    Cr = Lookup(Cr + 0.5, Tables[2]) - 0.5;
    YCbCrToRGB(Y, Cb, Cr, R, G, B);
    return ColorOf(R, G, B);
}

std::unique_ptr<TPGFilter> THLSFilter::Create() const
{
    return std::make_unique<THLSFilter>();
}

TColor THLSFilter::FilterColor(TColor Color)
{
    double H, L, S, R, G, B;
    RGBToHLS(GetRValue(Color) / 255.0, GetGValue(Color) / 255.0, GetBValue(Color) / 255.0, H, L, S);
    // UndefinedHue is a marker, not an angle, and must not reach the table.
    if (H != UndefinedHue)
        H = MapHue(H, Tables[0]);
    L = Lookup(L, Tables[1]);
    S = Lookup(S, Tables[2]);
    // HLSToRGB raises EPGSaturationHue for saturation 0 with a defined hue, so both are reset
    // together. A grey also stays grey when Tables[2] lifts its zero saturation, as it has no hue
    // to show.
    if (S == 0 || H == UndefinedHue) {
        S = 0;
        H = UndefinedHue;
    }
    HLSToRGB(H, L, S, R, G, B);
    return ColorOf(R, G, B);
}

std::unique_ptr<TPGFilter> THSVFilter::Create() const
{
    return std::make_unique<THSVFilter>();
}

TColor THSVFilter::FilterColor(TColor Color)
{
    double H, S, V, R, G, B;
    RGBToHSV(GetRValue(Color) / 255.0, GetGValue(Color) / 255.0, GetBValue(Color) / 255.0, H, S, V);
    if (H != UndefinedHue)
        H = MapHue(H, Tables[0]);
    S = Lookup(S, Tables[1]);
    // The same pairing as in THLSFilter, required by HSVToRGB.
    if (S == 0 || H == UndefinedHue) {
        S = 0;
        H = UndefinedHue;
    }
    // Value is mapped even for greys: with Tables[2][0] at 64, black becomes grey 64.
    V = Lookup(V, Tables[2]);
    HSVToRGB(H, S, V, R, G, B);
    return ColorOf(R, G, B);
}
