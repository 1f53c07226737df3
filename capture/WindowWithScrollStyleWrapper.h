// A window with a vertical scroll bar of its own (style WS_VSCROLL): scrolled by WM_VSCROLL
// sent to it, measured with its SB_VERT scroll information. Figures that cannot be computed
// (a line step of 0) give neutral values: a count of 0, empty strips, the view as the
// document. See WindowWithScrollBarWrapper.h.
#pragma once

#include "capture/ScrollFigures.h"
#include "capture/WindowWithScrollBarWrapper.h"

class CWindowWithScrollStyleWrapper : public IWindowWithScrollBarWrapper
{
public:
    using IWindowWithScrollBarWrapper::IWindowWithScrollBarWrapper;
    int Accepts(HWND window) override;
    int ScrollToTop() override;
    int ScrollDown() override;
    int GetStepCount() override;
    RECT GetViewRect(RECT& out) override;
    RECT GetDocumentRect(RECT& out) override;
    RECT GetStepStrip(RECT& out) override;
    RECT GetLastStrip(RECT& out) override;
    int ScrollUp() override;
    int CaptureDirect(CxImage&) override { return 0; }
    int IsReady(int) override { return 1; }
    int Detach() override;

private:
    void Scroll(WORD code, int position = 0);
    // The probe's figures over view (filled in); none when the bar cannot be read.
    std::optional<CScrollFigures> Figures(RECT& view, SCROLLINFO* first = nullptr, int* pos1 = nullptr);
};
