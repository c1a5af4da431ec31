#pragma once
// The library's small shared types and helpers.

#include <cstdint>
#include <functional>

class TPixelGraphic;

// An RGB value with red in the low byte, green in the next and blue in the third; the high byte is 0.
using TColor = std::uint32_t;

constexpr TColor RGB(int r, int g, int b)
{
    return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16);
}
constexpr int GetRValue(TColor c) { return int(c & 0xFF); }
constexpr int GetGValue(TColor c) { return int((c >> 8) & 0xFF); }
constexpr int GetBValue(TColor c) { return int((c >> 16) & 0xFF); }

enum TPGBitCount : std::uint8_t { pgbc1, pgbc4, pgbc8, pgbc24 };

enum TPaletteIdent : std::uint8_t {
    pNone,
    pTrueColor,
    pUnknown,
    pBlackWhite,
    pSysGray4,
    pSys16,
    pGray4,
    pGray16,
    pGray236,
    pGray256,
    pSpecial125,
    pSpecial216,
    pSpecial252,
    pOptimized252Sys16,
    pSource
};

enum TPGWarningAction : std::uint8_t { pgwaIgnore, pgwaOKBox, pgwaOKCancelBox, pgwaRaise };

enum TStretchMode : std::uint8_t { smFast, smMedium, smPrecise };

// The colour resolutions a writer can store; a set of them is a bit mask (1 << value).
enum TPGColorRes : std::uint8_t {
    pgcrBlackWhite,
    pgcr2Colors,
    pgcr16Grays,
    pgcr16SysColors,
    pgcr16Colors,
    pgcr256Grays,
    pgcr256Colors,
    pgcr16M
};
using TPGColorResSet = std::uint8_t;
constexpr TPGColorResSet ColorResBit(TPGColorRes r) { return TPGColorResSet(1u << r); }
constexpr TPGColorResSet kAllColorRes = 0xFF;

using TNotifyEvent = std::function<void(TPixelGraphic *Sender)>;
// Step runs from 0 or 1 up to Max; a handler that sets Abort asks the operation to stop.
using TPGProgressEvent = std::function<void(TPixelGraphic *Sender, int Step, int Max, bool &Abort)>;

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

constexpr int IntMin(int a, int b) { return a < b ? a : b; }
constexpr int IntMax(int a, int b) { return a > b ? a : b; }
constexpr bool PointInRect(int X, int Y, const TRect &R)
{
    return R.Left <= X && X < R.Right && R.Top <= Y && Y < R.Bottom;
}

// R + G + B, or the weighted (897 R + 1761 G + 342 B) div 1000; both on the scale 0..765.
int ColorLuminance(TColor Color, bool Weighted);
int CeilExt(double X);
int FloorExt(double X);
double PowerExt(double Base, double Exponent);

// ClampTable[v + 510] = min(max(v, 0), 255) for v in -510..510.
extern int ClampTable[1021];
void BuildClampTable();

int BitsPerPixelOf(TPGBitCount BitCount);
TPGBitCount BitCountFromNum(int BitCountNum);
