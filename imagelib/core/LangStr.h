#pragma once
// The language table of the library's messages and captions.

#include <cstdint>
#include <string>

struct TPGLangStrEntry {
    std::uint8_t Id;
    const char *Text[6]; // English, German, French, Dutch, Spanish, and a sixth column
};

inline constexpr int kPGLangStrCount = 85;
extern const TPGLangStrEntry PGLangStrEntries[kPGLangStrCount];
extern std::uint8_t PGLanguage; // the column in use; always 0 (English)

std::string GetLangStr(std::uint8_t Id);
// The text of Id with the first "%S1", "%S2", "%S3" replaced (each only when present).
std::string FormatLangStr(std::uint8_t Id, const std::string &S1, const std::string &S2 = {},
                          const std::string &S3 = {});
// Raises EPixelGraphic when an entry's identifier differs from its place.
void CheckLangStrEntries();
