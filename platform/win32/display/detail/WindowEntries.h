// The layer's window table: one entry for each handle it gave out (our wx windows, hidden
// message windows, windows of our other programs found by title, other programs' X windows
// and the desktop). Shared by the window call files of the layer (Window_wx.cpp and its
// neighbours); nothing else includes it. GUI thread, but for the table itself, which g_lock
// guards: transport threads look entries up.
#pragma once

#include "platform/win32/display/Window.h"
#include "platform/win32/headless/WindowTransport.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class wxWindow;

namespace snap::windows
{
enum class Kind
{
    Hidden,
    Wx,
    Remote,
    Desktop,
    // Another program's X window (xid), met through the window lists.
    Foreign,
};

struct Entry
{
    Kind kind = Kind::Hidden;
    std::wstring title;
    std::wstring className;
    DWORD style = 0;
    DWORD exStyle = 0;
    WNDPROC proc = nullptr;
    HWND parent = nullptr;
    RECT rect{};
    unsigned long xid = 0;
    wxWindow* wx = nullptr;
    // The client area of a top-level window with scroll bars: a child of wx that holds the
    // bars, the backing pixels and the mouse input.
    wxWindow* client = nullptr;
    // The outer size SetWindowPos asked of a top-level window, to be given again once the
    // window manager's frame is known (wx cannot count the frame before that).
    SIZE requestedOuter{};
    // Where SetWindowPos last put it (root coordinates), which the manager may not have honoured
    // before the window was mapped; none before it was asked.
    std::optional<POINT> requestedAt;
    bool fitOuter = false;
    bool madeHere = false;
    // Dialog controls, drawn by wx or by the dialog code: they get no backing pixels,
    // whose paint handler would take their drawing over.
    bool selfDrawn = false;
    bool destroying = false;
    // A selection window over the screen (IsSelectionPopup): override-redirect, so the layer
    // gives it the keyboard focus when it is shown and delivers its keys itself.
    bool selection = false;
    // A drop-down list's window height, which is its list's height, as on Windows: the
    // field itself stays one line high (0 for every other window).
    int listHeight = 0;
    // An owned popup over the screen (IsOwnedPopup): override-redirect, focused by the layer
    // when shown; sizable by its border when it has WS_THICKFRAME.
    bool popup = false;
    bool sizable = false;
    // A control that delivers its keys itself (DeliverOwnKeys).
    bool keysHere = false;
    // TrackMouseEvent asked for WM_MOUSELEAVE.
    bool trackLeave = false;
    // An edit: its procedure may answer WM_NCCALCSIZE with a client area that leaves a strip
    // (AllowFrame). Once one did, frame hosts it: a window of the whole rectangle whose part
    // beside the text is the strip (wx then is the text, inside frame).
    bool framed = false;
    wxWindow* frame = nullptr;
    // The sizing-border drag under way: the edges it moves (kEdge...), where it began (root
    // coordinates) and the window rectangle then.
    int dragEdges = 0;
    POINT dragStart{};
    RECT dragRect{};
    // A child's id (GWLP_ID), the value of GWLP_USERDATA and a dialog's DWLP_MSGRESULT.
    int id = 0;
    LONG_PTR userData = 0;
    LONG_PTR messageResult = 0;
    // WM_SETICON's small and big icon (the caller keeps them alive and owns them).
    HICON icons[2]{};
    std::unique_ptr<CWindowTransportListener> listener;
    // The hidden window's own address, which every instance has even when another holds
    // the title's (WindowTransport.h).
    std::unique_ptr<CWindowTransportListener> ownListener;
    // Cleared when the window goes, so that transport threads waiting for it give up.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
};

extern std::recursive_mutex g_lock;
// By handle; handles grow with creation, so the table's order is creation order.
extern std::map<uintptr_t, std::shared_ptr<Entry>> g_windows;

inline HWND ToHandle(uintptr_t id)
{
    return reinterpret_cast<HWND>(id);
}

inline uintptr_t ToId(HWND window)
{
    return reinterpret_cast<uintptr_t>(window);
}

// The entry of a handle, or null; LookupOrFail also sets ERROR_INVALID_WINDOW_HANDLE then.
std::shared_ptr<Entry> Lookup(HWND window);
std::shared_ptr<Entry> LookupOrFail(HWND window);
// Enters a window under a new handle, never one given before.
HWND AddEntry(std::shared_ptr<Entry> entry);
void Forget(HWND window);
} // namespace snap::windows
