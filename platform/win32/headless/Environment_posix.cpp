/*
 * Looks up environment variables and expands %NAME% references, converting between the callers'
 * wide strings and the UTF-8 of the environment. Lookups go through one helper, which keeps "not
 * set" apart from "set but empty". Both Win32 functions hand their result to one copy step that
 * applies the size rule.
 */
#include "platform/win32/headless/Environment.h"

#include "platform/win32/headless/TextConv.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <string>

namespace
{
std::optional<std::wstring> Variable(const std::wstring& name)
{
    if (name.empty() || name.find(L'=') != std::wstring::npos)
        return std::nullopt;
    const char* value = std::getenv(snap::Utf8FromWide(name).c_str());
    if (!value)
        return std::nullopt;
    return snap::WideFromUtf8(value);
}

DWORD CopyOut(const std::wstring& text, LPWSTR buffer, DWORD size, bool countsTerminator)
{
    // The text "abc" needs 4: with size 3 nothing is copied and 4 comes back; with size 4 the
    // answer is 3 or, counting the terminator, 4.
    const DWORD needed = DWORD(text.size() + 1);
    if (!buffer || size < needed)
        return needed;
    std::wmemcpy(buffer, text.c_str(), needed);
    return countsTerminator ? needed : needed - 1;
}
} // namespace

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size)
{
    const std::optional<std::wstring> value = Variable(name ? name : L"");
    if (!value)
    {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    return CopyOut(*value, buffer, size, false);
}

DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size)
{
    const std::wstring in = source ? source : L"";
    std::wstring out;
    size_t pos = 0;
    while (pos < in.size())
    {
        const size_t open = in.find(L'%', pos);
        const size_t close = open == std::wstring::npos ? std::wstring::npos : in.find(L'%', open + 1);
        if (close == std::wstring::npos)
            break;
        out.append(in, pos, open - pos);
        if (const std::optional<std::wstring> value = Variable(in.substr(open + 1, close - open - 1)))
            out += *value;
        else
            out.append(in, open, close - open + 1);
        // Goes past the closing "%", so it cannot open another name: with X not set, "%X%HOME%"
        // keeps "%X%" and then finds no pair in "HOME%".
        pos = close + 1;
    }
    out.append(in, std::min(pos, in.size()), std::wstring::npos);
    return CopyOut(out, destination, size, true);
}

std::wstring snap::GetEnvironmentText(const std::wstring& name)
{
    return Variable(name).value_or(std::wstring());
}
