// Shortening a path for display, by the shell's rules: the last component (the file name)
// is kept whole as long as it fits with "..." before it, and the middle of the path gives
// way to "..."; a file name that does not fit even alone is cut at its end and followed by
// "...". Both "/" and "\" separate components.
//
// PathCompactPathExW counts characters: out receives at most max - 1 characters and a
// terminator (max counts the terminator, as the shell's does); a path shorter than that is
// copied unchanged. out must hold max characters. FALSE for a null argument.
//
// PathCompactPathW measures with the font selected into the device context
// (GetTextExtentPoint32W) and shortens the path in its buffer (MAX_PATH characters) to at
// most width pixels; the result is always TRUE for a valid buffer, also when not even
// "..." fits (the path is then "..." cut to what fits, possibly empty).
// snap::CompactPathToWidth is the same with any measurer, which is what tests use.
// Any thread.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <functional>
#include <string>
#include <string_view>

namespace snap
{
// The pixel width of a text in the font in use.
using TextWidthMeasure = std::function<int(std::wstring_view)>;

std::wstring CompactPathToWidth(std::wstring_view path, int width, const TextWidthMeasure& measure);
std::wstring CompactPathToLength(std::wstring_view path, size_t maxCharacters);
} // namespace snap

BOOL PathCompactPathExW(LPWSTR out, LPCWSTR path, UINT max, DWORD flags);
BOOL PathCompactPathW(HDC dc, LPWSTR path, UINT width);
