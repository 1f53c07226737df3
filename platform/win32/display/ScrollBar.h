// A window's own scroll bars in their Win32 shape (display library), and scrolling its
// contents.
//
// A top-level window made with WS_HSCROLL or WS_VSCROLL (Window.h) is a wx frame whose client
// is a child window with wx's scroll bars (wxHSCROLL, wxVSCROLL). The bars take client space
// (GTK's overlay bars are switched off when wx starts, WxEntry.h), so GetClientRect and
// WM_SIZE give the area between them, and WM_SIZE comes again whenever showing or hiding a
// bar changes that area. SM_CXVSCROLL and SM_CYHSCROLL (SystemMetrics.h) are the space one
// bar takes.
//
// The layer keeps each bar's SCROLLINFO, in 32 bits: minimum, maximum, page, position and the
// track position of a drag. A bar starts hidden with everything 0. SetScrollInfo changes the
// values only, never whether the bar is shown; ShowScrollBar does that. A shown bar whose
// page covers its whole range shows nothing to scroll, as GTK draws no bar for it. The
// position is kept within minimum .. maximum - max(page - 1, 0).
//
// The user's scrolling arrives as WM_HSCROLL / WM_VSCROLL with the code in the low word of
// wParam (SB_LINEUP ... SB_ENDSCROLL) and, for SB_THUMBTRACK and SB_THUMBPOSITION, the
// position in its high word, cut to 16 bits as Windows does; GetScrollInfo with SIF_TRACKPOS
// gives the full position. The bar's own position does not move until the window sets it.
//
// Other windows of ours (no scroll-bar style, child windows) have no bars: the calls fail
// (0 / FALSE) with ERROR_NO_SCROLLBARS.
//
// Another program's window: GetScrollInfo reads the bar that the program published on its X
// window, a 32-bit INTEGER property of five values (minimum, maximum, page, position, track
// position): "_SNAP_SCROLL_INFO_VERT" for SB_VERT, "_SNAP_SCROLL_INFO_HORZ" for SB_HORZ, and
// "_SNAP_SCROLL_INFO_CTL" for SB_CTL on a window that is a scroll-bar control (class
// "ScrollBar"). Without the property it fails with ERROR_NO_SCROLLBARS (other programs
// publish no figures: their windows are scrolled by input and measured on the screen,
// Window.h); the other calls fail for such windows as well. Its style bits (WS_VSCROLL, SBS_VERT) are
// published the same way (Window.h). GUI thread only.
#pragma once

#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/WinTypes.h"

constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;

constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;

// The style of a scroll-bar control ("ScrollBar" class) that scrolls vertically.
constexpr DWORD SBS_VERT = 0x0001;

constexpr WORD SB_LINEUP = 0;
constexpr WORD SB_LINELEFT = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_LINERIGHT = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGELEFT = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_PAGERIGHT = 3;
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_LEFT = 6;
constexpr WORD SB_BOTTOM = 7;
constexpr WORD SB_RIGHT = 7;
constexpr WORD SB_ENDSCROLL = 8;

constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;

constexpr DWORD ERROR_NO_SCROLLBARS = 1447;

struct SCROLLINFO
{
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;

// The members that fMask names; the position after the change (kept in range).
int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw);
BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info);
// The previous position.
int SetScrollPos(HWND window, int bar, int position, BOOL redraw);
int GetScrollPos(HWND window, int bar);
BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw);
// bar SB_HORZ, SB_VERT or SB_BOTH.
BOOL ShowScrollBar(HWND window, int bar, BOOL show);

// Moves the client pixels inside scroll (null: the client area), clipped to clip (null: no
// further limit), by dx, dy. With SW_INVALIDATE the part uncovered is invalid afterwards
// (marked for erasing with SW_ERASE) and update, when given, receives its bounding box.
// Children are not moved; updateRegion must be null (ERROR_NOT_SUPPORTED). SIMPLEREGION,
// NULLREGION when nothing was uncovered, RGN_ERROR for a window without backing pixels.
int ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN updateRegion,
                   LPRECT update, UINT flags);
