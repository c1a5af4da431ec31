#pragma once
// The album file ("*.alb"): a 67-byte header of fixed-width text fields, a 1000-byte version block
// and one line per entry (a rotation byte, the path, TAB, the caption, CR LF). Text is UTF-8 and
// every width is counted in bytes; a path keeps its file name's own bytes.

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <vector>

// A file that cannot be read or written as an album; the message names the file.
class EAlbumFile : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The Frame Setup values and the caption font an album stores.
struct TAlbumSettings
{
    int Rows = 1;
    int Cols = 1;
    int Border = 20;
    bool PrintFrames = false;
    int CaptionOption = 0; // 0 none, 1 file name, 2 caption
    QString FontName = QStringLiteral("Arial");
    int FontSize = 8;           // points
    std::int32_t FontColor = 0; // a colour as the class library stores it: 0x00BBGGRR
    bool Bold = false;
    bool Italic = false;

    bool operator==(const TAlbumSettings &) const = default;
};

struct TAlbumEntry
{
    QString Path; // a file name's carrying string (platform/files/FileNames.h)
    QString Caption;
    int Rotation = 0; // clockwise quarter turns, 0..3

    bool operator==(const TAlbumEntry &) const = default;
};

struct TAlbumContents
{
    TAlbumSettings Settings;
    std::vector<TAlbumEntry> Entries;
};

class TAlbumFile
{
public:
    static constexpr int kHeaderSize = 67;
    static constexpr int kVersionSize = 1000;
    // The longest entry line (path, TAB, caption, CR, LF) and the longest path or caption read.
    static constexpr int kMaxLine = 2000;
    static constexpr int kFontNameWidth = 40;
    // The most entries an album holds. A few bytes make an entry, so a file of legal size could
    // otherwise ask for millions of rows.
    static constexpr int kMaxEntries = 100000;

    // The header's bytes. Raises EAlbumFile when a value does not fit its field.
    static QByteArray HeaderBytes(const TAlbumSettings &Settings);
    // The whole file's bytes. Raises EAlbumFile (naming FileName) for a value or an entry that the
    // format cannot hold, before anything is written.
    static QByteArray Bytes(const TAlbumContents &Contents, const QString &FileName);
    // Parses a whole file. Raises EAlbumFile naming FileName when it is not a well-formed album.
    static TAlbumContents Parse(const QByteArray &Bytes, const QString &FileName);

    // Writes the album through a temporary file renamed into place: a failure leaves any file that
    // was there as it was. Raises EAlbumFile naming the file.
    static void Save(const QString &FileName, const TAlbumContents &Contents);
    // Reads an album. Raises EAlbumFile naming the file.
    static TAlbumContents Load(const QString &FileName);
};
