// GoogleTest's printing of CString in failed expectations, as UTF-8 text (found by
// argument-dependent lookup, so it lives in the global namespace as the type does).
#pragma once

#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/TextConv.h"

#include <ostream>

inline void PrintTo(const CString& text, std::ostream* os)
{
    *os << snap::Utf8FromWide(text.str());
}
