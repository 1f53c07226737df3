/*
 * Keeps menus as plain data in a table and builds real wx menus from them only while one is being
 * shown. Items refer to their submenus by handle, so the functions that walk a menu look each
 * submenu up again in the table. Most item functions go through one lookup, by command or
 * position, which also sets the last error. Showing a menu copies its items into a temporary
 * wxMenu, waits for the choice, then returns the command or posts it to the owner.
 */
#include "platform/win32/display/Menu.h"

#include "platform/win32/display/Window.h"
#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/x11/detail/X11Monitors.h"

#include <map>
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/popupwin.h>

namespace
{
struct Item
{
    // The item's MF_ and MFT_ bits; ModifyMenuW removes MF_BYPOSITION before storing them, since
    // that bit describes the call and not the item.
    UINT flags = 0;
    UINT id = 0;
    std::wstring text;
    // A handle, not a pointer: the submenu can be destroyed separately, so check that it is still
    // in g_menus before following it.
    HMENU sub = nullptr;
};

struct Menu
{
    std::vector<Item> items;
};

// A std::map keeps its elements in place when others are added or erased, so a Menu pointer stays
// good until that menu itself is erased. Item pointers are weaker: adding or removing items in
// their menu can invalidate them.
std::map<uintptr_t, Menu> g_menus;
uintptr_t g_next = 0x30000;

Menu* Find(HMENU menu)
{
    const auto it = g_menus.find(reinterpret_cast<uintptr_t>(menu));
    if (it == g_menus.end())
    {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return nullptr;
    }
    return &it->second;
}

HMENU NewMenu()
{
    const uintptr_t id = g_next;
    g_next += 4;
    // The index operator alone creates the empty menu under the new key.
    g_menus[id];
    return reinterpret_cast<HMENU>(id);
}

HMENU Build(const std::vector<snap::MenuItemDescription>& items)
{
    // The parent takes its handle before its submenus do: in a fresh table a menu with two simple
    // popups gets 0x30000 and the popups 0x30004 and 0x30008.
    const HMENU handle = NewMenu();
    std::vector<Item> built;
    for (const snap::MenuItemDescription& d : items)
        built.push_back(Item{d.flags, d.id, d.text, d.IsPopup() ? Build(d.items) : nullptr});
    g_menus[reinterpret_cast<uintptr_t>(handle)].items = std::move(built);
    return handle;
}

// The item by command (through the submenus) or by position, with the menu holding it.
Item* Locate(HMENU menu, UINT item, UINT flags, Menu** holder = nullptr)
{
    Menu* m = Find(menu);
    if (!m)
        return nullptr;
    // MF_BYCOMMAND is 0 and cannot be tested for, so anything without MF_BYPOSITION is a search by
    // command.
    if (flags & MF_BYPOSITION)
    {
        if (item >= m->items.size())
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        if (holder)
            *holder = m;
        return &m->items[item];
    }
    // The search goes depth first in item order, a popup's contents at the popup's place, and the
    // first match wins when an id occurs twice.
    for (Item& i : m->items)
    {
        // Popups and separators are passed over, so a search for id 0 does not stop at one of
        // them.
        if (!(i.flags & (MF_POPUP | MF_SEPARATOR)) && i.id == item)
        {
            if (holder)
                *holder = m;
            return &i;
        }
        if (i.sub && g_menus.count(reinterpret_cast<uintptr_t>(i.sub)))
            if (Item* found = Locate(i.sub, item, flags, holder))
                return found;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

void Fill(wxMenu& target, const Menu& menu)
{
    for (const Item& item : menu.items)
    {
        if (item.flags & MF_SEPARATOR)
            target.AppendSeparator();
        else if (item.sub && g_menus.count(reinterpret_cast<uintptr_t>(item.sub)))
        {
            // Allocated on the heap because the wxMenu it is attached to takes ownership and
            // deletes it.
            auto* sub = new wxMenu;
            Fill(*sub, g_menus[reinterpret_cast<uintptr_t>(item.sub)]);
            target.AppendSubMenu(sub, wxString(item.text));
        }
        else
        {
            // wx fixes an item's kind when it is created, so the kind follows from the flags. An
            // item with neither flag becomes a normal one, on which Check must not be called.
            const bool checkable = (item.flags & (MF_CHECKED | MFT_RADIOCHECK)) != 0;
            wxMenuItem* added = target.Append(static_cast<int>(item.id), wxString(item.text), wxString(),
                                              !checkable                      ? wxITEM_NORMAL
                                              : (item.flags & MFT_RADIOCHECK) ? wxITEM_RADIO
                                                                              : wxITEM_CHECK);
            if (checkable)
                added->Check((item.flags & MF_CHECKED) != 0);
            if (item.flags & (MF_GRAYED | MF_DISABLED))
                added->Enable(false);
        }
    }
}

void Destroy(HMENU menu)
{
    const auto it = g_menus.find(reinterpret_cast<uintptr_t>(menu));
    if (it == g_menus.end())
        return;
    // The submenu handles are collected first because erasing the menu frees its items. Erasing
    // before the recursion also means that a menu met a second time is simply no longer found.
    std::vector<HMENU> subs;
    for (const Item& item : it->second.items)
        if (item.sub)
            subs.push_back(item.sub);
    g_menus.erase(it);
    for (HMENU sub : subs)
        Destroy(sub);
}
} // namespace

HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name)
{
    std::vector<snap::MenuItemDescription> items;
    if (!snap::LoadMenuDescription(instance, name, items))
        return nullptr;
    return Build(items);
}

HMENU CreatePopupMenu()
{
    return NewMenu();
}

BOOL DestroyMenu(HMENU menu)
{
    // Destroy passes silently over a dead handle, so the error for the caller has to come from
    // Find.
    if (!Find(menu))
        return FALSE;
    Destroy(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu)
{
    // Looks in the table directly instead of through Find, so that asking does not change the last
    // error.
    return g_menus.count(reinterpret_cast<uintptr_t>(menu)) ? TRUE : FALSE;
}

int GetMenuItemCount(HMENU menu)
{
    const Menu* m = Find(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    const Menu* m = Find(menu);
    // The sign is tested before the cast, which would turn a negative position into a huge index.
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size() ||
        (m->items[static_cast<size_t>(position)].flags & MF_POPUP))
        return static_cast<UINT>(-1);
    return m->items[static_cast<size_t>(position)].id;
}

HMENU GetSubMenu(HMENU menu, int position)
{
    const Menu* m = Find(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size())
        return nullptr;
    return m->items[static_cast<size_t>(position)].sub;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    const Item* i = Locate(menu, item, flags);
    return i ? i->flags : static_cast<UINT>(-1);
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags)
{
    const Item* i = Locate(menu, item, flags);
    if (!i)
        return 0;
    if (!buffer)
        return static_cast<int>(i->text.size());
    if (size <= 0)
        return 0;
    // One place is kept for the terminator: with size 5, "Options" is copied as "Opti" and 4 is
    // returned. Size 1 writes only the terminator and returns 0.
    const size_t n = std::min(i->text.size(), static_cast<size_t>(size - 1));
    i->text.copy(buffer, n);
    buffer[n] = L'\0';
    return static_cast<int>(n);
}

BOOL ModifyMenuW(HMENU menu, UINT item, UINT flags, UINT_PTR newId, LPCWSTR text)
{
    Item* i = Locate(menu, item, flags);
    if (!i)
        return FALSE;
    // Checked before the item is touched, so a dead submenu handle leaves the item as it was.
    if ((flags & MF_POPUP) && !IsMenu(reinterpret_cast<HMENU>(newId)))
    {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    const UINT kept = flags & ~MF_BYPOSITION;
    // The item's former submenu is destroyed with the change, unless the same one is being set
    // again. To keep it alive, take the item out with RemoveMenu instead.
    if (i->sub && i->sub != reinterpret_cast<HMENU>(newId))
        Destroy(i->sub);
    i->flags = kept;
    i->sub = (flags & MF_POPUP) ? reinterpret_cast<HMENU>(newId) : nullptr;
    // For a popup newId carries the submenu's handle, so the id is stored as 0.
    i->id = (flags & MF_POPUP) ? 0 : static_cast<UINT>(newId);
    i->text = (flags & MF_SEPARATOR) || !text ? L"" : text;
    return TRUE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR newId, LPCWSTR text)
{
    Menu* m = Find(menu);
    if (!m)
        return FALSE;
    m->items.push_back(Item{});
    // MF_BYPOSITION is added so that the index is taken as a place and not searched as a command
    // id; in a menu that had three items the new one is at position 3.
    return ModifyMenuW(menu, static_cast<UINT>(m->items.size() - 1), flags | MF_BYPOSITION, newId, text);
}

BOOL RemoveMenu(HMENU menu, UINT item, UINT flags)
{
    Menu* holder = nullptr;
    Item* i = Locate(menu, item, flags, &holder);
    if (!i)
        return FALSE;
    // A search by command may have found the item in a submenu, so it is erased from the menu
    // holding it; its index is its distance from the first element.
    holder->items.erase(holder->items.begin() + (i - holder->items.data()));
    return TRUE;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags)
{
    if (check < first || check > last)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Menu* holder = nullptr;
    if (flags & MF_BYPOSITION)
    {
        holder = Find(menu);
        // Testing last is enough, as first and check are not above it. It also keeps the loop
        // below from overflowing its counter.
        if (!holder || last >= holder->items.size())
        {
            // When Find failed it has already set its own error, which must not be overwritten.
            if (holder)
                SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        for (UINT p = first; p <= last; ++p)
        {
            Item& i = holder->items[p];
            i.flags = p == check ? (i.flags | MF_CHECKED | MFT_RADIOCHECK) : (i.flags & ~MF_CHECKED);
        }
        return TRUE;
    }
    // The menu holding check is the one changed; ids of the range in other menus keep their marks.
    // With range 10 to 12 and check 11, item 11 gets both flags while 10 and 12 lose MF_CHECKED
    // but keep a radio flag they had.
    if (!Locate(menu, check, MF_BYCOMMAND, &holder))
        return FALSE;
    for (Item& i : holder->items)
        if (!(i.flags & (MF_POPUP | MF_SEPARATOR)) && i.id >= first && i.id <= last)
            i.flags = i.id == check ? (i.flags | MF_CHECKED | MFT_RADIOCHECK) : (i.flags & ~MF_CHECKED);
    return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    const Menu* m = Find(menu);
    if (!m)
        return FALSE;
    if (!IsWindow(owner))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!wxTheApp)
    {
        SetLastError(ERROR_NOT_READY);
        return FALSE;
    }
    wxMenu shown;
    Fill(shown, *m);
    // A one-pixel popup at the point carries the menu: the owner may be a hidden message
    // window with no wx window of its own. A popup is where it is put; a frame is where the
    // window manager places it, and the menu would open at the frame's place before that.
    wxWindow* ownerWindow = snap::GetWxWindow(owner);
    auto* anchor = new wxPopupWindow(
        ownerWindow ? wxGetTopLevelParent(ownerWindow) : wxTheApp->GetTopWindow(), wxBORDER_NONE);
    // The caller's coordinates count from the layer's screen origin: with an origin of x = 1920, x
    // = 10 puts the anchor at 1930.
    const POINT origin = snap::x11::ScreenOrigin();
    anchor->SetSize(x + origin.x, y + origin.y, 1, 1);
    anchor->Show();
    // Blocks until the menu closes and returns the chosen id or wxID_NONE, so the menu on the
    // stack lives long enough.
    const int chosen = anchor->GetPopupMenuSelectionFromUser(shown, wxPoint(0, 0));
    anchor->Destroy();
    // No choice becomes 0, which makes a command with id 0 look the same as none.
    const UINT command = chosen == wxID_NONE ? 0 : static_cast<UINT>(chosen);
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(command);
    // Posted, not sent, so the owner handles the command from its message queue; only the id's low
    // 16 bits travel.
    if (command)
        PostMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0);
    return TRUE;
}
