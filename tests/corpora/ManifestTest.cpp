// The manifest reader: labels, paths and the reference renderings tied to their test files.

#include "corpora/Manifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

// The result points into Entries and is valid only while that vector is alive and unchanged;
// nullptr means the path is not listed.
const CorpusEntry *Find(const std::vector<CorpusEntry> &Entries, const std::string &Path)
{
    const auto It =
        std::find_if(Entries.begin(), Entries.end(), [&](const CorpusEntry &E) { return E.Path == Path; });
    return It == Entries.end() ? nullptr : &*It;
}

} // namespace

TEST(Manifest, ReadsLabelsAndTiesReferencesToTheNearestTestFile)
{
    const std::vector<CorpusEntry> Entries = CorpusEntries("bmp");
    if (Entries.empty())
        GTEST_SKIP() << "no bmp corpus in " << CorporaDir();
    struct Case
    {
        const char *Path;
        const char *Expectation;
        std::vector<std::string> References;
    };
    // An empty list means that no reference may be attached. The two pal8v4.bmp rows check the
    // choice by distance: the picture in bmp/image-rs/ref shares two folders with bmp/image-rs but
    // only one with bmp/bmpsuite/g, so just the first file gets it.
    const Case Cases[] = {
        {"bmp/bmpsuite/g/pal8.bmp", "valid", {"bmp/bmpsuite/html/pal8.png"}}, // bmpsuite's html/ by stem
        {"bmp/image-rs/Core_1_Bit.bmp", "valid", {"bmp/image-rs/ref/Core_1_Bit.bmp.png"}}, // "rendering of X"
        {"bmp/golang/bmp_1bpp.bmp", "valid", {"bmp/golang/bmp_1bpp.png"}}, // same-named beside it
        {"bmp/image-rs/pal8v4.bmp",
         "valid",
         {"bmp/image-rs/ref/pal8v4.bmp.png"}}, // nearest of two pal8v4.bmp
        {"bmp/bmpsuite/g/pal8v4.bmp", "valid", {}},
        {"bmp/bmpsuite/b/reallybig.bmp", "reject", {}},
        {"bmp/bmpsuite/html/pal8.png", "reference", {}},
    };
    for (const Case &C : Cases) {
        const CorpusEntry *E = Find(Entries, C.Path);
        // This must be an ASSERT, because the lines below dereference E.
        ASSERT_NE(E, nullptr) << C.Path;
        EXPECT_EQ(E->Expectation, C.Expectation) << C.Path;
        EXPECT_EQ(E->References, C.References) << C.Path;
    }
    // Checks the joined section folder and file name against the disk for the whole format, beyond
    // the cases above.
    for (const CorpusEntry &E : Entries) {
        if (IsTestInput(E))
            EXPECT_TRUE(std::filesystem::exists(CorporaDir() + "/" + E.Path)) << E.Path;
    }
}

TEST(Manifest, AnAbsentFormatFolderGivesNoEntries)
{
    // Holds without the corpora too, since a manifest that cannot be opened also gives an empty
    // list; hence no skip here.
    EXPECT_TRUE(CorpusEntries("no-such-format").empty());
}
