/*
 * Swaps the path arriving in WM_SETTEXT for the full message, shortened to fit, before the default
 * handling gets it. Fitting happens only there, so a changed template or width shows with the next
 * text set.
 */
#include "framework/FilePathMsg.h"

#include "framework/DialogMeasure.h"
#include "framework/IndexedText.h"
#include "platform/win32/display/DialogBox.h"
#include "platform/win32/headless/PathCompact.h"

#include <vector>

CFilePathMsg::CFilePathMsg(LPCWSTR messageTemplate) : m_template(messageTemplate ? messageTemplate : L"") {}

std::wstring CFilePathMsg::Compose(const std::wstring& messageTemplate, const std::wstring& path,
                                   const LOGFONTW& font, int width)
{
    std::wstring text;
    // The limit counts the terminating null: a 10-character path starts at 14 and is first cut at
    // 10. Stopping at 1 keeps the unsigned counter from wrapping.
    for (size_t limit = path.size() + 4;; --limit)
    {
        std::vector<wchar_t> compact(limit + 1, L'\0');
        PathCompactPathExW(compact.data(), path.c_str(), static_cast<UINT>(limit), 0);
        CString message(messageTemplate.c_str());
        if (!ReplaceIndexedString(message, 1, compact.data()))
            message = compact.data();
        text = message.str();
        const SIZE extent = GetDialogMeasurer().MeasureText(font, text, 0, 0x7FFF);
        if (extent.cx <= width || limit <= 1)
            return text;
    }
}

BOOL CFilePathMsg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_SETTEXT)
        return CStatic::OnWndMsg(message, wParam, lParam, result);
    LOGFONTW font{};
    // The control's own font comes first, then the default GUI font, then the system font.
    if (!snap::GetControlFont(m_hWnd, font) &&
        !GetDialogMeasurer().GetStockFont(DialogStockFont::DefaultGui, font))
        GetDialogMeasurer().GetStockFont(DialogStockFont::System, font);
    RECT client{};
    GetClientRect(&client);
    const std::wstring path = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
    const std::wstring text = Compose(m_template, path, font, client.right - client.left);
    // Setting the text through SetWindowText here would send WM_SETTEXT again and recurse.
    DefWindowProc(WM_SETTEXT, wParam, reinterpret_cast<LPARAM>(text.c_str()));
    *result = TRUE;
    return TRUE;
}
