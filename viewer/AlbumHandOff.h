#pragma once
// The album maker lives in the tools library, above the viewer. The program installs these before
// it creates its windows; without them the album command does nothing.

#include <functional>

struct TAlbumHandOff
{
    std::function<void()> Create;  // after the viewer's long-lived windows
    std::function<void()> Destroy; // before them
    std::function<void()> Show;    // the main window's album command
};

TAlbumHandOff &AlbumHandOff();
