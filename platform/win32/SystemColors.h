// The system's colours of user-interface elements, in their Win32 shape (display library).
//
// GetSysColor gives, as a COLORREF, the colour the desktop's GTK theme paints the element in
// (through wx); only the elements our code asks for are known:
// - COLOR_WINDOW: the background of windows and text fields;
// - COLOR_BTNFACE: the colour the layer's dialogs really have as their background (the face of
//   the toolkit's panels), so a picture blended over it sits on its dialog without a seam;
//   without a running wx application it is Windows' default face, 0xF0F0F0;
// - COLOR_WINDOWTEXT, COLOR_BTNTEXT: the text of windows and of buttons;
// - COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT: the dark and light edges of raised elements.
// Any other index gives 0 (black), as Windows does for an index it does not know. GUI thread
// (the toolkit's theme is read there).
#pragma once

#include "platform/win32/WinTypes.h"

constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;

DWORD GetSysColor(int index);
