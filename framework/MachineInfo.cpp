/*
 * Answers each question with a fresh system call and keeps nothing between calls, so a changed
 * setting shows at the next call. The two unit questions share one lookup, which prefers the
 * registry text and falls back to the locale item.
 */
#include "framework/MachineInfo.h"

#include "framework/Registry.h"

#include "platform/win32/display/SystemMetrics.h"
#include "platform/win32/headless/Locale.h"
#include "platform/win32/headless/OsVersion.h"

namespace
{
// The value of the international settings, else the user's locale item.
CString InternationalSetting(LPCWSTR name, LCTYPE fallback)
{
    CRegistry reg;
    reg.m_hRoot = HKEY_CURRENT_USER;
    CString value;
    // A value that exists but is empty is returned as it stands; the locale is asked only when the
    // key or value cannot be read.
    if (reg.Open(L"Control Panel\\International") && reg.GetStringValue(name, value))
        return value;
    wchar_t buffer[16];
    return GetLocaleInfoW(LOCALE_USER_DEFAULT, fallback, buffer, 16) > 0 ? CString(buffer) : CString();
}
} // namespace

SIZE_T GetMemoryStatus()
{
    MEMORYSTATUS status{};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    return status.dwTotalPhys;
}

int GetScreenBitsPerPixel()
{
    return snap::GetScreenBitsPerPixel();
}

CString GetScreenResolutionText()
{
    CString text;
    text.Format(L"%dx%d", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    return text;
}

CString GetLocaleText(bool shortForm)
{
    wchar_t buffer[128];
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, shortForm ? LOCALE_SABBREVLANGNAME : LOCALE_SLANGUAGE, buffer,
                       128) <= 0)
        return CString();
    CString text(buffer);
    if (shortForm)
    {
        // The Windows abbreviation has a third letter for the region: "DEU" becomes "DE" here and
        // then "de".
        text = text.Left(2);
        text.MakeLower();
    }
    return text;
}

BOOL IsMetricSystem()
{
    const CString measure = InternationalSetting(L"iMeasure", LOCALE_IMEASURE);
    // The empty test comes first, so the first character is read only when there is one.
    return !measure.IsEmpty() && measure[0] == L'0' ? TRUE : FALSE;
}

CString GetDecimalSeparator()
{
    const CString separator = InternationalSetting(L"sDecimal", LOCALE_SDECIMAL);
    return separator.IsEmpty() ? CString(L".") : separator;
}

CString GetMeasurementUnitName(const snap::Translator& translate)
{
    return translate(IsMetricSystem() ? L"_millimeters" : L"_inches");
}
