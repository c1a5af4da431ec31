/*
 * Carries out copies, renames and moves to the trash for a list of paths, and turns failures into
 * messages for the dialogs. FileOperation picks the branch; a copy first checks all its sources
 * and then hands them one by one to Copier, which calls itself for what folders hold. Two kinds of
 * failure are kept apart: an item that fails is reported and the rest goes on, while a refused
 * replacement sets the shared Aborted flag, which stops the copy at every level.
 */
#include "FileOperation.h"

#include "ShellCommands.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileOperations.h"

#include <QObject>

#include <cerrno>
#include <cstring>

namespace {

// Copies in pieces of 1 MiB: large enough to be quick, small enough to stay out of the way.
constexpr std::int64_t kCopyChunk = 1 << 20;

QString Shown(const QString &Path)
{
    return FileNameForDisplay(Path);
}

QString ErrorText(int Error)
{
    return QString::fromLocal8Bit(std::strerror(Error));
}

// Trailing slashes go first, so "/a/b/" gives "b" and not an empty name. The root "/" keeps its
// one slash and gives an empty name.
QString LastPart(const QString &Path)
{
    QString Trimmed = Path;
    while (Trimmed.size() > 1 && Trimmed.endsWith('/'))
        Trimmed.chop(1);
    return Trimmed.mid(Trimmed.lastIndexOf('/') + 1);
}

// With an empty Name this gives Folder ending in one slash, which FolderCopyRefusal uses as a
// prefix.
QString Join(const QString &Folder, const QString &Name)
{
    return Folder.endsWith('/') ? Folder + Name : Folder + '/' + Name;
}

// Copies one item at a time, folders with their contents. It holds references to the dialogs and
// to the caller's Aborted flag, so both must outlive it.
class Copier
{
public:
    Copier(const TFileOperationDialogs &Dialogs, bool &Aborted) : Dialogs(Dialogs), Aborted(Aborted) {}

    bool CopyItem(const QString &Source, const QString &Target)
    {
        // After a cancellation the remaining items are left without a message.
        if (Aborted)
            return false;
        // A link is copied as the link it is, never followed: a link to its own folder or to one
        // above it would otherwise be copied into its own copy without end.
        if (IsSymbolicLink(Source))
            return CopyLink(Source, Target);
        const TFileStatus From = FileStatus(Source);
        if (!From.Exists)
            return Fail(QObject::tr("Cannot copy %1: it does not exist.").arg(Shown(Source)));
        // Reading a named pipe would wait for a writer; a socket or device has no contents to copy.
        if (!From.Directory && !From.Regular)
            return Fail(QObject::tr("%1 was not copied: it is not a regular file (a pipe, socket or device).")
                            .arg(Shown(Source)));
        return From.Directory ? CopyFolder(Source, Target) : CopyFile(Source, Target);
    }

    // Returns false so that callers can report and leave in one statement. It does not touch
    // Aborted, so the items after the failed one are still copied.
    bool Fail(const QString &Message)
    {
        if (Dialogs.ReportError)
            Dialogs.ReportError(Message);
        return false;
    }

private:
    // Whether a file already at Target may be replaced; a refusal cancels the rest.
    bool MayReplace(const QString &Target)
    {
        // Without a ConfirmReplace callback the answer counts as a refusal.
        if (Dialogs.ConfirmReplace && Dialogs.ConfirmReplace(Target))
            return true;
        Aborted = true;
        return false;
    }

    bool CopyLink(const QString &Source, const QString &Target)
    {
        // Compares the paths as written and not their canonical forms, which would follow the
        // links and compare what they point at.
        if (AbsoluteFileName(Source) == AbsoluteFileName(Target))
            return Fail(QObject::tr("Cannot copy %1: the source and destination are the same file.")
                            .arg(Shown(Source)));
        const bool Exists = PathEntryExists(Target);
        // A link at Target that leads to a folder is not refused here; it goes on to the
        // replacement question like a file.
        if (Exists && !IsSymbolicLink(Target) && IsDirectoryPath(Target))
            return Fail(
                QObject::tr("Cannot copy %1: a folder of that name is already there.").arg(Shown(Target)));
        if (Exists && !MayReplace(Target))
            return false;
        if (const int Error = CopySymbolicLink(Source, Target, Exists))
            return Fail(
                QObject::tr("Cannot copy %1 to %2: %3").arg(Shown(Source), Shown(Target), ErrorText(Error)));
        return true;
    }

    bool CopyFile(const QString &Source, const QString &Target)
    {
        const QString SourceReal = CanonicalFileName(Source);
        const TFileStatus To = FileStatus(Target);
        // Canonical names also catch a Target that reaches the source by another path or through a
        // link. This comes before MayReplace, so the user is not asked to replace a file with
        // itself.
        if (To.Exists && CanonicalFileName(Target) == SourceReal)
            return Fail(QObject::tr("Cannot copy %1: the source and destination are the same file.")
                            .arg(Shown(Source)));
        if (To.Directory)
            return Fail(
                QObject::tr("Cannot copy %1: a folder of that name is already there.").arg(Shown(Target)));
        if (To.Exists && !MayReplace(Target))
            return false;
        // An existing Target has been agreed to by now, so the last argument is true only where
        // the replacement was allowed.
        const TCopyResult Result = CopyFileWhole(Source, Target, kCopyChunk, To.Exists);
        if (!Result.Ok())
            return Fail(QObject::tr("Cannot copy %1 to %2: %3")
                            .arg(Shown(Source), Shown(Target), ErrorText(Result.Error)));
        return true;
    }

    // A folder already at Target is merged into without a question; MayReplace is asked for each
    // file or link inside that meets an existing one.
    bool CopyFolder(const QString &Source, const QString &Target)
    {
        const TFileStatus To = FileStatus(Target);
        if (To.Exists && !To.Directory)
            return Fail(
                QObject::tr("Cannot copy %1: a file of that name is already there.").arg(Shown(Target)));
        if (!To.Exists) {
            if (const int Error = MakeFolder(Target))
                return Fail(
                    QObject::tr("Cannot create the folder %1: %2").arg(Shown(Target), ErrorText(Error)));
        }
        // The names are collected before the first item is copied, so the loop does not run over a
        // folder that is being read.
        QStringList Names;
        if (!ReadFolderNames(Source, &Names))
            return Fail(QObject::tr("Cannot read the folder %1.").arg(Shown(Source)));
        bool Ok = true;
        for (const QString &Name : Names) {
            if (Aborted)
                return false;
            // CopyItem stands before Ok: the other way round, one failure would keep the items
            // after it from being copied.
            Ok = CopyItem(Join(Source, Name), Join(Target, Name)) && Ok;
        }
        return Ok;
    }

    const TFileOperationDialogs &Dialogs;
    bool &Aborted;
};

// Why a folder among Sources cannot be copied into Destination, checked before anything is copied:
// into itself it would go on copying its own copy, and onto itself it would meet each of its files
// as its own copy, one refusal per file. Empty when every one may be copied.
QString FolderCopyRefusal(const QStringList &Sources, const QString &Destination)
{
    const QString DestinationReal = CanonicalFileName(Destination);
    for (const QString &Source : Sources) {
        // Links are copied as links, so one that leads to a folder above Destination cannot
        // recurse.
        if (IsSymbolicLink(Source) || !IsDirectoryPath(Source))
            continue;
        const QString SourceReal = CanonicalFileName(Source);
        // The slash that Join adds keeps siblings apart: "/a/pictures" starts with "/a/pic" but
        // not with "/a/pic/".
        if (DestinationReal == SourceReal || DestinationReal.startsWith(Join(SourceReal, QString())))
            return QObject::tr("Cannot copy %1: the destination folder is inside the source folder.")
                .arg(Shown(Source));
        // Catches copying "/a/b" into "/a", where the target is the source folder itself.
        if (CanonicalFileName(Join(Destination, LastPart(Source))) == SourceReal)
            return QObject::tr("Cannot copy %1: the source and destination are the same folder.")
                .arg(Shown(Source));
    }
    return {};
}

bool CopyFiles(const QStringList &Files, const QString &Destination, const TFileOperationDialogs &Dialogs,
               bool &Aborted)
{
    Copier Copy(Dialogs, Aborted);
    if (!IsDirectoryPath(Destination))
        return Copy.Fail(QObject::tr("Cannot copy to %1: it is not a folder.").arg(Shown(Destination)));
    QStringList Sources;
    for (const QString &File : Files)
        Sources << AbsoluteFileName(File);
    if (const QString Refusal = FolderCopyRefusal(Sources, Destination); !Refusal.isEmpty())
        return Copy.Fail(Refusal);
    bool Ok = true;
    for (const QString &Source : Sources) {
        // As in CopyFolder, the call comes first so that an earlier failure does not skip it.
        Ok = Copy.CopyItem(Source, Join(Destination, LastPart(Source))) && Ok;
        if (Aborted)
            return false;
    }
    return Ok;
}

bool RenameFile(const QStringList &Files, const QString &Destination, const TFileOperationDialogs &Dialogs)
{
    // A wrong number of files or an empty name is refused without a message.
    if (Files.size() != 1 || Destination.isEmpty())
        return false;
    const QString From = AbsoluteFileName(Files.first());
    const QString To = AbsoluteFileName(Destination);
    // Keeps the final slash: "/a/b.jpg" gives "/a/".
    const auto Folder = [](const QString &Path) { return Path.left(Path.lastIndexOf('/') + 1); };
    // A rename gives a file a new name in its folder; a move elsewhere is another operation.
    const int Error = Folder(From) != Folder(To) ? EXDEV : RenameWithoutReplacing(From, To);
    if (Error == 0)
        return true;
    if (Dialogs.ReportError) {
        // A different folder gets its own wording because the system's text for EXDEV speaks of
        // devices, which would mislead when both folders are on one disk.
        const QString Reason = Error == EEXIST ? QObject::tr("a file of that name is already there")
                               : Folder(From) != Folder(To) ? QObject::tr("the new name is in another folder")
                                                            : ErrorText(Error);
        Dialogs.ReportError(
            QObject::tr("Cannot rename %1 to %2: %3").arg(Shown(Files.first()), Shown(Destination), Reason));
    }
    return false;
}

// A file that cannot be moved is reported and the others are still tried. Nothing here asks the
// user, so Aborted stays false for a deletion.
bool DeleteFiles(const QStringList &Files, const TFileOperationDialogs &Dialogs)
{
    bool Ok = true;
    for (const QString &File : Files) {
        QString Error;
        if (!MoveToTrash(File, &Error)) {
            Ok = false;
            if (Dialogs.ReportError)
                Dialogs.ReportError(QObject::tr("Cannot move %1 to the trash: %2").arg(Shown(File), Error));
        }
    }
    return Ok;
}

} // namespace

bool FileOperation(QWidget *, int Operation, const QStringList &Files, bool &Aborted,
                   const QString &Destination, const TFileOperationDialogs &Dialogs)
{
    // Cleared before any return, so the caller can read it after every outcome, including an empty
    // list or an unknown operation.
    Aborted = false;
    if (Files.isEmpty())
        return false;
    switch (Operation) {
    case FO_COPY:
        return CopyFiles(Files, Destination, Dialogs, Aborted);
    case FO_RENAME:
        return RenameFile(Files, Destination, Dialogs);
    case FO_DELETE:
        return DeleteFiles(Files, Dialogs);
    default:
        return false;
    }
}
