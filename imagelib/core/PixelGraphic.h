#pragma once
// TPixelGraphic: the in-memory picture of the whole system. A rectangle of pixels at 1, 4, 8 or
// 24 bits per pixel laid out as a device-independent bitmap: rows bottom-up, each padded to four
// bytes; 24-bit pixels are blue, green, red; paletted pixels are palette indices.

#include "PixelBlock.h"
#include "Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TStream;
class TPGFilter;
struct TNearestColorCache;

// The header of the pixel memory, laid out as a BITMAPINFOHEADER, followed by the colour table.
struct TBitmapInfoHeader {
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0; // positive: bottom-up
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 24;
    std::uint32_t biCompression = 0; // BI_RGB
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

struct TRGBQuad {
    std::uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};

struct TBitmapInfo {
    TBitmapInfoHeader Header;
    std::vector<TRGBQuad> Colors; // the full table of the depth: 2, 16, 256 or none
};

// A drawing context on a picture's pixels, kept by the picture. The core draws nothing itself;
// imagelib/gui paints with Qt through one. The picture calls Flush before its pixels are read or
// written directly, so that what was drawn is in them, and FreeContext before its pixel memory or
// palette changes, so that drawing never lands in memory of another shape or is matched against
// other colours. The picture destroys its canvas before its own pixels go. Reads are const and may
// run on several threads at once, so Flush must be safe to call from several threads together.
class TPixelGraphicCanvas
{
public:
    virtual ~TPixelGraphicCanvas() = default;
    virtual void Flush() = 0;
    virtual void FreeContext() = 0;
};

// Pixel memory above this is refused before anything is allocated.
inline constexpr std::int64_t kMaxImageBytes = std::int64_t(2) << 30; // 2 GiB

class TPixelGraphic
{
public:
    TPixelGraphic();
    // RangeCheck on: pixel access outside the picture raises instead of being ignored.
    explicit TPixelGraphic(bool RangeCheck);
    virtual ~TPixelGraphic();
    TPixelGraphic(const TPixelGraphic &) = delete;
    TPixelGraphic &operator=(const TPixelGraphic &) = delete;

    // Size and depth -----------------------------------------------------------------------------
    // The one way pixel memory is made. A size whose memory would pass kMaxImageBytes raises
    // EPixelGraphic and leaves an empty 0 x 0 picture. New pixel memory is not cleared: whoever
    // sizes a picture writes or fills every pixel (each row's padding is zeroed here). The current
    // size and depth keep their memory and are cleared to the background.
    void SetSize(int Width, int Height, TPGBitCount BitCount);
    // SetSize for callers that write only some pixels: new pixel memory is all zero bytes.
    void SetSizeCleared(int Width, int Height, TPGBitCount BitCount);
    void SetWidth(int Value);
    void SetHeight(int Value);
    void SetBitCount(TPGBitCount Value);
    int GetWidth() const { return FWidth; }
    int GetHeight() const { return FHeight; }
    TPGBitCount GetBitCount() const { return FBitCount; }
    int GetBitsPerPixel() const { return BitsPerPixelOf(FBitCount); }
    int GetColorTableSize() const; // 2, 16, 256, 0
    int GetRowSize() const { return FRowSize; }
    std::int64_t GetImageSize() const { return FImageSize; }
    bool GetEmpty() const { return FBits.Empty(); }
    std::int64_t GetStreamSize() const; // 58 + 4 x PaletteCount + ImageSize
    std::uint8_t *GetBits()
    {
        FlushCanvas();
        return FBits.Data();
    }
    const std::uint8_t *GetBits() const
    {
        FlushCanvas();
        return FBits.Data();
    }
    // First byte of picture row Row (memory row Height - 1 - Row); no range check.
    std::uint8_t *GetScanLine(int Row);
    const std::uint8_t *GetScanLine(int Row) const;
    const TBitmapInfo &BitmapInfo() const { return FBitmapInfo; }

    // Pixels (x = column, y = row from the top) --------------------------------------------------
    int GetPixel(int X, int Y) const;
    void SetPixel(int X, int Y, int Value);
    TColor GetPixelColor(int X, int Y) const;
    void SetPixelColor(int X, int Y, TColor Color);
    void Clear();

    // Palette -----------------------------------------------------------------------------------
    int GetPaletteCount() const { return int(FPalette.size()); }
    TPaletteIdent GetPaletteIdent() const { return FPaletteIdent; }
    const std::vector<TColor> &Palette() const { return FPalette; }
    TColor GetPaletteEntry(int Index) const;
    virtual void SetPaletteEntry(int Index, TColor Color);
    virtual void SetPaletteCount(int Count);
    virtual void SetPaletteIdent(TPaletteIdent Ident);
    void CopyPaletteFrom(const TPixelGraphic &Source);
    void RecognizePalette();
    bool GetAllGray() const { return FAllGray; }
    virtual int NearestPaletteIndex(TColor Color);
    void SetBackgroundColor(TColor Color);
    TColor GetBackgroundColor() const;
    int GetBackgroundColorRaw() const { return FBackgroundColor; }
    void SetBackgroundColorRaw(int Value) { FBackgroundColor = Value; }

    // Settings ----------------------------------------------------------------------------------
    bool GetDither() const { return FDither; }
    void SetDither(bool Value) { FDither = Value; }
    std::uint8_t GetDitherErrorLimit() const { return FDitherErrorLimit; }
    void SetDitherErrorLimit(std::uint8_t Value) { FDitherErrorLimit = Value; }
    bool GetDitherErrorLimitAuto() const { return FDitherErrorLimitAuto; }
    void SetDitherErrorLimitAuto(bool Value) { FDitherErrorLimitAuto = Value; }
    bool GetDitherErrorLimitSoft() const { return FDitherErrorLimitSoft; }
    void SetDitherErrorLimitSoft(bool Value) { FDitherErrorLimitSoft = Value; }
    bool GetPaletteCacheEnabled() const { return FPaletteCacheEnabled; }
    virtual void SetPaletteCacheEnabled(bool Value);
    virtual void FreePaletteCache();
    bool GetPreviewLoad() const { return FPreviewLoad; }
    void SetPreviewLoad(bool Value) { FPreviewLoad = Value; }
    bool GetPaletteRealized() const { return FPaletteRealized; }
    void SetPaletteRealized(bool Value) { FPaletteRealized = Value; }
    double GetGamma() const { return FGamma; }
    void SetGamma(double Value) { FGamma = Value; }
    bool GetRGBWeighting() const { return FRGBWeighting; }
    virtual void SetRGBWeighting(bool Value);
    bool GetSmoothRotate() const { return FSmoothRotate; }
    void SetSmoothRotate(bool Value) { FSmoothRotate = Value; }
    TStretchMode GetStretchMode() const { return FStretchMode; }
    void SetStretchMode(TStretchMode Value) { FStretchMode = Value; }
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool Value) { FTransparent = Value; }
    TColor GetTransparentColor() const { return FTransparentColor; }
    void SetTransparentColor(TColor Value) { FTransparentColor = Value; }
    TPGWarningAction GetReadWarningAction() const { return FReadWarningAction; }
    void SetReadWarningAction(TPGWarningAction Value) { FReadWarningAction = Value; }
    TPGWarningAction GetSaveColorResWarningAction() const { return FSaveColorResWarningAction; }
    void SetSaveColorResWarningAction(TPGWarningAction Value) { FSaveColorResWarningAction = Value; }
    bool GetRangeCheck() const { return FRangeCheck; }

    // Canvas ------------------------------------------------------------------------------------
    TPixelGraphicCanvas *GetCanvas() const { return FCanvas.get(); }
    // The picture keeps Canvas from now on; a former canvas is released and destroyed.
    void SetCanvas(std::unique_ptr<TPixelGraphicCanvas> Canvas);
    // Ends the canvas's drawing: the next drawing starts on the pixels and palette as they are then.
    void FreeCanvasHandle();

    // Events ------------------------------------------------------------------------------------
    void SetOnPixelGraphicChange(TNotifyEvent Hook) { FOnChange = std::move(Hook); }
    const TPGProgressEvent &GetOnProgress() const { return FOnProgress; }
    void SetOnProgress(TPGProgressEvent Event) { FOnProgress = std::move(Event); }
    const TNotifyEvent &GetOnProgressStart() const { return FOnProgressStart; }
    void SetOnProgressStart(TNotifyEvent Event) { FOnProgressStart = std::move(Event); }
    const TNotifyEvent &GetOnProgressEnd() const { return FOnProgressEnd; }
    void SetOnProgressEnd(TNotifyEvent Event) { FOnProgressEnd = std::move(Event); }
    // Fire the progress events when they are set; Progress returns the handler's Abort.
    void ProgressStart();
    bool Progress(int Step, int Max);
    void ProgressEnd();
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    void Changed();
    int GetUpdateCount() const { return FUpdateCount; }

    // Error diffusion into paletted pictures: PrepareDither once before the first row,
    // DitherSwapRows at the start of each row, DitherPixel for each pixel (left to right on even
    // rows, right to left on odd ones), FreeDitherBuffers at the end, also on failure.
    void PrepareDither();
    void DitherSwapRows();
    void DitherPixel(int X, int Y, int R, int G, int B);
    void FreeDitherBuffers();

    // Geometry: each writes into this picture, converting colours to its depth ----------------
    void StretchFrom(const TPixelGraphic &Source);
    void StretchRectFrom(int DestX, int DestY, int DestWidth, int DestHeight, int SrcX, int SrcY,
                         int SrcWidth, int SrcHeight, const TPixelGraphic &Source);
    void CopyRectFrom(int DestX, int DestY, int Width, int Height, int SrcX, int SrcY,
                      const TPixelGraphic &Source);
    // A positive angle (degrees) turns the picture clockwise on the screen.
    void RotateFrom(bool FitSize, const TPixelGraphic &Source, long double Angle);
    void RotateRectFrom(int DestCX, int DestCY, long double Angle, int SrcCX, int SrcCY, int SrcX, int SrcY,
                        int SrcWidth, int SrcHeight, const TPixelGraphic &Source);
    void FlipHorizontal();
    void FlipVertical();
    void AddBorder(bool Ellipse, int BorderWidth, TColor Color, const TPixelGraphic &Source);

    // Filtering ---------------------------------------------------------------------------------
    // Fills this picture with Filter applied to Source, which may be this picture itself when the
    // filter depends only on each pixel's colour (else EPGFilter). A paletted picture deep enough
    // for Source's pixels takes them and has only its palette filtered; otherwise pixels go row by
    // row with progress (Abort keeps the rows done), dithered when this picture dithers.
    void ApplyFilter(TPGFilter &Filter, const TPixelGraphic &Source);

    // Copying -----------------------------------------------------------------------------------
    // Assign(nullptr) makes the picture empty 24-bit.
    void Assign(const TPixelGraphic *Source);

    // Loading and saving ------------------------------------------------------------------------
    void LoadFromFile(const std::string &FileName);
    void LoadFromFileIndex(const std::string &FileName, int ImageIndex);
    void LoadFromStream(TStream &Stream);
    void LoadFromStreamAs(TStream &Stream, const std::string &Extension, int ImageIndex);
    // Writes a temporary file beside FileName and renames it into place, so a failed save never
    // destroys an existing file.
    void SaveToFile(const std::string &FileName);
    virtual void SaveToStreamAs(TStream &Stream, const std::string &Extension);
    void SaveToStreamWithWriter(bool ToFile, const std::string &FileName, TStream *Stream,
                                const std::string &Extension);
    // Always BMP through the spare BMP writer, with no colour-resolution check.
    void SaveToStream(TStream &Stream);
    // The binary "Data" property of stored layouts: a 32-bit length, then a BMP file.
    void ReadData(TStream &Stream);
    void WriteData(TStream &Stream);
    // A packed DIB (header, colour table, pixels; no file header), as the clipboard carries it.
    void LoadFromPackedDIB(TStream &Stream);
    void SaveToPackedDIB(TStream &Stream);

private:
    void SetSize(int Width, int Height, TPGBitCount BitCount, bool ZeroNewMemory);
    void ZeroRowPadding();
    // Every byte of the pixel memory, padding included, to zero.
    void ZeroPixels();
    // Row Y's pixels at the background value, as Clear leaves them.
    void FillRowWithBackground(int Y);
    void RebuildBitmapInfo();
    void SetColorTableEntry(int Index, TColor Color);
    void MarkPaletteChanged();
    void FlushCanvas() const
    {
        if (FCanvas)
            FCanvas->Flush();
    }

    int FBackgroundColor = 0;
    TPGBitCount FBitCount = pgbc24;
    TPixelBlock FBits;
    TBitmapInfo FBitmapInfo;
    bool FDither = true;
    std::uint8_t FDitherErrorLimit = 32;
    bool FDitherErrorLimitAuto = true;
    bool FDitherErrorLimitSoft = true;
    bool FPaletteCacheEnabled = true;
    bool FPreviewLoad = false;
    int FHeight = 0;
    bool FPaletteRealized = false;
    bool FAllGray = false;
    double FGamma;
    std::int64_t FImageSize = 0;
    int FRowSize = 0;
    TNotifyEvent FOnChange;
    TPGProgressEvent FOnProgress;
    TNotifyEvent FOnProgressEnd;
    TNotifyEvent FOnProgressStart;
    std::vector<TColor> FPalette;
    TPaletteIdent FPaletteIdent = pTrueColor;
    bool FRGBWeighting = true;
    bool FSmoothRotate = true;
    TStretchMode FStretchMode = smPrecise;
    bool FTransparent = false;
    TColor FTransparentColor = 0;
    int FUpdateCount = 0;
    TPGWarningAction FReadWarningAction = pgwaOKCancelBox;
    bool FRangeCheck = false;
    TPGWarningAction FSaveColorResWarningAction = pgwaOKCancelBox;
    int FWidth = 0;

    friend struct TNearestColorCache;
    std::unique_ptr<TNearestColorCache> FCache; // colour reduction's nearest-colour cache
    std::unique_ptr<TPixelGraphicCanvas> FCanvas;
};
