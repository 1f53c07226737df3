// Memory for screen-sized pictures and blocks, asked of the system in huge pages where it
// gives them on request (transparent huge pages): a 4K screenshot then costs a few dozen page
// faults rather than eight thousand, which on a virtual machine is most of the time its
// pixels take to be written the first time. Without huge pages it is plain mapped memory.
// Any thread.
#pragma once

#include <cstddef>

namespace snap
{
// The size from which memory is worth asking for this way.
constexpr size_t kLargeMemoryBytes = size_t(4) << 20;

// At least bytes of memory that read as zeros, or null when the system has none left (or
// bytes is 0). Freed with FreeLarge and the same bytes.
void* AllocateLarge(size_t bytes) noexcept;
void FreeLarge(void* memory, size_t bytes) noexcept;
} // namespace snap
