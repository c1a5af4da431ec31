#pragma once
// Helpers shared by the format tests: low-byte-first fields for the files they build, a fixture that
// starts and ends every test with the library's default settings and no prompter, writing and reading
// through one reader or writer class, the message of the format's own error, and a prompter that
// records what it is asked.

#include "imagelib/core/FileFormat.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/core/PixelGraphic.h"
#include "common/RecordingPrompter.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/StandardFormats.h"

#include <gtest/gtest.h>

#include <cstdint>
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
