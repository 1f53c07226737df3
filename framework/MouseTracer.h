// CMouseTracer: a picture static with two rectangular hover regions (client coordinates):
// the preview's target (140, 118, 185 x 125; command 1, text item "PreviewTarget") and its
// source (41, 23, 185 x 125; command 0, "PreviewSource"), in that order - where they
// overlap the first wins. Over a region the cursor is the hand and the tool tip shows the
// region's text, translated with the translator its maker gives; elsewhere the arrow and no tip. A click in a
// region sends the parent WM_USER + 101 with the region's command and this window's handle; a hover timer
// (100 ms) puts the arrow back once the pointer has left the control.
// GUI thread only.
#pragma once

#include "framework/Translator.h"

#include "platform/mfc/Static.h"
#include "platform/mfc/ToolTipCtrl.h"

#include <string>
#include <vector>

constexpr UINT kMouseTracerNotify = WM_USER + 101;

struct HoverRegion
{
    RECT rect;
    int command;
    int reserved;
    std::wstring toolTip;
};

class CMouseTracer : public CStatic
{
public:
    static constexpr UINT_PTR kHoverTimer = 1;

    explicit CMouseTracer(const snap::Translator& translate = {});
    ~CMouseTracer() override;

    // The first region holding the point (client coordinates), or null.
    const HoverRegion* FindRegion(POINT point) const;
    const std::vector<HoverRegion>& GetRegions() const { return m_regions; }
    // Stores the cursor shown over the control; none means the hand.
    void SetCursor(HCURSOR cursor);
    HCURSOR GetShownCursor() const { return m_cursor; }
    const CToolTipCtrl& GetToolTip() const { return m_toolTip; }

    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void PreSubclassWindow() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void OnMouseMove(POINT point);
    POINT CursorInClient() const;

    std::vector<HoverRegion> m_regions;
    CToolTipCtrl m_toolTip;
    HCURSOR m_cursor = nullptr;
    HCURSOR m_arrow = nullptr;
    HCURSOR m_hand = nullptr;
};
