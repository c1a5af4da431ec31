#pragma once
// File masks: a ";"-separated list parsed into lower-case masks, matched with "*" and "?".

#include "platform/shell/Wildcard.h"

#include <QString>
#include <QStringList>

void ParseMaskList(const QString &Masks, QStringList &List);
bool MatchMaskList(const QString &Name, const QStringList &List);
bool HasWildcards(const QString &Name);
