// The system's text of an error code, in the shape the program's boxes and logs put it after
// what failed: "Access is denied", without the line end and full stop; "error <n>" for a code
// the system has no text for.
#pragma once

#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/WinTypes.h"

namespace snap
{
CString ErrorReason(DWORD error);
} // namespace snap
