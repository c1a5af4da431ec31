#pragma once
// File names that are not valid UTF-8, each beside its look-alike: the name Qt's own decoding
// and encoding turn it into (every bad byte run becomes U+FFFD). A path built from lossy text
// reaches the look-alike, so a test that puts both on disk shows which one a command reached.

#include "common/ByteNamesTempDir.h"
#include "platform/files/FileNames.h"

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

struct TLookAlikeName
{
    const char *What;
    QByteArray Raw;

    QByteArray LookAlike() const { return QFile::encodeName(QFile::decodeName(Raw)); }
    // The carrying strings the program passes around.
    QString Name() const { return FileNameFromBytes(Raw); }
    QString LookAlikeName() const { return FileNameFromBytes(LookAlike()); }
};

inline const std::vector<TLookAlikeName> &LookAlikeNames()
{
    static const std::vector<TLookAlikeName> Names{
        {"Latin-1 e acute", QByteArray("caf\xE9")},
        {"bytes no UTF-8 sequence starts with", QByteArray("bad\xFF\xFE name")},
        {"UTF-8 sequence cut short", QByteArray("euro\xE2\x82")},
    };
    return Names;
}

inline void MakeFolderBytes(const QByteArray &Path)
{
    ASSERT_EQ(mkdir(Path.constData(), 0755), 0) << Path.toPercentEncoding().constData();
}

inline void WriteFileBytes(const QByteArray &Path, const QByteArray &Data)
{
    const int Fd = open(Path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(Fd, 0) << Path.toPercentEncoding().constData();
    EXPECT_EQ(write(Fd, Data.constData(), size_t(Data.size())), Data.size());
    close(Fd);
}

inline bool ExistsBytes(const QByteArray &Path)
{
    struct stat Info;
    return lstat(Path.constData(), &Info) == 0;
}
