// The commands that measure geometry, colour reduction, filters and the GIF writer: stretch, reduce,
// filter and gif.

#include "Commands.h"

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/Filters.h"
#include "imagelib/core/OptimalPalette.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/SafeFileWrite.h"
#include "imagelib/core/Stream.h"
#include "imagelib/gui/PixelGraphicImage.h"
#include "viewer/controls/GIFWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Returns Text as a number from 1 to Max or throws TUsageError naming the argument. std::stoi
// stops at the first character that is not part of the number, so "12x" gives value 12 but used 2
// against a size of 3 and is refused.
int PositiveNumber(const std::string &Text, const char *Name, int Max)
{
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(Text, &used);
    } catch (const std::exception &) {
        // Text without a number, or with one too large for an int, ends here with value still 0,
        // so the range test below refuses it even when Text is empty and both lengths are 0.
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
    // Sorted, times[2] has two runs on each side, so a single slow run does not shift the printed
    // figure.
    std::sort(times.begin(), times.end());
    std::printf("%.3f\n", times[2]);
}

// Both actions are set before LoadFromFile, because a warning can come up while the file is being
// read.
void Load(TPixelGraphic &Graphic, const std::string &FileName)
{
    Graphic.SetReadWarningAction(pgwaIgnore);
    Graphic.SetSaveColorResWarningAction(pgwaIgnore);
    Graphic.LoadFromFile(FileName);
}

// The filters by name, each at its dialog's settings when the dialog opens the first time
// (tables of slider position 0, standard deviations and strengths at the slider defaults);
// autosharpen is the tools' automatic sharpen.
struct TNamedFilter
{
    // FilterCommand compares the NAME argument with this exactly, so case matters.
    const char *Name;
    // Builds a new filter on each call; the caller owns it.
    std::function<std::unique_ptr<TPGFilter>()> Make;
};

// Serves the table entries that need no setup: the filter keeps the state its default constructor
// gives it.
template <class T> std::unique_ptr<TPGFilter> Plain()
{
    return std::make_unique<T>();
}

// Creates a convolution filter, lets Setup choose its kind and strength, and hands it back as the
// base type that the table stores.
std::unique_ptr<TPGFilter> Conv(const std::function<void(TConvFilter &)> &Setup)
{
    auto filter = std::make_unique<TConvFilter>();
    Setup(*filter);
    return filter;
}

// The table is built on the first call and the same vector is returned from then on. Being local
// to the function, it is ready even when another static table asks for the names while it is being
// built, as BenchCommands does through FilterNames.
const std::vector<TNamedFilter> &NamedFilters()
{
    static const std::vector<TNamedFilter> filters = {
        {"negative", Plain<TNegativeFilter>},
        {"grayscale", Plain<TGrayScaleFilter>},
        {"bcg",
         [] {
             auto filter = std::make_unique<TBCGFilter>();
             filter->SetBrightness(0);
             return std::unique_ptr<TPGFilter>(std::move(filter));
         }},
        {"rgb", Plain<TRGBFilter>},
        {"cmy", Plain<TCMYFilter>},
        {"ycbcr", Plain<TYCbCrFilter>},
        {"hls", Plain<THLSFilter>},
        {"hsv", Plain<THSVFilter>},
        {"sharpen", [] { return Conv([](TConvFilter &f) { f.SetupSharpen(dsGaussian, true, 0.75, 50); }); }},
        {"detail", [] { return Conv([](TConvFilter &f) { f.SetupDetail(dsGaussian, true, 0.75, 75); }); }},
        {"smooth", [] { return Conv([](TConvFilter &f) { f.SetupSmooth(dsGaussian, true, 1.30, 100); }); }},
        {"blur", [] { return Conv([](TConvFilter &f) { f.SetupBlur(2.50, 100); }); }},
        {"contour",
         [] { return Conv([](TConvFilter &f) { f.SetupContour(dsRect, true, 1.00, 100, true); }); }},
        {"autosharpen", [] { return Conv([](TConvFilter &f) { f.SetupSharpen(dsTent, false, 0.75, 70); }); }},
    };
    return filters;
}

} // namespace

// Puts the separator in front of each name but the first, so the list starts "negative, grayscale"
// and has no comma at its end. It follows the table's order and serves both the usage text and the
// error for an unknown name.
std::string FilterNames()
{
    std::string names;
    for (const TNamedFilter &f : NamedFilters())
        names += (names.empty() ? "" : ", ") + std::string(f.Name);
    return names;
}

// Args are IN, OUT and NAME. The name is looked up before the picture is loaded, so a misspelt one
// is reported without reading the file.
int FilterCommand(const std::vector<std::string> &Args)
{
    if (Args.size() != 3)
        throw TUsageError{"wrong number of arguments"};
    // begin() and end() come from separate calls, which is valid because NamedFilters returns a
    // reference to one static vector.
    const auto found = std::find_if(NamedFilters().begin(), NamedFilters().end(),
                                    [&](const TNamedFilter &f) { return Args[2] == f.Name; });
    if (found == NamedFilters().end())
        throw TUsageError{"NAME must be one of " + FilterNames()};
    const std::unique_ptr<TPGFilter> filter = found->Make();
    TPixelGraphic source;
    Load(source, Args[0]);
    TPixelGraphic target;
    target.SetSaveColorResWarningAction(pgwaIgnore);
    // One filter object and one source serve all six runs. Loading and saving stay outside the
    // timing, and the file saved below holds the last run's result.
    PrintMedianOfFive([&] { target.ApplyFilter(*filter, source); });
    target.SaveToFile(Args[1]);
    return 0;
}

// Args are IN, OUT, WIDTH, HEIGHT and the mode. All of them are checked before the source is
// loaded.
int StretchCommand(const std::vector<std::string> &Args)
{
    if (Args.size() != 5)
        throw TUsageError{"wrong number of arguments"};
    // 1 << 20 allows up to 1048576 pixels on a side.
    const int width = PositiveNumber(Args[2], "WIDTH", 1 << 20);
    const int height = PositiveNumber(Args[3], "HEIGHT", 1 << 20);
    // Left unset here because each branch below either assigns it or throws.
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
    // StretchFrom is given just the source, so the wanted size, depth and mode must be on the
    // target before the first run.
    target.SetSize(width, height, pgbc24);
    target.SetStretchMode(mode);
    PrintMedianOfFive([&] { target.StretchFrom(source); });
    target.SaveToFile(Args[1]);
    return 0;
}

// Builds a palette for the picture and maps the picture to it; the time printed covers both steps.
// The fourth argument may be left out, which means dithering.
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
    // Takes the smallest depth whose palette can hold the colours: 2 gives pgbc1, 3 and 16 give
    // pgbc4, 17 gives pgbc8. The limit of 256 above is what 8 bits can index.
    const TPGBitCount depth = colors <= 2 ? pgbc1 : (colors <= 16 ? pgbc4 : pgbc8);
    TPixelGraphic target;
    target.SetSaveColorResWarningAction(pgwaIgnore);
    PrintMedianOfFive([&] {
        // Drops the previous run's pixels and sets the depth before the palette is built, so the
        // measured runs start from the same empty target.
        target.SetSize(0, 0, depth);
        BuildOptimalPalette(target, source, colors, false);
        target.SetSize(source.GetWidth(), source.GetHeight(), depth);
        target.SetDither(dither);
        // The target has the source's width and height by now, so this converts the colours
        // without scaling. It has to come after the palette, which decides the colours to map to.
        target.StretchFrom(source);
    });
    target.SaveToFile(Args[1]);
    return 0;
}

// Times the reduction and the GIF encoding together, with the output kept in memory; OUT is
// written once, after the timing.
int GifCommand(const std::vector<std::string> &Args)
{
    if (Args.size() != 2)
        throw TUsageError{"wrong number of arguments"};
    TPixelGraphic source;
    Load(source, Args[0]);
    // Declared outside the timed work so that the last run's bytes are still there to be saved.
    TMemoryStream written;
    // As the converter writes a true-colour picture: 252 colours and the 16 system colours,
    // dithered with RGB weighting, then the writer without interlacing or transparency.
    PrintMedianOfFive([&] {
        TPixelGraphic reduced;
        reduced.SetSize(0, 0, pgbc8);
        BuildOptimalPalette(reduced, source, 252, true);
        reduced.SetSize(source.GetWidth(), source.GetHeight(), pgbc8);
        reduced.SetDither(true);
        reduced.SetRGBWeighting(true);
        reduced.StretchFrom(source);
        GIFFrameList list;
        list.Frames.push_back(TFrameInfo{.Bitmap = PixelGraphicToQImage(reduced), .Comment = {}});
        // Without this the six runs would follow one another in the stream and OUT would hold more
        // than one GIF.
        written.Clear();
        // The writer reports failure by its return value and leaves the reason in GIFWriteStatus.
        // Throwing here skips the write below, so OUT is not touched when encoding fails.
        if (!WriteGIFStream(list, written))
            throw EPixelGraphic("the GIF writer refused the picture (status " +
                                std::to_string(GIFWriteStatus) + ")");
    });
    WriteFileReplacing(
        Args[1], [&](TStream &file) { file.WriteBuffer(written.Data().data(), written.Data().size()); });
    return 0;
}
