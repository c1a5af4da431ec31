/*
 * Turns a list of file formats into dialog filter text, and that text into Qt's name filters.
 * ShownFormats decides which formats appear and in what order; building the filter and looking up
 * an extension both use it, so an index matches its entry only when both get the same formats and
 * the same Save. The last function rewrites a file name for a newly chosen type.
 */
#include "PGFileFilter.h"

#include "imagelib/core/LangStr.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

TFormatList ShownFormats(const TFormatList &Formats)
{
    TFormatList Shown;
    std::copy_if(Formats.begin(), Formats.end(), std::back_inserter(Shown),
                 [](const TFileFormatReaderWriter *Format) { return Format && Format->ShowInDialog; });
    // Stable, so formats whose extensions compare equal keep their order from the list.
    std::stable_sort(Shown.begin(), Shown.end(), [](const auto *A, const auto *B) {
        return CompareFileFormatExtensions(A->Extension, B->Extension) < 0;
    });
    return Shown;
}

namespace {

std::string UpperCase(std::string S)
{
    // std::toupper must not be given a negative char, hence the unsigned parameter.
    std::transform(S.begin(), S.end(), S.begin(), [](unsigned char C) { return char(std::toupper(C)); });
    return S;
}

std::string Entry(const TFileFormatReaderWriter &Format)
{
    const std::string Ext = LowerCase(Format.Extension);
    return UpperCase(Ext) + " - " + Format.Description + "|*." + Ext + "|";
}

} // namespace

std::string BuildPGFilter(const TFormatList &Formats, bool Save)
{
    const TFormatList Shown = ShownFormats(Formats);
    std::string Filter;
    if (!Save && !Shown.empty()) {
        Filter = GetLangStr(25) + "|";
        for (std::size_t I = 0; I < Shown.size(); ++I)
            Filter += (I ? "; *." : "*.") + LowerCase(Shown[I]->Extension);
        Filter += "|";
    }
    for (const auto *Format : Shown)
        Filter += Entry(*Format);
    if (!Save)
        Filter += GetLangStr(26) + "|*.*";
    return Filter;
}

std::string PGFilterExtension(const TFormatList &Formats, bool Save, int Index)
{
    const TFormatList Shown = ShownFormats(Formats);
    // The open filter's combined entry shifts the others by one: with bmp and png shown, open
    // index 3 gives K = 2 and png, while 1 and 4 fall outside and give an empty string.
    const int K = Save ? Index : Index - 1;
    if (K < 1 || K > int(Shown.size()))
        return {};
    return LowerCase(Shown[std::size_t(K - 1)]->Extension);
}

QStringList PGNameFilters(const QString &Filter)
{
    const QStringList Parts = Filter.split(u'|');
    QStringList NameFilters;
    // Takes the parts in pairs and stops before a lone one, such as the empty part after the save
    // filter's final bar.
    for (qsizetype I = 0; I + 1 < Parts.size(); I += 2) {
        QStringList Patterns;
        for (const QString &Pattern : Parts[I + 1].split(u';', Qt::SkipEmptyParts)) {
            const QString Trimmed = Pattern.trimmed();
            if (!Trimmed.isEmpty())
                Patterns << (Trimmed == u"*.*" ? QStringLiteral("*") : Trimmed);
        }
        if (Patterns.isEmpty())
            continue;
        NameFilters << Parts[I] + " (" + Patterns.join(u' ') + ")";
    }
    return NameFilters;
}

QString TypeChangedFileName(const QString &Name, const QString &Folder, const QString &Ext)
{
    // An empty box still names a file in the folder: its extension is all that is left.
    QString Path = Name.isEmpty() ? Folder + "/" : QDir(Folder).absoluteFilePath(Name);
    const qsizetype Slash = Path.lastIndexOf(u'/');
    const qsizetype Dot = Path.lastIndexOf(u'.');
    // A dot before the last slash belongs to a folder. /my.pics/photo gets a temporary ending, so
    // the next step replaces that and leaves the folder alone.
    if (Dot <= Slash)
        Path += ".xxx";
    Path = Path.left(Path.lastIndexOf(u'.')) + "." + Ext;
    const qsizetype NameStart = Path.lastIndexOf(u'/');
    const QString Directory = NameStart == 0 ? QStringLiteral("/") : Path.left(NameStart);
    // With folder /pics and type png, photo.bmp comes back as photo.png, but /other/photo.bmp as
    // /other/photo.png.
    if (QDir::cleanPath(Directory) == QDir::cleanPath(Folder))
        return Path.mid(NameStart + 1);
    return Path;
}
