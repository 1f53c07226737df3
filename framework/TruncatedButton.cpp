/*
 * Intercepts WM_SETTEXT, keeps the whole caption in m_caption and gives the window only what fits.
 * When the caption had to be cut, the tool tip receives the whole text; PreTranslateMessage relays
 * messages to it.
 */
#include "framework/TruncatedButton.h"

#include "framework/DialogMeasure.h"
#include "platform/win32/display/DialogBox.h"
#include "platform/win32/headless/PathCompact.h"

namespace
{
// Falls back from the control's own font to the default GUI font, then to the system font.
LOGFONTW FontOf(HWND window)
{
    LOGFONTW font{};
    if (!snap::GetControlFont(window, font) &&
        !GetDialogMeasurer().GetStockFont(DialogStockFont::DefaultGui, font))
        GetDialogMeasurer().GetStockFont(DialogStockFont::System, font);
    return font;
}
} // namespace

std::wstring CTruncatedButton::ShortCaption(const std::wstring& caption, const LOGFONTW& font, int width)
{
    return snap::CompactPathToWidth(
        caption, width,
        [&font](std::wstring_view text)
        {
            return static_cast<int>(
                GetDialogMeasurer().MeasureText(font, std::wstring(text), kMeasureSingleLine, 0x7FFF).cx);
        });
}

void CTruncatedButton::EnsureToolTip()
{
    if (!m_toolTip.IsCreated())
    {
        // Starts inactive, so no tip appears before a caption has been cut.
        m_toolTip.Create(this);
        m_toolTip.Activate(FALSE);
    }
}

BOOL CTruncatedButton::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_SETTEXT)
        return CButton::OnWndMsg(message, wParam, lParam, result);
    m_caption = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
    RECT client{};
    GetClientRect(&client);
    const std::wstring shortened = ShortCaption(m_caption, FontOf(m_hWnd), client.right - client.left - 5);
    if (shortened != m_caption)
    {
        EnsureToolTip();
        // The tool is added once, under id 1; later captions only replace its text.
        if (m_toolTip.GetToolCount() == 0)
            m_toolTip.AddTool(this, m_caption.c_str(), &client, 1);
        m_toolTip.UpdateTipText(m_caption.c_str(), this, 1);
        m_toolTip.Activate(TRUE);
    }
    // Bypasses this handler: a new WM_SETTEXT would overwrite m_caption with the shortened text.
    DefWindowProc(WM_SETTEXT, wParam, reinterpret_cast<LPARAM>(shortened.c_str()));
    *result = TRUE;
    return TRUE;
}

BOOL CTruncatedButton::PreTranslateMessage(MSG* msg)
{
    EnsureToolTip();
    m_toolTip.RelayEvent(msg);
    return CButton::PreTranslateMessage(msg);
}
