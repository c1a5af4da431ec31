/*
 * Supplies the colour, rounding, power and bit-depth helpers the image code shares. Rounding up
 * and down both truncate first, convert through one saturating step, then correct by one. The
 * clamp table is the only shared state, filled by a static object's constructor.
 */
#include "Types.h"

#include "Exceptions.h"
#include "LangStr.h"

#include <cmath>
#include <limits>

namespace {

constexpr int kClampBias = 510;

struct TClampTableInit
{
    TClampTableInit() { BuildClampTable(); }
};

// Converts a truncated value to int without overflow: values past the range saturate.
int SaturatedInt(double Truncated)
{
    // NaN fails both range tests below, and casting it to int is undefined.
    if (std::isnan(Truncated))
        return 0;
    if (Truncated >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (Truncated <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(Truncated);
}

} // namespace

int ClampTable[1021];

void BuildClampTable()
{
    for (int i = 0; i < 1021; ++i)
        ClampTable[i] = IntMin(IntMax(i - kClampBias, 0), 255);
}

// Dithering reads the table from any thread; fill it before main so no caller depends on start-up.
static const TClampTableInit ClampTableInit;

int ColorLuminance(TColor Color, bool Weighted)
{
    const int R = GetRValue(Color), G = GetGValue(Color), B = GetBValue(Color);
    // The weights sum to 3000, so white gives 765, just as the plain sum does.
    if (Weighted)
        return (897 * R + 1761 * G + 342 * B) / 1000;
    return R + G + B;
}

int CeilExt(double X)
{
    const double T = std::trunc(X);
    int Result = SaturatedInt(T);
    // Truncation already rounds negatives up: -2.1 stays -2, while 2.1 becomes 3. The limit test
    // keeps a saturated result from overflowing.
    if (X - T > 0 && Result < std::numeric_limits<int>::max())
        ++Result;
    return Result;
}

int FloorExt(double X)
{
    const double T = std::trunc(X);
    int Result = SaturatedInt(T);
    if (X - T < 0 && Result > std::numeric_limits<int>::min())
        --Result;
    return Result;
}

double PowerExt(double Base, double Exponent)
{
    // Tested before the base, so 0 to the power 0 is 1.
    if (Exponent == 0)
        return 1;
    if (Base == 0)
        return 0;
    if (Base == 1)
        return 1;
    // Whole exponents are refused too: -2 squared throws, because the logarithm below needs a
    // positive base.
    if (Base < 0)
        throw EPixelGraphic("Invalid Argument");
    return std::exp(Exponent * std::log(Base));
}

int BitsPerPixelOf(TPGBitCount BitCount)
{
    switch (BitCount) {
    case pgbc1:
        return 1;
    case pgbc4:
        return 4;
    case pgbc8:
        return 8;
    case pgbc24:
        return 24;
    }
    // Reached only by a value outside the four enumerators.
    return 24;
}

TPGBitCount BitCountFromNum(int BitCountNum)
{
    switch (BitCountNum) {
    case 1:
        return pgbc1;
    case 4:
        return pgbc4;
    case 8:
        return pgbc8;
    case 24:
        return pgbc24;
    default:
        throw EPGInvalidBitCountNum(FormatLangStr(20, "BitCountNum"));
    }
}
