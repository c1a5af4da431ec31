// The commands that measure geometry and colour reduction: stretch and reduce.

#include "Commands.h"

#include "imagelib/core/OptimalPalette.h"
#include "imagelib/core/PixelGraphic.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

int PositiveNumber(const std::string &Text, const char *Name, int Max)
{
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(Text, &used);
    } catch (const std::exception &) {
        used = 0;
    }
    if (used != Text.size() || value < 1 || value > Max)
        throw TUsageError{std::string(Name) + " must be a whole number from 1 to " + std::to_string(Max)};
    return value;
}

// Runs Work once to warm up and five times measured; prints the median in milliseconds.
void PrintMedianOfFive(const std::function<void()> &Work)
{
    Work();
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        Work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%.3f\n", times[2]);
}

void Load(TPixelGraphic &Graphic, const std::string &FileName)
{
    Graphic.SetReadWarningAction(pgwaIgnore);
    Graphic.SetSaveColorResWarningAction(pgwaIgnore);
    Graphic.LoadFromFile(FileName);
}

} // namespace

int StretchCommand(const std::vector<std::string> &Args)
{
    if (Args.size() != 5)
        throw TUsageError{"wrong number of arguments"};
    const int width = PositiveNumber(Args[2], "WIDTH", 1 << 20);
    const int height = PositiveNumber(Args[3], "HEIGHT", 1 << 20);
    TStretchMode mode;
    if (Args[4] == "fast")
        mode = smFast;
    else if (Args[4] == "medium")
        mode = smMedium;
    else if (Args[4] == "precise")
        mode = smPrecise;
    else
        throw TUsageError{"the mode must be fast, medium or precise"};
    TPixelGraphic source;
    Load(source, Args[0]);
    TPixelGraphic target;
    target.SetSaveColorResWarningAction(pgwaIgnore);
    target.SetSize(width, height, pgbc24);
    target.SetStretchMode(mode);
    PrintMedianOfFive([&] { target.StretchFrom(source); });
    target.SaveToFile(Args[1]);
    return 0;
}

int ReduceCommand(const std::vector<std::string> &Args)
{
    if (Args.size() != 3 && Args.size() != 4)
        throw TUsageError{"wrong number of arguments"};
    const int colors = PositiveNumber(Args[2], "COLORS", 256);
    bool dither = true;
    if (Args.size() == 4) {
        if (Args[3] != "dither" && Args[3] != "nodither")
            throw TUsageError{"the last argument must be dither or nodither"};
        dither = Args[3] == "dither";
    }
    TPixelGraphic source;
    Load(source, Args[0]);
    const TPGBitCount depth = colors <= 2 ? pgbc1 : (colors <= 16 ? pgbc4 : pgbc8);
    TPixelGraphic target;
    target.SetSaveColorResWarningAction(pgwaIgnore);
    PrintMedianOfFive([&] {
        target.SetSize(0, 0, depth);
        BuildOptimalPalette(target, source, colors, false);
        target.SetSize(source.GetWidth(), source.GetHeight(), depth);
        target.SetDither(dither);
        target.StretchFrom(source);
    });
    target.SaveToFile(Args[1]);
    return 0;
}
