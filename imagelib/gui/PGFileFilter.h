#pragma once
// The filter lists of the picture file dialogs, as plain functions over a list of formats so they
// are tested without a dialog. The filter is kept in its stored form, pairs of a description and
// its patterns joined by "|" ("BMP - Bitmap|*.bmp|..."), and turned into Qt's name filters only
// when a dialog is shown.

#include "imagelib/core/FileFormat.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

using TFormatList = std::vector<const TFileFormatReaderWriter *>;

template <class T> TFormatList MakeFormatList(const std::vector<std::unique_ptr<T>> &Formats)
{
    TFormatList List;
    for (const auto &Format : Formats)
        List.push_back(Format.get());
    return List;
}

// The formats a dialog offers: those with ShowInDialog, sorted by extension.
TFormatList ShownFormats(const TFormatList &Formats);

// The open filter: "Image files" with every shown format's pattern, one entry per shown format,
// "All files". The save filter: one entry per shown format, ending in "|".
std::string BuildPGFilter(const TFormatList &Formats, bool Save);

// The extension (lower case, no dot) of filter entry Index, counting from 1; in the open filter
// entry 1 is "Image files". Empty for any other entry.
std::string PGFilterExtension(const TFormatList &Formats, bool Save, int Index);

// Qt's name filters for a stored filter: "Description (*.a *.b)". A Windows "*.*" matches names
// without a dot here too, so it becomes "*".
QStringList PGNameFilters(const QString &Filter);

// The save dialog's name box after the user chose a type with extension Ext: the name with its
// extension replaced (a name without one gets it added), kept short when it lies in Folder.
// Name is what the box holds (may be empty, relative to Folder, or absolute).
QString TypeChangedFileName(const QString &Name, const QString &Folder, const QString &Ext);
