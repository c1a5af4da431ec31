/*
 * Checks file mask matching with small tables of a name, a mask and the wanted answer. The raw
 * wildcard match is tried alone first, then the file search match, which ignores case and lets a
 * name without an extension pass a mask with a dot. Mask lists take a further step: a
 * semicolon-separated text is parsed into a lowered, sorted list, and names are matched against
 * that list.
 */
#include "viewer/controls/MaskSearch.h"
#include "common/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char *Name;
    const char *Mask;
    bool Match;
};

} // namespace

TEST(MaskSearch, MatchWildcard)
{
    // A question mark takes exactly one character, so "ac" fails "a?c". The dot is an ordinary
    // character here: "readme" fails "*.*", while "readme." passes because the second star may
    // take nothing.
    const Case Cases[] = {
        {"a.jpg", "*.jpg", true},
        {".jpg", "*.jpg", true},
        {"a.jpgx", "*.jpg", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"abcd", "a?c", false},
        {"readme", "*.*", false},
        {"readme.", "*.*", true},
        {"anything", "*", true},
        {"", "*", true},
        {"abc", "abc", true},
        {"abc", "ABC", false},
        {"abc", "", false},
        {"", "", true},
        // A star has to give back what it took when the rest fails further on.
        {"aabc", "*a?c", true},
        {"abab", "*ab", true},
        {"mississippi", "m*iss*ppi", true},
        {"mississippi", "m*iss*x", false},
        {"abcbc", "a*bc", true},
        {"ab", "a*?", true},
        {"a", "a*?", false},
        {"photo_2023.tiff", "*_20??.tif*", true},
    };
    for (const Case &Row : Cases)
        EXPECT_EQ(MatchWildcard(Row.Name, Row.Mask), Row.Match) << Row.Name << " ~ " << Row.Mask;
}

TEST(MaskSearch, MatchFileSearchTakesNamesWithoutExtension)
{
    // The pair "readme" and "*.*", refused by MatchWildcard, passes here. "*." accepts only the
    // names without an extension, so "a.jpg" fails it.
    const Case Cases[] = {
        {"readme", "*.*", true},      {"Holiday", "*.*", true},   {"B.png", "*.*", true},
        {".hidden", "*.*", true},     {"readme", "*.", true},     {"a.jpg", "*.", false},
        {"readme", "readme.*", true}, {"abcde", "?????", true},   {"Photo.JPG", "*.jpg", true},
        {"a.jpg", "*.PNG", false},    {"readme", "*.txt", false},
    };
    for (const Case &Row : Cases)
        EXPECT_EQ(MatchFileSearch(Row.Name, Row.Mask), Row.Match) << Row.Name << " ~ " << Row.Mask;
}

TEST(MaskSearch, ParseMaskListLowersAndSorts)
{
    QStringList List;
    ParseMaskList("JPG;Gif", List);
    EXPECT_EQ(List, (QStringList{"gif", "jpg"}));
    // The list is reused, so each comparison also shows that parsing replaces the old contents.
    // The semicolon at the end adds no empty mask, unlike the doubled one in "a;;b".
    ParseMaskList("*.JPG;*.jpeg;", List);
    EXPECT_EQ(List, (QStringList{"*.jpeg", "*.jpg"}));
    ParseMaskList("a;;b", List);
    EXPECT_EQ(List, (QStringList{"", "a", "b"})) << "an empty part is a mask of its own";
    ParseMaskList("", List);
    EXPECT_EQ(List, QStringList{"*"});
}

TEST(MaskSearch, MatchMaskListIgnoresCase)
{
    QStringList List;
    ParseMaskList("", List);
    for (const char *Name : {"a.jpg", "readme", ".hidden", ""})
        EXPECT_TRUE(MatchMaskList(Name, List)) << Name;

    ParseMaskList("*.jpg;*.PNG", List);
    EXPECT_TRUE(MatchMaskList("Photo.JPG", List));
    EXPECT_TRUE(MatchMaskList("icon.png", List));
    EXPECT_FALSE(MatchMaskList("notes.txt", List));

    ParseMaskList("*.*", List);
    EXPECT_TRUE(MatchMaskList("readme", List)) << "a name without a dot gets one";
    ParseMaskList("*.", List);
    EXPECT_TRUE(MatchMaskList("README", List));
    EXPECT_FALSE(MatchMaskList("a.txt", List));
    EXPECT_TRUE(MatchMaskList("x", QStringList{})) << "no list accepts everything";
}
