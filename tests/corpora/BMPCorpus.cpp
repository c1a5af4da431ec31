// The BMP readers against the corpora: every file ends as its label says, and valid files show the
// colours of the reference renderings that come with them.

#include "corpora/CorpusHelpers.h"
#include "corpora/Manifest.h"
#include "imagelib/core/FileFormat.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/StandardFormats.h"

#include <gtest/gtest.h>

// Tolerance is left at its default of 0, so a single channel off by one in any pixel fails the
// file.
TEST(BMPCorpus, ValidFilesLoadWithTheColoursOfTheirReferences)
{
    const std::vector<CorpusEntry> Entries = LabelledEntries({"bmp"}, {"valid"});
    if (Entries.empty())
        GTEST_SKIP() << "no bmp corpus in " << CorporaDir();
    RegisterStandardFileFormats();
    int Compared = 0;
    for (const CorpusEntry &E : Entries) {
        TPixelGraphic Graphic;
        const CorpusLoad Load = LoadCorpusFile(E.Path, Graphic);
        // ExpectLoaded has already recorded the failure, so the remaining files are still checked.
        if (!ExpectLoaded(E, Load))
            continue;
        EXPECT_FALSE(Graphic.GetEmpty()) << E.Path;
        for (const std::string &Ref : E.References) {
            const std::string Difference = CompareColorChannels(Graphic, LoadReferenceImage(Ref));
            EXPECT_EQ(Difference, "") << E.Path << " against " << Ref;
            ++Compared;
        }
    }
    // Files without references pass the loop with nothing compared; this keeps the test from
    // succeeding when that is true of all of them.
    EXPECT_GT(Compared, 0) << "no reference rendering was found for any valid file";
}

// A file passes only if the load ends in the library's own error with a text that is not empty,
// and the graphic holds no pixels afterwards.
TEST(BMPCorpus, RejectedFilesRaiseAPictureErrorNamingTheProblem)
{
    const std::vector<CorpusEntry> Entries = LabelledEntries({"bmp"}, {"reject"});
    if (Entries.empty())
        GTEST_SKIP() << "no bmp corpus in " << CorporaDir();
    ExpectRefused(Entries, NamesAProblem);
}

// Either ending is accepted for these labels, but a load that succeeds with an empty picture, or
// fails with another kind of exception, is a failure.
TEST(BMPCorpus, DamagedAndUnusualFilesEndInAPictureOrAPictureError)
{
    const std::vector<CorpusEntry> Entries = LabelledEntries({"bmp"}, kPictureOrErrorLabels);
    if (Entries.empty())
        GTEST_SKIP() << "no bmp corpus in " << CorporaDir();
    ExpectPictureOrError(Entries, NamesAProblem);
}

TEST(BMPCorpus, PackedDIBsLoadThroughThePackedDIBReader)
{
    std::vector<CorpusEntry> Entries;
    // The manifest's note picks these files, not their label, so an entry is taken whatever its
    // expectation says.
    for (const CorpusEntry &E : CorpusEntries("bmp"))
        if (E.Note.find("without BITMAPFILEHEADER") != std::string::npos)
            Entries.push_back(E);
    if (Entries.empty())
        GTEST_SKIP() << "no packed DIBs in the bmp corpus in " << CorporaDir();
    // This test does not go through LoadCorpusFile, which registers the formats itself, so it must
    // do so before asking for the reader.
    RegisterStandardFileFormats();
    for (const CorpusEntry &E : Entries) {
        TFileStream Stream(CorporaDir() + "/" + E.Path, TFileMode::fmOpenRead);
        TPixelGraphic Graphic;
        ASSERT_NE(PackedDIBReader(), nullptr);
        // The reader is called directly on a stream at the start of the file, because without a
        // BITMAPFILEHEADER there is no BM signature to recognise the format by.
        EXPECT_NO_THROW(PackedDIBReader()(Stream, Graphic)) << E.Path;
        EXPECT_FALSE(Graphic.GetEmpty()) << E.Path;
    }
}
