// Whether another X client can take a global key: the key-holder fixture (SNAP_KEY_HOLDER,
// tests/fixtures/tray-host) tries to grab it and says "held" when it could. Include from
// tests that define SNAP_KEY_HOLDER.
#pragma once

#include "tests/support/ChildProcess.h"

#include <csignal>

namespace snaptest
{
// Ctrl+Shift+R, the resize hot key (ControlMask 4 | ShiftMask 1), is free for another client.
inline bool ResizeKeyFree()
{
    ChildProcess holder({SNAP_KEY_HOLDER, "r", "5"});
    const bool held = holder.ReadLine() == "held";
    kill(holder.Pid(), SIGTERM);
    holder.Wait();
    return held;
}
} // namespace snaptest
