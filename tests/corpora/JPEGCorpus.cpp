// The JPEG reader against the corpora: valid files come close to Qt's own JPEG decode; CMYK and YCCK
// files are refused as a subformat we do not read; every other file ends as its label says.

#include "corpora/CorpusHelpers.h"
#include "corpora/Manifest.h"
#include "imagelib/core/FileFormat.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/formats/StandardFormats.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

class JPEGCorpus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStandardFileFormats();
        ResetLibSettings();
    }
    void TearDown() override { ResetLibSettings(); }
};

// Decoders may round and upsample chroma differently; the mean and the largest difference per channel
// must stay small.
std::string CompareWithQt(const TPixelGraphic &G, const QImage &Reference)
{
    if (std::string Mismatch = ReferenceMismatch(G, Reference); !Mismatch.empty())
        return Mismatch;
    std::ostringstream Out;
    const QImage Ref = Reference.convertToFormat(QImage::Format_RGB32);
    long long Sum = 0;
    int Max = 0, MaxX = 0, MaxY = 0;
    for (int y = 0; y < Ref.height(); ++y) {
        const QRgb *Line = reinterpret_cast<const QRgb *>(Ref.constScanLine(y));
        for (int x = 0; x < Ref.width(); ++x) {
            const TColor Ours = PictureColorAt(G, x, y);
            const int D[3] = {std::abs(GetRValue(Ours) - qRed(Line[x])),
                              std::abs(GetGValue(Ours) - qGreen(Line[x])),
                              std::abs(GetBValue(Ours) - qBlue(Line[x]))};
            for (int d : D) {
                Sum += d;
                if (d > Max) {
                    Max = d;
                    MaxX = x;
                    MaxY = y;
                }
            }
        }
    }
    const double Mean = double(Sum) / (3.0 * Ref.width() * Ref.height());
    if (Mean > 1.5 || Max > 24) {
        Out << "mean difference " << Mean << ", largest " << Max << " at (" << MaxX << ", " << MaxY << ")";
        return Out.str();
    }
    return {};
}

bool IsFourComponent(const std::string &Path)
{
    TGraphicInfo Info;
    return GetGraphicFileInfo(CorporaDir() + "/" + Path, 0, Info) &&
           (Info.Details.find("CMYK") != std::string::npos ||
            Info.Details.find("YCbCrK") != std::string::npos);
}

// A file that does not start with the start-of-image marker never reaches the JPEG reader: loading
// says the format is unknown.
std::string ExpectedErrorPrefix(const std::string &Path)
{
    std::ifstream In(CorporaDir() + "/" + Path, std::ios::binary);
    char Head[2] = {};
    In.read(Head, 2);
    return In.gcount() == 2 && Head[0] == '\xFF' && Head[1] == '\xD8' ? "JPG: " : "Unknown file format";
}

} // namespace

TEST_F(JPEGCorpus, ValidFilesComeCloseToQtsDecode)
{
    const std::vector<CorpusEntry> Entries = LabelledEntries({"jpeg"}, {"valid"});
    if (Entries.empty())
        GTEST_SKIP() << "no jpeg corpus in " << CorporaDir();
    int Compared = 0;
    for (const CorpusEntry &E : Entries) {
        TPixelGraphic G;
        const CorpusLoad Load = LoadCorpusFile(E.Path, G);
        if (IsFourComponent(E.Path)) {
            EXPECT_EQ(Load.Message, "JPG: Not supported subformat") << E.Path;
            continue;
        }
        if (!ExpectLoaded(E, Load))
            continue;
        EXPECT_EQ(CompareWithQt(G, LoadReferenceImage(E.Path)), "") << E.Path;
        ++Compared;
    }
    EXPECT_GT(Compared, 0);
}

TEST_F(JPEGCorpus, RejectedFilesRaiseAJpegErrorOrAreNotJpeg)
{
    const std::vector<CorpusEntry> Entries = LabelledEntries({"jpeg"}, {"reject"});
    if (Entries.empty())
        GTEST_SKIP() << "no jpeg corpus in " << CorporaDir();
    ExpectRefused(Entries, StartsWithPrefix(ExpectedErrorPrefix));
}

TEST_F(JPEGCorpus, DamagedAndUnusualFilesEndInAPictureOrAJpegError)
{
    const std::vector<CorpusEntry> Entries = LabelledEntries({"jpeg"}, kPictureOrErrorLabels);
    if (Entries.empty())
        GTEST_SKIP() << "no jpeg corpus in " << CorporaDir();
    ExpectPictureOrError(Entries, StartsWithPrefix(ExpectedErrorPrefix));
}
