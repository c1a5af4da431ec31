// A keyboard-monitor library for tests: it watches no keys and only logs the calls it gets, so a
// test can see which windows the status bar registers, and when.
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<std::string> &Calls()
{
    static std::vector<std::string> Log;
    return Log;
}

} // namespace

extern "C" {

std::uint32_t RegisterKeyboardHook(std::uint32_t Window)
{
    Calls().push_back("register " + std::to_string(Window));
    return 0xC0DE;
}

std::uint32_t DeregisterKeyboardHook(std::uint32_t Window)
{
    Calls().push_back("deregister " + std::to_string(Window));
    return 1;
}

// The calls so far, one per line; the log is emptied.
std::size_t TakeMonitorCalls(char *Text, std::size_t Size)
{
    std::string All;
    for (const std::string &Call : Calls())
        All += Call + '\n';
    Calls().clear();
    const std::size_t Length = All.copy(Text, Size > 0 ? Size - 1 : 0);
    if (Size > 0)
        Text[Length] = 0;
    return Length;
}
}
