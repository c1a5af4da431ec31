#pragma once
// The optional keyboard-monitor library. When it is installed it tells a registered window
// about lock-key changes: RegisterKeyboardHook(window) returns a message id, and the library
// then sends the window client messages of that type whose first two data words are the key
// (144 Num Lock, 145 Scroll Lock, anything else Caps Lock) and the toggle state in bit 0.
// Its absence is normal: loading fails quietly and the callers use their own key watching.

#include <cstdint>

namespace KeyboardMonitor {

// The file looked up at run time.
inline constexpr const char *LibraryName = "libMVKbMon.so";

// Loads the library (a previously loaded copy is freed first); false when it is missing.
bool LoadKeyboardMonitor();
// Deregisters every window still registered and frees the library.
void UnloadKeyboardMonitor();
bool MonitorLoaded();

// 0 when the library or its entry point is missing; 0 is never a valid message id.
std::uint32_t RegisterKeyboardHook(std::uint32_t Window);
void DeregisterKeyboardHook(std::uint32_t Window);

} // namespace KeyboardMonitor
