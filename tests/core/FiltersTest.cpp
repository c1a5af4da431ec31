// The filters and their application. Expected values are worked out by hand from the formulas
// (the working is in the comments), not computed by the code under test.

#include "imagelib/core/Filters.h"
#include "core/RandomPicture.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/PixelGraphic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// One number stands for all three channels, so an expected grey in the tables can be written as
// the single value its working gives: Grey(76) is (76,76,76).
TColor Grey(int V)
{
    return RGB(V, V, V);
}

// Comparing these texts compares the three channels alone and ignores whatever TColor holds above
// them. A failed check then prints "(245,235,225)" rather than one packed number.
std::string ColorText(TColor C)
{
    return "(" + std::to_string(GetRValue(C)) + "," + std::to_string(GetGValue(C)) + "," +
           std::to_string(GetBValue(C)) + ")";
}

// The first differing colour of two pictures, or an empty text when they show the same colours.
std::string FirstDifference(const TPixelGraphic &A, const TPixelGraphic &B)
{
    // The sizes must match before the loops run, since they take their bounds from A and ask B for
    // the same positions. Colours are compared, not stored values, so a 24-bit target can be held
    // against the paletted source it came from.
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight())
        return "sizes differ";
    for (int y = 0; y < A.GetHeight(); ++y)
        for (int x = 0; x < A.GetWidth(); ++x)
            if (A.GetPixelColor(x, y) != B.GetPixelColor(x, y))
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                       ColorText(A.GetPixelColor(x, y)) + " and " + ColorText(B.GetPixelColor(x, y));
    return {};
}

// GetKernel takes the column first, while the result is indexed by row first, so that expected
// kernels can be written the way they look. A width of 3 and a height of 2 give {{0, 0, 0}, {0, 0,
// 0}}.
std::vector<std::vector<int>> KernelRows(const TConvFilter &F)
{
    std::vector<std::vector<int>> rows(std::size_t(F.GetHeight()));
    for (int i = 0; i < F.GetHeight(); ++i)
        for (int j = 0; j < F.GetWidth(); ++j)
            rows[std::size_t(i)].push_back(F.GetKernel(j, i));
    return rows;
}

// Tests use this next to EXPECT_THROW, which runs the same call once more, so a call passed here
// must fail the same way each time. A call that does not throw gives "(no exception)", which then
// fails the text comparison. Exceptions not derived from std::exception pass through.
template <class F> std::string MessageOf(F &&Call)
{
    try {
        Call();
    } catch (const std::exception &E) {
        return E.what();
    }
    return "(no exception)";
}

} // namespace

// Errors -------------------------------------------------------------------------------------------

TEST(Filters, ErrorsRaiseTheirClassesWithTheirTexts)
{
    TPixelGraphic Picture;
    Picture.SetSize(2, 2, pgbc24);
    TConvFilter Conv;
    // A convolution reads neighbours that an in-place run could already have overwritten, so
    // source and target must differ. Filters that look at one colour at a time have no such limit:
    // later tests apply the negative and the gamma curve in place.
    EXPECT_THROW(Picture.ApplyFilter(Conv, Picture), EPGFilter);
    EXPECT_EQ(MessageOf([&] { Picture.ApplyFilter(Conv, Picture); }),
              "Cannot apply this filter to a source that is identical to the target");
    double R, G, B;
    // Saturation 0 means a grey, and a grey has no hue, so a real hue beside it is a
    // contradiction. The order of arguments differs between the spaces: saturation comes second in
    // HSV and third in HLS. Hue 0 is refused as well, since it is red and not a mark for "no hue".
    EXPECT_THROW(HSVToRGB(120, 0, 0.5, R, G, B), EPGSaturationHue);
    EXPECT_THROW(HLSToRGB(120, 0.5, 0, R, G, B), EPGSaturationHue);
    EXPECT_EQ(MessageOf([&] { HSVToRGB(0, 0, 0.5, R, G, B); }), "Saturation=0 and Hue defined");

    // All cases work on the one Conv, in order, and each runs twice in the loop below. Asking for
    // column 1 fails only while the width is still 1, so every case relies on the refused calls
    // before it having changed nothing. The distribution and blur set-ups derive a size from their
    // spread or radius, and a bad one is reported with the same text as a bad SetWidth.
    const struct
    {
        const char *What;
        std::function<void()> Call;
        const char *Text;
    } Cases[] = {
        {"width 0", [&] { Conv.SetWidth(0); }, "TConvFilter.Width out of range"},
        {"width 100", [&] { Conv.SetWidth(100); }, "TConvFilter.Width out of range"},
        {"height 0", [&] { Conv.SetHeight(0); }, "TConvFilter.Height out of range"},
        {"height 100", [&] { Conv.SetHeight(100); }, "TConvFilter.Height out of range"},
        {"cell past the width", [&] { Conv.GetKernel(1, 0); }, "X, Y index out of range"},
        {"cell above", [&] { Conv.SetKernel(0, -1, 5); }, "X, Y index out of range"},
        {"a shape too wide to hold", [&] { Conv.SetDistribution(dsGaussian, true, 40); },
         "TConvFilter.Width out of range"},
        {"a shape without spread", [&] { Conv.SetDistribution(dsTent, false, 0); },
         "TConvFilter.Width out of range"},
        {"a blur too wide to hold", [&] { Conv.SetupBlur(1e12, 100); }, "TConvFilter.Width out of range"},
    };
    for (const auto &C : Cases) {
        EXPECT_THROW(C.Call(), EPGConvFilter) << C.What;
        EXPECT_EQ(MessageOf(C.Call), C.Text) << C.What;
    }
    EXPECT_EQ(Conv.GetWidth(), 1);
    EXPECT_EQ(Conv.GetKernel(0, 0), 1) << "a refused size leaves the kernel alone";
}

TEST(Filters, ANewSizeClearsTheWholeKernel)
{
    TConvFilter Conv;
    // The new filter's single cell of 1 is not carried into the wider kernel. Cells therefore have
    // to be set after the size, or a later change of size wipes them.
    Conv.SetWidth(3);
    EXPECT_EQ(KernelRows(Conv), (std::vector<std::vector<int>>{{0, 0, 0}}));
    Conv.SetKernel(2, 0, 7);
    Conv.SetWidth(3);
    EXPECT_EQ(Conv.GetKernel(2, 0), 7) << "the same width changes nothing";
    // Only the height changes here, yet the 7 in the first row goes too: the whole kernel is
    // cleared, not just the row that was added.
    Conv.SetHeight(2);
    EXPECT_EQ(KernelRows(Conv), (std::vector<std::vector<int>>{{0, 0, 0}, {0, 0, 0}}));
}

TEST(Filters, CreateMakesAFilterOfTheSameClassAtItsDefaults)
{
    TBCGFilter Bcg;
    // Gamma 2, a 5 x 5 blur kernel and unweighted grey all lie away from the defaults. If Create
    // copied the settings, the checks for 1.0, {1} and true at the end would fail.
    Bcg.SetGamma(2);
    TConvFilter Conv;
    Conv.SetupBlur(2, 50);
    THSVFilter Hsv;
    Hsv.Tables[0].fill(9);
    TGrayScaleFilter Grey;
    Grey.SetRGBWeighting(false);
    TPGFilter Base;
    TNegativeFilter Negative;
    TRGBFilter Rgb;
    TCMYFilter Cmy;
    TYCbCrFilter YCbCr;
    THLSFilter Hls;
    TXXXFilter Tables;
    for (const TPGFilter *F : std::initializer_list<const TPGFilter *>{
             &Bcg, &Conv, &Hsv, &Grey, &Base, &Negative, &Rgb, &Cmy, &YCbCr, &Hls, &Tables}) {
        // The loop holds base pointers, so typeid of the dereferenced pointer gives the class of
        // the object itself. A Create inherited without an override in some class would return its
        // parent's class and be caught here.
        const std::unique_ptr<TPGFilter> New = F->Create();
        EXPECT_EQ(typeid(*New), typeid(*F)) << typeid(*F).name();
        EXPECT_EQ(New->IsColorFilter(), F->IsColorFilter()) << typeid(*F).name();
    }
    EXPECT_EQ(dynamic_cast<TBCGFilter &>(*Bcg.Create()).GetGamma(), 1.0);
    // The default brightness is 1 and not 0, so a new TBCGFilter is not neutral: it lifts every
    // level by 3 until the top is reached, as the curve test shows.
    EXPECT_EQ(dynamic_cast<TBCGFilter &>(*Bcg.Create()).GetBrightness(), 1);
    EXPECT_EQ(dynamic_cast<TConvFilter &>(*Conv.Create()).Kernel(), std::vector<int>{1});
    EXPECT_EQ(dynamic_cast<THSVFilter &>(*Hsv.Create()).Tables[0][9], 9);
    EXPECT_TRUE(dynamic_cast<TGrayScaleFilter &>(*Grey.Create()).GetRGBWeighting());
    EXPECT_FALSE(Conv.IsColorFilter());
    EXPECT_FALSE(Base.IsColorFilter());
    // FilterColor of the base returns its input, yet applying the base below gives zeros. A filter
    // that is not a colour filter therefore does not get its pixels from FilterColor, and a new
    // class of that kind has to supply them in another way.
    EXPECT_EQ(Base.FilterColor(RGB(1, 2, 3)), RGB(1, 2, 3)) << "the base leaves a colour as it is";
    TPixelGraphic Source, Target;
    FillRandom(Source, 3, 2, pgbc24, 1);
    Target.ApplyFilter(Base, Source);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Target.GetPixelColor(x, y), 0u) << "the base's pixels are 0";
}

// Kernel set-ups -------------------------------------------------------------------------------------

TEST(Filters, KernelSetupsGiveTheirCellsOffsetsBiasAndScale)
{
    using K = std::vector<std::vector<int>>;
    // Gaussian, s 0.75, by axes: g(1)/g(0) = exp(-1/1.125) = 0.4111, so 16 x 0.4111 = 6.58 -> 7,
    // corners 16 x 0.4111^2 = 2.70 -> 3; g(2)/g(0) = 0.0286 gives 0.46 -> 0, so the radius is 1.
    // The sum S is 16 + 4 x 7 + 4 x 3 = 56. Tent, s 0.75: a = 1.837, g(1)/g(0) = 1 - 1/a = 0.4557:
    // 7.29 -> 7, corners 3.32 -> 3, the same cells. Sharpen 70 %: Round(100 / 70 x 56) = 80.
    // Gaussian, s 1, by distance: d^2 = 0, 1, 2, 4, 5, 8 give 16, 9.70, 5.89, 2.17, 1.31, 0.29.
    const struct
    {
        const char *What;
        // The set-up receives a filter that already has other settings, so it has to write each
        // value the case checks, including those that end up at 0.
        std::function<void(TConvFilter &)> Setup;
        K Cells;
        // One number serves both axes because these kernels are square and centred. It is minus
        // the width div 2, the step from the pixel to the kernel's first cell: width 5 gives -2,
        // width 3 gives -1, width 1 gives 0.
        int Offset;
        // Scale multiplies the weighted mean, then Bias is added as a percentage of 255. The
        // contour kernel sums to 1, so an even area of grey 10 gives 10 x 250 + 255 for white, far
        // above 255, and 10 x -250 = -2500 for black, far below 0. Only pixels whose weighted sum
        // is negative move away from that background.
        double Bias, Scale;
    } Cases[] = {
        {"new filter", [](TConvFilter &F) { F = TConvFilter(); }, {{1}}, 0, 0, 1},
        {"rect, s 1",
         [](TConvFilter &F) { F.SetDistribution(dsRect, false, 1.0); },
         {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
         -1,
         0,
         1},
        // a = sqrt(3) x 1.2 = 2.08: x0 = 3, width 5; by distance only cells within 2.08 count:
        // 2 and 1.41 do, sqrt(5) = 2.24 and 2.83 do not.
        {"rect, s 1.2, by distance",
         [](TConvFilter &F) { F.SetDistribution(dsRect, true, 1.2); },
         {{0, 0, 1, 0, 0}, {0, 1, 1, 1, 0}, {1, 1, 1, 1, 1}, {0, 1, 1, 1, 0}, {0, 0, 1, 0, 0}},
         -2,
         0,
         1},
        {"gaussian, s 1, by distance",
         [](TConvFilter &F) { F.SetDistribution(dsGaussian, true, 1.0); },
         {{0, 1, 2, 1, 0}, {1, 6, 10, 6, 1}, {2, 10, 16, 10, 2}, {1, 6, 10, 6, 1}, {0, 1, 2, 1, 0}},
         -2,
         0,
         1},
        {"auto sharpen: tent, s 0.75, 70 %",
         [](TConvFilter &F) { F.SetupSharpen(dsTent, false, 0.75, 70); },
         {{-3, -7, -3}, {-7, 80, -7}, {-3, -7, -3}},
         -1,
         0,
         1},
        {"gaussian sharpen by distance, 70 %",
         [](TConvFilter &F) { F.SetupSharpen(dsGaussian, true, 0.75, 70); },
         {{-3, -7, -3}, {-7, 80, -7}, {-3, -7, -3}},
         -1,
         0,
         1},
        // 16 + Round((100 / 50 - 1) x 56) = 72
        {"smooth 50 %",
         [](TConvFilter &F) { F.SetupSmooth(dsGaussian, false, 0.75, 50); },
         {{3, 7, 3}, {7, 72, 7}, {3, 7, 3}},
         -1,
         0,
         1},
        {"smooth 100 %",
         [](TConvFilter &F) { F.SetupSmooth(dsGaussian, false, 0.75, 100); },
         {{3, 7, 3}, {7, 16, 7}, {3, 7, 3}},
         -1,
         0,
         1},
        // Round(100 / 70 x (56 - 16 + 1)) = Round(58.57) = 59
        {"detail 70 %",
         [](TConvFilter &F) { F.SetupDetail(dsGaussian, false, 0.75, 70); },
         {{-3, -7, -3}, {-7, 59, -7}, {-3, -7, -3}},
         -1,
         0,
         1},
        // -16 - (-56) + 1 = 41: the kernel sums to 1
        {"contour, white",
         [](TConvFilter &F) { F.SetupContour(dsGaussian, false, 0.75, 250, true); },
         {{-3, -7, -3}, {-7, 41, -7}, {-3, -7, -3}},
         -1,
         100,
         250},
        {"contour, black",
         [](TConvFilter &F) { F.SetupContour(dsGaussian, false, 0.75, 250, false); },
         {{-3, -7, -3}, {-7, 41, -7}, {-3, -7, -3}},
         -1,
         0,
         -250},
        // Every angle lands on the one cell: 360, and Round((100 / 100 - 1) x 360) = 0 more.
        {"blur, radius 0.3", [](TConvFilter &F) { F.SetupBlur(0.3, 100); }, {{360}}, 0, 0, 1},
        {"blur, radius 0.3, 50 %", [](TConvFilter &F) { F.SetupBlur(0.3, 50); }, {{720}}, 0, 0, 1},
    };
    for (const auto &C : Cases) {
        TConvFilter F;
        // The odd offset and bias must be gone after the set-up. A set-up that left them alone
        // would report 5 or 3 instead of the expected value.
        F.SetXOffset(5);
        F.SetBias(3);
        C.Setup(F);
        EXPECT_EQ(KernelRows(F), C.Cells) << C.What;
        EXPECT_EQ(F.GetXOffset(), C.Offset) << C.What;
        EXPECT_EQ(F.GetYOffset(), C.Offset) << C.What;
        EXPECT_EQ(F.GetBias(), C.Bias) << C.What;
        EXPECT_EQ(F.GetScale(), C.Scale) << C.What;
    }
}

TEST(Filters, BlurOfRadiusTwoIsARingAroundAWeightedCentre)
{
    TConvFilter F;
    F.SetupBlur(2, 50);
    // A wrong width has to end the test here, because the loops below read cells up to (4,4), and
    // reading outside the kernel throws.
    ASSERT_EQ(F.GetWidth(), 5);
    EXPECT_EQ(F.GetXOffset(), -2);
    // No angle lands on the centre (|2 sin a| < 0.5 makes |2 cos a| > 1.9), so it holds only the
    // Round((100 / 50 - 1) x 360) = 360 added to the ring's 360 hits.
    EXPECT_EQ(F.GetKernel(2, 2), 360);
    // Each of the 360 whole degrees adds one hit to the ring, and the centre adds another 360. The
    // ring then has 360 of 720, which is the 50 % asked for.
    int Sum = 0;
    for (int v : F.Kernel())
        Sum += v;
    EXPECT_EQ(Sum, 720);
    // These four cells lie two steps from the centre along the axes, where the angles 0, 90, 180
    // and 270 land.
    for (auto [Col, Row] : {std::pair{2, 0}, {2, 4}, {0, 2}, {4, 2}})
        EXPECT_GT(F.GetKernel(Col, Row), 0) << Col << "," << Row;
    // An angle and the one half a turn further land on opposite cells, so (0,1) must hold as many
    // hits as (4,3).
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(F.GetKernel(j, i), F.GetKernel(4 - j, 4 - i))
                << "the ring is symmetric at " << j << "," << i;
}

// Colour filters -------------------------------------------------------------------------------------

TEST(Filters, ColourFiltersGiveTheirColours)
{
    TNegativeFilter Negative;
    TGrayScaleFilter Weighted;
    TGrayScaleFilter Plain;
    Plain.SetRGBWeighting(false);
    TRGBFilter Rgb;
    // Only red and blue get new tables. Green keeps the table a new filter starts with, which maps
    // each level to itself, and so the case below expects its 20 back.
    for (int i = 0; i < 256; ++i) {
        Rgb.Tables[0][i] = std::uint8_t(255 - i);
        Rgb.Tables[2][i] = 255;
    }
    TCMYFilter Cmy;
    // Cyan is 255 minus red, so halving the cyan table brightens red. The other two tables stay as
    // they are, and green and blue come through unchanged.
    for (int i = 0; i < 256; ++i)
        Cmy.Tables[0][i] = std::uint8_t(i / 2);
    THSVFilter HueTurn; // every hue position moved by 128 of 256: half a turn
    for (int i = 0; i < 256; ++i)
        HueTurn.Tables[0][i] = std::uint8_t((i + 128) & 255);
    THLSFilter White;
    // Table 1 is lightness here, while in THSVFilter table 2 is the value. Full lightness is white
    // and value 0 is black whatever the hue and saturation, which makes the result independent of
    // the input colour.
    White.Tables[1].fill(255);
    THSVFilter Black;
    Black.Tables[2].fill(0);
    TYCbCrFilter Dark;
    Dark.Tables[0].fill(0);

    const struct
    {
        const char *What;
        // A reference keeps the filter's own class. Held by value it would be cut down to the
        // base, whose FilterColor returns the colour it was given.
        TPGFilter &Filter;
        TColor In, Out;
    } Cases[] = {
        {"negative", Negative, RGB(10, 20, 30), RGB(245, 235, 225)},
        // (897 x 255) div 1000 = 228, div 3 = 76
        {"grey, weighted red", Weighted, RGB(255, 0, 0), Grey(76)},
        // (8970 + 352200 + 17100) div 1000 = 378, div 3 = 126
        {"grey, weighted", Weighted, RGB(10, 200, 50), Grey(126)},
        {"grey, plain red", Plain, RGB(255, 0, 0), Grey(85)},
        {"rgb tables", Rgb, RGB(10, 20, 30), RGB(245, 20, 255)},
        // 255 - t1[255 - 200] = 255 - 27
        {"cmy tables", Cmy, RGB(200, 20, 30), RGB(228, 20, 30)},
        // red: H 0 lies at position 128, which maps to 0: H' = -180 + 360 = 180, cyan
        {"hue half a turn, red", HueTurn, RGB(255, 0, 0), RGB(0, 255, 255)},
        // green: H 120 at 213.33; t1 213 = 85, t1 214 = 86: 85.33 x 360 / 256 - 180 = -60 -> 300
        {"hue half a turn, green", HueTurn, RGB(0, 255, 0), RGB(255, 0, 255)},
        {"hls lightness all 255", White, RGB(30, 140, 90), RGB(255, 255, 255)},
        {"hsv value all 0", Black, RGB(30, 140, 90), RGB(0, 0, 0)},
        {"ycbcr luma all 0 on grey", Dark, Grey(77), Grey(0)},
    };
    for (const auto &C : Cases)
        EXPECT_EQ(ColorText(C.Filter.FilterColor(C.In)), ColorText(C.Out)) << C.What;
}

TEST(Filters, BrightnessContrastGammaCurve)
{
    // x = 255 (i / 255)^G; x = (x - 127.5) C + 127.5; x += B x 2.55; limited to -1..256; rounded
    // half to even.
    const struct
    {
        int Brightness;
        double Contrast, Gamma;
        // The two contrast cases tell the rounding apart: (100 - 127.5) x 2 + 127.5 = 72.5 gives
        // 72 and the next level's 74.5 gives 74, where rounding halves up would give 73 and 75.
        int In, Out;
    } Cases[] = {
        {0, 1, 2, 128, 64},   // 255 x 0.50196^2 = 64.25
        {0, 1, 0.5, 64, 128}, // 255 x sqrt(0.25098) = 127.75
        {0, 2, 1, 100, 72},   // 72.5, half to even
        {0, 2, 1, 101, 74},   // 74.5, half to even
        {0, 0.5, 1, 0, 64},   // 63.75
        {10, 1, 1, 250, 255}, // 275.5 -> 256
        {-10, 1, 1, 20, 0},   // -5.5 -> -1
        {1, 1, 1, 0, 3},      // 2.55
        {1, 1, 1, 252, 255},  // 254.55 -> 255
        {1, 1, 1, 253, 255},
    };
    for (const auto &C : Cases) {
        TBCGFilter F;
        F.SetBrightness(C.Brightness);
        F.SetContrast(C.Contrast);
        F.SetGamma(C.Gamma);
        // The curve is built after all three setters, so that its 256 entries come from the
        // complete settings of the case.
        F.BuildCurve();
        EXPECT_EQ(F.Curve()[std::size_t(C.In)], C.Out)
            << "B " << C.Brightness << " C " << C.Contrast << " G " << C.Gamma << " at " << C.In;
    }
    TBCGFilter Default, Neutral;
    Neutral.SetBrightness(0);
    Default.BuildCurve();
    Neutral.BuildCurve();
    // Brightness 1 adds 2.55, and i + 2.55 always rounds to i + 3. From level 252 on the sum would
    // reach or pass 255, so the curve stays there. At brightness 0 each entry is its own index.
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(Neutral.Curve()[std::size_t(i)], i);
        EXPECT_EQ(Default.Curve()[std::size_t(i)], std::min(i + 3, 255))
            << "the default brightness of 1 at " << i;
    }
    // With UseY the curve moves only the luma: a grey stays grey, one step through the curve.
    Default.SetUseY(true);
    EXPECT_EQ(ColorText(Default.FilterColor(Grey(100))), ColorText(Grey(103)));
    // A coloured pixel is used here because greys alone would not show a change in the colour
    // differences. With a luma left as it was, all three channels have to come back exactly.
    Neutral.SetUseY(true);
    EXPECT_EQ(ColorText(Neutral.FilterColor(RGB(12, 200, 99))), ColorText(RGB(12, 200, 99)));
}

TEST(Filters, IdentityTablesLeaveColoursAndGreysStayGreyUnderAnyHueTable)
{
    THSVFilter Hsv;
    THLSFilter Hls;
    TRGBFilter Rgb;
    TCMYFilter Cmy;
    THSVFilter AnyHue;
    THLSFilter AnyHueHls;
    // The fixed seed gives the same tables in every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 256; ++i) {
        AnyHue.Tables[0][i] = std::uint8_t(random());
        AnyHueHls.Tables[0][i] = std::uint8_t(random());
    }
    // The steps 17, 15 and 51 all divide 255, so each channel meets both 0 and 255. That makes 16
    // x 18 x 6 = 1728 colours. HSV and HLS have to return them exactly, although they pass through
    // floating point on the way.
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 51) {
                const TColor C = RGB(r, g, b);
                for (TPGFilter *F : std::initializer_list<TPGFilter *>{&Hsv, &Hls, &Rgb, &Cmy})
                    ASSERT_EQ(ColorText(F->FilterColor(C)), ColorText(C)) << typeid(*F).name();
            }
    // A grey has no hue to look up, so the random hue tables must not reach it. Treating the
    // missing hue as some position in the table would risk tinting greys.
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(AnyHue.FilterColor(Grey(v)), Grey(v));
        EXPECT_EQ(AnyHueHls.FilterColor(Grey(v)), Grey(v));
    }
    // The identity YCbCr tables change a colour by at most one level: the conversion's
    // coefficients are rounded to three places.
    TYCbCrFilter YCbCr;
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 51) {
                const TColor Out = YCbCr.FilterColor(RGB(r, g, b));
                ASSERT_LE(std::abs(GetRValue(Out) - r), 1) << ColorText(RGB(r, g, b));
                ASSERT_LE(std::abs(GetGValue(Out) - g), 1) << ColorText(RGB(r, g, b));
                ASSERT_LE(std::abs(GetBValue(Out) - b), 1) << ColorText(RGB(r, g, b));
            }
}

TEST(Filters, ColourSpaceRoundTripsStayWithinOneLevel)
{
    // Steps of 15 give 18 levels a channel, both ends included, and so 5832 colours for each of
    // the three spaces.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15) {
                const double R = r / 255.0, G = g / 255.0, B = b / 255.0;
                double X, Y, Z, R2, G2, B2;
                // The lambda holds references, so each call checks whatever R2, G2 and B2 contain
                // at that moment and must follow its own conversion. A failed ASSERT leaves only
                // the lambda: the loops go on to the next space and colour.
                auto check = [&](const char *Space) {
                    ASSERT_NEAR(R2 * 255, r, 1) << Space << " " << r << "," << g << "," << b;
                    ASSERT_NEAR(G2 * 255, g, 1) << Space << " " << r << "," << g << "," << b;
                    ASSERT_NEAR(B2 * 255, b, 1) << Space << " " << r << "," << g << "," << b;
                };
                RGBToHSV(R, G, B, X, Y, Z);
                // The exact comparison works because UndefinedHue is a mark and not a computed
                // angle. Greys must get it, since HSVToRGB refuses any real hue at saturation 0,
                // and other colours must not.
                EXPECT_EQ(X == UndefinedHue, r == g && g == b);
                HSVToRGB(X, Y, Z, R2, G2, B2);
                check("HSV");
                RGBToHLS(R, G, B, X, Y, Z);
                HLSToRGB(X, Y, Z, R2, G2, B2);
                check("HLS");
                RGBToYCbCr(R, G, B, X, Y, Z);
                YCbCrToRGB(X, Y, Z, R2, G2, B2);
                check("YCbCr");
            }
    // Hand-worked points: orange (1, 0.5, 0) has H 30, S 1, V 1; in HLS L 0.5, S 1.
    double H, S, V;
    // Hue here is 60 x (G - B) / (max - min) = 60 x 0.5 / 1 = 30.
    RGBToHSV(1, 0.5, 0, H, S, V);
    EXPECT_DOUBLE_EQ(H, 30);
    EXPECT_DOUBLE_EQ(S, 1);
    EXPECT_DOUBLE_EQ(V, 1);
    // HLS puts lightness before saturation, so V takes the lightness in this call: (1 + 0) / 2 =
    // 0.5.
    RGBToHLS(1, 0.5, 0, H, V, S);
    EXPECT_DOUBLE_EQ(V, 0.5);
    EXPECT_DOUBLE_EQ(S, 1);
    std::uint8_t C, M, Ye;
    RGBToCMY(10, 20, 30, C, M, Ye);
    EXPECT_EQ((std::vector<int>{C, M, Ye}), (std::vector<int>{245, 235, 225}));
    // The four calls cover the four stretches of the curve: low after the fall (330), rising (30),
    // falling (200) and high (100). Hues outside 0 to 360 are brought back by one turn first.
    EXPECT_DOUBLE_EQ(HLSValue(0.2, 0.8, -30), 0.2) << "330 after one addition of 360";
    EXPECT_DOUBLE_EQ(HLSValue(0.2, 0.8, 390), 0.5) << "30 after one subtraction: 0.2 + 0.6 x 30 / 60";
    EXPECT_DOUBLE_EQ(HLSValue(0.2, 0.8, 200), 0.6) << "0.2 + 0.6 x 40 / 60";
    EXPECT_DOUBLE_EQ(HLSValue(0.2, 0.8, 100), 0.8);
}

// Application -----------------------------------------------------------------------------------------

namespace {

// A filter of a class the library does not know is run pixel by pixel on the calling thread,
// exactly in the storing order: the reference for the library's own, faster runs.
class TPlainConv : public TConvFilter
{
};
// Nothing is overridden, so its colours are those of TNegativeFilter. Only the exact class
// differs, which is what sends it down the general way; a dynamic_cast to the parent would still
// succeed.
class TPlainNegative : public TNegativeFilter
{
};
class TPlainHSV : public THSVFilter
{
};

// Settings are carried over for convolutions and HSV filters only. Anything else comes back as a
// plain negative, so a further filter class in the comparison below needs its own branch here, or
// it would be compared with the wrong reference.
std::unique_ptr<TPGFilter> PlainCopyOf(const TPGFilter &F)
{
    if (auto *C = dynamic_cast<const TConvFilter *>(&F)) {
        auto P = std::make_unique<TPlainConv>();
        // Assigning through the parent's reference copies the kernel and the other settings while
        // the object stays a TPlainConv. Making a copy of *C directly would give the library's
        // class again.
        static_cast<TConvFilter &>(*P) = *C;
        return P;
    }
    if (auto *H = dynamic_cast<const THSVFilter *>(&F)) {
        auto P = std::make_unique<TPlainHSV>();
        static_cast<THSVFilter &>(*P) = *H;
        return P;
    }
    return std::make_unique<TPlainNegative>();
}

struct TProgressLog
{
    // Counts rather than flags, so that a start or end reported twice is noticed as well as one
    // left out.
    int Starts = 0, Ends = 0;
    std::vector<std::pair<int, int>> Steps;
    bool OtherThread = false;
    // Steps count from 0, so -1 matches none of them and the run goes to its end. The step that
    // does match is still logged before the run stops.
    int AbortAt = -1;
    // The callbacks keep a pointer to this log, so it must stay alive and in place for every run
    // of the picture it is attached to. The calling thread is noted here, not at the start of the
    // run, so Attach belongs on the thread that will call ApplyFilter.
    void Attach(TPixelGraphic &G)
    {
        const auto Main = std::this_thread::get_id();
        G.SetOnProgressStart([this](TPixelGraphic *) { ++Starts; });
        G.SetOnProgressEnd([this](TPixelGraphic *) { ++Ends; });
        G.SetOnProgress([this, Main](TPixelGraphic *, int Step, int Max, bool &Abort) {
            OtherThread |= std::this_thread::get_id() != Main;
            Steps.emplace_back(Step, Max);
            Abort = Step == AbortAt;
        });
    }
};

} // namespace

TEST(ApplyFilter, NegativeOfAGreyPictureInPlaceChangesOnlyItsPalette)
{
    TPixelGraphic G;
    G.SetSize(5, 3, pgbc4);
    G.SetPaletteIdent(pGray16);
    // Fifteen pixels get the indices 0 to 14, so a pixel whose index moved would be noticed.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            G.SetPixel(x, y, (x + 5 * y) & 15);
    TProgressLog Log;
    Log.Attach(G);
    TNegativeFilter Negative;
    G.ApplyFilter(Negative, G);
    EXPECT_EQ(G.GetBitCount(), pgbc4);
    // Entry i of the 16-grey palette is level 17 x i. Entry 3 goes from 51 to 204, and 15 goes
    // from 255 to 0.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(G.GetPaletteEntry(i), Grey(255 - 17 * i)) << i;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(G.GetPixel(x, y), (x + 5 * y) & 15);
    EXPECT_EQ(Log.Starts + Log.Ends + int(Log.Steps.size()), 0) << "the palette path reports no progress";
}

TEST(ApplyFilter, PalettePathTakesTheSourceWhenTheTargetIsDeepEnough)
{
    TPixelGraphic Source, Target;
    FillRandom(Source, 6, 4, pgbc4, 3);
    // The target starts deeper than the source and with another size and palette, none of which
    // may remain after the run.
    Target.SetSize(1, 1, pgbc8);
    Target.SetPaletteIdent(pGray256);
    TNegativeFilter Negative;
    Target.ApplyFilter(Negative, Source);
    EXPECT_EQ(Target.GetBitCount(), pgbc4) << "the target takes the source's depth";
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            // The two checks belong together: an unchanged index with a filtered colour means that
            // the palette was filtered and the pixels were copied.
            EXPECT_EQ(Target.GetPixel(x, y), Source.GetPixel(x, y));
            EXPECT_EQ(Target.GetPixelColor(x, y), Negative.FilterColor(Source.GetPixelColor(x, y)));
        }
}

TEST(ApplyFilter, IdentityKernelLeavesPicturesUnchanged)
{
    // A convolution does not work on single colours, so it cannot take the palette path, and the
    // target comes out at 24 bits even for a source of 1 bit. Nine pixels a row make the 1-bit
    // source cross a byte boundary.
    for (TPGBitCount Depth : {pgbc24, pgbc8, pgbc4, pgbc1}) {
        TPixelGraphic Source, Target;
        FillRandom(Source, 9, 5, Depth, 11);
        TConvFilter Identity;
        Target.ApplyFilter(Identity, Source);
        EXPECT_EQ(Target.GetBitCount(), pgbc24);
        EXPECT_EQ(FirstDifference(Target, Source), "") << BitsPerPixelOf(Depth) << " bits";
    }
}

TEST(ApplyFilter, ConvolutionRenormalisesAtTheEdgesAndRoundsHalfToEven)
{
    // Ones over 3 x 3; each pixel is the rounded mean of the pixels inside the picture:
    // corner (0,0): (10 + 20 + 40 + 50) / 4 = 30; (1,0): 210 / 6 = 35; (2,0): 160 / 4 = 40;
    // (0,1): 270 / 6 = 45; centre 451 / 9 = 50.1; (2,1): 331 / 6 = 55.2; (0,2): 240 / 4 = 60;
    // (1,2): 391 / 6 = 65.2; (2,2): 281 / 4 = 70.25.
    const int In[3][3] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 91}};
    // Dividing by all nine weights would darken the border: corner (0,0) would be 120 / 9 = 13
    // instead of 30.
    const int Out[3][3] = {{30, 35, 40}, {45, 50, 55}, {60, 65, 70}};
    TPixelGraphic Source, Target;
    Source.SetSize(3, 3, pgbc24);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            Source.SetPixelColor(x, y, Grey(In[y][x]));
    TConvFilter Box;
    Box.SetDistribution(dsRect, false, 1.0);
    Target.ApplyFilter(Box, Source);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(ColorText(Target.GetPixelColor(x, y)), ColorText(Grey(Out[y][x]))) << x << "," << y;

    // A pair of cells [1 1]: 1 and 2 give 1.5 -> 2; 2 and 3 give 2.5 -> 2; the last pixel has only
    // itself. Scale 2 and Bias 10 % (25.5): 2 x 2.5 + 25.5 = 30.5 -> 30.
    Source.SetSize(3, 1, pgbc24);
    // Red runs 1, 2, 3 and green 2, 3, 4, so one run covers both directions of rounding: at pixel
    // 0 red is 1.5 and rises to 2, green is 2.5 and falls to 2. Blue is constant and should stay
    // so.
    for (int x = 0; x < 3; ++x)
        Source.SetPixelColor(x, 0, RGB(x + 1, x + 2, 9));
    // The offset stays 0, which puts cell 0 on the pixel itself and cell 1 on its right neighbour.
    TConvFilter Pair;
    Pair.SetWidth(2);
    Pair.SetKernel(0, 0, 1);
    Pair.SetKernel(1, 0, 1);
    Target.ApplyFilter(Pair, Source);
    EXPECT_EQ(ColorText(Target.GetPixelColor(0, 0)), ColorText(RGB(2, 2, 9)));
    EXPECT_EQ(ColorText(Target.GetPixelColor(2, 0)), ColorText(RGB(3, 4, 9)));
    Pair.SetScale(2);
    Pair.SetBias(10);
    Target.ApplyFilter(Pair, Source);
    // The other channels follow the same way: green 2 x 3.5 + 25.5 = 32.5 gives 32, blue 2 x 9 +
    // 25.5 = 43.5 gives 44.
    EXPECT_EQ(ColorText(Target.GetPixelColor(1, 0)), ColorText(RGB(30, 32, 44)));
    // Weights that cancel out: the sum itself. [-1 1] over 1, 2 gives 1 (blue 9 - 9 = 0); the
    // last pixel has only the -1: -3 / -1 = 3.
    Pair.SetKernel(0, 0, -1);
    // Scale and bias outlast a run and have to be put back. With the old values the difference of
    // 1 would become 2 x 1 + 25.5 = 27.5.
    Pair.SetScale(1);
    Pair.SetBias(0);
    Target.ApplyFilter(Pair, Source);
    EXPECT_EQ(ColorText(Target.GetPixelColor(0, 0)), ColorText(RGB(1, 1, 0)));
    EXPECT_EQ(ColorText(Target.GetPixelColor(2, 0)), ColorText(RGB(3, 4, 9)));
}

TEST(ApplyFilter, PixelPathStoresIntoPalettedTargetsByNearestEntryOrDithering)
{
    // A ramp of greys: into the 256-grey palette every grey is an entry, so neither way moves it.
    TPixelGraphic Source;
    // The levels are 16x + y, from 0 to 16 x 15 + 3 = 243, all different and all within a channel.
    Source.SetSize(16, 4, pgbc24);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            Source.SetPixelColor(x, y, Grey(16 * x + y));
    // The source is deeper than the target, so there is no palette to filter and each pixel has to
    // be turned into an index. In the grey palette index and level agree: (3,2) has level 50 and
    // must end as 205.
    for (bool Dither : {false, true}) {
        TPixelGraphic Target;
        Target.SetSize(1, 1, pgbc8);
        Target.SetPaletteIdent(pGray256);
        Target.SetDither(Dither);
        TNegativeFilter Negative;
        Target.ApplyFilter(Negative, Source);
        ASSERT_EQ(Target.GetBitCount(), pgbc8);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(Target.GetPixel(x, y), 255 - (16 * x + y)) << x << "," << y << " dither " << Dither;
    }
}

TEST(ApplyFilter, OwnFiltersOnSeveralThreadsMatchThePixelByPixelRun)
{
    // Large enough for several threads; sources of every depth, targets 24-bit and dithered
    // 8-bit, kernels whose edges reach far past the picture.
    TConvFilter Sharpen, Wide, Offset, Contour, Huge;
    Sharpen.SetupSharpen(dsTent, false, 0.75, 70);
    Wide.SetupSmooth(dsGaussian, true, 2.0, 60); // 11 x 11
    // Eight weights from -3 to 4 lie to the right of the pixel and above it, none on it. In the
    // first two rows and the last two columns no cell falls inside the picture, and near them only
    // some do, so the sum of the weights used changes from place to place.
    Offset.SetWidth(4);
    Offset.SetHeight(2);
    for (int i = 0; i < 8; ++i)
        Offset.SetKernel(i % 4, i / 4, i - 3);
    Offset.SetXOffset(2);
    Offset.SetYOffset(-3);
    Contour.SetupContour(dsGaussian, false, 1.0, 300, true);
    // A white channel gives 255 x 16777216 = 4278190080, above the signed limit of 2147483647.
    Huge.SetKernel(0, 0, 1 << 24); // sums past 32 bits
    TConvFilter Heavy;             // sums within 32 bits, too many for a table of them
    Heavy.SetupSharpen(dsGaussian, false, 0.75, 70);
    // Multiplying by 500 brings the centre to 80 x 500 + 4 = 40004, and adding i makes the cells
    // differ from each other. The weights together stay near 60000, so even 255 times that is
    // about 15 million.
    for (int i = 0; i < 9; ++i)
        Heavy.SetKernel(i % 3, i / 3, Heavy.GetKernel(i % 3, i / 3) * 500 + i);
    THSVFilter Hsv;
    // The hue table wraps round three times because the byte drops what lies above 255, and the
    // saturation table runs backwards. The value table is left as it was.
    for (int i = 0; i < 256; ++i) {
        Hsv.Tables[0][i] = std::uint8_t(i * 3);
        Hsv.Tables[1][i] = std::uint8_t(255 - i);
    }
    TNegativeFilter Negative;
    // Sizes that give the cheap filters two threads or more and keep the wide kernel's
    // pixel-by-pixel run short.
    const struct
    {
        TPGFilter *Filter;
        int Width, Height;
    } Cases[] = {{&Sharpen, 380, 300}, {&Wide, 150, 90},   {&Offset, 380, 300}, {&Contour, 380, 300},
                 {&Huge, 60, 40},      {&Heavy, 380, 300}, {&Hsv, 380, 300},    {&Negative, 380, 300}};
    for (TPGBitCount SourceDepth : {pgbc24, pgbc8, pgbc1})
        for (const auto &C : Cases) {
            TPGFilter *F = C.Filter;
            for (TPGBitCount TargetDepth : {pgbc24, pgbc8}) {
                // Dithering and reading paletted rows are the same code for both runs: smaller
                // pictures show them.
                const int Part = (TargetDepth == pgbc24 ? 1 : 4) * (SourceDepth == pgbc24 ? 1 : 2);
                TPixelGraphic Source;
                FillRandom(Source, C.Width / Part, C.Height / Part, SourceDepth, 5);
                TPixelGraphic Fast, Plain;
                // Both targets start the same, so a difference can come only from the filter's
                // class. The 1 x 1 size makes each run set up the full picture itself.
                for (TPixelGraphic *T : {&Fast, &Plain}) {
                    T->SetSize(1, 1, TargetDepth);
                    if (TargetDepth == pgbc8)
                        T->SetPaletteIdent(pSpecial216);
                }
                Fast.ApplyFilter(*F, Source);
                auto P = PlainCopyOf(*F);
                Plain.ApplyFilter(*P, Source);
                EXPECT_EQ(FirstDifference(Fast, Plain), "")
                    << typeid(*F).name() << " from " << BitsPerPixelOf(SourceDepth) << " to "
                    << BitsPerPixelOf(TargetDepth) << " bits";
            }
        }
}

TEST(ApplyFilter, ProgressGoesByRowOnTheCallingThreadAndAbortKeepsTheRowsDone)
{
    for (bool Own : {true, false}) {
        TPixelGraphic Source;
        FillRandom(Source, 400, 280, pgbc24, 9);
        TConvFilter Sharpen;
        Sharpen.SetupSharpen(dsGaussian, false, 1.0, 80);
        // Create returns the library's class at its defaults, so the sharpening settings have to
        // be assigned afterwards. Both branches yield something derived from TConvFilter, which
        // the static_cast below relies on.
        auto Filter = Own ? std::unique_ptr<TPGFilter>(Sharpen.Create()) : PlainCopyOf(Sharpen);
        static_cast<TConvFilter &>(*Filter) = Sharpen;

        // This run has no callbacks and goes to the end. Its rows are the reference for those the
        // aborted run finished.
        TPixelGraphic Whole;
        Whole.ApplyFilter(*Filter, Source);
        TPixelGraphic Target;
        Target.SetSize(5, 5, pgbc24);
        TProgressLog Log;
        // The step of a row comes after the row is done, so stopping at step 120 keeps rows 0 to
        // 120 and logs 121 steps. Max is the last row, 279, not the number of rows.
        Log.AbortAt = 120;
        Log.Attach(Target);
        Target.ApplyFilter(*Filter, Source);
        EXPECT_EQ(Log.Starts, 1);
        EXPECT_EQ(Log.Ends, 1);
        EXPECT_FALSE(Log.OtherThread);
        ASSERT_EQ(Log.Steps.size(), 121u);
        for (int y = 0; y <= 120; ++y)
            EXPECT_EQ(Log.Steps[std::size_t(y)], std::make_pair(y, 279));
        // An aborted run has to finish the filter too, so that it does not keep pointing at a
        // source that may be gone before its next use.
        EXPECT_EQ(Filter->GetSource(), nullptr) << "EndFilter ran";
        for (int y = 0; y < 280; y += 7)
            for (int x = 0; x < 400; x += 3)
                ASSERT_EQ(Target.GetPixelColor(x, y), y <= 120 ? Whole.GetPixelColor(x, y) : 0)
                    << x << "," << y << (Own ? " own" : " plain");
    }
}

TEST(ApplyFilter, InPlaceTrueColourAbortLeavesTheRestAsItWas)
{
    TPixelGraphic G, Copy;
    FillRandom(G, 50, 20, pgbc24, 4);
    // The run overwrites G, so the colours the expected values are worked out from have to be
    // saved first.
    Copy.Assign(&G);
    TProgressLog Log;
    Log.AbortAt = 9;
    Log.Attach(G);
    TNegativeFilter Negative;
    G.ApplyFilter(Negative, G);
    // Rows 0 to 9 are negated and rows 10 to 19 keep the old picture. Clearing the target at the
    // start, as fits a separate one, would destroy the source here.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ(G.GetPixelColor(x, y),
                      y <= 9 ? Negative.FilterColor(Copy.GetPixelColor(x, y)) : Copy.GetPixelColor(x, y))
                << x << "," << y;
}

TEST(ApplyFilter, EmptySourcesGiveEmptyTargets)
{
    TPixelGraphic Source, Target;
    Target.SetSize(4, 4, pgbc24);
    // One side of 0 is enough to make a source empty, whatever the other side is.
    Source.SetSize(0, 3, pgbc24);
    TConvFilter Conv;
    Target.ApplyFilter(Conv, Source);
    EXPECT_EQ(Target.GetWidth(), 0);
    EXPECT_THROW(Source.ApplyFilter(Conv, Source), EPGFilter) << "refused before the size is looked at";
}

namespace {

// A source 51 pixels wide, which leaves row padding at every depth, and filters that take each
// way through a run: the library's own convolution, one of a class it does not know, and a
// colour filter into a paletted target.
struct TRunFilters
{
    TPixelGraphic Source;
    TConvFilter Sharpen;
    TPlainConv PlainSharpen;
    TNegativeFilter Negative;
    TRunFilters()
    {
        FillRandom(Source, 51, 9, pgbc24, 8);
        Sharpen.SetupSharpen(dsGaussian, true, 0.9, 60);
        // The copy comes after the set-up, so that both convolutions have the same kernel and
        // differ only in class.
        static_cast<TConvFilter &>(PlainSharpen) = Sharpen;
    }
};

} // namespace

TEST(ApplyFilter, ATargetOfTheSameSizeHasEveryByteWritten)
{
    // The target's old bytes, row padding included, are all 0xAB. Whatever path a run takes, no
    // old byte may survive.
    TRunFilters Run;
    TPGFilter &Sharpen = Run.Sharpen, &PlainSharpen = Run.PlainSharpen, &Negative = Run.Negative;
    const TPixelGraphic &Source = Run.Source;
    const struct
    {
        const char *What;
        TPGFilter &Filter;
        TPGBitCount Depth;
        bool Watched;
        // Used only when Watched is set, since an abort can come only from a progress callback. -1
        // lets the run finish.
        int AbortAt;
    } Cases[] = {
        {"own filter, unwatched", Sharpen, pgbc24, false, -1},
        {"own filter, watched", Sharpen, pgbc24, true, -1},
        {"own filter, aborted", Sharpen, pgbc24, true, 3},
        {"other filter", PlainSharpen, pgbc24, true, -1},
        {"other filter, aborted", PlainSharpen, pgbc24, true, 3},
        {"into 4 bits", Negative, pgbc4, false, -1},
        {"into 4 bits, aborted", Negative, pgbc4, true, 3},
    };
    for (const auto &C : Cases) {
        // Fresh has to grow to 51 x 9 during the run, while Reused has that size already and may
        // keep its memory.
        TPixelGraphic Fresh, Reused;
        Fresh.SetSize(1, 1, C.Depth);
        Reused.SetSize(51, 9, C.Depth);
        for (TPixelGraphic *T : {&Fresh, &Reused})
            if (C.Depth != pgbc24)
                T->SetPaletteIdent(pSys16);
        // The fill follows SetSize, which decides how many bytes there are, and is the last thing
        // to touch them before the run.
        std::memset(Reused.GetBits(), 0xAB, std::size_t(Reused.GetImageSize()));
        TProgressLog FreshLog, ReusedLog;
        if (C.Watched) {
            // Both runs stop at the same row, so the rows not reached can be compared byte by byte
            // as well.
            FreshLog.AbortAt = ReusedLog.AbortAt = C.AbortAt;
            FreshLog.Attach(Fresh);
            ReusedLog.Attach(Reused);
        }
        Fresh.ApplyFilter(C.Filter, Source);
        Reused.ApplyFilter(C.Filter, Source);
        // Unequal sizes must stop the test, as memcmp reads Fresh's number of bytes from both
        // pictures.
        ASSERT_EQ(Reused.GetImageSize(), Fresh.GetImageSize()) << C.What;
        EXPECT_EQ(std::memcmp(Reused.GetBits(), Fresh.GetBits(), std::size_t(Fresh.GetImageSize())), 0)
            << C.What;
        // For the aborted cases the last pixel lies in a row not reached and must be 0. For the
        // others the pixel is compared with itself, so this line asks nothing of them.
        EXPECT_EQ(Fresh.GetPixelColor(50, 8), C.AbortAt >= 0 ? TColor(0) : Fresh.GetPixelColor(50, 8))
            << C.What;
    }
}

TEST(ApplyFilter, AnAbortLeavesTheRowsNotReachedAsClearingTheTargetWould)
{
    // A target already of the source's size would have been cleared to its background, a new one
    // holds zeros.
    TRunFilters Run;
    const struct
    {
        const char *What;
        TPGFilter &Filter;
        TPGBitCount Depth;
        // A stored value, not always a colour: an RGB number at 24 bits but a palette index at 4
        // and 8 bits. The check below therefore reads it back with GetPixel.
        int Background;
    } Cases[] = {
        {"own filter", Run.Sharpen, pgbc24, 0x123456},
        {"other filter", Run.PlainSharpen, pgbc24, 0x123456},
        {"into 4 bits", Run.Negative, pgbc4, 5},
        {"into 8 bits", Run.Negative, pgbc8, 7},
    };
    for (const auto &C : Cases)
        for (bool Reused : {true, false}) {
            TPixelGraphic Target;
            // 51 x 9 is the source's size, so that target keeps its dimensions through the run;
            // the 2 x 2 one has to be resized.
            Target.SetSize(Reused ? 51 : 2, Reused ? 9 : 2, C.Depth);
            if (C.Depth != pgbc24)
                Target.SetPaletteIdent(C.Depth == pgbc4 ? pSys16 : pSpecial216);
            Target.SetBackgroundColorRaw(C.Background);
            TProgressLog Log;
            Log.AbortAt = 3;
            Log.Attach(Target);
            Target.ApplyFilter(C.Filter, Run.Source);
            // Stopping at step 3 leaves rows 4 to 8 without a result. They hold the background in
            // a reused target and 0 in a resized one, even though both were given the same
            // background.
            for (int y = 4; y < 9; ++y)
                for (int x = 0; x < 51; ++x)
                    ASSERT_EQ(Target.GetPixel(x, y), Reused ? C.Background : 0)
                        << C.What << (Reused ? ", reused" : ", new") << " at " << x << "," << y;
        }
}

TEST(ApplyFilter, InPlaceUnwatchedTrueColourFiltersEveryPixel)
{
    // Forty colours, each met many times over, among one-off ones: results a worker remembers
    // must be those of the colour asked.
    TPixelGraphic G, Copy;
    FillRandom(G, 300, 200, pgbc24, 6);
    std::mt19937 random(2);
    // About three pixels in four get a repeated colour, k x 0x10305 with k from 0 to 39. Its bytes
    // are k, 3k and 5k, at most 39, 117 and 195, so none carries into the next and the forty
    // colours are distinct.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            if (random() % 4 != 0)
                G.SetPixel(x, y, int(0x10305 * (random() % 40)));
    Copy.Assign(&G);
    TBCGFilter Curve;
    Curve.SetGamma(1.5);
    Curve.SetUseY(true);
    G.ApplyFilter(Curve, G);
    // FilterColor is asked afresh for every saved colour, so a result kept for one colour and
    // handed to another shows up at the pixel concerned.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(G.GetPixelColor(x, y), Curve.FilterColor(Copy.GetPixelColor(x, y))) << x << "," << y;
}

TEST(ApplyFilter, SettingsFarOutOfRangeGiveBoundedResults)
{
    TPixelGraphic Source;
    FillRandom(Source, 23, 7, pgbc24, 12);
    TPixelGraphic Black;
    Black.SetSize(23, 7, pgbc24);
    // The zeros are written explicitly, so the expected picture does not depend on what SetSize
    // leaves in its memory.
    std::memset(Black.GetBits(), 0, std::size_t(Black.GetImageSize()));

    // Smoothing at 0 % asks for an unbounded centre: it stays at the largest cell, which leaves
    // every pixel as it was (the other cells weigh less than a millionth of a level).
    TConvFilter Smooth, Blur;
    Smooth.SetupSmooth(dsGaussian, false, 1.0, 0);
    // 100 / 1e-300 is still finite, unlike the 100 / 0 of the smoothing, but 360 times it is far
    // beyond an int. Both must end at the largest int.
    Blur.SetupBlur(2, 1e-300);
    // An offset at either end of int puts every cell beside the picture: nothing is weighed.
    TConvFilter Left, Below, Right;
    for (TConvFilter *F : {&Left, &Below, &Right}) {
        F->SetWidth(3);
        F->SetHeight(3);
        for (int i = 0; i < 9; ++i)
            F->SetKernel(i % 3, i / 3, 1);
    }
    Left.SetXOffset(std::numeric_limits<int>::min());
    Below.SetYOffset(std::numeric_limits<int>::max());
    // From column 0 the kernel's third cell would lie at 2147483646 + 2 = 2147483648, one more
    // than an int holds. A sum that wrapped round would turn into a position far to the left
    // instead of one to the right.
    Right.SetXOffset(std::numeric_limits<int>::max() - 1);
    const struct
    {
        const char *What;
        TConvFilter &Filter;
        const TPixelGraphic &Expected;
        // The value the middle cell must hold before the run: the largest int where the set-up was
        // capped, and the 1 written above for the kernels with extreme offsets.
        int Centre;
    } Cases[] = {
        {"smoothing at 0 %", Smooth, Source, std::numeric_limits<int>::max()},
        {"blur at almost 0 %", Blur, Source, std::numeric_limits<int>::max()},
        {"offset at the lowest int", Left, Black, 1},
        {"offset at the highest int", Below, Black, 1},
        {"offset near the highest int", Right, Black, 1},
    };
    for (const auto &C : Cases) {
        EXPECT_EQ(C.Filter.GetKernel(C.Filter.GetWidth() / 2, C.Filter.GetHeight() / 2), C.Centre) << C.What;
        TPlainConv Plain;
        static_cast<TConvFilter &>(Plain) = C.Filter;
        // The library's own run and the pixel-by-pixel one are each held against the expected
        // picture, so an error they share is found too.
        for (TConvFilter *F : {&C.Filter, static_cast<TConvFilter *>(&Plain)}) {
            TPixelGraphic Target;
            Target.ApplyFilter(*F, Source);
            EXPECT_EQ(FirstDifference(Target, C.Expected), "") << C.What << (F == &Plain ? " (plain)" : "");
        }
    }

    // Brightness at the ends of int saturates the curve.
    for (int Brightness : {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        TBCGFilter F;
        F.SetBrightness(Brightness);
        F.BuildCurve();
        for (int i = 0; i < 256; i += 51)
            EXPECT_EQ(F.Curve()[std::size_t(i)], Brightness > 0 ? 255 : 0) << Brightness << " at " << i;
    }

    // A hue many turns round is the hue of its last turn; one too large to count turns in still
    // gives an answer.
    double R, G, B;
    // 810 less two turns is 90, halfway from yellow (60) to green (120): red has fallen to half,
    // green is full, blue is 0. These values are exact in a double, so they can be compared
    // directly.
    HSVToRGB(90 + 2 * 360, 1, 1, R, G, B);
    EXPECT_EQ(std::vector<double>({R, G, B}), std::vector<double>({0.5, 1, 0}));
    // Taking 360 from 1e300 or from infinity leaves the number as it was, so bringing the hue into
    // range one turn at a time would never end. The test asks only that the call returns, not for
    // a particular colour.
    for (double H : {1e300, std::numeric_limits<double>::infinity()})
        HSVToRGB(H, 0.5, 0.5, R, G, B);
}
