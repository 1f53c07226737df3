// CWnd as far as the application object needs it: the window's handle. The window classes
// themselves come with the window layer.
#pragma once

#include "platform/mfc/Object.h"
#include "platform/win32/WinTypes.h"

class CWnd : public CObject
{
public:
    HWND m_hWnd = nullptr;
};

// The handle of a window that may be null, as MFC's GetSafeHwnd answers.
inline HWND SafeHwnd(const CWnd* window)
{
    return window ? window->m_hWnd : nullptr;
}
