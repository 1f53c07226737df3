// Reads one REG_SZ value of the layer's registry for tests that check what a program wrote.
#pragma once

#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/WinReg.h"

#include <string>
#include <vector>

namespace snap::test
{
// The value without its terminating zeros; false when the key or a REG_SZ value is missing.
inline bool GetString(HKEY root, const std::wstring& key, const wchar_t* name, std::wstring& value)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = 0;
    bool ok =
        RegQueryValueExW(handle, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ;
    std::vector<BYTE> data(size + 2, 0);
    ok = ok && RegQueryValueExW(handle, name, nullptr, &type, data.data(), &size) == ERROR_SUCCESS;
    RegCloseKey(handle);
    if (ok)
    {
        value = snap::WideFromUtf16LeBytes(data.data(), size);
        while (!value.empty() && value.back() == 0)
            value.pop_back();
    }
    return ok;
}
} // namespace snap::test
