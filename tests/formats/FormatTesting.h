#pragma once
// Helpers shared by the format tests: low-byte-first fields for the files they build, a fixture that
// starts and ends every test with the library's default settings and no prompter, writing and reading
// through one reader or writer class, the message of the format's own error, a prompter that
// records what it is asked, and the check of files cut short.

#include "imagelib/core/FileFormat.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/core/PixelGraphic.h"
#include "common/RecordingPrompter.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/StandardFormats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// File fields as the formats that store them low byte first lay them out, written here without the
// library's own routines so that a fault in those shows.
inline void AppendLE16(Bytes &B, std::uint32_t V)
{
    B.push_back(std::uint8_t(V));
    B.push_back(std::uint8_t(V >> 8));
}

inline void AppendLE32(Bytes &B, std::uint32_t V)
{
    AppendLE16(B, V & 0xFFFF);
    AppendLE16(B, V >> 16);
}

class TFormatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStandardFileFormats();
        ResetLibSettings();
    }
    void TearDown() override
    {
        ResetLibSettings();
        SetPGPrompter(nullptr);
    }
};

template <class TWriter> Bytes EncodeWith(const TPixelGraphic &G)
{
    TMemoryStream S;
    TWriter().WriteImage(S, G);
    return S.Data();
}

template <class TReader> void DecodeWith(const Bytes &Data, TPixelGraphic &G)
{
    TMemoryStream S(Data);
    TReader().ReadImage(S, G, 0);
}

template <class TReader> TGraphicInfo InfoWith(const Bytes &Data)
{
    TMemoryStream S(Data);
    TGraphicInfo Info;
    TReader().GetInfo(S, 0, Info);
    return Info;
}

// Runs Body and returns the message of the EFormatError it raises ("" when none); other exceptions pass.
template <class EFormatError, class F> std::string FormatErrorOf(F &&Body)
{
    try {
        Body();
    } catch (const EFormatError &E) {
        return E.what();
    }
    return "";
}

// Only image 0 exists: reading image Index and asking for its information raise the format's errors
// ReadMessage and InfoMessage.
template <class TReader, class EFormatError>
void ExpectOnlyImageZero(const Bytes &Data, int Index, const std::string &ReadMessage,
                         const std::string &InfoMessage)
{
    TPixelGraphic G;
    EXPECT_EQ(FormatErrorOf<EFormatError>([&] {
                  TMemoryStream S(Data);
                  TReader().ReadImage(S, G, Index);
              }),
              ReadMessage);
    EXPECT_EQ(FormatErrorOf<EFormatError>([&] {
                  TMemoryStream S(Data);
                  TGraphicInfo Info;
                  TReader().GetInfo(S, Index, Info);
              }),
              InfoMessage);
}

// Fills a picture of the size and depth with pixels that hold no zero byte, so that rows a cut
// file leaves 0 show. Paletted pictures get a grey ramp.
inline void FillWithoutZeros(TPixelGraphic &G, int Width, int Height, TPGBitCount Depth)
{
    G.SetSize(Width, Height, Depth);
    if (Depth == pgbc8)
        G.SetPaletteIdent(pGray256);
    const std::size_t RowBytes = (std::size_t(Width) * std::size_t(G.GetBitsPerPixel()) + 7) / 8;
    for (int Y = 0; Y < Height; ++Y)
        for (std::size_t I = 0; I < RowBytes; ++I)
            G.GetScanLine(Y)[I] =
                Depth == pgbc1 ? 0xFF : std::uint8_t(1 + (I * 7 + std::size_t(Y) * 13) % 254);
}

// A file cut to Length bytes loads at the whole file's size and depth: picture rows (from the top)
// SameFrom .. SameTo - 1 as the whole file loads them, rows ZeroFrom .. ZeroTo - 1 all 0.
struct TCutCase
{
    const char *What;
    std::size_t Length;
    int SameFrom, SameTo;
    int ZeroFrom, ZeroTo;
};

// Loads File and each cut of it through the registry as a file with the extension. A format that
// warns about a cut file (Caption not empty) asks once with Caption under pgwaOKBox and refuses the
// cut under pgwaRaise; the others load it silently.
inline void ExpectCutFilesLoad(const Bytes &File, const std::string &Extension,
                               std::span<const TCutCase> Cases, const std::string &Caption)
{
    RegisterStandardFileFormats();
    const auto Load = [&](const Bytes &Data, TPixelGraphic &G) {
        TMemoryStream S(Data);
        G.LoadFromStreamAs(S, Extension, 0);
    };
    TPixelGraphic Whole;
    Load(File, Whole);
    const std::size_t RowBytes =
        (std::size_t(Whole.GetWidth()) * std::size_t(Whole.GetBitsPerPixel()) + 7) / 8;
    for (const TCutCase &C : Cases) {
        SCOPED_TRACE(std::string(C.What) + ", " + std::to_string(C.Length) + " bytes");
        ASSERT_LT(C.Length, File.size());
        const Bytes Cut(File.begin(), File.begin() + std::ptrdiff_t(C.Length));
        TRecordingPrompter Prompter(true);
        SetPGPrompter(&Prompter);
        TPixelGraphic G;
        G.SetReadWarningAction(pgwaOKBox);
        ASSERT_NO_THROW(Load(Cut, G));
        SetPGPrompter(nullptr);
        EXPECT_EQ(Prompter.Captions, Caption.empty() ? std::vector<std::string>{} : std::vector{Caption});
        ASSERT_EQ(G.GetWidth(), Whole.GetWidth());
        ASSERT_EQ(G.GetHeight(), Whole.GetHeight());
        ASSERT_EQ(G.GetBitCount(), Whole.GetBitCount());
        for (int Y = C.SameFrom; Y < C.SameTo; ++Y)
            EXPECT_EQ(std::memcmp(G.GetScanLine(Y), Whole.GetScanLine(Y), RowBytes), 0)
                << "row " << Y << " differs";
        for (int Y = C.ZeroFrom; Y < C.ZeroTo; ++Y) {
            const std::uint8_t *Row = G.GetScanLine(Y);
            const auto *NonZero = std::find_if(Row, Row + RowBytes, [](std::uint8_t B) { return B != 0; });
            EXPECT_EQ(NonZero, Row + RowBytes) << "row " << Y << " byte " << (NonZero - Row) << " is not 0";
        }
        if (!Caption.empty()) {
            TPixelGraphic Strict;
            Strict.SetReadWarningAction(pgwaRaise);
            EXPECT_ANY_THROW(Load(Cut, Strict));
        }
    }
}
