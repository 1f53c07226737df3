/*
 * Converts a hot key to its stored text, back again, and to the text shown to the user.
 * FormatHotKeyText and ParseHotKeyText are counterparts and must keep the same modifier words and
 * "+" separator.
 */
#include "framework/HotKeyText.h"

namespace
{
// Virtual keys run from 1 to 254; 0 is the stored form of no key.
constexpr unsigned kMaxVirtualKey = 254;
} // namespace

CString FormatHotKeyText(UINT modifiers, UINT virtualKey)
{
    CString text;
    if (modifiers & MOD_CONTROL)
        text += L"Ctrl + ";
    if (modifiers & MOD_SHIFT)
        text += L"Shift + ";
    if (modifiers & MOD_ALT)
        text += L"Alt + ";
    text.AppendFormat(L"%d", static_cast<int>(virtualKey));
    return text;
}

bool ParseHotKeyText(LPCWSTR text, UINT& modifiers, UINT& virtualKey)
{
    if (!text)
        return false;
    const CString s(text);
    // In "Ctrl + Shift + 65" the last "+" is at index 13, so reading starts at 14, skips the blank
    // and finds 65. Characters after the digits are ignored.
    const int plus = s.ReverseFind(L'+');
    const wchar_t* p = s.GetString() + (plus < 0 ? 0 : plus + 1);
    while (*p == L' ' || *p == L'\t')
        ++p;
    if (*p < L'0' || *p > L'9')
        return false;
    // Leading zeros aside, a key of more than three digits is beyond any virtual key.
    unsigned key = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p)
    {
        key = key * 10 + static_cast<unsigned>(*p - L'0');
        // Checking after each digit also keeps key from overflowing: it is at most 254 before a
        // step, so never above 2549 after it.
        if (key > kMaxVirtualKey)
            return false;
    }
    UINT m = 0;
    if (s.Find(L"Ctrl") >= 0)
        m |= MOD_CONTROL;
    if (s.Find(L"Alt") >= 0)
        m |= MOD_ALT;
    if (s.Find(L"Shift") >= 0)
        m |= MOD_SHIFT;
    modifiers = m;
    virtualKey = key;
    return true;
}

CString GetHotKeyDisplayText(UINT modifiers, UINT virtualKey, const snap::Translator& translate)
{
    CString text;
    if (modifiers & MOD_CONTROL)
        text += CString(snap::GetVirtualKeyName(VK_CONTROL, false)) + L" + ";
    if (modifiers & MOD_SHIFT)
        text += CString(snap::GetVirtualKeyName(VK_SHIFT, false)) + L" + ";
    if (modifiers & MOD_ALT)
        text += CString(snap::GetVirtualKeyName(VK_MENU, false)) + L" + ";
    if (virtualKey == VK_SNAPSHOT)
        text += translate(L"PrnScr");
    else if (virtualKey == VK_PAUSE)
        text += translate(L"Pause");
    else if (virtualKey != 0)
    {
        // These keys share scan codes with the number pad; the extended flag tells the two apart
        // when the name is looked up.
        const bool extended = (virtualKey >= VK_PRIOR && virtualKey <= VK_DOWN) || virtualKey == VK_INSERT ||
                              virtualKey == VK_DELETE;
        text += CString(snap::GetVirtualKeyName(virtualKey, extended));
    }
    return text.IsEmpty() ? translate(L"None") : text;
}
