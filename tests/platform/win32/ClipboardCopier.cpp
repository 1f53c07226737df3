// A program that puts something on the clipboard and exits at once, for the tests of what
// outlives its owner. Usage: clipboard_copier text <utf-8 text> | dib <width> <height>
// (a DIB of known pixels: see ClipboardGuiTest.cpp). Exit status 0 when the clipboard took it.
#include "platform/cximage/CxImage.h"
#include "platform/win32/display/Clipboard.h"

#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string kind = argv[1];
    std::string bytes;
    UINT format = 0;
    if (kind == "text" && argc == 3)
    {
        bytes.assign(argv[2], std::strlen(argv[2]) + 1);
        format = CF_TEXT;
    }
    else if (kind == "dib" && argc == 4)
    {
        CxImage image;
        const DWORD width = static_cast<DWORD>(std::atoi(argv[2]));
        const DWORD height = static_cast<DWORD>(std::atoi(argv[3]));
        if (!image.Create(width, height, 24))
            return 2;
        for (DWORD y = 0; y < height; ++y)
        {
            BYTE* row = image.GetBits(y);
            for (DWORD x = 0; x < width; ++x)
            {
                row[3 * x] = static_cast<BYTE>(x);
                row[3 * x + 1] = static_cast<BYTE>(y);
                row[3 * x + 2] = static_cast<BYTE>(x + y);
            }
        }
        bytes.assign(static_cast<const char*>(image.GetDIB()), image.GetSize());
        format = CF_DIB;
    }
    else
        return 2;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    if (!OpenClipboard(nullptr) || !EmptyClipboard() || !SetClipboardData(format, block))
        return 1;
    return CloseClipboard() ? 0 : 1;
}
