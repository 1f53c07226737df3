/*
 * Binds C++ objects to window handles and routes a window's messages to its object. An object
 * gains its handle either while CreateEx makes the window, when the first message reaches
 * AfxWndProc, or through SubclassWindow, which replaces the procedure of an existing window. From
 * then on a message runs through AfxWndProc, WindowProc and OnWndMsg to the message map, and what
 * stays unhandled goes to the former procedure or the default one. WM_NCDESTROY ends the binding.
 * The handle tables are shared by the process and have no lock, while the creation slot is per
 * thread.
 */
#include "platform/mfc/Wnd.h"

#include "platform/mfc/WinApp.h"
#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/MessageLoop.h"
#include "platform/win32/headless/WinFormat.h"

#include <map>
#include <memory>
#include <set>

namespace
{
// Holds attached objects without owning them. The second table owns the wrappers that FromHandle
// makes for windows that have no object.
std::map<HWND, CWnd*> g_permanent;
std::map<HWND, std::unique_ptr<CWnd>> g_temporary;
// The object whose window is being made: its first message attaches it.
thread_local CWnd* t_creating = nullptr;
} // namespace

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::~CWnd()
{
    // A temporary wrapper has a handle but no entry in the permanent table, so its destruction
    // leaves the window alone. For an attached object the overrides of derived classes no longer
    // run at this point, so a class that needs them during destruction must destroy its window
    // earlier.
    const auto it = m_hWnd ? g_permanent.find(m_hWnd) : g_permanent.end();
    if (it != g_permanent.end() && it->second == this)
        DestroyWindow();
}

LPCWSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon)
{
    // The set keeps its strings at fixed addresses, so the returned pointer stays valid as more
    // names are added. The same style, cursor, brush and icon give the same name, which is
    // registered once.
    static std::set<std::wstring> names;
    const std::wstring name = snap::FormatWin(L"Afx:%x:%p:%p:%p", classStyle, static_cast<void*>(cursor),
                                              static_cast<void*>(background), static_cast<void*>(icon));
    const auto [it, added] = names.insert(name);
    if (added)
    {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = classStyle;
        wc.lpfnWndProc = &CWnd::AfxWndProc;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hIcon = icon;
        wc.hCursor = cursor;
        wc.hbrBackground = background;
        wc.lpszClassName = it->c_str();
        RegisterClassExW(&wc);
    }
    return it->c_str();
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  void*)
{
    return CreateEx(0, className, windowName, style, rect, parent, id);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param)
{
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, SafeHwnd(parent),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU idOrMenu, LPVOID param)
{
    if (m_hWnd)
    {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    // Creation can nest, for example when a WM_CREATE handler makes a child window, so the
    // previous value is put back afterwards.
    CWnd* const outer = t_creating;
    t_creating = this;
    const HWND window =
        CreateWindowExW(exStyle, className ? className : AfxRegisterWndClass(0), windowName, style, x, y,
                        width, height, parent, idOrMenu, AfxGetInstanceHandle(), param);
    t_creating = outer;
    // A handle alone is not enough: the object must have been attached by AfxWndProc during
    // creation and still be attached now.
    return window && m_hWnd == window ? TRUE : FALSE;
}

BOOL CWnd::CreateControlWindow(LPCWSTR className, LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent,
                               UINT id)
{
    if (m_hWnd)
    {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    // A control class brings its own window procedure, so the control is made first and subclassed
    // afterwards. Messages sent during its creation therefore do not reach this object.
    const HWND control =
        CreateWindowExW(0, className, text, style, rect.left, rect.top, rect.right - rect.left,
                        rect.bottom - rect.top, SafeHwnd(parent),
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), AfxGetInstanceHandle(), nullptr);
    if (!control)
        return FALSE;
    if (!SubclassWindow(control))
    {
        ::DestroyWindow(control);
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    // Both values are read before the call because the object may be gone when it returns.
    const HWND window = m_hWnd;
    const bool attached = FromHandlePermanent(window) == this;
    const BOOL destroyed = ::DestroyWindow(window);
    // WM_NCDESTROY detached an attached object, which may have deleted itself in PostNcDestroy:
    // only an entry still in the table shows that it lives.
    if (attached && FromHandlePermanent(window) != this)
        return destroyed;
    // A window of another process, or one whose procedure is not ours, leaves no message behind.
    if (m_hWnd == window && !IsWindow(window))
        Detach();
    return destroyed;
}

CWnd* CWnd::FromHandle(HWND window)
{
    if (!window)
        return nullptr;
    if (CWnd* permanent = FromHandlePermanent(window))
        return permanent;
    // The wrapper is kept in the table, so repeated calls for a handle without an attached object
    // return the same pointer.
    std::unique_ptr<CWnd>& temporary = g_temporary[window];
    if (!temporary)
    {
        temporary = std::make_unique<CWnd>();
        temporary->m_hWnd = window;
    }
    return temporary.get();
}

CWnd* CWnd::FromHandlePermanent(HWND window)
{
    const auto it = g_permanent.find(window);
    return it == g_permanent.end() ? nullptr : it->second;
}

BOOL CWnd::Attach(HWND window)
{
    // Keeps the relation one to one: an object holds at most one window and a window has at most
    // one attached object. The window procedure is not touched here.
    if (!window || m_hWnd || g_permanent.count(window))
        return FALSE;
    g_permanent[window] = this;
    m_hWnd = window;
    return TRUE;
}

HWND CWnd::Detach()
{
    const HWND window = m_hWnd;
    if (window)
    {
        // Only the binding is dropped. A subclassed window keeps AfxWndProc as its procedure
        // unless UnsubclassWindow is used instead.
        g_permanent.erase(window);
        m_hWnd = nullptr;
    }
    m_pfnSuper = nullptr;
    return window;
}

void CWnd::SetWindowText(LPCWSTR text)
{
    ::SetWindowTextW(m_hWnd, text);
}

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon)
{
    return reinterpret_cast<HICON>(
        ::SendMessageW(m_hWnd, WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

HICON CWnd::GetIcon(BOOL bigIcon) const
{
    return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, WM_GETICON, bigIcon ? ICON_BIG : ICON_SMALL, 0));
}

void CWnd::GetWindowText(CString& text) const
{
    const int length = ::GetWindowTextLengthW(m_hWnd);
    // One extra character leaves room for the terminator: for "abc" the length is 3, the buffer 4
    // and the copied count 3, so the resize drops the terminator. A failed read gives an empty
    // string.
    std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(m_hWnd, buffer.data(), length + 1);
    buffer.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    text = buffer.c_str();
}

int CWnd::GetWindowTextLength() const
{
    return ::GetWindowTextLengthW(m_hWnd);
}

BOOL CWnd::ShowWindow(int command)
{
    return ::ShowWindow(m_hWnd, command);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    return ::SetWindowPos(m_hWnd, SafeHwnd(insertAfter), x, y, cx, cy, flags);
}

void CWnd::GetWindowRect(LPRECT rect) const
{
    ::GetWindowRect(m_hWnd, rect);
}

void CWnd::GetClientRect(LPRECT rect) const
{
    ::GetClientRect(m_hWnd, rect);
}

BOOL CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd);
}

CWnd* CWnd::GetParent() const
{
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::SetFocus()
{
    return FromHandle(::SetFocus(m_hWnd));
}

CWnd* CWnd::GetFocus()
{
    return FromHandle(::GetFocus());
}

BOOL CWnd::SetForegroundWindow()
{
    return ::SetForegroundWindow(m_hWnd);
}

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    WINDOWINFO self{};
    self.cbSize = sizeof self;
    if (!::GetWindowInfo(m_hWnd, &self))
        return;
    const HWND parent = ::GetParent(m_hWnd);
    // Only a true child is centred in its parent's client area. Top-level windows go to the owner
    // branch, where the alternate owner takes precedence.
    if (!(self.dwStyle & WS_CHILD) || !parent || parent == ::GetDesktopWindow())
    {
        snap::CentreOnOwner(m_hWnd, alternateOwner ? alternateOwner->m_hWnd : parent);
        return;
    }
    // A child: in the middle of the parent's client area, in the parent's client coordinates.
    const RECT window = self.rcWindow;
    RECT area{};
    ::GetClientRect(parent, &area);
    // A child of 300 by 200 in a client area of 500 by 400 lands at (500 - 300) / 2 = 100 and (400
    // - 200) / 2 = 100. A child larger than the area gets a negative position and overhangs on
    // both sides.
    const int width = window.right - window.left, height = window.bottom - window.top;
    ::SetWindowPos(m_hWnd, nullptr, area.left + (area.right - area.left - width) / 2,
                   area.top + (area.bottom - area.top - height) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CWnd* CWnd::GetDesktopWindow()
{
    return FromHandle(::GetDesktopWindow());
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    return ::SetTimer(m_hWnd, id, elapseMs, proc);
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    return ::KillTimer(m_hWnd, id);
}

int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type)
{
    CWinApp* app = AfxGetApp();
    return ::MessageBoxW(m_hWnd, text, caption ? caption : (app ? app->m_pszAppName : nullptr), type);
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

int CWnd::RunModalLoop(DWORD)
{
    // The loop is identified by the window handle, so EndModalLoop and ContinueModal must be
    // called on the object of the same window.
    return snap::RunModalMessageLoop(m_hWnd);
}

void CWnd::EndModalLoop(int result)
{
    snap::EndModalMessageLoop(m_hWnd, result);
}

BOOL CWnd::ContinueModal()
{
    return snap::IsModalMessageLoopRunning(m_hWnd) ? TRUE : FALSE;
}

LRESULT CWnd::AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* target = FromHandlePermanent(window);
    // Attaches the object at the first message of its window, so that handlers for creation
    // messages already run in it. Once it has a handle the condition fails, and other windows
    // without an object get default handling.
    if (!target && t_creating && !t_creating->m_hWnd)
    {
        target = t_creating;
        target->Attach(window);
    }
    if (!target)
        return DefWindowProcW(window, message, wParam, lParam);
    const LRESULT result = target->WindowProc(message, wParam, lParam);
    if (message == WM_NCDESTROY)
    {
        // WM_NCDESTROY is the last message of a window. Detaching comes first because
        // PostNcDestroy may delete the object, after which target must not be used.
        target->Detach();
        target->PostNcDestroy();
    }
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handling one message can send another to the same window. The outer message is saved and
    // restored so that a later Default in the outer handler still passes on its own message.
    const MSG outer = m_currentMessage;
    const HWND window = m_hWnd;
    m_currentMessage = MSG{window, message, wParam, lParam, 0, POINT{}};
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    // A window destroyed while it handled the message (WM_CLOSE) may have taken its object with
    // it in PostNcDestroy: only an object still attached to its window is touched again.
    if (FromHandlePermanent(window) == this)
        m_currentMessage = outer;
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND && OnCommand(wParam, lParam))
    {
        *result = 1;
        return TRUE;
    }
    // An owner-drawn control draws itself in its own object.
    if (message == WM_DRAWITEM && lParam)
        if (CWnd* child = FromHandlePermanent(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem);
            child && child != this && child->OnChildNotify(message, wParam, lParam, result))
            return TRUE;
    return DispatchToMessageMap(message, wParam, lParam, result);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A subclassed window has its former procedure here, which gives a control its normal
    // behaviour. Windows created through CreateEx have none and use the system default.
    if (m_pfnSuper)
        return CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return DefWindowProcW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::SubclassWindow(HWND window)
{
    if (!IsWindow(window) || !Attach(window))
        return FALSE;
    // Runs with the handle attached but the old procedure still installed, so messages sent from
    // an override go straight to the control.
    PreSubclassWindow();
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::AfxWndProc)));
    // If the window already used AfxWndProc, keeping it as the former procedure would make
    // DefWindowProc call back into WindowProc without end.
    if (m_pfnSuper == &CWnd::AfxWndProc)
        m_pfnSuper = nullptr;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    const HWND item = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
    return item ? SubclassWindow(item) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    // The old procedure must be restored before Detach, which clears the pointer to it.
    if (m_hWnd && m_pfnSuper)
        SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The offset lets a control's message map tell a message reflected by its parent from the same
    // message sent to the control itself.
    return DispatchToMessageMap(WM_REFLECT_BASE + message, wParam, lParam, result);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM)
{
    // The low word is the command or control id and the high word the notification code:
    // 0x00010064 gives id 100 and code 1.
    return OnCmdMsg(LOWORD(wParam), HIWORD(wParam));
}

LRESULT CWnd::Default()
{
    // Passes on the message as it arrived, so changes a handler makes to its own parameters have
    // no effect here. It is meant to be called while a message is being handled.
    return DefWindowProc(m_currentMessage.message, m_currentMessage.wParam, m_currentMessage.lParam);
}

int CWnd::OnCreate(CREATESTRUCTW*)
{
    // The result decides whether creation goes on: -1 makes the window creation fail.
    return static_cast<int>(Default());
}

void CWnd::OnDestroy()
{
    Default();
}

void CWnd::OnClose()
{
    // Default handling of WM_CLOSE destroys the window, so an override that does not call this
    // keeps it open.
    Default();
}

void CWnd::OnTimer(UINT_PTR)
{
    Default();
}

void CWnd::OnSetFocus(CWnd*)
{
    // For a subclassed control this reaches its own procedure, so an override that skips it also
    // skips the control's focus handling, such as an edit's caret.
    Default();
}

void CWnd::OnKillFocus(CWnd*)
{
    Default();
}
