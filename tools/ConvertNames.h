#pragma once
// The converter's file names and status texts, apart from its window so they are tested without one.

#include <QString>

#include <functional>

// The file a conversion writes: the source's folder and its name up to and including the first
// "." after any leading dots, followed by Ext ("holiday.2004.jpg" to "png" gives "holiday.png",
// ".x.jpg" gives ".x.png"). A name without such a dot gets one, so the new file is never named by
// the extension alone.
QString ConvertedFileNameFor(const QString &Source, const QString &Ext);
// True when both names exist and are one file (the same path, a hard link or a symbolic link).
bool IsSameFile(const QString &A, const QString &B);
// Path with "!" put before its file name: "/p/a.png" gives "/p/!a.png".
QString BangFileName(const QString &Path);
// The name a conversion writes under: Name while it is free; else Ask is put the question
// "<name> exists. Overwrite?" and Yes keeps the name, No tries it with "!" before it, asking
// again for every name that is taken too.
QString ChooseConvertedName(QString Name, const std::function<bool(const QString &Question)> &Ask);
// A status panel's text: the name, a blank and the size as whole kilobytes plus one ("1K" for a
// file of 0 to 1023 bytes, "2K" from 1024; a missing file counts as empty).
QString ConvertPanelText(const QString &FileName);
