// The morvane program.
#include "viewer/Program.h"

int main(int argc, char **argv)
{
    return RunMorvane(argc, argv);
}
