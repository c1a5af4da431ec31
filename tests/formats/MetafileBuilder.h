#pragma once
// Small metafiles written by the tests: a header, a few filled shapes, a palette, the end record.

#include "imagelib/core/Types.h"
#include "imagelib/formats/ByteOrder.h"
#include "imagelib/formats/Metafile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

class TWMFBuilder
{
public:
    TWMFBuilder &Record(std::uint16_t Function, std::initializer_list<std::uint16_t> Params)
    {
        const std::size_t At = FRecords.size();
        FRecords.resize(At + 6 + 2 * Params.size());
        PutLE32(&FRecords[At], std::uint32_t(3 + Params.size()));
        FLargestRecord = std::max(FLargestRecord, std::uint32_t(3 + Params.size()));
        PutLE16(&FRecords[At + 4], Function);
        std::size_t P = At + 6;
        for (const std::uint16_t V : Params) {
            PutLE16(&FRecords[P], V);
            P += 2;
        }
        return *this;
    }
    TWMFBuilder &Window(int Width, int Height)
    {
        Record(0x020B, {0, 0}); // SETWINDOWORG y, x
        return Record(0x020C, {std::uint16_t(Height), std::uint16_t(Width)});
    }
    // A solid brush of Color and no pen, selected, for the shapes that follow.
    TWMFBuilder &SolidBrush(TColor Color)
    {
        Record(0x02FA, {5, 0, 0, 0, 0}); // CREATEPENINDIRECT, PS_NULL
        Record(0x012D, {std::uint16_t(FObjects++)});
        Record(0x02FC, {0, std::uint16_t(Color & 0xFFFF), std::uint16_t(Color >> 16), 0}); // BS_SOLID
        return Record(0x012D, {std::uint16_t(FObjects++)});
    }
    TWMFBuilder &Rectangle(int Left, int Top, int Right, int Bottom)
    {
        return Record(0x041B,
                      {std::uint16_t(Bottom), std::uint16_t(Right), std::uint16_t(Top), std::uint16_t(Left)});
    }
    TWMFBuilder &Palette(int Count)
    {
        const std::size_t At = FRecords.size();
        const std::size_t Bytes = 6 + 4 + 4 * std::size_t(Count);
        FRecords.resize(At + Bytes);
        PutLE32(&FRecords[At], std::uint32_t(Bytes / 2));
        FLargestRecord = std::max(FLargestRecord, std::uint32_t(Bytes / 2));
        PutLE16(&FRecords[At + 4], 0x00F7);
        PutLE16(&FRecords[At + 6], 0x0300);
        PutLE16(&FRecords[At + 8], std::uint16_t(Count));
        for (int I = 0; I < Count; ++I) {
            FRecords[At + 10 + 4 * I] = std::uint8_t(I);
            FRecords[At + 11 + 4 * I] = std::uint8_t(255 - I);
            FRecords[At + 12 + 4 * I] = std::uint8_t(I * 7);
            FRecords[At + 13 + 4 * I] = 0x01; // a flag byte the reader clears
        }
        ++FObjects;
        return *this;
    }
    TWMFBuilder &Raw(std::initializer_list<std::uint8_t> Bytes)
    {
        FRecords.insert(FRecords.end(), Bytes);
        return *this;
    }
    // The plain metafile: header, the records, the end-of-file record.
    std::vector<std::uint8_t> Plain(bool EndRecord = true) const
    {
        std::vector<std::uint8_t> File(18);
        PutLE16(&File[0], 1);
        PutLE16(&File[2], 9);
        PutLE16(&File[4], 0x0300);
        File.insert(File.end(), FRecords.begin(), FRecords.end());
        if (EndRecord)
            File.insert(File.end(), {3, 0, 0, 0, 0, 0});
        PutLE32(&File[6], std::uint32_t(File.size() / 2));
        PutLE16(&File[10], std::uint16_t(std::max(FObjects, 1)));
        PutLE32(&File[12], FLargestRecord);
        return File;
    }
    // With a placeable header of the given box; a wrong checksum when asked.
    std::vector<std::uint8_t> Placeable(int Right, int Bottom, int Inch, bool GoodChecksum = true) const
    {
        TPlaceableHeader H;
        H.Key = kPlaceableKey;
        H.Right = std::int16_t(Right);
        H.Bottom = std::int16_t(Bottom);
        H.Inch = std::int16_t(Inch);
        H.Checksum = std::uint16_t(PlaceableChecksum(H) ^ (GoodChecksum ? 0 : 0x0101));
        std::vector<std::uint8_t> File(kPlaceableHeaderSize);
        WritePlaceableHeader(H, std::span(File).first<kPlaceableHeaderSize>());
        const std::vector<std::uint8_t> Body = Plain();
        File.insert(File.end(), Body.begin(), Body.end());
        return File;
    }

private:
    std::vector<std::uint8_t> FRecords;
    int FObjects = 0;
    std::uint32_t FLargestRecord = 3; // in words, as the header counts it
};

// An EMF of Width x Height pixels at 96 pixels per inch, drawn in those pixels.
class TEMFBuilder
{
public:
    TEMFBuilder(int Width, int Height) : FWidth(Width), FHeight(Height) {}

    TEMFBuilder &Record(std::uint32_t Type, std::initializer_list<std::uint32_t> Params)
    {
        const std::size_t At = FRecords.size();
        FRecords.resize(At + 8 + 4 * Params.size());
        PutLE32(&FRecords[At], Type);
        PutLE32(&FRecords[At + 4], std::uint32_t(8 + 4 * Params.size()));
        std::size_t P = At + 8;
        for (const std::uint32_t V : Params) {
            PutLE32(&FRecords[P], V);
            P += 4;
        }
        ++FRecordCount;
        return *this;
    }
    TEMFBuilder &SolidBrush(TColor Color)
    {
        Record(37, {0x80000008});            // SELECTOBJECT NULL_PEN
        Record(39, {FHandles, 0, Color, 0}); // CREATEBRUSHINDIRECT, BS_SOLID
        Record(37, {FHandles});
        ++FHandles;
        return *this;
    }
    TEMFBuilder &Rectangle(int Left, int Top, int Right, int Bottom)
    {
        return Record(43,
                      {std::uint32_t(Left), std::uint32_t(Top), std::uint32_t(Right), std::uint32_t(Bottom)});
    }
    // A line of text at X, Y in a 20-pixel font of the face Face.
    TEMFBuilder &Text(int X, int Y, const std::u16string &Line, const std::u16string &Face = u"Arial")
    {
        std::vector<std::uint32_t> Font(1 + 23, 0); // slot, then LOGFONTW: 5 longs, 8 bytes, 32 characters
        Font[0] = FHandles;
        Font[1] = std::uint32_t(-20); // character height
        Font[5] = 400;                // weight
        std::vector<std::uint8_t> FontBytes(4 * Font.size());
        for (std::size_t I = 0; I < Font.size(); ++I)
            PutLE32(&FontBytes[4 * I], Font[I]);
        for (std::size_t I = 0; I < Face.size() && I < 31; ++I)
            PutLE16(&FontBytes[4 + 28 + 2 * I], Face[I]);
        AddRecord(82, FontBytes); // EXTCREATEFONTINDIRECTW
        Record(37, {FHandles++});
        // EXTTEXTOUTW: bounds, graphics mode, scales, then the text: reference point, characters,
        // string offset, options, rectangle, offset of the widths (none); the string follows.
        std::vector<std::uint8_t> Body(68 + 2 * ((Line.size() + 1) / 2 * 2), 0);
        PutLE32(&Body[16], 1); // GM_COMPATIBLE
        PutLE32(&Body[28], std::uint32_t(X));
        PutLE32(&Body[32], std::uint32_t(Y));
        PutLE32(&Body[36], std::uint32_t(Line.size()));
        PutLE32(&Body[40], 8 + 68); // from the record's start
        for (std::size_t I = 0; I < Line.size(); ++I)
            PutLE16(&Body[68 + 2 * I], Line[I]);
        AddRecord(84, Body);
        return *this;
    }
    TEMFBuilder &Palette(int Count)
    {
        FPalette = Count;
        return *this;
    }
    // The header's bounds of what the records draw (inclusive), when not the whole frame.
    TEMFBuilder &Bounds(int Left, int Top, int Right, int Bottom)
    {
        FBounds = {Left, Top, Right, Bottom};
        return *this;
    }
    TEMFBuilder &HeaderSize(std::uint32_t Size)
    {
        FHeaderSize = Size;
        return *this;
    }

    std::vector<std::uint8_t> Build() const
    {
        std::vector<std::uint8_t> File(std::max<std::size_t>(FHeaderSize, 88));
        PutLE32(&File[0], 1);
        PutLE32(&File[4], FHeaderSize);
        const std::array<int, 4> Bounds =
            FBounds ? *FBounds : std::array<int, 4>{0, 0, FWidth - 1, FHeight - 1};
        for (std::size_t I = 0; I < 4; ++I)
            PutLE32(&File[8 + 4 * I], std::uint32_t(Bounds[I])); // bounds, inclusive
        PutLE32(&File[32], std::uint32_t(FWidth * 2540 / 96));   // frame, hundredths of a millimetre
        PutLE32(&File[36], std::uint32_t(FHeight * 2540 / 96));
        PutLE32(&File[40], 0x464D4520);
        PutLE32(&File[44], 0x10000);
        PutLE16(&File[56], std::uint16_t(FHandles));
        PutLE32(&File[68], std::uint32_t(FPalette));
        // A reference device of 96 pixels per inch: 960 pixels in 254 millimetres.
        PutLE32(&File[72], 960);
        PutLE32(&File[76], 960);
        PutLE32(&File[80], 254);
        PutLE32(&File[84], 254);
        if (FHeaderSize >= 108) {
            PutLE32(&File[100], 254000);
            PutLE32(&File[104], 254000);
        }
        File.resize(FHeaderSize); // a header cut short loses its last fields
        File.insert(File.end(), FRecords.begin(), FRecords.end());
        const std::size_t Eof = File.size();
        File.resize(Eof + 20 + 4 * std::size_t(FPalette));
        PutLE32(&File[Eof], 14);
        PutLE32(&File[Eof + 4], std::uint32_t(20 + 4 * FPalette));
        PutLE32(&File[Eof + 8], std::uint32_t(FPalette));
        PutLE32(&File[Eof + 12], FPalette ? 16 : 0);
        for (int I = 0; I < FPalette; ++I) {
            File[Eof + 16 + 4 * I] = std::uint8_t(I);
            File[Eof + 17 + 4 * I] = std::uint8_t(255 - I);
            File[Eof + 18 + 4 * I] = std::uint8_t(I * 7);
            File[Eof + 19 + 4 * I] = 0x01;
        }
        PutLE32(&File[File.size() - 4], std::uint32_t(20 + 4 * FPalette));
        PutLE32(&File[48], std::uint32_t(File.size()));
        PutLE32(&File[52], std::uint32_t(FRecordCount + 2));
        return File;
    }

private:
    void AddRecord(std::uint32_t Type, const std::vector<std::uint8_t> &Body)
    {
        const std::size_t At = FRecords.size();
        FRecords.resize(At + 8 + (Body.size() + 3) / 4 * 4);
        PutLE32(&FRecords[At], Type);
        PutLE32(&FRecords[At + 4], std::uint32_t(FRecords.size() - At));
        std::copy(Body.begin(), Body.end(), FRecords.begin() + std::ptrdiff_t(At + 8));
        ++FRecordCount;
    }

    int FWidth, FHeight;
    std::uint32_t FHandles = 1;
    int FPalette = 0;
    std::uint32_t FHeaderSize = 108;
    std::optional<std::array<int, 4>> FBounds;
    std::vector<std::uint8_t> FRecords;
    int FRecordCount = 0;
};
