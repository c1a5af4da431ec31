#pragma once
// The file routines several windows share: a chunked copy, a move that copies across volumes, a
// file's size, time and attribute bits. Names are carrying strings (platform/files/FileNames.h).

#include "imagelib/core/Exceptions.h"
#include "platform/files/FileOperations.h"

#include <QDateTime>
#include <QString>

inline constexpr qint64 kCopyChunkSize = 8192;

class ECannotMoveFile : public EStreamError
{
public:
    using EStreamError::EStreamError;
};

// Copies Source to Dest (made absolute) in 8192-byte chunks; an existing Dest is replaced only
// once the copy is complete, and a failed copy leaves no file of its own behind. Raises
// EFOpenError "Cannot open file %s", EFCreateError "Cannot create file %s", EReadError "Cannot
// read file %s" (the source) or EWriteError "Cannot write file %s" (the destination).
void CopyFileInChunks(const QString &Source, const QString &Dest);
// As CopyFileInChunks, but a Dest that exists (or appears meanwhile) is never replaced: the copy
// then raises EFCreateError and leaves it as it was.
void CopyFileWithoutReplacing(const QString &Source, const QString &Dest);
// Renames Source to Dest (made absolute) without replacing a file there; across volumes a source
// without write permission raises ECannotMoveFile "Cannot move file %s", any other is copied
// and removed once the copy is complete and closed. A Dest that exists raises ECannotMoveFile.
void MoveFileOrCopy(const QString &Source, const QString &Dest);
// The size in bytes, 0 for a folder, -1 when nothing is found.
qint64 FileSizeOf(const QString &FileName);
// The last modification time; invalid when nothing is found.
QDateTime FileModifiedTime(const QString &FileName);
// True when every bit of Attributes (TFileAttributeBits) is set on the file.
bool FileHasAttributes(const QString &FileName, int Attributes);
