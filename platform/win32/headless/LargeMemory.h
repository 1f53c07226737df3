// Memory for screen-sized pictures and blocks, asked of the system in huge pages where it
// gives them on request (transparent huge pages): a 4K screenshot then costs a few dozen page
// faults rather than eight thousand, which on a virtual machine is most of the time its
// pixels take to be written the first time. Without huge pages it is plain mapped memory.
// The last two blocks freed (at most 80 MB) are kept for the next of the same size, cleared
// then. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace snap
{
// The size from which memory is worth asking for this way.
constexpr size_t kLargeMemoryBytes = size_t(4) << 20;

// At least bytes of memory that read as zeros, or null when the system has none left (or
// bytes is 0). Freed with FreeLarge and the same bytes.
void* AllocateLarge(size_t bytes) noexcept;
void FreeLarge(void* memory, size_t bytes) noexcept;

// A container's allocator that takes large memory for blocks from kLargeMemoryBytes on, the
// standard allocator's below.
template <class T> struct LargeAllocator : std::allocator<T>
{
    template <class U> struct rebind
    {
        using other = LargeAllocator<U>;
    };
    LargeAllocator() = default;
    template <class U> LargeAllocator(const LargeAllocator<U>&) noexcept {}
    static bool IsLarge(size_t n) { return n >= kLargeMemoryBytes / sizeof(T); }
    T* allocate(size_t n)
    {
        if (!IsLarge(n))
            return std::allocator<T>::allocate(n);
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        if (void* memory = AllocateLarge(n * sizeof(T)))
            return static_cast<T*>(memory);
        throw std::bad_alloc();
    }
    void deallocate(T* p, size_t n)
    {
        if (IsLarge(n))
            FreeLarge(p, n * sizeof(T));
        else
            std::allocator<T>::deallocate(p, n);
    }
};

// Bytes that may be a whole file or picture.
using LargeBytes = std::vector<uint8_t, LargeAllocator<uint8_t>>;
} // namespace snap
