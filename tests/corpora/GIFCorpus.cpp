// The GIF reader against the corpora, with Qt's own GIF decoder as the independent reference for
// the first image of every valid file.

#include "corpora/CorpusHelpers.h"
#include "corpora/Manifest.h"
#include "imagelib/core/FileFormat.h"
#include "imagelib/core/OptimalPalette.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/formats/StandardFormats.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// Qt's first frame, when it is comparable: Qt paints the first image onto the logical screen, we
// read the image at its own size, so only files whose first image fills the screen compare.
// Transparent pixels carry no colour in Qt's rendering and take ours.
QImage ComparableReference(const std::string &Path, const TPixelGraphic &Graphic)
{
    QImageReader Reader(QString::fromStdString(CorporaDir() + "/" + Path));
    QImage Image = Reader.read().convertToFormat(QImage::Format_ARGB32);
    if (Image.isNull() || Image.width() != Graphic.GetWidth() || Image.height() != Graphic.GetHeight())
        return {};
    for (int y = 0; y < Image.height(); ++y) {
        QRgb *Line = reinterpret_cast<QRgb *>(Image.scanLine(y));
        for (int x = 0; x < Image.width(); ++x)
            if (qAlpha(Line[x]) == 0) {
                const unsigned Ours = PictureColorAt(Graphic, x, y);
                Line[x] = qRgb(int(Ours & 0xFF), int(Ours >> 8 & 0xFF), int(Ours >> 16 & 0xFF));
            }
    }
    return Image;
}

} // namespace

TEST(GIFCorpus, ValidFilesLoadWithTheColoursQtShows)
{
    const std::vector<CorpusEntry> Entries = LabelledEntries({"gif"}, {"valid"});
    if (Entries.empty())
        GTEST_SKIP() << "no gif corpus in " << CorporaDir();
    int Compared = 0;
    for (const CorpusEntry &E : Entries) {
        TPixelGraphic Graphic;
        const CorpusLoad Load = LoadCorpusFile(E.Path, Graphic);
        if (!ExpectLoaded(E, Load))
            continue;
        EXPECT_FALSE(Graphic.GetEmpty()) << E.Path;
        const QImage Reference = ComparableReference(E.Path, Graphic);
        if (Reference.isNull())
            continue;
        EXPECT_EQ(CompareColorChannels(Graphic, Reference), "") << E.Path;
        ++Compared;
    }
    EXPECT_GE(Compared, 30);
}

TEST(GIFCorpus, EveryImageOfAnAnimationLoads)
{
    const std::vector<CorpusEntry> Entries = LabelledEntries({"gif"}, {"valid"});
    if (Entries.empty())
        GTEST_SKIP() << "no gif corpus in " << CorporaDir();
    RegisterStandardFileFormats();
    for (const CorpusEntry &E : Entries) {
        const std::string Path = CorporaDir() + "/" + E.Path;
        TGraphicInfo Info;
        ASSERT_TRUE(GetGraphicFileInfo(Path, 0, Info)) << E.Path;
        EXPECT_EQ(Info.Details == "87a" || Info.Details == "89a", true) << E.Path;
        for (int i = 0; i < std::min(Info.ImageCount, 40); ++i) {
            TPixelGraphic Graphic;
            try {
                Graphic.LoadFromFileIndex(Path, i);
            } catch (const std::exception &Ex) {
                ADD_FAILURE() << E.Path << " image " << i << ": " << Ex.what();
            }
        }
    }
}

TEST(GIFCorpus, RejectedFilesRaiseAPictureError)
{
    const std::vector<CorpusEntry> Entries = LabelledEntries({"gif"}, {"reject"});
    if (Entries.empty())
        GTEST_SKIP() << "no gif corpus in " << CorporaDir();
    ExpectRefused(Entries, NamesAProblem);
}

TEST(GIFCorpus, DamagedAndUnusualFilesEndInAPictureOrAPictureError)
{
    const std::vector<CorpusEntry> Entries = LabelledEntries({"gif"}, kPictureOrErrorLabels);
    if (Entries.empty())
        GTEST_SKIP() << "no gif corpus in " << CorporaDir();
    ExpectPictureOrError(Entries, NamesAProblem);
}

// The paletted pictures of the corpus reduced to a few colours get as many entries as asked for, or
// every colour they show when they show fewer.
TEST(GIFCorpus, OptimalPalettesHoldTheColourCountAskedFor)
{
    const std::vector<CorpusEntry> Entries = LabelledEntries({"gif"}, {"valid"});
    if (Entries.empty())
        GTEST_SKIP() << "no gif corpus in " << CorporaDir();
    bool sawBig = false;
    for (const CorpusEntry &E : Entries) {
        TPixelGraphic Graphic;
        if (!ExpectLoaded(E, LoadCorpusFile(E.Path, Graphic)) || Graphic.GetBitCount() == pgbc24)
            continue;
        sawBig = sawBig || E.Path.ends_with("/sample_big.gif");
        std::set<unsigned> Shown;
        for (int y = 0; y < Graphic.GetHeight(); ++y)
            for (int x = 0; x < Graphic.GetWidth(); ++x)
                Shown.insert(PictureColorAt(Graphic, x, y));
        for (int Count : {2, 16, 64, 236}) {
            TPixelGraphic Target;
            Target.SetSize(1, 1, pgbc8);
            BuildOptimalPalette(Target, Graphic, Count, false);
            EXPECT_EQ(Target.GetPaletteCount(), std::min<int>(Count, int(Shown.size())))
                << E.Path << ", " << Count << " colours asked for";
        }
    }
    EXPECT_TRUE(sawBig) << "sample_big.gif is among the valid files";
}
