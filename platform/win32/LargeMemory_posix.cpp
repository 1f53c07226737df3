#include "platform/win32/LargeMemory.h"

#include <cstdint>
#include <sys/mman.h>

namespace
{
// A huge page of x86-64 and of most other systems: the mapping starts on one, so that the
// system can back it with whole huge pages from its first byte.
constexpr size_t kHugePage = size_t(2) << 20;

size_t Rounded(size_t bytes)
{
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}
} // namespace

namespace snap
{
void* AllocateLarge(size_t bytes) noexcept
{
    if (bytes == 0 || bytes > SIZE_MAX - 2 * kHugePage)
        return nullptr;
    const size_t size = Rounded(bytes);
    // Mapped a huge page longer, then trimmed to a huge page's boundary at both ends.
    void* mapped =
        mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const size_t tail = kHugePage - (aligned - start))
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    // Only a request: a system without huge pages gives ordinary ones.
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void FreeLarge(void* memory, size_t bytes) noexcept
{
    if (memory && bytes)
        munmap(memory, Rounded(bytes));
}
} // namespace snap
