// The convolution filter and its kernel set-ups.

#include "Exceptions.h"
#include "FilterMath.h"
#include "Filters.h"
#include "LangStr.h"
#include "PixelGraphic.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

using namespace filtermath;

// The normal density; StdDeviation must not be 0. Set-ups use it only relative to its value at 0.
double GaussDistribution(double X, double StdDeviation)
{
    const double S = StdDeviation;
    return std::exp(-X * X / (2 * S * S)) / (S * std::sqrt(2 * std::numbers::pi));
}

double TentDistribution(double X, double StdDeviation)
{
    // A triangle of half-width A has the variance A * A / 6, so this A gives the requested
    // deviation; the peak 1 / A makes the area 1.
    const double A = std::sqrt(6.0) * StdDeviation;
    return std::fabs(X) <= A ? 1 / A - std::fabs(X) / (A * A) : 0;
}

double RectDistribution(double X, double StdDeviation)
{
    // A box of half-width A has the variance A * A / 3, hence the root of 3.
    const double A = std::sqrt(3.0) * StdDeviation;
    return std::fabs(X) <= A ? 1 / (2 * A) : 0;
}

namespace {

// Beyond this a search for the kernel's edge gives up: the kernel could not be held anyway, and
// SetWidth then says so.
constexpr int kMaxRadiusSearch = 50;

} // namespace

// The kernel starts as one cell of weight 1. FKernel must keep FWidth * FHeight cells, because
// every index is computed from those two.
TConvFilter::TConvFilter() : FKernel{1} {}

std::unique_ptr<TPGFilter> TConvFilter::Create() const
{
    // The new filter has default settings; this one's kernel, offsets, bias and scale are not
    // carried over.
    return std::make_unique<TConvFilter>();
}

int TConvFilter::GetKernel(int Col, int Row) const
{
    if (Col < 0 || Col >= FWidth || Row < 0 || Row >= FHeight)
        throw EPGConvFilter(GetLangStr(1));
    // Cells lie row by row: in a kernel 5 wide, Col 2 of Row 1 is cell 7.
    return FKernel[std::size_t(Row) * std::size_t(FWidth) + std::size_t(Col)];
}

void TConvFilter::SetKernel(int Col, int Row, int Value)
{
    if (Col < 0 || Col >= FWidth || Row < 0 || Row >= FHeight)
        throw EPGConvFilter(GetLangStr(1));
    FKernel[std::size_t(Row) * std::size_t(FWidth) + std::size_t(Col)] = Value;
}

void TConvFilter::SetWidth(int Value)
{
    Resize(Value, FHeight, "TConvFilter.Width");
}

void TConvFilter::SetHeight(int Value)
{
    Resize(FWidth, Value, "TConvFilter.Height");
}

// A real change of size clears all weights, so set the size before the cells. The same size keeps
// them, and a refused size leaves the filter untouched.
void TConvFilter::Resize(int Width, int Height, const char *Name)
{
    if (Width < 1 || Width > 99 || Height < 1 || Height > 99)
        throw EPGConvFilter(FormatLangStr(41, Name));
    if (Width == FWidth && Height == FHeight)
        return;
    FWidth = Width;
    FHeight = Height;
    FKernel.assign(std::size_t(FWidth) * std::size_t(FHeight), 0);
}

TColor TConvFilter::FilterPixel(int X, int Y)
{
    const TPixelGraphic &Source = *GetSource();
    const int W = Source.GetWidth(), H = Source.GetHeight();
    std::int64_t Weight = 0, SumR = 0, SumG = 0, SumB = 0;
    // Positions in 64 bits: an offset near the end of int must not wrap round into the picture.
    for (int i = 0; i < FHeight; ++i) {
        const std::int64_t SY = std::int64_t(Y) + i + FYOffset;
        if (SY < 0 || SY >= H)
            continue;
        for (int j = 0; j < FWidth; ++j) {
            const std::int64_t SX = std::int64_t(X) + j + FXOffset;
            if (SX < 0 || SX >= W)
                continue;
            const std::int64_t K = FKernel[std::size_t(i) * std::size_t(FWidth) + std::size_t(j)];
            const TColor C = SourceColor(int(SX), int(SY));
            // Only cells that fall inside the picture count, so near an edge Weight is the sum of
            // the weights really used.
            Weight += K;
            SumR += K * GetRValue(C);
            SumG += K * GetGValue(C);
            SumB += K * GetBValue(C);
        }
    }
    // FBias is a percentage of full intensity: 100 adds 255.
    const double Add = FBias * 255 * 0.01;
    return RGB(ConvChannel(SumR, Weight, FScale, Add), ConvChannel(SumG, Weight, FScale, Add),
               ConvChannel(SumB, Weight, FScale, Add));
}

// Kernel set-ups ------------------------------------------------------------------------------------

void TConvFilter::SetDistribution(TDistributionShape Shape, bool UseDistance, double StdDeviation)
{
    const double S = StdDeviation;
    auto g = [Shape, S](double X) {
        switch (Shape) {
        case dsGaussian:
            return GaussDistribution(X, S);
        case dsTent:
            return TentDistribution(X, S);
        case dsRect:
            break;
        }
        return RectDistribution(X, S);
    };

    // R becomes the last distance that still yields a non-zero cell. A Gaussian of deviation 1
    // gives 16, 10, 2, 0 at distances 0 to 3, so R = 2 and the kernel is 5 by 5.
    int R;
    if (Shape == dsRect) {
        int X0 = 0;
        while (X0 <= kMaxRadiusSearch && !(g(X0) == 0))
            ++X0;
        R = X0 - 1;
    } else {
        const double G0 = g(0);
        int X = 0;
        while (X <= kMaxRadiusSearch && !(RoundInt(16 * g(X) / G0) <= 0))
            ++X;
        R = X - 1;
    }
    // A search that gave up has R = 50 and Size = 101, which SetWidth refuses before anything has
    // changed.
    const int Size = 2 * R + 1;
    SetWidth(Size);
    SetHeight(Size);
    const double G0 = g(0);
    for (int i = 0; i < Size; ++i)
        for (int j = 0; j < Size; ++j) {
            // The centre cell is scaled to 16, or to 1 for a box. With UseDistance the shape is
            // round, otherwise a product of two profiles: a tent of deviation 1 has 7 or 6 at a
            // diagonal neighbour.
            const double DX = j - R, DY = i - R;
            int Cell;
            if (Shape == dsRect)
                Cell = (UseDistance ? g(std::sqrt(DX * DX + DY * DY)) > 0 : g(DX) * g(DY) > 0) ? 1 : 0;
            else if (UseDistance)
                Cell = RoundInt(16 * g(std::sqrt(DX * DX + DY * DY)) / G0);
            else
                Cell = RoundInt(16 * g(DX) * g(DY) / (G0 * G0));
            FKernel[std::size_t(i) * std::size_t(Size) + std::size_t(j)] = Cell;
        }
    // The offsets put the middle cell on the pixel being filtered.
    FXOffset = -R;
    FYOffset = -R;
    FBias = 0;
    FScale = 1;
}

namespace {

std::int64_t KernelSum(const std::vector<int> &Kernel)
{
    // The 64-bit start value makes the whole addition run in 64 bits.
    return std::accumulate(Kernel.begin(), Kernel.end(), std::int64_t(0));
}

void Negate(std::vector<int> &Kernel)
{
    for (int &K : Kernel)
        K = -K;
}

// Sides are odd after every set-up here, so halving finds the true middle. The reference points
// into the vector and ends with the next resize.
int &Centre(std::vector<int> &Kernel, int Width, int Height)
{
    return Kernel[std::size_t(Height / 2) * std::size_t(Width) + std::size_t(Width / 2)];
}

// A percentage near 0 asks for more weight than a cell holds; the cell then stays at the end of
// its range, which still makes the centre outweigh the rest.
void AddRounded(int &Cell, double Amount)
{
    const std::int64_t Sum = std::int64_t(Cell) + RoundInt(Amount);
    Cell =
        int(std::clamp<std::int64_t>(Sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

void TConvFilter::SetupSmooth(TDistributionShape Shape, bool UseDistance, double StdDeviation, double Percent)
{
    SetDistribution(Shape, UseDistance, StdDeviation);
    const double S = double(KernelSum(FKernel));
    int &C = Centre(FKernel, FWidth, FHeight);
    // The total grows to 100 / Percent * S, leaving the smoothing kernel Percent of it. With S =
    // 100 and Percent = 50 the centre gains 100 of a total of 200.
    AddRounded(C, (100 / Percent - 1) * S);
}

void TConvFilter::SetupSharpen(TDistributionShape Shape, bool UseDistance, double StdDeviation,
                               double Percent)
{
    SetDistribution(Shape, UseDistance, StdDeviation);
    // The sum must be taken before the signs flip. For S = 100, a centre of 16 and Percent = 50,
    // the centre becomes 200 and the others add up to -84.
    const double S = double(KernelSum(FKernel));
    Negate(FKernel);
    Centre(FKernel, FWidth, FHeight) = RoundInt(100 / Percent * S);
}

void TConvFilter::SetupDetail(TDistributionShape Shape, bool UseDistance, double StdDeviation, double Percent)
{
    SetDistribution(Shape, UseDistance, StdDeviation);
    const double S = double(KernelSum(FKernel));
    // K is read before negation, so S - K is the weight of the neighbours. At 100 percent the
    // centre exceeds them by exactly 1: 85 against -84 for S = 100, K = 16.
    const double K = Centre(FKernel, FWidth, FHeight);
    Negate(FKernel);
    Centre(FKernel, FWidth, FHeight) = RoundInt(100 / Percent * (S - K + 1));
}

void TConvFilter::SetupContour(TDistributionShape Shape, bool UseDistance, double StdDeviation,
                               double Percent, bool WhiteBackground)
{
    SetDistribution(Shape, UseDistance, StdDeviation);
    Negate(FKernel);
    const std::int64_t N = KernelSum(FKernel);
    int &C = Centre(FKernel, FWidth, FHeight);
    // N is already negative, and this brings the kernel's total to 1: a centre of -16 with N =
    // -100 becomes 85, and the others hold -84.
    C = int(std::int64_t(C) - N + 1);
    if (WhiteBackground) {
        FBias = 100;
        FScale = Percent;
    } else {
        FBias = 0;
        FScale = -Percent;
    }
}

void TConvFilter::SetupBlur(double Radius, double Percent)
{
    const int C = RoundInt(Radius);
    // Checked before 2 * C + 1 is formed, so a huge radius is refused here; 49 gives 99, the
    // widest kernel Resize accepts.
    if (C < 0 || C > 49)
        throw EPGConvFilter(FormatLangStr(41, "TConvFilter.Width"));
    const int Size = 2 * C + 1;
    SetWidth(Size);
    SetHeight(Size);
    FXOffset = -C;
    FYOffset = -C;
    FBias = 0;
    FScale = 1;
    // Resize keeps the old weights when the size is unchanged, and the loop below only adds.
    std::fill(FKernel.begin(), FKernel.end(), 0);
    // Walks a circle in steps of one degree and counts the hits per cell, so the ring's weights
    // total 360. For Radius = 2, A = 90 hits Col 4, Row 2.
    for (int A = 0; A < 360; ++A) {
        const double Rad = A * std::numbers::pi / 180;
        const int Col = RoundInt(Radius * std::sin(Rad)) + C;
        const int Row = RoundInt(Radius * std::cos(Rad)) + C;
        ++FKernel[std::size_t(Row) * std::size_t(Size) + std::size_t(Col)];
    }
    const double F = double(KernelSum(FKernel));
    // As in SetupSmooth, the ring keeps Percent of the total: at 50 percent the centre gains 360.
    AddRounded(Centre(FKernel, FWidth, FHeight), (100 / Percent - 1) * F);
}
