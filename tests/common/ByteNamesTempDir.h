#pragma once
// A temporary folder that can hold names that are not valid UTF-8. QTemporaryDir removes its
// folder through Qt's file classes, which reach such a name only as its look-alike, so the folder
// would stay behind in /tmp after every run; its contents go by their bytes first.

#include <QFile>
#include <QTemporaryDir>

#include <ftw.h>
#include <stdio.h>

class TByteNamesTempDir : public QTemporaryDir
{
public:
    using QTemporaryDir::QTemporaryDir;
    ~TByteNamesTempDir()
    {
        if (!isValid())
            return;
        // Depth first, links not followed: each entry before its folder, nothing outside.
        nftw(
            QFile::encodeName(path()).constData(),
            [](const char *Path, const struct stat *, int, FTW *Walk) {
                return Walk->level > 0 ? ::remove(Path) : 0;
            },
            16, FTW_DEPTH | FTW_PHYS);
    }
};
