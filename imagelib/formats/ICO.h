#pragma once
// The Windows icon (.ico) reader: one 1-, 4- or 8-bit image of 8 to 64 pixels a side, loaded into a
// 24-bit picture whose masked pixels are white and marked transparent. Cursor files are not taken;
// an image of another depth, size or coding is refused with a message that says what it is.

#include "imagelib/core/FileFormat.h"
#include "imagelib/core/Types.h"

#include <cstdint>
#include <string>
#include <vector>

// Copies one icon image out of an icon file into a memory image laid out as a single-icon file
// (directory header, one entry, BITMAPINFOHEADER, colour table, XOR bits, AND bits) and reads
// pixels from it. One handler serves one read: the reader makes a new one for every call, so the
// preview thread and the user-interface thread can load icons at the same time.
class tIconHandler
{
public:
    TColor TransparentColor = 0; // returned for pixels the AND mask marks

    // The directory at Offset: Count images of ResType (1 icon, 2 cursor), or Count 0 and ResType
    // 0 when the directory is invalid or not all in the stream. Leaves the position.
    void CheckIconFile(TStream &Stream, std::int64_t Offset, int &Count, int &ResType);
    // The image's size and depth from its BITMAPINFOHEADER; all 0 for an index outside the
    // directory or a header the stream does not hold. Leaves the position.
    void GetIconInfo(TStream &Stream, std::int64_t Offset, int &BitCount, int &Height, int &Width, int Index);
    // Takes image Index in; False (and nothing held) when its coding, size or depth is not one the
    // handler can take, or the stream does not hold its header; GetRefusal then says which. Bytes
    // past the end of the stream stay 0. Leaves the position.
    bool LoadIcon(TStream &Stream, std::int64_t Offset, int Index);
    const std::string &GetRefusal() const { return FRefusal; }
    bool BuildIcon(int Width, int Height, int ResType, int BitCount);
    void Clear();
    static bool IsValidIconSize(int Size) { return Size >= 8 && Size <= 64; }

    // Picture row Row (top = 0) lies at memory row Height - 1 - Row of both planes.
    void SelectRow(int Row);
    int GetXorIndex(int X, int Y);
    TColor GetPixelColor(int X, int Y);
    // True: colour table entries as TColor (red low); False: as in the file (blue first).
    void SetRGBOrder(bool Value);

    int GetWidth() const { return FWidth; }
    int GetHeight() const { return FHeight; }
    bool GetValid() const { return !FImage.empty(); }
    // Rows of XOR bits the stream held whole, counted from the bottom row.
    int GetXorRowsRead() const { return int(FXorRowsRead); }

private:
    std::uint32_t TableEntry(int Index) const;

    std::vector<std::uint8_t> FImage;
    std::string FRefusal;
    int FCount = 0;
    int FWidth = 0;
    int FHeight = 0;
    int FColorCount = 0;
    int FBitCount = 0;
    int FResType = 0;
    std::size_t FTotalSize = 0;
    std::size_t FColorTableSize = 0;
    std::size_t FXorSize = 0;
    std::size_t FAndSize = 0;
    std::size_t FXorOffset = 0;
    std::size_t FAndOffset = 0;
    std::size_t FXorRowBytes = 0; // padded to a multiple of 4
    std::size_t FAndRowBytes = 0;
    std::size_t FXorRowsRead = 0;
    const std::uint8_t *FXorRow = nullptr;
    const std::uint8_t *FAndRow = nullptr;
    int FCurrentRow = -1;
    bool FTableInFileOrder = true;
};

class tIcoFileFormatReader : public TFileFormatReader
{
public:
    tIcoFileFormatReader();
    bool IsFormat(const TFileHeader &Header) const override;
    void ReadImage(TStream &Stream, TPixelGraphic &Graphic, int ImageIndex) const override;
    void GetInfo(TStream &Stream, int ImageIndex, TGraphicInfo &Info) const override;
};

void RegisterICOFormats();
