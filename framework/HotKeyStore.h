// IHotKeyStore: the stored texts of the hot-key options ("CaptureKey" -> "Ctrl + Shift + 65",
// HotKeyText.h), as the hot-key fields of the options dialog read and write them. The
// application object answers them from its options.
#pragma once

#include "platform/win32/headless/CString.h"

class IHotKeyStore
{
public:
    virtual ~IHotKeyStore() = default;
    // The option's stored text; empty when there is none.
    virtual CString ReadHotKey(LPCWSTR name) = 0;
    virtual BOOL WriteHotKey(LPCWSTR name, LPCWSTR text) = 0;
};
