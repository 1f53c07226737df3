/*
 * Keeps the blocks in one process-wide map from numeric key to bytes, size and lock count, where
 * the handle is the key itself and not an address. Calls that take a handle look it up under
 * g_lock, so a stale or made-up one is simply not found and never dereferenced.
 */
#include "platform/win32/GlobalMemory.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace
{
struct Block
{
    std::unique_ptr<BYTE[]> bytes;
    SIZE_T size = 0;
    int locks = 0;
};

constexpr SIZE_T kMaxBlock = SIZE_T{1} << 30;

std::mutex g_lock;
// Keys start high and never repeat, so a freed handle cannot name a later block.
uintptr_t g_next = 0x10000;

std::map<uintptr_t, Block>& Blocks()
{
    static std::map<uintptr_t, Block> blocks;
    return blocks;
}

// The caller must hold g_lock, and keep it while using the result, since a GlobalFree in between
// would destroy the block.
Block* FindLocked(HGLOBAL handle)
{
    const auto it = Blocks().find(reinterpret_cast<uintptr_t>(handle));
    if (it == Blocks().end())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &it->second;
}
} // namespace

HGLOBAL GlobalAlloc(UINT /*flags*/, SIZE_T bytes)
{
    if (bytes > kMaxBlock)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Block block;
    // One byte at least, so that an empty block still has an address.
    block.bytes.reset(new (std::nothrow) BYTE[bytes ? bytes : 1]());
    if (!block.bytes)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    block.size = bytes;
    // Taken only now, so that allocating and zeroing a large block does not hold up other threads.
    std::lock_guard<std::mutex> lock(g_lock);
    const uintptr_t key = g_next++;
    Blocks().emplace(key, std::move(block));
    return reinterpret_cast<HGLOBAL>(key);
}

LPVOID GlobalLock(HGLOBAL handle)
{
    std::lock_guard<std::mutex> lock(g_lock);
    Block* block = FindLocked(handle);
    if (!block)
        return nullptr;
    ++block->locks;
    return block->bytes.get();
}

BOOL GlobalUnlock(HGLOBAL handle)
{
    std::lock_guard<std::mutex> lock(g_lock);
    Block* block = FindLocked(handle);
    if (!block)
        return FALSE;
    // An unlock too many leaves the count at 0 rather than negative, so the next GlobalLock still
    // counts to 1.
    if (block->locks > 0)
        --block->locks;
    SetLastError(ERROR_SUCCESS);
    return block->locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL handle)
{
    std::lock_guard<std::mutex> lock(g_lock);
    const Block* block = FindLocked(handle);
    return block ? block->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL handle)
{
    std::lock_guard<std::mutex> lock(g_lock);
    const auto it = Blocks().find(reinterpret_cast<uintptr_t>(handle));
    if (it == Blocks().end())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return handle;
    }
    // The lock count is not consulted: the bytes go at once, and addresses from GlobalLock go with
    // them.
    Blocks().erase(it);
    return nullptr;
}
