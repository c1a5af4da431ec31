#include "imagelib/core/LangStr.h"
#include "imagelib/core/Exceptions.h"
#include "imagelib/core/FileFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(LangStr, TableHoldsEveryEntryInOrder)
{
    EXPECT_NO_THROW(CheckLangStrEntries());
    // Position and Id must agree, so an entry inserted without renumbering shifts the later ones
    // and is reported here by its index.
    for (int i = 0; i < kPGLangStrCount; ++i) {
        EXPECT_EQ(PGLangStrEntries[i].Id, i);
        EXPECT_NE(PGLangStrEntries[i].Text[0], nullptr) << "entry " << i;
    }
    EXPECT_EQ(PGLanguage, 0);
}

TEST(LangStr, EnglishTexts)
{
    const std::pair<int, const char *> Texts[] = {
        {0, ""},
        {1, "X, Y index out of range"},
        {6, "Unknown file format"},
        {16, "%S1 is empty"},
        {17, "The graphic cannot be saved to a %S1 file with the current color resolution (%S2).\r\r"
             "The graphic will be saved with a different color resolution (%S3)."},
        {18, "The graphic cannot be saved with to a %S1 file with the current color resolution (%S2)"},
        {19, "Unknown file extension \"%S1\""},
        {23, "Cannot apply this filter to a source that is identical to the target"},
        {29, "Operation aborted on user request"},
        {40, "Saturation=0 and Hue defined"},
        {69, "Brightness, Contrast, Gamma Filter"},
        {82, "\u00b1"},
        {83, "\u00b0"},
        {84, ""},
    };
    // The ids are held as int here and narrowed to the byte that the lookup takes; the largest one
    // listed, 84, fits.
    for (auto [Id, Text] : Texts)
        EXPECT_EQ(GetLangStr(std::uint8_t(Id)), Text) << "entry " << Id;
    // Id 200 gives an empty text, not an exception.
    EXPECT_EQ(GetLangStr(200), "");
}

TEST(LangStr, FormatReplacesOnlyTheFirstOfEachPlaceholder)
{
    EXPECT_EQ(FormatLangStr(31, "CreateDIBSection"), "CreateDIBSection failed");
    EXPECT_EQ(FormatLangStr(18, "PCX", "2 colors"),
              "The graphic cannot be saved with to a PCX file with the current color resolution (2 colors)");
    EXPECT_EQ(FormatLangStr(1, "ignored"), "X, Y index out of range") << "no placeholder";
    // A value that itself holds a placeholder is not filled again.
    EXPECT_EQ(FormatLangStr(16, "%S2", "x"), "%S2 is empty");
}

TEST(LangStr, StartupChecksTheTableAndRunsOnce)
{
    EXPECT_NO_THROW(PGraphicStartup());
    // A repeated call must be accepted too, so callers need not track whether startup has already
    // happened.
    EXPECT_NO_THROW(PGraphicStartup());
}

} // namespace
