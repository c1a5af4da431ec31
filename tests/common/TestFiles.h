#pragma once
// Files a test puts in place or looks at: bytes written and read back, a plain picture in Qt's own
// writers, a large file that takes no room on the disk.

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QSize>
#include <QString>

#include <csignal>
#include <cstdint>
#include <gtest/gtest.h>
#include <span>
#include <sys/resource.h>

// What ReadBytes gives for a file it cannot open: never the bytes of a real file in these tests, so
// a missing file does not pass for an empty one.
inline const QByteArray kMissingFile = "<missing>";

// Every byte must reach the file: a short write would leave a fixture that tests something else.
inline void WriteBytes(const QString &Path, const QByteArray &Bytes = {},
                       QIODevice::OpenMode Mode = QIODevice::WriteOnly)
{
    QFile File(Path);
    ASSERT_TRUE(File.open(Mode)) << Path.toStdString();
    ASSERT_EQ(File.write(Bytes), Bytes.size()) << Path.toStdString();
}

inline void WriteBytes(const QString &Path, std::span<const std::uint8_t> Bytes)
{
    WriteBytes(Path, QByteArray(reinterpret_cast<const char *>(Bytes.data()), qsizetype(Bytes.size())));
}

inline QByteArray ReadBytes(const QString &Path)
{
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : kMissingFile;
}

// One colour, in the format the name's extension chooses.
inline void SavePicture(const QString &Path, QSize Size, QColor Colour = Qt::darkCyan)
{
    QImage Image(Size, QImage::Format_RGB32);
    Image.fill(Colour);
    ASSERT_TRUE(Image.save(Path)) << Path.toStdString();
}

// Sparse: a size past every 32-bit limit costs no disk.
inline void MakeSparseFile(const QString &Path, qint64 Size)
{
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly)) << Path.toStdString();
    ASSERT_TRUE(File.resize(Size)) << Path.toStdString();
}

// Runs Work while the process may write no file past Bytes: a longer write fails as on a full disk,
// the signal that would end the process ignored. Limit and signal come back however Work ends, so a
// failure inside cannot leave the limit on the tests that follow.
template <typename Work> void WithFileSizeLimit(rlim_t Bytes, Work &&Run)
{
    struct rlimit Saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Saved), 0);
    struct TRestore
    {
        struct rlimit Limit;
        void (*Handler)(int);
        ~TRestore()
        {
            setrlimit(RLIMIT_FSIZE, &Limit);
            std::signal(SIGXFSZ, Handler);
        }
    } Restore{Saved, std::signal(SIGXFSZ, SIG_IGN)};
    struct rlimit Low = Saved;
    Low.rlim_cur = Bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Low), 0);
    Run();
}
