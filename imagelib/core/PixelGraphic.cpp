/*
 * Keeps a picture's pixels, palette, bitmap header and settings in step as size, depth or colours
 * change. Pixel memory is replaced in the private SetSize, which the size and depth setters and
 * Assign all go through; it then has RebuildBitmapInfo derive the header and colour table from the
 * palette. Pixel access goes through GetScanLine, which turns rows counted from the top into
 * bottom-up memory. Code here flushes the canvas before touching pixels directly and frees its
 * context before memory or palette changes. Palette edits also drop the nearest-colour cache, and
 * change notices are held back while an update count is open.
 */
#include "PixelGraphic.h"

#include "ColorCache.h"
#include "Exceptions.h"
#include "LangStr.h"
#include "LibSettings.h"
#include "UpdateBracket.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

int ColorTableSizeOf(TPGBitCount BitCount)
{
    switch (BitCount) {
    case pgbc1:
        return 2;
    case pgbc4:
        return 16;
    case pgbc8:
        return 256;
    case pgbc24:
        return 0;
    }
    return 0;
}

} // namespace

// The cache object is made here and only ever invalidated afterwards, so the methods below use
// FCache without a null check. ScreenGamma is copied, so a later change to it does not reach a
// picture that already exists.
TPixelGraphic::TPixelGraphic() : FGamma(ScreenGamma), FCache(std::make_unique<TNearestColorCache>()) {}

TPixelGraphic::TPixelGraphic(bool RangeCheck) : TPixelGraphic()
{
    FRangeCheck = RangeCheck;
}

TPixelGraphic::~TPixelGraphic()
{
    // The canvas may still be drawing on the pixels; it goes while they are there.
    FCanvas.reset();
}

// Size and depth ---------------------------------------------------------------------------------

void TPixelGraphic::SetSize(int Width, int Height, TPGBitCount BitCount)
{
    SetSize(Width, Height, BitCount, false);
}

void TPixelGraphic::SetSizeCleared(int Width, int Height, TPGBitCount BitCount)
{
    SetSize(Width, Height, BitCount, true);
}

// The arguments are checked before anything is touched, so a negative size or an unknown depth
// leaves the old picture intact. Past those checks, a different size or depth discards the old
// pixels; nothing is converted or carried over.
void TPixelGraphic::SetSize(int Width, int Height, TPGBitCount BitCount, bool ZeroNewMemory)
{
    if (Width < 0)
        throw EPGInvalidSize(GetLangStr(22));
    if (Height < 0)
        throw EPGInvalidSize(GetLangStr(21));
    if (BitCount > pgbc24)
        throw EPGInvalidBitCountNum(FormatLangStr(20, "BitCount"));
    FreeCanvasHandle();
    if (Width == FWidth && Height == FHeight && BitCount == FBitCount) {
        Clear();
        return;
    }

    // The old block is released before the new one is requested, so the two are never held
    // together. With the size fields zeroed as well, an exception further down leaves a consistent
    // empty picture.
    FBits = TPixelBlock();
    FBitmapInfo = TBitmapInfo{};
    FBitCount = BitCount;
    FWidth = 0;
    FHeight = 0;
    FRowSize = 0;
    FImageSize = 0;

    // Sizes come from file headers: compute them in 64 bits and refuse what cannot be held before
    // anything is allocated. A refused size leaves an empty 0 x 0 picture.
    const std::int64_t RowSize = ((std::int64_t(BitsPerPixelOf(BitCount)) * Width + 31) / 32) * 4;
    // A row must fit FRowSize, which is an int. Dividing the limit by Height gives the same answer
    // as comparing the whole product with it; Height 0 is tested first because it cannot be a
    // divisor. Row sizes round up to four bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words, so 16 bytes.
    if (RowSize > INT_MAX || (Height > 0 && RowSize > kMaxImageBytes / Height))
        throw EPGInvalidSize(FormatLangStr(27, "picture") + ": " + std::to_string(Width) + " x " +
                             std::to_string(Height) + " pixels at " +
                             std::to_string(BitsPerPixelOf(BitCount)) + " bits need more than 2 GiB");

    const std::int64_t ImageSize = RowSize * Height;
    if (ImageSize > 0) {
        const int TableSize = ColorTableSizeOf(BitCount);
        // A palette too long for the new depth is cut, while a shorter one is kept as it is. The
        // colour table was emptied above, so SetPaletteCount does not rebuild it here, when the
        // size fields are still zero.
        if (TableSize < GetPaletteCount())
            SetPaletteCount(TableSize);
        if (BitCount == pgbc24)
            FPaletteIdent = pTrueColor;
        // Cleared only when asked: a load writes every pixel anyway, and clearing 72 MB first would
        // cost a whole extra pass over memory the kernel has just handed out.
        try {
            FBits = ZeroNewMemory ? TPixelBlock::Zeroed(std::size_t(ImageSize))
                                  : TPixelBlock(std::size_t(ImageSize));
        } catch (const std::bad_alloc &) {
            throw EPixelGraphic(FormatLangStr(31, "CreateDIBSection"));
        }
    }
    // Set only once the memory is held. A size with one side 0 is recorded too, without memory, so
    // SetWidth(100) followed by SetHeight(50) on an empty picture gives 100 x 0 and then 100 x 50.
    FWidth = Width;
    FHeight = Height;
    FRowSize = int(RowSize);
    FImageSize = ImageSize;
    if (ImageSize > 0) {
        if (!ZeroNewMemory)
            ZeroRowPadding();
        RebuildBitmapInfo();
    }
    Changed();
}

void TPixelGraphic::SetWidth(int Value)
{
    if (Value != FWidth)
        SetSize(Value, FHeight, FBitCount);
}

void TPixelGraphic::SetHeight(int Value)
{
    if (Value != FHeight)
        SetSize(FWidth, Value, FBitCount);
}

void TPixelGraphic::SetBitCount(TPGBitCount Value)
{
    if (Value != FBitCount)
        SetSize(FWidth, FHeight, Value);
}

int TPixelGraphic::GetColorTableSize() const
{
    return ColorTableSizeOf(FBitCount);
}

std::int64_t TPixelGraphic::GetStreamSize() const
{
    return 58 + 4 * std::int64_t(GetPaletteCount()) + FImageSize;
}

// Memory row 0 is the bottom of the picture: with 3 rows of 16 bytes, Row 0 starts at byte 32 and
// Row 2 at byte 0. The pointer leads into FBits and is dead once SetSize replaces the block. An
// empty picture gives null.
std::uint8_t *TPixelGraphic::GetScanLine(int Row)
{
    FlushCanvas();
    if (FBits.Empty())
        return nullptr;
    return FBits.Data() + std::int64_t(FHeight - 1 - Row) * FRowSize;
}

const std::uint8_t *TPixelGraphic::GetScanLine(int Row) const
{
    FlushCanvas();
    if (FBits.Empty())
        return nullptr;
    return FBits.Data() + std::int64_t(FHeight - 1 - Row) * FRowSize;
}

// Writers store whole rows, padding included, and row copies take it along, so the bytes after the
// last pixel are kept zero by the store itself. The byte that holds the last pixels of a 1- or 4-bit
// row is zeroed too: pixels are written into it bit by bit, and its unused bits are padding.
void TPixelGraphic::ZeroRowPadding()
{
    // Rounds down, so a partly used last byte counts as padding: 10 pixels at 1 bit give 10 / 8 =
    // 1, and bytes 1 to 3 of the 4-byte row are zeroed, including the one that will hold pixels 8
    // and 9. This must therefore run before any pixel is written.
    const std::size_t Used = std::size_t(std::int64_t(GetBitsPerPixel()) * FWidth / 8);
    if (Used >= std::size_t(FRowSize))
        return;
    for (int y = 0; y < FHeight; ++y)
        std::memset(FBits.Data() + std::int64_t(y) * FRowSize + Used, 0, std::size_t(FRowSize) - Used);
}

void TPixelGraphic::ZeroPixels()
{
    if (!FBits.Empty())
        std::memset(FBits.Data(), 0, FBits.Size());
}

// Needs the size fields and FBitCount already set. The colour table always has the full length for
// the depth, whatever the palette's length: a 4-bit picture with 3 colours gets those in entries 0
// to 2 and a copy of colour 0 in entries 3 to 15. With no palette the entries stay black.
void TPixelGraphic::RebuildBitmapInfo()
{
    TBitmapInfoHeader &H = FBitmapInfo.Header;
    H = TBitmapInfoHeader{};
    H.biWidth = FWidth;
    H.biHeight = FHeight;
    H.biBitCount = std::uint16_t(GetBitsPerPixel());
    H.biSizeImage = std::uint32_t(FImageSize);
    const int TableSize = GetColorTableSize();
    H.biClrUsed = std::uint32_t(TableSize);
    FBitmapInfo.Colors.assign(std::size_t(TableSize), TRGBQuad{});
    for (int i = 0; i < TableSize; ++i) {
        if (i < GetPaletteCount())
            SetColorTableEntry(i, FPalette[std::size_t(i)]);
        else if (!FPalette.empty())
            SetColorTableEntry(i, FPalette[0]);
    }
}

void TPixelGraphic::SetColorTableEntry(int Index, TColor Color)
{
    // A picture without pixel memory has no colour table, yet its palette may be edited. The entry
    // is skipped here and copied from FPalette when RebuildBitmapInfo next runs.
    if (Index < 0 || std::size_t(Index) >= FBitmapInfo.Colors.size())
        return;
    TRGBQuad &Q = FBitmapInfo.Colors[std::size_t(Index)];
    Q.rgbRed = std::uint8_t(GetRValue(Color));
    Q.rgbGreen = std::uint8_t(GetGValue(Color));
    Q.rgbBlue = std::uint8_t(GetBValue(Color));
    Q.rgbReserved = 0;
}

// Pixels -------------------------------------------------------------------------------------------

int TPixelGraphic::GetPixel(int X, int Y) const
{
    FlushCanvas();
    if (X < 0 || X >= FWidth || Y < 0 || Y >= FHeight || FBits.Empty()) {
        if (FRangeCheck)
            throw EPGXYIndexOutOfRange(GetLangStr(1));
        // This is a raw pixel value like the other results: a palette index below 24 bits, a
        // colour at 24.
        return FBackgroundColor;
    }
    const std::uint8_t *Row = GetScanLine(Y);
    switch (FBitCount) {
    case pgbc1:
        // The leftmost pixel is the highest bit: X = 10 is in byte 1, shifted right by 7 - 2 = 5.
        // At 4 bits the even column has the high half of the byte.
        return (Row[X >> 3] >> (7 - (X & 7))) & 1;
    case pgbc4:
        return (X & 1) ? (Row[X >> 1] & 0x0F) : (Row[X >> 1] >> 4);
    case pgbc8:
        return Row[X];
    case pgbc24: {
        const std::uint8_t *P = Row + std::int64_t(X) * 3;
        return int(RGB(P[2], P[1], P[0]));
    }
    }
    return 0;
}

// Value is raw, an index or a 24-bit colour, and is cut to the depth without an error: at 4 bits
// 17 is stored as 1, and at 1 bit anything but 1 clears the pixel. Changed is not called, so a
// caller that wants the notice sent must call it after its last pixel.
void TPixelGraphic::SetPixel(int X, int Y, int Value)
{
    FlushCanvas();
    if (X < 0 || X >= FWidth || Y < 0 || Y >= FHeight || FBits.Empty()) {
        if (FRangeCheck)
            throw EPGXYIndexOutOfRange(GetLangStr(1));
        return;
    }
    std::uint8_t *Row = GetScanLine(Y);
    switch (FBitCount) {
    case pgbc1: {
        const std::uint8_t Mask = std::uint8_t(0x80 >> (X & 7));
        if (Value == 1)
            Row[X >> 3] |= Mask;
        else
            Row[X >> 3] &= std::uint8_t(~Mask);
        break;
    }
    case pgbc4: {
        std::uint8_t &B = Row[X >> 1];
        if (X & 1)
            B = std::uint8_t((B & 0xF0) | (Value & 0x0F));
        else
            B = std::uint8_t((B & 0x0F) | ((Value & 0x0F) << 4));
        break;
    }
    case pgbc8:
        Row[X] = std::uint8_t(Value);
        break;
    case pgbc24: {
        std::uint8_t *P = Row + std::int64_t(X) * 3;
        const TColor C = TColor(Value);
        P[0] = std::uint8_t(GetBValue(C));
        P[1] = std::uint8_t(GetGValue(C));
        P[2] = std::uint8_t(GetRValue(C));
        break;
    }
    }
}

TColor TPixelGraphic::GetPixelColor(int X, int Y) const
{
    const int Raw = GetPixel(X, Y);
    if (FBitCount == pgbc24)
        return TColor(Raw);
    return GetPaletteEntry(Raw);
}

void TPixelGraphic::SetPixelColor(int X, int Y, TColor Color)
{
    if (FBitCount == pgbc24)
        SetPixel(X, Y, int(Color));
    else
        SetPixel(X, Y, NearestPaletteIndex(Color));
}

void TPixelGraphic::Clear()
{
    FlushCanvas();
    if (FBits.Empty())
        return;
    // Zero means index 0 or black, which is all zero bits at every depth, so the whole block can
    // be cleared in one pass. Other values go row by row, which leaves the padding untouched.
    if (FBackgroundColor == 0)
        ZeroPixels();
    else
        for (int y = 0; y < FHeight; ++y)
            FillRowWithBackground(y);
    Changed();
}

void TPixelGraphic::FillRowWithBackground(int Y)
{
    if (FBitCount == pgbc8)
        std::memset(GetScanLine(Y), std::uint8_t(FBackgroundColor), std::size_t(FWidth));
    else
        for (int x = 0; x < FWidth; ++x)
            SetPixel(x, Y, FBackgroundColor);
}

// Palette ------------------------------------------------------------------------------------------

TColor TPixelGraphic::GetPaletteEntry(int Index) const
{
    // A true-colour picture has no palette, and its raw pixel value is the colour itself.
    if (FPaletteIdent == pTrueColor)
        return TColor(Index);
    if (Index < 0 || Index >= GetPaletteCount())
        throw EPGInvalidPaletteIndex(GetLangStr(3));
    return FPalette[std::size_t(Index)];
}

// Both checks come before any change, so a refused call leaves the palette as it was. A single
// edit makes the identity pUnknown, which is why code that sets a whole palette calls
// RecognizePalette after the last entry.
void TPixelGraphic::SetPaletteEntry(int Index, TColor Color)
{
    if (FPaletteIdent == pNone || FPaletteIdent == pTrueColor)
        throw EPGNoPalette(GetLangStr(2));
    if (Index < 0 || Index >= GetPaletteCount())
        throw EPGInvalidPaletteIndex(GetLangStr(3));
    FreeCanvasHandle();
    Color &= 0xFFFFFF;
    SetColorTableEntry(Index, Color);
    FPalette[std::size_t(Index)] = Color;
    FPaletteIdent = pUnknown;
    MarkPaletteChanged();
}

void TPixelGraphic::SetPaletteCount(int Count)
{
    // No picture of this library holds more than 256 colours; a larger count (from a damaged file)
    // is refused before the palette grows.
    if (Count < 0 || Count > 256)
        throw EPGInvalidPaletteIndex(GetLangStr(3));
    // Existing colours are kept and added ones are black. The identity becomes pUnknown even from
    // pTrueColor, which lets SetPaletteEntry accept the new entries.
    if (Count != GetPaletteCount()) {
        FreeCanvasHandle();
        FPalette.resize(std::size_t(Count), TColor(0));
        FPaletteIdent = Count > 0 ? pUnknown : pNone;
        if (!FBitmapInfo.Colors.empty()) {
            RebuildBitmapInfo();
            // RebuildBitmapInfo has just put the full table length here; this records the
            // palette's own count instead. An 8-bit picture cut to 10 colours keeps 256 table
            // entries but reports 10.
            FBitmapInfo.Header.biClrUsed = std::uint32_t(Count);
        }
    }
    MarkPaletteChanged();
}

void TPixelGraphic::CopyPaletteFrom(const TPixelGraphic &Source)
{
    SetPaletteCount(Source.GetPaletteCount());
    for (int i = 0; i < Source.GetPaletteCount(); ++i)
        SetPaletteEntry(i, Source.Palette()[std::size_t(i)]);
    RecognizePalette();
}

// Stored as a raw pixel value. Below 24 bits it is an index found in the palette of the moment, so
// the palette has to be in place first.
void TPixelGraphic::SetBackgroundColor(TColor Color)
{
    if (FBitCount == pgbc24)
        FBackgroundColor = int(Color & 0xFFFFFF);
    else
        FBackgroundColor = NearestPaletteIndex(Color);
}

TColor TPixelGraphic::GetBackgroundColor() const
{
    if (FBitCount == pgbc24)
        return TColor(FBackgroundColor);
    return GetPaletteEntry(FBackgroundColor);
}

void TPixelGraphic::MarkPaletteChanged()
{
    // Goes through the virtual FreePaletteCache, so a derived class that overrides it is told of
    // palette changes too.
    FreePaletteCache();
}

void TPixelGraphic::FreePaletteCache()
{
    FCache->Invalidate();
}

void TPixelGraphic::SetPaletteCacheEnabled(bool Value)
{
    if (Value == FPaletteCacheEnabled)
        return;
    FPaletteCacheEnabled = Value;
    FCache->Invalidate();
    Changed();
}

void TPixelGraphic::SetRGBWeighting(bool Value)
{
    if (Value == FRGBWeighting)
        return;
    FRGBWeighting = Value;
    FCache->Invalidate();
}

// Canvas -------------------------------------------------------------------------------------------

void TPixelGraphic::SetCanvas(std::unique_ptr<TPixelGraphicCanvas> Canvas)
{
    FreeCanvasHandle();
    FCanvas = std::move(Canvas);
}

// Only the drawing context is given up; the canvas object stays with the picture.
void TPixelGraphic::FreeCanvasHandle()
{
    if (FCanvas)
        FCanvas->FreeContext();
}

// Events -------------------------------------------------------------------------------------------

void TPixelGraphic::ProgressStart()
{
    if (FOnProgressStart)
        FOnProgressStart(this);
}

bool TPixelGraphic::Progress(int Step, int Max)
{
    bool Abort = false;
    if (FOnProgress)
        FOnProgress(this, Step, Max, Abort);
    return Abort;
}

void TPixelGraphic::ProgressEnd()
{
    if (FOnProgressEnd)
        FOnProgressEnd(this);
}

void TPixelGraphic::EndUpdate()
{
    // Brackets nest: after two BeginUpdate calls the first EndUpdate leaves the count at 1 and
    // Changed stays silent, and the second one notifies. An extra EndUpdate cannot take the count
    // below zero.
    if (FUpdateCount > 0)
        --FUpdateCount;
    Changed();
}

void TPixelGraphic::Changed()
{
    if (FUpdateCount == 0 && FOnChange)
        FOnChange(this);
}

// Copying ------------------------------------------------------------------------------------------

void TPixelGraphic::Assign(const TPixelGraphic *Source)
{
    if (Source == this)
        return;
    TPGUpdateBracket Update(*this);
    if (!Source) {
        SetSize(0, 0, pgbc24);
        return;
    }
    SetSize(Source->GetWidth(), Source->GetHeight(), Source->GetBitCount());
    // FBits is read directly below, without GetBits and its flush, so Source's pending drawing has
    // to be brought into its pixels here.
    Source->FlushCanvas();
    // Both pictures now have the same size and depth, hence the same row layout, and the block can
    // be copied whole. Palette indices are copied unconverted and mean the right colours once the
    // palette follows below.
    if (!FBits.Empty())
        std::memcpy(FBits.Data(), Source->FBits.Data(), std::size_t(FImageSize));
    SetPaletteIdent(Source->GetPaletteIdent());
    SetPaletteCount(Source->GetPaletteCount());
    FBackgroundColor = Source->FBackgroundColor;
    FDither = Source->FDither;
    FDitherErrorLimit = Source->FDitherErrorLimit;
    FDitherErrorLimitAuto = Source->FDitherErrorLimitAuto;
    FDitherErrorLimitSoft = Source->FDitherErrorLimitSoft;
    // Set through its method rather than the field, as is the weighting below, so that this
    // picture's cache is invalidated when the setting differs. The canvas, the event hooks and the
    // preview and realized flags are not copied.
    SetPaletteCacheEnabled(Source->FPaletteCacheEnabled);
    FGamma = Source->FGamma;
    SetRGBWeighting(Source->FRGBWeighting);
    FSmoothRotate = Source->FSmoothRotate;
    FStretchMode = Source->FStretchMode;
    FReadWarningAction = Source->FReadWarningAction;
    FTransparent = Source->FTransparent;
    FTransparentColor = Source->FTransparentColor;
    FRangeCheck = Source->FRangeCheck;
    FSaveColorResWarningAction = Source->FSaveColorResWarningAction;
    for (int i = 0; i < Source->GetPaletteCount(); ++i)
        SetPaletteEntry(i, Source->FPalette[std::size_t(i)]);
    RecognizePalette();
}
