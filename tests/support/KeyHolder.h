// Whether another X client can take a global key: the key-holder fixture (SNAP_KEY_HOLDER,
// tests/fixtures/tray-host) tries to grab it and says "held" when it could. Include from
// tests that define SNAP_KEY_HOLDER.
#pragma once

#include "TestPaths.h"
#include "tests/support/ChildProcess.h"

#include <csignal>

namespace snaptest
{
// Whether another client can grab the keysym with the X modifier mask (ShiftMask 1,
// ControlMask 4, Mod1Mask 8, as a decimal text); the grab is given back at once, under a
// server grab, so that a program taking the key meanwhile is never refused it.
inline bool KeyFreeForOthers(const char* keysym, const char* mask)
{
    ChildProcess holder({SNAP_KEY_HOLDER, keysym, mask, "probe"});
    const bool held = holder.ReadLine() == "held";
    holder.Wait();
    return held;
}

// Ctrl+Shift+R, the resize hot key (ControlMask 4 | ShiftMask 1), is free for another client.
inline bool ResizeKeyFree()
{
    return KeyFreeForOthers("r", "5");
}
} // namespace snaptest
