/*
 * Turns an album into bytes and back. Saving builds the whole byte array in memory, checking each
 * value against its field, and only then replaces the file; loading reads the whole file into
 * memory and hands it to TAlbumReader, which walks it once from front to back. The reader's
 * position moves only forward, so header, version block and entries must be taken in that order.
 * Failures leave Save, Load, Bytes and Parse as EAlbumFile with the file's name in the message,
 * while HeaderBytes alone throws without it. A change to the layout has to be made in both the
 * writer and the reader.
 */
#include "AlbumFile.h"

#include "imagelib/core/Exceptions.h"
#include "imagelib/core/SafeFileWrite.h"
#include "imagelib/core/Stream.h"
#include "platform/files/FileNames.h"

#include <limits>

namespace {

// An album holds a list of names and captions; anything near this is not one.
constexpr std::int64_t kMaxAlbumBytes = std::int64_t(64) << 20;

QString Shown(const QString &FileName)
{
    return FileNameForDisplay(FileName);
}

[[noreturn]] void RefuseRead(const QString &FileName, const QString &Why)
{
    throw EAlbumFile(QStringLiteral("Error reading album %1: %2").arg(Shown(FileName), Why).toStdString());
}

[[noreturn]] void RefuseSave(const QString &FileName, const QString &Why)
{
    throw EAlbumFile(QStringLiteral("Can't save album %1: %2").arg(Shown(FileName), Why).toStdString());
}

// Right-aligned in Width bytes, blank-padded, as Format("%<Width>s") writes it. Returns false when
// the text is longer than its field, which would shift every field after it.
bool PadField(QByteArray &Out, const QByteArray &Text, int Width)
{
    // The check comes before Out is touched, so a refused text leaves no partial field: "20" in
    // width 3 appends one blank and the digits, while "1000" appends nothing.
    if (Text.size() > Width)
        return false;
    Out += QByteArray(Width - Text.size(), ' ');
    Out += Text;
    return true;
}

// A number field as StrToInt takes it: blanks around, an optional sign, decimal digits.
bool ParseNumber(const QByteArray &Field, int &Value)
{
    bool Ok = false;
    const QByteArray Text = Field.trimmed();
    const qlonglong Number = Text.toLongLong(&Ok, 10);
    // The number is parsed in 64 bits and range-checked before it is narrowed, so 3000000000 is
    // refused rather than wrapped to a negative int.
    if (!Ok || Text.isEmpty() || Number < std::numeric_limits<std::int32_t>::min() ||
        Number > std::numeric_limits<std::int32_t>::max())
        return false;
    Value = int(Number);
    return true;
}

QString TooManyEntries()
{
    return QStringLiteral("an album holds at most %1 entries").arg(TAlbumFile::kMaxEntries);
}

bool HoldsLineBreak(const QByteArray &Text)
{
    return Text.contains('\t') || Text.contains('\r') || Text.contains('\n');
}

// Parses one album in a single pass. It keeps only a reference to the bytes, so they must outlive
// the reader. FPos is the next unread byte and FEntry the number of the entry being read, counted
// from 1 for the messages.
class TAlbumReader
{
public:
    TAlbumReader(const QByteArray &Bytes, const QString &FileName) : FBytes(Bytes), FFileName(FileName) {}

    TAlbumContents Read()
    {
        TAlbumContents Contents;
        ReadHeader(Contents.Settings);
        const QByteArray Version = Take(TAlbumFile::kVersionSize, "the version block is cut short");
        // Only the first byte of the version block is looked at. It decides whether each entry
        // starts with a rotation byte; without one, Rotation keeps its default of 0.
        const bool HasRotation = Version.startsWith('7');
        while (FPos < FBytes.size()) {
            // FEntry still counts the entries already read here, so entry 100000 is accepted and
            // the refusal comes only when more bytes follow it.
            if (FEntry == TAlbumFile::kMaxEntries)
                RefuseRead(FFileName, TooManyEntries());
            Contents.Entries.push_back(ReadEntry(HasRotation));
        }
        return Contents;
    }

private:
    QByteArray Take(int Count, const char *Why)
    {
        // Checked before mid(), which would quietly return fewer bytes than asked for and let a
        // cut-off file pass as a shorter field.
        if (FBytes.size() - FPos < Count)
            RefuseRead(FFileName, QString::fromLatin1(Why));
        const QByteArray Result = FBytes.mid(FPos, Count);
        FPos += Count;
        return Result;
    }

    int Number(const QByteArray &Field, const char *What)
    {
        int Value = 0;
        if (!ParseNumber(Field, Value))
            RefuseRead(FFileName, QStringLiteral("%1 \"%2\" is not a number")
                                      .arg(QString::fromLatin1(What), QString::fromUtf8(Field.trimmed())));
        return Value;
    }

    int NumberIn(const QByteArray &Field, const char *What, int Low, int High)
    {
        const int Value = Number(Field, What);
        if (Value < Low || Value > High)
            RefuseRead(FFileName, QStringLiteral("%1 %2 is outside %3..%4")
                                      .arg(QString::fromLatin1(What))
                                      .arg(Value)
                                      .arg(Low)
                                      .arg(High));
        return Value;
    }

    void ReadHeader(TAlbumSettings &Settings)
    {
        const QByteArray Header = Take(TAlbumFile::kHeaderSize, "the header is cut short");
        // The offsets follow from the widths HeaderBytes writes: 3, 3, 3, 1, 1, 40, 2, 12, 1 and 1
        // bytes, 67 in all. Two rows, three columns and a border of 20 therefore begin the file as
        // "  2  3 20".
        Settings.Rows = NumberIn(Header.mid(0, 3), "the number of rows", 1, 6);
        Settings.Cols = NumberIn(Header.mid(3, 3), "the number of columns", 1, 6);
        Settings.Border = Number(Header.mid(6, 3), "the border");
        // Any byte other than '1' reads as false, here and for bold and italic, so these flags
        // never cause a refusal.
        Settings.PrintFrames = Header.at(9) == '1';
        Settings.CaptionOption = NumberIn(Header.mid(10, 1), "the caption option", 0, 2);
        // A font name that is not UTF-8 was written in some code page of its own: it names no font to be
        // found here, and decoded it would no longer fit its field, so the album keeps the default font.
        const QByteArray FontBytes = Header.mid(11, TAlbumFile::kFontNameWidth).trimmed();
        const QString FontName = QString::fromUtf8(FontBytes);
        // A byte that is not valid UTF-8 decodes to the replacement character, which encodes back
        // as three other bytes, so the comparison fails and the default name stays.
        if (FontName.toUtf8() == FontBytes)
            Settings.FontName = FontName;
        Settings.FontSize = NumberIn(Header.mid(51, 2), "the font size", 1, 99);
        Settings.FontColor = Number(Header.mid(53, 12), "the font colour");
        Settings.Bold = Header.at(65) == '1';
        Settings.Italic = Header.at(66) == '1';
    }

    // The bytes up to Stop, which is dropped.
    QByteArray Field(char Stop)
    {
        // The search does not stop at the end of the line. A path without its TAB runs on into the
        // next entry's and picks up the CR and LF between them, which ReadEntry then refuses.
        const qsizetype End = FBytes.indexOf(Stop, FPos);
        if (End < 0)
            RefuseRead(FFileName, QStringLiteral("entry %1 is cut short").arg(FEntry));
        if (End - FPos > TAlbumFile::kMaxLine)
            RefuseRead(
                FFileName,
                QStringLiteral("entry %1 is longer than %2 bytes").arg(FEntry).arg(TAlbumFile::kMaxLine));
        const QByteArray Result = FBytes.mid(FPos, End - FPos);
        // Steps over Stop itself, so the next read starts at the byte after it.
        FPos = int(End + 1);
        return Result;
    }

    TAlbumEntry ReadEntry(bool HasRotation)
    {
        ++FEntry;
        TAlbumEntry Entry;
        if (HasRotation) {
            // Read through an unsigned byte so that 0xFF becomes 255 and fails the check below,
            // instead of turning negative and passing it. The loop in Read guarantees that this
            // one byte is there.
            Entry.Rotation = std::uint8_t(FBytes.at(FPos++));
            if (Entry.Rotation > 3)
                RefuseRead(FFileName,
                           QStringLiteral("entry %1 has the rotation %2").arg(FEntry).arg(Entry.Rotation));
        }
        const QByteArray Path = Field('\t');
        const QByteArray Caption = Field('\r');
        // The writer refuses such entries, since they would split when read back; an album that holds
        // one was not written by the album maker, and could not be saved again.
        if (HoldsLineBreak(Path) || HoldsLineBreak(Caption))
            RefuseRead(FFileName, QStringLiteral("entry %1 holds a tab or a line break").arg(FEntry));
        // A file name ends at a NUL byte: the entry would show one file and print another.
        if (Path.contains('\0'))
            RefuseRead(FFileName, QStringLiteral("entry %1 holds a NUL byte in its path").arg(FEntry));
        Entry.Path = FileNameFromBytes(Path);
        Entry.Caption = QString::fromUtf8(Caption);
        // The line feed after the carriage return; its value was never looked at.
        Take(1, "the last entry is cut short");
        return Entry;
    }

    const QByteArray &FBytes;
    const QString FFileName;
    int FPos = 0;
    int FEntry = 0;
};

} // namespace

QByteArray TAlbumFile::HeaderBytes(const TAlbumSettings &Settings)
{
    QByteArray Out;
    // Throws without a file name, since HeaderBytes is not given one; Bytes catches the error and
    // adds it.
    const auto Put = [&Out](const QByteArray &Text, int Width, const char *What) {
        if (!PadField(Out, Text, Width))
            throw EAlbumFile(QStringLiteral("%1 \"%2\" is longer than %3 bytes")
                                 .arg(QString::fromLatin1(What), QString::fromUtf8(Text))
                                 .arg(Width)
                                 .toStdString());
    };
    Put(QByteArray::number(Settings.Rows), 3, "the number of rows");
    Put(QByteArray::number(Settings.Cols), 3, "the number of columns");
    Put(QByteArray::number(Settings.Border), 3, "the border");
    Out += Settings.PrintFrames ? '1' : '0';
    Put(QByteArray::number(Settings.CaptionOption), 1, "the caption option");
    Put(Settings.FontName.toUtf8(), kFontNameWidth, "the font name");
    Put(QByteArray::number(Settings.FontSize), 2, "the font size");
    // The longest 32-bit value, -2147483648, takes 11 characters, so a colour always fits its 12
    // bytes.
    Put(QByteArray::number(Settings.FontColor), 12, "the font colour");
    Out += Settings.Bold ? '1' : '0';
    Out += Settings.Italic ? '1' : '0';
    return Out;
}

QByteArray TAlbumFile::Bytes(const TAlbumContents &Contents, const QString &FileName)
{
    QByteArray Out;
    try {
        // Only the header is built inside the try: the later refusals already name the file and
        // would otherwise be wrapped a second time.
        Out = HeaderBytes(Contents.Settings);
    } catch (const EAlbumFile &Error) {
        RefuseSave(FileName, QString::fromStdString(Error.what()));
    }
    if (Contents.Entries.size() > std::size_t(kMaxEntries))
        RefuseSave(FileName, TooManyEntries());
    // The leading '7' is what makes the reader expect a rotation byte in each entry, so it must
    // stay as long as that byte is written below. Blanks fill the block up to its 1000 bytes.
    Out += "7.80";
    Out += QByteArray(kVersionSize - 4, ' ');
    int Number = 0;
    for (const TAlbumEntry &Entry : Contents.Entries) {
        ++Number;
        const QByteArray Path = FileNameToBytes(Entry.Path);
        const QByteArray Caption = Entry.Caption.toUtf8();
        // A TAB, CR or LF inside a field would end it early when read back, and split the entry.
        if (HoldsLineBreak(Path) || HoldsLineBreak(Caption))
            RefuseSave(FileName, QStringLiteral("entry %1 holds a tab or a line break").arg(Number));
        // The 3 stands for TAB, CR and LF; the rotation byte is not counted. Lengths are in
        // encoded bytes, not characters: a path of 1990 bytes leaves room for a caption of 7.
        if (Path.size() + Caption.size() + 3 > kMaxLine)
            RefuseSave(FileName,
                       QStringLiteral("entry %1 is longer than %2 bytes").arg(Number).arg(kMaxLine));
        if (Entry.Rotation < 0 || Entry.Rotation > 3)
            RefuseSave(FileName,
                       QStringLiteral("entry %1 has the rotation %2").arg(Number).arg(Entry.Rotation));
        // Stored as the raw value 0 to 3, not as a digit, which is how ReadEntry takes it.
        Out += char(Entry.Rotation);
        Out += Path;
        Out += '\t';
        Out += Caption;
        Out += "\r\n";
    }
    return Out;
}

TAlbumContents TAlbumFile::Parse(const QByteArray &Bytes, const QString &FileName)
{
    return TAlbumReader(Bytes, FileName).Read();
}

void TAlbumFile::Save(const QString &FileName, const TAlbumContents &Contents)
{
    // Built before the file is opened for writing, so an album the format cannot hold is refused
    // without touching the disk. It stays outside the try because its errors already carry the
    // "Can't save album" text.
    const QByteArray Data = Bytes(Contents, FileName);
    try {
        WriteFileReplacing(FileNameToBytes(FileName).toStdString(), [&Data](TStream &Stream) {
            Stream.WriteBuffer(Data.constData(), std::size_t(Data.size()));
        });
    } catch (const std::exception &Error) {
        RefuseSave(FileName, QString::fromStdString(Error.what()));
    }
}

TAlbumContents TAlbumFile::Load(const QString &FileName)
{
    QByteArray Data;
    try {
        TFileStream Stream(FileNameToBytes(FileName).toStdString(), TFileMode::fmOpenRead);
        const std::int64_t Size = Stream.Size();
        // Tested before the buffer is sized, so an oversized file is turned away without
        // allocating memory for it.
        if (Size > kMaxAlbumBytes)
            RefuseRead(FileName, QStringLiteral("the file is too large for an album"));
        Data.resize(qsizetype(Size));
        Stream.ReadBuffer(Data.data(), std::size_t(Size));
    } catch (const EAlbumFile &) {
        // EAlbumFile is itself a std::exception, so without this clause the next one would catch
        // the size refusal and put a second "Error reading album" in front of it.
        throw;
    } catch (const std::exception &Error) {
        RefuseRead(FileName, QString::fromStdString(Error.what()));
    }
    return Parse(Data, FileName);
}
