#pragma once
// The file list components' string tables: five languages of 35 strings at the same offsets, a
// string's number being the language's base plus its offset.

#include <QString>

enum class TFileViewLanguage {
    lnSystemDefault,
    lnUserDefault,
    lnEnglish,
    lnItalian,
    lnFrench,
    lnGerman,
    lnSpanish
};

// The base of a language's table: its primary language id times 100 (German 700, English 900,
// Spanish 1000, French 1200, Italian 1600). The system and user defaults take the locale's
// language; a language the program carries no table for gets English's 900.
int FileViewLanguageBase(TFileViewLanguage Language);
// String Number of the tables; empty when there is none.
QString FileViewString(int Number);
