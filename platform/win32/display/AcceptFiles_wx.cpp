/*
 * Turns a file drop on a wx widget into a WM_DROPFILES message. DragAcceptFiles hangs a FileDrop
 * on the window's widget. On a drop, the base class's OnData fetches the names and calls
 * OnDropFiles, which packs them into a global block and sends it.
 */
#include "platform/win32/display/AcceptFiles.h"

#include "platform/com/DropFiles.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/display/WxWindowHandle.h"

#include <string>
#include <vector>
#include <wx/dnd.h>
#include <wx/window.h>

namespace
{
class FileDrop : public wxFileDropTarget
{
public:
    explicit FileDrop(HWND window) : m_window(window) {}

    // Files from another program are copies, as a window that accepts files shows them.
    wxDragResult OnEnter(wxCoord, wxCoord, wxDragResult) override { return wxDragCopy; }
    wxDragResult OnDragOver(wxCoord, wxCoord, wxDragResult) override { return wxDragCopy; }
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult) override
    {
        return wxFileDropTarget::OnData(x, y, wxDragCopy);
    }

    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names) override
    {
        std::vector<std::wstring> paths;
        for (const wxString& name : names)
            if (name.StartsWith(L"/"))
                paths.push_back(name.ToStdWstring());
        // The target holds only a handle, so the window is checked again at drop time.
        if (paths.empty() || !IsWindow(m_window))
            return false;
        const HGLOBAL block = snap::CreateDropFiles(paths);
        if (!block)
            return false;
        if (auto* header = static_cast<DROPFILES*>(GlobalLock(block)))
        {
            header->pt = POINT{x, y};
            header->fNC = FALSE;
            GlobalUnlock(block);
        }
        // Sent, not posted: the block is freed right after, so a queued message would carry a dead
        // handle.
        SendMessageW(m_window, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
        GlobalFree(block);
        return true;
    }

private:
    HWND m_window;
};
} // namespace

void DragAcceptFiles(HWND window, BOOL accept)
{
    wxWindow* wx = snap::GetWxWindow(window);
    if (!wx)
        return;
    // wx owns the target from here and deletes the one it replaces.
    wx->SetDropTarget(accept ? new FileDrop(window) : nullptr);
}
