// The header that every WM_NOTIFY block starts with: the control that sends it, its id and the
// notification code. The common controls and the property sheets share it.
#pragma once

#include "platform/win32/display/Window.h"

struct NMHDR
{
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR*;
