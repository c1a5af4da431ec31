// The preview loaders against the PCX, GIF and TIFF corpora: a file they read shows the colours of
// its reference rendering (the corpus's own, else Qt's decoder); a file they do not read ends in one
// of their numbered errors; nothing crashes, hangs or reads outside the file.

#include "corpora/Manifest.h"
#include "filelist/AllMap.h"
#include "filelist/loaders/GifMap.h"
#include "filelist/loaders/PcxMap.h"
#include "filelist/loaders/TifMap.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>

#include <functional>
#include <sstream>

namespace {

using TRead = std::function<void(std::span<const std::uint8_t>, TPreviewBitmap &)>;

struct TCorpusTally
{
    int Compared = 0;
    int Loaded = 0;
    int Refused = 0;
};

QImage ReferenceOf(const CorpusEntry &E)
{
    const std::string Path = CorporaDir() + "/" + (E.References.empty() ? E.Path : E.References.front());
    QImageReader Reader(QString::fromStdString(Path));
    return Reader.read().convertToFormat(QImage::Format_ARGB32);
}

// Where the loader's picture first differs from the reference, or an empty text. Pixels the
// reference leaves transparent carry no colour there and are not compared.
std::string FirstDifference(const QImage &Ours, const QImage &Reference)
{
    for (int Y = 0; Y < Ours.height(); ++Y)
        for (int X = 0; X < Ours.width(); ++X) {
            const QRgb R = Reference.pixel(X, Y);
            const QRgb O = Ours.pixel(X, Y);
            if (qAlpha(R) != 0 && (O & 0xFFFFFF) != (R & 0xFFFFFF)) {
                std::ostringstream Text;
                Text << "at (" << X << ", " << Y << ") ours " << std::hex << (O & 0xFFFFFF) << ", reference "
                     << (R & 0xFFFFFF);
                return Text.str();
            }
        }
    return {};
}

TCorpusTally CheckCorpus(const std::string &Format, const TRead &Read)
{
    TCorpusTally Tally;
    for (const CorpusEntry &E : CorpusEntries(Format)) {
        if (!IsTestInput(E))
            continue;
        QFile File(QString::fromStdString(CorporaDir() + "/" + E.Path));
        if (!File.open(QIODevice::ReadOnly))
            continue;
        const QByteArray Bytes = File.readAll();
        const std::span<const std::uint8_t> Data(reinterpret_cast<const std::uint8_t *>(Bytes.constData()),
                                                 std::size_t(Bytes.size()));
        TPreviewBitmap Bitmap;
        try {
            Read(Data, Bitmap);
        } catch (const ELoaderException &) {
            ++Tally.Refused;
            EXPECT_TRUE(Bitmap.Empty()) << E.Path;
            continue;
        } catch (const std::exception &Ex) {
            ADD_FAILURE() << E.Path << ": not a loader error: " << Ex.what();
            continue;
        }
        ++Tally.Loaded;
        EXPECT_NE(E.Expectation, "reject") << E.Path << " was read";
        const QImage Ours = PreviewBitmapToQImage(Bitmap);
        if (Ours.isNull()) {
            ADD_FAILURE() << E.Path << ": no image of the rows";
            continue;
        }
        const QImage Reference = ReferenceOf(E);
        if (Reference.isNull() || Reference.size() != Ours.size() || E.Expectation != "valid")
            continue;
        EXPECT_EQ(FirstDifference(Ours, Reference), "") << E.Path;
        ++Tally.Compared;
    }
    return Tally;
}

} // namespace

TEST(PreviewCorpus, PcxFilesShowTheirReferenceColours)
{
    if (CorpusEntries("pcx").empty())
        GTEST_SKIP() << "no pcx corpus in " << CorporaDir();
    const TCorpusTally T = CheckCorpus("pcx", [](auto Data, auto &B) { ReadPcx(Data, B); });
    EXPECT_GE(T.Compared, 6);
}

TEST(PreviewCorpus, GifFilesShowTheirReferenceColours)
{
    if (CorpusEntries("gif").empty())
        GTEST_SKIP() << "no gif corpus in " << CorporaDir();
    const TCorpusTally T = CheckCorpus("gif", [](auto Data, auto &B) { ReadGif(Data, B); });
    EXPECT_GE(T.Compared, 30);
}

TEST(PreviewCorpus, TiffFilesShowTheirReferenceColoursOrRaiseETifException)
{
    if (CorpusEntries("tiff").empty())
        GTEST_SKIP() << "no tiff corpus in " << CorporaDir();
    const TCorpusTally T = CheckCorpus("tiff", [](auto Data, auto &B) { ReadTiff(Data, B); });
    EXPECT_GE(T.Compared, 20);
}
