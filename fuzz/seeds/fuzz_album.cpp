// Writes a few small albums, through the album writer, as the album fuzz target's seeds.

#include "tools/AlbumFile.h"

#include <QFile>
#include <QString>

#include <cstdio>

namespace {

// Returns true only if the file opens and takes every byte, so a short write counts as a failure.
// The folder must already exist, because opening a file does not create one.
bool Write(const QString &Folder, const char *Name, const TAlbumContents &Contents)
{
    QFile File(Folder + QLatin1Char('/') + QLatin1String(Name));
    // The file's name is known before it is opened, so the album is turned into bytes first and
    // the file is only created afterwards.
    const QByteArray Bytes = TAlbumFile::Bytes(Contents, File.fileName());
    return File.open(QIODevice::WriteOnly) && File.write(Bytes) == Bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString Folder = QString::fromLocal8Bit(argv[1]);

    TAlbumContents Empty;
    TAlbumContents Small;
    Small.Settings.Rows = 2;
    Small.Settings.Cols = 3;
    Small.Settings.CaptionOption = 2;
    Small.Settings.Bold = true;
    // The entries differ on purpose: a plain path, one with a space and an empty second string,
    // and one with letters outside ASCII in both strings.
    Small.Entries = {{QStringLiteral("/pictures/a.jpg"), QStringLiteral("First"), 0},
                     {QStringLiteral("/pictures/b c.png"), QString(), 1},
                     {QStringLiteral("/pictures/caf\u00e9.bmp"), QStringLiteral("Caf\u00e9 \u00e0 midi"), 3}};
    TAlbumContents Framed;
    Framed.Settings.PrintFrames = true;
    Framed.Settings.Border = 0;
    Framed.Settings.CaptionOption = 1;
    Framed.Settings.FontName = QStringLiteral("Sans");
    Framed.Settings.FontSize = 72;
    Framed.Settings.FontColor = 0x00FF8040;
    Framed.Settings.Italic = true;
    // I % 4 runs through 0, 1, 2, 3 three times over the twelve entries.
    for (int I = 0; I < 12; ++I)
        Framed.Entries.push_back({QStringLiteral("/p/%1.gif").arg(I), QStringLiteral("#%1").arg(I), I % 4});

    // The first failure stops the chain, and the files written before it stay in the folder.
    const bool Ok = Write(Folder, "empty.alb", Empty) && Write(Folder, "small.alb", Small) &&
                    Write(Folder, "framed.alb", Framed);
    return Ok ? 0 : 1;
}
