// A toolbar window for tests of the capture side: nothing shows, and the last frame
// rectangle is kept as the real toolbar keeps it (400 by 300 in the middle of the screen at
// first). Tests derive from it for what they watch.
#pragma once

#include "capture/CaptureFrameWnd.h"
#include "capture/CaptureWindows.h"

namespace snaptest
{
class ToolBarStub : public IToolBarWindow
{
public:
    bool Show(bool) override { return false; }
    void Refresh() override {}
    void Update() override {}
    bool Destroy() override { return true; }
    void OpenImageFiles(const wchar_t*) override {}
    void UpdateButtons() override {}
    void EnableToolTips(bool) override {}
    int ShowColourDialog(COLORREF&) override { return 5101; }
    BOOL MessageHook(MSG*) override { return TRUE; }
    HWND GetHandle() override { return nullptr; }
    RECT GetLastFrameRect() override { return m_frame; }
    void SetLastFrameRect(const RECT& rect) override { m_frame = rect; }

    RECT m_frame = snap::DefaultCaptureFrameRect();
};
} // namespace snaptest
