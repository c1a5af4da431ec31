/*
 * Looks up the library's texts by number and fills in their placeholders. FormatLangStr takes its
 * text from GetLangStr, which picks the column by the global PGLanguage. A text is found by its
 * place in the table and not by its Id field, so the entries must stand in identifier order;
 * CheckLangStrEntries compares the two and throws at the first mismatch. A number past the end of
 * the table gives an empty string instead of an exception.
 */
#include "LangStr.h"

#include "Exceptions.h"

#include <algorithm>
#include <vector>

// Only the English column is filled: nothing selects another language, and a missing translation
// falls back to English.
const TPGLangStrEntry PGLangStrEntries[kPGLangStrCount] = {
    {0, {""}},
    {1, {"X, Y index out of range"}},
    {2, {"No palette"}},
    {3, {"Invalid palette index"}},
    {4, {"Unknown clipboard format"}},
    {5, {"Invalid temporary file"}},
    {6, {"Unknown file format"}},
    {7, {"%S1 invalid"}},
    {8, {"black and white"}},
    {9, {"2 colors"}},
    {10, {"16 shades of gray"}},
    {11, {"16 system colors"}},
    {12, {"16 colors"}},
    {13, {"256 shades of gray"}},
    {14, {"256 colors"}},
    {15, {"16.7 million colors"}},
    {16, {"%S1 is empty"}},
    {17,
     {"The graphic cannot be saved to a %S1 file with the current color resolution (%S2).\r\r"
      "The graphic will be saved with a different color resolution (%S3)."}},
    {18, {"The graphic cannot be saved with to a %S1 file with the current color resolution (%S2)"}},
    {19, {"Unknown file extension \"%S1\""}},
    {20, {"Invalid value for %S1"}},
    {21, {"Negative height"}},
    {22, {"Negative width"}},
    {23, {"Cannot apply this filter to a source that is identical to the target"}},
    {24, {"bit"}},
    {25, {"Image files"}},
    {26, {"All files"}},
    {27, {"Invalid size of %S1"}},
    {28, {"Warning"}},
    {29, {"Operation aborted on user request"}},
    {30, {"Not supported subformat"}},
    {31, {"%S1 failed"}},
    {32, {"Unexpected end of file"}},
    {33, {"Unknown subformat"}},
    {34, {"Not a %S1 file"}},
    {35, {"Width = 0 or Height = 0"}},
    {36, {"Invalid color resolution"}},
    {37, {"Unsupported field type %S1"}},
    {38, {"Invalid count of bytes in row %S1"}},
    {39, {"Unsupported Compression"}},
    {40, {"Saturation=0 and Hue defined"}},
    {41, {"%S1 out of range"}},
    {42, {"OK"}},
    {43, {"Cancel"}},
    {44, {"RGB Filter"}},
    {45, {"R"}},
    {46, {"G"}},
    {47, {"B"}},
    {48, {"CMY Filter"}},
    {49, {"C"}},
    {50, {"M"}},
    {51, {"Y"}},
    {52, {"YCbCr Filter"}},
    {53, {"Y"}},
    {54, {"Cb"}},
    {55, {"Cr"}},
    {56, {"HLS Filter"}},
    {57, {"H"}},
    {58, {"L"}},
    {59, {"S"}},
    {60, {"HSV Filter"}},
    {61, {"V"}},
    {62, {"Negative Filter"}},
    {63, {"Gamma"}},
    {64, {"RGB"}},
    {65, {"Y"}},
    {66, {"Brightness"}},
    {67, {"Contrast"}},
    {68, {"Apply on"}},
    {69, {"Brightness, Contrast, Gamma Filter"}},
    {70, {"Grayscale Filter"}},
    {71, {"RGB weighting"}},
    {72, {"Std. deviation"}},
    {73, {"Strength"}},
    {74, {"Sharpen"}},
    {75, {"Detail"}},
    {76, {"Smooth"}},
    {77, {"Radius"}},
    {78, {"Blur"}},
    {79, {"Contour"}},
    {80, {"White"}},
    {81, {"Black"}},
    {82, {"±"}},
    {83, {"°"}},
    {84, {""}},
};

// Read anew at each lookup, so a change takes effect with the next text; values above 5 count as
// column 0.
std::uint8_t PGLanguage = 0;

std::string GetLangStr(std::uint8_t Id)
{
    if (Id >= kPGLangStrCount)
        return {};
    const TPGLangStrEntry &Entry = PGLangStrEntries[Id];
    const int Column = PGLanguage < 6 ? PGLanguage : 0;
    // An entry lists one text, and the language sets the other five pointers to null. With
    // PGLanguage 2, identifier 6 finds null in column 2 and gives column 0, "Unknown file format".
    const char *Text = Entry.Text[Column] ? Entry.Text[Column] : Entry.Text[0];
    // A std::string must not be built from a null pointer.
    return Text ? Text : "";
}

std::string FormatLangStr(std::uint8_t Id, const std::string &S1, const std::string &S2,
                          const std::string &S3)
{
    // The placeholders are looked up in the text alone, so a value that happens to hold "%S2" (a file
    // name, say) is never filled in itself.
    const std::string Text = GetLangStr(Id);
    struct TSlot
    {
        std::size_t Pos;
        const std::string *Value;
    };
    std::vector<TSlot> Slots;
    const char *Names[3] = {"%S1", "%S2", "%S3"};
    const std::string *Values[3] = {&S1, &S2, &S3};
    for (int k = 0; k < 3; ++k) {
        // A placeholder the text lacks gets no slot, and its value is dropped; a second occurrence
        // of the same one stays as written.
        const std::size_t Pos = Text.find(Names[k]);
        if (Pos != std::string::npos)
            Slots.push_back({Pos, Values[k]});
    }
    // The copy below runs from left to right, so the slots go by position; a text may name %S2
    // before %S1.
    std::sort(Slots.begin(), Slots.end(), [](const TSlot &A, const TSlot &B) { return A.Pos < B.Pos; });
    std::string Result;
    std::size_t From = 0;
    for (const TSlot &Slot : Slots) {
        // From is the first character not yet copied. For identifier 19 the text up to position 24
        // is copied, then S1, and From becomes 27, past the three characters of "%S1".
        Result.append(Text, From, Slot.Pos - From);
        Result += *Slot.Value;
        From = Slot.Pos + 3;
    }
    Result.append(Text, From, std::string::npos);
    return Result;
}

void CheckLangStrEntries()
{
    for (int i = 0; i < kPGLangStrCount; ++i)
        if (PGLangStrEntries[i].Id != i)
            throw EPixelGraphic("PGLangStrEntries order wrong " + std::to_string(i) + " and " +
                                std::to_string(PGLangStrEntries[i].Id) + " are not identical");
}
