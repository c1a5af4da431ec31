#pragma once
// Pixel filters: small objects that give the result colour for a position of a source picture
// (FilterPixel) or for one colour (FilterColor). TPixelGraphic::ApplyFilter runs one over a whole
// picture. A filter is configured, then used by any number of runs, by one thread at a time;
// between BeginFilter and EndFilter it refers to the source, which the caller keeps alive.

#include "Types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TPixelGraphic;

// The value standing for the hue of a colour without saturation.
inline constexpr double UndefinedHue = 1e10;

// Colour spaces. Values run over 0..1, hues over 0..360 degrees (or UndefinedHue); Cb and Cr are
// centred on 0. A back conversion of saturation 0 with a defined hue raises EPGSaturationHue.
double MaxExt(double A, double B, double C);
double MinExt(double A, double B, double C);
void RGBToHSV(double R, double G, double B, double &H, double &S, double &V);
void HSVToRGB(double H, double S, double V, double &R, double &G, double &B);
void RGBToHLS(double R, double G, double B, double &H, double &L, double &S);
void HLSToRGB(double H, double L, double S, double &R, double &G, double &B);
double HLSValue(double M1, double M2, double Hue);
void RGBToYCbCr(double R, double G, double B, double &Y, double &Cb, double &Cr);
void YCbCrToRGB(double Y, double Cb, double Cr, double &R, double &G, double &B);
void RGBToCMY(std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t &C, std::uint8_t &M,
              std::uint8_t &Y);
void CMYToRGB(std::uint8_t C, std::uint8_t M, std::uint8_t Y, std::uint8_t &R, std::uint8_t &G,
              std::uint8_t &B);

// The weight shapes of the convolution set-ups, each with standard deviation StdDeviation.
enum TDistributionShape : std::uint8_t { dsGaussian, dsTent, dsRect };
double GaussDistribution(double X, double StdDeviation);
double TentDistribution(double X, double StdDeviation);
double RectDistribution(double X, double StdDeviation);

class TPGFilterClass
{
public:
    virtual ~TPGFilterClass() = default;
};

class TPGFilter : public TPGFilterClass
{
public:
    TPGFilter() = default;
    TPGFilter(const TPGFilter &) = default;
    TPGFilter &operator=(const TPGFilter &) = default;

    // The virtual constructor: a new filter of the same class with its settings at their defaults.
    virtual std::unique_ptr<TPGFilter> Create() const;
    virtual void BeginFilter(const TPixelGraphic &Source);
    // The result for position (X, Y) of the source, between BeginFilter and EndFilter: 0 here,
    // FilterColor of the source pixel's colour for every colour-only filter.
    virtual TColor FilterPixel(int X, int Y);
    virtual void EndFilter();
    // True when the result depends only on the pixel's own colour.
    virtual bool IsColorFilter() const;
    virtual TColor FilterColor(TColor Color);

    const TPixelGraphic *GetSource() const { return FSource; }

protected:
    // The colour the source shows at (X, Y); a paletted pixel past the end of a short palette
    // shows entry 0, as everywhere in the library.
    TColor SourceColor(int X, int Y) const;

private:
    const TPixelGraphic *FSource = nullptr;
};

class TNegativeFilter : public TPGFilter
{
public:
    std::unique_ptr<TPGFilter> Create() const override;
    bool IsColorFilter() const override;
    TColor FilterColor(TColor Color) override;
};

class TGrayScaleFilter : public TPGFilter
{
public:
    std::unique_ptr<TPGFilter> Create() const override;
    bool IsColorFilter() const override;
    TColor FilterColor(TColor Color) override;

    bool GetRGBWeighting() const { return FRGBWeighting; }
    void SetRGBWeighting(bool Value) { FRGBWeighting = Value; }

private:
    bool FRGBWeighting = true;
};

// Brightness (percent of 255 added), contrast (a factor about the middle 127.5) and gamma (the
// exponent of i / 255), through a curve built by BeginFilter.
class TBCGFilter : public TPGFilter
{
public:
    std::unique_ptr<TPGFilter> Create() const override;
    void BeginFilter(const TPixelGraphic &Source) override;
    bool IsColorFilter() const override;
    TColor FilterColor(TColor Color) override;

    bool GetUseY() const { return FUseY; }
    void SetUseY(bool Value) { FUseY = Value; }
    int GetBrightness() const { return FBrightness; }
    void SetBrightness(int Value) { FBrightness = Value; }
    double GetContrast() const { return FContrast; }
    void SetContrast(double Value) { FContrast = Value; }
    double GetGamma() const { return FGamma; }
    void SetGamma(double Value) { FGamma = Value; }
    // The curve of the settings, as BeginFilter builds it.
    void BuildCurve();
    const std::array<std::uint8_t, 256> &Curve() const { return FCurve; }

private:
    std::array<std::uint8_t, 256> FCurve{};
    bool FUseY = false;
    int FBrightness = 1;
    double FContrast = 1.0;
    double FGamma = 1.0;
};

using TFilterTable = std::array<std::uint8_t, 256>;

// The table filters: three tables over the channels of a colour space (index = input channel
// value or hue position, value = output), each the identity at creation.
class TXXXFilter : public TPGFilter
{
public:
    TXXXFilter();
    bool IsColorFilter() const override;

    std::array<TFilterTable, 3> Tables;
};

class TRGBFilter : public TXXXFilter
{
public:
    std::unique_ptr<TPGFilter> Create() const override;
    TColor FilterColor(TColor Color) override;
};

class TCMYFilter : public TXXXFilter
{
public:
    std::unique_ptr<TPGFilter> Create() const override;
    TColor FilterColor(TColor Color) override;
};

class TYCbCrFilter : public TXXXFilter
{
public:
    std::unique_ptr<TPGFilter> Create() const override;
    TColor FilterColor(TColor Color) override;
};

class THLSFilter : public TXXXFilter
{
public:
    std::unique_ptr<TPGFilter> Create() const override;
    TColor FilterColor(TColor Color) override;
};

class THSVFilter : public TXXXFilter
{
public:
    std::unique_ptr<TPGFilter> Create() const override;
    TColor FilterColor(TColor Color) override;
};

// A weighted neighbourhood: the kernel's cell (Col, Row) weighs the source pixel at
// (x + Col + XOffset, y + Row + YOffset). New filters are the identity.
class TConvFilter : public TPGFilter
{
public:
    TConvFilter();
    std::unique_ptr<TPGFilter> Create() const override;
    TColor FilterPixel(int X, int Y) override;

    int GetKernel(int Col, int Row) const;
    void SetKernel(int Col, int Row, int Value);
    int GetWidth() const { return FWidth; }
    void SetWidth(int Value);
    int GetHeight() const { return FHeight; }
    void SetHeight(int Value);
    int GetXOffset() const { return FXOffset; }
    void SetXOffset(int Value) { FXOffset = Value; }
    int GetYOffset() const { return FYOffset; }
    void SetYOffset(int Value) { FYOffset = Value; }
    // Percent of 255 added to each channel.
    double GetBias() const { return FBias; }
    void SetBias(double Value) { FBias = Value; }
    double GetScale() const { return FScale; }
    void SetScale(double Value) { FScale = Value; }
    // The cells row by row.
    const std::vector<int> &Kernel() const { return FKernel; }

    // Kernel set-ups; each also sets the offsets to centre the kernel, and Bias and Scale.
    void SetDistribution(TDistributionShape Shape, bool UseDistance, double StdDeviation);
    void SetupSharpen(TDistributionShape Shape, bool UseDistance, double StdDeviation, double Percent);
    void SetupDetail(TDistributionShape Shape, bool UseDistance, double StdDeviation, double Percent);
    void SetupSmooth(TDistributionShape Shape, bool UseDistance, double StdDeviation, double Percent);
    void SetupBlur(double Radius, double Percent);
    void SetupContour(TDistributionShape Shape, bool UseDistance, double StdDeviation, double Percent,
                      bool WhiteBackground);

private:
    // A changed size clears the whole kernel.
    void Resize(int Width, int Height, const char *Name);

    std::vector<int> FKernel;
    int FWidth = 1;
    int FHeight = 1;
    int FXOffset = 0;
    int FYOffset = 0;
    double FBias = 0;
    double FScale = 1;
};
