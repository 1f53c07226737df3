/*
 * Shortens a path in place to fit a pixel width, taking the text widths from the device context.
 */
#include "platform/win32/gdi/GdiFont.h"
#include "platform/win32/headless/PathCompact.h"

#include <algorithm>
#include <cwchar>

BOOL PathCompactPathW(HDC dc, LPWSTR path, UINT width)
{
    if (!path)
        return FALSE;
    const std::wstring result = snap::CompactPathToWidth(
        path, static_cast<int>(width),
        [dc](std::wstring_view text)
        {
            SIZE size{};
            if (!GetTextExtentPoint32W(dc, std::wstring(text).c_str(), static_cast<int>(text.size()), &size))
                return 0x7FFFFFFF;
            return static_cast<int>(size.cx);
        });
    // At most MAX_PATH - 1 characters plus the terminator are written back, so path needs room for
    // MAX_PATH.
    const size_t n = std::min<size_t>(result.size(), MAX_PATH - 1);
    std::wmemcpy(path, result.c_str(), n);
    path[n] = L'\0';
    return TRUE;
}
