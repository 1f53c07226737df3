#include "capture/ShellIconWnd.h"

#include "capture/CaptureToolApp.h"
#include "capture/HandOverBlock.h"

BEGIN_MESSAGE_MAP(CShellIconWND, CWnd)
ON_MESSAGE(kTrayCallbackMessage, &CShellIconWND::OnTrayCallback)
ON_MESSAGE(kShowToolbarMessage, &CShellIconWND::OnShowToolbar)
ON_MESSAGE(WM_COPYDATA, &CShellIconWND::OnCopyData)
ON_MESSAGE(WM_HOTKEY, &CShellIconWND::OnHotKeyMessage)
END_MESSAGE_MAP()

BOOL CShellIconWND::PreTranslateMessage(MSG* msg)
{
    if (IToolBarWindow* toolbar = m_app.GetToolBar())
    {
        try
        {
            toolbar->MessageHook(msg);
        }
        catch (...)
        {
        }
    }
    return CWnd::PreTranslateMessage(msg);
}

LRESULT CShellIconWND::OnTrayCallback(WPARAM wParam, LPARAM lParam)
{
    if (wParam == kTrayIconId && lParam == WM_LBUTTONDBLCLK)
        m_app.ShowToolbar(true);
    return 0;
}

LRESULT CShellIconWND::OnShowToolbar(WPARAM, LPARAM)
{
    m_app.ShowToolbar(true);
    return 0;
}

LRESULT CShellIconWND::OnCopyData(WPARAM wParam, LPARAM lParam)
{
    if (wParam != kHandOverMarker)
        return Default();
    const std::wstring text = ReadHandOverBlock(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    if (!text.empty())
        if (IToolBarWindow* toolbar = m_app.GetToolBar())
            toolbar->OpenImageFiles(text.c_str());
    return TRUE;
}

LRESULT CShellIconWND::OnHotKeyMessage(WPARAM wParam, LPARAM lParam)
{
    m_app.OnHotKey(wParam, lParam);
    return 0;
}
