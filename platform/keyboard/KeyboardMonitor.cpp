/*
 * Loads an optional shared library at run time and passes window registrations to it through two
 * looked-up functions. One static Library holds the handle, both function pointers and the list of
 * registered windows. Until a load succeeds, registering returns 0 and deregistering only touches
 * the list.
 */
#include "KeyboardMonitor.h"

#include <algorithm>
#include <dlfcn.h>
#include <vector>

namespace KeyboardMonitor {

namespace {

using RegisterFn = std::uint32_t (*)(std::uint32_t);
using DeregisterFn = std::uint32_t (*)(std::uint32_t);

struct Library
{
    void *Handle = nullptr;
    RegisterFn Register = nullptr;
    DeregisterFn Deregister = nullptr;
    std::vector<std::uint32_t> Windows;

    ~Library() { Unload(); }

    void Unload()
    {
        // Windows are deregistered before dlclose, since Deregister points into the library's
        // code. The resets below make a repeated Unload, such as the destructor's, do nothing.
        if (Deregister) {
            for (const std::uint32_t Window : Windows)
                Deregister(Window);
        }
        Windows.clear();
        if (Handle)
            dlclose(Handle);
        Handle = nullptr;
        Register = nullptr;
        Deregister = nullptr;
    }
};

Library &Monitor()
{
    static Library Instance;
    return Instance;
}

} // namespace

bool LoadKeyboardMonitor()
{
    Library &Lib = Monitor();
    Lib.Unload();
    Lib.Handle = dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!Lib.Handle)
        return false;
    // Either lookup may give null and the load still returns true; the pointers are tested before
    // each use.
    Lib.Register = reinterpret_cast<RegisterFn>(dlsym(Lib.Handle, "RegisterKeyboardHook"));
    Lib.Deregister = reinterpret_cast<DeregisterFn>(dlsym(Lib.Handle, "DeregisterKeyboardHook"));
    return true;
}

void UnloadKeyboardMonitor()
{
    Monitor().Unload();
}

bool MonitorLoaded()
{
    return Monitor().Handle != nullptr;
}

std::uint32_t RegisterKeyboardHook(std::uint32_t Window)
{
    Library &Lib = Monitor();
    if (!Lib.Register)
        return 0;
    const std::uint32_t Message = Lib.Register(Window);
    // A window registered twice is listed once, so Unload deregisters it once.
    if (std::find(Lib.Windows.begin(), Lib.Windows.end(), Window) == Lib.Windows.end())
        Lib.Windows.push_back(Window);
    return Message;
}

void DeregisterKeyboardHook(std::uint32_t Window)
{
    Library &Lib = Monitor();
    if (Lib.Deregister)
        Lib.Deregister(Window);
    std::erase(Lib.Windows, Window);
}

} // namespace KeyboardMonitor
