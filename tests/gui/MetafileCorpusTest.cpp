// The metafile readers over the corpora's WMF and EMF files, as MANIFEST.md labels them: valid files
// give a picture of their natural size that is not all white, refused files raise "Invalid
// Metafile", damaged ones give a picture or that error, and the reference renderings agree with
// ours. Two threads load at once as the preview thread and the user-interface thread may.

#include "corpora/Manifest.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/core/Stream.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PGMeta.h"
#include "imagelib/gui/PixelGraphicImage.h"

#include <QImage>
#include <QRect>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// A rendering by another program of the same file, scaled to ours, differs by antialiasing, fonts
// and line widths; a mean of 12 levels of 255 per channel still tells a wrong or empty picture
// (measured: our renderings of the two files differ from theirs by about 4 and 7).
constexpr double kMaxMeanDifference = 12.0;

enum class TOutcome { Loaded, Invalid, OtherError };

struct TResult
{
    TOutcome Outcome = TOutcome::Loaded;
    std::string Message;
};

TResult LoadMetafile(const std::string &Path, TPixelGraphic &Graphic)
{
    const bool Enhanced = std::filesystem::path(Path).extension() == ".emf";
    const std::unique_ptr<tWMFFileFormatReader> Reader =
        Enhanced ? std::make_unique<tEMFFileFormatReader>() : std::make_unique<tWMFFileFormatReader>();
    try {
        TFileStream Stream(CorporaDir() + "/" + Path, TFileMode::fmOpenRead);
        Reader->ReadImage(Stream, Graphic, 0);
        return {};
    } catch (const EPixelGraphic &E) {
        return {E.Message() == "Invalid Metafile" ? TOutcome::Invalid : TOutcome::OtherError, E.Message()};
    } catch (const std::exception &E) {
        return {TOutcome::OtherError, E.what()};
    }
}

bool AllWhite(const TPixelGraphic &Graphic)
{
    for (int Y = 0; Y < Graphic.GetHeight(); ++Y)
        for (int X = 0; X < Graphic.GetWidth(); ++X)
            if (Graphic.GetPixelColor(X, Y) != 0xFFFFFF)
                return false;
    return true;
}

std::vector<CorpusEntry> MetafileEntries()
{
    std::vector<CorpusEntry> Entries = CorpusEntries("wmf");
    const std::vector<CorpusEntry> EMF = CorpusEntries("emf");
    Entries.insert(Entries.end(), EMF.begin(), EMF.end());
    std::erase_if(Entries, [](const CorpusEntry &E) { return !IsTestInput(E); });
    return Entries;
}

// Checks one file against its label; returns what went wrong, or nothing.
std::string CheckEntry(const CorpusEntry &Entry)
{
    TPixelGraphic Graphic;
    const TResult Result = LoadMetafile(Entry.Path, Graphic);
    if (Result.Outcome == TOutcome::OtherError)
        return Entry.Path + ": escaped the library's errors: " + Result.Message;
    if (Entry.Expectation == "reject")
        return Result.Outcome == TOutcome::Invalid ? "" : Entry.Path + ": taken, should be refused";
    if (Entry.Expectation == "salvage-or-reject")
        return "";
    if (Result.Outcome != TOutcome::Loaded)
        return Entry.Path + ": refused: " + Result.Message;
    TGraphicInfo Info;
    TFileStream Stream(CorporaDir() + "/" + Entry.Path, TFileMode::fmOpenRead);
    GetGraphicStreamInfo(Stream, std::filesystem::path(Entry.Path).extension().string(), 0, Info);
    if (Graphic.GetWidth() != Info.Width || Graphic.GetHeight() != Info.Height)
        return Entry.Path + ": picture is not of the natural size";
    // This file has no drawing record at all.
    if (Entry.Path.ends_with("test-030.emf"))
        return "";
    return AllWhite(Graphic) ? Entry.Path + ": all white" : "";
}

class MetafileCorpus : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStandardFileFormats();
        RegisterMetafileFormats();
        Entries = MetafileEntries();
        if (Entries.empty())
            GTEST_SKIP() << "no metafile corpus";
    }
    std::vector<CorpusEntry> Entries;
};

// Every file drawn under the sanitizers takes minutes in all; each shard is a test of its own.
constexpr int kShards = 4;

class MetafileCorpusShard : public MetafileCorpus, public testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        MetafileCorpus::SetUp();
        Entries = CorpusShard(Entries, GetParam(), kShards);
    }
};

INSTANTIATE_TEST_SUITE_P(Shards, MetafileCorpusShard, testing::Range(0, kShards));

TEST_P(MetafileCorpusShard, EveryFileAsItsLabelSays)
{
    for (const CorpusEntry &Entry : Entries)
        EXPECT_EQ(CheckEntry(Entry), "");
}

TEST_P(MetafileCorpusShard, TwoThreadsLoadAtOnce)
{
    std::vector<std::string> Failures[2];
    auto Run = [&](int Index) {
        for (std::size_t I = Index; I < Entries.size(); I += 2)
            if (std::string Failure = CheckEntry(Entries[I]); !Failure.empty())
                Failures[Index].push_back(Failure);
    };
    std::thread Other(Run, 1);
    Run(0);
    Other.join();
    for (const auto &List : Failures)
        for (const std::string &Failure : List)
            ADD_FAILURE() << Failure;
}

TEST_F(MetafileCorpus, ReferenceRenderingsAgree)
{
    int Compared = 0;
    for (const CorpusEntry &Entry : Entries) {
        for (const std::string &RefPath : Entry.References) {
            SCOPED_TRACE(Entry.Path + " against " + RefPath);
            const QImage Reference = QImage(QString::fromStdString(CorporaDir() + "/" + RefPath))
                                         .convertToFormat(QImage::Format_RGB32);
            ASSERT_FALSE(Reference.isNull());
            TPixelGraphic Graphic;
            ASSERT_EQ(LoadMetafile(Entry.Path, Graphic).Outcome, TOutcome::Loaded);
            const QImage Ours = PixelGraphicToQImage(Graphic)
                                    .scaled(Reference.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_RGB32);
            double Sum = 0;
            for (int Y = 0; Y < Reference.height(); ++Y) {
                const auto *A = reinterpret_cast<const QRgb *>(Reference.constScanLine(Y));
                const auto *B = reinterpret_cast<const QRgb *>(Ours.constScanLine(Y));
                for (int X = 0; X < Reference.width(); ++X)
                    Sum += std::abs(qRed(A[X]) - qRed(B[X])) + std::abs(qGreen(A[X]) - qGreen(B[X])) +
                           std::abs(qBlue(A[X]) - qBlue(B[X]));
            }
            const double Mean = Sum / (3.0 * Reference.width() * Reference.height());
            EXPECT_LE(Mean, kMaxMeanDifference);
            std::printf("%s: mean difference %.2f\n", Entry.Path.c_str(), Mean);
            ++Compared;
        }
    }
    if (Compared == 0)
        GTEST_SKIP() << "no reference renderings";
}

// Two files whose drawing covers only part of their frame: a pie and labels inside wide margins. The
// margins stay white and the drawing keeps its place and proportions inside the frame.
TEST(MetafileCorpusFrames, ADrawingSmallerThanItsFrameKeepsItsMargins)
{
    RegisterStandardFileFormats();
    RegisterMetafileFormats();
    int Checked = 0;
    for (const char *Name : {"emf/libemf2svg/test-015.emf", "emf/libemf2svg/test-131.emf"}) {
        const std::string Path = CorporaDir() + "/" + Name;
        if (!std::filesystem::exists(Path))
            continue;
        SCOPED_TRACE(Name);
        std::ifstream In(Path, std::ios::binary);
        std::vector<char> Header(88);
        ASSERT_TRUE(In.read(Header.data(), 88));
        auto Field = [&](int Offset) {
            std::int32_t Value;
            std::memcpy(&Value, Header.data() + Offset, 4);
            return double(Value);
        };
        TPixelGraphic Graphic;
        ASSERT_EQ(LoadMetafile(Name, Graphic).Outcome, TOutcome::Loaded);
        // The bounds of the drawing (reference-device pixels) within the frame (hundredths of a
        // millimetre), as fractions of the picture.
        const double PerHundredthX = Field(72) / (Field(80) * 100),
                     PerHundredthY = Field(76) / (Field(84) * 100);
        const double FrameLeft = Field(24) * PerHundredthX, FrameTop = Field(28) * PerHundredthY;
        const double FrameWidth = Field(32) * PerHundredthX - FrameLeft;
        const double FrameHeight = Field(36) * PerHundredthY - FrameTop;
        const int Left = int((Field(8) - FrameLeft) / FrameWidth * Graphic.GetWidth());
        const int Top = int((Field(12) - FrameTop) / FrameHeight * Graphic.GetHeight());
        const int Right = int((Field(16) - FrameLeft) / FrameWidth * Graphic.GetWidth());
        const int Bottom = int((Field(20) - FrameTop) / FrameHeight * Graphic.GetHeight());
        ASSERT_GT(Top, 20);
        ASSERT_LT(Right, Graphic.GetWidth() - 20);
        // Two pixels of leeway for antialiasing at the drawing's edges.
        int Outside = 0, Inside = 0;
        QRect Drawing;
        for (int Y = 0; Y < Graphic.GetHeight(); ++Y)
            for (int X = 0; X < Graphic.GetWidth(); ++X) {
                const bool Drawn = Graphic.GetPixelColor(X, Y) != 0xFFFFFF;
                if (X < Left - 2 || X > Right + 2 || Y < Top - 2 || Y > Bottom + 2)
                    Outside += Drawn;
                else
                    Inside += Drawn;
                if (Drawn)
                    Drawing |= QRect(X, Y, 1, 1);
            }
        EXPECT_EQ(Outside, 0) << "drawn pixels in the margins around (" << Left << ", " << Top << ") - ("
                              << Right << ", " << Bottom << ")";
        EXPECT_GT(Inside, 0);
        // The drawing keeps the proportions of the area it covers: a round pie stays round.
        const double Proportions = (Field(16) - Field(8)) / (Field(20) - Field(12));
        EXPECT_NEAR(double(Drawing.width()) / Drawing.height(), Proportions, 0.05 * Proportions);
        ++Checked;
    }
    if (Checked == 0)
        GTEST_SKIP() << "the corpus's two EMFs are absent";
}

} // namespace
