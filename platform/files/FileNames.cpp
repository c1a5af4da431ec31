#include "FileNames.h"

#include <QDir>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char16_t EscapeBase = 0xDC00;

// The raw byte that Name[At] carries, -1 when it carries none. The low half of a surrogate pair
// can fall in the same range (U+1F4A9 ends in U+DCA9): it is text, never a byte.
int RawByteAt(QStringView Name, qsizetype At)
{
    const char16_t Unit = Name[At].unicode();
    if (Unit < EscapeBase + 0x80 || Unit > EscapeBase + 0xFF)
        return -1;
    if (At > 0 && QChar::isHighSurrogate(Name[At - 1].unicode()))
        return -1;
    return Unit - EscapeBase;
}

// The length of the valid UTF-8 sequence at Bytes[At], 0 when the byte there starts none.
// Overlong forms, encoded surrogates and code points past U+10FFFF are not valid: their bytes
// are raw, so each name has one carrying string.
int Utf8SequenceAt(QByteArrayView Bytes, qsizetype At, char32_t *CodePoint)
{
    const auto Lead = static_cast<unsigned char>(Bytes[At]);
    int Length = 0;
    char32_t Value = 0;
    char32_t Least = 0;
    if (Lead < 0x80) {
        *CodePoint = Lead;
        return 1;
    }
    if (Lead >= 0xC2 && Lead <= 0xDF) {
        Length = 2, Value = Lead & 0x1F, Least = 0x80;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
        Length = 3, Value = Lead & 0x0F, Least = 0x800;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
        Length = 4, Value = Lead & 0x07, Least = 0x10000;
    } else {
        return 0;
    }
    if (At + Length > Bytes.size())
        return 0;
    for (int Index = 1; Index < Length; ++Index) {
        const auto Next = static_cast<unsigned char>(Bytes[At + Index]);
        if ((Next & 0xC0) != 0x80)
            return 0;
        Value = (Value << 6) | (Next & 0x3F);
    }
    if (Value < Least || Value > 0x10FFFF || (Value >= 0xD800 && Value <= 0xDFFF))
        return 0;
    *CodePoint = Value;
    return Length;
}

int HexValue(QChar Digit)
{
    const char16_t C = Digit.unicode();
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    return -1;
}

// Whether the text form writes Byte as "%XX": "%" itself, the bytes that can never be text on
// their own (0x80 and up), and the control characters, since a line break in a name would split
// it in a file of one name per line. Only these are escapes, so a "%" in older stored names
// mostly reads as itself; NUL ends a name and is never one.
bool IsEscapedByte(int Byte)
{
    return Byte == '%' || Byte >= 0x80 || (Byte > 0 && Byte < 0x20);
}

// The byte of the escape at Text[At], -1 when none starts there.
int EscapeAt(QStringView Text, qsizetype At)
{
    if (Text[At] != '%' || At + 2 >= Text.size())
        return -1;
    const int High = HexValue(Text[At + 1]);
    const int Low = HexValue(Text[At + 2]);
    if (High < 0 || Low < 0)
        return -1;
    const int Byte = High * 16 + Low;
    return IsEscapedByte(Byte) ? Byte : -1;
}

void AppendHex(QString &Text, unsigned char Byte)
{
    constexpr char Digits[] = "0123456789ABCDEF";
    Text += '%';
    Text += QLatin1Char(Digits[Byte >> 4]);
    Text += QLatin1Char(Digits[Byte & 0xF]);
}

} // namespace

QString FileNameFromBytes(QByteArrayView Bytes)
{
    QString Result;
    Result.reserve(Bytes.size());
    for (qsizetype At = 0; At < Bytes.size();) {
        char32_t CodePoint = 0;
        const int Length = Utf8SequenceAt(Bytes, At, &CodePoint);
        if (Length == 0) {
            Result += QChar(char16_t(EscapeBase + static_cast<unsigned char>(Bytes[At])));
            ++At;
            continue;
        }
        if (QChar::requiresSurrogates(CodePoint)) {
            Result += QChar(QChar::highSurrogate(CodePoint));
            Result += QChar(QChar::lowSurrogate(CodePoint));
        } else {
            Result += QChar(char16_t(CodePoint));
        }
        At += Length;
    }
    return Result;
}

QByteArray FileNameToBytes(QStringView Name)
{
    // Most names are plain text, which Qt encodes the same way, only faster.
    if (!HasRawFileNameBytes(Name))
        return Name.toUtf8();
    QByteArray Result;
    Result.reserve(Name.size() * 3);
    for (qsizetype At = 0; At < Name.size(); ++At) {
        const char16_t Unit = Name[At].unicode();
        if (const int Byte = RawByteAt(Name, At); Byte >= 0) {
            Result += static_cast<char>(Byte);
            continue;
        }
        qsizetype Length = 1;
        if (QChar::isHighSurrogate(Unit) && At + 1 < Name.size() &&
            QChar::isLowSurrogate(Name[At + 1].unicode()))
            Length = 2;
        if (QChar::isSurrogate(Unit) && Length == 1) {
            // A lone surrogate that stands for no byte comes from no file name; writing it out as
            // three bytes keeps it from turning into the bytes of U+FFFD, the name of another file.
            Result += static_cast<char>(0xE0 | (Unit >> 12));
            Result += static_cast<char>(0x80 | ((Unit >> 6) & 0x3F));
            Result += static_cast<char>(0x80 | (Unit & 0x3F));
            continue;
        }
        Result += Name.mid(At, Length).toUtf8();
        At += Length - 1;
    }
    return Result;
}

bool HasRawFileNameBytes(QStringView Name)
{
    for (qsizetype At = 0; At < Name.size(); ++At) {
        const char16_t Unit = Name[At].unicode();
        if (QChar::isHighSurrogate(Unit) && At + 1 < Name.size() &&
            QChar::isLowSurrogate(Name[At + 1].unicode())) {
            ++At;
            continue;
        }
        if (QChar::isSurrogate(Unit))
            return true;
    }
    return false;
}

QString FileNameForDisplay(QStringView Name)
{
    QString Result = Name.toString();
    for (qsizetype At = 0; At < Result.size(); ++At)
        if (RawByteAt(Name, At) >= 0)
            Result[At] = QChar::ReplacementCharacter;
    return Result;
}

QUrl FileNameUrl(const QString &Path)
{
    return QUrl::fromEncoded("file://" + FileNameToBytes(Path).toPercentEncoding("/"), QUrl::StrictMode);
}

QString LocalFileOfUrl(const QUrl &Url)
{
    if (!Url.isLocalFile() || !(Url.host().isEmpty() || Url.host() == QStringLiteral("localhost")))
        return {};
    const QByteArray Encoded = Url.path(QUrl::FullyEncoded).toLatin1();
    const QByteArray Bytes = QByteArray::fromPercentEncoding(Encoded);
    if (Bytes.count('/') != Encoded.count('/') || Bytes.contains('\0'))
        return {};
    return FileNameFromBytes(Bytes);
}

QString FileNameToText(QStringView Name)
{
    QString Result;
    Result.reserve(Name.size());
    for (qsizetype At = 0; At < Name.size(); ++At) {
        if (const int Byte = RawByteAt(Name, At); Byte >= 0)
            AppendHex(Result, static_cast<unsigned char>(Byte));
        else if (Name[At].unicode() < 0x20 && IsEscapedByte(Name[At].unicode()))
            AppendHex(Result, static_cast<unsigned char>(Name[At].unicode()));
        else if (EscapeAt(Name, At) >= 0)
            AppendHex(Result, '%');
        else
            Result += Name[At];
    }
    return Result;
}

QString FileNameFromText(QStringView Text)
{
    // Escaped bytes may together make valid UTF-8; going through the bytes gives such a name the
    // one carrying string it has when read from the folder.
    QByteArray Bytes;
    Bytes.reserve(Text.size());
    qsizetype Plain = 0;
    for (qsizetype At = 0; At < Text.size();) {
        const int Byte = EscapeAt(Text, At);
        if (Byte < 0) {
            ++At;
            continue;
        }
        Bytes += FileNameToBytes(Text.mid(Plain, At - Plain));
        Bytes += static_cast<char>(Byte);
        At += 3;
        Plain = At;
    }
    Bytes += FileNameToBytes(Text.mid(Plain));
    return FileNameFromBytes(Bytes);
}

TFileStatus FileStatus(const QString &Path)
{
    TFileStatus Result;
    const QByteArray Native = FileNameToBytes(Path);
    struct stat Info;
    if (Native.isEmpty() || stat(Native.constData(), &Info) != 0)
        return Result;
    Result.Exists = true;
    Result.Directory = S_ISDIR(Info.st_mode);
    Result.Regular = S_ISREG(Info.st_mode);
    Result.Size = Info.st_size;
    Result.Modified =
        QDateTime::fromMSecsSinceEpoch(qint64(Info.st_mtim.tv_sec) * 1000 + Info.st_mtim.tv_nsec / 1000000);
    Result.Writable = access(Native.constData(), W_OK) == 0;
    return Result;
}

bool IsDirectoryPath(const QString &Path)
{
    return FileStatus(Path).Directory;
}

bool ReadFolderNames(const QString &Folder, QStringList *Names)
{
    const QByteArray Native = FileNameToBytes(Folder);
    const std::unique_ptr<DIR, int (*)(DIR *)> Dir(opendir(Native.constData()), closedir);
    if (Native.isEmpty() || !Dir)
        return false;
    Names->clear();
    while (const dirent *Entry = readdir(Dir.get())) {
        const char *Name = Entry->d_name;
        if (Name[0] == '.' && (Name[1] == 0 || (Name[1] == '.' && Name[2] == 0)))
            continue;
        Names->append(FileNameFromBytes(Name));
    }
    std::sort(Names->begin(), Names->end(), [](const QString &A, const QString &B) {
        const int ByText = A.compare(B, Qt::CaseInsensitive);
        return ByText != 0 ? ByText < 0 : A < B;
    });
    return true;
}

bool PathEntryExists(const QString &Path)
{
    const QByteArray Native = FileNameToBytes(Path);
    struct stat Info;
    return !Native.isEmpty() && lstat(Native.constData(), &Info) == 0;
}

bool IsSymbolicLink(const QString &Path)
{
    const QByteArray Native = FileNameToBytes(Path);
    struct stat Info;
    return !Native.isEmpty() && lstat(Native.constData(), &Info) == 0 && S_ISLNK(Info.st_mode);
}

bool IsRegularFilePath(const QString &Path)
{
    return FileStatus(Path).Regular;
}

QString AbsoluteFileName(const QString &Path)
{
    if (QDir::isAbsolutePath(Path))
        return QDir::cleanPath(Path);
    char Folder[PATH_MAX];
    const QString Current = getcwd(Folder, sizeof Folder) ? FileNameFromBytes(Folder) : QString();
    return QDir::cleanPath(Current + '/' + Path);
}

QString CanonicalFileName(const QString &Path)
{
    const QByteArray Native = FileNameToBytes(Path);
    const std::unique_ptr<char, void (*)(void *)> Resolved(
        Native.isEmpty() ? nullptr : realpath(Native.constData(), nullptr), std::free);
    return Resolved ? FileNameFromBytes(Resolved.get()) : QString();
}

bool SetCurrentFolder(const QString &Path)
{
    const QByteArray Native = FileNameToBytes(Path);
    return !Native.isEmpty() && chdir(Native.constData()) == 0;
}
