#pragma once
// Changing files as the program's commands expect: a rename never replaces a file that is
// already there, a copy never leaves a partial file under the destination's name, and the
// Windows attribute bits map onto what Linux keeps (see docs/fileops.md). Every path is a
// carrying string (FileNames.h) and reaches the system through its bytes. Failures come back as
// an errno value, never as an exception: the callers word their own messages.

#include <QString>

#include <cstdint>

// Renames From to To unless To exists (EEXIST then); 0 or the errno of the failure. Where the file
// system refuses the no-replace rename, a file is linked under the new name and then unlinked
// under the old one, so a file that appears meanwhile is never replaced; a folder there is
// refused (EPERM), since only a race could rename it.
int RenameWithoutReplacing(const QString &From, const QString &To);

// Where a copy failed.
enum class TCopyStage { csNone, csOpenSource, csCreateDest, csReadSource, csWriteDest };
struct TCopyResult
{
    TCopyStage Stage = TCopyStage::csNone;
    int Error = 0;
    bool Ok() const { return Stage == TCopyStage::csNone; }
};
// Copies Source to Dest in ChunkSize pieces under a temporary name beside Dest, which becomes
// Dest only once the copy is complete, flushed and closed; on any failure the temporary file is
// removed and Dest is as it was. With ReplaceExisting an existing Dest is replaced in one step,
// otherwise the copy fails with EEXIST. The copy has the source's permissions less the process's
// mask, writable by its owner, and the time of the copy. Only a regular file (or a link to one) is
// copied: any other source (a named pipe, a socket, a device) fails at csOpenSource with EINVAL, a
// folder with EISDIR, without being opened.
TCopyResult CopyFileWhole(const QString &Source, const QString &Dest, std::int64_t ChunkSize,
                          bool ReplaceExisting);

// Makes Dest a symbolic link holding what the link Source holds, so it leads where Source leads
// (a relative link relative to its new folder). With ReplaceExisting a file or link at Dest is
// replaced in one step, otherwise the copy fails with EEXIST. 0 or the errno.
int CopySymbolicLink(const QString &Source, const QString &Dest, bool ReplaceExisting);

// Removes a file (not a folder); 0 or the errno.
int RemoveFile(const QString &Path);
// Makes a folder with the default permissions; 0 or the errno.
int MakeFolder(const QString &Path);
// Removes an empty folder; 0 or the errno (ENOTEMPTY when it holds anything).
int RemoveEmptyFolder(const QString &Path);

// The Windows attribute bits, as they map here: read-only is a missing write permission, hidden a
// leading dot (shown, never set), system and archive the user.DOSATTRIB extended attribute.
enum TFileAttributeBits : int {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faDirectory = 0x10,
    faArchive = 0x20,
};
// The bits of Path, -1 when it cannot be found.
int FileGetAttr(const QString &Path);
// Whether Path's file system keeps the system and archive bits.
bool DosAttributesSupported(const QString &Path);
// Writes the read-only, system and archive bits of Attributes (hidden and folder are what the
// name and the file are); 0 or the errno. System and archive on a file system without extended
// attributes give ENOTSUP, and nothing is changed.
int FileSetAttr(const QString &Path, int Attributes);

// Faults a test can make the layer act out where the machine has no such file system.
struct TFileSystemFaults
{
    bool RefuseNoReplaceRename = false; // the no-replace flag gives EINVAL, as on old file systems
    bool CrossVolumeRename = false;     // every rename gives EXDEV, as between two volumes
};
void SetFileSystemFaults(const TFileSystemFaults &Faults);
