/*
 * Reads the version resource of a program file and turns it into texts and comparable numbers.
 * VersionBlock loads the whole resource once and answers queries from that copy; the free
 * functions each build one, take what they need and let it go. Texts are stored per translation,
 * and the functions differ in whether they prefer the first or the last one. ParseVersionNumber
 * and CompareVersionTexts work on version texts alone and open no file.
 */
#include "framework/VersionInfo.h"

#include "platform/win32/headless/Module.h"

#include <cwchar>
#include <vector>

namespace
{
// An empty m_block means there is no version data, whether the path was null, the file had no
// resource or reading failed. Each query checks this first, so callers need not call Valid().
class VersionBlock
{
public:
    explicit VersionBlock(LPCWSTR path)
    {
        DWORD handle = 0;
        const DWORD size = path ? GetFileVersionInfoSizeW(path, &handle) : 0;
        if (size == 0)
            return;
        // DWORD storage keeps the block aligned for the records it holds.
        m_block.resize((size + 3) / 4);
        if (!GetFileVersionInfoW(path, handle, size, m_block.data()))
            m_block.clear();
    }

    bool Valid() const { return !m_block.empty(); }

    // The pointer leads into m_block and dies with this object; copy the record to keep it longer.
    const VS_FIXEDFILEINFO* Fixed() const
    {
        LPVOID p = nullptr;
        UINT len = 0;
        if (!Valid() || !VerQueryValueW(m_block.data(), L"\\", &p, &len) || len < sizeof(VS_FIXEDFILEINFO))
            return nullptr;
        return static_cast<const VS_FIXEDFILEINFO*>(p);
    }

    // The translations as "llllcccc" texts, in their order.
    std::vector<CString> Translations() const
    {
        std::vector<CString> out;
        LPVOID p = nullptr;
        UINT len = 0;
        if (!Valid() || !VerQueryValueW(m_block.data(), L"\\VarFileInfo\\Translation", &p, &len))
            return out;
        const auto* words = static_cast<const WORD*>(p);
        // len is in bytes and a translation takes two WORDs, so 8 bytes give two rounds. The words
        // 0x0409 and 0x04B0 become "040904b0"; an incomplete pair at the end is ignored.
        for (UINT i = 0; i + 1 < len / 2; i += 2)
        {
            CString t;
            t.Format(L"%04x%04x", words[i], words[i + 1]);
            out.push_back(t);
        }
        return out;
    }

    // Looks under a path such as \StringFileInfo\040904b0\ProductName. On failure value stays
    // unchanged, so a caller can keep an earlier result.
    bool String(const CString& translation, LPCWSTR name, CString& value) const
    {
        CString path;
        path.Format(L"\\StringFileInfo\\%s\\%s", translation.GetString(), name);
        LPVOID p = nullptr;
        UINT len = 0;
        if (!Valid() || !VerQueryValueW(m_block.data(), path, &p, &len) || !p)
            return false;
        value = static_cast<const wchar_t*>(p);
        return true;
    }

    // The value of name in the last translation that has it.
    CString LastString(LPCWSTR name) const
    {
        CString result, value;
        for (const CString& t : Translations())
            if (String(t, name, value))
                result = value;
        return result;
    }

private:
    std::vector<DWORD> m_block;
};

int CopyOut(const CString& text, wchar_t* buffer, int length)
{
    if (buffer && length > 0)
    {
        const int n = text.GetLength() < length ? text.GetLength() : length - 1;
        std::wmemcpy(buffer, text.GetString(), static_cast<size_t>(n));
        buffer[n] = L'\0';
    }
    return text.GetLength();
}

CString NameWithVersion(LPCWSTR path, LPCWSTR nameKey)
{
    const VersionBlock block(path);
    const CString name = block.LastString(nameKey);
    if (name.IsEmpty())
        return CString();
    return name + L"  (" + block.LastString(L"FileVersion") + L")";
}
} // namespace

BOOL GetFileFixedVersion(LPCWSTR path, VS_FIXEDFILEINFO& fixed)
{
    const VersionBlock block(path);
    const VS_FIXEDFILEINFO* info = block.Fixed();
    if (!info)
        return FALSE;
    // Copied out, because info points into block, which ends with this function.
    fixed = *info;
    return TRUE;
}

int GetModuleVersion(LPCWSTR path, wchar_t* buffer, int length, bool shortForm)
{
    VS_FIXEDFILEINFO fixed;
    if (!GetFileFixedVersion(path, fixed))
        return 0;
    CString text;
    if (shortForm)
        text.Format(L"%ld.%ld   Build %03ld", static_cast<long>(HIWORD(fixed.dwFileVersionMS)),
                    static_cast<long>(LOWORD(fixed.dwFileVersionMS)),
                    static_cast<long>(HIWORD(fixed.dwFileVersionLS)));
    else
        text.Format(L"%ld.%ld.%ld.%ld", static_cast<long>(HIWORD(fixed.dwFileVersionMS)),
                    static_cast<long>(LOWORD(fixed.dwFileVersionMS)),
                    static_cast<long>(HIWORD(fixed.dwFileVersionLS)),
                    static_cast<long>(LOWORD(fixed.dwFileVersionLS)));
    return CopyOut(text, buffer, length);
}

// Reads up to four parts separated by dots and stops at the first character that does not fit;
// parts not reached stay 0. "10.5.3" gives 10 * 65536 + 5 = 655365 for the first half and 3 *
// 65536 = 196608 for the second.
ULONGLONG ParseVersionNumber(LPCWSTR text, bool secondHalf)
{
    ULONGLONG parts[4] = {0, 0, 0, 0};
    const wchar_t* p = text ? text : L"";
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0)
        {
            if (*p != L'.')
                break;
            ++p;
        }
        if (*p < L'0' || *p > L'9')
            break;
        ULONGLONG v = 0;
        // Stops adding digits once v reaches 0xFFFFFFFF, so it cannot overflow, but still steps
        // over them to reach the next dot.
        for (; *p >= L'0' && *p <= L'9'; ++p)
            v = v < 0xFFFFFFFFULL ? v * 10 + static_cast<ULONGLONG>(*p - L'0') : v;
        parts[i] = v < 0xFFFFFFFFULL ? v : 0xFFFFFFFFULL;
    }
    return secondHalf ? (parts[2] << 16) + parts[3] : (parts[0] << 16) + parts[1];
}

// The sign follows b: positive when b is the higher version, negative when a is. Parts compare as
// numbers, so "10.2" against "10.10" gives 8. The capped parts keep each half far below the
// LONGLONG limit, so the subtraction cannot overflow.
LONGLONG CompareVersionTexts(LPCWSTR a, LPCWSTR b)
{
    const LONGLONG high = static_cast<LONGLONG>(ParseVersionNumber(b, false)) -
                          static_cast<LONGLONG>(ParseVersionNumber(a, false));
    if (high != 0)
        return high;
    return static_cast<LONGLONG>(ParseVersionNumber(b, true)) -
           static_cast<LONGLONG>(ParseVersionNumber(a, true));
}

// Uses only the first translation, unlike the functions built on LastString. Returns 0 when there
// is none or it has no description.
int GetModuleDescription(LPCWSTR path, wchar_t* buffer, int length)
{
    const VersionBlock block(path);
    const std::vector<CString> translations = block.Translations();
    CString description;
    if (translations.empty() || !block.String(translations.front(), L"FileDescription", description))
        return 0;
    return CopyOut(description, buffer, length);
}

// Returns the value of key from the last translation; the product name stands in when key is null
// or not found there.
CString GetProductVersionText(LPCWSTR path, LPCWSTR key)
{
    const VersionBlock block(path);
    const std::vector<CString> translations = block.Translations();
    CString result = block.LastString(L"ProductName");
    CString value;
    if (!translations.empty() && key && block.String(translations.back(), key, value))
        result = value;
    return result;
}

CString GetFileDescriptionText(LPCWSTR path)
{
    return NameWithVersion(path, L"FileDescription");
}

CString GetProductNameVersionText(LPCWSTR path)
{
    return NameWithVersion(path, L"ProductName");
}

CString GetVersionText()
{
    // The longest short form has 25 characters, so 64 is enough and nothing is cut.
    wchar_t buffer[64];
    const std::wstring program = snap::GetExecutablePath();
    return GetModuleVersion(program.c_str(), buffer, 64, true) > 0 ? CString(buffer) : CString();
}
