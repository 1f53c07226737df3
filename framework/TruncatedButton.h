// CTruncatedButton: a button whose caption is shortened to its width (the client width less
// 5 pixels, with the button's font) by the path rule of PathCompactPath - the end is kept
// and "..." stands for the middle - while its tool tip shows the whole caption. A caption
// that fits leaves the tool tip as it was. Texts are measured with the dialog measurer
// (framework/DialogMeasure.h). GUI thread only.
#pragma once

#include "platform/mfc/Static.h"
#include "platform/mfc/ToolTipCtrl.h"
#include "platform/win32/gdi/GdiFont.h"

#include <string>

class CTruncatedButton : public CButton
{
public:
    const std::wstring& GetFullCaption() const { return m_caption; }
    const CToolTipCtrl& GetToolTip() const { return m_toolTip; }
    BOOL PreTranslateMessage(MSG* msg) override;

    // The caption shortened to width pixels in font.
    static std::wstring ShortCaption(const std::wstring& caption, const LOGFONTW& font, int width);

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void EnsureToolTip();

    std::wstring m_caption;
    CToolTipCtrl m_toolTip;
};
