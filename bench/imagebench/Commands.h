#pragma once
// imagebench: a command-line tool that measures the picture library, to compare it with other
// programs. It never prompts: warnings are ignored and colour-resolution fall-backs are taken.

#include <functional>
#include <string>
#include <vector>

// Wrong usage of a command: reported with the usage text, exit code 2.
struct TUsageError
{
    std::string Message;
};

struct TBenchCommand
{
    const char *Name;
    const char *Arguments; // for the usage text, e.g. "FILE [N]"
    std::string Summary;
    // Runs with the arguments after the command name; returns the exit code. Library failures are
    // thrown and become exit code 1.
    std::function<int(const std::vector<std::string> &Args)> Run;
};

// Every command, in the order the usage text lists them. A new command is one more entry here.
const std::vector<TBenchCommand> &BenchCommands();

// stretch IN OUT WIDTH HEIGHT fast|medium|precise and reduce IN OUT COLORS [dither|nodither].
int StretchCommand(const std::vector<std::string> &Args);
int ReduceCommand(const std::vector<std::string> &Args);
// filter IN OUT NAME, and the names it knows, in lower case, separated by ", ".
int FilterCommand(const std::vector<std::string> &Args);
std::string FilterNames();
// gif IN OUT: IN reduced to 256 colours and written by the GIF writer, as the converter does.
int GifCommand(const std::vector<std::string> &Args);
