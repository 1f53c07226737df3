// CFilePathMsg: a static that shows a message with a path in it on one line. Its window
// text is the path; the message template (given at construction) has "{1}" where the path
// goes (without one the text is the path alone). The path is compacted (PathCompactPathEx,
// its end kept, "..." for the middle) a character at a time until the whole text, measured
// in the control's font with DrawText's DT_CALCRECT, is no wider than the client area, or
// down to one character. Texts are measured with the dialog measurer
// (framework/DialogMeasure.h). GUI thread only.
#pragma once

#include "platform/mfc/Static.h"
#include "platform/win32/gdi/GdiFont.h"

#include <string>

class CFilePathMsg : public CStatic
{
public:
    explicit CFilePathMsg(LPCWSTR messageTemplate = L"");
    const std::wstring& GetTemplate() const { return m_template; }
    void SetTemplate(LPCWSTR messageTemplate) { m_template = messageTemplate ? messageTemplate : L""; }

    // The text shown for path in font in a client area width pixels wide.
    static std::wstring Compose(const std::wstring& messageTemplate, const std::wstring& path,
                                const LOGFONTW& font, int width);

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    std::wstring m_template;
};
