/*
 * Asks for a window size and keeps the dialog open until the answer is usable. Typing is filtered
 * by the combo box, but the real check is ValidateSize on OK: it parses the text into m_width and
 * m_height, then compares them with the screen and with the target window's own minimum. Texts
 * pass through Translate, which works without a language manager.
 */
#include "capture/ResizeAppDlg.h"

#include "capture/NumberText.h"
#include "framework/LanguageManager.h"
#include "platform/win32/display/Input.h"
#include "platform/win32/display/SystemMetrics.h"

#include <algorithm>
#include <cwctype>

namespace
{
constexpr const wchar_t* kPresets[] = {L"1024x768", L"800x600", L"1280x1024"};

bool ReadNumber(const std::wstring& text, int& value)
{
    // Nine digits at most always fit a 32-bit int, and the digit test refuses signs and spaces, so
    // std::stoi has nothing to throw on.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        return false;
    value = std::stoi(text);
    return true;
}
} // namespace

namespace snap
{
bool ParseWindowSize(const std::wstring& text, int& width, int& height)
{
    const size_t x = text.find(L'x');
    if (x == std::wstring::npos || text.find(L'x', x + 1) != std::wstring::npos)
        return false;
    // Both sides are read into locals first, so a bad height cannot leave the caller with a new
    // width and an old height.
    int w = 0, h = 0;
    if (!ReadNumber(text.substr(0, x), w) || !ReadNumber(text.substr(x + 1), h))
        return false;
    width = w;
    height = h;
    return true;
}
} // namespace snap

BEGIN_MESSAGE_MAP(CResizeAppComboBox, CWnd)
ON_MESSAGE(WM_CHAR, &CResizeAppComboBox::OnChar)
END_MESSAGE_MAP()

LRESULT CResizeAppComboBox::OnChar(WPARAM character, LPARAM)
{
    const auto c = static_cast<wint_t>(character);
    // The limit of 128 keeps out digits of other scripts, which ReadNumber would refuse anyway.
    if ((c < 128 && std::iswdigit(c)) || c == L'x' || c == L'X' || c == 8)
        return Default();
    MessageBeep(MB_ICONEXCLAMATION);
    return 0;
}

CResizeAppDlg::CResizeAppDlg(CWnd* target, const CString& productName, CLanguageManager* languages,
                             CWnd* parent)
    : CDialog(kTemplateId, parent), m_target(target), m_productName(productName), m_languages(languages)
{
}

CString CResizeAppDlg::Translate(LPCWSTR item) const
{
    return m_languages ? m_languages->Translate(item) : CString(item ? item : L"");
}

BOOL CResizeAppDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_sizeBox.SubclassDlgItem(kSizeBoxId, this);
    m_presets.assign(std::begin(kPresets), std::end(kPresets));
    // CB_INSERTSTRING puts each entry at the given index without sorting, so selection 0 below is
    // the first preset.
    for (size_t i = 0; i < m_presets.size(); ++i)
        m_sizeBox.SendMessage(CB_INSERTSTRING, i, reinterpret_cast<LPARAM>(m_presets[i].c_str()));
    m_sizeBox.SendMessage(CB_SETCURSEL, 0, 0);
    for (int id : {kTextId, static_cast<int>(IDCANCEL), static_cast<int>(IDOK)})
        if (CWnd* control = GetDlgItem(id))
        {
            // The control's template text is itself the key that Translate looks up.
            CString text;
            control->GetWindowText(text);
            control->SetWindowText(Translate(text));
        }
    SetWindowText(m_productName);
    return TRUE;
}

void CResizeAppDlg::OnOK()
{
    if (ValidateSize() == 1)
        CDialog::OnOK();
}

void CResizeAppDlg::OnCancel()
{
    CDialog::OnCancel();
}

int CResizeAppDlg::ValidateSize()
{
    CString text;
    m_sizeBox.GetWindowText(text);
    // The parser knows only the lower-case "x", while the box accepts "X" too.
    text.MakeLower();
    const bool wellFormed = !text.IsEmpty() && snap::ParseWindowSize(text.str(), m_width, m_height) &&
                            m_width > 0 && m_height > 0;
    MINMAXINFO limits{};
    // Stays the minimum when there is no target window or its answer leaves this field alone.
    limits.ptMinTrackSize = POINT{122, 27};
    if (m_target && m_target->m_hWnd)
        ::SendMessageW(m_target->m_hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    const POINT minimum = limits.ptMinTrackSize;
    if (wellFormed && m_width <= GetSystemMetrics(SM_CXSCREEN) && m_height <= GetSystemMetrics(SM_CYSCREEN) &&
        m_width >= minimum.x && m_height >= minimum.y)
        return 1;
    CString message;
    // With the minimum 122 x 27 and a screen 1920 wide, "9000x500" gets the first text; "9000x20"
    // gets the second, since one side below the minimum decides.
    if (m_width >= minimum.x && m_height >= minimum.y)
        message = Translate(L"InvalidWindowSizeLarge");
    else
        message = snap::FormatNumbers(Translate(L"InvalidWindowSizeSmall").str(),
                                      {static_cast<int>(minimum.x), static_cast<int>(minimum.y)})
                      .c_str();
    MessageBox(message, m_productName, MB_OK | MB_ICONERROR);
    return 0;
}
