/*
 * Counts the processors in this process's affinity mask, or else the hardware's, and never returns
 * below 1.
 */
#include "platform/win32/headless/Processor.h"

#include <algorithm>
#include <sched.h>
#include <thread>

DWORD GetActiveProcessorCount(WORD /*groupNumber*/)
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<DWORD>(std::max(CPU_COUNT(&set), 1));
    return std::max(std::thread::hardware_concurrency(), 1u);
}
