// Visual styles in their Win32 shape (display library): parts of the desktop's look drawn
// through GTK's style context, the way GTK draws its own widgets with the current theme.
//
// Only the class "Window" is known (compared without case), and of it the title-bar
// buttons our windows draw: WP_SYSBUTTON, WP_MINBUTTON (a face without a glyph, which its
// callers cover anyway) and WP_CLOSEBUTTON (a close button shows its cross in the theme's
// colour), each over the title bar's background, in the states CBS_NORMAL, CBS_HOT,
// CBS_PUSHED and CBS_DISABLED.
//
// OpenThemeData fails (nullptr) for another class, without a display that GTK has opened, or
// when SetThemeAppProperties took STAP_ALLOW_CONTROLS away (the seam that turns visual styles
// off, as a desktop without them); callers then draw the classic way. DrawThemeBackground
// paints the part over rect of the device context, clipped to clip when given; E_INVALIDARG
// for another part, a bad handle or an empty rectangle, E_FAIL when the pixels cannot be
// made. The theme data is the caller's until CloseThemeData. GUI thread only.
#pragma once

#include "platform/win32/headless/WinTypes.h"

struct ThemeData;
using HTHEME = ThemeData*;

constexpr int WP_SYSBUTTON = 13;
constexpr int WP_MINBUTTON = 15;
constexpr int WP_CLOSEBUTTON = 18;
constexpr int CBS_NORMAL = 1;
constexpr int CBS_HOT = 2;
constexpr int CBS_PUSHED = 3;
constexpr int CBS_DISABLED = 4;

constexpr DWORD STAP_ALLOW_NONCLIENT = 1;
constexpr DWORD STAP_ALLOW_CONTROLS = 2;
constexpr DWORD STAP_ALLOW_WEBCONTENT = 4;

HTHEME OpenThemeData(HWND window, LPCWSTR classList);
HRESULT DrawThemeBackground(HTHEME theme, HDC hdc, int part, int state, const RECT* rect, const RECT* clip);
HRESULT CloseThemeData(HTHEME theme);
// The process's visual-style switches; all three at start.
void SetThemeAppProperties(DWORD flags);
