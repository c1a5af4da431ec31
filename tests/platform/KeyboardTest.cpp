/*
 * Checks that the keyboard monitor's calls do nothing harmful when its library cannot be loaded,
 * and that an installed reader decides the lock key state until it is removed.
 */
#include "platform/keyboard/KeyboardMonitor.h"
#include "platform/keyboard/LockKeys.h"

#include <gtest/gtest.h>

TEST(Keyboard, MissingMonitorLibraryIsNormal)
{
    EXPECT_FALSE(KeyboardMonitor::LoadKeyboardMonitor());
    EXPECT_FALSE(KeyboardMonitor::MonitorLoaded());
    EXPECT_EQ(KeyboardMonitor::RegisterKeyboardHook(42), 0u) << "0 is never a monitor message";
    // Deregistering and unloading must be harmless with nothing loaded.
    KeyboardMonitor::DeregisterKeyboardHook(42);
    KeyboardMonitor::UnloadKeyboardMonitor();
}

TEST(Keyboard, LockKeysReadOffWithoutIndicatorsAndFollowAnInstalledReader)
{
    EXPECT_FALSE(LockKeyOn(TLockKey::CapsLock)) << "the offscreen platform has no indicators";
    SetLockKeyReader([](TLockKey Key) { return Key == TLockKey::NumLock; });
    EXPECT_TRUE(LockKeyOn(TLockKey::NumLock));
    EXPECT_FALSE(LockKeyOn(TLockKey::ScrollLock));
    SetLockKeyReader(nullptr);
    EXPECT_FALSE(LockKeyOn(TLockKey::NumLock));
}
