#include "capture/ClipboardText.h"

#include "platform/mfc/WinApp.h"
#include "platform/win32/display/Clipboard.h"
#include "platform/win32/headless/TextConv.h"

#include <cstring>
#include <string>

namespace
{
HWND ClipboardOwner()
{
    CWinApp* app = AfxGetApp();
    return app && app->m_pMainWnd ? app->m_pMainWnd->GetSafeHwnd() : nullptr;
}

HGLOBAL BlockWith(const void* bytes, size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        return nullptr;
    void* at = GlobalLock(block);
    std::memcpy(at, bytes, size);
    GlobalUnlock(block);
    return block;
}

// Sets the block, or frees it when the clipboard does not take it.
bool Put(UINT format, HGLOBAL block)
{
    if (!block)
        return false;
    if (SetClipboardData(format, block))
        return true;
    GlobalFree(block);
    return false;
}

void PutLe(std::vector<uint8_t>& out, size_t at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}
} // namespace

BOOL PutTextOnClipboard(const CString& text)
{
    if (!OpenClipboard(ClipboardOwner()))
        return FALSE;
    if (!EmptyClipboard())
    {
        CloseClipboard();
        return FALSE;
    }
    const std::string narrow = snap::Utf8FromWide(text.str());
    const bool put = Put(CF_TEXT, BlockWith(narrow.c_str(), narrow.size() + 1));
    const BOOL closed = CloseClipboard();
    return put && closed ? TRUE : FALSE;
}

namespace snap
{
std::vector<uint8_t> ColorSwatchDib(DWORD colour)
{
    std::vector<uint8_t> dib(108, 0);
    PutLe(dib, 0, 40, 4);  // header size
    PutLe(dib, 4, 8, 4);   // width
    PutLe(dib, 8, 8, 4);   // height, bottom-up
    PutLe(dib, 12, 1, 2);  // planes
    PutLe(dib, 14, 8, 2);  // bits per pixel
    PutLe(dib, 20, 64, 4); // image size; compression (16) stays 0
    PutLe(dib, 24, 72, 4);
    PutLe(dib, 28, 72, 4);
    PutLe(dib, 32, 1, 4); // colours used
    PutLe(dib, 36, 1, 4); // important colours
    // The palette entry, an RGBQUAD: blue, green, red and a reserved 0, whatever the top
    // byte of the value holds.
    dib[40] = static_cast<uint8_t>(colour & 0xFF);
    dib[41] = static_cast<uint8_t>((colour >> 8) & 0xFF);
    dib[42] = static_cast<uint8_t>((colour >> 16) & 0xFF);
    dib[43] = 0;
    return dib;
}
} // namespace snap

BOOL PutColorSwatchOnClipboard(DWORD colour)
{
    if (!OpenClipboard(ClipboardOwner()))
        return FALSE;
    const std::vector<uint8_t> dib = snap::ColorSwatchDib(colour);
    const bool put = Put(CF_DIB, BlockWith(dib.data(), dib.size()));
    const BOOL closed = CloseClipboard();
    return put && closed ? TRUE : FALSE;
}
