#pragma once
// The shell's file operation: copies, renames and moves to the trash of a list of files, asking
// before a file is replaced. Built on platform/files, so a rename never replaces a file and a copy
// that fails leaves no partial file under the destination's name.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The operation numbers the file list has always passed.
inline constexpr int FO_COPY = 2;
inline constexpr int FO_DELETE = 3;
inline constexpr int FO_RENAME = 4;

// How the operation talks to the user. ConfirmReplace gets the path of a file that a copy would
// replace: true replaces it, false cancels the rest of the operation. ReportError gets a message
// naming the file that failed. Unset: every replacement is refused, errors are not shown.
struct TFileOperationDialogs
{
    std::function<bool(const QString &Existing)> ConfirmReplace;
    std::function<void(const QString &Message)> ReportError;
};

// FO_COPY copies each of Files (files or folders, with everything in them) into the folder
// Destination, a symbolic link as a link (never followed); a folder copied onto itself or into
// itself refuses the whole copy before anything is copied; a pipe, socket or device is never
// opened: it is left out and named in a report, and the rest is copied. FO_RENAME renames Files' one path to
// the path Destination in the same folder, never replacing what is there. FO_DELETE moves Files to the trash.
// True when every file was handled; Aborted tells whether the user cancelled part of it.
bool FileOperation(QWidget *Window, int Operation, const QStringList &Files, bool &Aborted,
                   const QString &Destination, const TFileOperationDialogs &Dialogs = {});
