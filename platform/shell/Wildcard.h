#pragma once
// Matching a name against a file mask with "*" and "?", shared by the folder controls and the file
// list.

#include <QString>

// Case-sensitive; callers lower both sides to match without regard to case.
bool MatchWildcard(const QString &Name, const QString &Mask);
// A file search's match of one mask: without regard to case, and "*.*" takes every name.
bool MatchFileSearch(const QString &Name, const QString &Mask);
