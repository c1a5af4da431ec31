#pragma once
// Small helpers shared by the tests of the PCX, PBM/PGM/PPM, TGA and ICO formats: build file bytes,
// load them through the registry, and say where two pictures first differ.

#include "FormatTesting.h"

#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/StandardFormats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

using TBytes = Bytes;

inline void AppendText(TBytes &B, const std::string &S)
{
    B.insert(B.end(), S.begin(), S.end());
}

inline TBytes TextBytes(const std::string &S)
{
    return TBytes(S.begin(), S.end());
}

// Loads Bytes as a file with the given extension; the picture is reset first, as every load does.
inline void LoadBytes(TPixelGraphic &Graphic, const TBytes &Bytes, const std::string &Extension,
                      int Index = 0)
{
    RegisterStandardFileFormats();
    TMemoryStream Stream(Bytes);
    Graphic.LoadFromStreamAs(Stream, Extension, Index);
}

// The message of what Action raised, or "" when it raised nothing.
inline std::string ErrorOf(const std::function<void()> &Action)
{
    try {
        Action();
    } catch (const std::exception &E) {
        return E.what();
    }
    return {};
}

inline std::string LoadError(const TBytes &Bytes, const std::string &Extension, int Index = 0)
{
    TPixelGraphic Graphic;
    return ErrorOf([&] { LoadBytes(Graphic, Bytes, Extension, Index); });
}

// Every pixel's colour as rows of TColor, for comparing pictures of any depth.
inline std::vector<std::vector<TColor>> ColorsOf(const TPixelGraphic &Graphic)
{
    std::vector<std::vector<TColor>> Rows(std::size_t(Graphic.GetHeight()));
    for (int Y = 0; Y < Graphic.GetHeight(); ++Y)
        for (int X = 0; X < Graphic.GetWidth(); ++X)
            Rows[std::size_t(Y)].push_back(Graphic.GetPixelColor(X, Y));
    return Rows;
}

// Success, or the first differing pixel with both values.
inline ::testing::AssertionResult SameColors(const std::vector<std::vector<TColor>> &Expected,
                                             const TPixelGraphic &Actual)
{
    if (int(Expected.size()) != Actual.GetHeight() ||
        (!Expected.empty() && int(Expected[0].size()) != Actual.GetWidth()))
        return ::testing::AssertionFailure() << "size " << Actual.GetWidth() << " x " << Actual.GetHeight();
    for (int Y = 0; Y < Actual.GetHeight(); ++Y)
        for (int X = 0; X < Actual.GetWidth(); ++X)
            if (Actual.GetPixelColor(X, Y) != Expected[std::size_t(Y)][std::size_t(X)])
                return ::testing::AssertionFailure()
                       << "first difference at (" << X << ", " << Y << "): expected 0x" << std::hex
                       << Expected[std::size_t(Y)][std::size_t(X)] << ", got 0x"
                       << Actual.GetPixelColor(X, Y);
    return ::testing::AssertionSuccess();
}

// A file and the picture it must load as.
struct TColorsCase
{
    const char *What;
    TBytes File;
    std::vector<std::vector<TColor>> Expected;
    TPGBitCount BitCount;
};

// Every file loads, as a file with the extension, with the depth and the colours of its case.
inline void ExpectLoadsAs(std::span<const TColorsCase> Cases, const std::string &Extension)
{
    for (const TColorsCase &C : Cases) {
        SCOPED_TRACE(C.What);
        TPixelGraphic G;
        LoadBytes(G, C.File, Extension);
        EXPECT_EQ(G.GetBitCount(), C.BitCount);
        EXPECT_TRUE(SameColors(C.Expected, G));
    }
}

// A file and the error its load must end in.
struct TErrorCase
{
    const char *What;
    TBytes File;
    std::string Error;
};

inline void ExpectLoadErrors(std::span<const TErrorCase> Cases, const std::string &Extension)
{
    for (const TErrorCase &C : Cases)
        EXPECT_EQ(LoadError(C.File, Extension), C.Error) << C.What;
}

struct TProgressLog
{
    int Starts = 0;
    int Ends = 0;
    std::vector<int> Steps;
    int Max = -1;
    std::string Error;
    int Height = 0;
};

// Loads with progress handlers attached; the handler asks to stop at step AbortAt (-1: never).
inline TProgressLog LoadWithProgress(const TBytes &Bytes, const std::string &Extension, int AbortAt = -1)
{
    TProgressLog Log;
    TPixelGraphic Graphic;
    Graphic.SetOnProgressStart([&](TPixelGraphic *) { ++Log.Starts; });
    Graphic.SetOnProgressEnd([&](TPixelGraphic *) { ++Log.Ends; });
    Graphic.SetOnProgress([&](TPixelGraphic *, int Step, int Max, bool &Abort) {
        Log.Steps.push_back(Step);
        Log.Max = Max;
        Abort = Step == AbortAt;
    });
    Log.Error = ErrorOf([&] { LoadBytes(Graphic, Bytes, Extension); });
    Log.Height = Graphic.GetHeight();
    return Log;
}

// A load that ran to its end: one start, one end, the steps in order, and no error.
inline void ExpectFullProgress(const TProgressLog &Log, const std::vector<int> &Steps, int Max)
{
    EXPECT_EQ(Log.Error, "");
    EXPECT_EQ(Log.Starts, 1);
    EXPECT_EQ(Log.Ends, 1);
    EXPECT_EQ(Log.Steps, Steps);
    EXPECT_EQ(Log.Max, Max);
}
