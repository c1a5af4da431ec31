#pragma once
// The image tools (tools/) sit in a library above the viewer, so the main window reaches their
// windows through hooks the program body registers before the windows are made. A hook left unset
// keeps its commands disabled, as for any window not built.

#include <QString>

class QWidget;

#include <functional>

struct TToolWindows
{
    // Make the tools' long-lived windows after the viewer's own, and free them before.
    std::function<void()> Create;
    std::function<void()> Destroy;
    // Hide the tools' windows as the main window closes. The editor and the album maker are windows
    // of their own, not the main window's, and one left showing would keep the program running
    // after its main window has gone.
    std::function<void()> Hide;
    // The converter's hand-off: show it on the file at Path (the main window has checked that
    // exactly one file is selected).
    std::function<void(const QString &Path)> ConvertFile;
    // The album maker's hand-off: show its window.
    std::function<void()> ShowAlbum;
    // The contact-sheet creator's hand-off: show its window as it was left.
    std::function<void()> ShowThumbEdit;
    // The image editor's hand-offs: show it as it is, or open the file at zoom 1.0 without undo and
    // show it (raising when the file cannot be loaded).
    std::function<void()> ShowEditor;
    std::function<void(const QString &FileName)> EditFile;
    // The picture pop-up (Large View): a stay-on-top window owned by Owner showing the file at
    // FileName under Caption, sized to the picture; it frees itself when closed.
    std::function<void(QWidget *Owner, const QString &Caption, const QString &FileName)> ShowLargeView;
    // The thumbnail explorer's hand-offs: show it in details view on Folder; and files of Folder
    // were deleted, so a showing explorer on that folder refills its list.
    std::function<void(const QString &Folder)> ShowThumbnails;
    std::function<void(const QString &Folder)> FilesDeleted;
    // Offers the editor's scanner commands, once the main window has found the scanner library.
    std::function<void()> EnableAcquire;
};

TToolWindows &ToolWindows();
