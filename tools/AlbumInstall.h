#pragma once
// Joins the album maker to the program body's hand-off.

void InstallAlbumMaker();
