// The morvane program.
#include "tools/ToolWindows.h"
#include "viewer/Program.h"

int main(int argc, char **argv)
{
    // Comes first so that both functions are set before RunMorvane starts.
    SetToolWindows(CreateToolWindows, DestroyToolWindows);
    return RunMorvane(argc, argv);
}
