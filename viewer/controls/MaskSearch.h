#pragma once
// File masks: a ";"-separated list parsed into lower-case masks, matched with "*" and "?".

#include <QString>
#include <QStringList>

void ParseMaskList(const QString &Masks, QStringList &List);
// Case-sensitive; callers lower both sides to match without regard to case.
bool MatchWildcard(const QString &Name, const QString &Mask);
bool MatchMaskList(const QString &Name, const QStringList &List);
// A file search's match of one mask: without regard to case, and "*.*" takes every name.
bool MatchFileSearch(const QString &Name, const QString &Mask);
bool HasWildcards(const QString &Name);
