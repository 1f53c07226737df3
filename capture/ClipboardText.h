// The two small clipboard writers of the text, window-text and colour captures.
//
// PutTextOnClipboard empties the clipboard and puts the text as CF_TEXT: the text in the
// ANSI code page (UTF-8 here, so every character survives) with its zero byte, in a block
// sized from the converted length. PutColorSwatchOnClipboard adds, without emptying, an
// 8 x 8 one-colour CF_DIB of 108 bytes (a 40-byte BITMAPINFOHEADER, 8 bits per pixel,
// 72 x 72 pixels per metre, one palette entry, 64 pixel bytes of 0), so that the text the
// colour capture has just put stays beside the picture.
// Both take the application's main window as clipboard owner (none without one) and return
// FALSE, the clipboard closed again, when it cannot be opened, emptied or given the block.
// GUI thread.
#pragma once

#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/WinTypes.h"

#include <cstdint>
#include <vector>

BOOL PutTextOnClipboard(const CString& text);
// colour: 0x00RRGGBB; the palette entry holds its blue, green and red bytes and a reserved 0
// (the top byte is no part of the colour).
BOOL PutColorSwatchOnClipboard(DWORD colour);

namespace snap
{
// The swatch's 108 bytes.
std::vector<uint8_t> ColorSwatchDib(DWORD colour);
} // namespace snap
