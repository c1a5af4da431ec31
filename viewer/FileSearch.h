#pragma once
// The walk behind the file search: every ordinary file under a volume's root whose name matches a
// pattern, without regard to case. It opens each folder relative to its parent's descriptor
// (WalkFolderTree, platform/files/FolderWalk.h), so files below a path longer than the system's
// limit are found too and the working folder is never changed; it stays on the root's file system
// (a volume mounted inside it is a volume of its own), never enters a symbolic link to a folder nor
// a folder it has already been in, and refuses the kernel's pseudo file systems. It runs on the caller's
// thread; the caller keeps its window alive from the callbacks.

#include <QString>
#include <QStringList>

#include <functional>

struct TFileSearchCallbacks
{
    // Asked before each folder and every few hundred entries; false ends the walk at once.
    std::function<bool()> Continue;
    // The folder about to be read, with its trailing "/".
    std::function<void(const QString &)> Entering;
    // A matching file's full path (a carrying string, platform/files/FileNames.h); false ends the
    // walk (the list that takes the results is full).
    std::function<bool(const QString &)> Found;
};

// Whether the file system holding Path is one of the kernel's own (proc, sysfs, cgroups, ...),
// whose "files" are no user's and may never end.
bool IsPseudoFileSystem(const QString &Path);

// Searches Root and its folders for Pattern. False when the walk was ended by a callback; a folder
// that cannot be read is passed over.
bool SearchVolume(const QString &Root, const QString &Pattern, const TFileSearchCallbacks &Callbacks);

// The roots "All Drives" searches: Volumes in order, then the root of the file system holding Home
// when none of the volumes is on it (a home on a partition of its own is mounted inside a volume,
// where the volume's walk does not go). A pseudo file system is never added.
QStringList AllDriveRoots(const QStringList &Volumes, const QString &Home);
