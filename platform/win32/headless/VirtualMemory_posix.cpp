/*
 * Maps anonymous memory for VirtualAlloc and keeps a table of the blocks by start address, guarded
 * by one mutex. VirtualFree looks blocks up there, to unmap a whole one or to hand pages inside
 * one back to the system.
 */
#include "platform/win32/headless/VirtualMemory.h"

#include "platform/win32/headless/LargeMemory.h"

#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#include <unordered_map>

namespace
{
// munmap needs the length that VirtualFree is not given: the blocks made, by address.
std::mutex g_lock;
// Call with g_lock held. The map is not destroyed at exit, so blocks can still be freed by late
// destructors.
std::unordered_map<void*, size_t>& Blocks()
{
    static auto* blocks = new std::unordered_map<void*, size_t>;
    return *blocks;
}
} // namespace

SIZE_T VirtualPageSize()
{
    static const SIZE_T page = SIZE_T(sysconf(_SC_PAGESIZE));
    return page;
}

LPVOID VirtualAlloc(LPVOID address, SIZE_T bytes, DWORD type, DWORD protect)
{
    if (address || bytes == 0 || type != (MEM_RESERVE | MEM_COMMIT) || protect != PAGE_READWRITE)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Not counted against the memory the system promises until touched.
    void* block =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Backed in huge pages where the system gives them, as large memory is (LargeMemory.h).
    if (bytes >= snap::kLargeMemoryBytes)
        madvise(block, bytes, MADV_HUGEPAGE);
    std::lock_guard lock(g_lock);
    // Rounded up to whole pages, as VirtualFree compares rounded ranges with it: 5000 bytes count
    // as 8192 with 4096-byte pages.
    Blocks()[block] = (bytes + VirtualPageSize() - 1) / VirtualPageSize() * VirtualPageSize();
    return block;
}

BOOL VirtualFree(LPVOID address, SIZE_T bytes, DWORD type)
{
    std::lock_guard lock(g_lock);
    if (type == MEM_RELEASE && bytes == 0)
    {
        const auto found = Blocks().find(address);
        if (found == Blocks().end())
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // Done under the lock: another thread may get this address from mmap at once, but can
        // record it only after the old entry is erased.
        munmap(found->first, found->second);
        Blocks().erase(found);
        return TRUE;
    }
    if (type != MEM_DECOMMIT || !address || bytes == 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto at = reinterpret_cast<uintptr_t>(address);
    const uintptr_t page = VirtualPageSize();
    // With 4096-byte pages, 0x100 bytes at 0x1100 become 0x1000 to 0x2000, so neighbouring data in
    // those pages is lost too.
    const uintptr_t from = at / page * page, to = (at + bytes + page - 1) / page * page;
    for (const auto& [start, size] : Blocks())
    {
        const auto begin = reinterpret_cast<uintptr_t>(start);
        if (from >= begin && to <= begin + size)
            return madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED) == 0 ? TRUE : FALSE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
