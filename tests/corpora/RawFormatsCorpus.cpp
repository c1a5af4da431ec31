// The PCX, PBM/PGM/PPM, TGA and ICO readers against the corpora: every file ends as its label says,
// and valid files show the colours of the reference renderings that come with them.

#include "corpora/CorpusHelpers.h"
#include "corpora/Manifest.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/FileFormat.h"
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/formats/StandardFormats.h"

#include <gtest/gtest.h>

#include <QColor>

#include <algorithm>
#include <map>
#include <sstream>

namespace {

std::vector<CorpusEntry> Entries(const std::vector<std::string> &Labels)
{
    return LabelledEntries({"pcx", "pnm", "tga", "ico"}, Labels);
}

// Valid files of kinds our readers leave out, each with the error it must end in.
const std::map<std::string, std::string> &RefusedByDesign()
{
    const std::string PCXSubformat = "PCX: Unknown subformat";
    const std::string WidePxM = "PBM, PGM, PPM: Not supported subformat";
    const std::string NoReader = "Unknown file format";
    // Icons of other depths, sizes or codings say what they are.
    const auto Depth = [](const std::string &Which, int Bits) {
        return Which + " has " + std::to_string(Bits) +
               " bits per pixel; only icons of 2, 16 or 256 colours can be read";
    };
    const std::string PNGIcon = " is stored as PNG; only icons stored as bitmaps can be read";
    static const std::map<std::string, std::string> Refused = {
        // Palette info other than 1 (0 here, or a stray value), and 2 bits per pixel (CGA).
        {"pcx/pillow/pil184.pcx", PCXSubformat},
        {"pcx/kryptan-pcx/CGA_BW.PCX", PCXSubformat},
        {"pcx/kryptan-pcx/tiny.pcx", PCXSubformat},
        {"pcx/kryptan-pcx/CGA_FSD.PCX", PCXSubformat},
        {"pcx/kryptan-pcx/CGA_RGBI.PCX", PCXSubformat},
        {"pcx/kryptan-pcx/CGA_TST1.PCX", PCXSubformat},
        // Binary samples of 16 bits.
        {"pnm/pillow/16_bit_binary.pgm", WidePxM},
        {"pnm/pillow/hopper_16bit.pgm", WidePxM},
        {"pnm/image-tiff/random-fp16.pgm", WidePxM},
        // P7 arbitrary maps: no reader answers to the signature.
        {"pnm/image-rs/all_pnm.pnm", NoReader},
        {"pnm/image-rs/single.pnm", NoReader},
        // Cursor files.
        {"ico/pillow/deerstalker.cur", NoReader},
        {"ico/pillow/mask_1.cur", NoReader},
        {"ico/pillow/mask_L.cur", NoReader},
        {"ico/misc/sample.cur", NoReader},
        // First icon image of 24 or 32 bits, PNG-coded, or outside 8..64 pixels.
        {"ico/image-rs/bmp-24bpp-mask.ico", Depth("The icon", 24)},
        {"ico/image-rs/bmp-32bpp-alpha.ico", Depth("The icon", 32)},
        {"ico/image-rs/bmp-32bpp-conflicting-and-mask.ico", Depth("The icon", 32)},
        {"ico/image-rs/bmp_v5_with_icc.ico", Depth("The icon", 24)},
        {"ico/image-rs/png-32bpp-alpha.ico", "The icon" + PNGIcon},
        {"ico/image-rs/png_l8.ico", "The icon" + PNGIcon},
        {"ico/image-rs/png_rgb8.ico", "The icon" + PNGIcon},
        {"ico/pillow/hopper_256x256.ico", Depth("The icon", 24)},
        {"ico/pillow/hopper_draw.ico", "The icon" + PNGIcon},
        {"ico/pillow/pillow.ico", "Icon image 1 of 5" + PNGIcon},
        {"ico/pillow/python.ico", Depth("Icon image 1 of 3", 32)},
        {"ico/misc/sample.ico", Depth("The icon", 24)},
        {"ico/misc/ImageMagick.ico", Depth("Icon image 1 of 3", 32)},
        {"ico/misc/ICO.ico", "The icon is 1 x 1 pixels; only icons of 8 to 64 pixels a side can be read"},
    };
    return Refused;
}

// A PNG file under a .pbm name: it is the PNG reader's, so it loads once that reader is registered.
const std::string kPNGInDisguise = "pnm/pillow/courB08.pbm";

bool PNGReaderRegistered()
{
    const auto &Readers = FileFormatReaders();
    return std::any_of(Readers.begin(), Readers.end(), [](const auto &R) { return R->Extension == "png"; });
}

// 16-bit TGA pixels widen each 5-bit channel by multiplying by 8; the references repeat the top
// bits instead, so they differ by up to 7.
int ToleranceFor(const std::string &Path)
{
    return Path.rfind("tga/truevision/b5-", 0) == 0 ? 7 : 0;
}

// Icons: where the reference is transparent, ours shows the mask's white; elsewhere the colours match.
std::string CompareIcon(const TPixelGraphic &Graphic, const QImage &Reference)
{
    if (std::string Mismatch = ReferenceMismatch(Graphic, Reference); !Mismatch.empty())
        return Mismatch;
    std::ostringstream Out;
    const QImage Ref = Reference.convertToFormat(QImage::Format_ARGB32);
    for (int Y = 0; Y < Ref.height(); ++Y)
        for (int X = 0; X < Ref.width(); ++X) {
            const QRgb Theirs = Ref.pixel(X, Y);
            const TColor Expected =
                qAlpha(Theirs) == 0 ? RGB(255, 255, 255) : RGB(qRed(Theirs), qGreen(Theirs), qBlue(Theirs));
            const TColor Ours = PictureColorAt(Graphic, X, Y);
            if (Ours != Expected) {
                Out << "first difference at (" << X << ", " << Y << "): ours 0x" << std::hex << Ours
                    << ", expected 0x" << Expected;
                return Out.str();
            }
        }
    return {};
}

// The reference renders the 48 x 48 image of 32 bits, which the icon reader does not take; its
// 48 x 48 image of 256 colours is a reduction of it with other colours.
const std::string kReferenceOfAnotherImage = "ico/image-rs/multiple_entries_with_different_bit_depth.ico";

// The reference of a file with several icons shows one of them; compare the first of ours that
// has its size.
std::string CompareWithReference(const CorpusEntry &E, TPixelGraphic &Graphic, const std::string &Ref)
{
    const QImage Reference = LoadReferenceImage(Ref);
    if (Reference.isNull())
        return "the reference could not be decoded";
    if (E.Path.rfind("ico/", 0) != 0)
        return CompareColorChannels(Graphic, Reference, ToleranceFor(E.Path));
    TGraphicInfo Info;
    GetGraphicFileInfo(CorporaDir() + "/" + E.Path, 0, Info);
    for (int I = 1; I < Info.ImageCount && Graphic.GetWidth() != Reference.width(); ++I) {
        try {
            Graphic.LoadFromFileIndex(CorporaDir() + "/" + E.Path, I);
        } catch (const EPixelGraphic &) {
        }
    }
    return CompareIcon(Graphic, Reference);
}

} // namespace

TEST(RawFormatsCorpus, ValidFilesLoadWithTheColoursOfTheirReferences)
{
    const std::vector<CorpusEntry> Valid = Entries({"valid"});
    if (Valid.empty())
        GTEST_SKIP() << "no pcx, pnm, tga or ico corpus in " << CorporaDir();
    RegisterStandardFileFormats();
    int Compared = 0;
    for (const CorpusEntry &E : Valid) {
        TPixelGraphic Graphic;
        const CorpusLoad Load = LoadCorpusFile(E.Path, Graphic);
        if (E.Path == kPNGInDisguise && !PNGReaderRegistered()) {
            EXPECT_EQ(Load.Message, "Unknown file format");
            continue;
        }
        if (const auto It = RefusedByDesign().find(E.Path); It != RefusedByDesign().end()) {
            EXPECT_EQ(Load.Outcome, CorpusLoad::PixelGraphicError) << E.Path;
            EXPECT_EQ(Load.Message, It->second) << E.Path;
            continue;
        }
        if (!ExpectLoaded(E, Load))
            continue;
        EXPECT_FALSE(Graphic.GetEmpty()) << E.Path;
        if (E.Path == kReferenceOfAnotherImage)
            continue;
        for (const std::string &Ref : E.References) {
            EXPECT_EQ(CompareWithReference(E, Graphic, Ref), "") << E.Path << " against " << Ref;
            ++Compared;
        }
    }
    EXPECT_GT(Compared, 0) << "no reference rendering was found for any valid file";
}

TEST(RawFormatsCorpus, RejectedFilesRaiseAPictureErrorNamingTheProblem)
{
    const std::vector<CorpusEntry> Rejected = Entries({"reject"});
    if (Rejected.empty())
        GTEST_SKIP() << "no pcx, pnm, tga or ico corpus in " << CorporaDir();
    ExpectRefused(Rejected, NamesAProblem);
}

TEST(RawFormatsCorpus, DamagedAndUnusualFilesEndInAPictureOrAPictureError)
{
    const std::vector<CorpusEntry> Others = Entries(kPictureOrErrorLabels);
    if (Others.empty())
        GTEST_SKIP() << "no pcx, pnm, tga or ico corpus in " << CorporaDir();
    ExpectPictureOrError(Others, NamesAProblem);
}
