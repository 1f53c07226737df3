// Little-endian writers of dialog-template bytes: the cursor moves past what was written.
// The caller sizes the buffer beforehand.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <string>

namespace snap::templatebytes
{
inline void Put16(BYTE*& p, WORD value)
{
    p[0] = static_cast<BYTE>(value);
    p[1] = static_cast<BYTE>(value >> 8);
    p += 2;
}

inline void Put32(BYTE*& p, DWORD value)
{
    Put16(p, static_cast<WORD>(value));
    Put16(p, static_cast<WORD>(value >> 16));
}

// UTF-16 units and the terminating zero.
inline void PutText(BYTE*& p, const std::u16string& text)
{
    for (char16_t unit : text)
        Put16(p, static_cast<WORD>(unit));
    Put16(p, 0);
}
} // namespace snap::templatebytes
