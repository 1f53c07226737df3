/*
 * Keeps kernel objects in one locked table that owns them, and hands out their integer keys as
 * handles. Insert adds an object, Find lends it out, and Remove takes it back out of the table,
 * which CloseHandle does before closing it.
 */
#include "platform/win32/headless/Handle.h"

#include "platform/win32/headless/detail/KernelObject.h"

#include <map>
#include <mutex>

namespace snap::kernel
{
namespace
{
std::mutex g_lock;
uintptr_t g_next = 16;

std::map<uintptr_t, std::unique_ptr<KernelObject>>& Table()
{
    static std::map<uintptr_t, std::unique_ptr<KernelObject>> table;
    return table;
}
} // namespace

HANDLE Insert(std::unique_ptr<KernelObject> object)
{
    std::lock_guard<std::mutex> lock(g_lock);
    // Keys only count up, so a closed handle does not come to mean a newer object.
    const uintptr_t key = g_next++;
    Table().emplace(key, std::move(object));
    return reinterpret_cast<HANDLE>(key);
}

// The table keeps ownership: the pointer is good only until the handle is removed, as the lock
// ends with this call.
KernelObject* Find(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(g_lock);
    const auto it = Table().find(reinterpret_cast<uintptr_t>(handle));
    if (it == Table().end())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second.get();
}

std::unique_ptr<KernelObject> Remove(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(g_lock);
    const auto it = Table().find(reinterpret_cast<uintptr_t>(handle));
    if (it == Table().end())
        return nullptr;
    std::unique_ptr<KernelObject> object = std::move(it->second);
    Table().erase(it);
    return object;
}
} // namespace snap::kernel

BOOL CloseHandle(HANDLE handle)
{
    // The object's own closing runs outside the table's lock.
    std::unique_ptr<snap::kernel::KernelObject> object = snap::kernel::Remove(handle);
    if (!object)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The handle is already gone at this point, even when Close reports failure.
    const bool closed = object->Close();
    object.reset();
    return closed ? TRUE : FALSE;
}
