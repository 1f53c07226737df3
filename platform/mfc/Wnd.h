// CWnd: an MFC window object over a window of the layer (platform/win32/display/Window.h).
//
// A CWnd made with Create / CreateEx is attached to its window from the window's first
// message on, and detached after WM_NCDESTROY, when PostNcDestroy runs (the object may delete
// itself there). Messages go WindowProc -> OnWndMsg (WM_COMMAND to OnCommand, then the
// message maps) -> DefWindowProc when no entry handled them. The handlers that the ON_WM_
// macros name have default bodies here that do what DefWindowProc does.
//
// FromHandle gives the attached object, or a temporary object (owned by the layer, kept while
// the process lives) for a window that has none. Destroying a CWnd destroys its window.
//
// RunModalLoop runs a nested message loop until EndModalLoop (MessageLoop.h): nested loops
// return innermost first, and a WM_QUIT ends the loop with -1 and is passed on.
// GUI thread only.
#pragma once

#include "platform/mfc/CmdTarget.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/headless/CString.h"

// Messages a control's object gets back from its parent (MFC's reflection).
constexpr UINT WM_REFLECT_BASE = 0xBC00;

class CWnd : public CCmdTarget
{
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    // className nullptr: the framework's default window class (AfxRegisterWndClass(0)).
    virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                        UINT id, void* context = nullptr);
    virtual BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                          CWnd* parent, UINT id, LPVOID param = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();
    // A control of a predefined class ("Button", "Edit", ...) as a child of parent, attached
    // to this object (SubclassWindow); FALSE, with nothing left behind, when it cannot be made.
    BOOL CreateControlWindow(LPCWSTR className, LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent,
                             UINT id);

    // For a pointer that may be null, SafeHwnd below.
    HWND GetSafeHwnd() const { return m_hWnd; }
    static CWnd* FromHandle(HWND window);
    // The attached object only; nullptr for windows without one.
    static CWnd* FromHandlePermanent(HWND window);
    BOOL Attach(HWND window);
    HWND Detach();
    // Attaches the object to an existing window and routes the window's messages through
    // it; Default() and DefWindowProc pass on to the window's previous procedure. FALSE when
    // the window is invalid or has an object already. PreSubclassWindow runs once the object
    // is attached, before its procedure takes the messages.
    BOOL SubclassWindow(HWND window);
    // SubclassWindow on the parent's child of that id.
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    // Gives the window its previous procedure back and detaches.
    HWND UnsubclassWindow();

    void SetWindowText(LPCWSTR text);
    // WM_SETICON / WM_GETICON: the window keeps the handle, the caller owns the icon.
    HICON SetIcon(HICON icon, BOOL bigIcon);
    HICON GetIcon(BOOL bigIcon) const;
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    BOOL ShowWindow(int command);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    // A child in the middle of its parent's client area; a top-level window in the middle of
    // its owner (alternateOwner, else its parent) while that shows, else of the work area of
    // the owner's monitor, kept inside that work area. The size and Z order do not change.
    void CenterWindow(CWnd* alternateOwner = nullptr);
    void GetWindowRect(LPRECT rect) const;
    void GetClientRect(LPRECT rect) const;
    BOOL IsWindowVisible() const;
    CWnd* GetParent() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    BOOL SetForegroundWindow();
    static CWnd* GetDesktopWindow();

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc);
    BOOL KillTimer(UINT_PTR id);
    // Owned by this window; a null caption is the application's name.
    int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = MB_OK);

    // TRUE when the message was handled and goes no further; the base: FALSE.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // The result given to EndModalLoop, or -1.
    virtual int RunModalLoop(DWORD flags = 0);
    virtual void EndModalLoop(int result);
    virtual BOOL ContinueModal();

    // The window procedure of every CWnd's window.
    static LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // TRUE when handled, with the result in *result.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // A WM_COMMAND or WM_NOTIFY of this window (a control) to its parent, or a WM_DRAWITEM
    // for it, shown to this object first as WM_REFLECT_BASE + the message: TRUE when its
    // maps took it.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // After WM_NCDESTROY, the object already detached.
    virtual void PostNcDestroy() {}
    virtual void PreSubclassWindow() {}
    // DefWindowProc of the message being handled.
    LRESULT Default();

    int OnCreate(CREATESTRUCTW* create);
    void OnDestroy();
    void OnClose();
    void OnTimer(UINT_PTR id);
    void OnSetFocus(CWnd* previous);
    void OnKillFocus(CWnd* next);

    DECLARE_MESSAGE_MAP()

    // The window's procedure before SubclassWindow, or null.
    WNDPROC m_pfnSuper = nullptr;

    friend class CDialog;

private:
    MSG m_currentMessage{};
};

// The handle of a window that may be null, as MFC's GetSafeHwnd answers.
inline HWND SafeHwnd(const CWnd* window)
{
    return window ? window->m_hWnd : nullptr;
}

// A window class with CWnd's procedure and the given class style (cursor, brush and icon are
// kept in the class for the windows that draw with them); the same arguments give the same
// name. The name stays valid for the life of the process.
LPCWSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                            HICON icon = nullptr);
