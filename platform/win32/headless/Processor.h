// The processors this process may run on.
#pragma once

#include "platform/win32/headless/WinTypes.h"

constexpr WORD ALL_PROCESSOR_GROUPS = 0xFFFF;

// The processors of the process's affinity mask (what a CPU set or `taskset` leaves it),
// at least 1. Every group number counts as ALL_PROCESSOR_GROUPS: there is one group.
DWORD GetActiveProcessorCount(WORD groupNumber);
