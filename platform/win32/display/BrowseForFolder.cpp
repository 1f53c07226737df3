/*
 * Runs a folder choice in the shell's shape over ShowFolderDialog and wraps the chosen path in a
 * heap item list, which the caller reads with SHGetPathFromIDListW and frees with ILFree. The
 * callback runs before the dialog, against a short-lived message window. g_selection carries the
 * folder it asks for from SelectionProc back to the running call.
 */
#include "platform/win32/display/BrowseForFolder.h"

#include "platform/win32/display/CommonDialog.h"
#include "platform/win32/headless/Path.h"

#include <cwchar>
#include <string>

struct ITEMIDLIST
{
    std::wstring path;
};

namespace
{
// The start folder that the callback asked for while BFFM_INITIALIZED ran.
std::wstring* g_selection = nullptr;
const wchar_t kSelectionClass[] = L"SnapFolderBrowserSelection";

LRESULT SelectionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A zero wParam would mean that lParam is an item list, not a string, so only the string form
    // is taken.
    if (message == BFFM_SETSELECTIONW && g_selection && wParam && lParam)
    {
        *g_selection = reinterpret_cast<LPCWSTR>(lParam);
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A message window that stands for the dialog while its callback sets it up.
HWND MakeSelectionWindow()
{
    static bool registered = false;
    // The flag keeps the result of the registration, so a failed one is tried again at the next
    // call.
    if (!registered)
    {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &SelectionProc;
        wc.lpszClassName = kSelectionClass;
        registered = RegisterClassExW(&wc) != 0;
    }
    return CreateWindowExW(0, kSelectionClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}
} // namespace

LPITEMIDLIST SHBrowseForFolderW(BROWSEINFOW* info)
{
    if (!info)
        return nullptr;
    std::wstring start;
    if (info->lpfn)
    {
        // The callback may open a folder browser itself. Putting the outer pointer back keeps that
        // call's start folder apart from this one's, and leaves no pointer to a local string
        // behind.
        std::wstring* outer = g_selection;
        g_selection = &start;
        const HWND window = MakeSelectionWindow();
        if (window)
        {
            info->lpfn(window, BFFM_INITIALIZED, 0, info->lParam);
            DestroyWindow(window);
        }
        g_selection = outer;
    }
    snap::FileDialogRequest request{};
    request.kind = snap::FileDialogKind::Folder;
    request.owner = info->hwndOwner;
    request.title = info->lpszTitle ? info->lpszTitle : L"";
    if (!start.empty() && PathIsDirectoryW(start.c_str()))
        request.folder = start;
    std::wstring folder;
    if (snap::ShowFolderDialog(request, folder) != snap::kDialogOk || folder.empty())
        return nullptr;
    if (info->pszDisplayName)
    {
        // "/srv/data/photos" gives "photos"; the root "/" is kept whole, as the part after its
        // slash would be empty.
        const size_t slash = folder.find_last_of(L'/');
        std::wstring name =
            slash == std::wstring::npos || folder.size() == 1 ? folder : folder.substr(slash + 1);
        if (name.size() >= MAX_PATH)
            name.resize(MAX_PATH - 1);
        std::wcscpy(info->pszDisplayName, name.c_str());
    }
    return new ITEMIDLIST{folder};
}

BOOL SHGetPathFromIDListW(LPCITEMIDLIST list, LPWSTR path)
{
    if (!path)
        return FALSE;
    path[0] = L'\0';
    // A path of MAX_PATH characters is already too long, since the terminator needs one more.
    if (!list || list->path.size() >= MAX_PATH)
        return FALSE;
    std::wcscpy(path, list->path.c_str());
    return TRUE;
}

void ILFree(LPITEMIDLIST list)
{
    delete list;
}
