// Colour filters on real paletted pictures: filtering only the palette gives the colours that
// filtering every pixel of a true-colour copy gives.

#include "corpora/CorpusHelpers.h"
#include "corpora/Manifest.h"
#include "imagelib/core/Filters.h"
#include "imagelib/core/PixelGraphic.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Builds a fresh set of nine filters on each call, owned by the returned vector: negative, grey
// scale, two BCG set-ups and five table filters.
std::vector<std::unique_ptr<TPGFilter>> ColourFilters()
{
    std::vector<std::unique_ptr<TPGFilter>> Filters;
    Filters.push_back(std::make_unique<TNegativeFilter>());
    Filters.push_back(std::make_unique<TGrayScaleFilter>());
    auto Bcg = std::make_unique<TBCGFilter>();
    Bcg->SetContrast(1.3);
    Bcg->SetGamma(0.8);
    Filters.push_back(std::move(Bcg));
    auto BcgY = std::make_unique<TBCGFilter>();
    BcgY->SetUseY(true);
    BcgY->SetBrightness(-12);
    Filters.push_back(std::move(BcgY));
    // Tables that bend every channel, and turn the hue by a third.
    std::vector<std::unique_ptr<TXXXFilter>> Tables;
    Tables.push_back(std::make_unique<TRGBFilter>());
    Tables.push_back(std::make_unique<TCMYFilter>());
    Tables.push_back(std::make_unique<TYCbCrFilter>());
    Tables.push_back(std::make_unique<THLSFilter>());
    Tables.push_back(std::make_unique<THSVFilter>());
    for (auto &T : Tables) {
        for (int i = 0; i < 256; ++i) {
            // The mask wraps the sum round instead of capping it: 200 + 85 = 285 becomes 29. Table
            // 1 is a curve that keeps both ends (0 stays 0, 128 gives 64, 255 stays 255), and
            // table 2 falls from 255 to 128.
            T->Tables[0][i] = std::uint8_t((i + 85) & 255);
            T->Tables[1][i] = std::uint8_t(i * i / 255);
            T->Tables[2][i] = std::uint8_t(255 - i / 2);
        }
        Filters.push_back(std::move(T));
    }
    return Filters;
}

} // namespace

TEST(FilterCorpus, PaletteFilteringMatchesFilteringEveryPixel)
{
    std::vector<CorpusEntry> Entries;
    for (const CorpusEntry &E : CorpusEntries("bmp"))
        if (E.Path.rfind("bmp/bmpsuite/g/", 0) == 0 && E.Expectation == "valid")
            Entries.push_back(E);
    if (Entries.empty())
        GTEST_SKIP() << "no bmpsuite/g corpus in " << CorporaDir();
    int Compared = 0;
    for (const CorpusEntry &E : Entries) {
        TPixelGraphic Paletted;
        // The load has to come first in this condition, since it fills Paletted before its bit
        // count is read. True-colour files have no palette to filter and are passed over
        // uncounted.
        if (!ExpectLoaded(E, LoadCorpusFile(E.Path, Paletted)) || Paletted.GetBitCount() == pgbc24)
            continue;
        for (const auto &Filter : ColourFilters()) {
            TPixelGraphic ThroughPalette, TrueColour, ThroughPixels;
            // Source and target are the same picture in the call below, so the filter works on a
            // copy and Paletted stays unchanged for the next filter.
            ThroughPalette.Assign(&Paletted);
            ThroughPalette.ApplyFilter(*Filter, ThroughPalette);
            // A result of another depth would mean the palette was not all that changed, and the
            // comparison below would lose its point.
            ASSERT_EQ(ThroughPalette.GetBitCount(), Paletted.GetBitCount()) << E.Path;
            TrueColour.SetSize(Paletted.GetWidth(), Paletted.GetHeight(), pgbc24);
            for (int y = 0; y < Paletted.GetHeight(); ++y)
                for (int x = 0; x < Paletted.GetWidth(); ++x)
                    TrueColour.SetPixel(x, y, int(PictureColorAt(Paletted, x, y)));
            ThroughPixels.ApplyFilter(*Filter, TrueColour);
            // Both loops stop once this is set, so a failure names the first differing pixel in
            // row order.
            std::string Difference;
            for (int y = 0; y < Paletted.GetHeight() && Difference.empty(); ++y)
                for (int x = 0; x < Paletted.GetWidth() && Difference.empty(); ++x)
                    if (PictureColorAt(ThroughPalette, x, y) != ThroughPixels.GetPixelColor(x, y))
                        Difference = "at " + std::to_string(x) + "," + std::to_string(y);
            EXPECT_EQ(Difference, "") << E.Path << " with " << typeid(*Filter).name();
        }
        ++Compared;
    }
    // Keeps the test from passing when hardly any file was compared; at least six must get here.
    EXPECT_GT(Compared, 5) << "the paletted files of bmpsuite/g";
}
