// The PNG reader against the corpora: valid files show what Qt's own PNG reader decodes, with
// transparency composed over the background the reader chose; every other file ends as its label says.

#include "corpora/CorpusHelpers.h"
#include "corpora/Manifest.h"
#include "imagelib/core/FileFormat.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/formats/StandardFormats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <png.h>

namespace {

// Gamma correction after reading is off, so the pixels are the file's own.
class PNGCorpus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStandardFileFormats();
        ResetLibSettings();
        GammaCorrectionOnRead = false;
    }
    void TearDown() override { ResetLibSettings(); }
};

// One sample composed over a background as libpng does it: 16-bit samples are cut to 8 bits first, and
// a file with a gamma of its own is composed in linear light through 8-bit tables.
int Composed(int Fg16, int Alpha16, int Bg, double Gamma)
{
    const int Fg = Fg16 >> 8, A = Alpha16 >> 8;
    if (A == 255)
        return Fg;
    if (A == 0)
        return Bg;
    if (std::abs(Gamma - 1.0) < 0.05)
        return (Fg * A + Bg * (255 - A) + 127) / 255;
    auto Table = [](int V, double Exponent) {
        return int(std::floor(255 * std::pow(V / 255.0, Exponent) + 0.5));
    };
    const int Linear = (Table(Fg, Gamma) * A + Table(Bg, Gamma) * (255 - A) + 127) / 255;
    return Table(Linear, 1 / Gamma);
}

// Compares with Qt's decode. Paletted files keep their own colours whatever their transparency; the
// others show alpha composed over Background.
std::string CompareWithQt(const TPixelGraphic &G, const QImage &Reference, bool Paletted, TColor Background,
                          double Gamma)
{
    if (std::string Mismatch = ReferenceMismatch(G, Reference); !Mismatch.empty())
        return Mismatch;
    std::ostringstream Out;
    const QImage Ref = Reference.convertToFormat(QImage::Format_RGBA64);
    const int Bg[3] = {GetRValue(Background), GetGValue(Background), GetBValue(Background)};
    for (int y = 0; y < Ref.height(); ++y) {
        const QRgba64 *Line = reinterpret_cast<const QRgba64 *>(Ref.constScanLine(y));
        for (int x = 0; x < Ref.width(); ++x) {
            const TColor Ours = PictureColorAt(G, x, y);
            const int Mine[3] = {GetRValue(Ours), GetGValue(Ours), GetBValue(Ours)};
            const QRgba64 P = Line[x];
            const int Fg[3] = {P.red(), P.green(), P.blue()};
            const int Alpha = Paletted ? 65535 : P.alpha();
            for (int c = 0; c < 3; ++c) {
                const int Theirs = Composed(Fg[c], Alpha, Bg[c], Gamma);
                if (std::abs(Mine[c] - Theirs) > 1) {
                    Out << "first difference at (" << x << ", " << y << ") channel " << c << ": ours "
                        << Mine[c] << ", Qt " << Theirs << " (alpha " << Alpha << ")";
                    return Out.str();
                }
            }
        }
    }
    return {};
}

// The first bytes of a corpus file.
std::string Head(const std::string &Path, std::size_t Count)
{
    std::ifstream In(CorporaDir() + "/" + Path, std::ios::binary);
    std::string Bytes(Count, '\0');
    In.read(Bytes.data(), std::streamsize(Count));
    Bytes.resize(std::size_t(In.gcount()));
    return Bytes;
}

// A file without the PNG signature never reaches the PNG reader: loading says the format is unknown.
std::string ExpectedErrorPrefix(const std::string &Path)
{
    return Head(Path, 8) == "\x89PNG\r\n\x1a\n" ? "PNG: " : "Unknown file format";
}

void IgnoreWarning(png_structp, png_const_charp) {}

// The gamma libpng composes with: the file's gAMA (the reader skips sRGB and iCCP), else none. The
// picture's Gamma cannot tell, as a file without one gets the display gamma.
double CompositionGamma(const std::string &Path)
{
    std::FILE *F = std::fopen((CorporaDir() + "/" + Path).c_str(), "rb");
    if (!F)
        return 1.0;
    png_structp Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnoreWarning);
    png_infop Info = png_create_info_struct(Png);
    double FileGamma = 0;
    if (setjmp(png_jmpbuf(Png)) == 0) {
        static constexpr png_byte kSkipped[] = "iCCP\0sRGB";
        png_set_keep_unknown_chunks(Png, PNG_HANDLE_CHUNK_NEVER, kSkipped, 2);
        png_init_io(Png, F);
        png_read_info(Png, Info);
        if (png_get_gAMA(Png, Info, &FileGamma) == 0)
            FileGamma = 0;
    }
    png_destroy_read_struct(&Png, &Info, nullptr);
    std::fclose(F);
    return FileGamma > 0 ? 1 / FileGamma : 1.0;
}

// Qt's reader mishandles the tRNS colour of 16-bit colour files (its pixels come out grey and opaque or
// half transparent), so it is no reference for them; the unit tests cover such files.
bool QtMishandles(const std::string &Path)
{
    return Path == "png/pngsuite/tbbn2c16.png" || Path == "png/pngsuite/tbgn2c16.png";
}

} // namespace

TEST_F(PNGCorpus, ValidFilesMatchQtsDecode)
{
    const std::vector<CorpusEntry> Entries = LabelledEntries({"png"}, {"valid"});
    if (Entries.empty())
        GTEST_SKIP() << "no png corpus in " << CorporaDir();
    for (const CorpusEntry &E : Entries) {
        TPixelGraphic G;
        const CorpusLoad Load = LoadCorpusFile(E.Path, G);
        if (!ExpectLoaded(E, Load))
            continue;
        // The colour type is byte 25: IHDR is always the first chunk.
        const std::string Header = Head(E.Path, 26);
        ASSERT_EQ(Header.size(), 26u) << E.Path;
        const bool Paletted = Header[25] == 3;
        if (QtMishandles(E.Path))
            continue;
        const QImage Reference = LoadReferenceImage(E.Path);
        EXPECT_EQ(CompareWithQt(G, Reference, Paletted, G.GetBackgroundColor(), CompositionGamma(E.Path)), "")
            << E.Path;
    }
}

TEST_F(PNGCorpus, RejectedFilesRaiseAPngErrorOrAreNotPng)
{
    const std::vector<CorpusEntry> Entries = LabelledEntries({"png"}, {"reject"});
    if (Entries.empty())
        GTEST_SKIP() << "no png corpus in " << CorporaDir();
    ExpectRefused(Entries, StartsWithPrefix(ExpectedErrorPrefix));
}

TEST_F(PNGCorpus, DamagedAndUnusualFilesEndInAPictureOrAPngError)
{
    const std::vector<CorpusEntry> Entries = LabelledEntries({"png"}, kPictureOrErrorLabels);
    if (Entries.empty())
        GTEST_SKIP() << "no png corpus in " << CorporaDir();
    ExpectPictureOrError(Entries, StartsWithPrefix(ExpectedErrorPrefix));
}
