#include "Wildcard.h"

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
