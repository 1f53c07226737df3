/*
 * Converts GUIDs to and from the braced text form. Writing gives uppercase hex digits; reading
 * takes either case but insists on the exact layout.
 */
#include "platform/com/Unknown.h"

#include <cwchar>

namespace snap
{
std::wstring GuidToString(REFGUID guid)
{
    // The text is 38 characters plus a terminator, so 40 is enough.
    wchar_t text[40];
    std::swprintf(text, 40, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
                  guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
                  guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

bool GuidFromString(const std::wstring& text, GUID& guid)
{
    // 38 is 32 digits, 4 hyphens and 2 braces. The fixed length keeps every later read of text[at]
    // in range.
    if (text.size() != 38 || text.front() != L'{' || text.back() != L'}')
        return false;
    static const int groups[] = {8, 4, 4, 4, 12};
    // Parsing into a buffer first leaves guid unchanged when the text is rejected.
    BYTE bytes[16];
    size_t at = 1, out = 0;
    for (int g = 0; g < 5; ++g)
    {
        if (g > 0 && text[at++] != L'-')
            return false;
        for (int i = 0; i < groups[g]; i += 2)
        {
            int value = 0;
            for (int k = 0; k < 2; ++k)
            {
                const wchar_t c = text[at++];
                const int digit = c >= L'0' && c <= L'9'   ? c - L'0'
                                  : c >= L'a' && c <= L'f' ? c - L'a' + 10
                                  : c >= L'A' && c <= L'F' ? c - L'A' + 10
                                                           : -1;
                if (digit < 0)
                    return false;
                value = value * 16 + digit;
            }
            bytes[out++] = static_cast<BYTE>(value);
        }
    }
    // The text has the high byte first, so the fields are put together by shifting, whatever the
    // machine's byte order: "0000010E" gives 0x10E.
    guid.Data1 = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | bytes[3];
    guid.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    guid.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = bytes[8 + i];
    return true;
}
} // namespace snap
