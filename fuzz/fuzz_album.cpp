// Reads arbitrary bytes as an album file. Whatever the reader accepts must write back, and read back
// equal: an album the program opens is one it can save unchanged.

#include "tools/AlbumFile.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const QString Name = QStringLiteral("fuzz.alb");
    const QByteArray Bytes(reinterpret_cast<const char *>(Data), static_cast<qsizetype>(Size));
    TAlbumContents Read;
    try {
        Read = TAlbumFile::Parse(Bytes, Name);
    } catch (const EAlbumFile &) {
        return 0;
    }
    // An accepted album that cannot be written back, or reads back otherwise, is a finding.
    TAlbumContents Again;
    try {
        Again = TAlbumFile::Parse(TAlbumFile::Bytes(Read, Name), Name);
    } catch (const EAlbumFile &Error) {
        std::fprintf(stderr, "accepted, but not written back: %s\n", Error.what());
        std::abort();
    }
    if (!(Again.Settings == Read.Settings) || Again.Entries != Read.Entries) {
        std::fprintf(stderr, "read back otherwise\n");
        std::abort();
    }
    return 0;
}
