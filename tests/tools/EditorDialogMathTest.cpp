// The arithmetic of the editor's dialogs without windows: the radial adjustment, red-eye reduction,
// the effects preview's size and the resize aspect lock.
#include "gui/ViewTestSupport.h"
#include "tools/BarrelMath.h"
#include "tools/EditorDialogs.h"
#include "tools/NewEFX.h"
#include "tools/RedEye.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

std::string FirstDifference(const TPixelGraphic &A, const TPixelGraphic &B, int Tolerance = 0)
{
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight())
        return "sizes differ";
    for (int Y = 0; Y < A.GetHeight(); ++Y)
        for (int X = 0; X < A.GetWidth(); ++X) {
            const TColor P = A.GetPixelColor(X, Y), Q = B.GetPixelColor(X, Y);
            if (std::abs(GetRValue(P) - GetRValue(Q)) > Tolerance ||
                std::abs(GetGValue(P) - GetGValue(Q)) > Tolerance ||
                std::abs(GetBValue(P) - GetBValue(Q)) > Tolerance)
                return "at (" + std::to_string(X) + ", " + std::to_string(Y) + "): " + std::to_string(P) +
                       " vs " + std::to_string(Q);
        }
    return {};
}

// The correction as its formula reads: the angle of the point, the scaled radius along it, then the
// pixel itself where the sample falls in it, else the bilinear mix with weights summed before
// rounding.
std::unique_ptr<TPixelGraphic> BarrelByAngle(const TPixelGraphic &S, long double A, long double B,
                                             long double C, long double D)
{
    auto Angle = [](long double DX, long double DY) -> long double {
        const long double Pi = std::numbers::pi_v<long double>;
        if (DX == 0)
            return DY == 0 ? 0 : DY > 0 ? Pi / 2 : 3 * Pi / 2;
        if (DY == 0)
            return DX > 0 ? 0 : Pi;
        const long double T = std::atan(DY / DX);
        return DX < 0 ? T + Pi : DY < 0 ? T + 2 * Pi : T;
    };
    const int W = S.GetWidth(), H = S.GetHeight(), CX = W / 2, CY = H / 2;
    auto O = std::make_unique<TPixelGraphic>();
    O->SetSize(W, H, pgbc24);
    for (int X = 0; X < W; ++X)
        for (int Y = 0; Y < H; ++Y) {
            const long double DX = X - CX, DY = Y - CY, Rn = std::sqrt(DX * DX + DY * DY) / CX;
            const long double R = CX * Rn * (A * Rn * Rn * Rn + B * Rn * Rn + C * Rn + D);
            // A point on an axis stays on it: the sine of pi is not quite 0 in floating point.
            const long double SX = DX == 0 ? CX : std::cos(Angle(DX, DY)) * R + CX;
            const long double SY = DY == 0 ? CY : std::sin(Angle(DX, DY)) * R + CY;
            const int IX = int(SX), IY = int(SY);
            if (IX == X && IY == Y) {
                O->SetPixelColor(X, Y, S.GetPixelColor(X, Y));
                continue;
            }
            const long double FX = SX - IX, FY = SY - IY;
            const TColor P[4] = {S.GetPixelColor(IX, IY), S.GetPixelColor(IX + 1, IY),
                                 S.GetPixelColor(IX, IY + 1), S.GetPixelColor(IX + 1, IY + 1)};
            const long double Wt[4] = {(1 - FX) * (1 - FY), FX * (1 - FY), (1 - FX) * FY, FX * FY};
            int Channels[3];
            for (int Ch = 0; Ch < 3; ++Ch) {
                long double Sum = 0;
                for (int K = 0; K < 4; ++K)
                    Sum += ((P[K] >> (8 * Ch)) & 0xFF) * Wt[K];
                Channels[Ch] = int(std::clamp(std::nearbyint(Sum), 0.0L, 255.0L));
            }
            O->SetPixelColor(X, Y, RGB(Channels[0], Channels[1], Channels[2]));
        }
    return O;
}

} // namespace

TEST(BarrelTest, FollowsTheRadialFormulaAndKeepsThePictureForNeutralValues)
{
    const auto Source = MakePicture(41, 30, [](int X, int Y) { return RGB(6 * X, 8 * Y, (X * Y) % 256); });
    // Neutral values map every pixel onto itself.
    auto Same = BarrelPicture(*Source, {0, 0, 0, 1});
    EXPECT_EQ(FirstDifference(*Same, *Source), "");
    // The defaults and a stronger pincushion agree with the formula taken literally, up to the last
    // step of rounding where a sample falls on a pixel's edge.
    for (const TBarrelValues V : {TBarrelValues{}, TBarrelValues{0.05, -0.03, 0.02, 0.9}}) {
        SCOPED_TRACE(V.A);
        auto Ours = BarrelPicture(*Source, V);
        EXPECT_EQ(FirstDifference(*Ours, *BarrelByAngle(*Source, V.A, V.B, V.C, V.D), 2), "");
    }
    // A paletted source is sampled by its colours.
    TPixelGraphic Gray;
    Gray.SetSize(41, 30, pgbc8);
    Gray.SetPaletteIdent(pGray256);
    Gray.StretchFrom(*Source);
    EXPECT_EQ(FirstDifference(*BarrelPicture(Gray, {0, 0, 0, 1}), Gray), "");
}

TEST(BarrelTest, ClampsOvershootingSumsAndLeavesAOnePixelWidePictureAlone)
{
    // Scaling 1.3 on a 10-wide row samples column 1 at x = -0.2: weights 1.2 and -0.2 on columns 0
    // and 1 take a channel past its range, which must clamp rather than wrap.
    const struct
    {
        TColor Column0, Column1, Expected;
    } Cases[] = {
        {RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 255, 255)},
        {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0)},
        {RGB(200, 0, 100), RGB(100, 0, 100), RGB(220, 0, 100)},
    };
    for (const auto &Case : Cases) {
        const auto Source =
            MakePicture(10, 5, [&](int X, int) { return X == 0 ? Case.Column0 : Case.Column1; });
        auto Result = BarrelPicture(*Source, {0, 0, 0, 1.3});
        EXPECT_EQ(Result->GetPixelColor(1, 2), Case.Expected);
    }
    // One pixel wide there is no half width to measure distances by: the picture comes out as it is.
    const auto Thin = MakePicture(1, 7, [](int, int Y) { return RGB(30 * Y, 0, 9); });
    EXPECT_EQ(FirstDifference(*BarrelPicture(*Thin, {}), *Thin), "");
    // Values far out of range sample the background, without overflow.
    const auto Small = MakeSolid(8, 8, RGB(10, 20, 30));
    auto Far = BarrelPicture(*Small, {1e300, 0, 0, 1});
    EXPECT_EQ(Far->GetPixelColor(0, 0), Small->GetBackgroundColor());
    EXPECT_EQ(Far->GetPixelColor(4, 4), RGB(10, 20, 30));
}

TEST(RedEyeTest, BlackensRedPixelsWithinTheCircleOnly)
{
    const struct
    {
        int Position;
        TColor Pixel;
        bool Blackened;
    } Cases[] = {
        {0, RGB(150, 60, 60), true},   {0, RGB(100, 60, 60), false},   {0, RGB(150, 100, 60), false},
        {50, RGB(60, 120, 120), true}, {50, RGB(50, 120, 120), false}, {-50, RGB(150, 60, 60), false},
    };
    for (const auto &Case : Cases) {
        auto Eye = MakeSolid(40, 20, Case.Pixel);
        ReduceRedEye(*Eye, 100 - Case.Position, 100 + Case.Position, 100 + Case.Position);
        EXPECT_EQ(Eye->GetPixelColor(20, 10), Case.Blackened ? RGB(0, 0, 0) : Case.Pixel) << Case.Position;
    }
    // 40 x 20: radius 10 about (20, 10).
    auto Eye = MakeSolid(40, 20, RGB(200, 0, 0));
    ReduceRedEye(*Eye, 100, 100, 100);
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 0; X < 40; ++X) {
            const bool Inside = (X - 20) * (X - 20) + (Y - 10) * (Y - 10) <= 100;
            ASSERT_EQ(Eye->GetPixelColor(X, Y), Inside ? RGB(0, 0, 0) : RGB(200, 0, 0)) << X << ", " << Y;
        }
}

TEST(EffectsPreviewTest, FitsThePictureIntoItsSquareWithAtLeastOnePixel)
{
    const struct
    {
        int Width, Height;
        QSize Preview;
    } Cases[] = {
        {480, 240, {240, 120}}, {100, 300, {80, 240}}, {240, 240, {240, 240}},
        {1, 1000, {1, 240}},    {1000, 1, {240, 1}},   {5000, 3, {240, 1}},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(EffectsPreviewSize(Case.Width, Case.Height), Case.Preview)
            << Case.Width << " x " << Case.Height;
}

TEST(ResizeLockTest, KeepsTheProportionsRoundedHalfToEven)
{
    EXPECT_EQ(LockedSide(320, 640, 480), 240);
    EXPECT_EQ(LockedSide(100, 640, 480), 75);
    EXPECT_EQ(LockedSide(75, 480, 640), 100);
    EXPECT_EQ(LockedSide(1, 4, 2), 0); // 0.5 to even
    EXPECT_EQ(LockedSide(3, 4, 2), 2); // 1.5 to even
    EXPECT_EQ(LockedSide(5, 0, 10), std::nullopt);
    EXPECT_EQ(LockedSide(2000000000, 1, 2000000000), std::nullopt);
    EXPECT_EQ(WholeNumber(" 12 "), 12);
    EXPECT_EQ(WholeNumber(""), std::nullopt);
    EXPECT_EQ(WholeNumber("99999999999"), std::nullopt);
    EXPECT_EQ(RealNumber("-0.02"), -0.02);
    EXPECT_EQ(RealNumber("nan"), std::nullopt);
}
