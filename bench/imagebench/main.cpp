// imagebench COMMAND ARGS...: exit 0 on success, 1 with the error on standard error when the picture
// library fails, 2 on wrong usage.

#include "Commands.h"

#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PGMeta.h"

#include <exception>
#include <iostream>
#include <string>

namespace {

// Prints the problem, if there is one, and the list of commands to standard error, then returns 2
// so that main can return the call's result directly.
int Usage(const std::string &Problem)
{
    if (!Problem.empty())
        std::cerr << "imagebench: " << Problem << "\n";
    std::cerr << "usage: imagebench COMMAND ARGS...\n";
    for (const TBenchCommand &C : BenchCommands())
        std::cerr << "  " << C.Name << " " << C.Arguments << "\n      " << C.Summary << "\n";
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return Usage("");
    const std::string Name = argv[1];
    for (const TBenchCommand &C : BenchCommands()) {
        if (Name != C.Name)
            continue;
        try {
            // Loading and saving look formats up among the registered ones, so both calls must
            // come before Run.
            RegisterStandardFileFormats();
            RegisterMetafileFormats();
            // Skips the program and the command name: "imagebench decode a.jpg 3" passes {"a.jpg",
            // "3"}, and a bare command passes an empty vector.
            return C.Run(std::vector<std::string>(argv + 2, argv + argc));
        } catch (const TUsageError &E) {
            // TUsageError does not derive from std::exception, so it needs its own handler;
            // without one it would leave main uncaught.
            return Usage(Name + ": " + E.Message);
        } catch (const std::exception &E) {
            std::cerr << E.what() << "\n";
            return 1;
        }
    }
    return Usage("unknown command \"" + Name + "\"");
}
