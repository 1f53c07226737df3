#include "platform/win32/headless/LargeMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <sys/mman.h>
#include <utility>
#include <vector>

namespace
{
// A huge page of x86-64 and of most other systems: the mapping starts on one, so that the
// system can back it with whole huge pages from its first byte.
constexpr size_t kHugePage = size_t(2) << 20;

size_t Rounded(size_t bytes)
{
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

// Freed blocks kept for the next picture of the same size (the next capture of the same
// screen, the next copy to the clipboard): a fresh block costs its page faults again, and
// with huge pages the system may first have to make them. A few only, so that an idle
// program does not hold much more than its last pictures.
constexpr size_t kMostKept = 2;
constexpr size_t kMostKeptBytes = size_t(80) << 20;

class KeptBlocks
{
public:
    static KeptBlocks& Get()
    {
        // Never destroyed: a thread may free a picture while the process ends.
        static auto* kept = new KeptBlocks;
        return *kept;
    }

    void* Take(size_t size)
    {
        std::lock_guard lock(m_lock);
        const auto found = std::find_if(m_blocks.begin(), m_blocks.end(),
                                        [&](const auto& block) { return block.second == size; });
        if (found == m_blocks.end())
            return nullptr;
        void* memory = found->first;
        m_bytes -= size;
        m_blocks.erase(found);
        return memory;
    }

    bool Keep(void* memory, size_t size)
    {
        std::lock_guard lock(m_lock);
        if (m_blocks.size() >= kMostKept || m_bytes + size > kMostKeptBytes)
            return false;
        m_blocks.emplace_back(memory, size);
        m_bytes += size;
        return true;
    }

private:
    std::mutex m_lock;
    std::vector<std::pair<void*, size_t>> m_blocks;
    size_t m_bytes = 0;
};
} // namespace

namespace snap
{
void* AllocateLarge(size_t bytes) noexcept
{
    if (bytes == 0 || bytes > SIZE_MAX - 2 * kHugePage)
        return nullptr;
    const size_t size = Rounded(bytes);
    if (void* kept = KeptBlocks::Get().Take(size))
    {
        std::memset(kept, 0, bytes);
        return kept;
    }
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
    if (memory && bytes && !KeptBlocks::Get().Keep(memory, Rounded(bytes)))
        munmap(memory, Rounded(bytes));
}
} // namespace snap
