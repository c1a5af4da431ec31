// The morvane program.
#include "tools/AlbumInstall.h"
#include "viewer/Program.h"

int main(int argc, char **argv)
{
    InstallAlbumMaker();
    return RunMorvane(argc, argv);
}
