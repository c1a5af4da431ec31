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

bool HasWildcards(const QString &Name)
{
    return Name.contains('*') || Name.contains('?');
}
