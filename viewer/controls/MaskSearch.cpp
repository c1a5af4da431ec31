#include "MaskSearch.h"

void ParseMaskList(const QString &Masks, QStringList &List)
{
    List.clear();
    if (Masks.isEmpty()) {
        List << QStringLiteral("*");
        return;
    }
    QString Text = Masks;
    if (!Text.endsWith(';'))
        Text += ';';
    // Every part counts, also an empty one between two separators; the last separator ends
    // the list rather than starting an empty mask.
    QStringList Parts = Text.split(';');
    Parts.removeLast();
    for (const QString &Part : Parts)
        List << Part.toLower();
    List.sort();
}

bool MatchWildcard(const QString &Name, const QString &Mask)
{
    if (Mask == QLatin1String("*"))
        return true;
    if (Mask == QLatin1String("*.*") && Name.contains('.'))
        return true;
    // A "*" may have to give back characters it took: remember the last one and retry from one
    // character further when the rest fails, so "*a?c" matches "aabc".
    qsizetype N = 0;
    qsizetype M = 0;
    qsizetype StarMask = -1;
    qsizetype StarName = 0;
    while (N < Name.size()) {
        if (M < Mask.size() && Mask[M] == '*') {
            StarMask = M++;
            StarName = N;
        } else if (M < Mask.size() && (Mask[M] == '?' || Mask[M] == Name[N])) {
            ++M;
            ++N;
        } else if (StarMask >= 0) {
            M = StarMask + 1;
            N = ++StarName;
        } else {
            return false;
        }
    }
    while (M < Mask.size() && Mask[M] == '*')
        ++M;
    return M == Mask.size();
}

bool MatchMaskList(const QString &Name, const QStringList &List)
{
    if (List.isEmpty())
        return true;
    QString Lower = Name.toLower();
    // So that "readme" matches "*." and "*.*".
    if (!Lower.contains('.'))
        Lower += '.';
    for (const QString &Mask : List) {
        if (MatchWildcard(Lower, Mask))
            return true;
    }
    return false;
}

bool MatchFileSearch(const QString &Name, const QString &Mask)
{
    const QString Lower = Name.toLower();
    const QString LowerMask = Mask.toLower();
    if (MatchWildcard(Lower, LowerMask))
        return true;
    // A name without an extension also stands for itself with an empty one, so "*.*" takes every
    // entry and "*." the names without an extension, as a file search does.
    return !Lower.contains('.') && MatchWildcard(Lower + '.', LowerMask);
}

bool HasWildcards(const QString &Name)
{
    return Name.contains('*') || Name.contains('?');
}
