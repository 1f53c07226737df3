// Windows and messages in their Win32 shape, over wxWidgets and X11.
//
// HWND is a key into the layer's window table; keys are never reused, so a handle of a
// destroyed window stays invalid (ERROR_INVALID_WINDOW_HANDLE). A table entry is one of:
// - a hidden message window: CreateWindowExW of a top-level window with no style bits at all
//   (or the parent HWND_MESSAGE). It is a plain unmapped X window with its title set, never
//   shown, and it serves its title to our other processes (WindowTransport.h), so FindWindowW
//   finds it from there. ShowWindow on it changes nothing.
// - a wx window: made by CreateWindowExW for any other style (WS_CHILD a wxWindow in the
//   parent's wx window, else a wxFrame; with WS_HSCROLL / WS_VSCROLL the frame's client area
//   is a child with scroll bars, ScrollBar.h), or a wx window of wx code registered with
//   snap::GetWindowHandle (WxWindowHandle.h). Closing, sizing, focus and mouse input of
//   windows made here arrive as WM_CLOSE, WM_SIZE, WM_SETFOCUS / WM_KILLFOCUS and mouse
//   messages.
// - a window of another of our processes, as FindWindowW hands it out: it carries the title
//   only; PostMessageW, SendMessageW with WM_COPYDATA and SendMessageTimeoutW go over the
//   transport. A send waits at most 10 s (SendMessageW) or its timeout, then fails with
//   ERROR_TIMEOUT and a result of 0. Other messages are not sent across processes
//   (ERROR_NOT_SUPPORTED).
// - the desktop window (GetDesktopWindow): the screen; WM_SYSCOMMAND with SC_HOTKEY and a
//   window handle as lParam asks the window manager to activate that window.
// - another program's X window, as the window lists (WindowList.h) hand it out. SetWindowPos
//   gives it a new size in its place only (SWP_NOMOVE | SWP_NOZORDER, else ERROR_NOT_SUPPORTED),
//   asked of the window manager and kept within its size hints; GWL_STYLE holds
//   WS_THICKFRAME unless the hints fix its size, and the style bits one of our programs
//   published on its X window ("_SNAP_WINDOW_STYLE", one 32-bit CARDINAL: WS_VSCROLL,
//   SBS_VERT); a window that publishes no style holds WS_VSCROLL as long as input can be
//   played to it, as it is then scrolled as a person scrolls it (below). WM_GETMINMAXINFO sets the minimum
//   tracking size from the hints' minimum (the frame included) where they have one; ShowWindow takes
//   SW_RESTORE only (out of the maximized state, mapped). Messages whose parameters are values (WM_VSCROLL,
//   WM_HSCROLL, mouse and key messages) go over the transport to the window's own address under its title,
//   when one of our programs listens there (WindowTransport.h; a scroll message's control handle arrives as
//   the X window it stands for), except WM_VSCROLL to a window that published no scroll bar or style: that is
//   played as wheel and key input over it and returns once its content has settled (detail/ForeignScroll.h;
//   0, and FALSE from SendMessageTimeoutW for a code it cannot play). Where none listens, and for other
//   messages, ERROR_NOT_SUPPORTED.
//
// From our other processes (through the transport, at a title or a window's own address) a
// window takes only messages that carry no address of the sender's memory: WM_COPYDATA, whose
// block comes in the frame, WM_NULL, WM_CLOSE, WM_QUIT, WM_COMMAND without a control, the
// value messages above and the programs' own messages (WM_APP to 0xBFFF, which therefore
// carry values only). Any other message is dropped, sent or posted.
//
// One message loop, wx's (MessageLoop.h). PostMessageW queues in order; messages are
// dispatched one at a time from wx's loop (any loop that runs, nested ones too), each first
// shown to the loop's message filter. A message posted to a window that is destroyed before
// its turn is dropped. WM_TIMER is made by a wx timer when it fires and goes the same way.
//
// Threads: windows belong to the GUI thread (wx's main thread). PostMessageW and
// SendMessageW may be called from any thread; a send from another thread is handed to the
// GUI thread and waits for the result (the caller must not hold up the GUI thread meanwhile).
// Every other function is for the GUI thread.
//
// Shown and moved: ShowWindow sends WM_SHOWWINDOW (wParam TRUE or FALSE) to our windows when
// their visibility changes, before the change (windows made with WS_VISIBLE get it too);
// SetWindowPos sends WM_WINDOWPOSCHANGED (a WINDOWPOS) afterwards.
//
// Popups over the screen: a top-level WS_POPUP without a caption and with WS_EX_TOPMOST |
// WS_EX_TOOLWINDOW is override-redirect (no window manager places, frames or focuses it)
// when it has no sizing border and no parent (a selection window: it takes the focus when
// shown and the layer delivers its keys to it), or when it has an owner or WS_THICKFRAME
// (an owned popup: shown with activation it takes the keyboard focus, its controls get
// their keys as usual, and SetFocus on a control in it gives it the focus). With
// WS_THICKFRAME the outer kSizingBorder pixels of its client area are its sizing border:
// a left-button drag there (the pointer shows the sizing arrows over it) sizes the window
// by that edge or corner, as SetWindowPos would, and never reaches the window as mouse
// messages. Its window and client rectangles are the same. No size the user drags, nor one
// given by SetWindowPos, goes below the WM_GETMINMAXINFO minimum tracking size.
constexpr int kSizingBorder = 4;

// Edit frames: an edit control (class "Edit" of the dialog stand-in) hears WM_NCCALCSIZE
// (wParam TRUE, an NCCALCSIZE_PARAMS) whenever SetWindowPos sizes it, and with
// SWP_FRAMECHANGED (with SWP_NOMOVE | SWP_NOSIZE: in place). When its procedure
// answers a client area smaller than the window, the text goes into a host window of the
// edit's whole rectangle and sits at that client area; the rest is the edit's non-client
// strip: GetWindowRect is the whole field, GetClientRect and ClientToScreen the text's.
// The strip is drawn by WM_NCPAINT, with GetWindowDC a DC over the whole window rectangle
// (window coordinates; the text covers its client part); RedrawWindow with RDW_FRAME paints
// it again. Over the strip the mouse asks WM_NCHITTEST (lParam screen coordinates; the
// default answer HTBORDER, HTCLIENT over the text) and arrives as WM_NCMOUSEMOVE,
// WM_NCLBUTTONDOWN, WM_NCLBUTTONDBLCLK and WM_NCLBUTTONUP with the hit code as wParam and
// screen coordinates as lParam (an answer of HTCLIENT makes it the client message, one of
// HTNOWHERE drops it); while the edit holds the mouse capture (SetCapture) it arrives as
// the client messages instead, in client coordinates, wherever the pointer is.
// WM_MOUSELEAVE (TrackMouseEvent) comes when the pointer leaves the whole field. Showing,
// hiding, enabling and destroying the edit take the host along.

// Focus: the layer keeps its own focus window. SetFocus sends WM_KILLFOCUS to the window
// that loses it and WM_SETFOCUS to the one that gains it, each with the other's handle.
// When the program as a whole gains or loses the keyboard focus (another program's window is
// activated), every top-level window made here, owned popups included, gets WM_ACTIVATEAPP
// with wParam TRUE or FALSE.
//
// Mouse wheel: each notch of a vertical wheel (X buttons 4 and 5) over a window made here is
// one WM_MOUSEWHEEL of delta +120 (away from the user) or -120, sent as Windows sends it to
// the focus window when that is a window made here, else to the window under the pointer;
// wParam holds the delta in its high word and the MK_ keys in its low word, lParam the
// pointer in screen coordinates. DefWindowProc hands it on to the parent.
//
// Characters: a key pressed in a selection window (an override-redirect popup that the layer
// gives its keys) that types a character without Ctrl or Alt also gives WM_CHAR with the
// character, after its WM_KEYDOWN, as TranslateMessage would.
#pragma once

#include "platform/win32/headless/ShowCommands.h"
#include "platform/win32/headless/WinTypes.h"

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_GETICON = 0x007F;
constexpr UINT WM_SETICON = 0x0080;
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr short WHEEL_DELTA = 120;
constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM wParam)
{
    return static_cast<short>(HIWORD(wParam));
}
constexpr UINT WM_MOUSEFIRST = WM_MOUSEMOVE;
constexpr UINT WM_MOUSELAST = 0x020E;
constexpr UINT WM_HOTKEY = 0x0312;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_HOTKEY = 0xF150;

constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_SAVEBITS = 0x0800;

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
// Windows' own blits of a moved window's pixels; every window here is repainted whole.
constexpr UINT SWP_NOCOPYBITS = 0x0100;

#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_TOPMOST (reinterpret_cast<HWND>(-1))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(-2))
#define HWND_MESSAGE (reinterpret_cast<HWND>(-3))

constexpr UINT SMTO_NORMAL = 0x0000;
constexpr UINT SMTO_BLOCK = 0x0001;
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;

// WM_SETCURSOR's hit-test code for the client area (the low word of lParam; the high word
// is the mouse message). A handler that sets the cursor answers TRUE.
constexpr WORD HTCLIENT = 1;
// WM_NCHITTEST's other answers used here: outside the window, and its border.
constexpr WORD HTNOWHERE = 0;
constexpr WORD HTBORDER = 18;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

struct MSG
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

// WM_WINDOWPOSCHANGED's lParam: where SetWindowPos put the window (for a top-level window
// screen coordinates, for a child its parent's client coordinates) and its flags.
struct WINDOWPOS
{
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};

// WM_NCCALCSIZE's lParam when wParam is TRUE: rgrc[0] comes as the window's rectangle (its
// parent's client coordinates) and goes back as its client area's; rgrc[1] and rgrc[2] are
// the same rectangle, lppos the placing that asked.
struct NCCALCSIZE_PARAMS
{
    RECT rgrc[3];
    WINDOWPOS* lppos;
};

// WM_GETMINMAXINFO's lParam. Top-level windows get it once, after WM_CREATE, with every field
// 0; the minimum tracking size is the smallest size the user can give the window (frame
// included), a maximum tracking size above 0 the largest.
struct MINMAXINFO
{
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

struct WNDCLASSEXW
{
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
};

struct CREATESTRUCTW
{
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

// The class name is kept without case; a second registration of a name fails with
// ERROR_CLASS_ALREADY_EXISTS. The atom, or 0.
ATOM RegisterClassExW(const WNDCLASSEXW* wc);
BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* wc);

// The class's procedure receives WM_CREATE (a CREATESTRUCTW as lParam) before the call
// returns; -1 from it destroys the window and the result is nullptr. With WS_VISIBLE the
// window is shown afterwards.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Children first; each window gets WM_DESTROY, then loses its timers, its title service and
// its native window, then gets WM_NCDESTROY as its last message.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL IsWindowVisible(HWND window);
// Whether the window was visible before.
BOOL ShowWindow(HWND window, int command);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// Screen coordinates.
BOOL GetWindowRect(HWND window, LPRECT rect);

constexpr DWORD WS_ACTIVECAPTION = 0x0001;
struct WINDOWINFO
{
    DWORD cbSize;
    RECT rcWindow;
    RECT rcClient;
    DWORD dwStyle;
    DWORD dwExStyle;
    DWORD dwWindowStatus;
    UINT cxWindowBorders;
    UINT cyWindowBorders;
    ATOM atomWindowType;
    WORD wCreatorVersion;
};
using PWINDOWINFO = WINDOWINFO*;
// The window and client rectangles (screen coordinates) and the style bits as GetWindowLongPtrW
// gives them (Dialog.h); for another program's window that includes the style it published.
BOOL GetWindowInfo(HWND window, PWINDOWINFO info);
BOOL GetClientRect(HWND window, LPRECT rect);
// Client coordinates of the window to screen coordinates, in place.
BOOL ClientToScreen(HWND window, LPPOINT point);
BOOL SetWindowTextW(HWND window, LPCWSTR text);
// Copies at most size - 1 characters and a terminator; the length copied.
int GetWindowTextW(HWND window, LPWSTR buffer, int size);
int GetWindowTextLengthW(HWND window);
HWND GetParent(HWND window);
// Its window rectangle is the screen, its client rectangle the size of the work area.
HWND GetDesktopWindow();

// A top-level window by its exact title (any class when className is null; the title
// compares without case for our own windows), first among this process's windows, then
// among our other processes'. nullptr when there is none.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// 0 when the result did not come within timeoutMs (ERROR_TIMEOUT) or the window is invalid;
// else non-zero with the result in *result.
LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeoutMs, PDWORD_PTR result);
// A null window posts to the thread: the message reaches the loop's filter only.
// WM_QUIT ends the loop that dispatches it (MessageLoop.h).
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Calls the window's procedure (or the timer's procedure for a WM_TIMER that names one).
LRESULT DispatchMessageW(const MSG* msg);
// WM_CLOSE destroys the window; WM_SETTEXT / WM_GETTEXT / WM_GETTEXTLENGTH work on its
// title; anything else gives 0.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Screen to client coordinates of a window of the table, in place; FALSE for other windows.
BOOL ScreenToClient(HWND window, LPPOINT point);
// The pointer's screen position, x in the low word and y in the high word (signed). The
// layer answers where the pointer is when it is asked, which for the message being
// handled is where it was then or where it has moved since.
DWORD GetMessagePos();

// With a window: the id given, replacing a timer of that id. Without one: a new id.
// 0 when the window is invalid or there is no wx application.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT_PTR id);

// Raises a wx top-level window and asks the window manager to activate it
// (_NET_ACTIVE_WINDOW as a pager would, so that focus-stealing prevention lets it through).
// FALSE for windows that cannot be shown.
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
// The previous focus window, or nullptr.
HWND SetFocus(HWND window);
HWND GetFocus();
