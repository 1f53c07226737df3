// A descriptor that becomes readable when the process of a handle from CreateProcessW or
// OpenProcess ends (a pidfd of its own, close-on-exec, the caller's to close); -1 with the
// last error for any other handle. Used by waits that block on several things at once.
#pragma once

#include "platform/win32/headless/WinTypes.h"

namespace snap::detail
{
int DuplicateProcessWaitFd(HANDLE process);
} // namespace snap::detail
