// Window and screen device contexts and painting, in their Win32 shape (display library).
//
// Each of our windows keeps its client area as 32-bit backing pixels: window DCs (GetDC,
// GetWindowDC, BeginPaint) draw on them, and the window shows them through wx whenever wx
// paints it. What a DC draws outside WM_PAINT is shown at once (ReleaseDC need not come
// first), so XOR rubber bands drawn twice leave no trace. The backing pixels outlive
// exposures: uncovering a window shows them again without WM_PAINT. WM_PAINT comes for the
// invalid part only: at first show, after a size change (all of it) and after
// InvalidateRect / RedrawWindow. GetWindowDC of our windows is the client DC: their frames
// are the window manager's. An edit with a non-client strip (Window.h, edit frames) is the
// exception: its GetWindowDC draws on the pixels of its whole rectangle (window
// coordinates), which WM_NCPAINT paints; RedrawWindow with RDW_FRAME | RDW_INVALIDATE
// paints them again (with RDW_UPDATENOW at once).
//
// Screen DCs (GetDC(NULL), GetWindowDC(NULL), CreateDCW(L"DISPLAY", ...) of Gdi.h) read
// the X server's root window, every window on it included, through MIT-SHM (XShmGetImage)
// and, when shared memory is refused, XGetImage; drawing on them writes the root window over
// all windows (IncludeInferiors). Their coordinates are Windows' (Monitor.h): (0, 0) is the
// primary monitor's top-left. HORZRES / VERTRES of a screen DC are the primary monitor's
// size, of a monitor's DC that monitor's. Without an X server they are not made (null).
//
// Windows' regions: SetWindowRgn shapes top-level windows (the X shape of the frame); the
// region then belongs to the system (deleted by the call). Child windows cannot be shaped
// (FALSE, ERROR_NOT_SUPPORTED).
//
// GUI thread only (screen DCs: any thread).
#pragma once

#include "platform/win32/display/Window.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/WinTypes.h"

constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;

struct PAINTSTRUCT
{
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

// window null: the screen.
HDC GetDC(HWND window);
HDC GetWindowDC(HWND window);
int ReleaseDC(HWND window, HDC hdc);

// The DC draws on the invalid part only; the window is valid afterwards. WM_ERASEBKGND goes
// first when the invalid part was marked for erasing; fErase is TRUE when nobody erased.
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// rect null: the whole client area.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
// Sends WM_PAINT at once when part of the window is invalid, and shows the result.
BOOL UpdateWindow(HWND window);
// RDW_INVALIDATE (with rect, region or all), RDW_ERASE, RDW_VALIDATE, RDW_UPDATENOW /
// RDW_ERASENOW; RDW_ALLCHILDREN is not followed to child windows. The desktop window
// (GetDesktopWindow) stands for the screen: with RDW_INVALIDATE | RDW_ALLCHILDREN every window
// in rect (null: the screen), other programs' too, repaints that part as on an exposure (what
// was drawn over it on the screen goes); every shown window of ours is repainted, and the
// call returns once the X server has carried out what the program asked of it (windows
// hidden, frames drawn), so that a screen read after it no longer sees a hidden window.
BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags);
// While a window is locked nothing drawn on it is shown; unlocking shows what was drawn (or
// uncovered) meanwhile. One window at a time: locking a second fails. null unlocks.
BOOL LockWindowUpdate(HWND window);
int SetWindowRgn(HWND window, HRGN region, BOOL redraw);

// DrawEdge: the edges of a three-dimensional frame in the system's colours. The outer edge
// lies on the rectangle's border, the inner one a pixel inside it; raised edges are light at
// the left and top and dark at the right and bottom, sunken ones the other way round.
// BF_ADJUST shrinks the rectangle by the edges drawn.
constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x0001;
constexpr UINT BF_TOP = 0x0002;
constexpr UINT BF_RIGHT = 0x0004;
constexpr UINT BF_BOTTOM = 0x0008;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr UINT BF_ADJUST = 0x2000;
BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags);

namespace snap
{
// Test seam: false makes screen reads skip shared memory and use XGetImage, as they do when
// the server refuses it.
void UseScreenSharedMemory(bool use);

// Memory of at least bytes that the X server writes screen reads into itself (shared with
// it), for a picture that is read from the screen: BitBlt from a screen DC into a top-down
// 32-bit DIB section over it (snap::CreateDIBSectionOnBits) puts the pixels straight into it
// when the copied rectangle is whole rows of the section and nothing clips it; any other copy
// takes the ordinary way. Null without an X server, when it refuses shared memory or with
// UseScreenSharedMemory(false). The memory stays valid until FreeScreenMemory, which keeps
// the last block freed for the next request it can hold. Any thread.
BYTE* AllocateScreenMemory(size_t bytes);
// Hands back memory of AllocateScreenMemory; other pointers and null are ignored.
void FreeScreenMemory(BYTE* memory);
} // namespace snap
