/*
 * Holds the table that ties each command name to its usage text and function, together with the
 * commands that print file information, list EXIF tags, time loading and convert a picture. The
 * caller finds an entry by name and calls Run with the remaining arguments; the functions here
 * check their argument count before they use any, and throw TUsageError on misuse. Their return
 * value becomes the exit code. The commands share no state, but the picture formats must be
 * registered before one of them runs, because readers are looked up by file.
 */
#include "Commands.h"

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/FileFormat.h"
#include "imagelib/core/LangStr.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/ExifTags.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>

namespace {

// Both bounds are inclusive. It has to run before a command indexes Args, since nothing else
// guards those accesses.
void ExpectArgs(const std::vector<std::string> &Args, std::size_t Min, std::size_t Max)
{
    if (Args.size() < Min || Args.size() > Max)
        throw TUsageError{"wrong number of arguments"};
}

// A picture that never asks: warnings are ignored and fall-backs taken silently.
void MakeSilent(TPixelGraphic &Graphic)
{
    Graphic.SetReadWarningAction(pgwaIgnore);
    Graphic.SetSaveColorResWarningAction(pgwaIgnore);
}

// Finds a reader from the stream and the file's extension and asks it for the information alone,
// without loading the picture into a TPixelGraphic.
int Info(const std::vector<std::string> &Args)
{
    ExpectArgs(Args, 1, 1);
    TFileStream Stream(Args[0], TFileMode::fmOpenRead);
    TFileFormatReader *Reader = FindFileFormatReader(Stream, GetFileExtension(Args[0]));
    // No reader for the file is a library failure rather than wrong usage, hence this exception
    // and not TUsageError.
    if (!Reader)
        throw EPGUnknownFileFormat(GetLangStr(6));
    TGraphicInfo Info;
    Reader->GetInfo(Stream, 0, Info);
    std::cout << "format: " << Reader->Description << "\n"
              << "width: " << Info.Width << "\n"
              << "height: " << Info.Height << "\n"
              << "bit count: " << Info.BitCount << "\n"
              << "details: " << Info.Details << "\n"
              << "remarks: " << Info.Remarks << "\n";
    return 0;
}

// What the EXIF window lists, in its order.
int Exif(const std::vector<std::string> &Args)
{
    ExpectArgs(Args, 1, 1);
    const TExifData Data = ReadExifFile(Args[0]);
    // A file without tags is reported on standard error with exit code 1, so standard output stays
    // empty for a script that reads the list.
    if (Data.Tags.empty()) {
        std::cerr << "No EXIF data\n";
        return 1;
    }
    for (const TExifTag &Tag : Data.Tags)
        std::cout << Tag.Name << ": " << Tag.Value << "\n";
    return 0;
}

// Times complete loads of one file. N may be left out; the median goes to standard output as a
// bare number in milliseconds.
int Decode(const std::vector<std::string> &Args)
{
    ExpectArgs(Args, 1, 2);
    int Count = 5;
    if (Args.size() == 2) {
        std::size_t Used = 0;
        try {
            Count = std::stoi(Args[1], &Used);
        } catch (const std::exception &) {
            Used = 0;
        }
        // Used is how far std::stoi read: "3x" gives 1 against a size of 2 and is refused, as are
        // 0 and negative numbers.
        if (Used != Args[1].size() || Count < 1)
            throw TUsageError{"N must be a positive whole number"};
    }
    // A new TPixelGraphic for each load means that no run reuses the picture of the one before;
    // creating and freeing it is part of the time.
    const auto LoadOnce = [&] {
        TPixelGraphic Graphic;
        MakeSilent(Graphic);
        Graphic.LoadFromFile(Args[0]);
    };
    LoadOnce(); // warm-up: the file in the page cache, the registry started
    std::vector<double> Times;
    for (int i = 0; i < Count; ++i) {
        const auto Start = std::chrono::steady_clock::now();
        LoadOnce();
        Times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count());
    }
    std::sort(Times.begin(), Times.end());
    const std::size_t Mid = Times.size() / 2;
    // An odd count has one middle value: 5 runs give Mid 2 and Times[2]. An even count takes the
    // mean of the middle two: 4 runs give Times[1] and Times[2]. Mid - 1 cannot go below 0, as the
    // smallest even count is 2.
    const double Median = Times.size() % 2 ? Times[Mid] : (Times[Mid - 1] + Times[Mid]) / 2;
    std::printf("%.3f\n", Median);
    return 0;
}

// Loads the whole picture and saves it again; OUT's extension decides the format written.
int Convert(const std::vector<std::string> &Args)
{
    ExpectArgs(Args, 2, 2);
    TPixelGraphic Graphic;
    MakeSilent(Graphic);
    Graphic.LoadFromFile(Args[0]);
    Graphic.SaveToFile(Args[1]);
    return 0;
}

} // namespace

// Built on the first call and shared by the lookup and the usage text. Arguments is text to show
// and is not parsed, so a change to what a command accepts needs a change to its string here and
// to the check inside its function.
const std::vector<TBenchCommand> &BenchCommands()
{
    static const std::vector<TBenchCommand> Commands = {
        {"info", "FILE", "print the reader's file information, one 'name: value' per line", Info},
        {"exif", "FILE",
         "print the TIFF and EXIF tags of FILE as the EXIF window lists them, one 'name: value' per line",
         Exif},
        {"decode", "FILE [N]", "load FILE N times (default 5) after one warm-up; print the median in ms",
         Decode},
        {"convert", "IN OUT", "load IN and save OUT with the writer chosen by OUT's extension", Convert},
        {"stretch", "IN OUT WIDTH HEIGHT fast|medium|precise",
         "stretch IN to WIDTH x HEIGHT (24 bits) once to warm up and five times; print the median in ms; "
         "save the result as OUT",
         StretchCommand},
        {"reduce", "IN OUT COLORS [dither|nodither]",
         "build an optimal palette of COLORS entries for IN and convert IN to it (dithered unless told), "
         "once "
         "to warm up and five times; print the median in ms; save the result as OUT",
         ReduceCommand},
        {"filter", "IN OUT NAME",
         "apply the filter NAME at its dialog's defaults to IN (into 24 bits) once to warm up and five "
         "times; "
         "print the median in ms; save the result as OUT. NAME is one of: " +
             FilterNames(),
         FilterCommand},
        {"gif", "IN OUT",
         "reduce IN to 252 colours and the 16 system colours (dithered) and write it with the GIF writer, as "
         "the converter does, once to warm up and five times; print the median in ms; save the result as OUT",
         GifCommand},
    };
    return Commands;
}
