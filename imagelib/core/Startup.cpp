#include "FileFormat.h"

#include "LangStr.h"

#include <mutex>

void PGraphicStartup()
{
    // The settings are statically initialised to their defaults, so start-up does not reset them:
    // an option set before the first call stays set.
    static std::once_flag Once;
    std::call_once(Once, [] {
        CheckLangStrEntries();
        PGLanguage = 0;
        BuildClampTable();
    });
}
