// The TIFF reader against the corpora. It reads strips, uncompressed or PackBits, of 1, 4 and 8-bit
// grey or palette, RGB and CMYK samples of 8 bits; valid files outside that (LZW, Deflate, JPEG,
// fax, tiles, 16-bit or planar samples, YCbCr) must end in the reader's own clear refusal.

#include "corpora/CorpusHelpers.h"
#include "corpora/Manifest.h"
#include "imagelib/core/FileFormat.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/formats/StandardFormats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

bool StartsWith(const std::string &S, const std::string &Prefix)
{
    return S.rfind(Prefix, 0) == 0;
}

// The refusals that name a feature the reader does not take, as opposed to damage: tiled files have
// no strips, and no reader takes a BigTIFF (43 where 42 belongs).
bool IsOutOfScopeRefusal(const std::string &Message)
{
    return StartsWith(Message, "TIFF: Unsupported") || Message == "TIFF: Invalid SamplesPerPixel" ||
           Message == "TIFF: Invalid count of SamplesPerPixel" ||
           Message == "TIFF: PlanarConfiguration invalid" || Message == "TIFF: StripOffsets invalid" ||
           Message == "TIFF: Invalid RowsPerStrip" ||
           Message == "TIFF: NumStripOffsets<>(ImageLength+RowsPerStrip-1) div RowsPerStrip" ||
           Message == "Unknown file format";
}

// A clear refusal: the reader's own message, or the registry's when no reader takes the file.
bool IsClearRefusal(const CorpusEntry &, const std::string &Message)
{
    return StartsWith(Message, "TIFF") || Message == "Unknown file format";
}

} // namespace

TEST(TIFFCorpus, ValidFilesLoadOrAreRefusedAsOutsideTheReadersScope)
{
    const std::vector<CorpusEntry> Entries = LabelledEntries({"tiff"}, {"valid"});
    if (Entries.empty())
        GTEST_SKIP() << "no tiff corpus in " << CorporaDir();
    int Loaded = 0;
    for (const CorpusEntry &E : Entries) {
        TPixelGraphic Graphic;
        const CorpusLoad Load = LoadCorpusFile(E.Path, Graphic);
        if (Load.Outcome == CorpusLoad::Loaded) {
            EXPECT_FALSE(Graphic.GetEmpty()) << E.Path;
            ++Loaded;
        } else {
            EXPECT_EQ(Load.Outcome, CorpusLoad::PixelGraphicError) << E.Path << ": " << Load.Message;
            EXPECT_TRUE(IsOutOfScopeRefusal(Load.Message)) << E.Path << ": " << Load.Message;
        }
    }
    // The corpus holds uncompressed and PackBits files of every depth the reader takes.
    EXPECT_GE(Loaded, 25);
}

TEST(TIFFCorpus, FilesInScopeLoadWithTheirKnownSizes)
{
    if (LabelledEntries({"tiff"}, {"valid"}).empty())
        GTEST_SKIP() << "no tiff corpus in " << CorporaDir();
    const struct
    {
        const char *Path;
        int Width, Height;
        TPGBitCount Depth;
    } Cases[] = {
        {"tiff/libtiffpic/cramps.tif", 800, 607, pgbc8},
        {"tiff/golang/bw-packbits.tiff", 153, 55, pgbc1},
        {"tiff/image-tiff/palette-1c-4b.tiff", 157, 151, pgbc4},
        {"tiff/image-tiff/miniswhite-1c-1b.tiff", 157, 151, pgbc1},
        {"tiff/libtiffpic/depth/flower-separated-contig-08.tif", 73, 43, pgbc24},
        {"tiff/imagemagick/input_truecolor.tiff", 70, 46, pgbc24},
        {"tiff/image-tiff/no_rows_per_strip.tiff", 512, 512, pgbc24},
        {"tiff/pillow/16bit.MM.cropped.tif", 0, 0, pgbc24}, // 16-bit samples: refused
    };
    for (const auto &C : Cases) {
        TPixelGraphic Graphic;
        const CorpusLoad Load = LoadCorpusFile(C.Path, Graphic);
        if (C.Width == 0) {
            EXPECT_NE(Load.Outcome, CorpusLoad::Loaded) << C.Path;
            continue;
        }
        ASSERT_EQ(Load.Outcome, CorpusLoad::Loaded) << C.Path << ": " << Load.Message;
        EXPECT_EQ(Graphic.GetBitCount(), C.Depth) << C.Path;
        EXPECT_EQ(Graphic.GetWidth(), C.Width) << C.Path;
        EXPECT_EQ(Graphic.GetHeight(), C.Height) << C.Path;
    }
}

// Files of other formats in the corpora that hold the same pixels, decoded by Qt.
TEST(TIFFCorpus, ColoursMatchTheSamePictureInAnotherFormat)
{
    if (LabelledEntries({"tiff"}, {"valid"}).empty())
        GTEST_SKIP() << "no tiff corpus in " << CorporaDir();
    const struct
    {
        const char *Tiff;
        const char *Reference;
    } Cases[] = {
        {"tiff/golang/video-001-uncompressed.tiff", "bmp/golang/video-001.png"},
        {"tiff/pillow/hopper.tif", "bmp/pillow/hopper.bmp"},
    };
    for (const auto &C : Cases) {
        TPixelGraphic Graphic;
        const CorpusLoad Load = LoadCorpusFile(C.Tiff, Graphic);
        ASSERT_EQ(Load.Outcome, CorpusLoad::Loaded) << C.Tiff << ": " << Load.Message;
        EXPECT_EQ(CompareColorChannels(Graphic, LoadReferenceImage(C.Reference)), "") << C.Tiff;
    }
}

TEST(TIFFCorpus, EveryPageOfAMultiPageFileLoads)
{
    if (LabelledEntries({"tiff"}, {"valid"}).empty())
        GTEST_SKIP() << "no tiff corpus in " << CorporaDir();
    RegisterStandardFileFormats();
    TIFFReadAllImages = true;
    TGraphicInfo Info;
    const std::string Path = CorporaDir() + "/tiff/pillow/multipage.tiff";
    ASSERT_TRUE(GetGraphicFileInfo(Path, 0, Info));
    EXPECT_EQ(Info.ImageCount, 3);
    for (int i = 0; i < Info.ImageCount; ++i) {
        TPixelGraphic Graphic;
        EXPECT_NO_THROW(Graphic.LoadFromFileIndex(Path, i)) << "page " << i;
    }
    ResetLibSettings();
}

TEST(TIFFCorpus, RejectedFilesRaiseAPictureError)
{
    const std::vector<CorpusEntry> Entries = LabelledEntries({"tiff"}, {"reject"});
    if (Entries.empty())
        GTEST_SKIP() << "no tiff corpus in " << CorporaDir();
    ExpectRefused(Entries, IsClearRefusal);
}

TEST(TIFFCorpus, DamagedAndUnusualFilesEndInAPictureOrAPictureError)
{
    const std::vector<CorpusEntry> Entries = LabelledEntries({"tiff"}, kPictureOrErrorLabels);
    if (Entries.empty())
        GTEST_SKIP() << "no tiff corpus in " << CorporaDir();
    // Files labelled unsupported-ok may only be refused as outside the reader's scope.
    const auto Check = [](const CorpusEntry &E, const std::string &Message) {
        return IsClearRefusal(E, Message) &&
               (E.Expectation != "unsupported-ok" || IsOutOfScopeRefusal(Message));
    };
    for (const bool AllImages : {false, true}) {
        TIFFReadAllImages = AllImages;
        ExpectPictureOrError(Entries, Check);
    }
    ResetLibSettings();
}
