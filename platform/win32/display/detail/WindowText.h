// WM_GETTEXT and WM_GETTEXTLENGTH answered from the text a window holds, for the default
// window procedure and the dialog controls alike.
#pragma once

#include "platform/win32/display/Window.h"

#include <algorithm>
#include <string>

namespace snap::detail
{
// WM_GETTEXTLENGTH: the text's length in characters. WM_GETTEXT (wParam the buffer's size in
// characters, lParam the buffer): as much of the text as fits before a terminator, and the
// number of characters copied; 0 and nothing written without a buffer or with a size of 0.
inline LRESULT AnswerTextMessage(const std::wstring& text, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_GETTEXTLENGTH)
        return static_cast<LRESULT>(text.size());
    auto* buffer = reinterpret_cast<LPWSTR>(lParam);
    const size_t size = static_cast<size_t>(wParam);
    if (!buffer || size == 0)
        return 0;
    const size_t n = std::min(text.size(), size - 1);
    text.copy(buffer, n);
    buffer[n] = L'\0';
    return static_cast<LRESULT>(n);
}
} // namespace snap::detail
