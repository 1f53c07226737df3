#include "platform/win32/headless/GlobalMemory.h"

#include "platform/win32/headless/LargeMemory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

namespace
{
// The handle is the block's header itself, not an entry of a table: a library that carries
// its own copy of the layer (a shell extension in our host) reads the host's blocks.
constexpr uint64_t kLive = 0x534E41504D454D31ull; // "SNAPMEM1"
constexpr uint64_t kFreed = 0x534E41504652454Dull;

// The biggest block, as large as any data put on the clipboard may reasonably be.
constexpr SIZE_T kMaxBlock = SIZE_T{1} << 30;

struct Header
{
    uint64_t magic;
    size_t size;
    UINT flags;
    std::atomic<UINT> locks;
};

// Blocks this copy freed (until their address comes back from GlobalAlloc): a stale handle
// is refused without reading memory that is no longer the block's.
std::mutex g_freedLock;
std::unordered_set<const void*> g_freed;

bool IsLarge(SIZE_T bytes)
{
    return bytes >= snap::kLargeMemoryBytes;
}

bool WasFreedHere(const void* memory)
{
    std::lock_guard lock(g_freedLock);
    return g_freed.count(memory) != 0;
}

Header* Live(HGLOBAL memory)
{
    auto* header = static_cast<Header*>(memory);
    if (!header || WasFreedHere(header) || header->magic != kLive)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return header;
}
} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    if (bytes > kMaxBlock)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A screen-sized block (a picture on the clipboard) is large memory; both read as zeros.
    void* raw =
        IsLarge(bytes) ? snap::AllocateLarge(sizeof(Header) + bytes) : std::calloc(1, sizeof(Header) + bytes);
    if (!raw)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    {
        std::lock_guard lock(g_freedLock);
        g_freed.erase(raw);
    }
    auto* header = new (raw) Header{kLive, bytes, flags, {0}};
    return header;
}

LPVOID GlobalLock(HGLOBAL memory)
{
    Header* header = Live(memory);
    if (!header)
        return nullptr;
    ++header->locks;
    // As on Windows, a movable block of no bytes has no memory to give; a fixed one has.
    if (header->size == 0 && (header->flags & GMEM_MOVEABLE))
        return nullptr;
    return reinterpret_cast<BYTE*>(header) + sizeof(Header);
}

BOOL GlobalUnlock(HGLOBAL memory)
{
    Header* header = Live(memory);
    if (!header)
        return FALSE;
    UINT locks = header->locks.load();
    do
    {
        if (locks == 0)
        {
            SetLastError(ERROR_NOT_LOCKED);
            return FALSE;
        }
    } while (!header->locks.compare_exchange_weak(locks, locks - 1));
    if (locks > 1)
        return TRUE;
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

SIZE_T GlobalSize(HGLOBAL memory)
{
    const Header* header = Live(memory);
    return header ? header->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL memory)
{
    Header* header = Live(memory);
    if (!header)
        return memory;
    const SIZE_T size = header->size;
    header->magic = kFreed;
    header->~Header();
    {
        std::lock_guard lock(g_freedLock);
        g_freed.insert(header);
    }
    if (IsLarge(size))
        snap::FreeLarge(header, sizeof(Header) + size);
    else
        std::free(header);
    return nullptr;
}
