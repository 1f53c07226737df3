#include "platform/win32/headless/PathCompact.h"

#include <algorithm>
#include <cwchar>

namespace
{
constexpr std::wstring_view kEllipsis = L"...";

// Where the last component starts, with the separator before it; npos for a bare name.
size_t LastSeparator(std::wstring_view path)
{
    return path.find_last_of(L"/\\");
}

// The candidates from longest to shortest: the whole path, then ever shorter heads of the
// folder part before "..." and the separator and file name, then the file name cut at its
// end before "...", then "..." itself cut down. The first one accepted wins.
template <typename Fits> std::wstring Compact(std::wstring_view path, Fits fits)
{
    if (fits(path))
        return std::wstring(path);
    const size_t separator = LastSeparator(path);
    const std::wstring_view tail = separator == std::wstring_view::npos ? path : path.substr(separator);
    if (separator != std::wstring_view::npos && separator > 0)
    {
        for (size_t head = separator; head-- > 0;)
        {
            std::wstring candidate(path.substr(0, head));
            candidate += kEllipsis;
            candidate += tail;
            if (fits(candidate))
                return candidate;
        }
    }
    // The file name alone (without its separator) is cut from its end.
    const std::wstring_view name = separator == std::wstring_view::npos ? path : path.substr(separator + 1);
    for (size_t keep = name.size(); keep-- > 0;)
    {
        std::wstring candidate(name.substr(0, keep));
        candidate += kEllipsis;
        if (fits(candidate))
            return candidate;
    }
    for (size_t keep = kEllipsis.size(); keep > 0; --keep)
        if (fits(kEllipsis.substr(0, keep)))
            return std::wstring(kEllipsis.substr(0, keep));
    return std::wstring();
}
} // namespace

namespace snap
{
std::wstring CompactPathToWidth(std::wstring_view path, int width, const TextWidthMeasure& measure)
{
    return Compact(path, [&](std::wstring_view text) { return measure(text) <= width; });
}

std::wstring CompactPathToLength(std::wstring_view path, size_t maxCharacters)
{
    return Compact(path, [&](std::wstring_view text) { return text.size() <= maxCharacters; });
}
} // namespace snap

BOOL PathCompactPathExW(LPWSTR out, LPCWSTR path, UINT max, DWORD)
{
    if (!out || !path)
        return FALSE;
    if (max == 0)
        return TRUE;
    const std::wstring result = snap::CompactPathToLength(path, max - 1);
    std::wmemcpy(out, result.c_str(), result.size() + 1);
    return TRUE;
}
