/*
 * Turns the results of the platform's file operations into exceptions that name the file, and
 * answers small questions about files. Copying and moving both make the destination absolute first
 * and share RaiseCopyFailure; a move tries a rename and falls back to copy and removal only
 * between file systems.
 */
#include "FileUtils.h"

#include "platform/files/FileNames.h"

#include <cerrno>

namespace {

std::string Named(const char *Text, const QString &FileName)
{
    return QString(Text).arg(FileNameForDisplay(FileName)).toStdString();
}

// Returns quietly after a complete copy; source failures name Source, destination failures name
// Dest.
void RaiseCopyFailure(const TCopyResult &Result, const QString &Source, const QString &Dest)
{
    switch (Result.Stage) {
    case TCopyStage::csNone:
        return;
    case TCopyStage::csOpenSource:
        throw EFOpenError(Named("Cannot open file %1", Source));
    case TCopyStage::csCreateDest:
        throw EFCreateError(Named("Cannot create file %1", Dest));
    case TCopyStage::csReadSource:
        throw EReadError(Named("Cannot read file %1", Source));
    case TCopyStage::csWriteDest:
        throw EWriteError(Named("Cannot write file %1", Dest));
    }
}

} // namespace

void CopyFileInChunks(const QString &Source, const QString &Dest)
{
    const QString Target = AbsoluteFileName(Dest);
    // The last argument allows an existing destination to be replaced.
    RaiseCopyFailure(CopyFileWhole(Source, Target, kCopyChunkSize, true), Source, Target);
}

void CopyFileWithoutReplacing(const QString &Source, const QString &Dest)
{
    const QString Target = AbsoluteFileName(Dest);
    RaiseCopyFailure(CopyFileWhole(Source, Target, kCopyChunkSize, false), Source, Target);
}

void MoveFileOrCopy(const QString &Source, const QString &Dest)
{
    const QString Target = AbsoluteFileName(Dest);
    const int Error = RenameWithoutReplacing(Source, Target);
    if (Error == 0)
        return;
    // Only EXDEV, a rename across file systems, leads to the copy; every other error ends the move
    // with the source still in place.
    if (Error != EXDEV || FileHasAttributes(Source, faReadOnly))
        throw ECannotMoveFile(Named("Cannot move file %1", Source));
    RaiseCopyFailure(CopyFileWhole(Source, Target, kCopyChunkSize, false), Source, Target);
    // The copy is whole and closed; only now may the source go. A source that cannot go (its
    // folder is read-only) takes its copy back with it: a move reported as failed changed nothing.
    if (RemoveFile(Source) != 0) {
        RemoveFile(Target);
        throw ECannotMoveFile(Named("Cannot move file %1", Source));
    }
}

qint64 FileSizeOf(const QString &FileName)
{
    const TFileStatus Status = FileStatus(AbsoluteFileName(FileName));
    if (!Status.Exists)
        return -1;
    return Status.Directory ? 0 : Status.Size;
}

QDateTime FileModifiedTime(const QString &FileName)
{
    return FileStatus(AbsoluteFileName(FileName)).Modified;
}

bool FileHasAttributes(const QString &FileName, int Attributes)
{
    const int Bits = FileGetAttr(FileName);
    // The sign test comes first because -1 has all its bits set and would pass for any attribute.
    return Bits >= 0 && (Bits & Attributes) == Attributes;
}
