// The morvane program.
#include "tools/ToolRegistry.h"
#include "viewer/Program.h"

int main(int argc, char **argv)
{
    RegisterImageTools();
    return RunMorvane(argc, argv);
}
