/*
 * Fills the hand-off with the album windows' create, destroy and show functions; Show does nothing
 * while fAlbum is null.
 */
#include "AlbumInstall.h"

#include "Album.h"
#include "viewer/AlbumHandOff.h"

void InstallAlbumMaker()
{
    TAlbumHandOff &HandOff = AlbumHandOff();
    HandOff.Create = CreateAlbumWindows;
    HandOff.Destroy = DestroyAlbumWindows;
    HandOff.Show = [] {
        if (fAlbum) {
            fAlbum->show();
            fAlbum->raise();
            fAlbum->activateWindow();
        }
    };
}
