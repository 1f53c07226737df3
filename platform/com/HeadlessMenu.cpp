/*
 * Keeps a menu as a locked list of items behind an HMENU. A host creates it, handlers add items
 * through InsertMenuA, and the host reads a copy back before destroying it.
 */
#include "platform/com/HeadlessMenu.h"

#include <algorithm>
#include <mutex>

namespace
{
constexpr uint64_t kLive = 0x534E41504D4E5531ull; // "SNAPMNU1"

// The handle is the menu itself: a handler library with its own copy of the layer fills
// the host's menu.
struct Menu
{
    uint64_t magic = kLive;
    std::mutex lock;
    std::vector<snap::HeadlessMenuItem> items;
};

// Returns null for a null handle or a wrong mark, so callers need one test.
Menu* Live(HMENU handle)
{
    auto* menu = reinterpret_cast<Menu*>(handle);
    return menu && menu->magic == kLive ? menu : nullptr;
}
} // namespace

BOOL InsertMenuA(HMENU handle, UINT position, UINT flags, UINT_PTR id, LPCSTR text)
{
    Menu* menu = Live(handle);
    if (!menu)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Removing MF_BYPOSITION must leave nothing but MF_STRING, which is 0; any other flag is
    // refused.
    if ((flags & ~MF_BYPOSITION) != MF_STRING || !text)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(menu->lock);
    auto& items = menu->items;
    auto at = items.end();
    // A position of 9 in a menu of three items is reduced to 3, the end.
    if (flags & MF_BYPOSITION)
        at = items.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(position, items.size()));
    else
        at = std::find_if(items.begin(), items.end(),
                          [&](const snap::HeadlessMenuItem& item) { return item.id == position; });
    items.insert(at, snap::HeadlessMenuItem{id, text});
    return TRUE;
}

namespace snap
{
HMENU CreateHeadlessMenu()
{
    return reinterpret_cast<HMENU>(new Menu);
}

void DestroyHeadlessMenu(HMENU handle)
{
    Menu* menu = Live(handle);
    if (!menu)
        return;
    menu->magic = 0;
    delete menu;
}

std::vector<HeadlessMenuItem> HeadlessMenuItems(HMENU handle)
{
    Menu* menu = Live(handle);
    if (!menu)
        return {};
    // The list is copied under the lock, so later insertions do not affect the result.
    std::lock_guard lock(menu->lock);
    return menu->items;
}
} // namespace snap
