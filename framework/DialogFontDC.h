// CDialogFontDC: the default GUI font as the dialogs built from descriptions use it, with
// its point size. The stock DEFAULT_GUI_FONT (SYSTEM_FONT when that is missing) gives the
// face; the point size is |height| × 72 ÷ LOGPIXELSY, rounded (10 when the font cannot be
// read); the font's height is multiplied by 1.2 with enlarge and then by (size + 1) ÷ 2.
//
// Fonts and the screen are read through the dialog measurer (DialogMeasure.h), so the
// object is short-lived and holds no device context of its own yet: the measurer draws
// nothing, it measures in the font given (GetFont). The device context argument is kept
// for callers that pass one and is not drawn on.
#pragma once

#include "platform/win32/gdi/GdiFont.h"
#include "platform/win32/headless/WinTypes.h"

#include <string>

class CDialogFontDC
{
public:
    CDialogFontDC(bool enlarge, int size, HDC dc = nullptr);

    // The font selected: the copy with its height scaled.
    const LOGFONTW& GetFont() const { return m_font; }
    // The point size of the stock font (before the scaling).
    int GetPointSize() const { return m_pointSize; }
    std::wstring GetFaceName() const { return m_font.lfFaceName; }
    HDC GetDC() const { return m_dc; }

private:
    LOGFONTW m_font{};
    int m_pointSize = 10;
    HDC m_dc;
};
