// CColorDivider: the window of a divider line. A colour other than the system's button face
// (COLOR_BTNFACE) fills the whole client area on WM_PAINT; the face colour leaves painting
// to the control. WM_ERASEBKGND takes the default. GUI thread only.
#pragma once

#include "platform/mfc/Static.h"

class CColorDivider : public CButton
{
public:
    explicit CColorDivider(COLORREF color) : m_color(color) {}
    COLORREF GetColor() const { return m_color; }
    // Whether WM_PAINT fills the divider with its colour.
    bool PaintsItsColor() const;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    COLORREF m_color;
};
