#pragma once
// A walk through a folder tree in which every folder is opened relative to its parent's descriptor
// (openat), never by its whole path: a folder below a path longer than the system's limit for one
// path (4096 bytes) is read like any other. The walk holds one folder open at a time, however deep
// the tree, going back up through "..", or by the path when ".." no longer leads to the folder it
// came from (a folder moved during the walk); a folder that can be found neither way is left with
// the subfolders not yet read.
//
// It stays on the root's file system (a folder of another device is a mount point, a volume of its
// own), never enters a symbolic link, and enters each folder once (a bind mount looping back).
// Paths are bytes, as the system has them.

#include <QByteArray>

#include <functional>

struct TFolderEntry
{
    int Folder = -1;        // the open folder that holds the entry, for the *at calls
    const char *Name = "";  // the entry's name in it
    unsigned char Type = 0; // DT_REG, DT_LNK, ... as the folder says, or as lstat says where it does not
};

struct TFolderWalkCallbacks
{
    // Asked before each folder and every few hundred entries; false ends the walk at once.
    std::function<bool()> Continue;
    // The folder about to be read, its path ending in "/".
    std::function<void(const QByteArray &)> Entering;
    // Every entry that is not a folder, with its path; false ends the walk.
    std::function<bool(const QByteArray &, const TFolderEntry &)> Entry;
};

// Walks Root (a path ending in "/"; it may be reached through a link) and its folders, depth first:
// a folder's own entries first, then its subfolders in the byte order of their names. False when a
// callback ended the walk; a folder that cannot be read is passed over.
bool WalkFolderTree(const QByteArray &Root, const TFolderWalkCallbacks &Callbacks);
