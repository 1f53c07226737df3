#include "platform/win32/Icon.h"

#include <map>
#include <mutex>

namespace
{
std::mutex g_lock;
std::map<uintptr_t, snap::ResourcePicture> g_icons;
uintptr_t g_next = 0x20000;
} // namespace

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int, UINT)
{
    if (type != IMAGE_ICON)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    snap::ResourcePicture picture;
    if (!snap::LoadResourcePicture(instance, name, RT_GROUP_ICON, cx > 0 ? cx : 0, picture))
        return nullptr;
    std::lock_guard lock(g_lock);
    const uintptr_t id = g_next;
    g_next += 4;
    g_icons[id] = std::move(picture);
    return reinterpret_cast<HANDLE>(id);
}

BOOL DestroyIcon(HICON icon)
{
    std::lock_guard lock(g_lock);
    if (!g_icons.erase(reinterpret_cast<uintptr_t>(icon)))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

namespace snap
{
BOOL GetIconPicture(HICON icon, ResourcePicture& picture)
{
    std::lock_guard lock(g_lock);
    const auto it = g_icons.find(reinterpret_cast<uintptr_t>(icon));
    if (it == g_icons.end())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    picture = it->second;
    return TRUE;
}
} // namespace snap
