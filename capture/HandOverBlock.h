// The block in which a second start hands its image files to the running instance
// (WM_COPYDATA with wParam kHandOverMarker): exactly kHandOverBlockSize bytes, the text as
// UTF-16 little-endian, then a zero character, the rest zero. Only whole paths go: a text that
// does not fit is cut after the last "," that leaves room for the zero (at most 66,559 units),
// and the paths cut off are named to the caller, so that no path arrives cut short.
// The receiving side trusts neither the size it is told nor the block: it reads at most that
// many bytes and never more than a block, and the text ends at the first zero character or
// the end of what it read. Pure functions; any thread.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <string>
#include <vector>

constexpr DWORD kHandOverBlockSize = 0x20800;
constexpr WPARAM kHandOverMarker = 0x8002;

// Every path followed by ",", nothing between them. A path may hold "," itself, so in each
// path "%" is written "%25" and "," is written "%2C"; every other character stays as it is.
std::wstring BuildHandOverText(const std::vector<std::wstring>& paths);
// The paths of such a text in order: split at every ",", empty parts skipped, and in each
// part "%25" and "%2C" (either case) read back as "%" and ","; any other "%" stays.
std::vector<std::wstring> SplitHandOverText(const std::wstring& text);
// The block of text (BuildHandOverText's); the paths that did not fit, in order, go to leftOut
// when it is given (empty when all fit).
std::vector<BYTE> BuildHandOverBlock(const std::wstring& text, std::vector<std::wstring>* leftOut = nullptr);
// The text of a received block; empty for a null block or size 0.
std::wstring ReadHandOverBlock(const COPYDATASTRUCT* block);
