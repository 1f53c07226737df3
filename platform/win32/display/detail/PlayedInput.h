// Input played as SendInput plays it (SimulatedInput.h), without waiting for the server: for
// the layer's own calls that wait for the input's effect by other means.
#pragma once

#include "platform/win32/display/SimulatedInput.h"

namespace snap::x11
{
// The records are sent to the server, which plays them before any later request of the
// layer's connection; the number of records sent, as SendInput counts them.
UINT SendInputWithoutWaiting(UINT count, LPINPUT inputs);
} // namespace snap::x11
