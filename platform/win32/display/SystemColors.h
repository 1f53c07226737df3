// The system's colours of user-interface elements, in their Win32 shape (display library).
//
// GetSysColor gives, as a COLORREF, the colour the desktop's GTK theme paints the element in
// (through wx); only the elements our code asks for are known:
// - COLOR_WINDOW: the background of windows and text fields;
// - COLOR_BTNFACE: the colour the layer's dialogs really have as their background (the face of
//   the toolkit's panels), so a picture blended over it sits on its dialog without a seam;
//   without a running wx application it is Windows' default face, 0xF0F0F0.
// - COLOR_3DSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT, COLOR_3DHILIGHT, COLOR_BTNTEXT: the
//   theme's shades of three-dimensional edges and the text on buttons (COLOR_BTNSHADOW and
//   COLOR_BTNHIGHLIGHT are Windows' other names of two of them);
// - COLOR_WINDOWTEXT: the text of windows.
// Any other index gives 0 (black), as Windows does for an index it does not know. GUI thread
// (the toolkit's theme is read there).
#pragma once

#include "platform/win32/headless/WinTypes.h"

constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_3DSHADOW = 16;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_3DHILIGHT = 20;
constexpr int COLOR_BTNSHADOW = COLOR_3DSHADOW;
constexpr int COLOR_BTNHIGHLIGHT = COLOR_3DHILIGHT;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;

DWORD GetSysColor(int index);
