#include "FileList.h"
#include "controls/StatusBar.h"
#include "platform/files/FileNames.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

QString BuildFileMasks(const QString &FileTypes)
{
    QString Masks;
    for (int I = 0; I < 10; ++I)
        if (I < FileTypes.size() && FileTypes[I] == '1')
            Masks += kFileTypeMasks[I];
    return Masks;
}

QStringList SplitFileMasks(const QString &Masks)
{
    QStringList Result = Masks.split(';');
    Result.removeLast(); // the text after the last ";" is no mask
    Result.removeAll(QString());
    return Result;
}

namespace {

// A type's long spelling belongs to it.
QStringList MaskSpellings(const QString &Mask)
{
    const QString Lower = Mask.toLower();
    if (Lower == "*.jpg")
        return {Mask, "*.jpeg"};
    if (Lower == "*.tif")
        return {Mask, "*.tiff"};
    return {Mask};
}

bool MatchesAny(const std::vector<QRegularExpression> &Patterns, const QString &Name)
{
    for (const QRegularExpression &Pattern : Patterns)
        if (Pattern.match(Name).hasMatch())
            return true;
    return false;
}

} // namespace

namespace {

// The ordinary files of a folder that are not hidden, in name order without regard to case (then
// exactly, so two names differing only in case keep one order). Read through the bytes of each
// name, which a name that is not valid UTF-8 needs to reach its own file.
std::vector<TFileEntry> ReadFolderFiles(const QString &Folder)
{
    QStringList Names;
    if (!ReadFolderNames(Folder, &Names))
        throw std::runtime_error(
            QString("Cannot open folder %1").arg(FileNameForDisplay(Folder)).toStdString());
    const QString Base = AddBackslash(Folder);
    std::vector<TFileEntry> Files;
    for (const QString &Name : Names) {
        if (Name.startsWith('.'))
            continue;
        const TFileStatus Status = FileStatus(Base + Name);
        if (Status.Regular)
            Files.push_back(MakeFileEntry(Name, Status.Size, Status.Modified));
    }
    return Files;
}

} // namespace

std::vector<TFileEntry> ListFolderFiles(const QString &Folder, const QString &Masks, bool AllFiles)
{
    // The folder is read once; each mask then takes its matches from it in name order, so a
    // large folder is not read again for every type.
    std::vector<TFileEntry> Files = ReadFolderFiles(Folder);
    if (AllFiles)
        return Files;
    std::vector<TFileEntry> Entries;
    for (const QString &Mask : SplitFileMasks(Masks)) {
        std::vector<QRegularExpression> Patterns;
        for (const QString &Spelling : MaskSpellings(Mask))
            Patterns.emplace_back(QRegularExpression::wildcardToRegularExpression(Spelling),
                                  QRegularExpression::CaseInsensitiveOption);
        // Matched as shown: the expression engine rejects the lone surrogates that carry raw bytes,
        // and a mask names only valid text.
        for (const TFileEntry &Entry : Files)
            if (MatchesAny(Patterns, FileNameForDisplay(Entry.Name)))
                Entries.push_back(Entry);
    }
    return Entries;
}

QString SizeKBText(qint64 Size)
{
    return QString::number(Size / 1024 + 1);
}

QString TypeText(const QString &Name)
{
    const int Dot = Name.lastIndexOf('.');
    return Dot < 0 ? QString() : Name.mid(Dot + 1, 3).toUpper();
}

QString ModifiedText(const QDateTime &Modified)
{
    const QLocale Locale;
    return Locale.toString(Modified.date(), QLocale::ShortFormat) + ' ' +
           Locale.toString(Modified.time(), LongTimeFormat());
}

namespace {

int Sign(int Value)
{
    return (Value > 0) - (Value < 0);
}

int CompareText(const QString &A, const QString &B)
{
    return Sign(A.compare(B, Qt::CaseSensitive));
}

int CompareNumbers(qint64 A, qint64 B)
{
    return (A > B) - (A < B);
}

} // namespace

TFileEntry MakeFileEntry(const QString &Name, qint64 Size, const QDateTime &Modified)
{
    // Rows showing the same second are ordered by name, so whole seconds, rounded down also before
    // 1970.
    const qint64 MSecs = Modified.toMSecsSinceEpoch();
    const qint64 Seconds = MSecs / 1000 - (MSecs % 1000 < 0 ? 1 : 0);
    return {Name, Size, Modified, Name.toUpper(), TypeText(Name), Size / 1024 + 1, Seconds};
}

int CompareFileEntries(const TFileEntry &A, const TFileEntry &B, int Column)
{
    switch (Column) {
    case scSize:
        return CompareNumbers(A.SizeKey, B.SizeKey);
    case scType:
        // Type first, as a whole: a file without an extension comes before the typed ones instead
        // of among them by its name.
        if (const int ByType = CompareText(A.TypeKey, B.TypeKey))
            return ByType;
        return CompareText(A.NameKey, B.NameKey);
    case scModified:
        if (const int ByTime = CompareNumbers(A.ModifiedKey, B.ModifiedKey))
            return ByTime;
        return CompareText(A.NameKey, B.NameKey);
    default:
        return CompareText(A.NameKey, B.NameKey);
    }
}

QString AddBackslash(const QString &Path)
{
    return Path.endsWith('/') ? Path : Path + '/';
}
