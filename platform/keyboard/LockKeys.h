#pragma once
// The state of the lock keys. On X11 it comes from the keyboard indicators (libX11 is looked up
// at run time, so nothing is needed to build); elsewhere every key reads as off. Tests install
// their own reader.

#include <functional>

enum class TLockKey { CapsLock, NumLock, ScrollLock };

bool LockKeyOn(TLockKey Key);
// nullptr restores the system reader.
void SetLockKeyReader(std::function<bool(TLockKey)> Reader);
